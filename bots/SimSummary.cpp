#include "bots/SimSummary.h"

#include <cstdio>
#include <ostream>

namespace egress::bots {

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Plural(int count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string BotLine(const BotReport& b) {
  std::string line = b.name + ": ";
  if (b.phase == BotPhase::Failed) line += "gave up, ";
  line += b.online ? "online" : "offline";
  line += b.room.empty() ? ", in no room"
                         : ", room " + b.room + (b.online ? "" : " (the device's own)");
  line += b.reachedLevel ? ", reached " + b.levelReached : ", never reached the level";
  line += ", " + Plural(b.goalsReached, "goal", "goals") + " reached";
  line += ", walked " + Format("%.0f", b.metresWalked) + " m";
  if (b.hasAvatar) {
    char at[64];
    std::snprintf(at, sizeof at, ", at (%.1f, %.1f, %.1f)", b.position.x, b.position.y,
                  b.position.z);
    line += at;
  }
  line += "; remote configuration " + b.configuration;
  for (size_t i = 0; i < b.errors.size(); ++i)
    line += (i == 0 ? "; errors: " : " | ") + b.errors[i];
  return line;
}

}  // namespace

void PrintSummary(std::ostream& out, const SimResult& r) {
  if (r.interrupted) out << "interrupted after " << Format("%.1f", r.gameSeconds) << " s\n";
  int inLevel = 0, online = 0, applied = 0;
  for (const BotReport& b : r.bots) {
    inLevel += b.reachedLevel ? 1 : 0;
    online += b.online ? 1 : 0;
    applied += b.configuration == "applied" ? 1 : 0;
  }
  const size_t count = r.bots.size();
  out << "summary: " << inLevel << " of " << count << " bots reached the level " << r.level
      << " in " << r.Rooms().size() << " room(s); " << online << " of " << count << " online; "
      << Format("%.1f", r.gameSeconds) << " s of game time in " << Format("%.2f", r.realSeconds)
      << " s (" << Format("%.1f", r.realSeconds > 0 ? r.gameSeconds / r.realSeconds : 0.0)
      << "x real time)\n";
  out << "  remote configuration from " << r.configAddress
      << (r.configServed ? " (served by the simulation)" : "") << ": applied on " << applied
      << " of " << count << " bots; " << online << " of " << count << " went online through it\n";
  for (const BotReport& b : r.bots)
    out << "  " << BotLine(b) << '\n';
  std::vector<std::string> faults = r.Faults();
  for (size_t i = 0; i < faults.size(); ++i)
    out << (i == 0 ? "not ok: " : "; ") << faults[i];
  if (!faults.empty()) out << '\n';
}

}  // namespace egress::bots
