#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace egress::ui {
class InputField;
}
namespace egress::net {
class ConnectionHandler;
}

namespace egress::menu {

// The start menu's online buttons: going online with the typed (or stored) name, the
// level buttons, the random-room button and the two private-room buttons (each joins the
// room named in its input field, or creates it), each handed to the scene's
// ConnectionHandler.
// Entering the menu starts from online, non-tutorial, non-ghost, public settings.
class OnlineMenu : public Component {
 public:
  // Found in the scene when not set.
  Ref<net::ConnectionHandler> connectionHandler;
  // The name entry; its text, when not blank, is the player's name and is stored.
  Ref<ui::InputField> nameInput;

  // The tutorial offer, and the name entry.
  Ref<GameObject> TutorialDialog, EnterNameObj;

  // The online button. A first-timer (the remote tutorial switch on, the tutorial never
  // closed) is offered the tutorial instead, an offline ghost-mode game set up here and
  // started by the offer's button as the offline start button starts a game; anybody else
  // gets the name entry.
  void OnMPBtnClick();
  // The offer turned down: back to online, non-tutorial, non-ghost settings.
  void SkipTutorial();
  // Online presets with the player's name: the typed one, else the stored "UserName",
  // else "player".
  void GoOnline();
  void SetMap(int levelNumber);
  void JoinRandomRoom();
  void CreatePrivateRoom();
  void JoinPrivateRoom();

 protected:
  void Awake() override;

 private:
  net::ConnectionHandler* Handler();
  std::string PlayerName();
};

}  // namespace egress::menu
