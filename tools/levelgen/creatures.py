"""The kitten's house and the party hall's hazards, made at their marks: the kitten's
spawner (`EnemySpawner_Kitty`) with the "GameController" points near the way points where
the kitten appears, the toys' spawner (`ToySpawner`) over the `ToyPoint_N` marks, the
wooden barriers (`Barrier_N`, in archways) that burst when a monster walks into them, and
the alarms (`Alarm_N`) that sound when tapped; the kitten, toy and splinter templates."""

import re

from items import opening_at
from materials import glow, lit
from monsters import SPAWN_POINT_LAYER, spawn_points
from sceneio import Obj

KITTEN = "Kitten"
TOYS = ("ToyBall", "ToyBlock")
KITTEN_POINT_TAG = "GameController"
KITTEN_SEARCH_RADIUS = 40
SPLINTERS = "WoodSplinters"
BARRIER_SOUND = "WoodBreak"
BARRIER_DEPTH = 0.6  # of the trigger a monster walks into, metres
OUTLINE = {"outlineColor": "#FFD700", "outlineWidth": 4}

MATERIALS = {
    "KittenFur": lit("#B8865A"),
    "KittenEyes": glow("#60FF60", 3.0),
    "ToyRed": lit("#D83A3A"),
    "ToyBlue": lit("#3A6AD8"),
    "BarrierWood": lit("#8A5A2E"),
    "Splinter": lit("#C08A50"),
    "AlarmRed": glow("#FF2020", 1.5),
}


def _prefix(name):
    return re.sub(r"_\d+$", "", name)


def kitten():
    root = Obj(KITTEN)
    root.template_root = True
    root.comp("NetworkView")
    root.comp("Kitty")
    root.comp("CapsuleCollider", isTrigger=True, radius=0.3, height=0.5, center=[0, 0.25, 0])
    body = root.child("Body")
    body.comp("Renderer", center=[0, 0.18, 0], size=[0.3, 0.3, 0.6], material="KittenFur")
    head = root.child("Head", position=(0, 0.38, 0.3))
    head.comp("Renderer", size=[0.22, 0.2, 0.2], material="KittenFur")
    for side in (-1, 1):
        head.child("EyeL" if side < 0 else "EyeR", position=(side * 0.05, 0.03, 0.1)) \
            .comp("Renderer", size=[0.04, 0.03, 0.01], material="KittenEyes")
    return root


def toy(name, size, material):
    """A toy players collect ("Toy" counts up for the room) and bring to the kitty."""
    root = Obj(name, tag="Collectable")
    root.template_root = True
    root.comp("NetworkView")
    root.comp("BoxCollider", isTrigger=True, size=[0.3, 0.3, 0.3], center=[0, 0.15, 0])
    root.comp("Renderer", size=list(size), center=[0, size[1] / 2, 0], material=material,
              castShadows=False)
    root.comp("PickUpItem", item="Toy")
    root.comp("KittyToy")
    root.comp("Outline", **OUTLINE)
    return root


def splinters():
    root = Obj(SPLINTERS)
    root.template_root = True
    for k, (x, y, z) in enumerate(((-0.3, 0.5, 0), (0.2, 0.9, 0.1), (0.4, 0.3, -0.1),
                                   (-0.1, 1.3, 0.05))):
        root.child(f"Splinter_{k + 1}", position=(x, y, z)) \
            .comp("Renderer", size=[0.25, 0.05, 0.05], material="Splinter", castShadows=False)
    return root


def templates(template_text):
    made = {KITTEN: kitten(), SPLINTERS: splinters(),
            TOYS[0]: toy(TOYS[0], (0.2, 0.2, 0.2), "ToyRed"),
            TOYS[1]: toy(TOYS[1], (0.22, 0.22, 0.22), "ToyBlue")}
    return {f"{name}.json": template_text(name, root) for name, root in made.items()}


def _barrier(level, mark):
    """Planks across the archway at the mark, over a trigger a monster walks into; nothing
    solid, so the way stays open for everybody."""
    opening = opening_at(level, mark)
    w, h = opening.width, opening.height * 0.85
    mark.comp("BoxCollider", isTrigger=True, size=[w, h, BARRIER_DEPTH], center=[0, h / 2, 0])
    mark.comp("TriggerExplosionOnCollision", damageSound=BARRIER_SOUND, woodFX=SPLINTERS)
    for k, y in enumerate((0.35, 0.9, 1.45)):
        mark.child(f"Plank_{k + 1}", position=(0, y, 0)) \
            .comp("Renderer", size=[w, 0.18, 0.05], material="BarrierWood")


def _alarm(mark):
    mark.tag = "Interactable"
    mark.comp("BoxCollider", isTrigger=True, size=[0.3, 0.3, 0.3], center=[0, 0, 0.1])
    mark.comp("Renderer", size=[0.2, 0.2, 0.08], center=[0, 0, 0.04], material="AlarmRed")
    mark.comp("PickUpItem", item="Alarm")
    mark.comp("Outline", **OUTLINE)


def make(level, way_points):
    """What goes at this level's kitten, toy, barrier and alarm marks; the kitten's points
    are returned (None without a kitten spawner) for the scene's top level."""
    marks = level.root["Marks"].children
    toy_points = [m.at() for m in marks if _prefix(m.name) == "ToyPoint"]
    points = None
    for mark in marks:
        kind = _prefix(mark.name)
        if mark.name == "EnemySpawner_Kitty":
            mark.comp("KittyInstantiater", AiToInstantiate=KITTEN,
                      waypointSearchRadius=KITTEN_SEARCH_RADIUS, WayPointMask=[SPAWN_POINT_LAYER])
            # On the floor at each way point: where the kitten may appear.
            points = spawn_points(way_points, "KittenPoints", "KP", KITTEN_POINT_TAG, 0, 0.3)
        elif mark.name == "ToySpawner":
            mark.comp("KittyToyInstantiater", ObjsToInstantiate=list(TOYS), WayPoints=toy_points)
        elif kind == "Barrier":
            _barrier(level, mark)
        elif kind == "Alarm":
            _alarm(mark)
    return points
