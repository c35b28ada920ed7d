"""The level table, levels/levels.json: the facts of each level that the game, its tools
and this generator share (build order, exits, spawn areas, the way out, enemies, the
menu's level buttons). The generator reads it as the game does and never writes it; the
game's reader (core/LevelTable) and `egress validate levels/levels.json` check it in full.
"""

import json
import os

# The newest version of the table's format this generator reads.
FORMAT = 1
PATH = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                     "levels", "levels.json"))

_table = None


class LevelTableError(ValueError):
    pass


def load(path=PATH):
    """Reads the table; a newer format or a table without its parts is refused."""
    try:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
    except (OSError, ValueError) as e:
        raise LevelTableError(f"{path}: cannot be read: {e}") from e
    if not isinstance(table, dict):
        raise LevelTableError(f"{path}: expected an object at the top")
    version = table.get("format", 1)
    if not isinstance(version, int) or isinstance(version, bool) or version < 1:
        raise LevelTableError(f'{path}: "format" must be a whole number from 1, not {version!r}')
    if version > FORMAT:
        raise LevelTableError(f"{path}: format {version} is newer than this generator reads "
                              f"(up to {FORMAT})")
    for key in ("scenes", "menu"):
        if not isinstance(table.get(key), list):
            raise LevelTableError(f'{path}: "{key}" must be a list')
    return table


def table():
    global _table
    if _table is None:
        _table = load()
    return _table


def scenes():
    """The scene names in build order."""
    return [row["scene"] for row in sorted(table()["scenes"], key=lambda r: r["buildIndex"])]


def row(scene):
    for r in table()["scenes"]:
        if r["scene"] == scene:
            return r
    raise LevelTableError(f'{PATH}: no row for the scene "{scene}"')


def exits(scene):
    """How many exit entries the level holds (0 for one left another way)."""
    return row(scene).get("exits", {}).get("count", 0)


def spawn_areas(scene):
    return row(scene)["spawnAreas"]["count"]


def end_object(scene):
    """The path of the object players reach to leave, "" for a level with exits."""
    return row(scene).get("end", {}).get("object", "")


def enemies(scene):
    return list(row(scene)["enemies"])


def menu():
    """The level buttons: (number passed, caption), in the menu's order."""
    return [(b["number"], b["caption"]) for b in table()["menu"]]


def check(level):
    """A generated level must be what its row says; raises naming what differs."""
    name, problems = level.name, []
    if len(level.exit_edges) != exits(name):
        problems.append(f"{len(level.exit_edges)} exits, the table {exits(name)}")
    if len(level.spawn_areas) != spawn_areas(name):
        problems.append(f"{len(level.spawn_areas)} spawn areas, the table {spawn_areas(name)}")
    marks = {m.name for m in level.root["Marks"].children}
    top, _, mark = end_object(name).partition("/")
    if top == "Marks" and mark not in marks:
        problems.append(f"no {end_object(name)}, its way out")
    spawners = {m[len("EnemySpawner_"):] for m in marks if m.startswith("EnemySpawner_")}
    if spawners != set(enemies(name)):
        problems.append(f"enemy spawners {sorted(spawners)}, the table {sorted(enemies(name))}")
    if problems:
        raise LevelTableError(f"{name} drifted from the level table: " + "; ".join(problems))
