#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace egress::prefs {

// "20240131T235959Z": the UTC time in a form that sorts and fits in a file name.
std::string UtcFileStamp(std::chrono::system_clock::time_point time);

// Moves a database that cannot be used out of the way, never deleting it: `file` becomes
// "<file>.corrupt-<UTC stamp>" (with "-2", "-3", ... should that name be taken), and its
// journal files follow it. Returns the new name, or nothing with `error` filled.
std::optional<std::filesystem::path> SetAsideBrokenFile(const std::filesystem::path& file,
                                                        std::string& error);

}  // namespace egress::prefs
