#!/usr/bin/env python3
"""Writes every level scene, template, the build list and the material table to levels/,
or, with --check, tells whether the files there are exactly what it would write. The level
table levels/levels.json is read, never written: it gives the build order and each level's
exits, spawn areas, way out, enemies and menu button.

    python3 tools/levelgen/levelgen.py            # write levels/
    python3 tools/levelgen/levelgen.py --check    # exit 1 and name each file that differs

Everything is drawn from fixed seeds and written in a fixed order, so two runs give the
same bytes.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import levels_a  # noqa: E402
import leveltable  # noqa: E402
import levels_b  # noqa: E402
from materials import materials_text  # noqa: E402
from startmenu import start_menu_text  # noqa: E402
from templates import templates  # noqa: E402

# What makes each scene; the level table (levels/levels.json) gives their order.
MAKERS = {
    "StartMenu": start_menu_text,
    "Level0": levels_a.level0,
    "Level!": levels_a.level1,
    "ElectricalStation": levels_a.electrical_station,
    "AbandonedOffice": levels_a.abandoned_office,
    "CaveSystem": levels_a.cave_system,
    "Poolrooms": levels_b.poolrooms,
    "LevelFun": levels_b.level_fun,
    "KittysHouse": levels_b.kittys_house,
    "LevelEnd": levels_b.level_end,
    "Tutorial": levels_b.tutorial,
}


def build_list():
    """Scene name and maker in build order, as the level table has them."""
    names = leveltable.scenes()
    unmade = [n for n in names if n not in MAKERS]
    unlisted = [n for n in MAKERS if n not in names]
    if unmade or unlisted:
        raise leveltable.LevelTableError(
            f"{leveltable.PATH}: " + "; ".join(
                [f'nothing makes the scene "{n}"' for n in unmade] +
                [f'"{n}" has no row' for n in unlisted]))
    return [(n, MAKERS[n]) for n in names]

# The version of the build list's format the engine reads; the file names it in "format".
BUILD_LIST_FORMAT = 1

# The files this tool owns below levels/; others there are left alone.
GENERATED_DIRS = ("", "templates")


def files(only=None):
    """Relative path -> text of every file the tool writes."""
    order = build_list()
    out = {"build_list.json": json.dumps({"format": BUILD_LIST_FORMAT, "scenes": [n for n, _ in order]}, indent=2) + "\n",
           "materials.json": materials_text()}
    for name, make in order:
        if only is None or name in only:
            out[f"{name}.json"] = make()
    for name, text in templates().items():
        out[f"templates/{name}"] = text
    return out


def read(path):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            return f.read()
    except FileNotFoundError:
        return None


def check(levels, wanted):
    problems = []
    for rel, text in wanted.items():
        have = read(os.path.join(levels, rel))
        if have is None:
            problems.append(f"{rel}: missing (run tools/levelgen/levelgen.py)")
        elif have != text:
            problems.append(f"{rel}: differs from what the generator writes "
                            f"(run tools/levelgen/levelgen.py)")
    known = set(wanted)
    for folder in GENERATED_DIRS:
        here = os.path.join(levels, folder)
        for entry in sorted(os.listdir(here)) if os.path.isdir(here) else []:
            rel = f"{folder}/{entry}" if folder else entry
            if entry.endswith(".json") and rel not in known and is_generated(here, entry):
                problems.append(f"{rel}: a generated file the generator no longer writes")
    return problems


def is_generated(folder, entry):
    """Scene and template files are the generator's; other JSON (audio, for one) is not."""
    text = read(os.path.join(folder, entry)) or ""
    return text.startswith('{\n  "scene"') or text.startswith('{\n  "template"') or \
        text.startswith('{"scene"') or text.startswith('{"template"')


def write(levels, wanted):
    for rel, text in wanted.items():
        path = os.path.join(levels, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if read(path) != text:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", default=os.path.join(here, "..", "..", "levels"),
                        help="the levels folder (default: the source tree's)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 when a file differs from the generated one")
    parser.add_argument("--only", action="append", metavar="SCENE",
                        help="write only this scene (and the shared files); repeatable")
    args = parser.parse_args(argv)
    levels = os.path.normpath(args.levels)
    if args.check and args.only:
        parser.error("--check compares every file; it takes no --only")
    unknown = set(args.only or ()) - set(MAKERS)
    if unknown:
        parser.error(f"no scene named {', '.join(sorted(unknown))} in the build list")
    try:
        wanted = files(args.only)
    except leveltable.LevelTableError as e:
        print(f"levelgen: {e}", file=sys.stderr)
        return 1
    if args.check:
        problems = check(levels, wanted)
        for p in problems:
            print(f"{levels}/{p}")
        if problems:
            print(f"{len(problems)} generated files are out of date")
            return 1
        print(f"{len(wanted)} generated files are up to date")
        return 0
    write(levels, wanted)
    print(f"wrote {len(wanted)} files to {levels}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
