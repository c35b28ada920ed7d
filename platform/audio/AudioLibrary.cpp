/*
 * Fills the clip and sound group tables from a JSON file, answers lookups by name and, on request,
 * compares the tables with the WAV files on disk. Load reads clips and then groups; an entry is
 * built in a local object and stored only once its reader accepts it, so a broken one does not
 * disturb its neighbours. References from groups to clips are left unresolved until CheckFiles.
 */
#include "platform/audio/AudioLibrary.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/audio/WavFile.h"
#include "platform/engine/Log.h"

namespace egress {

namespace {
using Json = nlohmann::json;

// Returns false so that a reader can give its reason and leave in one statement.
bool Fail(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

// Six significant digits without trailing zeros: 1e5 prints as 100000 and 0.001 as 0.001.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A number field of an entry, or the fallback when absent; false (with `why`) when wrong.
bool Number(const Json& entry, const char* key, double min, double max, double& out,
            std::string& why) {
  auto it = entry.find(key);
  if (it == entry.end()) return true;
  // The type is tested first because get<double> throws on a value such as a string. Both bounds
  // are inclusive.
  if (!it->is_number() || it->get<double>() < min || it->get<double>() > max) {
    return Fail(
        why, std::string("\"") + key + "\" must be a number from " + Num(min) + " to " + Num(max));
  }
  out = it->get<double>();
  return true;
}

bool ReadClip(const std::string& name, const Json& j, AudioClip& clip, std::string& why) {
  if (!j.is_object()) return Fail(why, "must be an object");
  clip.name = name;
  if (auto f = j.find("file"); f != j.end()) {
    if (!f->is_string()) return Fail(why, "\"file\" must be a string");
    clip.file = f->get<std::string>();
  }
  // Number accepts an absent key, so a required one has to be checked here.
  if (!j.contains("length")) return Fail(why, "needs a \"length\" in seconds");
  return Number(j, "length", 0.001, 3600, clip.length, why);
}

bool ReadGroup(const std::string& name, const Json& j, SoundGroup& group, std::string& why) {
  if (!j.is_object()) return Fail(why, "must be an object");
  group.name = name;
  auto clips = j.find("clips");
  if (clips == j.end() || !clips->is_array() || clips->empty())
    return Fail(why, "needs a non-empty list \"clips\"");
  for (const auto& c : *clips) {
    if (!c.is_string()) return Fail(why, "\"clips\" must hold clip names");
    group.clips.push_back(c.get<std::string>());
  }
  // Start from the group's own defaults, which Number leaves untouched for absent keys.
  double volume = group.volume, minD = group.minDistance, maxD = group.maxDistance;
  if (!Number(j, "volume", 0, 1, volume, why) || !Number(j, "minDistance", 0, 1e5, minD, why) ||
      !Number(j, "maxDistance", 0, 1e5, maxD, why))
    return false;
  // Defaults count too: a "maxDistance" of 0.5 with no "minDistance" is refused, because the
  // minimum is then 1.
  if (maxD < minD) return Fail(why, "\"maxDistance\" is below \"minDistance\"");
  group.volume = static_cast<float>(volume);
  group.minDistance = static_cast<float>(minD);
  group.maxDistance = static_cast<float>(maxD);
  return true;
}
}  // namespace

// The old contents go before the file is opened, so a failed open leaves an empty library.
// Malformed JSON still returns true and shows up in problems().
bool AudioLibrary::Load(const std::filesystem::path& file) {
  clips_.clear();
  groups_.clear();
  problems_.clear();
  fileName_ = file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string where = file.string() + ": ";
  auto fault = [this](std::string line) {
    // Logged before the move below empties the line.
    log_.Error(line);
    problems_.push_back(std::move(line));
  };
  // With exceptions turned off, a syntax error comes back as a discarded value.
  Json root = Json::parse(in, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    fault(where + "not a JSON object");
    return true;
  }
  // An absent section is no fault. A refused entry gives a line like: audio.json: clips 'door':
  // needs a "length" in seconds.
  auto section = [&](const char* key, auto read) {
    auto it = root.find(key);
    if (it == root.end()) return;
    if (!it->is_object()) {
      fault(where + "\"" + key + "\" must be an object of named entries");
      return;
    }
    for (const auto& [name, entry] : it->items()) {
      std::string why;
      if (!read(name, entry, why)) fault(where + key + " '" + name + "': " + why);
    }
  };
  section("clips", [&](const std::string& name, const Json& j, std::string& why) {
    AudioClip clip;
    if (!ReadClip(name, j, clip, why)) return false;
    AddClip(std::move(clip));
    return true;
  });
  section("soundGroups", [&](const std::string& name, const Json& j, std::string& why) {
    SoundGroup group;
    if (!ReadGroup(name, j, group, why)) return false;
    AddSoundGroup(std::move(group));
    return true;
  });
  return true;
}

// Collects its findings in a new list; problems() and the log stay as Load left them.
std::vector<std::string> AudioLibrary::CheckFiles(const std::filesystem::path& levelsFolder) const {
  // The file's length is what plays; the table's is what the game waits for.
  constexpr double LengthTolerance = 0.01;  // seconds
  std::vector<std::string> out;
  const std::string where = fileName_ + ": ";
  for (const auto& [name, group] : groups_)
    for (const std::string& clip : group.clips)
      if (!FindClip(clip))
        out.push_back(where + "soundGroups '" + name + "': no clip '" + clip + "' in \"clips\"");
  for (const auto& [name, clip] : clips_) {
    if (clip.file.empty()) {
      out.push_back(where + "clips '" + name + "': names no \"file\"");
      continue;
    }
    std::string why;
    std::filesystem::path path = levelsFolder / clip.file;
    std::optional<WavInfo> wav = ReadWavInfo(path, &why);
    // With a table length of 1.2 s, a file of 1.205 s passes and one of 1.25 s is reported.
    if (!wav) {
      out.push_back(where + "clips '" + name + "': file " + path.lexically_normal().string() + " " +
                    why);
    } else if (std::abs(wav->Seconds() - clip.length) > LengthTolerance) {
      out.push_back(where + "clips '" + name + "': \"length\" is " + Num(clip.length) +
                    " s but the file plays " + Num(wav->Seconds()) + " s");
    }
  }
  return out;
}

// The key is taken from the clip's own name; a clip already stored under it is replaced.
void AudioLibrary::AddClip(AudioClip clip) {
  std::string name = clip.name;
  clips_[name] = std::move(clip);
}

void AudioLibrary::AddSoundGroup(SoundGroup group) {
  std::string name = group.name;
  groups_[name] = std::move(group);
}

// The pointer leads into the map: adding other clips leaves it valid, but the next Load ends it.
const AudioClip* AudioLibrary::FindClip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

const SoundGroup* AudioLibrary::FindSoundGroup(std::string_view name) const {
  auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : &it->second;
}

double AudioLibrary::LengthOf(std::string_view name) {
  if (const AudioClip* clip = FindClip(name)) return clip->length;
  // The insertion succeeds only the first time a name is seen, which limits the warning to one per
  // name. Load does not clear this set.
  if (reportedUnknown_.emplace(name).second)
    log_.Warning("Unknown audio clip '" + std::string(name) + "': it lasts " +
                 Num(UnknownClipLength) + " s");
  return UnknownClipLength;
}

}  // namespace egress
