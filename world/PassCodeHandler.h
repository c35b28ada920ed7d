#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class App;
}
namespace egress::ui {
class InputField;
}

namespace egress::world {

// The keypad of a level left through a pass code. It shows its screen to the player who
// walks up to it (on that player's device only); the screen's buttons type digits, clear
// and enter. The room's code typed whole ends the level, Enter or not; a wrong code
// clears the field. A code the room lacks, or one that is not three digits, opens nothing.
class PassCodeHandler : public Component, public physics::CollisionListener {
 public:
  Ref<ui::InputField> _text;     // what the player typed
  Ref<GameObject> keypadScreen;  // the keypad's buttons and field, hidden until a player comes
  bool firstClick = false;       // a key was pressed since the field was cleared
  bool isShowing = false;        // the screen is up and checks the field every frame

  // A key of the screen: its digit.
  void KeyPressString(const std::string& key);
  void KeyPressClr();
  void KeyPressEnt();
  void KeyPressClose();
  // This level's code as text; "" for a level without one.
  std::string GetCode() const;
  // The pass code of the active level ("" when it has none, or the room's is missing or
  // not three digits), and the text of the room's code under one key.
  static std::string LevelCode(App& app);
  static std::string CodeText(App& app, const std::string& key);

  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Update() override;

 private:
  bool IsOwnPlayer(physics::Collider& other) const;
  void ShowScreen(bool show);
  void Validate();
  std::string Typed() const;
};

}  // namespace egress::world
