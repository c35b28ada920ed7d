#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace egress {

class Log;

// Texts of the game in the player's language, looked up by term ("PlayTogether").
class Localization {
 public:
  virtual ~Localization() = default;
  // The term's text in the current language; a term that is not known is returned as
  // it stands, so that an untranslated text still shows something readable.
  virtual std::string Get(std::string_view term) const = 0;
  virtual const std::string& currentLanguage() const = 0;
  // False (and nothing changes) for a language without texts.
  virtual bool SetLanguage(std::string_view language) = 0;
  virtual std::vector<std::string> languages() const = 0;
};

// Terms from a data file:
//   {"languages": ["English", "Thai"],
//    "terms": {"PlayTogether": {"English": "Play with friends!", "Thai": "..."}, ...}}
// The first language is the source: a term without a text in the current language
// shows its text in the first one. Broken entries are left out with an error line that
// names the file and the term. The same table serves the desktop and tests (which give
// it their own file or terms).
class TableLocalization : public Localization {
 public:
  explicit TableLocalization(Log& log) : log_(log) {}

  // Adds the file's languages and terms; false when it cannot be read.
  bool Load(const std::filesystem::path& file);
  void Add(std::string term, std::string language, std::string text);

  std::string Get(std::string_view term) const override;
  const std::string& currentLanguage() const override { return current_; }
  bool SetLanguage(std::string_view language) override;
  std::vector<std::string> languages() const override { return languages_; }

 private:
  void AddLanguage(const std::string& language);

  Log& log_;
  std::vector<std::string> languages_;
  std::string current_;
  // term -> language -> text
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> terms_;
};

}  // namespace egress
