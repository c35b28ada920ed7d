"""The start menu: its panels, the room-name inputs, the region lists and the level buttons.

"Menu/ConnectionHandler" carries the connection handler and the online buttons' component;
"Menu/RemoteConfigInitializer" fetches the tunables and grants online access once a run;
the other controllers (mode choice, name entry, level pages) go on the objects named for
them under "Menu" when they exist. Buttons that only switch panels are bound here.
"""

import leveltable
import ui
from sceneio import Obj, scene_text

REGIONS = ["recommended", "asia", "us", "eu", "sa", "ru", "jp"]
MODES = ["Ghost", "Easy", "Normal", "Hard", "NightMare"]

CENTER = ((0.5, 0.5), (0.5, 0.5))


def show(obj, on=True):
    return {"target": obj.at(), "method": "GameObject.SetActive", "bool": on}


def call(obj, method, **arg):
    entry = {"target": obj.at(), "method": method}
    entry.update(arg)
    return entry


def bind(button, *calls):
    """Sets what a button made by ui.button does when clicked."""
    for c in button.components:
        if c["type"] == "Button":
            c["onClick"] = list(calls)
            return button
    raise ValueError(f"{button.path()} is not a button")


def dialog(c, name, message, buttons, active=False):
    d = ui.panel(c, name, ui.FULL, color="#000000C0", active=active)
    box = ui.panel(d, "Box", CENTER, size=(1000, 520), color="#1E1E1EF0")
    ui.text(box, "Message", message, ((0, 0.4), (1, 1)), size=(-60, -40), font_size=38)
    step = 1.0 / (len(buttons) + 1)
    for k, (bname, label) in enumerate(buttons):
        b = ui.button(box, bname, label, ((step * (k + 1), 0), (step * (k + 1), 0)), (0, 90),
                      (300, 90))
        bind(b, show(d, False))
    return d


def start_menu():
    menu = Obj("Menu")
    handler = menu.child("ConnectionHandler")
    start_handler = menu.child("StartMenuUiHandler")
    for controller in ("MP_UIHandler", "LevelManager"):
        menu.child(controller)
    # A scene object, not on the GameManager that outlives the menu: each visit of the menu
    # starts the sequence again until a fetch has been applied.
    menu.child("RemoteConfigInitializer").comp("RemoteConfigInitializer")
    c = menu.add(ui.canvas("Canvas"))

    start = ui.panel(c, "StartPanel", color="#101418FF")
    ui.text(start, "Title", "EGRESS", ((0.5, 1), (0.5, 1)), (0, -150), (1200, 160), 120)
    modes = ui.group(start, "Modes", CENTER, (0, 60), (1500, 110))
    for k, mode in enumerate(MODES):
        x = (k + 0.5) / len(MODES)
        b = ui.button(modes, mode, mode, ((x, 0.5), (x, 0.5)), size=(270, 100))
        bind(b, call(start_handler, "StartMenuUiHandler.SetGameMode", int=k))
    details = ui.text(start, "ModeDetailsTxt", "", CENTER, (0, -60), (1400, 80), 34)
    start_handler.comp("StartMenuUiHandler", ModeDetailsTxt=details.at())
    offline = ui.button(start, "StartButton", "Play offline", CENTER, (-250, -200), (420, 110))
    bind(offline, call(start_handler, "StartMenuUiHandler.OnStartGameButtonPressed"))
    online = ui.button(start, "OnlineButton", "Play online", CENTER, (250, -200), (420, 110))
    row = ui.group(start, "Links", ((0.5, 0), (0.5, 0)), (0, 90), (1500, 90))
    for k, link in enumerate(("Share", "Rate", "Discord", "Twitter", "Privacy", "Quit")):
        x = (k + 0.5) / 6
        ui.button(row, link + "Button", link, ((x, 0.5), (x, 0.5)), size=(220, 80))

    name = ui.panel(c, "EnterNamePanel", color="#000000D0", active=False)
    ui.text(name, "Prompt", "Choose your name", CENTER, (0, 200), (1000, 80), 48)
    name_input = ui.input_field(name, "NameInput", "Your name", CENTER, (0, 60), limit=20)
    ui.text(name, "NameWarningText", "", CENTER, (0, -30), (900, 60), 30, color="#FF6060")
    confirm = ui.button(name, "ConfirmButton", "OK", CENTER, (0, -150))

    mp = ui.panel(c, "MPPanel", color="#101418F0", active=False)
    ui.text(mp, "DisplayNameTxt", "", ((0, 1), (0, 1)), (320, -80), (560, 70), 36,
            align="MiddleLeft")
    region = ui.dropdown(mp, "RegionDropdown", REGIONS, ((1, 1), (1, 1)), (-280, -80))
    random_room = ui.button(mp, "RandomRoomButton", "Quick match", CENTER, (0, 250), (520, 110))
    create = ui.input_field(mp, "CreateRoomInput", "Room name", CENTER, (-170, 80), limit=20)
    create_button = ui.button(mp, "CreateRoomButton", "Create", CENTER, (330, 80), (300, 90))
    join = ui.input_field(mp, "JoinRoomInput", "Room name", CENTER, (-170, -60), limit=20)
    join_button = ui.button(mp, "JoinRoomButton", "Join", CENTER, (330, -60), (300, 90))
    levels_button = ui.button(mp, "LevelsButton", "Levels", CENTER, (0, -220), (420, 100))
    back = ui.button(mp, "BackButton", "Back", ((0, 0), (0, 0)), (200, 90), (260, 90))

    levels = ui.panel(c, "LevelMenu", color="#101418F8", active=False)
    # Level buttons: the number each passes to the level choice, and its caption.
    buttons = leveltable.menu()
    per_panel = 5
    pages = []
    for p in range((len(buttons) + per_panel - 1) // per_panel):
        page = ui.group(levels, f"LevelPanel_{p + 1}", CENTER, size=(1600, 700), active=p == 0)
        pages.append(page)
        for k, (number, caption) in enumerate(buttons[p * per_panel:(p + 1) * per_panel]):
            x = (k + 0.5) / per_panel
            b = ui.button(page, f"Level_{number}", caption, ((x, 0.5), (x, 0.5)), size=(280, 380))
            # The level number the button passes, as its own (hidden) label.
            ui.text(b, "Number", str(number), ((0.5, 0), (0.5, 0)), (0, 30), (200, 50), 28,
                    active=False)
            ui.panel(b, "Lock", ((1, 1), (1, 1)), (-30, -30), (50, 50), "#FFFFFFA0",
                     active=False, sprite="lock")
            bind(b, call(handler, "OnlineMenu.SetMap", int=number), show(levels, False),
                 show(mp))
    prev = ui.button(levels, "PrevButton", "<", ((0, 0.5), (0, 0.5)), (90, 0), (120, 160))
    nxt = ui.button(levels, "NextButton", ">", ((1, 0.5), (1, 0.5)), (-90, 0), (120, 160))
    bind(prev, *[show(page, k == 0) for k, page in enumerate(pages)])
    bind(nxt, *[show(page, k == len(pages) - 1) for k, page in enumerate(pages)])
    tips = ui.panel(c, "TipsPanel", color="#000000E0", active=False)
    ui.text(tips, "Tip", "Stay together. Throw stones to stun what hunts you.", CENTER,
            size=(1400, 200), font_size=44)

    dialog(c, "TermsPanel", "By playing you accept the terms of service and the privacy policy.",
           [("AcceptButton", "Accept"), ("ReadButton", "Read")])
    dialog(c, "AudioPermissionDialog", "Voice chat needs the microphone.",
           [("AllowButton", "Allow"), ("LaterButton", "Later")])
    dialog(c, "NoInternetDialog", "No internet connection.", [("OkButton", "OK")])
    dialog(c, "UpdateDialog", "A new version is available.",
           [("UpdateButton", "Update"), ("LaterButton", "Later")])
    tutorial = dialog(c, "TutorialDialog", "First time here? Learn the ropes in the tutorial.",
                      [("TutorialButton", "Tutorial"), ("SkipButton", "Skip")])
    region_dialog = dialog(c, "RegionDialog", "Choose a region", [("CloseButton", "Close")])
    region2 = ui.dropdown(region_dialog.find("Box"), "RegionDropdown", REGIONS, CENTER, (0, 0))

    loading = ui.panel(c, "LoadingPanel", color="#000000E8", active=False)
    ui.text(loading, "LoadingText", "Connecting...", CENTER, (0, -140), (800, 70), 40)
    ui.panel(loading, "LoadingCircle", CENTER, (0, 40), (160, 160), "#FFFFFFFF",
             sprite="loading_circle")

    # The online button offers a first-timer the tutorial (an offline game, started as the
    # offline button starts one), anybody else the name entry.
    bind(online, show(start, False), call(handler, "OnlineMenu.OnMPBtnClick"))
    bind(tutorial.find("Box").find("TutorialButton"), show(tutorial, False), show(loading),
         call(start_handler, "StartMenuUiHandler.OnStartGameButtonPressed"))
    bind(tutorial.find("Box").find("SkipButton"), show(tutorial, False),
         call(handler, "OnlineMenu.SkipTutorial"), show(start))
    bind(confirm, call(handler, "OnlineMenu.GoOnline"), show(name, False), show(mp))
    bind(random_room, call(handler, "OnlineMenu.JoinRandomRoom"))
    bind(create_button, call(handler, "OnlineMenu.CreatePrivateRoom"))
    bind(join_button, call(handler, "OnlineMenu.JoinPrivateRoom"))
    bind(levels_button, show(mp, False), show(levels))
    bind(back, show(mp, False), show(start))
    handler.comp("ConnectionHandler", loading=loading.at(),
                 createRoomNameTxt=create.find("Text").at(), joinRoomNameTxt=join.find("Text").at(),
                 _dropdown=region.at(), _dropdownDialog=region2.at())
    handler.comp("OnlineMenu", connectionHandler=handler.at(), nameInput=name_input.at(),
                 TutorialDialog=tutorial.at(), EnterNameObj=name.at())

    camera = Obj("MainCamera", tag="MainCamera", position=(0, 1.6, -10))
    camera.comp("Camera", fieldOfView=60).comp("AudioListener")
    game = Obj("GameManager")
    game.comp("GameManager")
    return [game, menu, camera]


def start_menu_text():
    return scene_text("StartMenu", start_menu())
