#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace egress::net {

// Holds back incoming network messages while the active scene is replaced, so that calls
// and events meant for the new scene's objects wait until those objects exist, and tells
// the other peers through "rdy" whether this one has finished loading.
class ReadyOnSceneLoaded : public Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ActiveSceneChanged();
  // The load is over: messages run again and "rdy" is true.
  static void Resume(App& app);
  // The hold ends with the load even when this component leaves with the old scene (a
  // level returning to the start menu, whose scene carries none).
  void HandOverResume();
  Event<>::Token changed_ = 0;
  Event<>::Token loaded_ = 0;
  bool holding_ = false;
};

}  // namespace egress::net
