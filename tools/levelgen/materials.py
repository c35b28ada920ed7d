"""The shared materials of every level (levels/materials.json), grouped by theme.

A theme names the materials its level is built from; the renderers of a level name them.
"""

from sceneio import dumps


def lit(color, **extra):
    m = {"shader": "Lit", "color": color}
    m.update(extra)
    return m


def glow(color, strength):
    """A lamp surface: its own colour, shining."""
    r, g, b = (int(color[i:i + 2], 16) / 255 for i in (1, 3, 5))
    return {"shader": "Lit", "color": color,
            "emissionColor": [round(r * strength, 3), round(g * strength, 3),
                              round(b * strength, 3), 1]}


class Theme:
    """The materials and light colour of one kind of place."""

    def __init__(self, prefix, wall, floor, ceiling, lamp, light_color, light_intensity,
                 extra=None):
        self.prefix = prefix
        self.light_color = light_color
        self.light_intensity = light_intensity
        self.materials = {
            f"{prefix}_Wall": lit(wall),
            f"{prefix}_Floor": lit(floor),
            f"{prefix}_Ceiling": lit(ceiling),
            f"{prefix}_Lamp": glow(lamp, 2.0),
        }
        for name, material in (extra or {}).items():
            self.materials[f"{prefix}_{name}"] = material

    def __getattr__(self, item):
        # theme.Wall -> "L0_Wall"; only names the theme defines.
        name = f"{self.prefix}_{item}"
        if item.startswith("_") or name not in self.__dict__.get("materials", {}):
            raise AttributeError(f"theme {self.prefix} has no material '{item}'")
        return name


THEMES = {
    "Level0": Theme("L0", "#C8B45A", "#8C7B48", "#D9D2AE", "#FFF6D8", "#FFF1C4", 1.1, {
        "WallDark": lit("#B09C48"), "Cabinet": lit("#7D6A4A"), "Metal": lit("#8F8F86"),
        "Chair": lit("#6B5B3E"), "Locker": lit("#7C8470"), "Pillar": lit("#BFA955"),
    }),
    "Level!": Theme("L1", "#8A8A86", "#5C5B58", "#6E6D69", "#E8F0FF", "#DCE6FF", 0.9, {
        "Pipe": lit("#5E6B70"), "Crate": lit("#6F5E45"), "Stair": lit("#74736F"),
        "Locker": lit("#56625E"), "Rust": lit("#7A4B2E"),
    }),
    "ElectricalStation": Theme("ES", "#6E7B85", "#3E4347", "#565E63", "#F2F7FF", "#E6EEFF", 1.0, {
        "Machine": lit("#8A9440"), "Transformer": lit("#4D5A63"), "Cable": lit("#1E1E1E"),
        "Hazard": lit("#D6B01E"), "Panel": lit("#9AA3A8"), "Locker": lit("#5B6B73"),
        "Gate": lit("#3F4A50"),
    }),
    "AbandonedOffice": Theme("OF", "#BFB8A8", "#4F5B66", "#D8D5CC", "#FFFDF5", "#FFF8E8", 1.0, {
        "Desk": lit("#7A5A3A"), "Cubicle": lit("#8A8F96"), "Chair": lit("#2F3338"),
        "Cabinet": lit("#9BA0A6"), "Tile": lit("#D9DCDD"), "Glass": lit("#9FC4D0"),
        "Server": lit("#23272B"), "Sofa": lit("#5E3B32"), "Locker": lit("#7E858C"),
    }),
    "CaveSystem": Theme("CV", "#5B4E44", "#4A3F36", "#3D342D", "#FFB96B", "#FFB060", 0.8, {
        "Rock": lit("#6A5C50"), "RockDark": lit("#463B33"), "Wood": lit("#7B5A36"),
        "Crate": lit("#6E5233"), "Iron": lit("#4B4F52"),
    }),
    "Poolrooms": Theme("PL", "#E8F0F2", "#DDE8EC", "#F4F8F9", "#FFFFFF", "#F0FAFF", 1.2, {
        "TileBlue": lit("#7FB8D6"), "Water": lit("#3FA7D6", floats={"_Transparency": 0.6}),
        "Rim": lit("#C9D6DA"), "Chair": lit("#F2F2F2"), "Locker": lit("#A9C3CF"),
    }),
    "LevelFun": Theme("FN", "#C0407A", "#402060", "#2A1640", "#FFD0F0", "#FFC8F0", 1.0, {
        "WallAlt": lit("#E0A030"), "Table": lit("#F2E6C9"), "Stage": lit("#5A2A1A"),
        "Balloon": lit("#FF4060"), "Bar": lit("#3A2418"), "Gift": lit("#40B0E0"),
        "Locker": lit("#6A3A80"),
    }),
    "KittysHouse": Theme("KH", "#D9CBB0", "#8A6642", "#F0EBE0", "#FFF2D0", "#FFE8C0", 0.9, {
        "Tile": lit("#E6E1D6"), "Bed": lit("#8C4A5A"), "Sofa": lit("#4A6A8C"),
        "Wood": lit("#6E4A2A"), "Kitchen": lit("#D0D4D6"), "Carpet": lit("#A46A4A"),
        "Toy": lit("#F0C040"), "Wardrobe": lit("#5E3E24"),
    }),
    "LevelEnd": Theme("LE", "#F2F2F2", "#D6D6D6", "#FAFAFA", "#FFFFFF", "#FFFFFF", 1.3, {
        "Trim": lit("#9A9A9A"), "BigDoor": lit("#5A5F66"), "Bench": lit("#B0B0B0"),
        "Locker": lit("#C8C8C8"),
    }),
    "Tutorial": Theme("TU", "#B5B8A8", "#6A6E64", "#CFD1C6", "#FFFFF0", "#FFFBE8", 1.0, {
        "Crate": lit("#7A6242"), "Machine": lit("#7E8C3A"), "Elevator": lit("#8C9096"),
        "Bed": lit("#6A4A5A"), "Cabinet": lit("#8A7A5E"), "Locker": lit("#6E7A72"),
    }),
}

# Materials every level shares: signs, placeholders, the machines' colours, the avatars.
SHARED = {
    "ExitSign": glow("#20FF60", 3.0),
    "ExitFrame": lit("#2A2A2A"),
    "WaitingDoor": lit("#5A4632"),
    "Door": lit("#6B4F35"),
    "Drawer": lit("#5E4A34"),
    "GreenMat": glow("#00FF00", 1.5),
    "RedMat": glow("#FF2020", 1.5),
    "Halo": glow("#FF0000", 1.0),
    "RedDoor": lit("#B02020"),
    "BlueDoor": lit("#2040B0"),
    "GreenDoor": lit("#20A040"),
    "IronDoor": lit("#4A4E52"),
    "RedKey": glow("#FF3030", 1.2),
    "BlueKey": glow("#3060FF", 1.2),
    "GreenKey": glow("#30E060", 1.2),
    "IronKey": lit("#6A6E72"),
    "CrowBar": lit("#A02418"),
    "WoodenPlanks": lit("#8A6238"),
    "Fuel": lit("#C83A1E"),
    "Fuse": glow("#E0D040", 1.0),
    "MedKit": lit("#F2F2F2"),
    "Battery": lit("#2E7A3A"),
    "Coin": glow("#FFD040", 1.0),
    "Stone": lit("#7A7670"),
    "JawTrap": lit("#5A5650"),
    "PlayerSkin": lit("#D8A27A"),
    "PlayerClothes": lit("#3A4A6A"),
    "GrannyClothes": lit("#8A6A8A"),
    "GrannyHair": lit("#E6E6E6"),
}


def all_materials():
    import creatures  # the kitten's, toys' and barriers' colours, as the monsters'
    import exits  # the keypads', code panels' and scanner's
    import machines  # the machines' cases and lamps
    import monsters  # its skins; it builds on this module's helpers
    import weapons  # the weapons' and their rounds' colours
    table = {}
    for theme in THEMES.values():
        table.update(theme.materials)
    table.update(SHARED)
    table.update(monsters.MATERIALS)
    table.update(creatures.MATERIALS)
    table.update(exits.MATERIALS)
    table.update(machines.MATERIALS)
    table.update(weapons.MATERIALS)
    return dict(sorted(table.items()))


# The version of the material table's format the engine reads; the file names it in "format".
MATERIAL_FORMAT = 1


def materials_text():
    return dumps({"format": MATERIAL_FORMAT, "materials": all_materials()}) + "\n"
