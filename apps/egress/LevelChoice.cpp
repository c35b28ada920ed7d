/*
 * Checks the level words and server addresses typed on a command line, and spells out for help
 * texts what each level number plays. The checks return an empty string for acceptable input and
 * otherwise the message to show. CheckLevel resolves its word through LevelNumber against the
 * table of the default levels folder, while the other level functions work on whichever table the
 * caller passes.
 */
#include "apps/egress/LevelChoice.h"

#include "platform/engine/App.h"

namespace egress::commands {

std::string CheckServerAddress(const std::string& address) {
  // The last colon splits host from port, so a host may itself hold colons: "::1:7777" gives port
  // 7777.
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
    return "the server address must be HOST:PORT, not \"" + address + "\"";
  const std::string port = address.substr(colon + 1);
  // The digit and length tests must come before std::stoi, which throws on text and on overflow;
  // "70000" passes them and fails the range.
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
      std::stoi(port) < 1 || std::stoi(port) > 65535)
    return "the port of \"" + address + "\" must be a number 1..65535";
  return {};
}

core::LevelTable TableOf(const std::filesystem::path& levels) {
  return core::LevelTable::Read((levels.empty() ? App::DefaultLevelsDirectory() : levels) /
                                "levels.json");
}

const core::LevelTable& DefaultTable() {
  // Read once, on the first call; later changes to the file go unseen by this process.
  static const core::LevelTable table = TableOf({});
  return table;
}

std::string Plays(const core::LevelTable& table, const core::LevelNumber& n) {
  if (n.unbuilt) return "no scene (the start menu has no button for it)";
  // Compares addresses, so n must be the table's own element; a copy would never count as the
  // last.
  bool last = &n == &table.levelNumbers().back();
  return last && n.scene == table.otherLevelNumbers()
             ? n.scene + " (and every number past " + std::to_string(n.number) + ")"
             : n.scene;
}

std::string LevelList(const core::LevelTable& table) {
  std::string text;
  for (const core::LevelNumber& n : table.levelNumbers())
    text += (text.empty() ? "" : ", ") + std::to_string(n.number) + " " + Plays(table, n);
  return text.empty() ? "(no level table)" : text;
}

int LevelNumber(const core::LevelTable& table, const std::string& word) {
  // "1001" is refused outright, while "12345" is too long for a number here and is looked up as a
  // scene name.
  if (!word.empty() && word.size() <= 4 &&
      word.find_first_not_of("0123456789") == std::string::npos)
    return std::stoi(word) <= 1000 ? std::stoi(word) : -1;
  return table.LevelNumberOf(word);
}

std::string CheckLevel(const std::string& word) {
  if (LevelNumber(DefaultTable(), word) >= 0) return {};
  return "\"" + word +
         "\" is neither a level number (0..1000) nor a scene of the level table "
         "(egress sim --list-levels)";
}

}  // namespace egress::commands
