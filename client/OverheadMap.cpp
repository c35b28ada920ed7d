/*
 * Draws a level from above as flat quads, rings and lines, rebuilt on each call from the live
 * scene. Build first brings the cached floor and wall boxes up to date, then fits them to the
 * window, and only then gathers markers and doors, because their window positions are computed
 * through the fitted frame. Painting order decides what covers what: plan, doors, markers by kind,
 * heading, title. Draw wraps Build with the GL clear and the batch and needs Init to have
 * succeeded; Build itself makes no GL calls, and its results stay readable through the accessors
 * until the next one.
 */
#include "client/OverheadMap.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "client/UiBatch.h"
#include "client/UiMesh.h"
#include "core/LevelTable.h"
#include "enemies/AICharacterControl.h"
#include "platform/engine/App.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"
#include "world/DoorHandler.h"
#include "world/PickUpItem.h"

namespace egress::client {

namespace {

constexpr Color Background{0.07f, 0.07f, 0.09f, 1};
constexpr Color FloorColor{0.22f, 0.23f, 0.27f, 1};
constexpr Color WallColor{0.72f, 0.72f, 0.74f, 1};
constexpr Color Outline{0, 0, 0, 1};
constexpr Color TextColor{0.92f, 0.92f, 0.92f, 1};
constexpr float LabelSize = 20;
constexpr float ItemLabelSize = 16;
constexpr float TitleSize = 24;
constexpr float MinimumStroke = 2;   // window pixels
constexpr float LintelAbove = 1.2f;  // metres over the floor where a wall piece begins

// Looks only at the top level of the active scene and takes the first exact match; null when there
// is none, which callers treat as an absent part of the level.
GameObject* RootNamed(App& app, const std::string& name) {
  for (GameObject* root : app.RootObjects(app.scenes().GetActiveScene().handle))
    if (root->name() == name) return root;
  return nullptr;
}

// Appends one world-space box per renderer. A null parent adds nothing, which lets ReadPlan pass a
// missing "Floors" or "Walls" straight in.
void Gather(GameObject* under, std::vector<std::pair<Vector3, Vector3>>& out) {
  if (under == nullptr) return;
  for (Renderer* r : under->GetComponentsInChildren<Renderer>()) {
    const Bounds b = r->bounds();
    out.emplace_back(b.Min(), b.Max());
  }
}

// Falls back to the object's name when there is no room, the avatar has no network view, or its
// owner is not among the room's players.
std::string Nickname(App& app, const player::SyncPlayer& avatar) {
  const room::RoomInfo* current = room::RoomService::Of(app).CurrentRoom();
  const room::Player* owner =
      current && avatar.pv ? current->Find(avatar.pv->OwnerActorNumber()) : nullptr;
  return owner ? owner->nickName : avatar.gameObject().name();
}

// What a player takes away with a tap, not a machine worked where it stands (a switch,
// a button, the generator, the alarm) nor the kitten.
bool Portable(world::PickUpItem::State kind) {
  using S = world::PickUpItem::State;
  switch (kind) {
    case S::Trigger:
    case S::ESTrigger:
    case S::Button:
    case S::Generator:
    case S::FuseBox:
    case S::Alarm:
    case S::kitty:
      return false;
    // A kind not listed above counts as portable, so a new fixed machine has to be added to the
    // list or it shows up as an item.
    default:
      return true;
  }
}

// The ends of a door's leaf in the world: along the longer side of its box, over the floor.
bool LeafEnds(const GameObject& door, Vector3& hinge, Vector3& edge) {
  const Renderer* leaf = door.GetComponent<Renderer>();
  if (leaf == nullptr) leaf = door.GetComponentInChildren<Renderer>();
  if (leaf == nullptr) return false;
  // Half the leaf along its longer horizontal side, in the renderer's own space. TransformPoint
  // below then applies the door's present rotation, which is how a swung door is drawn swung.
  const Vector3 half = leaf->size.x >= leaf->size.z ? Vector3{leaf->size.x / 2, 0, 0}
                                                    : Vector3{0, 0, leaf->size.z / 2};
  const Transform& t = leaf->transform();
  hinge = t.TransformPoint(leaf->center - half);
  edge = t.TransformPoint(leaf->center + half);
  return true;
}

// Being open is tested first: a door of the Closed type, or one that is still locked, shows as
// Open while it stands open.
MapDoor::State StateOf(const world::DoorHandler& door) {
  if (door.isOpen) return MapDoor::State::Open;
  if (door.doorType == world::DoorHandler::DoorType::Closed || door.IsDoorLocked())
    return MapDoor::State::Locked;
  return MapDoor::State::Shut;
}

}  // namespace

OverheadMap::OverheadMap() = default;
OverheadMap::~OverheadMap() = default;

// The order matters: the batch is initialised with the loaded font, and the mesh takes the font's
// white texel coordinates. On failure `error` comes from the step that failed and the later
// members stay unset, so Draw must not follow.
bool OverheadMap::Init(std::string& error) {
  if (!font_.Load(EGRESS_FONT_DIR, error)) return false;
  batch_ = std::make_unique<UiBatch>();
  if (!batch_->Init(font_, error)) return false;
  mesh_ = std::make_unique<UiMesh>(font_.whiteU(), font_.whiteV());
  return true;
}

// Sets the viewport to the whole window itself, so a viewport left by other drawing does not
// matter. The member mesh is cleared and refilled rather than made anew.
void OverheadMap::Draw(App& device, Vector2 window) {
  glViewport(0, 0, static_cast<int>(window.x), static_cast<int>(window.y));
  glClearColor(Background.r, Background.g, Background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mesh_->Clear();
  Build(device, window, *mesh_);
  batch_->Draw(*mesh_, window);
}

// The floors and walls of the level, read once per scene: they do not move.
void OverheadMap::ReadPlan(App& device) {
  GameObject* geometry = RootNamed(device, "Geometry");
  const std::string scene = device.scenes().GetActiveScene().name;
  // All three must match for the cached plan to be kept. The scene name guards against a geometry
  // pointer that is equal only because a new level's root got the old address, and the device
  // pointer against switching between devices.
  if (plan_.app == &device && plan_.geometry == geometry && plan_.scene == scene) return;
  // Starts from an empty plan so that no boxes or limits of the previous level survive, also when
  // the new one has no "Geometry" root and the function returns early.
  plan_ = Plan{};
  plan_.app = &device;
  plan_.geometry = geometry;
  plan_.scene = scene;
  if (geometry == nullptr) return;
  Gather(geometry->transform().Find("Floors") ? &geometry->transform().Find("Floors")->gameObject()
                                              : nullptr,
         plan_.floors);
  Gather(geometry->transform().Find("Walls") ? &geometry->transform().Find("Walls")->gameObject()
                                             : nullptr,
         plan_.walls);
  // The lintels over the openings are walls too, high up: leaving them out shows the way
  // through.
  float ground = 1e9f;
  // Takes the lowest floor top as ground level. With it at 0 m, a wall piece whose underside is at
  // 2.1 m is dropped, while one starting at 0 stays.
  for (const auto& b : plan_.floors)
    ground = std::min(ground, b.second.y);
  if (!plan_.floors.empty())
    std::erase_if(plan_.walls, [ground](const std::pair<Vector3, Vector3>& b) {
      return b.first.y > ground + LintelAbove;
    });
  // Floors set the limits when there are any, so walls reaching past them do not shrink the plan.
  // With neither, the limits stay zero and Fit's minimum extents take over.
  const auto& extent = plan_.floors.empty() ? plan_.walls : plan_.floors;
  if (extent.empty()) return;
  // The limits start inside out, so the first box replaces all four whatever its coordinates.
  plan_.minX = plan_.minZ = 1e9f;
  plan_.maxX = plan_.maxZ = -1e9f;
  for (const auto& [lo, hi] : extent) {
    plan_.minX = std::min(plan_.minX, lo.x);
    plan_.minZ = std::min(plan_.minZ, lo.z);
    plan_.maxX = std::max(plan_.maxX, hi.x);
    plan_.maxZ = std::max(plan_.maxZ, hi.z);
  }
}

// Picks the smaller of the two scales so that both sides fit, and centres the plan in what is
// left. For 1280 by 720 and a plan of 40 by 20 m, the free area is 1248 by 644; the scales are
// 31.2 and 32.2, so 31.2 is used. The plan is then 624 pixels high, and its top edge lies 10 below
// 660, at 650. The minimums of 1 prevent division by zero for an empty plan and negative sizes in
// a tiny window.
void OverheadMap::Fit(Vector2 window) {
  const float width = std::max(1.0f, window.x - 2 * Margin);
  const float height = std::max(1.0f, window.y - TitleHeight - 2 * Margin);
  const float extentX = std::max(1.0f, plan_.maxX - plan_.minX);
  const float extentZ = std::max(1.0f, plan_.maxZ - plan_.minZ);
  frame_.minX = plan_.minX;
  frame_.maxZ = plan_.maxZ;
  frame_.pixelsPerMetre = std::min(width / extentX, height / extentZ);
  const float top = window.y - TitleHeight - Margin;
  frame_.origin = {Margin + (width - extentX * frame_.pixelsPerMetre) / 2,
                   top - (height - extentZ * frame_.pixelsPerMetre) / 2};
}

// Every avatar on the device, its own first; the monsters; the open ways out (the
// entries of "Exits" that are there, or the object the level is left at).
void OverheadMap::FindMarkers(App& device) {
  // Clears the list for both marker passes: FindItems only appends, so it has to run after this.
  markers_.clear();
  auto add = [&](MapMarker::Kind kind, const GameObject& o, std::string label) {
    MapMarker m;
    m.kind = kind;
    m.position = o.transform().position();
    m.at = frame_.ToWindow(m.position);
    m.label = std::move(label);
    markers_.push_back(std::move(m));
  };
  for (player::SyncPlayer* avatar : device.FindObjectsOfType<player::SyncPlayer>())
    add(avatar->IsMine() ? MapMarker::Kind::Watched : MapMarker::Kind::Bot, avatar->gameObject(),
        Nickname(device, *avatar));
  // Runs before monsters and exits are added, so only avatars are reordered; the stable form keeps
  // the others in the order they were found.
  std::stable_partition(markers_.begin(), markers_.end(),
                        [](const MapMarker& m) { return m.kind == MapMarker::Kind::Watched; });
  for (enemies::AICharacterControl* monster :
       device.FindObjectsOfType<enemies::AICharacterControl>())
    add(MapMarker::Kind::Monster, monster->gameObject(), "");
  if (GameObject* exits = RootNamed(device, "Exits"))
    for (GameObject* entry : exits->children())
      if (entry->activeInHierarchy()) add(MapMarker::Kind::Exit, *entry, "exit");
  // A level can name a single end object in its table row instead of, or besides, having an
  // "Exits" root. Both sources add markers, and a missing row, an empty name or an object not
  // found adds none.
  if (const core::LevelRow* row = core::LevelTable::Of(device).Find(plan_.scene))
    if (GameObject* end = row->endObject.empty() ? nullptr : device.Find(row->endObject))
      add(MapMarker::Kind::Exit, *end, end->name());
}

// The items still lying about: taken ones are gone or back in their pool.
void OverheadMap::FindItems(App& device) {
  for (const world::PickUpItem* item : device.FindObjectsOfType<world::PickUpItem>()) {
    const GameObject& o = item->gameObject();
    if (!o.activeInHierarchy() || !Portable(item->item)) continue;
    // The object's tag decides whether an item is needed; its kind only supplies the label. Other
    // items stay unlabelled, which keeps the map readable.
    const bool needed = o.CompareTag("Key") || o.CompareTag("Collectable");
    MapMarker m;
    m.kind = needed ? MapMarker::Kind::NeededItem : MapMarker::Kind::Item;
    m.position = o.transform().position();
    m.at = frame_.ToWindow(m.position);
    if (needed) m.label = std::string(world::PickUpItem::Name(item->item));
    markers_.push_back(std::move(m));
  }
}

void OverheadMap::FindDoors(App& device) {
  doors_.clear();
  for (const world::DoorHandler* door : device.FindObjectsOfType<world::DoorHandler>()) {
    MapDoor d;
    // Inactive doors, and those without a renderer to measure, are left out. LeafEnds fills the
    // world ends here, and the window ends follow from them.
    if (!door->gameObject().activeInHierarchy() || !LeafEnds(door->gameObject(), d.hinge, d.edge))
      continue;
    d.state = StateOf(*door);
    d.from = frame_.ToWindow(d.hinge);
    d.to = frame_.ToWindow(d.edge);
    doors_.push_back(d);
  }
}

// Each shape is painted twice, a larger one in the outline colour and then the marker over it,
// which leaves a dark rim. For an exit that is a 22 pixel square under one of 18.
void OverheadMap::DrawMarker(const MapMarker& m, UiMesh& mesh) {
  using K = MapMarker::Kind;
  float r = MarkerRadius, labelSize = LabelSize;
  switch (m.kind) {
    case K::Exit:
      mesh.Quad({{m.at.x - r - 2, m.at.y - r - 2}, {2 * r + 4, 2 * r + 4}}, Outline);
      mesh.Quad({{m.at.x - r, m.at.y - r}, {2 * r, 2 * r}}, ExitColor);
      break;
    case K::Item:
      r = ItemRadius;
      mesh.Quad({{m.at.x - r - 1, m.at.y - r - 1}, {2 * r + 2, 2 * r + 2}}, Outline);
      mesh.Quad({{m.at.x - r, m.at.y - r}, {2 * r, 2 * r}}, ItemColor);
      break;
    case K::NeededItem:
      r = NeededItemRadius;
      labelSize = ItemLabelSize;
      mesh.Ring(m.at, r + 2, 0, Outline, 4);
      mesh.Ring(m.at, r, 0, NeededItemColor, 4);
      break;
    default:
      mesh.Ring(m.at, r + 2, 0, Outline);
      mesh.Ring(m.at, r, 0,
                m.kind == K::Watched ? WatchedColor
                : m.kind == K::Bot   ? BotColor
                                     : MonsterColor);
  }
  // Uses the radius and text size chosen in the switch, so the label starts 4 pixels from the
  // marker's edge and is centred on its height.
  Label(m.label, {m.at.x + r + 4, m.at.y - labelSize / 2}, labelSize, TextColor, mesh);
}

void OverheadMap::Label(const std::string& text, Vector2 at, float size, Color color,
                        UiMesh& mesh) {
  // Without a loaded font text is skipped, so Build still yields shapes when Init was never
  // called.
  if (!font_.loaded() || text.empty()) return;
  glyphs_.clear();
  const ui::Rect box{at, {font_.LineWidth(text, FontFace::Bold, size) + 4, font_.LineHeight(size)}};
  font_.Layout({{text, color}}, FontFace::Bold, size, ui::Text::Alignment::MiddleLeft, 1, box,
               glyphs_);
  for (const PlacedGlyph& g : glyphs_)
    mesh.Quad(g.quad, g.u0, g.v0, g.u1, g.v1, g.color);
}

void OverheadMap::Build(App& device, Vector2 window, UiMesh& mesh) {
  // Stays in force until Build returns, covering the scene lookups made below.
  App::Scope scope(device);
  ReadPlan(device);
  Fit(window);
  mesh.Quad({{0, 0}, window}, Background);
  auto box = [&](const std::pair<Vector3, Vector3>& b, Color c) {
    // North is up, so the upper left corner pairs the smallest x with the largest z. ToWindow
    // ignores height, hence the 0 for y.
    const Vector2 nw = frame_.ToWindow({b.first.x, 0, b.second.z});
    const Vector2 se = frame_.ToWindow({b.second.x, 0, b.first.z});
    // A wall a few centimetres thick stays a line two pixels wide, around its middle.
    const Vector2 mid = (nw + se) * 0.5f;
    // At 31.2 pixels per metre a wall 0.05 m thick would be 1.56 pixels across and is widened to
    // 2.
    const float across = std::max(MinimumStroke, se.x - nw.x);
    const float down = std::max(MinimumStroke, nw.y - se.y);
    mesh.Quad({{mid.x - across / 2, mid.y - down / 2}, {across, down}}, c);
  };
  for (const auto& b : plan_.floors)
    box(b, FloorColor);
  for (const auto& b : plan_.walls)
    box(b, WallColor);
  FindMarkers(device);
  FindItems(device);
  FindDoors(device);
  // The wider dark line goes first and leaves a one pixel edge on either side of the coloured one.
  for (const MapDoor& d : doors_) {
    mesh.Line(d.from, d.to, DoorWidth + 2, Outline);
    mesh.Line(d.from, d.to, DoorWidth,
              d.state == MapDoor::State::Open   ? DoorOpenColor
              : d.state == MapDoor::State::Shut ? DoorShutColor
                                                : DoorLockedColor);
  }
  // Items and the way out under the players, the monsters over them: what hunts is never
  // hidden.
  for (MapMarker::Kind kind :
       {MapMarker::Kind::Item, MapMarker::Kind::NeededItem, MapMarker::Kind::Exit,
        MapMarker::Kind::Bot, MapMarker::Kind::Watched, MapMarker::Kind::Monster})
    for (const MapMarker& m : markers_)
      if (m.kind == kind) DrawMarker(m, mesh);
  // The watched player's heading: a short stroke from its marker the way it faces.
  for (const MapMarker& m : markers_) {
    if (m.kind != MapMarker::Kind::Watched) continue;
    for (const player::SyncPlayer* avatar : device.FindObjectsOfType<player::SyncPlayer>()) {
      if (!avatar->IsMine()) continue;
      // World x and z map straight to window x and y because the plan is not rotated.
      const Vector3 ahead = avatar->transform().forward();
      for (int k = 1; k <= 4; ++k) {
        // Four dots at 13, 17, 21 and 25 pixels from the marker's middle, starting beyond its 9
        // pixel radius so that they overlap into a stroke outside it.
        const Vector2 p = m.at + Vector2{ahead.x, ahead.z} * (MarkerRadius + 4.0f * k);
        mesh.Ring(p, 2.5f, 0, WatchedColor);
      }
    }
  }
  // Painted last, inside the strip of TitleHeight that Fit keeps free above the plan.
  Label(plan_.scene + " from above (M: back to the bot's view, Tab: the next bot)",
        {Margin, window.y - TitleHeight + 6}, TitleSize, TextColor, mesh);
}

}  // namespace egress::client
