/*
 * Writes a run's result as indented lines of text. The small helpers format one number, one count
 * or one map of kinds; the line builders turn one record each into a line without indentation or
 * line end, and PrintSummary sets their order, adds both and decides which lines to leave out.
 * Nothing in the result is changed, and the faults come last.
 */
#include "bots/SimSummary.h"

#include <cstdio>
#include <map>
#include <ostream>

namespace egress::bots {

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Only 1 takes the singular: "0 doors", "1 door", "2 doors".
std::string Plural(int count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Kinds(const std::map<std::string, int>& counts) {
  std::string text;
  // The map's order makes the text alphabetical: key 2 and coin 1 give "coin, key x2".
  for (const auto& [kind, count] : counts)
    text += (text.empty() ? "" : ", ") + kind + (count > 1 ? " x" + std::to_string(count) : "");
  return text.empty() ? "none" : text;
}

// What the bot did in the level and what befell it.
std::string DeedsLine(const BotReport& b) {
  // Taps, doors, drawers, hides, catches, deaths and respawns are printed even at zero; the other
  // counts appear only above it.
  const BotTally& t = b.tally;
  std::string line = Plural(t.taps, "tap", "taps") + ": ";
  line += Plural(t.doorsOpened, "door", "doors") + " opened";
  // The first name opens the bracket and the last one closes it, so a single name does both, and
  // no names leave no bracket.
  for (size_t i = 0; i < t.doorNames.size(); ++i)
    line += (i == 0 ? " (" : ", ") + t.doorNames[i] + (i + 1 == t.doorNames.size() ? ")" : "");
  if (t.lockedDoorTaps > 0)
    line += " (" + Plural(t.lockedDoorTaps, "tap", "taps") + " on shut ones)";
  line += ", " + Plural(t.drawersOpened, "drawer", "drawers") + " opened";
  line += "; took " + Kinds(t.itemsTaken);
  // The order to hide comes from the report and the count from the tally, so "0 hides (told to
  // hide)" shows a bot that got the order but did not hide.
  line += "; " + Plural(t.hides, "hide", "hides") + (b.toldToHide ? " (told to hide)" : "");
  if (t.othersSeenHiding > 0)
    line += ", saw " + Plural(t.othersSeenHiding, "player", "players") + " vanish into hiding";
  if (t.othersSeenCaught > 0)
    line += ", saw others caught " + Plural(t.othersSeenCaught, "time", "times");
  line += ", caught " + Plural(t.timesCaught, "time", "times");
  if (t.trapHits > 0) line += " (" + Plural(t.trapHits, "trap bite", "trap bites") + ")";
  line +=
      ", " + Plural(t.deaths, "death", "deaths") + ", " + Plural(t.respawns, "respawn", "respawns");
  return line;
}

// What it made of the monsters.
std::string MonstersLine(const BotTally& t) {
  // Plural also serves the verbs here: "chased 2 times, ran 1 time".
  std::string line = "saw " + Plural(t.monstersSeen, "monster", "monsters") + ", chased " +
                     Plural(t.chases, "time", "times") + ", ran " +
                     Plural(t.flights, "time", "times");
  if (t.hidesFromMonsters > 0)
    line += " (" + Plural(t.hidesFromMonsters, "time", "times") + " into hiding)";
  line += ", sprinted " + Plural(t.sprints, "time", "times") + ", threw " +
          Plural(t.stonesThrown, "stone", "stones") + " (" + Plural(t.stoneHits, "hit", "hits") +
          ")";
  if (t.shotsFired > 0) line += ", fired " + Plural(t.shotsFired, "shot", "shots");
  return line;
}

// `when` has to end in "at", because the seconds follow it directly: "view at the end, at 120 s in
// Level0: 3 doors open, 5 shut; items none; 1 monster".
std::string ViewLine(const char* when, const LevelView& v) {
  std::string line = std::string(when) + " " + Format("%.0f", v.at) + " s in " + v.level + ": " +
                     Plural(v.openDoors, "door", "doors") + " open, " +
                     std::to_string(v.closedDoors) + " shut; items " + Kinds(v.items) + "; " +
                     Plural(v.monsters, "monster", "monsters");
  if (v.barriersBurst > 0) line += ", " + Plural(v.barriersBurst, "barrier", "barriers") + " burst";
  return line;
}

// "Bacteria in Level0: appeared at 33 s, 27 m from the nearest player, out of sight; 1 chase,
// 0 stuns; removed at 61 s, 34 m from the nearest player, out of sight"
std::string MonsterLine(const MonsterSeen& m) {
  auto sight = [](bool seen) { return seen ? "in sight" : "out of sight"; };
  std::string line = m.kind + " in " + m.level + ": appeared at " + Format("%.0f", m.appearedAt) +
                     " s, " + Format("%.0f", m.nearestAtAppearance) +
                     " m from the nearest player, " + sight(m.seenAtAppearance) + "; " +
                     Plural(m.chases, "chase", "chases") + ", " + Plural(m.stuns, "stun", "stuns");
  // Returns early because the removal fields still hold their defaults, which would read as "0 m
  // from the nearest player".
  if (m.removedAt < 0) return line + "; not removed";
  return line + "; removed at " + Format("%.0f", m.removedAt) + " s, " +
         Format("%.0f", m.nearestAtRemoval) + " m from the nearest player, " +
         sight(m.seenAtRemoval);
}

std::string BotLine(const BotReport& b) {
  std::string line = b.name + ": ";
  if (b.phase == BotPhase::Failed) line += "gave up, ";
  if (b.late) line += "joined late (at " + Format("%.0f", b.joinedAt) + " s), ";
  // Report() sets online only for a bot in a room, so a bot without one reads "offline, in no
  // room".
  line += b.online ? "online" : "offline";
  line += b.room.empty() ? ", in no room"
                         : ", room " + b.room + (b.online ? "" : " (the device's own)");
  line += b.reachedLevel ? ", reached " + b.levelReached : ", never reached the level";
  line += ", " + Plural(b.goalsReached, "goal", "goals") + " reached";
  line += ", walked " + Format("%.0f", b.metresWalked) + " m";
  // The position has a meaning only with an avatar. It holds three numbers, more than Format
  // takes, hence the buffer of its own.
  if (b.hasAvatar) {
    char at[64];
    std::snprintf(at, sizeof at, ", at (%.1f, %.1f, %.1f)", b.position.x, b.position.y,
                  b.position.z);
    line += at;
  }
  line += "; remote configuration " + b.configuration;
  // The first error brings the heading and later ones a bar: "; errors: a | b".
  for (size_t i = 0; i < b.errors.size(); ++i)
    line += (i == 0 ? "; errors: " : " | ") + b.errors[i];
  return line;
}

// One level of a campaign: how it ended and what the bots did in it.
std::string LevelLine(const LevelPlayed& l) {
  std::string line = l.scene + ": ";
  // SecondsToFinish() is -1 for an unfinished level, so it is printed in this branch only; the
  // other gives the reason instead.
  if (l.finished)
    line += "finished in " + Format("%.0f", l.SecondsToFinish()) + " s, " +
            std::to_string(l.devicesWentOn) + " of " + std::to_string(l.devices) +
            " devices went on to " + l.next;
  else
    line += "not finished: " + l.whyNot;
  line += "; " + Plural(l.deaths, "death", "deaths") + ", caught " +
          Plural(l.timesCaught, "time", "times") + "; took " + Kinds(l.items) + "; worked " +
          Kinds(l.machines);
  // The code and the bot that typed it are set together, so testing the code covers both.
  if (!l.codeTyped.empty()) line += "; code " + l.codeTyped + " typed by " + l.codeTypedBy;
  return line;
}

}  // namespace

void PrintSummary(std::ostream& out, const SimResult& r) {
  if (r.interrupted) out << "interrupted after " << Format("%.1f", r.gameSeconds) << " s\n";
  int inLevel = 0, online = 0, applied = 0;
  for (const BotReport& b : r.bots) {
    inLevel += b.reachedLevel ? 1 : 0;
    online += b.online ? 1 : 0;
    // Counts on the exact word the brain reports; any other text counts as not applied.
    applied += b.configuration == "applied" ? 1 : 0;
  }
  const size_t count = r.bots.size();
  // Rooms() holds the distinct rooms of online bots, so a run played wholly offline shows 0 rooms.
  // The last figure is game time over real time: 120 s played in 4 s is "30.0x", and a real time
  // of 0 prints 0.0 instead of dividing.
  out << "summary: " << inLevel << " of " << count << " bots reached the level " << r.level
      << " in " << r.Rooms().size() << " room(s); " << online << " of " << count << " online; "
      << Format("%.1f", r.gameSeconds) << " s of game time in " << Format("%.2f", r.realSeconds)
      << " s (" << Format("%.1f", r.realSeconds > 0 ? r.gameSeconds / r.realSeconds : 0.0)
      << "x real time)\n";
  const FrameCosts& c = r.costs;
  // Also guards the division by the frame count. Devices 2.0 s, bots 0.5 s and server 0.5 s over
  // 6000 frames make 500 us a frame; the time spent on the remote configuration is shown but not
  // part of that figure.
  if (c.frames > 0)
    out << "  real time by part: devices' frames " << Format("%.2f", c.devices) << " s, bots "
        << Format("%.2f", c.bots) << " s, room server " << Format("%.2f", c.server)
        << " s, remote configuration " << Format("%.2f", c.configuration) << " s; "
        << Format("%.0f", 1e6 * (c.devices + c.bots + c.server) / static_cast<double>(c.frames))
        << " us a frame of " << r.bots.size() << " devices\n";
  out << "  remote configuration from " << r.configAddress
      << (r.configServed ? " (served by the simulation)" : "") << ": applied on " << applied
      << " of " << count << " bots; " << online << " of " << count << " went online through it\n";
  for (const BotReport& b : r.bots) {
    out << "  " << BotLine(b) << '\n';
    // A bot that never reached the level gets its one line and no deeds or views.
    if (!b.reachedLevel) continue;
    out << "    " << DeedsLine(b) << '\n';
    if (r.enemies) out << "    " << MonstersLine(b.tally) << '\n';
    // Each view has its own `taken` mark, so moments that never came, such as a late bot's arrival
    // in a run without late bots, print nothing.
    if (b.arrival.taken) out << "    " << ViewLine("view on arrival, at", b.arrival) << '\n';
    if (b.whenLateArrived.taken)
      out << "    " << ViewLine("view when the late bot arrived, at", b.whenLateArrived) << '\n';
    if (b.lastTogether.taken)
      out << "    "
          << ViewLine("view in the last second all were in the first level, at", b.lastTogether)
          << '\n';
    if (b.end.taken) out << "    " << ViewLine("view at the end, at", b.end) << '\n';
    for (const std::string& line : b.tally.seen)
      out << "    saw: " << line << '\n';
  }
  for (const MonsterSeen& m : r.monsters)
    out << "  " << MonsterLine(m) << '\n';
  if (r.campaign)
    out << "  campaign: " << Plural(static_cast<int>(r.levels.size()), "level", "levels")
        << " played\n";
  // RunSimulation fills the levels only for a campaign, so this loop is idle otherwise.
  for (const LevelPlayed& l : r.levels)
    out << "    " << LevelLine(l) << '\n';
  std::vector<std::string> faults = r.Faults();
  // All faults share one line, "not ok: first; second"; without faults there is no such line.
  for (size_t i = 0; i < faults.size(); ++i)
    out << (i == 0 ? "not ok: " : "; ") << faults[i];
  if (!faults.empty()) out << '\n';
}

}  // namespace egress::bots
