/*
 * Converts a finished run's SimResult into JSON and writes it to a file. WriteReport calls
 * ReportJson, which builds the whole document in memory from the small per-part helpers before a
 * byte is written. Times, distances and positions are rounded on the way, and a value that does
 * not apply becomes null, so its key stays present for scripts.
 */
#include "apps/egress/SimReport.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

namespace egress::commands {

namespace {

// A reading kept to the steps it is worth (10: tenths).
double Rounded(double value, double steps) {
  // Scales, rounds to a whole number and scales back: 12.34 with 10 steps goes 123.4, 123, 12.3.
  // Halves round away from zero.
  return std::round(value * steps) / steps;
}

// Device seconds made run seconds: a device's clock starts with it.
nlohmann::json DangersJson(const std::vector<bots::DangerMoment>& moments, double joinedAt) {
  nlohmann::json list = nlohmann::json::array();
  // The sum is rounded, not its parts: 3.04 + 12.04 gives 15.1, where rounding each first would
  // give 15.0.
  for (const bots::DangerMoment& m : moments)
    list.push_back({{"at", Rounded(m.at + joinedAt, 10)}, {"level", m.level}, {"what", m.what}});
  return list;
}

nlohmann::json ViewJson(const bots::LevelView& v) {
  if (!v.taken) return nullptr;
  return {{"at", Rounded(v.at, 10)},         {"level", v.level}, {"openDoors", v.openDoors},
          {"closedDoors", v.closedDoors},    {"items", v.items}, {"monsters", v.monsters},
          {"barriersBurst", v.barriersBurst}};
}

nlohmann::json MonstersJson(const std::vector<bots::MonsterSeen>& monsters) {
  // Starts as an array so that a run without monsters gives [] and not null.
  nlohmann::json list = nlohmann::json::array();
  // A negative removedAt means no removal and becomes null. The two fields about the removal are
  // written regardless, so a reader has to look at removedAt first. Both arms of the choice are
  // made json because nullptr and a double share no type.
  for (const bots::MonsterSeen& m : monsters)
    list.push_back({{"kind", m.kind},
                    {"level", m.level},
                    {"appearedAt", Rounded(m.appearedAt, 10)},
                    {"nearestPlayerAtAppearance", Rounded(m.nearestAtAppearance, 10)},
                    {"seenAtAppearance", m.seenAtAppearance},
                    {"chases", m.chases},
                    {"stuns", m.stuns},
                    {"removedAt", m.removedAt < 0 ? nlohmann::json(nullptr)
                                                  : nlohmann::json(Rounded(m.removedAt, 10))},
                    {"nearestPlayerAtRemoval", Rounded(m.nearestAtRemoval, 10)},
                    {"seenAtRemoval", m.seenAtRemoval}});
  return list;
}

nlohmann::json LevelJson(const bots::LevelPlayed& l) {
  using nlohmann::json;
  // Below zero stands for a moment that never came and turns into null; 0 is a real time and
  // stays.
  auto seconds = [](double at) { return at < 0 ? json(nullptr) : json(Rounded(at, 10)); };
  return {
      {"scene", l.scene},
      {"finished", l.finished},
      {"whyNotFinished", l.finished ? json(nullptr) : json(l.whyNot)},
      {"secondsToFinish", seconds(l.SecondsToFinish())},
      {"loadedAt", seconds(l.loadedAt)},
      {"startedAt", seconds(l.startedAt)},
      {"endedAt", seconds(l.endedAt)},
      {"next", l.next.empty() ? json(nullptr) : json(l.next)},
      {"devices", l.devices},
      {"devicesWentOn", l.devicesWentOn},
      {"deaths", l.deaths},
      {"timesCaught", l.timesCaught},
      {"items", l.items},
      {"machines", l.machines},
      {"codeTyped", l.codeTyped.empty() ? json(nullptr) : json(l.codeTyped)},
      {"codeTypedBy", l.codeTypedBy.empty() ? json(nullptr) : json(l.codeTypedBy)},
      {"bots", l.botsAtEnd},
  };
}

}  // namespace

nlohmann::json ReportJson(const bots::SimResult& r) {
  using nlohmann::json;
  json list = json::array();
  for (const bots::BotReport& b : r.bots) {
    // The library makes an object of a braced list when every entry is a pair that starts with a
    // string; one entry of another shape would turn the whole into an array. levelReached and
    // position count only when their flags say so, and are null otherwise.
    list.push_back({
        {"name", b.name},
        {"phase", bots::BotPhaseName(b.phase)},
        {"online", b.online},
        {"room", b.room.empty() ? json(nullptr) : json(b.room)},
        {"levelReached", b.reachedLevel ? json(b.levelReached) : json(nullptr)},
        {"goalsReached", b.goalsReached},
        {"metresWalked", Rounded(b.metresWalked, 10)},
        {"position", b.hasAvatar
                         ? json::array({Rounded(b.position.x, 100), Rounded(b.position.y, 100),
                                        Rounded(b.position.z, 100)})
                         : json(nullptr)},
        {"remoteConfiguration", b.configuration},
        {"late", b.late},
        {"joinedAt", Rounded(b.joinedAt, 10)},
        {"toldToHide", b.toldToHide},
        {"taps", b.tally.taps},
        {"doorsOpened", b.tally.doorsOpened},
        {"doorsOpenedAt", b.tally.doorNames},
        {"lockedDoorTaps", b.tally.lockedDoorTaps},
        {"drawersOpened", b.tally.drawersOpened},
        {"itemsTaken", b.tally.itemsTaken},
        {"machinesWorked", b.tally.machinesWorked},
        {"hides", b.tally.hides},
        {"othersSeenHiding", b.tally.othersSeenHiding},
        {"othersSeenCaught", b.tally.othersSeenCaught},
        {"timesCaught", b.tally.timesCaught},
        {"trapHits", b.tally.trapHits},
        {"deaths", b.tally.deaths},
        {"respawns", b.tally.respawns},
        {"monstersSeen", b.tally.monstersSeen},
        {"chases", b.tally.chases},
        {"flights", b.tally.flights},
        {"hidesFromMonsters", b.tally.hidesFromMonsters},
        {"stonesThrown", b.tally.stonesThrown},
        {"stoneHits", b.tally.stoneHits},
        {"shotsFired", b.tally.shotsFired},
        {"sprints", b.tally.sprints},
        {"dangers", DangersJson(b.tally.dangers, b.joinedAt)},
        {"seen", b.tally.seen},
        {"arrivalView", ViewJson(b.arrival)},
        {"endView", ViewJson(b.end)},
        {"viewWhenLateArrived", ViewJson(b.whenLateArrived)},
        {"lastViewTogether", ViewJson(b.lastTogether)},
        {"errors", b.errors},
    });
  }
  // nlohmann::json sorts an object's keys, so the file has them in alphabetical order whatever the
  // order here.
  json report = {
      {"ok", r.ok()},
      {"faults", r.Faults()},
      {"interrupted", r.interrupted},
      {"level", {{"number", r.levelNumber}, {"scene", r.level}}},
      {"server", r.server},
      {"enemies", r.enemies},
      {"remoteConfiguration",
       {{"address", r.configAddress}, {"servedBySimulation", r.configServed}}},
      {"rooms", r.Rooms()},
      {"gameSeconds", Rounded(r.gameSeconds, 100)},
      {"realSeconds", Rounded(r.realSeconds, 1000)},
      {"realSecondsBy",
       {{"devices", Rounded(r.costs.devices, 1000)},
        {"bots", Rounded(r.costs.bots, 1000)},
        {"server", Rounded(r.costs.server, 1000)},
        {"remoteConfiguration", Rounded(r.costs.configuration, 1000)},
        {"frames", r.costs.frames}}},
      {"bots", list},
      {"monsters", MonstersJson(r.monsters)},
  };
  // Only a campaign has the "levels" key at all; one with no level played still gets an empty
  // list.
  if (r.campaign) {
    json levels = json::array();
    for (const bots::LevelPlayed& l : r.levels)
      levels.push_back(LevelJson(l));
    report["levels"] = levels;
  }
  return report;
}

bool WriteReport(const std::filesystem::path& file, const bots::SimResult& result,
                 std::string& error) {
  // Binary mode keeps the line ends as '\n' on every platform, and an older report is emptied
  // first.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The flush pushes the buffered text out now, so that a full disk shows in the stream's state at
  // the test below; left to the destructor, the failure would pass unseen. A file that did not
  // open skips the work and fails the same test.
  if (out) out << ReportJson(result).dump(2) << '\n' << std::flush;
  if (!out) {
    error = "cannot write the report " + file.string();
    return false;
  }
  return true;
}

}  // namespace egress::commands
