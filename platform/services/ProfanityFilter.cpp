/*
 * Splits the list entries and the checked text with the same Words function, so letter case and
 * punctuation drop out on both sides. Single words are looked up in a set, while phrases are
 * searched for as runs of neighbouring words.
 */
#include "platform/services/ProfanityFilter.h"

#include <algorithm>
#include <fstream>

#include "platform/engine/Log.h"

namespace egress {

namespace {
// Bytes from 0x80 up make up the non-ASCII characters of UTF-8, so an accented letter does not
// split its word.
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// True when `phrase` appears as consecutive words of `words`.
bool HasRun(const std::vector<std::string>& words, const std::vector<std::string>& phrase) {
  // An empty phrase would be found at the start of any text with words; an extra word such as
  // "123" yields one.
  return !phrase.empty() &&
         std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}
}  // namespace

std::vector<std::string> WordListProfanityFilter::Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (IsWordByte(c)) {
      // Only ASCII letters are lowered, so accented capitals stay distinct from their small forms.
      word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : ch);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is cleared before reuse.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

void WordListProfanityFilter::AddWord(std::string_view wordOrPhrase) {
  std::vector<std::string> words = Words(wordOrPhrase);
  // "bad-word" splits in two and becomes a phrase; an entry without letters is dropped.
  if (words.size() == 1) {
    words_.insert(std::move(words[0]));
  } else if (words.size() > 1) {
    phrases_.push_back(std::move(words));
  }
}

bool WordListProfanityFilter::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log_.Error("Profanity filter: cannot read the word list " + file.string());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Counting '\r' as blank lets empty lines with Windows line ends be skipped.
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    AddWord(line);
  }
  return true;
}

bool WordListProfanityFilter::ContainsProfanity(std::string_view text,
                                                std::span<const std::string> extraWords) const {
  std::vector<std::string> words = Words(text);
  for (const auto& w : words)
    if (words_.count(w)) return true;
  // The phrase "bad word" matches "Bad, WORD!" but not "bad old word".
  for (const auto& phrase : phrases_)
    if (HasRun(words, phrase)) return true;
  for (const auto& extra : extraWords)
    if (HasRun(words, Words(extra))) return true;
  return false;
}

}  // namespace egress
