"""Hinged doors and sliding drawers: what stands at the `Door_N` and `Drawer_N` marks, and
the level's `DoorsController` that numbers them.

A door mark sits in the middle of its opening, turned with the wall, with the
`NavMeshGate` over the opening's ground. Below it:

- `Door`, the leaf: hinged at the opening's left edge, tagged "Door" (what a tap looks
  for), with its `DoorHandler`, its solid box, its sound source and its outline;
  `Door/Trigger`, the volume in which an enemy opens it and an "Outliner" lights it (on
  "Ignore Raycast", so that it never stands in front of a tap); `Door/Portal`, its
  occlusion portal.

A drawer mark sits in its piece of furniture, turned with it (local +z out of the front).
Below it `Drawer`, tagged "Drawer", with its `DrawerHandler`, a front a little proud of
the piece (the tap hits the drawer, not the piece), its sound source, outline and trigger,
and `Drawer/Items`: the empty place on the drawer's floor where the items of the drawer
go, children of it so that they slide out with it (15 cm past the front when open).
"""

import re

DOOR_T = 0.06       # thickness of a door leaf
DOOR_GAP = 0.02     # kept free around the leaf in its opening
DRAWER_SLIDE = 0.4  # a drawer's slide: its middle comes out to 0.15 m past the front
DRAWER_H = 0.2
# Sounds, by name in the level's audio table.
DOOR_CLIPS = {"doorOpen": "DoorOpen", "doorClose": "DoorClose", "doorLocked": "DoorLocked"}
DRAWER_CLIPS = {"drawerOpen": "DrawerOpen", "drawerClose": "DrawerClose"}
# Door kinds by the mark's name; any other door opens for everybody.
KINDS = {"Door_Red": "RedDoor", "Door_Blue": "BlueDoor", "Door_Green": "GreenDoor",
         "Door_Iron": "IronDoor", "OfficeDoor": "Closed", "Door_Switch": "Closed"}
MATERIALS = {"RedDoor": "RedDoor", "BlueDoor": "BlueDoor", "GreenDoor": "GreenDoor",
             "IronDoor": "IronDoor"}


def hinged(name):
    """Whether a door mark gets a hinged door a tap opens (the keyboard doors and the main
    gate are worked from a keyboard instead: `by_keyboard`)."""
    return not name.startswith("KeyboardDoor") and name != "MainGate"


def by_keyboard(mark, width, height, theme):
    """What a player with a keyboard opens at a door mark hinged() leaves out: the main gate
    (two halves that part, of the theme's gate material), or a door that swings."""
    if mark.name == "MainGate":
        main_gate(mark, width, height, theme.Gate)
    else:
        keyboard_door(mark, width, height)


def keyboard_door(mark, width, height):
    """A leaf hinged at the opening's left edge, which E swings open a quarter turn away
    from the mark's front; on this device only, and no nav gate: enemies pass it."""
    w, h = width - 2 * DOOR_GAP, height - DOOR_GAP
    leaf = mark.child("Leaf", position=(-w / 2, 0, 0))
    size, center = [w, h, DOOR_T], [w / 2, h / 2, 0]
    leaf.comp("BoxCollider", size=size, center=center)
    leaf.comp("Renderer", size=size, center=center, material="Door")
    leaf.comp("Door", doorOpenSound="DoorOpen", doorCloseSound="DoorClose")
    return leaf


GATE_T = 0.12  # thickness of the gate's halves


def main_gate(mark, width, height, material):
    """Two halves across the opening, each half its height: E at either flips the gate's
    animator's "open", and the halves part (the lower one into the ground, the upper one
    into the lintel)."""
    half = height / 2
    size = [width, half - DOOR_GAP, GATE_T]
    halves = {}
    for name, y in (("Maingate_Lower", half / 2), ("MainGate_Upper", half * 1.5)):
        part = mark.child(name, position=(0, y, 0))
        part.comp("BoxCollider", size=size)
        part.comp("Renderer", size=size, material=material)
        halves[name] = part
    mark.comp("Animator", parameters=[{"name": "open", "type": "Bool"}])
    _sound(mark.child("Sound", position=(0, half, 0)))
    mark.comp("MainGate", openSound="DoorOpen", closeSound="DoorClose")
    mark.comp("GateLeaves", lower=halves["Maingate_Lower"].at(),
              upper=halves["MainGate_Upper"].at(), travel=half)


def kind_of(name):
    return KINDS.get(name, KINDS.get(re.sub(r"_\d+$", "", name), "Open"))


def _trigger(parent, center, size):
    trig = parent.child("Trigger", layer="Ignore Raycast")
    trig.comp("BoxCollider", isTrigger=True, center=list(center), size=list(size))
    trig.comp("DoorTrigger")
    return trig


def _sound(obj):
    obj.comp("AudioSource", spatialBlend=1, minDistance=1, maxDistance=20)


GATE_DEPTH = 0.8    # the nav gate reaches this far across the wall, both sides together


def door(mark, width, height):
    """The leaf of a hinged door in its opening, and the nav gate under it (what agents may
    cross follows the door); returns the object with the DoorHandler."""
    kind = kind_of(mark.name)
    mark.comp("NavMeshGate", center=[0, 0.9, 0], size=[width, 2.0, GATE_DEPTH])
    w, h = width - 2 * DOOR_GAP, height - DOOR_GAP
    leaf = mark.child("Door", position=(-w / 2, 0, 0), tag="Door")
    size, center = [w, h, DOOR_T], [w / 2, h / 2, 0]
    leaf.comp("BoxCollider", size=size, center=center)
    leaf.comp("Renderer", size=size, center=center, material=MATERIALS.get(kind, "Door"))
    leaf.comp("DoorHandler", doorType=kind, IsDoor=True, CanCloseDoor=True, **DOOR_CLIPS)
    _sound(leaf)
    leaf.comp("Outline", outlineColor="#FFD700", outlineWidth=4)
    _trigger(leaf, (w / 2, 1.0, 0), (w, 2.0, 2.0))
    leaf.child("Portal").comp("OcclusionPortal", open=False)
    return leaf


def drawer(mark, width):
    """A drawer in its piece; returns the object with the DrawerHandler."""
    d = mark.child("Drawer", tag="Drawer")
    front = [width, DRAWER_H, 0.04]
    d.comp("BoxCollider", size=front, center=[0, 0, 0.26])
    d.comp("Renderer", size=front, center=[0, 0, 0.26], material="Drawer")
    d.comp("DrawerHandler", targetPos=DRAWER_SLIDE, CanClosedrawer=True, **DRAWER_CLIPS)
    _sound(d)
    d.comp("Outline", outlineColor="#FFD700", outlineWidth=4)
    _trigger(d, (0, 0, 0.6), (width + 0.4, 1.2, 1.2))
    d.child("Items", position=(0, -DRAWER_H / 2 + 0.02, 0))
    return d


def items_place(mark):
    """Where the items of the drawer at a drawer mark go (the mark itself if it has none)."""
    for d in mark.children:
        if d.name == "Drawer":
            return d.find("Items")
    return mark


def controller(parent, doors, drawers):
    """The level's DoorsController: every door (each a real door, told to newcomers) and
    every drawer, in mark order."""
    paths = [d.at() for d in doors]
    parent.child("Doors").comp("DoorsController", doors=paths, realDoors=list(paths),
                               drawers=[d.at() for d in drawers])
