#pragma once

#include <string>
#include <string_view>
#include <vector>

// Counting and cutting UTF-8 text by characters (code points) rather than bytes, so a
// character limit never splits a letter. A byte that does not start a well-formed
// sequence counts as one character of its own.
namespace egress::ui::utf8 {

std::vector<std::string_view> Characters(std::string_view text);
size_t Length(std::string_view text);
// The first `characters` characters.
std::string_view Prefix(std::string_view text, size_t characters);
// Removes the last character; false for an empty text.
bool PopBack(std::string& text);

}  // namespace egress::ui::utf8
