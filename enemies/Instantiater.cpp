/*
 * Creates its room objects once and then retires its own object. Begin waits for the room, settles
 * the single position and, on the master, may start creation directly; a trigger contact instead
 * sends a call to all peers. Both ways end in RPC_InstantiateAI, where the instantiated flag lets
 * only the first call through. A single template goes to instantiateAtPos, several go to spawn
 * points drawn without repeats.
 */
#include "enemies/Instantiater.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/pool/ObjectPool.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"

namespace egress::enemies {

// Keeps the order of the list. The result holds plain pointers, so it is built afresh where it is
// needed and not stored.
std::vector<GameObject*> Instantiater::Present(const std::vector<Ref<GameObject>>& refs) {
  std::vector<GameObject*> present;
  for (const Ref<GameObject>& r : refs)
    if (GameObject* object = r.Get()) present.push_back(object);
  return present;
}

void Instantiater::Awake() {
  if (auto* view = GetComponent<room::NetworkView>())
    view->Accept(this, "RPC_InstantiateAI", &Instantiater::RPC_InstantiateAI);
  else
    log().Error("Instantiater needs a NetworkView on '" + gameObject().name() + "'");
}

void Instantiater::Start() {
  StartRoutine(Begin());
}

Routine Instantiater::Begin() {
  room::RoomService& room = room::RoomService::Of(app());
  // Who is master and what can be created depend on a joined room, so everything below waits for
  // it.
  co_await WaitUntil([&room] { return room.InRoom() && room.IsConnected(); });
  // A random spawn point that still exists replaces the configured position. With none, that
  // position stands, and failing that, this object's own place is used. Three points give an index
  // from 0 to 2.
  const std::vector<GameObject*> points = Present(spawnPoints);
  if (!points.empty())
    instantiateAtPos = points[app().random().Range(0, static_cast<int>(points.size()))];
  if (instantiateAtPos.Get() == nullptr) instantiateAtPos = &gameObject();
  // A plain call, not a message: it runs on the master's copy alone.
  if (instantiateAtStart && room.IsMasterClient()) RPC_InstantiateAI();
}

void Instantiater::OnTriggerEnter(physics::Collider& other) {
  if (instantiateOnTrigger && other.gameObject().CompareTag(tagName)) InstantiateObj();
}

void Instantiater::InstantiateObj() {
  if (instantiated) return;
  // The flag goes up after the call because the sender hears its own call at once: raised first,
  // it would make a master that asks skip Create.
  if (auto* view = GetComponent<room::NetworkView>())
    view->Rpc("RPC_InstantiateAI", room::RpcTarget::ToAll);
  instantiated = true;
}

// Every peer hears it (the sender at once); the master creates on the first call it hears,
// and every peer ignores later ones, so the list comes once however many peers ask.
void Instantiater::RPC_InstantiateAI() {
  if (instantiated) return;
  if (room::RoomService::Of(app()).IsMasterClient()) Create();
  // Raised even when Create made nothing, so a list that could not be placed is not tried again.
  instantiated = true;
  if (destroyAfterInstantiating)
    app().Destroy(&gameObject());
  else
    gameObject().SetActive(false);
}

void Instantiater::Create() {
  if (objectsToInstantiate.empty()) {
    log().Warning("Instantiater on '" + gameObject().name() + "' has nothing to create");
    return;
  }
  if (objectsToInstantiate.size() < 2) {
    // The position is checked again because its object may have gone since Begin, or Begin may not
    // have set it yet. A single template keeps its own rotation; dontUseObjRot matters only for
    // several.
    GameObject* at = instantiateAtPos.Get() ? instantiateAtPos.Get() : &gameObject();
    CreateAt(objectsToInstantiate.front(), *at, false);
    return;
  }
  std::vector<GameObject*> points = Present(spawnPoints);
  // Each template a point of its own: with too few points none is created.
  if (points.size() < objectsToInstantiate.size()) {
    log().Warning("Instantiater on '" + gameObject().name() + "' has " +
                  std::to_string(points.size()) + " spawn points for " +
                  std::to_string(objectsToInstantiate.size()) + " templates; nothing created");
    return;
  }
  // Each draw removes its point. With 3 points and 2 templates the first index is 0 to 2 and the
  // second 0 to 1, so no point is used twice, and the size check above keeps the list from running
  // out.
  for (const std::string& name : objectsToInstantiate) {
    const size_t k = static_cast<size_t>(app().random().Range(0, static_cast<int>(points.size())));
    GameObject* point = points[k];
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(k));
    CreateAt(name, *point, dontUseObjRot);
  }
}

// pointRotation picks whose rotation counts, the point's or the template's. A name without a
// template is logged and the caller goes on with the rest of its list.
void Instantiater::CreateAt(const std::string& name, const GameObject& point, bool pointRotation) {
  const Quaternion rotation = pointRotation ? point.transform().rotation()
                                            : app().Service<ObjectPool>().TemplateRotation(name);
  if (room::RoomService::Of(app()).InstantiateRoomObject(name, point.transform().position(),
                                                         rotation) == nullptr)
    log().Error("no template '" + name + "' to create");
}

EGRESS_REGISTER_COMPONENT(Instantiater) {
  fields.Field("objectsToInstantiate", &Instantiater::objectsToInstantiate)
      .Field("spawnPoints", &Instantiater::spawnPoints)
      .Field("tagName", &Instantiater::tagName)
      .Field("instantiateAtStart", &Instantiater::instantiateAtStart)
      .Field("instantiateOnTrigger", &Instantiater::instantiateOnTrigger)
      .Field("destroyAfterInstantiating", &Instantiater::destroyAfterInstantiating)
      .Field("instantiateAtPos", &Instantiater::instantiateAtPos)
      .Field("dontUseObjRot", &Instantiater::dontUseObjRot);
}

}  // namespace egress::enemies
