#pragma once

#include <filesystem>
#include <string>

#include "core/LevelTable.h"

namespace egress::commands {

// The level table of a levels folder (the default one when empty).
core::LevelTable TableOf(const std::filesystem::path& levels);
const core::LevelTable& DefaultTable();
// "0 AbandonedOffice, 1 CaveSystem, ...": what each level number plays.
std::string LevelList(const core::LevelTable& table);
// What a level number plays, for the help and the list: the last listed number stands
// for every later one.
std::string Plays(const core::LevelTable& table, const core::LevelNumber& n);
// A level number (0..1000), or a scene the level table names; -1 for neither.
int LevelNumber(const core::LevelTable& table, const std::string& word);
// A command line check: "" for a level number or scene name, else why not.
std::string CheckLevel(const std::string& word);
// A command line check of "host:port" with a port in 1..65535.
std::string CheckServerAddress(const std::string& address);

}  // namespace egress::commands
