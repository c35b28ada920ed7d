"""The things players pick up or take away, made at their marks: keys, the crowbar and the
wooden planks it removes, fuel, fuses, medical kits, batteries, coins and stone piles, and
a coin in some drawers.

Each item is its mark with a tag (which rule a tap follows), a `PickUpItem` naming its
kind, an `Outline` that lights up as a player comes near, a trigger box a tap can hit and
a box to see. Items every player sees already carry a scene view (`NETWORKED_ITEMS` in
`level.py`). The wooden planks are a solid board across the archway at their mark.
"""

import re

import doors
from sceneio import Obj

# mark prefix: (tag, kind, size of the box seen, material)
ITEMS = {
    "Key_Red": ("Key", "RedKey", (0.25, 0.05, 0.1), "RedKey"),
    "Key_Blue": ("Key", "BlueKey", (0.25, 0.05, 0.1), "BlueKey"),
    "Key_Green": ("Key", "GreenKey", (0.25, 0.05, 0.1), "GreenKey"),
    "Key_Iron": ("Key", "IronKey", (0.3, 0.06, 0.12), "IronKey"),
    "CrowBar": ("Key", "CrowBar", (0.7, 0.05, 0.06), "CrowBar"),
    "Fuel": ("Key", "Fuel", (0.3, 0.4, 0.2), "Fuel"),
    "Fuse": ("Collectable", "Fuse", (0.12, 0.2, 0.12), "Fuse"),
    "MedKit": ("Interactable", "MedKit", (0.3, 0.15, 0.2), "MedKit"),
    "Battery": ("Interactable", "Battery", (0.08, 0.15, 0.08), "Battery"),
    "Coin": ("Coin", None, (0.12, 0.03, 0.12), "Coin"),
    "StonePile": ("Stone", None, (0.4, 0.15, 0.4), "Stone"),
}
PLANKS = "WoodenPlanks"
PLANKS_THICKNESS = 0.1
# A tap needs something to hit: no side of the trigger box is shorter than this (metres).
MIN_TAP_SIZE = 0.3
# Every this many drawers holds a coin (the first one of each level included).
DRAWER_COIN_EVERY = 3
OUTLINE = {"outlineColor": "#FFD700", "outlineWidth": 4}


def _prefix(name):
    return re.sub(r"_\d+$", "", name)


def _item(mark, tag, kind, size, material):
    mark.tag = tag
    center = [0, size[1] / 2, 0]
    tap = [max(s, MIN_TAP_SIZE) for s in size]
    mark.comp("BoxCollider", isTrigger=True, size=tap, center=[0, tap[1] / 2, 0])
    mark.comp("Renderer", size=list(size), center=center, material=material, castShadows=False)
    fields = {"item": kind} if kind else {}
    mark.comp("PickUpItem", **fields)
    if tag == "Stone":
        mark.comp("StonePickUpTrigger")
    mark.comp("Outline", **OUTLINE)


def opening_at(level, mark):
    """The opening whose middle is the mark; raises when the mark is in none."""
    x, _, z = mark.position
    opening = None
    for edge, op in level.plan.openings.items():
        cx, cz = level.plan.edge_center(edge)
        if abs(cx - x) < 1e-6 and abs(cz - z) < 1e-6:
            opening = op
    if opening is None:
        raise ValueError(f"{level.name}: {mark.name} is not in an opening")
    return opening


def _planks(level, mark):
    """A board across the opening whose middle is the mark."""
    opening = opening_at(level, mark)
    mark.tag = "Interactable"
    size = [opening.width, opening.height * 0.8, PLANKS_THICKNESS]
    center = [0, size[1] / 2, 0]
    mark.comp("BoxCollider", size=size, center=center)
    mark.comp("Renderer", size=size, center=center, material="WoodenPlanks")
    mark.comp("PickUpItem", item="WoodenPlanks")
    mark.comp("Outline", **OUTLINE)


def _drawer_coins(level):
    """A coin lying in every few drawers: a child of the drawer's place for items, so that it
    slides out with the drawer."""
    drawers = [m for m in level.root["Marks"].children if _prefix(m.name) == "Drawer"]
    for k, drawer in enumerate(drawers):
        if k % DRAWER_COIN_EVERY:
            continue
        coin = doors.items_place(drawer).add(Obj(f"Coin_{drawer.name}", position=(0, 0.02, 0)))
        tag, kind, size, material = ITEMS["Coin"]
        _item(coin, tag, kind, size, material)


def make_items(level):
    """Turns the item marks of a level into items (before the scene views are given)."""
    for mark in list(level.root["Marks"].children):
        prefix = _prefix(mark.name)
        if prefix == PLANKS:
            _planks(level, mark)
        elif prefix in ITEMS:
            _item(mark, *ITEMS[prefix])
    _drawer_coins(level)


__all__ = ["make_items", "ITEMS"]
