#pragma once

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace egress {

class Log;

// Tells whether a text (a player name, a chat line) holds an offensive word.
class ProfanityFilter {
 public:
  virtual ~ProfanityFilter() = default;
  // True when a listed word or phrase, or one of extraWords, appears in the text as
  // whole words, in any letter case.
  virtual bool ContainsProfanity(std::string_view text,
                                 std::span<const std::string> extraWords = {}) const = 0;
};

// Words from a list file, one word or phrase per line; blank lines and lines starting
// with '#' are skipped. Words are runs of letters (and of any non-ASCII characters, so
// that accented and non-Latin words stay whole); everything else, digits included,
// separates them, so "Class" does not hold "ass" but "you_ass", "ASS!" and "ass99" do.
// The same list serves the desktop and tests.
class WordListProfanityFilter : public ProfanityFilter {
 public:
  explicit WordListProfanityFilter(Log& log) : log_(log) {}

  // Adds the file's words; false (and an error line) when it cannot be read.
  bool Load(const std::filesystem::path& file);
  void AddWord(std::string_view wordOrPhrase);
  size_t wordCount() const { return words_.size() + phrases_.size(); }

  bool ContainsProfanity(std::string_view text,
                         std::span<const std::string> extraWords = {}) const override;

  // The text's words, lower case.
  static std::vector<std::string> Words(std::string_view text);

 private:
  Log& log_;
  std::set<std::string, std::less<>> words_;
  std::vector<std::vector<std::string>> phrases_;
};

}  // namespace egress
