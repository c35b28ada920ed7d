#pragma once

#include <vector>

#include "platform/nav/NavGeometry.h"

namespace egress::nav::testing {

// Rooms of floor and walls (2.5 m high, 0.2 m thick) with doors of exactly 1 m.
class Level {
 public:
  static constexpr float WallHeight = 2.5f;
  static constexpr float WallThickness = 0.2f;
  static constexpr float DoorWidth = 1.0f;

  NavGeometryBuilder geometry;
  std::vector<NavBox> walls;

  // A floor whose top is at y = top over [x0, x1] x [z0, z1].
  void Floor(float x0, float z0, float x1, float z1, float top = 0);
  // A wall along x at z from x0 to x1, with doors starting at the given x values.
  void WallAlongX(float z, float x0, float x1, std::vector<float> doors = {});
  // A wall along z at x from z0 to z1, with doors starting at the given z values.
  void WallAlongZ(float x, float z0, float z1, std::vector<float> doors = {});
  // A floor closed all round by walls without doors.
  void Room(float x0, float z0, float x1, float z1);
  // Whether p lies within margin (horizontally) of any wall.
  bool NearWall(Vector3 p, float margin) const;

 private:
  void Wall(Vector3 center, Vector3 size);
  void WallAlong(bool alongX, float at, float start, float end, std::vector<float> doors);
};

// 3 x 3 rooms of 6 m over [0, 18] x [0, 18]; the only way from room (0, 0) to room (2, 2)
// snakes through all nine. An island platform (4 x 4 m) lies apart at x 30..34, z 0..4.
Level Maze();
constexpr Vector3 MazeStart{3, 0, 3};
constexpr Vector3 MazeGoal{15, 0, 15};
constexpr Vector3 IslandPoint{32, 0, 2};

// Two rooms of 8 x 6 m joined by one 1 m door in the wall at x = 8 (door z 2.37..3.37).
Level TwoRooms();

// The benchmark level: 10 x 10 rooms of 10 m over [0, 100] x [0, 100], a 1 m door in
// every wall between two rooms (at an offset of its own) and three crates in every room.
Level Level100m();

}  // namespace egress::nav::testing
