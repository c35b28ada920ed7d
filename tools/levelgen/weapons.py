"""Firearms, their ammunition and thrown stones: the pick-ups at the levels' weapon and
ammunition marks, the templates of a dropped weapon (a room object any player can take)
and of a thrown stone, the avatar's inventory with its throw point, and the display's
throw, drop and fire buttons (on-screen keys M, T and F).
"""

import items
from materials import lit
from sceneio import Obj

# Mark prefix (and item kind) -> size of the box seen. Weapons are taken for everybody (a
# scene view each, NETWORKED_ITEMS in level.py); ammunition is each player's own.
WEAPONS = {
    "Pistol": (0.22, 0.14, 0.05),
    "AssaultRifle": (0.75, 0.2, 0.07),
    "Shotgun": (0.85, 0.14, 0.08),
}
AMMO = {
    "PistolAmmo": (0.12, 0.08, 0.08),
    "AssaultRifleAmmo": (0.16, 0.1, 0.08),
    "ShotgunAmmo": (0.14, 0.08, 0.08),
}
MATERIALS = {
    "Pistol": lit("#2A2C30"),
    "AssaultRifle": lit("#3A3428"),
    "Shotgun": lit("#5A3A22"),
    "PistolAmmo": lit("#B08A30"),
    "AssaultRifleAmmo": lit("#8A7A40"),
    "ShotgunAmmo": lit("#A02A20"),
}
# The kit's item types: weapon, its rounds, clip, seconds between shots, seconds to reload,
# damage of a shot (a monster has 120 health).
FIREARMS = [("Pistol", "PistolAmmo", 11, 0.25, 1.5, 20),
            ("AssaultRifle", "AssaultRifleAmmo", 30, 0.1, 2.0, 15),
            ("Shotgun", "ShotgunAmmo", 2, 0.8, 2.2, 60)]
RANGE = 60  # metres a shot reaches
STONE = "ThrownStone"
STONE_RADIUS = 0.07
STONE_MASS = 0.2  # kg: the throw's impulse of 3 sends it off at 15 m/s
# Where a thrown stone starts, from the avatar's feet: by the right shoulder, clear of the
# body's capsule (radius 0.4).
THROW_POINT = (0.2, 1.45, 0.55)
# The display's buttons and the keys they hold.
KEYS = {"StoneUI/ThrowButton": "M", "WeaponUI/DropButton": "T", "WeaponUI/FireButton": "F"}


def _prefix(name):
    return items._prefix(name)


def item_types():
    """The avatar inventory's weapons (one slot: one held at a time) and their rounds."""
    types = []
    for (weapon, ammo, clip, interval, reload, damage) in FIREARMS:
        types.append({"name": weapon, "slotted": True, "capacity": 1, "equipDuration": 0.4,
                      "actions": [{"name": "Fire", "ammunitionType": ammo, "clipSize": clip,
                                   "useInterval": interval, "reloadDuration": reload,
                                   "damage": damage, "range": RANGE}]})
    return types + [{"name": ammo} for (_, ammo, *_rest) in FIREARMS]


def make_weapons(level):
    """Turns the weapon and ammunition marks of a level into pick-ups (before the scene views
    are given)."""
    for mark in level.root["Marks"].children:
        kind = _prefix(mark.name)
        size = WEAPONS.get(kind) or AMMO.get(kind)
        if size:
            items._item(mark, "Interactable", kind, size, kind)


def _dropped(kind):
    """What a dropped weapon becomes: a pick-up of the room, on the floor where it fell."""
    root = Obj(kind)
    root.template_root = True
    root.comp("NetworkView")
    items._item(root, "Interactable", kind, WEAPONS[kind], kind)
    return root


def _stone():
    """A thrown stone: a small ball each peer throws and simulates on its own. It is on the
    layer taps never hit, so nobody picks a stone out of the air."""
    root = Obj(STONE, tag="Stone", layer="Ignore Raycast")
    root.template_root = True
    root.comp("SphereCollider", radius=STONE_RADIUS)
    root.comp("Rigidbody", mass=STONE_MASS, drag=0.05)
    root.comp("Renderer", size=[STONE_RADIUS * 2] * 3, material="Stone", castShadows=False)
    root.comp("ThrowHitManager")
    return root


def templates(template_text):
    out = {f"{kind}.json": template_text(kind, _dropped(kind)) for kind in WEAPONS}
    out[f"{STONE}.json"] = template_text(STONE, _stone())
    return out


def arm(avatar):
    """The avatar's weapons and stones (before its SyncPlayer, whose leave on pause must come
    after the weapon has been left in the room)."""
    throw = avatar.child("ThrowPoint", position=THROW_POINT)
    held = avatar.child("Weapons", active=False)
    refs = {kind: held.child(kind).at() for kind in WEAPONS}
    avatar.comp("InventoryManager", throwTransform=throw.at(), stoneTemplate=STONE,
                throwSound="StoneThrow", dropAudio="WeaponDrop", **refs)


def controls(canvas):
    """The throw, drop and fire buttons hold their keys while pressed: each is a key button
    instead of a plain one (a press goes to one control of an object)."""
    for path, key in KEYS.items():
        node = canvas
        for part in path.split("/"):
            node = node.find(part)
        node.components = [c for c in node.components if c["type"] != "Button"]
        node.comp("TouchKeyButton", key=key)


__all__ = ["make_weapons", "templates", "arm", "controls", "item_types", "MATERIALS"]
