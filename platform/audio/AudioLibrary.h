#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace egress {

class Log;

// A sound by name: the file the mixer plays and how long it lasts.
struct AudioClip {
  std::string name;
  std::string file;   // relative to the levels folder; "" when only its length is known
  double length = 1;  // seconds
};

// A named set of sounds of which one, drawn at random, is played at a point in the world.
struct SoundGroup {
  std::string name;
  std::vector<std::string> clips;
  float volume = 1;        // 0..1
  float minDistance = 1;   // metres: full volume up to here
  float maxDistance = 50;  // metres: silent beyond
};

// The clips and sound groups of one device, read from levels/audio.json:
//   {"clips": {"doorOpen": {"file": "sounds/door_open.ogg", "length": 1.2}, ...},
//    "soundGroups": {"TrapSnap": {"clips": ["trap1", "trap2"], "volume": 0.8,
//                                 "minDistance": 1, "maxDistance": 30}, ...}}
// A missing file is an empty library; a broken entry is left out with an error line that
// names the file and the entry. A clip's file is a path from the levels folder.
class AudioLibrary {
 public:
  static constexpr double UnknownClipLength = 1.0;

  explicit AudioLibrary(Log& log) : log_(log) {}

  // Replaces the library by the file's contents; false when the file was not readable.
  bool Load(const std::filesystem::path& file);
  void AddClip(AudioClip clip);
  void AddSoundGroup(SoundGroup group);

  // What Load left out, one line each (also written to the log as errors).
  const std::vector<std::string>& problems() const { return problems_; }
  // The faults loading cannot see: a group drawing from a clip that is not there, a clip
  // whose file is missing, not a WAV file a mixer takes, or of another length than the
  // table says. Files are found from `levelsFolder`.
  std::vector<std::string> CheckFiles(const std::filesystem::path& levelsFolder) const;

  const AudioClip* FindClip(std::string_view name) const;
  size_t ClipCount() const { return clips_.size(); }
  size_t SoundGroupCount() const { return groups_.size(); }
  const SoundGroup* FindSoundGroup(std::string_view name) const;
  // A clip's length; an unknown clip lasts UnknownClipLength and is reported once.
  double LengthOf(std::string_view name);

 private:
  Log& log_;
  std::map<std::string, AudioClip, std::less<>> clips_;
  std::map<std::string, SoundGroup, std::less<>> groups_;
  std::set<std::string, std::less<>> reportedUnknown_;
  std::vector<std::string> problems_;
  std::string fileName_ = "audio.json";
};

}  // namespace egress
