/*
 * Waits for the room, reads which exit it drew and activates that object. Start launches OpenExit,
 * which asks OpenIndex for the entry; OpenIndex takes the property's name from ExitProperty and
 * checks the value against the list. A bad value or an empty entry is logged and opens nothing.
 */
#include "world/LevelExitSpawner.h"

#include <string>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneManager.h"
#include "platform/room/RoomService.h"

namespace egress::world {

namespace {

// The property a level's exit is drawn into, as the level table has it; without a row,
// by build index as the room's maker drew them.
std::string ExitProperty(App& app) {
  const Scene scene = app.scenes().GetActiveScene();
  const core::LevelRow* row = core::LevelTable::Of(app).Find(scene.name);
  if (row != nullptr && !row->exitProperty.empty()) return row->exitProperty;
  // Reached without a row or with one that names no property; an index other than 2 or 6 falls to
  // Level0's.
  if (scene.buildIndex == 2) return net::roomkeys::ExitLevel1;
  if (scene.buildIndex == 6) return net::roomkeys::ExitLevelPoolRooms;
  return net::roomkeys::ExitLevel0;
}

}  // namespace

void LevelExitSpawner::Start() {
  StartRoutine(OpenExit());
}

int LevelExitSpawner::OpenIndex() const {
  std::string key = ExitProperty(app());
  int index = core::GameManager::Instance(app())->GetRoomPropertyInt(key);
  // With three exits, 0 to 2 pass, while 3 or -1 is logged and yields -1.
  if (index >= 0 && static_cast<size_t>(index) < exitObjs.size()) return index;
  log().Error("The room's " + key + " is " + std::to_string(index) + ", but '" +
              gameObject().Path() + "' has " + std::to_string(exitObjs.size()) +
              " exits: none opens");
  return -1;
}

Routine LevelExitSpawner::OpenExit() {
  auto& service = room::RoomService::Of(app());
  // Without this wait the property could be read before the room is joined.
  co_await WaitUntil([&service] { return service.InRoom() && service.IsConnected(); });
  int index = OpenIndex();
  if (index < 0) co_return;
  GameObject* exit = exitObjs[static_cast<size_t>(index)].Get();
  if (exit == nullptr) {
    log().Error("Exit " + std::to_string(index) + " of '" + gameObject().Path() + "' is missing");
    co_return;
  }
  exit->SetActive(true);
}

EGRESS_REGISTER_COMPONENT(LevelExitSpawner) {
  fields.Field("exitObjs", &LevelExitSpawner::exitObjs);
}

}  // namespace egress::world
