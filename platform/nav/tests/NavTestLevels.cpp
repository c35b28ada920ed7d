/*
 * Builds box levels for the navigation tests and the benchmark. Every box goes into a level's
 * geometry; wall boxes are also kept in walls, which is what NearWall checks points against. Outer
 * walls are closed, while inner walls are laid as separate pieces with gaps for their doors.
 * Floors, crates and tables are not in walls, so NearWall does not see them.
 */
#include "platform/nav/tests/NavTestLevels.h"

#include <algorithm>
#include <cmath>

namespace egress::nav::testing {

void Level::Floor(float x0, float z0, float x1, float z1, float top) {
  geometry.AddBox({(x0 + x1) / 2, top - 0.1f, (z0 + z1) / 2}, {x1 - x0, 0.2f, z1 - z0});
}

void Level::Wall(Vector3 center, Vector3 size) {
  geometry.AddBox(center, size);
  walls.push_back({center, size, Quaternion::Identity()});
}

void Level::WallAlong(bool alongX, float at, float start, float end, std::vector<float> doors) {
  std::sort(doors.begin(), doors.end());
  // The end acts as a last door, so the loop also lays the piece after the final opening: start 0,
  // end 6 and a door at 2.37 give pieces 0 to 2.37 and 3.37 to 6. It must stay last, so doors have
  // to start before end.
  doors.push_back(end);
  float from = start;
  for (float door : doors) {
    // A door at the wall's start, or inside the opening before it, adds no piece, which keeps
    // lengths above zero.
    if (door > from) {
      float middle = (from + door) / 2, length = door - from;
      if (alongX)
        Wall({middle, WallHeight / 2, at}, {length, WallHeight, WallThickness});
      else
        Wall({at, WallHeight / 2, middle}, {WallThickness, WallHeight, length});
    }
    from = door + DoorWidth;
  }
}

void Level::WallAlongX(float z, float x0, float x1, std::vector<float> doors) {
  WallAlong(true, z, x0, x1, std::move(doors));
}

void Level::WallAlongZ(float x, float z0, float z1, std::vector<float> doors) {
  WallAlong(false, x, z0, z1, std::move(doors));
}

bool Level::NearWall(Vector3 p, float margin) const {
  // Height is ignored. Comparing along x and z is enough because Wall only records unrotated
  // boxes.
  return std::any_of(walls.begin(), walls.end(), [&](const NavBox& w) {
    return std::abs(p.x - w.center.x) < w.size.x / 2 + margin &&
           std::abs(p.z - w.center.z) < w.size.z / 2 + margin;
  });
}

void Level::Room(float x0, float z0, float x1, float z1) {
  Floor(x0, z0, x1, z1);
  WallAlongX(z0, x0, x1);
  WallAlongX(z1, x0, x1);
  WallAlongZ(x0, z0, z1);
  WallAlongZ(x1, z0, z1);
}

Level Maze() {
  Level l;
  l.Room(0, 0, 18, 18);
  // Inner walls; the doors (odd offsets, so that no door lines up with the voxel grid)
  // lead (0,0) (1,0) (2,0) (2,1) (1,1) (0,1) (0,2) (1,2) (2,2).
  l.WallAlongZ(6, 0, 18, {2.37f, 7.83f, 15.11f});
  l.WallAlongZ(12, 0, 18, {1.29f, 9.56f, 13.71f});
  l.WallAlongX(6, 0, 18, {14.43f});
  l.WallAlongX(12, 0, 18, {3.19f});
  // The island.
  l.Floor(30, 0, 34, 4);
  return l;
}

Level TwoRooms() {
  Level l;
  l.Room(0, 0, 16, 6);
  l.WallAlongZ(8, 0, 6, {2.37f});
  return l;
}

Level Level100m() {
  constexpr int Rooms = 10;
  constexpr float Size = 10;
  Level l;
  l.Room(0, 0, Rooms * Size, Rooms * Size);
  // Door offsets from a fixed sequence, so every run builds the same level.
  unsigned state = 12345;
  auto offset = [&] {
    state = state * 1103515245u + 12345u;
    // The remainder is 0 to 6999, so a door starts at 1 to 7.999 m and ends before 9 m, clear of
    // the crossing walls at both ends of its 10 m room.
    return 1.0f + static_cast<float>((state >> 16) % 7000) / 1000.0f;  // 1..8 m
  };
  for (int line = 1; line < Rooms; ++line) {
    std::vector<float> alongX, alongZ;
    for (int room = 0; room < Rooms; ++room) {
      alongX.push_back(static_cast<float>(room) * Size + offset());
      alongZ.push_back(static_cast<float>(room) * Size + offset());
    }
    l.WallAlongX(static_cast<float>(line) * Size, 0, Rooms * Size, alongX);
    l.WallAlongZ(static_cast<float>(line) * Size, 0, Rooms * Size, alongZ);
  }
  for (int rx = 0; rx < Rooms; ++rx) {
    for (int rz = 0; rz < Rooms; ++rz) {
      Vector3 corner{static_cast<float>(rx) * Size, 0, static_cast<float>(rz) * Size};
      l.geometry.AddBox(corner + Vector3{2.5f, 0.4f, 7.5f}, {1.2f, 0.8f, 0.6f});
      l.geometry.AddBox(corner + Vector3{7.0f, 0.5f, 3.0f}, {0.8f, 1.0f, 0.8f},
                        Quaternion::Euler(0, 30, 0));
      l.geometry.AddBox(corner + Vector3{5.0f, 0.9f, 5.0f}, {2.0f, 0.1f, 1.0f});  // a table
    }
  }
  return l;
}

}  // namespace egress::nav::testing
