/*
 * Draws one bot's view, or its overhead map, into a window while a simulation runs. Show drains
 * the window's events first, since they can change the bot, the view or the wish to stop, then
 * decides whether a picture is due, draws it and swaps. The pacing depends on lastPicture_, and a
 * wanted picture skips the wait.
 */
#include "client/BotWatch.h"

#include <SDL.h>

#include "platform/engine/App.h"
#include "platform/ui/UiSystem.h"

namespace egress::client {

std::unique_ptr<BotWatch> BotWatch::Open(const WindowOptions& options, std::string& error,
                                         double frameRate) {
  std::unique_ptr<BotWatch> watch(new BotWatch());
  watch->frameRate_ = frameRate;
  if (!watch->drawer_.Open(options, error) || !watch->map_.Init(error)) return nullptr;
  watch->started_ = std::chrono::steady_clock::now();
  // One second back makes the first Show draw at once at the default 30 pictures a second, where
  // the wait is about 0.033 s.
  watch->lastPicture_ = watch->started_ - std::chrono::seconds(1);
  watch->Title();
  return watch;
}

void BotWatch::Title() {
  const std::string title = "egress sim: bot" + std::to_string(index_ + 1) +
                            (mapShown_ ? ", the map" : "") +
                            " (Tab: the next bot, M: the map, Esc: stop)";
  SDL_SetWindowTitle(drawer_.window().handle(), title.c_str());
}

void BotWatch::Next(size_t bots) {
  // With 3 bots, index 2 goes to 0; an empty list gives 0 and avoids a modulo by zero.
  index_ = bots > 0 ? (index_ + 1) % bots : 0;
  Title();
}

void BotWatch::ToggleMap() {
  mapShown_ = !mapShown_;
  Title();
}

std::optional<Picture> BotWatch::PictureTaken() {
  std::optional<Picture> taken;
  taken.swap(picture_);
  return taken;
}

bool BotWatch::Show(const std::vector<App*>& devices) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) closed_ = true;
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      if (e.key.keysym.scancode == SDL_SCANCODE_TAB) Next(devices.size());
      if (e.key.keysym.scancode == SDL_SCANCODE_M) ToggleMap();
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) closed_ = true;
    }
  }
  if (closed_) return false;
  const auto now = std::chrono::steady_clock::now();
  // A rate of 0 stops at the first test, so 1 / frameRate_ is never computed for it.
  const bool due =
      frameRate_ > 0 && now - lastPicture_ >= std::chrono::duration<double>(1 / frameRate_);
  if (devices.empty() || !(due || pictureWanted_)) return true;
  lastPicture_ = now;
  if (index_ >= devices.size()) index_ = 0;
  App& bot = *devices[index_];
  const Vector2 window = drawer_.window().DrawableSize();
  const Vector2 screen = bot.Service<ui::UiSystem>().screenSize();
  if (mapShown_)
    map_.Draw(bot, window);
  else
    drawer_.Draw(bot, window, screen, std::chrono::duration<double>(now - started_).count());
  if (pictureWanted_) {
    // Read before the swap, because the back buffer's contents are undefined after it.
    picture_ = ReadFrame(static_cast<int>(window.x), static_cast<int>(window.y));
    pictureWanted_ = false;
  }
  drawer_.window().Swap();
  ++pictures_;
  return true;
}

}  // namespace egress::client
