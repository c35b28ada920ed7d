"""Turns a finished floor plan into a level scene: geometry, lamps, furniture, the areas of
the level registry, way points, exits, marks and the level's own objects.

A level is built in this order: the plan (rooms and openings, exits and the waiting
room's door included), then `Level(...)`, then areas, then furniture, then marks on
walls and floors; `scene()` adds the geometry, the way points and the level objects.
"""

import math
import random
import re

import creatures
import doors
import exits
import leveltable
import machines
import monsters
import weapons
from furniture import turn, turn_size
from items import make_items
from plan import AGENT_H, DOOR_H, FLOOR_T, WALL_T
from sceneio import Obj, scene_text
from space import WALL_GAP, Space, box_rect, yaw_facing
from templates import HUD, HUD_INSTANCE, hud_path
from traps import make_traps

AREA_H = 1.0      # spawn and waiting areas: boxes from 0.1 m to 1.1 m above the floor
AREA_Y = 0.6
PASSAGE_DEPTH = 3.2
PASSAGE_WIDTH = 2.4
QUEUE_VIEW_ID = 1
# Marks of the items every player sees go together: taken by one, they are removed for all
# (also for those who join later), so each carries a scene view, numbered from here in the
# order of the marks. Stones, coins, ammunition, medical kits and batteries are each
# device's own and carry none.
NETWORKED_ITEMS = ("Key_Red", "Key_Blue", "Key_Green", "Key_Iron", "IdCard", "Fuse",
                   "WoodenPlanks", "Kitty", "Pistol", "AssaultRifle", "Shotgun", "JawTrap")
FIRST_ITEM_VIEW_ID = 2
HIDE_INSET = 0.05  # the hide volume's faces lie this far inside the hiding furniture
LAST_SCENE_VIEW_ID = 999

NAV_SETTINGS = {"agentRadius": 0.4, "agentHeight": AGENT_H, "agentMaxClimb": 0.4,
                "agentMaxSlope": 45}


def box(obj, size, material, center=None, collider=True, trigger=False, shadows=True):
    if collider:
        fields = {"size": list(size)}
        if center:
            fields["center"] = list(center)
        if trigger:
            fields["isTrigger"] = True
        obj.comp("BoxCollider", **fields)
    if material:
        fields = {"size": list(size), "material": material}
        if center:
            fields["center"] = list(center)
        if not shadows:
            fields["castShadows"] = False
        obj.comp("Renderer", **fields)
    return obj


def along(n, lateral, height, depth):
    """Box size with `depth` along the axis normal n (x or z) and `lateral` across it."""
    return (depth, height, lateral) if n[0] else (lateral, height, depth)


class Placed:
    """A piece of furniture where it stands."""

    def __init__(self, obj, piece, x, z, yaw, room):
        self.obj, self.piece, self.x, self.z, self.yaw, self.room = obj, piece, x, z, yaw, room


class Level:
    def __init__(self, name, plan, seed, waiting_room, exit_edges=(), music=None):
        self.name = name
        self.plan = plan
        self.theme = plan.theme
        self.rng = random.Random(seed)
        self.waiting_room = waiting_room
        self.exit_edges = list(exit_edges)
        self.music = music or f"Music_{name}"
        self.spaces = {r.id: Space(plan, r) for r in plan.rooms}
        self.root = {n: Obj(n) for n in ("Level", "MainCamera", "Geometry", "Lights", "Hide",
                                         "Areas", "WayPoints", "Exits", "ExitWalls", "Marks")}
        geo = self.root["Geometry"]
        for part in ("Floors", "Walls", "Ceilings", "ExitPassages", "Furniture", "Details"):
            geo.child(part)
        self.extra = []           # more top-level objects (water, level screens)
        self.furniture = []       # Placed pieces, in the order they were put in
        self.spawn_areas = []
        self.enemy_areas = []
        self.waiting_area = None
        self.enemy_point = None
        self.door_names = {}      # edge -> mark name for named doors
        self.door_leaves = []     # objects with a DoorHandler, in mark order
        self.drawer_leaves = []   # objects with a DrawerHandler, in mark order
        self.flicker = set()      # lamps of these rooms flicker
        self.lamp_spacing = 2

    def space(self, room):
        return self.spaces[room.id]

    # Areas of the registry.
    def _area(self, name, room, sx, sz):
        sp = self.space(room)
        x, z = sp.center()
        margin = 0.6
        spot = None
        bx0, bz0, bx1, bz1 = sp.bounds
        grid = [(bx0 + 0.25 + 0.5 * a, bz0 + 0.25 + 0.5 * b)
                for a in range(int((bx1 - bx0) / 0.5)) for b in range(int((bz1 - bz0) / 0.5))]
        grid.sort(key=lambda q: ((q[0] - x) ** 2 + (q[1] - z) ** 2, q))
        for (cx, cz) in [(x, z)] + [((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
                                    for r in self.plan.room_rects_m(room)] + grid:
            rect = box_rect((cx, cz), sx + 2 * margin, sz + 2 * margin)
            if sp.fits(rect, gap=0, margin=WALL_T / 2):
                spot = (cx, cz, rect)
                break
        if spot is None:
            raise ValueError(f"{self.name}: no room for area {name} in {room.name}")
        cx, cz, rect = spot
        sp.reserve(rect, keep_point=(cx, cz))
        obj = self.root["Areas"].child(name, position=(cx, AREA_Y, cz))
        obj.comp("BoxCollider", isTrigger=True, size=[sx, AREA_H, sz])
        return obj

    def spawn_area(self, room, sx=4, sz=4):
        self.spawn_areas.append(self._area(f"SpawnArea_{len(self.spawn_areas) + 1}", room, sx, sz))

    def enemy_area(self, room, sx=3, sz=3):
        self.enemy_areas.append(self._area(f"EnemyRespawnArea_{len(self.enemy_areas) + 1}", room,
                                           sx, sz))

    def waiting(self, sx=5, sz=5):
        self.waiting_area = self._area("WaitingArea", self.waiting_room, sx, sz)

    # Furniture.
    def furnish(self, room, palette):
        sp = self.space(room)
        added = []
        for entry in palette:
            piece, lo, hi = entry[:3]
            chance = entry[3] if len(entry) > 3 else 1.0
            count = self.rng.randint(lo, hi)
            if chance < 1.0 and self.rng.random() >= chance:
                count = 0
            for _ in range(count):
                if piece.wall:
                    spot = sp.against_wall(self.rng, piece.w, piece.d)
                else:
                    spot = sp.in_middle(self.rng, piece.w, piece.d, piece.clearance)
                if spot is None:
                    continue
                x, z, yaw, rect = spot
                sp.place(rect, piece.kind)
                added.append((piece, x, z, yaw))
        while added and not sp.all_kept_reachable():
            sp.remove_last()
            added.pop()
        if not sp.all_kept_reachable():
            raise ValueError(f"{self.name}: {room.name} is cut in two even without furniture")
        for (piece, x, z, yaw) in added:
            self._furniture_object(piece, x, z, yaw, room)

    def furnish_rows(self, room, piece, gap, aisle):
        """Pieces in rows over the middle of a room (desks of an open-plan office, tables
        of a hall), `gap` apart in a row and `aisle` between rows, where they fit."""
        sp = self.space(room)
        x0, z0, x1, z1 = sp.bounds
        margin = 1.4
        added = []
        z = z0 + margin + piece.d / 2
        while z + piece.d / 2 <= z1 - margin:
            x = x0 + margin + piece.w / 2
            while x + piece.w / 2 <= x1 - margin:
                rect = box_rect((x, z), piece.w, piece.d)
                if sp.fits(rect, gap=0.3, margin=1.0):
                    sp.place(rect, piece.kind)
                    added.append((piece, x, z, 0))
                x += piece.w + gap
            z += piece.d + aisle
        while added and not sp.all_kept_reachable():
            sp.remove_last()
            added.pop()
        for (p, x, z, yaw) in added:
            self._furniture_object(p, x, z, yaw, room)
        return len(added)

    def _furniture_object(self, piece, x, z, yaw, room):
        parent = self.root["Hide"] if piece.hide else self.root["Geometry"].find("Furniture")
        fx, fz = turn_size(piece.w, piece.d, yaw)
        obj = parent.numbered(piece.kind, position=(x, piece.h / 2, z), static=True,
                              tag="Hide" if piece.hide else None)
        box(obj, (fx, piece.h, fz), piece.material)
        for (px, py, pz, sx, sy, sz, mat) in piece.parts:
            ox, oz = turn(px, pz, yaw)
            sx2, sz2 = turn_size(sx, sz, yaw)
            part = obj.numbered("Part", position=(ox, py - piece.h / 2, oz))
            box(part, (sx2, sy, sz2), mat, collider=False)
        if piece.hide:
            # Where a hiding player is put (inside, on the floor), and the volume that counts
            # as inside the spot: within the piece, so that walking past it hides nobody.
            pos = obj.child("HidePos", position=(0, -piece.h / 2, 0), rotation=(0, yaw, 0))
            vol = obj.child("HideVolume", tag="Hide", layer="Ignore Raycast")
            vol.comp("BoxCollider", isTrigger=True,
                     size=[fx - 2 * HIDE_INSET, piece.h, fz - 2 * HIDE_INSET])
            obj.comp("HideHandler", hidePos=pos.at())
            obj.comp("Outline", outlineColor="#FFD700", outlineWidth=3)
        self.furniture.append(Placed(obj, piece, x, z, yaw, room))
        return obj

    def pieces(self, room=None, kind=None, top=False):
        return [f for f in self.furniture
                if (room is None or f.room is room) and (kind is None or f.piece.kind == kind)
                and (not top or f.piece.top)]

    # Marks: empty objects where later parts of the game are put.
    def mark(self, name, x, y, z, yaw=0, parent=None, **kw):
        parent = parent or self.root["Marks"]
        return parent.child(name, position=(x, y, z), rotation=(0, yaw, 0), **kw)

    def floor_mark(self, name, room, y=0.0, half=0.35, near=None):
        p = self.space(room).floor_spot(self.rng, half, near)
        if p is None:
            raise ValueError(f"{self.name}: no free floor for {name} in {room.name}")
        return self.mark(name, p[0], y, p[1], yaw=self.rng.choice((0, 90, 180, 270)))

    def wall_mark(self, name, room, y=1.3):
        spot = self.space(room).wall_spot(self.rng)
        if spot is None:
            raise ValueError(f"{self.name}: no free wall for {name} in {room.name}")
        x, z, yaw = spot
        return self.mark(name, x, y, z, yaw)

    def top_mark(self, name, placed):
        piece = placed.piece
        ox, oz = turn(self.rng.uniform(-piece.w / 4, piece.w / 4), 0, placed.yaw)
        return self.mark(name, placed.x + ox, piece.h + 0.02, placed.z + oz, placed.yaw)

    def drawer_marks(self, prefix="Drawer"):
        """One mark per drawer in the front of every piece that has drawers."""
        n = 0
        for f in self.furniture:
            piece, x, z, yaw = f.piece, f.x, f.z, f.yaw
            for k in range(piece.drawers):
                n += 1
                lateral = (k + 0.5) / piece.drawers - 0.5
                ox, oz = turn(lateral * piece.w * 0.8, piece.d / 2 - 0.25, yaw)
                y = min(piece.h - 0.15, 0.3 + 0.3 * (k if piece.drawers > 2 else 1))
                mark = self.mark(f"{prefix}_{n}", x + ox, y, z + oz, yaw)
                width = piece.w * 0.8 / piece.drawers * 0.9
                self.drawer_leaves.append(doors.drawer(mark, width))
        return n

    def spread_rooms(self, rooms, count, avoid=()):
        """count rooms of the list far from each other and from the points to avoid."""
        chosen = []
        points = [tuple(p) for p in avoid]
        cands = list(rooms)
        centers = {r.id: self.space(r).center() for r in cands}
        for _ in range(min(count, len(cands))):
            def score(r):
                c = centers[r.id]
                d = min((math.dist(c, p) for p in points), default=1e9)
                return (d, -r.id)
            best = max(cands, key=score)
            chosen.append(best)
            cands.remove(best)
            points.append(self.space(best).center())
        return chosen

    # What every level gets.
    def _geometry(self):
        p = self.plan
        walls = self.root["Geometry"].find("Walls")
        for (center, size, material) in p.wall_pieces():
            box(walls.numbered("Wall", position=center, static=True), size, material)
        floors = self.root["Geometry"].find("Floors")
        ceilings = self.root["Geometry"].find("Ceilings")
        for room in p.rooms:
            for (x0, z0, x1, z1) in p.room_rects_m(room):
                cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
                f = floors.numbered(f"Floor_{room.name}", position=(cx, -FLOOR_T / 2, cz),
                                    static=True)
                box(f, (x1 - x0, FLOOR_T, z1 - z0), room.floor)
                c = ceilings.numbered(f"Ceiling_{room.name}", position=(cx, p.wall_h + 0.05, cz))
                box(c, (x1 - x0, 0.1, z1 - z0), room.ceiling, collider=False, shadows=False)

    def _lamps(self):
        lights = self.root["Lights"]
        t, h = self.theme, self.plan.wall_h
        for room in self.plan.rooms:
            if not room.lamps:
                continue
            for (x, z) in self.plan.lamp_points(room, self.lamp_spacing):
                prefix = "FlickerLamp" if room.id in self.flicker else "Lamp"
                lamp = lights.numbered(prefix, position=(x, h - 0.3, z))
                lamp.comp("Light", lightType="Point", intensity=t.light_intensity,
                          color=t.light_color, range=round(self.plan.cell * 2.2, 2))
                panel = lamp.child("Panel", position=(0, 0.26, 0))
                box(panel, (1.2, 0.04, 0.6), t.Lamp, collider=False, shadows=False)

    def _exits(self):
        """Per exit entry k: "Exits/Exit_k" (shut: inactive) with its trigger, sign and lamp,
        in the order of the room property that opens one; "ExitWalls/ExitWall_k", the wall
        in its opening; and the passage behind it among the geometry."""
        h = min(self.plan.wall_h, 2.8)
        for k, edge in enumerate(self.exit_edges):
            a, b = self.plan.edge_rooms(edge)
            sign = 1 if a >= 0 else -1  # outward: from the room's cell to nothing
            nx, nz = self.plan.edge_normal(edge)
            n = (nx * sign, nz * sign)
            cx, cz = self.plan.edge_center(edge)
            op = self.plan.openings[edge]

            def at(depth, lateral, y):
                return (n[0] * depth + abs(n[1]) * lateral, y, n[1] * depth + abs(n[0]) * lateral)

            self._passage(k, (cx, cz), n, h, at)
            root = self.root["Exits"].child(f"Exit_{k}", position=(cx, 0, cz), active=False)
            # The whole passage: a player through the opening is at the exit.
            trig = root.child("Trigger", position=at(PASSAGE_DEPTH / 2, 0, 1.1))
            trig.comp("BoxCollider", isTrigger=True,
                      size=list(along(n, PASSAGE_WIDTH, 2.2, PASSAGE_DEPTH)))
            sign_obj = root.child("Sign", position=at(PASSAGE_DEPTH - 0.04, 0, 2.0))
            box(sign_obj, along(n, 1.0, 0.35, 0.05), "ExitSign", collider=False, shadows=False)
            root.child("Light", position=at(1.6, 0, h - 0.3)).comp(
                "Light", lightType="Point", intensity=1.5, color="#40FF80", range=6)
            # The wall is not static: the nav mesh keeps the way through, as for doors.
            wall = self.root["ExitWalls"].child(f"ExitWall_{k}", position=(cx, op.height / 2, cz))
            a_room = self.plan.rooms[a if a >= 0 else b]
            box(wall, along(n, op.width + 0.04, op.height, WALL_T), a_room.wall)

    def _passage(self, k, center, n, h, at):
        """The way behind an exit's opening: always there, so that the nav mesh holds it."""
        d, w = PASSAGE_DEPTH, PASSAGE_WIDTH
        passages = self.root["Geometry"].find("ExitPassages")
        passage = passages.child(f"Passage_{k}", position=(center[0], 0, center[1]))
        box(passage.child("Floor", position=at(d / 2, 0, -FLOOR_T / 2), static=True),
            along(n, w + 2 * WALL_T, FLOOR_T, d + WALL_T), self.theme.Floor)
        for side, lateral in (("WallLeft", -(w + WALL_T) / 2), ("WallRight", (w + WALL_T) / 2)):
            box(passage.child(side, position=at(d / 2 + WALL_T / 2, lateral, h / 2), static=True),
                along(n, WALL_T, h, d), self.theme.Wall)
        box(passage.child("WallEnd", position=at(d + WALL_T / 2, 0, h / 2), static=True),
            along(n, w + 2 * WALL_T, h, WALL_T), self.theme.Wall)
        box(passage.child("Ceiling", position=at(d / 2, 0, h + 0.05)),
            along(n, w + 2 * WALL_T, 0.1, d + WALL_T), self.theme.Ceiling, collider=False)

    def _doors(self):
        n = 0
        for edge, op in self.plan.openings.items():
            cx, cz = self.plan.edge_center(edge)
            yaw = 0 if edge[0] == "x" else 90
            if op.kind == "wait":
                # The waiting room's door stays shut until the game starts; it is not part of
                # the nav mesh, so the way out of the waiting room is.
                door = self.mark("Door_Waiting", cx, 0, cz, yaw)
                box(door, (op.width + 0.04, op.height, WALL_T * 0.6), "WaitingDoor",
                    center=(0, op.height / 2, 0))
            elif op.kind == "door":
                name = self.door_names.get(edge)
                if name is None:
                    n += 1
                    name = f"Door_{n}"
                mark = self.mark(name, cx, 0, cz, yaw)
                if doors.hinged(name):
                    self.door_leaves.append(doors.door(mark, op.width, op.height))
                else:
                    doors.by_keyboard(mark, op.width, op.height, self.plan.theme)

    def _way_points(self):
        wps = []
        for room in self.plan.rooms:
            if room is self.waiting_room:
                continue
            sp = self.space(room)
            taken = []
            for (x0, z0, x1, z1) in self.plan.room_rects_m(room):
                p = sp.nearest_reachable(((x0 + x1) / 2, (z0 + z1) / 2))
                if p is None:
                    continue
                if any(math.dist(p, q) < 3.0 for q in taken):
                    continue
                taken.append(p)
                wps.append(self.root["WayPoints"].child(f"WP_{len(wps) + 1:03d}",
                                                        position=(p[0], 0, p[1])))
        return wps

    def _enemy_point(self):
        """Where enemies first appear: the room farthest from the players' start."""
        if self.enemy_point is None:
            rooms = [r for r in self.plan.rooms if r is not self.waiting_room]
            far = self.spread_rooms(rooms, 1, [(a.position[0], a.position[2])
                                               for a in self.spawn_areas])[0]
            p = self.space(far).floor_spot(self.rng, 0.3)
            self.enemy_point = self.root["Areas"].child("EnemySpawnPoint",
                                                        position=(p[0], 0, p[1]))

    def _level_objects(self, way_points):
        lv = self.root["Level"]
        reg = {
            "wayPoints": [w.at() for w in way_points],
            "SpawnAreas": [a.at() for a in self.spawn_areas],
            "WaitingArea": self.waiting_area.at(),
            "EnemyRespawnArea": [a.at() for a in self.enemy_areas],
            "enemySpawnPoint": self.enemy_point.at(),
            "enableEnemies": True,
        }
        for field in ("NotiText", "weaponUI", "stoneUI", "hideMenu", "GameOverUi", "ammoText",
                      "stoneText", "inventoryText", "helpMsgTxt", "_dangerIndicator"):
            reg[field] = hud_path(field)
        cam = self.root["MainCamera"]
        aim = cam.child("Aim", position=(0, 0, 10))
        reg["aimTransform"] = aim.at()
        music = lv.child("Music")
        music.comp("AudioSource", clip=self.music, loop=True, volume=0.4, playOnAwake=True)
        reg["musicSrc"] = music.at()
        lv.child("Registry").comp("ReferenceHolder", **reg)
        queue = lv.child("Queue")
        queue.comp("NetworkView", viewId=QUEUE_VIEW_ID)
        queue.comp("QueueManager", waitText=hud_path("waitText"),
                   flashPanel=hud_path("flashPanel"), countText=hud_path("countText"))
        lv.child("SceneHandler", position=(0, 1, 0)).comp("SceneHandler", objsToInstantiate=[])
        lv.child("Readiness").comp("ReadyOnSceneLoaded")
        lv.child("AvatarSpawner").comp("AvatarSpawner", avatarTemplate="PlayerAvatar")
        lv.child("Chat").comp("RoomChat")
        doors.controller(lv, self.door_leaves, self.drawer_leaves)
        wx, _, wz = self.waiting_area.position
        cam.position = (wx, 1.6, wz)
        cam.tag = "MainCamera"
        cam.comp("Camera", fieldOfView=65, nearClipPlane=0.05, farClipPlane=200)
        cam.comp("AudioListener")
        cam.comp("CameraController", anchorOffset=[0, 1.6, 0])
        # The thumb that looks: the screen right of the stick.
        cam.comp("TouchLookArea", areaMin=[0.35, 0], areaMax=[1, 1], sensitivity=0.15)

    def _item_views(self):
        view = FIRST_ITEM_VIEW_ID
        for mark in self.root["Marks"].children:
            if re.sub(r"_\d+$", "", mark.name) not in NETWORKED_ITEMS:
                continue
            if view > LAST_SCENE_VIEW_ID:
                raise ValueError(f"{self.name}: more networked items than scene view ids")
            mark.comp("NetworkView", viewId=view)
            view += 1

    def scene(self):
        leveltable.check(self)
        make_items(self)
        weapons.make_weapons(self)
        make_traps(self)
        machines.make(self)
        self._item_views()
        self._geometry()
        self._lamps()
        self._exits()
        exits.make(self)
        self._doors()
        machines.keyboard(self)
        way_points = self._way_points()
        self.extra.append(monsters.spawn_points(way_points))
        monsters.spawners(self.root["Marks"])
        kitten_points = creatures.make(self, way_points)
        if kitten_points is not None:
            self.extra.append(kitten_points)
        self._enemy_point()
        self._level_objects(way_points)
        objects = [self.root[n] for n in ("Level", "MainCamera")]
        objects.append(Obj(HUD_INSTANCE, template=HUD))
        objects += [self.root[n] for n in ("Geometry", "Lights", "Hide", "Areas", "WayPoints",
                                           "Exits", "ExitWalls", "Marks")]
        objects += self.extra
        return scene_text(self.name, objects, {"navigation": NAV_SETTINGS})


def yaw_into(plan, room, edge):
    """Yaw that faces from an edge of the room into the room."""
    a, _ = plan.edge_cells(edge)
    nx, nz = plan.edge_normal(edge)
    sign = -1 if plan.at(*a) == room.id else 1
    return yaw_facing(nx * sign, nz * sign)


__all__ = ["Level", "box", "along", "yaw_into", "DOOR_H", "WALL_GAP"]
