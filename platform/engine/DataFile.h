#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace egress {

// A data file that is a table rather than a scene (the level table, for one): JSON read
// whole, its "format" checked against the newest version its reader knows, then walked by
// that reader with the typed reads of DataNode. Nothing throws; every problem names the
// file and the path of the value: "levels.json: scenes[3].exits.count: expected a whole
// number, not \"two\"".
class DataFile;

// One value of a data file and where it lies. A read of a missing key or of a value of
// another kind adds a problem to the file's list and returns false.
class DataNode {
 public:
  // "scenes[3].exits"; "" for the top of the file.
  const std::string& path() const { return path_; }
  // False for a member the object lacks (and below it).
  bool Exists() const { return value_ != nullptr; }
  bool Has(std::string_view key) const;
  // The member of an object; a node that does not exist when there is none.
  DataNode Member(std::string_view key) const;
  // The elements of an array; a problem and none when the value is not an array.
  std::vector<DataNode> Elements() const;
  // A problem when the value is not an object, and one for each key not among `known`.
  bool OnlyKeys(std::initializer_list<std::string_view> known) const;

  // Typed reads of this value: a problem when it is missing or of another kind.
  bool Read(int& out) const;  // a whole number in the range of int
  bool Read(bool& out) const;
  bool Read(std::string& out) const;  // a non-empty text
  bool Read(std::vector<std::string>& out) const;
  // The same for a member; an optional one that is absent leaves `out` alone.
  template <class T>
  bool Read(std::string_view key, T& out) const {
    return Member(key).Read(out);
  }
  template <class T>
  bool ReadOptional(std::string_view key, T& out) const {
    return !Has(key) || Member(key).Read(out);
  }

  // Adds "FILE: PATH: what" to the file's problems.
  void Problem(const std::string& what) const;

 private:
  friend class DataFile;
  struct Shared;
  DataNode(const nlohmann::json* value, std::string path, Shared* shared)
      : value_(value), path_(std::move(path)), shared_(shared) {}
  DataNode Child(const nlohmann::json* value, std::string step) const;
  bool Expect(bool kindMatches, const char* expected) const;

  const nlohmann::json* value_;
  std::string path_;
  Shared* shared_;
};

class DataFile {
 public:
  // Reads the file; a missing, malformed or newer one gives a file with a problem and
  // nothing to read.
  static DataFile Read(const std::filesystem::path& file, int newestFormat);
  // The same for a text, reported under `name`.
  static DataFile Parse(std::string_view text, std::string name, int newestFormat);
  DataFile(DataFile&&) noexcept;
  DataFile& operator=(DataFile&&) noexcept;
  ~DataFile();

  // The top-level object; it does not exist when the file could not be read.
  DataNode Root() const;
  const std::vector<std::string>& problems() const;
  bool ok() const { return problems().empty(); }

 private:
  DataFile();
  std::unique_ptr<DataNode::Shared> shared_;
};

}  // namespace egress
