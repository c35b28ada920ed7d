#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/FrameDrawer.h"
#include "client/OverheadMap.h"
#include "client/Screenshot.h"

namespace egress {
class App;
}

namespace egress::client {

// A window on a running simulation: what one bot's device shows (its camera, its screen),
// drawn as the bots play, at most FrameRate times a real second so that the run keeps its
// pace on a software renderer. Tab goes to the next bot, M shows that bot's level from
// above with everybody's live position (and back); closing the window or Esc ends the
// watch. The bots' devices are only read: their screens keep their own size, scaled
// into the window.
class BotWatch {
 public:
  static constexpr double FrameRate = 30;

  // Null with the reason when no window opens. A frame rate of 0 draws only the pictures
  // asked for (TakePicture).
  static std::unique_ptr<BotWatch> Open(const WindowOptions& options, std::string& error,
                                        double frameRate = FrameRate);

  // After each frame of the simulation; false once the watcher closed the window.
  bool Show(const std::vector<App*>& devices);
  // The bot on screen, from 0.
  size_t watched() const { return index_; }
  // Goes to the next bot (Tab); the first after the last.
  void Next(size_t bots);
  // The overhead map instead of the bot's view, or back (M).
  void ToggleMap();
  bool mapShown() const { return mapShown_; }
  // What the map drew last.
  const OverheadMap& map() const { return map_; }
  int pictures() const { return pictures_; }
  // The next frame is drawn and kept as a picture (for tests and screenshots), handed
  // out once by PictureTaken.
  void TakePicture() { pictureWanted_ = true; }
  std::optional<Picture> PictureTaken();

 private:
  BotWatch() = default;
  void Title();

  FrameDrawer drawer_;
  OverheadMap map_;
  bool mapShown_ = false;
  size_t index_ = 0;
  bool closed_ = false;
  double frameRate_ = FrameRate;
  int pictures_ = 0;
  bool pictureWanted_ = false;
  std::optional<Picture> picture_;
  std::chrono::steady_clock::time_point started_, lastPicture_;
};

}  // namespace egress::client
