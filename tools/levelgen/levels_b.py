"""Poolrooms, LevelFun, KittysHouse, LevelEnd and Tutorial."""

import random

import leveltable

import ui
from furniture import Piece
from common import (Level, area_in, choose_exits, everyday_marks, furnish_all, rooms_of, scatter,
                    spread_areas, wait_door)
from level import box
from materials import THEMES
from plan import Plan
from sceneio import Obj


def open_between(plan, a, b, kind):
    """Opens the middle one of the edges two rooms share."""
    key = (min(a.id, b.id), max(a.id, b.id))
    edges = plan.adjacency()[key]
    return plan.open(edges[len(edges) // 2], kind).edge


def poolrooms():
    """Tiled halls and pools of still water, changing rooms, and three exits."""
    rng = random.Random(6001)
    t = THEMES["Poolrooms"]
    p = Plan(14, 14, 5.0, 3.4, t)
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    pools = [p.add_room(f"PoolHall_{k + 1}", "pool", i, j, w, h, wall=t.TileBlue, priority=1)
             for k, (i, j, w, h) in enumerate(((4, 4, 4, 3), (9, 9, 4, 4), (1, 9, 3, 4),
                                               (10, 1, 3, 3)))]
    p.add_room("ChangingRoom_1", "changing", 0, 3, 2, 2)
    p.add_room("ChangingRoom_2", "changing", 6, 11, 2, 2)
    p.partition(rng, [(1, 2, 2), (2, 1, 2), (2, 2, 2), (1, 3, 1), (3, 1, 1), (3, 3, 1)], "hall",
                "TileHall")
    p.connect(rng, loops=0.4, door_share=0.15, skip=[waiting])
    wait_door(p, rng, waiting)
    exits = choose_exits(p, rng, leveltable.exits("Poolrooms"), [p.cell_center(1, 1)])
    lv = Level("Poolrooms", p, 6002, waiting, exits)
    lv.waiting()
    area_in(lv, lv.spawn_area, lv.spread_rooms(rooms_of(lv, "hall"), 8, [p.edge_center(exits[0])]),
            3.5, 3.5)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "hall", "pool"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    # Still water over the floor of each pool hall: a volume tagged "Water" for the sound of
    # the steps, and its surface.
    water = Obj("Water")
    lv.extra.append(water)
    for k, room in enumerate(pools):
        x0, z0, x1, z1 = lv.space(room).bounds
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        w, d = x1 - x0 - 2.4, z1 - z0 - 2.4
        pool = water.child(f"Pool_{k + 1}", position=(cx, 0.15, cz), tag="Water", layer="Water")
        pool.comp("BoxCollider", isTrigger=True, size=[w, 0.3, d])
        surface = pool.child("Surface", position=(0, -0.08, 0))
        box(surface, (w, 0.04, d), t.Water, collider=False, shadows=False)
    furnish_all(lv, {})
    rooms = rooms_of(lv)
    for zone in scatter(lv, "StaminaZone", 4, rooms_of(lv, "hall", "changing"), half=1.1):
        zone.comp("BoxCollider", isTrigger=True, size=[2, 2, 2], center=[0, 1, 0])
        zone.comp("IncreaseStamina")
    everyday_marks(lv, rooms, stones=8, coins=12, enemies=leveltable.enemies("Poolrooms"))
    return lv.scene()


def level_fun():
    """A party hall with a stage and a bar, kitchens and side rooms behind it; barriers
    that burst, animated lights and alarms."""
    rng = random.Random(7001)
    t = THEMES["LevelFun"]
    p = Plan(12, 12, 5.0, 4.0, t)
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    party = p.add_room("PartyHall", "party", 3, 3, 6, 5, priority=1)
    p.add_room("Kitchen", "kitchen", 9, 3, 3, 2, wall=t.WallAlt, priority=2)
    p.add_room("Arcade", "room", 0, 8, 3, 3, wall=t.WallAlt, priority=2)
    p.partition(rng, [(1, 2, 2), (2, 1, 2), (2, 2, 2), (1, 3, 1), (3, 1, 1)], "room", "Room")
    p.connect(rng, loops=0.35, door_share=0.4, skip=[waiting])
    wait_door(p, rng, waiting)
    exits = choose_exits(p, rng, leveltable.exits("LevelFun"), [p.cell_center(1, 1)])
    lv = Level("LevelFun", p, 7002, waiting, exits)
    lv.waiting()
    lv.flicker = set()
    area_in(lv, lv.spawn_area, [party], 4, 4)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "room", "kitchen"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    x0, z0, x1, z1 = lv.space(party).bounds
    lv.furnish(party, [(Piece("Stage", 4.6, 0.4, 3.0, t.Stage), 2, 2),
                       (Piece("Bar", 3.0, 1.1, 0.8, t.Bar, drawers=2, top=True), 1, 1)])
    lv.furnish_rows(party, Piece("Table", 1.6, 0.75, 1.6, t.Table, wall=False, top=True,
                                 parts=((0, 1.3, 0, 0.4, 0.5, 0.4, t.Balloon),)),
                    gap=2.2, aisle=2.2)
    arches = [e for e, op in sorted(p.openings.items()) if op.kind == "arch"]
    # The hall's own archways first: a monster coming for the players walks through them.
    into_party = [e for e in arches if party.id in (p.at(*c) for c in p.edge_cells(e))]
    others = [e for e in arches if e not in into_party]
    barriers = rng.sample(into_party, min(4, len(into_party)))
    barriers += rng.sample(others, min(4 - len(barriers), len(others)))
    for k, e in enumerate(barriers):
        x, z = p.edge_center(e)
        lv.mark(f"Barrier_{k + 1}", x, 0, z, 0 if e[0] == "x" else 90)
    for k, room in enumerate(lv.spread_rooms(rooms_of(lv, "room", "kitchen"), 3, [])):
        lv.wall_mark(f"Alarm_{k + 1}", room, y=2.0)
    furnish_all(lv, {})
    # Coloured lights over the dance floor, animated later.
    for k in range(6):
        x = x0 + 3 + k * (x1 - x0 - 6) / 5
        lamp = lv.root["Lights"].child(f"PartyLight_{k + 1}", position=(x, 3.5, (z0 + z1) / 2))
        lamp.comp("Light", lightType="Spot", intensity=2.0,
                  color=("#FF4080", "#40C0FF", "#FFD040")[k % 3], range=14, spotAngle=60)
    rooms = rooms_of(lv)
    everyday_marks(lv, rooms, stones=8, coins=14, enemies=leveltable.enemies("LevelFun"))
    return lv.scene()


def kittys_house():
    """A family house: porch, garage, kitchen and dining room, hallway, living room,
    bedrooms, nursery, bathroom, playroom, laundry and study; the kitty and its toys."""
    rng = random.Random(8001)
    t = THEMES["KittysHouse"]
    p = Plan(16, 16, 2.5, 2.8, t)
    waiting = p.add_room("Porch", "waiting", 0, 0, 3, 3, floor=t.Wood)
    layout = [("Garage", "garage", 3, 0, 5, 4, {}), ("Kitchen", "kitchen", 8, 0, 4, 4, {"floor": t.Tile}),
              ("DiningRoom", "dining", 12, 0, 4, 4, {}), ("Hallway", "hall", 0, 4, 16, 2, {}),
              ("LivingRoom", "living", 0, 6, 6, 5, {"floor": t.Carpet}),
              ("Bedroom_1", "bedroom", 6, 6, 4, 4, {"floor": t.Carpet}),
              ("Bathroom", "bath", 10, 6, 2, 3, {"floor": t.Tile, "wall": t.Tile, "priority": 1}),
              ("Bedroom_2", "bedroom", 12, 6, 4, 4, {"floor": t.Carpet}),
              ("Nursery", "bedroom", 6, 10, 4, 3, {"floor": t.Carpet}),
              ("MasterBedroom", "bedroom", 10, 10, 6, 3, {"floor": t.Carpet}),
              ("Playroom", "living", 0, 11, 6, 5, {"floor": t.Carpet}),
              ("Laundry", "bath", 6, 13, 4, 3, {"floor": t.Tile}),
              ("Study", "dining", 10, 13, 6, 3, {})]
    rooms = {}
    for (name, kind, i, j, w, h, kw) in layout:
        rooms[name] = p.add_room(name, kind, i, j, w, h, **kw)
    p.partition(rng, [(2, 1, 1), (1, 1, 1)], "hall", "Closet")
    p.connect(rng, loops=0.15, door_share=0.85, skip=[waiting])
    wait_door(p, rng, waiting)
    lv = Level("KittysHouse", p, 8002, waiting)
    lv.lamp_spacing = 3
    lv.waiting(4, 4)
    area_in(lv, lv.spawn_area, [rooms["LivingRoom"], rooms["Playroom"]], 3, 3)
    spread_areas(lv, lv.enemy_area, [rooms[n] for n in ("Garage", "Kitchen", "MasterBedroom",
                                                         "Study", "DiningRoom")], 3,
                 [a.position[::2] for a in lv.spawn_areas], 2, 2)
    furnish_all(lv, {})
    kitty = lv.floor_mark("Kitty", rooms["LivingRoom"], half=0.6)
    kitty.comp("BoxCollider", isTrigger=True, size=[1.2, 1, 1.2], center=[0, 0.5, 0])
    lv.floor_mark("ToySpawner", rooms["Hallway"], half=0.3)
    scatter(lv, "ToyPoint", 8, rooms_of(lv, "bedroom", "living", "dining", "kitchen", "garage"),
            y=0.1, half=0.3)
    everyday_marks(lv, rooms_of(lv), stones=6, coins=10, enemies=leveltable.enemies("KittysHouse"))
    return lv.scene()


def level_end():
    """White halls around a sealed vault door with the keypad of the end code; its three
    digits are shown in far rooms."""
    rng = random.Random(9001)
    t = THEMES["LevelEnd"]
    p = Plan(10, 10, 5.0, 4.5, t)
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    vault = p.add_room("VaultHall", "hall", 3, 3, 4, 4, priority=1)
    p.partition(rng, [(1, 2, 2), (2, 1, 2), (2, 2, 2), (1, 3, 1), (3, 1, 1)], "room", "Hall")
    p.connect(rng, loops=0.3, door_share=0.5, skip=[waiting])
    wait_door(p, rng, waiting)
    lv = Level("LevelEnd", p, 9002, waiting)
    lv.waiting()
    area_in(lv, lv.spawn_area, [vault], 4, 4)
    spread_areas(lv, lv.enemy_area, rooms_of(lv, "room"), 3,
                 [a.position[::2] for a in lv.spawn_areas], 2.5, 2.5)
    # The vault door: a slab on the hall's far wall, with the keypad beside it.
    x0, z0, x1, z1 = lv.space(vault).bounds
    door = lv.root["Geometry"].find("Details").child(
        "VaultDoor", position=((x0 + x1) / 2, 1.8, z1 - 0.1 - 0.15), static=True)
    box(door, (3.0, 3.6, 0.3), t.BigDoor)
    keypad = lv.mark("Keypad", (x0 + x1) / 2 + 2.3, 1.3, z1 - 0.13, 180)
    keypad.comp("BoxCollider", isTrigger=True, size=[1.6, 2, 1.6], center=[0, -0.3, 0.8])
    keypad.child("KeypadScreen", active=False)
    lv.space(vault).reserve(((x0 + x1) / 2 - 3.5, z1 - 2.0, (x0 + x1) / 2 + 3.5, z1),
                            keep_point=((x0 + x1) / 2 + 2.3, z1 - 1.2))
    furnish_all(lv, {})
    for k, room in enumerate(lv.spread_rooms(rooms_of(lv, "room"), 3, [lv.space(vault).center()])):
        lv.wall_mark(f"CodeDigit_{k}", room, y=1.8)
    everyday_marks(lv, rooms_of(lv), stones=8, coins=12, enemies=leveltable.enemies("LevelEnd"))
    return lv.scene()


def tutorial():
    """The four coloured doors and their keys, the generator and its fuel, the fuse box
    and its fuse, the ID card and the scanner of the elevator, and the hints."""
    t = THEMES["Tutorial"]
    p = Plan(8, 6, 5.0, 3.2, t)
    waiting = p.add_room("WaitingRoom", "waiting", 0, 0, 2, 2)
    start = p.add_room("StartRoom", "room", 2, 0, 2, 2)
    secret = p.add_room("SecretRoom", "secret", 4, 0, 2, 2)
    gen = p.add_room("GeneratorRoom", "room", 6, 0, 2, 2)
    hall = p.add_room("Corridor", "hall", 0, 2, 8, 1)
    red = p.add_room("RedRoom", "bedroom", 0, 3, 2, 3)
    blue = p.add_room("BlueRoom", "room", 2, 3, 2, 3)
    green = p.add_room("GreenRoom", "room", 4, 3, 2, 3)
    lift = p.add_room("ElevatorRoom", "room", 6, 3, 2, 3, wall=t.Elevator, priority=1)
    open_between(p, hall, start, "arch")
    doors = {}
    for room, name in ((red, "Door_Red"), (blue, "Door_Blue"), (green, "Door_Green"),
                       (lift, "Door_Iron"), (secret, "Door_Secret"), (gen, "Door_Generator")):
        doors[open_between(p, hall, room, "door")] = name
    p.open(p.adjacency()[(waiting.id, start.id)][1], "wait")
    lv = Level("Tutorial", p, 10002, waiting)
    lv.door_names = doors
    lv.waiting()
    area_in(lv, lv.spawn_area, [start], 3, 3)
    for room in (gen, blue, green):
        lv.enemy_area(room, 2.5, 2.5)
    lv.wall_mark("FuseBox", gen)
    lv.wall_mark("Scanner", lift)
    furnish_all(lv, {})
    lv.floor_mark("Generator", gen, half=0.9)
    for kind, room in (("Fuel", blue), ("IdCard", green)):
        lv.floor_mark(kind, room, y=0.05, half=0.3)
    # Three fuses fill the box's four slots, which brings its main switch up.
    scatter(lv, "Fuse", 3, [red], y=0.05, half=0.3)
    # The keys lie on the secret room's cabinets.
    tops = lv.pieces(room=secret, top=True)
    for k, (colour, key) in enumerate((("Red", "RedKey"), ("Blue", "BlueKey"),
                                       ("Green", "GreenKey"), ("Iron", "IronKey"))):
        mark = lv.top_mark(f"Key_{colour}", tops[k % len(tops)]) if tops else \
            lv.floor_mark(f"Key_{colour}", secret, y=0.05)
        mark.comp("KeyType", key=key)
    lv.mark("HintManager", 0, 1, 0)
    lift_x, lift_z = lv.space(lift).center()
    car = lv.root["Geometry"].find("Details").child("ElevatorCar",
                                                   position=(lift_x, 1.4, lift_z + 3.5))
    box(car, (2.4, 2.8, 0.2), t.Elevator)
    lv.extra.append(tutorial_screen())
    everyday_marks(lv, rooms_of(lv), stones=4, coins=6, enemies=leveltable.enemies("Tutorial"))
    return lv.scene()


def tutorial_screen():
    """The hint dialog of the tutorial."""
    root = Obj("TutorialUi", layer="UI")
    c = root.add(ui.canvas("Canvas", order=20))
    dialog = ui.panel(c, "TutorialDialog", ((0.5, 0.5), (0.5, 0.5)), size=(1100, 420),
                      color="#101010E8", active=False)
    ui.text(dialog, "secretRoomText", "", ((0, 0.3), (1, 1)), size=(-60, -40), font_size=40)
    ui.button(dialog, "CloseButton", "OK", ((0.5, 0), (0.5, 0)), (0, 80), (260, 90),
              on_click=[{"target": dialog.at(), "method": "GameObject.SetActive", "bool": False}])
    return root
