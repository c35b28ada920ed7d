"""Level0, Level!, ElectricalStation, AbandonedOffice and CaveSystem."""

import random

import leveltable

from furniture import Piece
from common import (Level, area_in, choose_exits, everyday_marks, furnish_all, rooms_of, scatter,
                    spread_areas, wait_door)
from level import box
from materials import THEMES
from plan import Plan
from space import box_rect

ROOM_SIZES = [(1, 1, 3), (2, 1, 3), (1, 2, 3), (2, 2, 3), (3, 1, 1), (1, 3, 1), (3, 2, 1), (2, 3, 1)]


def level0():
    """About 100 m by 100 m of yellow rooms: small rooms, pillared halls, a few offices."""
    rng = random.Random(1001)
    p = Plan(20, 20, 5.0, 3.0, THEMES["Level0"])
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2, lamps=True)
    for k, (i, j) in enumerate(((5, 6), (12, 3), (3, 13), (13, 12), (8, 9))):
        p.add_room(f"Hall_{k + 1}", "hall", i, j, 3, 3)
    for k, (i, j) in enumerate(((16, 17), (9, 16), (17, 6))):
        p.add_room(f"Office_{k + 1}", "office", i, j, 2, 2, wall=p.theme.WallDark, priority=1)
    p.partition(rng, ROOM_SIZES, "room", "Room")
    p.connect(rng, loops=0.45, door_share=0.3, skip=[waiting])
    wait_door(p, rng, waiting)
    exits = choose_exits(p, rng, leveltable.exits("Level0"), [p.cell_center(1, 1)])
    lv = Level("Level0", p, 1002, waiting, exits)
    lv.waiting()
    # Players start far from the exit the room opens: spawn area i goes with exit i.
    for e in exits:
        area_in(lv, lv.spawn_area, lv.spread_rooms(rooms_of(lv, "hall", "room"), 6,
                                                   [p.edge_center(e)]), 3, 3)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "hall", "room"), 4,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    furnish_all(lv, {})
    rooms = rooms_of(lv)
    everyday_marks(lv, rooms, stones=10, coins=16, enemies=leveltable.enemies("Level0"))
    scatter(lv, "JunkSpawner", 10, rooms)
    scatter(lv, "JawTrap", 8, rooms_of(lv, "room"))
    return lv.scene()


def level1():
    """Concrete corridors with 22 exits, an endless staircase and flickering lights."""
    rng = random.Random(2001)
    p = Plan(16, 16, 4.0, 3.5, THEMES["Level!"])
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    stairs = p.add_room("Stairwell", "stairs", 7, 6, 2, 3, lamps=True)
    for k, (i, j) in enumerate(((3, 10), (11, 3), (12, 11), (3, 4))):
        p.add_room(f"Junction_{k + 1}", "junction", i, j, 2, 2)
    sizes = [(1, 3, 3), (1, 4, 3), (1, 5, 2), (3, 1, 3), (4, 1, 3), (5, 1, 2), (1, 2, 1), (2, 1, 1)]
    p.partition(rng, sizes, "corridor", "Corridor")
    p.connect(rng, loops=0.3, door_share=0.15, skip=[waiting])
    wait_door(p, rng, waiting)
    exits = choose_exits(p, rng, leveltable.exits("Level!"), [p.cell_center(1, 1)])
    lv = Level("Level!", p, 2002, waiting, exits)
    lv.waiting(3, 3)
    big = rooms_of(lv, "junction")
    area_in(lv, lv.spawn_area, lv.spread_rooms(big, len(big), [p.cell_center(1, 1)]), 3, 3)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "junction", "corridor"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    lv.flicker = {r.id for r in rng.sample(rooms_of(lv, "corridor"), 8)}
    staircase(lv, stairs)
    furnish_all(lv, {})
    rooms = rooms_of(lv)
    everyday_marks(lv, rooms, stones=8, coins=12, enemies=leveltable.enemies("Level!"))
    return lv.scene()


def staircase(lv, room):
    """A flight of steps up to a landing against the stairwell's back wall, with the marks
    where the endless staircase is triggered at its foot and on its landing."""
    x0, z0, x1, z1 = lv.space(room).bounds
    stairs = lv.root["Geometry"].child("Stairs")
    width, rise, run, count = 1.6, 0.2, 0.4, 6
    x = x0 + 0.1 + 0.05 + width / 2
    z_start = z1 - 0.1 - 0.05 - 2.0 - count * run
    for k in range(count):
        top = rise * (k + 1)
        z = z_start + (k + 0.5) * run
        box(stairs.numbered("Step", position=(x, top / 2, z), static=True),
            (width, top, run), lv.theme.Stair)
    landing_z = z1 - 0.15 - 1.0
    box(stairs.child("Landing", position=(x, rise * count / 2, landing_z), static=True),
        (width, rise * count, 2.0), lv.theme.Stair)
    foot = box_rect((x, (z_start + z1) / 2 - 0.4), width + 0.1, z1 - z_start + 0.8)
    lv.space(room).place(foot, "Stairs")
    lv.mark("StairTrigger_Lower", x, 0, z_start - 0.8).comp(
        "BoxCollider", isTrigger=True, size=[width, 2, 0.6], center=[0, 1, 0])
    lv.mark("StairTrigger_Upper", x, rise * count, landing_z).comp(
        "BoxCollider", isTrigger=True, size=[width, 2, 0.6], center=[0, 1, 0])


def electrical_station():
    """A power station: a turbine hall of transformers, a control room, the generator and
    fuse rooms, storage, and the yard gate."""
    rng = random.Random(3001)
    t = THEMES["ElectricalStation"]
    p = Plan(14, 12, 5.0, 4.0, t)
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    hall = p.add_room("TurbineHall", "hall", 4, 3, 6, 4, priority=1)
    control = p.add_room("ControlRoom", "control", 10, 8, 3, 2, floor=t.Panel, priority=1)
    generator = p.add_room("GeneratorRoom", "storage", 0, 8, 3, 3)
    fuses = p.add_room("FuseRoom", "control", 11, 0, 3, 2)
    yard = p.add_room("Yard", "yard", 5, 9, 4, 3, lamps=True)
    p.partition(rng, [(1, 3, 2), (3, 1, 2), (2, 2, 2), (2, 1, 1), (1, 2, 1)], "storage", "Storage")
    for r in p.rooms:
        if r.kind == "storage" and r.name.startswith("Storage") and len(r.cells) <= 3:
            r.kind = "corridor"
    p.connect(rng, loops=0.35, door_share=0.55, skip=[waiting])
    wait_door(p, rng, waiting)
    exits = choose_exits(p, rng, leveltable.exits("ElectricalStation"), [p.cell_center(1, 1)])
    lv = Level("ElectricalStation", p, 3002, waiting, exits)
    lv.waiting()
    area_in(lv, lv.spawn_area, [hall, yard] + rooms_of(lv, "storage"), 3.5, 3.5)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "storage", "corridor", "hall"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    # The yard gate, opened from a keyboard, in the first of the yard's doorways.
    gate_edges = [e for (e, _n) in p.room_edges(yard) if p.openings.get(e) and
                  p.openings[e].kind == "door"]
    lv.door_names[gate_edges[0]] = "MainGate"
    lv.wall_mark("FuseBox", fuses)
    lv.wall_mark("ScannerLight", control, y=2.2)
    switch_rooms = lv.spread_rooms(rooms_of(lv, "storage", "corridor"), 3, [])
    door_edges = [e for e, op in sorted(p.openings.items()) if op.kind == "door"]
    for k, room in enumerate(switch_rooms):
        lv.wall_mark(f"ElectricalSwitch_{k + 1}", room)
        lv.door_names[door_edges[k]] = f"Door_Switch_{k + 1}"
    for k, e in enumerate(door_edges[3:5]):
        lv.door_names[e] = f"KeyboardDoor_{k + 1}"
    furnish_all(lv, {"yard": "storage"})
    lv.floor_mark("Generator", generator, half=0.9)
    rooms = rooms_of(lv)
    scatter(lv, "Fuse", 3, [r for r in rooms if r not in (fuses, hall)], y=0.05, half=0.25)
    lv.floor_mark("Fuel", lv.spread_rooms(rooms, 1, [lv.space(generator).center()])[0], y=0.05)
    everyday_marks(lv, rooms, stones=8, coins=12, enemies=leveltable.enemies("ElectricalStation"))
    return lv.scene()


def abandoned_office():
    """An office floor: open-plan cubicles, manager offices, meeting rooms, a break room,
    toilets, a server room and the lobby with the keypad of the way out."""
    rng = random.Random(4001)
    t = THEMES["AbandonedOffice"]
    p = Plan(12, 10, 5.0, 3.2, t)
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    lobby = p.add_room("Lobby", "lobby", 5, 0, 3, 2, floor=t.Tile, priority=1)
    open_plan = p.add_room("OpenPlan", "open", 3, 3, 5, 4)
    office1 = p.add_room("ManagerOffice_1", "office", 9, 7, 3, 3, priority=1)
    office2 = p.add_room("ManagerOffice_2", "office", 0, 7, 3, 3, priority=1)
    p.add_room("Meeting_1", "meeting", 9, 3, 3, 2)
    p.add_room("BreakRoom", "break", 4, 8, 2, 2, floor=t.Tile)
    p.add_room("Toilets", "toilet", 10, 0, 2, 2, floor=t.Tile, wall=t.Tile, priority=2)
    p.add_room("ServerRoom", "server", 0, 4, 2, 2)
    p.partition(rng, [(1, 2, 2), (2, 1, 2), (1, 3, 1), (3, 1, 1), (1, 1, 1)], "hall", "Corridor")
    p.connect(rng, loops=0.3, door_share=0.7, skip=[waiting])
    wait_door(p, rng, waiting)
    lv = Level("AbandonedOffice", p, 4002, waiting)
    lv.waiting()
    area_in(lv, lv.spawn_area, [open_plan, lobby], 3.5, 3.5)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "hall", "meeting", "office"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    # The two manager offices' doors open from buttons and wall triggers.
    for k, office in enumerate((office1, office2)):
        edge = next(op.edge for op in p.openings_of(office) if op.kind in ("door", "arch"))
        p.openings[edge].kind = "door"
        lv.door_names[edge] = f"OfficeDoor_{k + 1}"
    for k, room in enumerate(lv.spread_rooms(rooms_of(lv, "hall", "meeting"), 2, [])):
        lv.wall_mark(f"Button_{k + 1}", room)
    for k, room in enumerate(lv.spread_rooms(rooms_of(lv, "hall", "break", "toilet", "server"), 3,
                                             [])):
        lv.wall_mark(f"WallTrigger_{k + 1}", room, y=1.6)
    keypad = lv.wall_mark("Keypad", lobby)
    keypad.comp("BoxCollider", isTrigger=True, size=[1.6, 2, 1.6], center=[0, -0.3, 0.8])
    keypad.child("KeypadScreen", active=False)
    desk = Piece("Cubicle", 1.6, 1.2, 1.4, t.Cubicle, wall=False, drawers=1, top=True,
                 parts=((0, 1.25, -0.6, 1.6, 0.5, 0.06, t.Glass),))
    lv.furnish_rows(open_plan, desk, gap=0.2, aisle=1.6)
    furnish_all(lv, {})
    digit_rooms = lv.spread_rooms(rooms_of(lv, "office", "meeting", "break", "server"), 3,
                                  [lv.space(lobby).center()])
    for k, room in enumerate(digit_rooms):
        lv.wall_mark(f"CodeDigit_{k}", room, y=1.8)
    rooms = rooms_of(lv)
    for weapon, room in zip(("Pistol", "AssaultRifle", "Shotgun"),
                            lv.spread_rooms(rooms_of(lv, "office", "server", "meeting"), 3, [])):
        lv.floor_mark(weapon, room, y=0.1, half=0.4)
    for ammo, count in (("PistolAmmo", 4), ("AssaultRifleAmmo", 3), ("ShotgunAmmo", 3),
                        ("MedKit", 4), ("Battery", 5)):
        scatter(lv, ammo, count, rooms, y=0.1, half=0.25)
    everyday_marks(lv, rooms, stones=8, coins=12, enemies=leveltable.enemies("AbandonedOffice"))
    return lv.scene()


def cave_system():
    """Caves: irregular chambers of rock joined by narrow ways, a miners' camp, planks that
    a crowbar removes and an iron gate."""
    rng = random.Random(5001)
    t = THEMES["CaveSystem"]
    p = Plan(14, 14, 5.0, 3.6, t)
    # Solid rock where no chamber is.
    for (i, j) in [(i, j) for i in range(14) for j in range(14)]:
        if (i, j) not in ((0, 0), (1, 0), (0, 1), (1, 1)) and rng.random() < 0.16:
            p.voids.add((i, j))
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2, wall=t.Rock)
    for k, (i, j) in enumerate(((6, 6), (10, 2), (2, 9))):
        for c in [(i + a, j + b) for a in range(3) for b in range(3)]:
            p.voids.discard(c)
        p.add_room(f"Chamber_{k + 1}", "cave", i, j, 3, 3)
    for c in [(10 + a, 10 + b) for a in range(3) for b in range(2)]:
        p.voids.discard(c)
    camp = p.add_room("MinersCamp", "camp", 10, 10, 3, 2, floor=t.Wood)
    p.partition(rng, [(1, 1, 3), (2, 1, 3), (1, 2, 3), (2, 2, 2)], "cave", "Cave")
    p.prune(waiting)
    p.connect(rng, loops=0.25, door_share=0.1, skip=[waiting])
    wait_door(p, rng, waiting)
    exits = choose_exits(p, rng, leveltable.exits("CaveSystem"), [p.cell_center(1, 1)])
    lv = Level("CaveSystem", p, 5002, waiting, exits)
    lv.lamp_spacing = 3
    lv.waiting()
    area_in(lv, lv.spawn_area, [r for r in rooms_of(lv, "cave") if r.name.startswith("Chamber")],
            3.5, 3.5)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "cave"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    arches = [e for e, op in sorted(p.openings.items()) if op.kind == "arch"]
    for k, e in enumerate(rng.sample(arches, 3)):
        x, z = p.edge_center(e)
        lv.mark(f"WoodenPlanks_{k + 1}", x, 0, z, 0 if e[0] == "x" else 90)
    doors = [e for e, op in sorted(p.openings.items()) if op.kind == "door"]
    gate = doors[0] if doors else arches[-1]
    p.openings[gate].kind = "door"
    lv.door_names[gate] = "Door_Iron"
    furnish_all(lv, {})
    rooms = rooms_of(lv)
    lv.floor_mark("CrowBar", camp, y=0.05)
    key = lv.floor_mark("Key_Iron", lv.spread_rooms(rooms_of(lv, "cave"), 1,
                                                    [lv.space(camp).center()])[0], y=0.3)
    key.comp("KeyType", key="IronKey")
    scatter(lv, "FallingProp", 4, rooms_of(lv, "cave"), y=3.2, half=0.5)
    everyday_marks(lv, rooms, stones=10, coins=12, enemies=leveltable.enemies("CaveSystem"))
    return lv.scene()
