/*
 * Turns JSON text into a document held on the heap, which nodes then walk by raw pointer. Parse
 * fills the shared state and marks it readable only once the checks have passed; Root then gives a
 * node over the document, or one without a value. Member and Elements derive nodes with longer
 * paths, and the typed reads convert values, with failures going to one shared problem list. Nodes
 * own nothing, so the state must outlive them; move construction of a DataFile keeps them valid.
 */
#include "platform/engine/DataFile.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/FormatVersion.h"

namespace egress {

struct DataNode::Shared {
  std::string name;
  nlohmann::json document;
  bool readable = false;
  std::vector<std::string> problems;
};

namespace {

// A value as a message quotes it, cut short when long.
std::string Quote(const nlohmann::json& value) {
  // A dump of 40 bytes stays whole; one of 41 keeps its first 37 and gains three dots, so a quote
  // never exceeds 40.
  std::string text = value.dump();
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

}  // namespace

void DataNode::Problem(const std::string& what) const {
  // The list lies behind a pointer, which lets const reads add to it. At the top of the file the
  // path is empty and its separator is left out.
  shared_->problems.push_back(shared_->name + ": " + (path_.empty() ? "" : path_ + ": ") + what);
}

DataNode DataNode::Child(const nlohmann::json* value, std::string step) const {
  return DataNode(value, path_ + step, shared_);
}

bool DataNode::Has(std::string_view key) const {
  return value_ != nullptr && value_->is_object() && value_->contains(key);
}

DataNode DataNode::Member(std::string_view key) const {
  const nlohmann::json* member = nullptr;
  // Has rules out a null value, a non-object and an absent key, so the result of find can be
  // dereferenced unchecked.
  if (Has(key)) member = &value_->find(key).value();
  // The path grows even when the member is absent, so a later read can name it: "exits" below
  // "scenes[3]" gives "scenes[3].exits", while at the top no dot is added.
  return Child(member, (path_.empty() ? "" : ".") + std::string(key));
}

std::vector<DataNode> DataNode::Elements() const {
  std::vector<DataNode> out;
  // An empty array also yields no elements, but adds no problem.
  if (!Expect(value_ != nullptr && value_->is_array(), "a list")) return out;
  for (size_t i = 0; i < value_->size(); ++i)
    out.push_back(Child(&(*value_)[i], "[" + std::to_string(i) + "]"));
  return out;
}

bool DataNode::OnlyKeys(std::initializer_list<std::string_view> known) const {
  if (!Expect(value_ != nullptr && value_->is_object(), "an object")) return false;
  bool ok = true;
  for (const auto& [key, value] : value_->items()) {
    bool listed = false;
    for (std::string_view k : known)
      listed = listed || k == key;
    if (!listed) {
      // The loop goes on after an unknown key, so one call reports them all.
      Problem("unknown key \"" + key + "\"");
      ok = false;
    }
  }
  return ok;
}

// A missing value is named as missing; one of another kind is quoted.
bool DataNode::Expect(bool kindMatches, const char* expected) const {
  if (kindMatches) return true;
  if (value_ == nullptr)
    Problem(std::string("missing; expected ") + expected);
  else
    Problem(std::string("expected ") + expected + ", not " + Quote(*value_));
  return false;
}

bool DataNode::Read(int& out) const {
  bool whole = value_ != nullptr && value_->is_number_integer();
  // Unsigned values also count as integers here and are tested first as uint64_t:
  // 18446744073709551615 read as int64_t would become -1 and pass the range test. A value written
  // 3.0 is a float and is refused.
  if (whole && value_->is_number_unsigned())
    whole = value_->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
  else if (whole)
    whole = value_->get<int64_t>() >= std::numeric_limits<int>::min() &&
            value_->get<int64_t>() <= std::numeric_limits<int>::max();
  if (!Expect(whole, "a whole number")) return false;
  out = static_cast<int>(value_->get<int64_t>());
  return true;
}

bool DataNode::Read(bool& out) const {
  if (!Expect(value_ != nullptr && value_->is_boolean(), "true or false")) return false;
  out = value_->get<bool>();
  return true;
}

bool DataNode::Read(std::string& out) const {
  // The null and type tests must precede get, which throws on a value of another kind.
  if (!Expect(value_ != nullptr && value_->is_string() && !value_->get<std::string>().empty(),
              "a non-empty text"))
    return false;
  out = value_->get<std::string>();
  return true;
}

bool DataNode::Read(std::vector<std::string>& out) const {
  std::vector<std::string> items;
  if (!Expect(value_ != nullptr && value_->is_array(), "a list of texts")) return false;
  bool ok = true;
  for (const DataNode& element : Elements()) {
    std::string item;
    // The read stands left of && so that it still runs after an earlier failure, giving each bad
    // element its own problem. The caller's list is replaced only when all succeed.
    ok = element.Read(item) && ok;
    items.push_back(std::move(item));
  }
  if (ok) out = std::move(items);
  return ok;
}

// Shared is complete only in this source file, so the members that create or destroy it are
// defined here.
DataFile::DataFile() : shared_(std::make_unique<DataNode::Shared>()) {}
DataFile::DataFile(DataFile&&) noexcept = default;
DataFile& DataFile::operator=(DataFile&&) noexcept = default;
DataFile::~DataFile() = default;

DataFile DataFile::Read(const std::filesystem::path& file, int newestFormat) {
  // Binary mode leaves line endings untouched, so the byte position in a parse error matches the
  // file.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    DataFile missing;
    missing.shared_->name = file.string();
    missing.shared_->problems.push_back(file.string() +
                                        ": cannot be read (missing or not readable)");
    return missing;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string(), newestFormat);
}

DataFile DataFile::Parse(std::string_view text, std::string name, int newestFormat) {
  DataFile file;
  DataNode::Shared& s = *file.shared_;
  s.name = std::move(name);
  auto fail = [&s](const std::string& what) { s.problems.push_back(s.name + ": " + what); };
  try {
    s.document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // This handler comes before the one for the base exception class because only parse_error
    // carries a byte position.
    fail("malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what());
    return file;
  } catch (const nlohmann::json::exception& e) {
    fail(std::string("malformed JSON: ") + e.what());
    return file;
  }
  if (!s.document.is_object()) {
    fail("expected an object at the top");
    return file;
  }
  // A newer format may mean anything: nothing of the file is read.
  if (std::string problem = CheckFormatVersion(s.document, newestFormat); !problem.empty()) {
    fail(problem);
    return file;
  }
  // Set last: every earlier return leaves it false, and Root then gives a node without a value.
  s.readable = true;
  return file;
}

DataNode DataFile::Root() const {
  return DataNode(shared_->readable ? &shared_->document : nullptr, "", shared_.get());
}

const std::vector<std::string>& DataFile::problems() const {
  return shared_->problems;
}

}  // namespace egress
