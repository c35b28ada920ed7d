"""The machines players work by tapping, made at their marks: the fuse box (`FuseBox`, its
four slots and lights, and its main switch `FuseBox/EndTrigger`, which the fourth fuse
switches on and a tap throws: a "Key" of kind FuseBox, so that the thrower takes the room's
"FuseBox"), the generator
(`Generator`), the scanner light (`ScannerLight`) that turns green when the box is full,
the electrical switches (`ElectricalSwitch_N`, each unlocking the door `Door_Switch_N`,
whose lamp above it turns green), the office's push buttons (`Button_N`) and wall
triggers (`WallTrigger_N`) with the `OfficeDoorOpener` of the doors `OfficeDoor_1` and
`OfficeDoor_2`, and the junk spawners (`JunkSpawner_N`) with the junk template.

Each machine a tap works is its mark, tagged "Interactable", with a `PickUpItem` naming
its kind, a trigger box a tap can hit, a box to see and an `Outline`. The fuse box, the
generator and the scanner light carry scene views of their own (from `FIRST_VIEW_ID` on,
in mark order), so that their state reaches every peer and later joiners.
"""

import re

from materials import glow, lit

FIRST_VIEW_ID = 900
OUTLINE = {"outlineColor": "#FFD700", "outlineWidth": 4}
CLICK = "SwitchClick"
GREEN = "GreenMat"
RED = "RedMat"
JUNK = "JunkStone"
# Metres a button goes in when pressed (along its own x, which points into the wall).
BUTTON_TRAVEL = 0.03
LAMP_HEIGHT = 2.3  # a door lamp above its door

MATERIALS = {
    "FuseBoxCase": lit("#4A5058"),
    "GeneratorBody": lit("#C8A020"),
    "SwitchPanel": lit("#3A3E44"),
    "Lever": lit("#202020"),
    "ButtonRed": glow("#C02020", 0.6),
    "ScannerHalo": {"shader": "Lit", "color": "#FF2020", "emissionColor": [1, 0, 0, 1]},
}


def _prefix(name):
    return re.sub(r"_\d+$", "", name)


def _tappable(mark, kind, size, material, center=(0, 0, 0)):
    """The mark as a machine a tap works: tag, kind, a box to hit and one to see."""
    mark.tag = "Interactable"
    tap = [max(s, 0.3) for s in size]
    mark.comp("BoxCollider", isTrigger=True, size=tap, center=list(center))
    mark.comp("Renderer", size=list(size), center=list(center), material=material,
              castShadows=False)
    mark.comp("PickUpItem", item=kind)
    mark.comp("Outline", **OUTLINE)


def _sound(obj, clip=None, loop=False, volume=1.0):
    fields = {"spatialBlend": 1, "minDistance": 1, "maxDistance": 20}
    if clip:
        fields.update(clip=clip, loop=loop, volume=volume)
    obj.comp("AudioSource", **fields)


def _fuse_box(level, mark, views):
    _tappable(mark, "FuseBox", (0.6, 0.8, 0.15), "FuseBoxCase", center=(0, 0, 0.08))
    mark.comp("NetworkView", viewId=views.pop(0))
    fields = {}
    for k in range(1, 5):
        x = -0.21 + (k - 1) * 0.14
        fuse = mark.child(f"Fuse_{k}", position=(x, 0.05, 0.17), active=False)
        fuse.comp("Renderer", size=[0.06, 0.18, 0.06], material="Fuse", castShadows=False)
        lamp = mark.child(f"Light_{k}", position=(x, 0.3, 0.17))
        lamp.comp("Renderer", size=[0.06, 0.06, 0.03], material=RED, castShadows=False)
        fields[f"fuseObject{k}"] = fuse.at()
        fields[f"light{k}"] = lamp.at()
    fields["endTrigger"] = _main_switch(mark).at()
    marks = level.root["Marks"]
    names = [m.name for m in marks.children]
    if "ScannerLight" in names:
        fields["scannerLight"] = marks.find("ScannerLight").at()
    mark.comp("FuseBoxHandler", greenButton=GREEN, **fields)


def _main_switch(box):
    """The box's main switch beside it, which comes on with the fourth fuse: whoever throws
    it first takes the room's "FuseBox" (the "Key" rule), the box's part of the way out."""
    switch = box.child("EndTrigger", position=(0.45, 0, 0.08), tag="Key", active=False)
    switch.comp("BoxCollider", isTrigger=True, size=[0.3, 0.4, 0.3])
    switch.comp("Renderer", size=[0.08, 0.3, 0.08], material="Lever", castShadows=False)
    switch.comp("PickUpItem", item="FuseBox")
    switch.comp("Outline", **OUTLINE)
    return switch


def _generator(mark, views):
    _tappable(mark, "Generator", (1.2, 1.0, 0.8), "GeneratorBody", center=(0, 0.5, 0))
    mark.comp("NetworkView", viewId=views.pop(0))
    _sound(mark, "GeneratorRun", loop=True, volume=0.8)
    mark.comp("GeneratorHandler")


def _scanner_light(mark, views):
    mark.comp("Renderer", size=[0.3, 0.3, 0.05], center=[0, 0, 0.03], material="ScannerHalo",
              castShadows=False)
    mark.comp("NetworkView", viewId=views.pop(0))
    mark.comp("ScannerHandler")


def _door_lamp(level, door_name, lamp_name):
    """A lamp over the named door, red until the door opens to players; None without it."""
    edge = next((e for e, n in level.door_names.items() if n == door_name), None)
    if edge is None:
        return None
    cx, cz = level.plan.edge_center(edge)
    lamp = level.mark(lamp_name, cx, LAMP_HEIGHT, cz, 0 if edge[0] == "x" else 90)
    lamp.comp("Renderer", size=[0.25, 0.1, 0.25], material=RED, castShadows=False)
    return lamp


def _switch(level, mark):
    _tappable(mark, "ESTrigger", (0.3, 0.45, 0.08), "SwitchPanel", center=(0, 0, 0.04))
    lever = mark.child("Lever", position=(0, 0, 0.1))
    lever.comp("Renderer", size=[0.04, 0.2, 0.04], center=[0, 0.1, 0], material="Lever")
    _sound(mark)
    door = mark.name.replace("ElectricalSwitch", "Door_Switch")
    fields = {"ObjToRotate": lever.at(), "doorToUnlock": f"Marks/{door}/Door"}
    lamp = _door_lamp(level, door, mark.name.replace("ElectricalSwitch", "SwitchLamp"))
    if lamp is not None:
        _sound(lamp, "LampHum", volume=0.7)
        fields["targetRenderer"] = lamp.at()
    mark.comp("ESTrigger", clickSound=CLICK, greenMat=GREEN, **fields)


def _button(mark):
    # Turned a quarter so that its own x points into the wall it sits on.
    mark.rotation = (0, mark.rotation[1] + 90, 0)
    _tappable(mark, "Button", (0.05, 0.15, 0.15), "ButtonRed", center=(-0.03, 0, 0))
    _sound(mark)
    mark.comp("ButtonClick", targetPosition=BUTTON_TRAVEL, clickSound=CLICK, greenMat=GREEN,
              targetRenderer=mark.at())


def _wall_trigger(mark):
    # A lever standing up from its foot, which turns down about the wall's line.
    _tappable(mark, "Trigger", (0.08, 0.35, 0.08), "Lever", center=(0, 0.15, 0.05))
    _sound(mark)
    mark.comp("TriggerClick", clickSound=CLICK, greenMat=GREEN, targetRenderer=mark.at())


def _office_doors(level):
    doors = {}
    for k in (1, 2):
        lamp = _door_lamp(level, f"OfficeDoor_{k}", f"OfficeDoorLamp_{k}")
        if lamp is None:
            return
        doors[f"door{k}Handler"] = f"Marks/OfficeDoor_{k}/Door"
        doors[f"door{k}Renderer"] = lamp.at()
    level.root["Level"].child("OfficeDoors").comp("OfficeDoorOpener", greenMat=GREEN, **doors)


def _junk_spawner(mark):
    mark.layer = "Ignore Raycast"
    mark.comp("BoxCollider", isTrigger=True, size=[0.6, 0.6, 0.6], center=[0, 0.3, 0])
    mark.comp("JunkSpawner", spawnObj=JUNK)


def junk_template(template_text):
    from sceneio import Obj
    root = Obj(JUNK, tag="Stone")
    root.template_root = True
    root.comp("BoxCollider", isTrigger=True, size=[0.4, 0.3, 0.4], center=[0, 0.15, 0])
    root.comp("Renderer", size=[0.3, 0.12, 0.3], center=[0, 0.06, 0], material="Stone",
              castShadows=False)
    root.comp("PickUpItem")
    root.comp("Outline", **OUTLINE)
    return {f"{JUNK}.json": template_text(JUNK, root)}


def make(level):
    """Turns the machine marks of a level into machines (the doors they open are made
    later, at their own marks, and found by path)."""
    views = list(range(FIRST_VIEW_ID, FIRST_VIEW_ID + 100))
    for mark in list(level.root["Marks"].children):
        kind = _prefix(mark.name)
        if mark.name == "FuseBox":
            _fuse_box(level, mark, views)
        elif mark.name == "Generator":
            _generator(mark, views)
        elif mark.name == "ScannerLight":
            _scanner_light(mark, views)
        elif kind == "ElectricalSwitch":
            _switch(level, mark)
        elif kind == "Button":
            _button(mark)
        elif kind == "WallTrigger":
            _wall_trigger(mark)
        elif kind == "JunkSpawner":
            _junk_spawner(mark)
    _office_doors(level)


def keyboard(level):
    """The level's keyboard interactions, where it has doors or a gate to work with them
    (once the doors are made)."""
    if any(m.name == "MainGate" or m.name.startswith("KeyboardDoor")
           for m in level.root["Marks"].children):
        level.root["Level"].child("Interactions").comp("Raycaster_Interactions")


__all__ = ["make", "keyboard", "junk_template", "MATERIALS"]
