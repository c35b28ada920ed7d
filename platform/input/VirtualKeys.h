#pragma once

#include <array>
#include <bitset>
#include <deque>

#include "platform/input/KeyCode.h"

namespace egress::input {

// Which keys are held, and which went down or up in the current frame. A key changes at
// most once per frame: changes fed faster wait for the following frames, in order, so a
// quick tap on an on-screen button (pressed and released between two frames) is seen as
// down in one frame and up in the next, and a quick release and press again is never
// seen as down and up in one frame.
class VirtualKeys {
 public:
  bool GetKey(KeyCode key) const { return Bit(held_, key); }
  bool GetKeyDown(KeyCode key) const { return Bit(down_, key); }
  bool GetKeyUp(KeyCode key) const { return Bit(up_, key); }

  // A new frame: the down and up marks of the last one are cleared, and the next change
  // that waited happens.
  void BeginFrame();
  void Press(KeyCode key) { Change(key, true); }
  void Release(KeyCode key) { Change(key, false); }
  void ReleaseAll();

 private:
  static constexpr size_t Count = static_cast<size_t>(KeyCode::Count);
  static bool Valid(KeyCode key) { return key > KeyCode::None && key < KeyCode::Count; }
  static bool Bit(const std::bitset<Count>& bits, KeyCode key) {
    return Valid(key) && bits[static_cast<size_t>(key)];
  }
  void Change(KeyCode key, bool held);
  void Apply(size_t key, bool held);

  std::bitset<Count> held_, down_, up_;
  std::array<std::deque<bool>, Count> waiting_;  // states to take in later frames
};

}  // namespace egress::input
