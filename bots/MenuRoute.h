#pragma once

#include <string>

namespace egress::bots {

// Where the start menu keeps what a player works on the way into an online game, as
// paths from the top of the scene.
struct MenuRoute {
  std::string onlineButton = "Menu/Canvas/StartPanel/OnlineButton";
  std::string nameInput = "Menu/Canvas/EnterNamePanel/NameInput";
  std::string confirmNameButton = "Menu/Canvas/EnterNamePanel/ConfirmButton";
  std::string levelsButton = "Menu/Canvas/MPPanel/LevelsButton";
  // Pages "LevelPanel_1", "LevelPanel_2", ... each holding buttons "Level_<number>".
  std::string levelMenu = "Menu/Canvas/LevelMenu";
  std::string nextLevelPageButton = "Menu/Canvas/LevelMenu/NextButton";
  std::string randomRoomButton = "Menu/Canvas/MPPanel/RandomRoomButton";
  // A private room: its name typed into one of the inputs, then that input's button.
  std::string createRoomInput = "Menu/Canvas/MPPanel/CreateRoomInput";
  std::string createRoomButton = "Menu/Canvas/MPPanel/CreateRoomButton";
  std::string joinRoomInput = "Menu/Canvas/MPPanel/JoinRoomInput";
  std::string joinRoomButton = "Menu/Canvas/MPPanel/JoinRoomButton";
};

}  // namespace egress::bots
