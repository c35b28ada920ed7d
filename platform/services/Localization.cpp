/*
 * Keeps the texts in a map from term to language to text, beside a list of languages in the order
 * they were added. The first language added becomes the current one and stays the fallback after
 * SetLanguage picks another. Loading or adding more extends the same table, and a later text
 * replaces an earlier one for the same term and language.
 */
#include "platform/services/Localization.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"

namespace egress {

void TableLocalization::AddLanguage(const std::string& language) {
  if (std::find(languages_.begin(), languages_.end(), language) != languages_.end()) return;
  languages_.push_back(language);
  if (current_.empty()) current_ = language;
}

void TableLocalization::Add(std::string term, std::string language, std::string text) {
  // This must come before the next line, which moves the language's name away.
  AddLanguage(language);
  terms_[std::move(term)][std::move(language)] = std::move(text);
}

bool TableLocalization::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // False is kept for a file that cannot be opened. Wrong content is logged here and still answers
  // true, so the caller does not report it a second time.
  if (!in) return false;
  const std::string where = file.string() + ": ";
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
  // object and so ends in the error below.
  nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
  auto langs = root.is_object() ? root.find("languages") : root.end();
  auto terms = root.is_object() ? root.find("terms") : root.end();
  if (langs == root.end() || !langs->is_array() || terms == root.end() || !terms->is_object()) {
    log_.Error(where + "expected {\"languages\": [...], \"terms\": {term: {language: text}}}");
    return true;
  }
  // Holds this file's languages only, so a language known from an earlier file must be listed
  // again before its texts are accepted.
  std::vector<std::string> declared;
  for (const auto& l : *langs) {
    if (!l.is_string() || l.get<std::string>().empty()) {
      log_.Error(where + "a language must be a name");
      continue;
    }
    declared.push_back(l.get<std::string>());
    AddLanguage(declared.back());
  }
  for (const auto& [term, texts] : terms->items()) {
    if (!texts.is_object()) {
      log_.Error(where + "term '" + term + "': expected {language: text}");
      continue;
    }
    for (const auto& [language, text] : texts.items()) {
      bool known = std::find(declared.begin(), declared.end(), language) != declared.end();
      if (!known || !text.is_string()) {
        log_.Error(where + "term '" + term + "': " +
                   (known ? "the " + language + " text is not a string"
                          : "'" + language + "' is not in \"languages\""));
        continue;
      }
      terms_[term][language] = text.get<std::string>();
    }
  }
  return true;
}

std::string TableLocalization::Get(std::string_view term) const {
  auto it = terms_.find(term);
  if (it == terms_.end()) return std::string(term);
  // Tries the current language, then the first. Without languages both pointers name current_, so
  // the empty list is not indexed. With Thai current, a term that has only an English text shows
  // that one if English is first; an empty text counts as found.
  for (const std::string* language : {&current_, languages_.empty() ? &current_ : &languages_[0]})
    if (auto text = it->second.find(*language); text != it->second.end()) return text->second;
  return std::string(term);
}

bool TableLocalization::SetLanguage(std::string_view language) {
  // The match is exact: "thai" does not select "Thai".
  auto it = std::find(languages_.begin(), languages_.end(), language);
  if (it == languages_.end()) return false;
  current_ = *it;
  return true;
}

}  // namespace egress
