#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bots/Simulation.h"

namespace egress::commands {

// The facts of the printed summary of a run, for scripts: {"ok", "faults", "level",
// "remoteConfiguration", "rooms", "bots": [{"name", "online", "room", "levelReached",
// "goalsReached", "metresWalked", "doorsOpened", "itemsTaken" {kind: count}, "hides",
// "timesCaught", "deaths", "respawns", "seen", "arrivalView", "endView", "errors", ...}],
// ...}; a campaign adds "levels": [{"scene", "finished", "whyNotFinished",
// "secondsToFinish", "next", "devices", "devicesWentOn", "deaths", "items" {kind: count},
// "machines", "codeTyped", "codeTypedBy", "bots": [what each was at], ...}].
nlohmann::json ReportJson(const bots::SimResult& result);
// Writes it; false with `error` naming the file when it cannot be written.
bool WriteReport(const std::filesystem::path& file, const bots::SimResult& result,
                 std::string& error);

}  // namespace egress::commands
