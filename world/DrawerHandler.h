#pragma once

#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class AudioSource;
class Outline;
}  // namespace egress

namespace egress::world {

// A drawer that slides out along its local Z and back, the same on every peer: a tap
// moves it here and raises event 13 to the others. As for doors, a tap during the slide
// does nothing, and another peer's wanted state that arrives meanwhile is applied when the
// slide ends. Items put in the drawer (children of it) move with it.
class DrawerHandler : public Component, public physics::CollisionListener {
 public:
  int drawerID = 0;       // 1000 + place in the level's drawer list
  float targetPos = 1;    // metres of the slide
  float duration = 0.5f;  // seconds of one slide
  bool CanClosedrawer = true;
  bool isOpen = false;
  bool isDrawerOperating = false;
  std::string drawerOpen, drawerClose;  // clip names
  Ref<AudioSource> source;
  Ref<Outline> highlight;

  // Toggles the drawer here and on every other peer (ignored while it slides).
  void OpenDrawerEvent();
  // Applies a wanted state here: the tapping peer's own call and every received event.
  void OpenDrawer(bool val);
  void RPC_OpenDrawer();
  void RPC_CloseDrawer();
  void OpenSound();
  void CloseSound();

  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Start() override;

 private:
  void Slide(float by, bool opening);

  std::optional<bool> wanted_;
};

}  // namespace egress::world
