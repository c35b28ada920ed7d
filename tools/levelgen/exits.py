"""The ways out of a level, made where the level table says: the exit handler on each exit's
trigger (a trigger taps go through) and the spawner that opens the room's exit; the keypad
with its screen and the three displays of its code's digits; the kitty that takes the toys;
the ID-card scanner. A level left another way than through an exit holds its exit handler
on `Level/Exit`, without a trigger, for the keypad and the kitty to end it through.
"""

import leveltable
import ui
from materials import glow, lit
from sceneio import Obj
from startmenu import bind, call

# What a tap ray never hits: the exits' triggers and the keypad's.
NO_TAPS = "Ignore Raycast"
KEYPAD_UI = "KeypadUi"
DIGITS = ("Zero", "One", "Two")
OUTLINE = {"outlineColor": "#FFD700", "outlineWidth": 4}

MATERIALS = {
    "Keypad": lit("#2A2E33"),
    "CodePanel": lit("#1A1A1A"),
    "Scanner": glow("#30A0FF", 1.5),
}


def _next_is_level0(scene):
    return leveltable.row(scene).get("next") == "Level0"


def _ends_into_a_level(scene):
    nxt = leveltable.row(scene).get("next")
    return any(r["scene"] == nxt and r["kind"] == "level" for r in leveltable.table()["scenes"])


def _handler(obj, scene):
    """The exit handler ends the level into the next build index, or into Level0; a table
    whose next level is neither has drifted from what the game can do."""
    rows = sorted(leveltable.table()["scenes"], key=lambda r: r["buildIndex"])
    here = leveltable.row(scene)
    after = [r["scene"] for r in rows if r["buildIndex"] == here["buildIndex"] + 1]
    if not _next_is_level0(scene) and after != [here.get("next")]:
        raise leveltable.LevelTableError(
            f'{scene}: its next level "{here.get("next")}" is neither Level0 nor the scene after it')
    fields = {"LoadLevel0": True} if _next_is_level0(scene) else {}
    obj.comp("Level0ExitHandler", **fields)


def _exits(level):
    """The handler on each exit's trigger, the wall each takes down as it opens, the spawner
    that opens the room's one."""
    entries = level.root["Exits"].children
    walls = level.root["ExitWalls"].children
    for entry, wall in zip(entries, walls):
        # Opened, the exit takes down the wall that hid it.
        entry.comp("DisableWhenActivated", objects=[wall.at()])
        trigger = entry.find("Trigger")
        trigger.layer = NO_TAPS
        _handler(trigger, level.name)
    level.root["Level"].child("ExitSpawner").comp("LevelExitSpawner",
                                                  exitObjs=[e.at() for e in entries])


def _mark(level, name):
    for mark in level.root["Marks"].children:
        if mark.name == name:
            return mark
    raise ValueError(f"{level.name}: no Marks/{name}")


def _keypad(level):
    """The keypad on its wall, its trigger (where a player stands to type) and its screen."""
    keypad = _mark(level, "Keypad")
    keypad.layer = NO_TAPS
    # The screen is on the display, not on the wall.
    keypad.children = [c for c in keypad.children if c.name != "KeypadScreen"]
    keypad.child("Panel").comp("Renderer", size=[0.3, 0.4, 0.06], center=[0, 0, 0.03],
                               material="Keypad")
    screen, field = keypad_screen(level, keypad)
    keypad.comp("PassCodeHandler", _text=field.at(), keypadScreen=screen.at())


def keypad_screen(level, keypad):
    """The keypad's screen: the field and the keys 1-9, Clr, 0, Ent, and Close, each bound
    to the keypad."""
    root = Obj(KEYPAD_UI, layer="UI")
    c = root.add(ui.canvas("Canvas", order=15))
    screen = ui.panel(c, "KeypadScreen", ((0.5, 0.5), (0.5, 0.5)), size=(560, 860),
                      color="#101418F0", active=False)
    field = ui.input_field(screen, "CodeField", "", ((0.5, 1), (0.5, 1)), (0, -90), (440, 110),
                           limit=3)
    for comp in field.components:
        if comp["type"] == "InputField":
            comp.update(readOnly=True, contentType="IntegerNumber")

    def key(name, label, x, y, *calls):
        bind(ui.button(screen, name, label, ((0.5, 1), (0.5, 1)), (x, y), (150, 120)), *calls)

    rows = (("1", "2", "3"), ("4", "5", "6"), ("7", "8", "9"), ("Clr", "0", "Ent"))
    for r, labels in enumerate(rows):
        for col, label in enumerate(labels):
            x, y = (col - 1) * 170, -240 - r * 140
            if label.isdigit():
                key(f"Key_{label}", label, x, y,
                    call(keypad, "PassCodeHandler.KeyPressString", string=label))
            else:
                key(label, label, x, y, call(keypad, f"PassCodeHandler.KeyPress{label}"))
    key("Close", "Close", 0, -800, call(keypad, "PassCodeHandler.KeyPressClose"))
    level.extra.append(root)
    return screen, field


def _code_digits(level):
    """Each CodeDigit_k shows digit k of the code on a panel of its wall, once it is known."""
    for k, index in enumerate(DIGITS):
        mark = _mark(level, f"CodeDigit_{k}")
        mark.child("Panel").comp("Renderer", size=[0.5, 0.5, 0.04], center=[0, 0, 0.02],
                                 material="CodePanel")
        canvas = mark.child("Canvas", position=(0, 0, 0.05), layer="UI", active=False)
        canvas.comp("Canvas", renderMode="WorldSpace", scaleFactor=0.01)
        ui.rect(canvas, size=(50, 50))
        digit = ui.text(canvas, "Digit", "", ui.FULL, size=(0, 0), font_size=40,
                        color="#FF3030")
        mark.comp("Code", _textGUI=digit.at(), _canvas=canvas.at(), index=index)


def _kitty(level):
    kitty = _mark(level, "Kitty")
    kitty.tag = "Interactable"
    kitty.comp("Renderer", size=[0.35, 0.35, 0.6], center=[0, 0.18, 0], material="KittenFur")
    kitty.comp("PickUpItem", item="kitty")
    kitty.comp("Outline", **OUTLINE)


def _scanner(level):
    scanner = _mark(level, "Scanner")
    scanner.tag = "Scanner"
    scanner.comp("BoxCollider", isTrigger=True, size=[0.3, 0.4, 0.3], center=[0, 0, 0.15])
    scanner.comp("Renderer", size=[0.2, 0.3, 0.05], center=[0, 0, 0.025], material="Scanner")
    scanner.comp("Outline", **OUTLINE)


def make(level):
    """The way out of `level`, as its row of the level table has it."""
    name = level.name
    row = leveltable.row(name)
    if leveltable.exits(name):
        _exits(level)
    elif _ends_into_a_level(name):
        _handler(level.root["Level"].child("Exit"), name)
    if row.get("end", {}).get("passCode"):
        _keypad(level)
        _code_digits(level)
    end = leveltable.end_object(name)
    if end == "Marks/Kitty":
        _kitty(level)
    elif end == "Marks/Scanner":
        _scanner(level)
