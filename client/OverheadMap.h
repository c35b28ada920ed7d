#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/Font.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Rect.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::client {

class UiBatch;
class UiMesh;

// Where the plan of a level lies in the window: north (+z) up, the level's floors fitted
// into the window below a title line, the same scale across and down.
struct MapFrame {
  float minX = 0, maxZ = 0;  // the plan's north-west corner, in world metres
  float pixelsPerMetre = 1;
  Vector2 origin;  // window pixels (y up) of that corner

  // Window pixels (from the lower left, y up) of a point of the world.
  Vector2 ToWindow(Vector3 p) const {
    return {origin.x + (p.x - minX) * pixelsPerMetre, origin.y - (maxZ - p.z) * pixelsPerMetre};
  }
};

// One live thing on the map, as drawn. Items are those still lying in the level; the
// ones the team needs to get out (keys, fuses, toys...) are labelled with their kind.
struct MapMarker {
  enum class Kind { Watched, Bot, Monster, Exit, Item, NeededItem };
  Kind kind = Kind::Bot;
  Vector3 position;  // in the world
  Vector2 at;        // window pixels, y up
  std::string label;
};

// A door's leaf from above, where it stands now (swung open or across its doorway), in
// the colour of its state: open, shut, or locked to the players (a coloured door whose
// key nobody has taken, or one that only monsters open).
struct MapDoor {
  enum class State { Open, Shut, Locked };
  State state = State::Shut;
  Vector3 hinge, edge;  // the leaf's ends in the world, over the floor
  Vector2 from, to;     // the same in window pixels, y up
};

// The overhead map of the level a device plays: its floors and walls seen from above,
// and live over them every player's avatar (the watched device's own in yellow with the
// way it faces, the others in blue, each with its player's name), the monsters in red,
// the way out that is open in green, the doors in the colour of their state and the items
// still lying. It reads the device's scene and changes nothing.
class OverheadMap {
 public:
  static constexpr float TitleHeight = 44;  // window pixels above the plan
  static constexpr float Margin = 16;
  static constexpr float MarkerRadius = 9;
  static constexpr Color WatchedColor{1.0f, 0.85f, 0.1f, 1};
  static constexpr Color BotColor{0.25f, 0.55f, 1.0f, 1};
  static constexpr Color MonsterColor{0.95f, 0.15f, 0.15f, 1};
  static constexpr Color ExitColor{0.15f, 0.95f, 0.4f, 1};
  static constexpr float DoorWidth = 5;  // window pixels across the leaf
  static constexpr Color DoorOpenColor{0.25f, 0.8f, 0.85f, 1};
  static constexpr Color DoorShutColor{1.0f, 0.5f, 0.05f, 1};
  static constexpr Color DoorLockedColor{0.75f, 0.3f, 1.0f, 1};
  static constexpr float ItemRadius = 3.5f;
  static constexpr float NeededItemRadius = 6;
  static constexpr Color ItemColor{1.0f, 0.95f, 0.7f, 1};
  static constexpr Color NeededItemColor{1.0f, 0.4f, 0.75f, 1};

  OverheadMap();
  ~OverheadMap();
  OverheadMap(const OverheadMap&) = delete;
  OverheadMap& operator=(const OverheadMap&) = delete;

  // The font and the batch it draws with (a window's GL context must be current).
  bool Init(std::string& error);
  // Clears the window's `window` pixels and draws the device's map into them.
  void Draw(App& device, Vector2 window);
  // The same as triangles, without GL (for Draw and for tests).
  void Build(App& device, Vector2 window, UiMesh& mesh);

  const MapFrame& frame() const { return frame_; }
  const std::vector<MapMarker>& markers() const { return markers_; }
  const std::vector<MapDoor>& doors() const { return doors_; }

 private:
  struct Plan {
    const App* app = nullptr;
    const GameObject* geometry = nullptr;
    std::string scene;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    std::vector<std::pair<Vector3, Vector3>> floors, walls;  // world bounds, min and max
  };
  void ReadPlan(App& device);
  void Fit(Vector2 window);
  void FindMarkers(App& device);
  void FindItems(App& device);
  void FindDoors(App& device);
  void DrawMarker(const MapMarker& m, UiMesh& mesh);
  void Label(const std::string& text, Vector2 at, float size, Color color, UiMesh& mesh);

  FontAtlas font_;
  std::unique_ptr<UiBatch> batch_;
  std::unique_ptr<UiMesh> mesh_;
  Plan plan_;
  MapFrame frame_;
  std::vector<MapMarker> markers_;
  std::vector<MapDoor> doors_;
  std::vector<PlacedGlyph> glyphs_;
};

}  // namespace egress::client
