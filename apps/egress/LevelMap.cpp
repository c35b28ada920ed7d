/*
 * Loads a scene, sorts its solid boxes by height into floors, walls, furniture and ceilings, and
 * paints them from above into a PNG with labels and a legend. DrawLevelMap runs the steps in a
 * fixed order, since later layers cover earlier ones: floor, nav mesh and door openings,
 * furniture, walls, areas, way out, points, then header and legend. The drawing helpers share one
 * Plan, which turns world metres into pixels. A Registry carries the objects that already have a
 * mark of their own, so that Points does not draw them again as marked places.
 */
#include "apps/egress/LevelMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "core/LevelTable.h"
#include "platform/engine/App.h"
#include "platform/map/MapCanvas.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "world/ReferenceHolder.h"

namespace egress::levelmap {

namespace {

using map::MapCanvas;
using map::Rgba;

// These constants serve both the map and its legend, so a changed colour stays in step; a new kind
// of mark also needs an entry in Legend.
constexpr Rgba Background{22, 22, 26};
constexpr Rgba Floor{70, 72, 80};
constexpr Rgba NavMesh{70, 170, 100, 140};
constexpr Rgba Wall{230, 230, 230};
constexpr Rgba Furniture{160, 115, 70};
constexpr Rgba Door{255, 150, 30};
constexpr Rgba Spawn{60, 130, 255, 120};
constexpr Rgba Waiting{255, 215, 40, 120};
constexpr Rgba EnemyArea{230, 60, 60, 100};
constexpr Rgba Trigger{160, 160, 170, 160};
constexpr Rgba WayPoint{235, 80, 235};
constexpr Rgba EnemySpawn{255, 40, 40};
constexpr Rgba Exit{40, 255, 110};
constexpr Rgba Place{255, 255, 170};
constexpr Rgba TextColour{235, 235, 235};

// Boxes by what they are to a player: the floor, walls (at least this tall), furniture
// in between, and ceilings (starting this far above the floor), which are not drawn.
constexpr float WallHeight = 1.8f;
// Used twice: as the greatest thickness of a floor box, and as how far its top may lie above the
// ground.
constexpr float FloorSlab = 0.6f;
constexpr float CeilingClearance = 2.0f;
// Door openings: a gap in a wall between two wall pieces this far to either side, with
// the wall only as thick as a wall.
constexpr float DoorHalfWidths[] = {0.9f, 1.1f, 1.3f};
// Must be more than half a wall's thickness, or the probes to both sides of a wall's middle would
// still hit that wall.
constexpr float WallThicknessProbe = 0.5f;
constexpr float OccupancyCell = 0.1f;

// The world rectangle shown and its scale in pixels per metre. With minX = -5 and ppm = 10, x = 0
// falls on pixel 20 + 50 = 70.
struct Plan {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  float ppm = 10;
  int X(float x) const {
    return MapLayout::Margin + static_cast<int>(std::lround((x - minX) * ppm));
  }
  // Pixel rows grow downwards while north is up, so z is measured down from maxZ: with maxZ = 8
  // and ppm = 10, z = 3 gives 50 + 20 + 50 = 120.
  int Y(float z) const {
    return MapLayout::HeaderHeight + MapLayout::Margin +
           static_cast<int>(std::lround((maxZ - z) * ppm));
  }
};

struct Solid {
  Bounds bounds;
  // Holds a placeholder until the second pass of Solids, when the ground height is known.
  enum Kind { FloorBox, WallBox, FurnitureBox, CeilingBox } kind;
};

// Where walls stand, on a fine grid over the plan.
class Occupancy {
 public:
  Occupancy(const Plan& plan, const std::vector<Solid>& solids) : plan_(plan) {
    // Cell rounds to the nearest index, so both ends of the range need a cell: a plan 10 m wide
    // has indices 0..100, hence the extra one.
    w_ = static_cast<int>(std::ceil((plan.maxX - plan.minX) / OccupancyCell)) + 1;
    h_ = static_cast<int>(std::ceil((plan.maxZ - plan.minZ) / OccupancyCell)) + 1;
    cells_.assign(static_cast<size_t>(w_) * h_, false);
    for (const Solid& s : solids) {
      if (s.kind != Solid::WallBox) continue;
      Vector3 lo = s.bounds.Min(), hi = s.bounds.Max();
      // Marks each cell from the box's low corner to its high one, both included, so even a wall
      // thinner than a cell leaves a line of marked cells.
      for (int j = Cell(lo.z, plan.minZ); j <= Cell(hi.z, plan.minZ); ++j)
        for (int i = Cell(lo.x, plan.minX); i <= Cell(hi.x, plan.minX); ++i)
          if (i >= 0 && j >= 0 && i < w_ && j < h_) cells_[static_cast<size_t>(j) * w_ + i] = true;
    }
  }
  // Points off the grid count as free, so the probes of IsDoorGap may reach past the plan's edge.
  bool At(float x, float z) const {
    int i = Cell(x, plan_.minX), j = Cell(z, plan_.minZ);
    return i >= 0 && j >= 0 && i < w_ && j < h_ && cells_[static_cast<size_t>(j) * w_ + i];
  }

 private:
  static int Cell(float v, float origin) {
    return static_cast<int>(std::lround((v - origin) / OccupancyCell));
  }
  // Kept by reference, so the plan must outlive the grid and keep its minimum corner.
  const Plan& plan_;
  int w_ = 0, h_ = 0;
  std::vector<bool> cells_;
};

// Tells whether a free point lies in a door opening, by looking for thin wall at equal distances
// on both sides, along x and then along z. Several distances are tried because points off the
// middle need a longer reach: 0.4 m off the middle of a 1.6 m gap, only 1.3 m hits wall both ways,
// at -0.9 and 1.7.
bool IsDoorGap(const Occupancy& walls, float x, float z) {
  if (walls.At(x, z)) return false;
  // True where wall stands at the point but not half a metre to either side across it, which rules
  // out thick blocks and walls running along the probe direction.
  auto thin = [&](float px, float pz, float dx, float dz) {
    return walls.At(px, pz) && !walls.At(px + dx, pz + dz) && !walls.At(px - dx, pz - dz);
  };
  for (float a : DoorHalfWidths) {
    const float b = WallThicknessProbe;
    if (thin(x - a, z, 0, b) && thin(x + a, z, 0, b)) return true;
    if (thin(x, z - a, b, 0) && thin(x, z + a, b, 0)) return true;
  }
  return false;
}

// Collects the solid boxes in two passes, because a box can be classified only once the ground
// height is known. The ground is the lowest top among the boxes thin enough to be floor slabs, and
// is handed back through the reference.
std::vector<Solid> Solids(App& app, float& ground) {
  std::vector<Solid> out;
  ground = INFINITY;
  for (auto* box : app.FindObjectsOfType<physics::BoxCollider>()) {
    if (box->isTrigger()) continue;
    Bounds b = box->bounds();
    if (b.Size().y <= FloorSlab) ground = std::min(ground, b.Max().y);
    out.push_back({b, Solid::FloorBox});
  }
  // Without any thin box the minimum is still infinite, so the ground is taken as height 0.
  if (!std::isfinite(ground)) ground = 0;
  for (Solid& s : out) {
    float height = s.bounds.Size().y;
    // The ceiling test comes first, so that a tall box hanging overhead is not taken for a wall.
    // With the ground at 0, a piece starting at 2.1 m is a ceiling, a box from 0 to 2.5 m a wall,
    // a slab topping out at 0.1 m floor, and a thin shelf at 1.5 m furniture.
    if (s.bounds.Min().y >= ground + CeilingClearance)
      s.kind = Solid::CeilingBox;
    else if (height >= WallHeight)
      s.kind = Solid::WallBox;
    else if (height <= FloorSlab && s.bounds.Max().y <= ground + FloorSlab)
      s.kind = Solid::FloorBox;
    else
      s.kind = Solid::FurnitureBox;
  }
  return out;
}

// The box's greatest z comes first because it gives the smaller pixel row; the corners passed on
// are top left, then bottom right.
void FillBox(MapCanvas& c, const Plan& p, const Bounds& b, Rgba colour) {
  c.FillRect(p.X(b.Min().x), p.Y(b.Max().z), p.X(b.Max().x), p.Y(b.Min().z), colour);
}

// Fills with the given translucent colour and rims it with the same colour at full opacity. A
// reference left unset in the scene arrives as null and draws nothing.
void Area(MapCanvas& c, const Plan& p, const physics::BoxCollider* box, Rgba colour) {
  if (!box) return;
  Bounds b = box->bounds();
  FillBox(c, p, b, colour);
  c.OutlineRect(p.X(b.Min().x), p.Y(b.Max().z), p.X(b.Max().x), p.Y(b.Min().z),
                {colour.r, colour.g, colour.b, 255}, 2);
}

void Label(MapCanvas& c, int x, int y, const std::string& text) {
  // A dark copy one pixel down and right keeps the text readable on light walls.
  c.Text(x + 1, y + 1, text, {0, 0, 0, 200}, 1);
  c.Text(x, y, text, TextColour, 1);
}

void Cross(MapCanvas& c, int x, int y, Rgba colour) {
  c.Line(x - 4, y - 4, x + 4, y + 4, colour, 2);
  c.Line(x - 4, y + 4, x + 4, y - 4, colour, 2);
}

// Objects the registry names; the rest of the named points are exits or marked places.
struct Registry {
  // Compared by address only; null entries from unset references do no harm, as no visited object
  // is null.
  std::set<const GameObject*> known;
  world::ReferenceHolder* holder = nullptr;
};

// Samples the nav mesh at the centre of each cell of the plan and paints the walkable cells, in
// the door colour where IsDoorGap holds. A door opening is therefore shown only where the mesh
// runs through it.
void NavAndDoors(MapCanvas& c, const Plan& p, const Occupancy& walls,
                 const nav::NavigationWorld& nav, float ground, float cell) {
  for (float z = p.minZ + cell / 2; z < p.maxZ; z += cell)
    for (float x = p.minX + cell / 2; x < p.maxX; x += cell) {
      nav::NavMeshHit hit;
      if (!nav.SamplePosition({x, ground + 0.2f, z}, 0.6f, hit)) continue;
      // The sample may snap to mesh up to 0.6 m away; a hit outside this cell's own square would
      // widen the walkable area into walls, so it is dropped.
      if (std::abs(hit.position.x - x) > cell / 2 || std::abs(hit.position.z - z) > cell / 2)
        continue;
      // The cell's own pixels, edge to edge with its neighbours.
      int x0 = p.X(x - cell / 2), x1 = p.X(x + cell / 2) - 1;
      int y0 = p.Y(z + cell / 2), y1 = p.Y(z - cell / 2) - 1;
      c.FillRect(x0, y0, x1, y1, IsDoorGap(walls, x, z) ? Door : NavMesh);
    }
}

// The way out as the level table has it: each entry under "Exits", shut ones too, with the
// value of the room property that opens it, or the object the level is left at. What it
// draws is known to the registry, so that it is not drawn again as a marked place.
void WayOut(MapCanvas& c, const Plan& p, App& app, const core::LevelRow& row, Registry& reg) {
  // Draws a 13 pixel square with its label and registers the object, which is why WayOut has to
  // run before Points.
  auto mark = [&](const GameObject& o, const std::string& label) {
    Vector3 at = o.transform().position();
    c.FillRect(p.X(at.x) - 6, p.Y(at.z) - 6, p.X(at.x) + 6, p.Y(at.z) + 6, Exit);
    Label(c, p.X(at.x) + 8, p.Y(at.z) - 6, label);
    reg.known.insert(&o);
  };
  for (GameObject* root : app.RootObjects(app.scenes().GetActiveScene().handle)) {
    if (root->name() != "Exits" || row.exitProperty.empty()) continue;
    // The value is the entry's position among the children of "Exits", counted from 0: the third
    // child is labelled with 2. Reordering the children changes the labels.
    int value = 0;
    for (GameObject* entry : root->children())
      mark(*entry, row.exitProperty + " " + std::to_string(value++));
  }
  if (GameObject* end = row.endObject.empty() ? nullptr : app.Find(row.endObject))
    mark(*end, end->name() + (row.passCode.empty() ? "" : " (" + row.passCode + ")"));
}

// Draws the holder's way points and enemy spawn point as discs, then walks the whole scene tree
// for marked places. Without a holder only the walk takes place.
void Points(MapCanvas& c, const Plan& p, App& app, const Registry& reg) {
  if (reg.holder) {
    for (const auto& w : reg.holder->wayPoints)
      if (w) {
        Vector3 at = w->transform().position();
        c.FillDisc(p.X(at.x), p.Y(at.z), 5, WayPoint);
      }
    if (reg.holder->enemySpawnPoint) {
      Vector3 at = reg.holder->enemySpawnPoint->transform().position();
      c.FillDisc(p.X(at.x), p.Y(at.z), 7, EnemySpawn);
    }
  }
  // Marked places: named objects without components of their own.
  std::function<void(GameObject&)> visit = [&](GameObject& o) {
    // Returning here also skips everything below an inactive object.
    if (!o.activeInHierarchy()) return;
    Vector3 at = o.transform().position();
    bool bare = o.Components().empty() && o.children().empty();
    // Only leaves count, and root objects are left out, so empty grouping objects do not appear as
    // places.
    if (bare && !reg.known.count(&o) && o.transform().parent() != nullptr) {
      Cross(c, p.X(at.x), p.Y(at.z), Place);
      Label(c, p.X(at.x) + 7, p.Y(at.z) - 5, o.name());
    }
    for (GameObject* child : o.children())
      visit(*child);
  };
  for (GameObject* root : app.RootObjects(app.scenes().GetActiveScene().handle))
    visit(*root);
}

void Header(MapCanvas& c, const Plan& p, const std::string& scene) {
  char title[160];
  // snprintf cuts a long scene name to fit the buffer instead of overrunning it.
  std::snprintf(title, sizeof title, "%s  %.0f m x %.0f m", scene.c_str(), p.maxX - p.minX,
                p.maxZ - p.minZ);
  c.Text(MapLayout::Margin, 12, title, TextColour, 2);
  // A scale bar of 10 m, north up.
  int x0 = c.width() - MapLayout::LegendWidth - MapLayout::Margin -
           static_cast<int>(std::lround(10 * p.ppm));
  // The bar is 10 m at the plan's own scale, 100 pixels at 10 pixels per metre, and ends one
  // margin left of the legend.
  int x1 = x0 + static_cast<int>(std::lround(10 * p.ppm));
  c.FillRect(x0, 30, x1, 33, TextColour);
  c.Text(x0, 12, "10 m   north up", TextColour, 1);
}

void Legend(MapCanvas& c) {
  struct Entry {
    Rgba colour;
    const char* text;
    int shape;  // 0 swatch, 1 disc, 2 cross
  };
  const Entry entries[] = {{Floor, "floor", 0},
                           {NavMesh, "nav mesh (walkable)", 0},
                           {Wall, "wall", 0},
                           {Door, "door opening", 0},
                           {Furniture, "furniture", 0},
                           {Spawn, "spawn area", 0},
                           {Waiting, "waiting area", 0},
                           {EnemyArea, "enemy respawn area", 0},
                           {Trigger, "other trigger volume", 0},
                           {WayPoint, "way point", 1},
                           {EnemySpawn, "enemy spawn point", 1},
                           {Exit, "way out (exit: its number)", 0},
                           {Place, "marked place (named)", 2}};
  int x = c.width() - MapLayout::LegendWidth + 10;
  int y = MapLayout::HeaderHeight + MapLayout::Margin;
  c.Text(x, y, "Legend", TextColour, 2);
  y += 34;
  for (const Entry& e : entries) {
    if (e.shape == 1)
      c.FillDisc(x + 10, y + 8, 6, e.colour);
    else if (e.shape == 2)
      Cross(c, x + 10, y + 8, e.colour);
    else {
      // Translucent colours get a patch of floor beneath, so that the swatch looks as it does over
      // the floor on the map.
      if (e.colour.a < 255) c.FillRect(x, y, x + 20, y + 16, Floor);
      c.FillRect(x, y, x + 20, y + 16, e.colour);
    }
    c.Text(x + 30, y + 2, e.text, TextColour, 1);
    y += 26;
  }
}

// Loads the scene; what stood in the way when it does not load (one indented line per
// problem), else nothing. The loader names every problem in the log, which tools keep
// quiet, so the lines are caught here.
std::string Load(App& app, const std::string& sceneName) {
  constexpr size_t MaxLines = 8;
  Log& log = app.log();
  log.StartCapture();
  // Drops lines captured earlier, so that the messages below come from this load alone.
  log.ClearCaptured();
  if (app.scenes().LoadScene(sceneName)) return {};
  std::vector<std::string> lines;
  bool noTemplate = false;
  for (const std::string& line : log.Captured()) {
    // Finding the prefix at position 0 keeps only error lines; the seven characters of "error: "
    // are then cut off.
    if (line.rfind("error: ", 0) != 0) continue;
    lines.push_back(line.substr(7));
    noTemplate = noTemplate || line.find("/templates/") != std::string::npos;
  }
  // The leading space follows the colon that the caller's message ends with; the other case starts
  // with a line break instead.
  if (lines.empty()) return " it does not load";
  std::string why;
  for (size_t i = 0; i < lines.size() && i < MaxLines; ++i)
    why += "\n  " + lines[i];
  // With 11 errors, eight are printed and the last line says "... and 3 more".
  if (lines.size() > MaxLines)
    why += "\n  ... and " + std::to_string(lines.size() - MaxLines) + " more";
  if (noTemplate)
    why += "\n  (its templates are read from " + (app.LevelsDirectory() / "templates").string() +
           "; --levels names another folder)";
  return why;
}

}  // namespace

// On failure the result carries an error text, and the fields not yet reached keep their defaults,
// so callers must test error before using the numbers.
MapResult DrawLevelMap(App& app, const std::string& sceneName, const std::filesystem::path& out,
                       const MapOptions& options) {
  MapResult result;
  App::Scope scope(app);
  auto start = std::chrono::steady_clock::now();
  if (std::string why = Load(app, sceneName); !why.empty()) {
    result.error = "cannot load the scene \"" + sceneName + "\":" + why;
    return result;
  }
  auto& nav = app.Service<nav::NavigationWorld>();
  // Built only when loading left no mesh; either way the time measured below covers it.
  if (!nav.HasMesh()) nav.Build();
  result.loadMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  result.navPolygons = nav.PolygonCount();

  float ground = 0;
  std::vector<Solid> solids = Solids(app, ground);
  // Without boxes the extents below would stay infinite and no picture size could be computed.
  if (solids.empty()) {
    result.error = "the scene \"" + sceneName + "\" has no solid boxes to draw";
    return result;
  }
  Plan plan;
  // Clamped here as well, for callers that do not come through the command line's range check.
  plan.ppm = std::clamp(options.pixelsPerMetre, 1.0f, 100.0f);
  plan.minX = plan.minZ = INFINITY;
  plan.maxX = plan.maxZ = -INFINITY;
  // Ceilings count towards the extent too, although they are never painted.
  for (const Solid& s : solids) {
    plan.minX = std::min(plan.minX, s.bounds.Min().x);
    plan.maxX = std::max(plan.maxX, s.bounds.Max().x);
    plan.minZ = std::min(plan.minZ, s.bounds.Min().z);
    plan.maxZ = std::max(plan.maxZ, s.bounds.Max().z);
  }
  result.extentX = plan.maxX - plan.minX;
  result.minX = plan.minX;
  result.maxZ = plan.maxZ;
  result.extentZ = plan.maxZ - plan.minZ;
  // At 10 pixels per metre a level of 40 m x 30 m gives 400 + 40 + 280 = 720 pixels across and 300
  // + 40 + 50 = 390 down.
  result.width = static_cast<int>(std::lround(result.extentX * plan.ppm)) + 2 * MapLayout::Margin +
                 MapLayout::LegendWidth;
  result.height = static_cast<int>(std::lround(result.extentZ * plan.ppm)) + 2 * MapLayout::Margin +
                  MapLayout::HeaderHeight;
  MapCanvas canvas(result.width, result.height, Background);

  for (Solid::Kind kind : {Solid::FloorBox, Solid::FurnitureBox}) {
    for (const Solid& s : solids)
      if (s.kind == kind)
        FillBox(canvas, plan, s.bounds, kind == Solid::FloorBox ? Floor : Furniture);
    // The nav mesh goes between the two kinds, so that it covers the floor but furniture covers
    // it.
    if (kind == Solid::FloorBox) {
      Occupancy walls(plan, solids);
      // The lower bound keeps the sampling step positive; with a step of 0 the loops over the plan
      // would never end.
      NavAndDoors(canvas, plan, walls, nav, ground, std::max(options.navCell, 0.05f));
    }
  }
  for (const Solid& s : solids)
    if (s.kind == Solid::WallBox) FillBox(canvas, plan, s.bounds, Wall);

  Registry reg;
  reg.holder = app.FindObjectOfType<world::ReferenceHolder>();
  // Boxes that get a coloured area of their own, gathered first so that the loop over triggers
  // does not outline them in grey as well.
  std::vector<const physics::BoxCollider*> areas;
  if (reg.holder) {
    for (const auto& w : reg.holder->wayPoints)
      reg.known.insert(w.Get());
    reg.known.insert(reg.holder->enemySpawnPoint.Get());
    for (const auto& a : reg.holder->SpawnAreas)
      areas.push_back(a.Get());
    for (const auto& a : reg.holder->EnemyRespawnArea)
      areas.push_back(a.Get());
    areas.push_back(reg.holder->WaitingArea.Get());
  }
  for (auto* box : app.FindObjectsOfType<physics::BoxCollider>())
    if (box->isTrigger() && std::find(areas.begin(), areas.end(), box) == areas.end()) {
      Bounds b = box->bounds();
      canvas.OutlineRect(plan.X(b.Min().x), plan.Y(b.Max().z), plan.X(b.Max().x), plan.Y(b.Min().z),
                         Trigger, 1);
    }
  // Where areas overlap, the later one lies on top: enemy respawn, then spawn, then waiting.
  if (reg.holder) {
    for (const auto& a : reg.holder->EnemyRespawnArea)
      Area(canvas, plan, a.Get(), EnemyArea);
    for (const auto& a : reg.holder->SpawnAreas)
      Area(canvas, plan, a.Get(), Spawn);
    Area(canvas, plan, reg.holder->WaitingArea.Get(), Waiting);
  }
  // A scene without a row in the level table is still drawn, just without a way out.
  if (const core::LevelRow* row =
          core::LevelTable::Of(app).Find(app.scenes().GetActiveScene().name))
    WayOut(canvas, plan, app, *row, reg);
  Points(canvas, plan, app, reg);
  Header(canvas, plan, sceneName);
  Legend(canvas);
  if (!canvas.WritePng(out, result.error)) return result;
  return result;
}

}  // namespace egress::levelmap
