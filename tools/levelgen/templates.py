"""Templates: the in-level display every level holds, and the player avatars."""

import creatures
import machines
import monsters
import ui
import weapons
from startmenu import bind, call, show
from sceneio import Obj, template_text

HUD = "HUD"
HUD_INSTANCE = "Hud"  # the name levels give their copy of the display

# Where the level registry and the waiting-area manager find the display's pieces, as
# paths of a level scene (the copy is a top-level object named HUD_INSTANCE).
HUD_PATHS = {
    "NotiText": "Canvas/NotiText",
    "weaponUI": "Canvas/WeaponUI",
    "stoneUI": "Canvas/StoneUI",
    "hideMenu": "Canvas/HideMenu",
    "GameOverUi": "Canvas/GameOverUi",
    "ammoText": "Canvas/WeaponUI/AmmoText",
    "stoneText": "Canvas/StoneBox/StoneCounter/StoneText",
    "inventoryText": "Canvas/InventoryPanel/InventoryText",
    "helpMsgTxt": "Canvas/HelpBox/HelpMsgTxt",
    "_dangerIndicator": "Canvas/DangerIndicator",
    "waitText": "Canvas/WaitText",
    "flashPanel": "Canvas/FlashPanel",
    "countText": "Canvas/CountText",
}


def hud_path(field):
    return f"{HUD_INSTANCE}/{HUD_PATHS[field]}"


def hud():
    root = Obj(HUD, layer="UI")
    root.template_root = True
    c = root.add(ui.canvas("Canvas", order=10))
    top, bottom = ((0.5, 1), (0.5, 1)), ((0.5, 0), (0.5, 0))
    right, left = ((1, 0), (1, 0)), ((0, 0), (0, 0))
    # The notification line, and the help line in a box of its own (a help message switches
    # the text's parent): both hidden until something is said.
    ui.text(c, "NotiText", "", top, (0, -140), (1200, 70), 38, active=False)
    help_box = ui.panel(c, "HelpBox", top, (0, -220), (1240, 70), "#00000090", active=False)
    ui.text(help_box, "HelpMsgTxt", "", ui.FULL, size=(-40, 0), font_size=32, color="#FFE680")
    # The stone counter: its box is the text's parent's parent, shown while stones are held.
    box = ui.panel(c, "StoneBox", right, (-170, 330), (180, 90), "#00000080")
    counter = ui.group(box, "StoneCounter", ui.FULL)
    ui.text(counter, "StoneText", "0", ui.FULL, size=(0, 0), font_size=40)
    # Stone throwing and the held weapon: one of the two panels shows at a time.
    stones = ui.group(c, "StoneUI", right, (-170, 170), (220, 220))
    ui.button(stones, "ThrowButton", "Throw", ui.FULL, size=(0, 0))
    weapon = ui.group(c, "WeaponUI", right, (-200, 200), (360, 300), active=False)
    ui.button(weapon, "FireButton", "Fire", ((0, 0), (1, 0.6)), size=(0, 0))
    ui.button(weapon, "DropButton", "Drop", ((0, 0.65), (0.45, 1)), size=(0, 0))
    ui.text(weapon, "AmmoText", "0 / 0", ((0.5, 0.65), (1, 1)), size=(0, 0), font_size=34)
    # Hiding: the way out of a hiding spot.
    hide = ui.group(c, "HideMenu", bottom, (0, 200), (420, 120), active=False)
    ui.button(hide, "StopHidingButton", "Leave hiding spot", ui.FULL, size=(0, 0))
    # What the team has found, shown from the pause menu's bag.
    inv = ui.panel(c, "InventoryPanel", ((0.5, 0.5), (0.5, 0.5)), size=(800, 500), active=False)
    ui.text(inv, "InventoryText", "", ui.FULL, size=(-40, -40), font_size=34, align="UpperLeft")
    ui.button(inv, "CloseButton", "Close", ((0.5, 0), (0.5, 0)), (0, 60), (260, 80))
    # The end-of-level summary.
    over = ui.panel(c, "GameOverUi", ui.FULL, color="#000000D0", active=False)
    ui.text(over, "Title", "Level complete", top, (0, -200), (1200, 100), 64)
    ui.text(over, "CoinsText", "", ((0.5, 0.5), (0.5, 0.5)), (0, 40), (900, 70), 40)
    ui.text(over, "BonusText", "", ((0.5, 0.5), (0.5, 0.5)), (0, -40), (900, 70), 40)
    ui.button(over, "ContinueButton", "Continue", bottom, (0, 160), (360, 100))
    # The waiting area: the notice, the count and the flash of its last second.
    ui.text(c, "WaitText", "Waiting for other players...", top, (0, -300), (1200, 70), 44)
    ui.text(c, "CountText", "00:03", ((0.5, 0.5), (0.5, 0.5)), (0, 120), (600, 160), 110,
            active=False)
    ui.panel(c, "FlashPanel", ui.FULL, color="#FFFFFFFF", active=False)
    # Danger close by (a mark with its sound) and the damage overlay: each shows on its own.
    danger = ui.group(c, "DangerIndicator", ui.FULL)
    danger.comp("DangerIndicator", bloodOverlay="Canvas/DangerIndicator/DangerMark",
                damageOverlay="Canvas/DangerIndicator/BloodScreen")
    danger.comp("AudioSource", clip="DangerClose", loop=False, volume=0.8)
    ui.panel(danger, "DangerMark", top, (0, -60), (140, 140), "#FF2020C0", active=False,
             sprite="danger")
    ui.panel(danger, "BloodScreen", ui.FULL, color="#A0000060", active=False, sprite="blood")
    # Moving, looking and the pause menu.
    stick = ui.panel(c, "Joystick", left, (260, 260), (340, 340), "#FFFFFF30", sprite="stick_bg")
    ui.panel(stick, "Handle", ((0.5, 0.5), (0.5, 0.5)), size=(140, 140), color="#FFFFFF80",
             sprite="stick")
    pause(c, ui.button(c, "PauseButton", "II", ((0, 1), (0, 1)), (90, -90), (110, 110)),
          inv)
    weapons.controls(c)
    # The lamp's switch: a touch key that presses the avatar's key L.
    light = ui.button(c, "FlashLightButton", "Light", right, (-170, 470), (180, 90))
    light.components = [k for k in light.components if k["type"] != "Button"]
    light.comp("TouchKeyButton", key=FLASHLIGHT_KEY)
    ui.panel(c, "Crosshair", ((0.5, 0.5), (0.5, 0.5)), size=(16, 16), color="#FFFFFFC0",
             sprite="crosshair")
    return root


def pause(c, button, inv):
    """The pause menu (music volume, look sensitivity, the team's inventory, how to play,
    the way back to the start menu) and its handler on the canvas. The hide menu's button
    needs no binding: the local player's InteractionHandler listens to it."""
    centre = ((0.5, 0.5), (0.5, 0.5))
    panel = ui.panel(c, "PausePanel", ui.FULL, color="#000000C8", active=False)
    ui.text(panel, "Title", "Paused", ((0.5, 1), (0.5, 1)), (0, -120), (800, 100), 64)
    ui.text(panel, "MusicLabel", "Music", centre, (-450, 180), (300, 60), 36)
    volume = ui.slider(panel, "VolumeSlider", centre, (120, 180), value=0.7)
    ui.text(panel, "SensLabel", "Look", centre, (-450, 80), (300, 60), 36)
    sens = ui.slider(panel, "SensSlider", centre, (120, 80))
    tutorial = ui.panel(c, "TutorialDialog", centre, size=(1100, 600), color="#1E1E1EF0",
                        active=False)
    ui.text(tutorial, "Message", "Find the way out before they find you. Tap to open, take "
            "and hide; drag the right of the screen to look.", ((0, 0.3), (1, 1)),
            size=(-60, -40), font_size=36)
    # Caught: the dialog shows until the player is back at a spawn point, 2 s later.
    again = ui.panel(c, "TryAgainDialog", centre, size=(900, 300), color="#300000E0",
                     active=False)
    ui.text(again, "Title", "You were caught", ((0, 0.5), (1, 1)), size=(-40, -20),
            font_size=56, color="#FF6060")
    ui.text(again, "Message", "Try again: back at the start in a moment", ((0, 0), (1, 0.5)),
            size=(-40, -20), font_size=34)
    c.comp("GameMenuHandler", Slider=sens.at(), volumeSlider=volume.at(),
           tutorialDialog=tutorial.at(), tryAgainDialog=again.at())

    def menu(method):
        return call(c, f"GameMenuHandler.{method}")

    bind(button, show(panel, True))
    row = ((0.5, 0.5), (0.5, 0.5))
    buttons = (("ResumeButton", "Resume", [menu("ApplySensitivity"), show(panel, False)]),
               ("InventoryButton", "Inventory", [menu("DisplayInventory"), show(inv, True)]),
               ("HowToPlayButton", "How to play", [show(tutorial, True)]),
               ("MainMenuButton", "Main menu", [menu("MainMenu"), show(panel, False)]))
    for k, (name, label, calls) in enumerate(buttons):
        bind(ui.button(panel, name, label, row, (0, -40 - 110 * k), (420, 90)), *calls)
    bind(ui.button(tutorial, "CloseButton", "Close", ((0.5, 0), (0.5, 0)), (0, 70), (260, 80)),
         menu("CloseTutorial"), show(tutorial, False))
    bind(inv.find("CloseButton"), show(inv, False))


def avatar(name, clothes, hair=None):
    """A player's networked body: the character kit's parts on a capsule 1.8 m tall."""
    root = Obj(name, tag="Player", layer="Character")
    root.template_root = True
    root.comp("CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0])
    root.comp("Rigidbody", isKinematic=True, useGravity=False)
    root.comp("CharacterLocomotion", walkSpeed=2.5, runSpeed=4.5, maxStepHeight=0.35,
              radius=0.4, height=1.8)
    root.comp("AttributeManager", attributes=[
        {"name": "Stamina", "value": 100, "minValue": 0, "maxValue": 100,
         "autoUpdateAmount": 10, "autoUpdateDelay": 1.5}])
    root.comp("SpeedChange", speedChangeMultiplier=1.8, attributeName="Stamina",
              attributeConsumption=15)
    root.comp("PositionRestriction")
    root.comp("Health", maxHealth=100)
    root.comp("Respawner")
    root.comp("ItemInventory", slotCount=1, firePoint="CameraAnchor/FirePoint",
              itemTypes=weapons.item_types())
    weapons.arm(root)
    root.comp("NetworkView")
    root.comp("NetworkedTransform", sendRate=10, interpolationDelay=0.2)
    root.comp("AvatarNetworkLink")
    # The body's clips as data: their markers come on the game clock, window or not. The
    # walk plays while the body goes over the ground, on every copy.
    root.comp("LocomotionAnimator", parameter="Forward", fullSpeed=4.5, dampTime=0.1)
    root.comp("Animator", parameters=[
        {"name": "Forward", "type": "Float"}, {"name": "Hurt", "type": "Trigger"},
        {"name": "Throw", "type": "Trigger"}], clips=[
        {"name": "Walk", "length": 1.0, "loop": True,
         "blend": {"parameter": "Forward", "from": 0.1, "full": 0.5},
         "events": [{"time": 0.25, "function": "FootStep"}, {"time": 0.75, "function": "FootStep"}]},
        {"name": "Hurt", "length": 0.8, "trigger": "Hurt",
         "events": [{"time": 0.0, "function": "Hurt"}]}])
    root.comp("SyncPlayer", anchorOffset=1.6, damageSound="PlayerCaught", hurtAudio="PlayerHurt")
    root.comp("InteractionHandler", pickUpSound="PickUp")
    body = root.child("Body")
    body.comp("Renderer", center=[0, 0.75, 0], size=[0.6, 1.5, 0.35], material=clothes)
    head = root.child("Head", position=(0, 1.62, 0))
    head.comp("Renderer", size=[0.3, 0.32, 0.3], material="PlayerSkin")
    if hair:
        head.child("Hair", position=(0, 0.16, -0.03)).comp("Renderer", size=[0.32, 0.1, 0.32],
                                                            material=hair)
    anchor = root.child("CameraAnchor", position=(0, 1.6, 0))
    anchor.child("FirePoint", position=(0.15, -0.1, 0.5))
    flash = anchor.child("Flashlight", position=(0.2, -0.15, 0.2))
    # The lamp is on when the avatar arrives: the levels are dark.
    flash.comp("Light", enabled=True, lightType="Spot", intensity=2.5, color="#FFF4DC",
               range=18, spotAngle=55, shadows=True)
    flashlight_switch(root, flash)
    # The zones that travel with the player: junk appears inside the scanner's reach, and
    # things within the outliner's reach light up.
    scanner = root.child("ScannerZone", position=(0, 0.9, 0), tag="Scanner", layer="Ignore Raycast")
    scanner.comp("SphereCollider", isTrigger=True, radius=6)
    outliner = root.child("OutlinerZone", position=(0, 0.9, 0), tag="Outliner",
                          layer="Ignore Raycast")
    outliner.comp("SphereCollider", isTrigger=True, radius=2.5)
    # Hidden until the name is known, and for good over the own avatar and for the monster.
    tag = root.child("NameTag", position=(0, 2.15, 0), layer="UI", active=False)
    tag.comp("Canvas", renderMode="WorldSpace", scaleFactor=0.01)
    ui.rect(tag, size=(240, 50))
    tag.comp("Image", color="#00000080", raycastTarget=False)
    ui.text(tag, "NameText", "player", ui.FULL, size=(0, 0), font_size=30)
    root.child("Breath", position=(0, 1.6, 0)).comp("AudioSource", clip="Breath", volume=0.7)
    root.comp("InGameMenuHandler", nameDisplayText="NameTag/NameText", breath="Breath")
    steps = root.child("Footsteps", position=(0, 0.05, 0))
    steps.comp("AudioSource", spatialBlend=1, maxDistance=25)
    # On the animated object: the walk's "FootStep" markers reach it.
    root.comp("FootstepHandler", audioSrc=steps.at(), volume=1.0, waterVolume=0.6,
              m_FootstepSounds=FOOTSTEPS, m_waterFootstepSounds=WATER_STEPS)
    return root


FOOTSTEPS = ["Footstep1", "Footstep2", "Footstep3"]
WATER_STEPS = ["WaterStep1", "WaterStep2"]
FLASHLIGHT_KEY = "L"  # the keyboard's letter and the display's touch key
START_BATTERY = 300  # charge the lamp starts with; one battery is 100, a unit a second


def flashlight_switch(root, lamp):
    """The lamp's battery and its switch: the key L (or the display's light button) turns
    the lamp on and off and starts or stops the drain. The lamp starts on with three
    batteries (five minutes, full for the first four): most levels hold no battery."""
    switch = root.child("FlashlightSwitch")
    switch.comp("AudioSource", spatialBlend=1, maxDistance=10)
    switch.comp("FlashLightManager", batteryLife=START_BATTERY, light=lamp.at(), onSound="SwitchClick",
                offSound="SwitchClick")
    switch.comp("KeyToggle", key=FLASHLIGHT_KEY, isOn=True, raiseOnStart=True, onValueChanged=[
        {"target": lamp.at(), "method": "GameObject.SetActive"},
        call(switch, "FlashLightManager.ToggleFlashLight"),
        call(switch, "FlashLightManager.UpdateBatteryLifeProcess")])


def templates():
    """File name (under levels/templates/) -> text."""
    return {
        f"{HUD}.json": template_text(HUD, hud()),
        "PlayerAvatar.json": template_text("PlayerAvatar", avatar("PlayerAvatar",
                                                                  "PlayerClothes")),
        "GrannyPlayer.json": template_text("GrannyPlayer", avatar("GrannyPlayer", "GrannyClothes",
                                                                  hair="GrannyHair")),
        **monsters.templates(template_text),
        **creatures.templates(template_text),
        **machines.junk_template(template_text),
        **weapons.templates(template_text),
    }
