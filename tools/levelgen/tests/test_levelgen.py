"""Tests of the level generator: its check mode, its determinism, and the geometry rules
the engine's checks cannot see from the files alone (exact opening sizes, furniture that
never cuts a room in two)."""

import os
import random
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, TOOL)

import copy  # noqa: E402
import json  # noqa: E402

import levelgen  # noqa: E402
import levels_a  # noqa: E402
import leveltable  # noqa: E402
import templates  # noqa: E402
from furniture import Piece  # noqa: E402
from materials import THEMES  # noqa: E402
from plan import DOOR_H, DOOR_W, WALL_T, Plan  # noqa: E402
from space import Space  # noqa: E402


def run_tool(*args, seed="0"):
    env = dict(os.environ, PYTHONHASHSEED=seed)
    return subprocess.run([sys.executable, os.path.join(TOOL, "levelgen.py"), *args],
                          capture_output=True, text=True, env=env)


class CheckMode(unittest.TestCase):
    """--check passes on what the tool wrote and names every file that is not."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.levels = cls.tmp.name
        cls.wanted = levelgen.files()
        levelgen.write(cls.levels, cls.wanted)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def edit(self, rel, change):
        path = os.path.join(self.levels, rel)
        with open(path, encoding="utf-8") as f:
            before = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(change(before))

        def undo():
            with open(path, "w", encoding="utf-8") as f:
                f.write(before)
        return undo

    def test_written_files_pass(self):
        self.assertEqual(levelgen.check(self.levels, self.wanted), [])
        # eleven scenes, the HUD, two avatars, four monsters, the kitten, two toys, the
        # splinters, the junk stone, three dropped weapons, the thrown stone, the build list
        # and the materials
        self.assertEqual(len(self.wanted), 29)

    def test_each_kind_of_difference_is_named(self):
        cases = [
            ("a hand edit", "Level0.json", lambda t: t.replace('"L0_Wall"', '"L0_Floor"', 1),
             "Level0.json: differs"),
            ("a template edit", "templates/HUD.json", lambda t: t.replace("Throw", "Toss"),
             "templates/HUD.json: differs"),
            ("a build list reordered", "build_list.json",
             lambda t: t.replace('"Level0",', '"Level0x",'), "build_list.json: differs"),
        ]
        for what, rel, change, expected in cases:
            undo = self.edit(rel, change)
            try:
                problems = levelgen.check(self.levels, self.wanted)
                self.assertEqual(len(problems), 1, what)
                self.assertIn(expected, problems[0], what)
            finally:
                undo()

    def test_missing_and_stale_files_are_named(self):
        path = os.path.join(self.levels, "Tutorial.json")
        os.rename(path, path + ".away")
        stale = os.path.join(self.levels, "OldLevel.json")
        with open(stale, "w") as f:
            f.write('{\n  "scene": "OldLevel",\n  "objects": []\n}\n')
        other = os.path.join(self.levels, "audio.json")
        with open(other, "w") as f:
            f.write('{"clips": {}}\n')
        try:
            problems = "\n".join(levelgen.check(self.levels, self.wanted))
            self.assertIn("Tutorial.json: missing", problems)
            self.assertIn("OldLevel.json: a generated file the generator no longer writes",
                          problems)
            self.assertNotIn("audio.json", problems)  # not the generator's
            result = run_tool("--check", "--levels", self.levels)
            self.assertEqual(result.returncode, 1)
            self.assertIn("2 generated files are out of date", result.stdout)
        finally:
            os.rename(path + ".away", path)
            os.remove(stale)
            os.remove(other)


class Determinism(unittest.TestCase):
    def test_two_processes_with_other_hash_seeds_write_the_same_bytes(self):
        scenes = ("Level0", "KittysHouse")
        only = [a for s in scenes for a in ("--only", s)]
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.assertEqual(run_tool("--levels", a, *only, seed="1").returncode, 0)
            self.assertEqual(run_tool("--levels", b, *only, seed="987").returncode, 0)
            for rel in levelgen.files(only=scenes):
                with open(os.path.join(a, rel), "rb") as fa, open(os.path.join(b, rel), "rb") as fb:
                    self.assertEqual(fa.read(), fb.read(), rel)


class LevelTable(unittest.TestCase):
    """The generator reads the level table; a level that would not match its row, or a
    table it cannot read, stops it with the reason."""

    def with_table(self, change):
        """Runs the test on a copy of the table changed by `change`."""
        saved = leveltable._table
        table = copy.deepcopy(leveltable.table())
        change(table)
        leveltable._table = table
        self.addCleanup(setattr, leveltable, "_table", saved)

    @staticmethod
    def row(table, scene):
        return next(r for r in table["scenes"] if r["scene"] == scene)

    def test_a_level_that_drifts_from_its_row_is_refused(self):
        cases = [
            ("Level0", levels_a.level0,
             lambda t: self.row(t, "Level0")["spawnAreas"].update(count=1),
             "Level0 drifted from the level table: 2 spawn areas, the table 1"),
            ("AbandonedOffice", levels_a.abandoned_office,
             lambda t: self.row(t, "AbandonedOffice")["end"].update(object="Marks/Safe"),
             "AbandonedOffice drifted from the level table: no Marks/Safe, its way out"),
        ]
        for scene, make, change, message in cases:
            with self.subTest(scene):
                self.with_table(change)
                with self.assertRaises(leveltable.LevelTableError) as caught:
                    make()
                self.assertIn(message, str(caught.exception))

    def test_the_build_list_follows_the_table_and_every_row_needs_a_maker(self):
        self.with_table(lambda t: t["scenes"].append(
            {"buildIndex": 11, "scene": "Attic", "kind": "level"}))
        with self.assertRaises(leveltable.LevelTableError) as caught:
            levelgen.build_list()
        self.assertIn('nothing makes the scene "Attic"', str(caught.exception))

    def test_a_newer_table_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "levels.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"format": leveltable.FORMAT + 1, "scenes": [], "menu": []}, f)
            with self.assertRaises(leveltable.LevelTableError) as caught:
                leveltable.load(path)
            self.assertIn(f"format {leveltable.FORMAT + 1} is newer than this generator reads",
                          str(caught.exception))


def small_plan():
    """Two 5 m rooms side by side, a door between them."""
    p = Plan(2, 1, 5.0, 3.0, THEMES["Level0"])
    a = p.add_room("A", "room", 0, 0, 1, 1)
    b = p.add_room("B", "room", 1, 0, 1, 1)
    return p, a, b


class Walls(unittest.TestCase):
    def test_a_door_leaves_exactly_its_opening(self):
        p, a, b = small_plan()
        door = p.open(("z", 1, 0), "door")
        inner = [(c, s) for (c, s, _m) in p.wall_pieces() if abs(c[0]) < 1e-9 and s[0] == WALL_T]
        full = sorted((c[2] - s[2] / 2, c[2] + s[2] / 2) for (c, s) in inner if s[1] == 3.0)
        lintel = [(c, s) for (c, s) in inner if s[1] < 3.0]
        # Two full-height pieces with the door's width between them, and a lintel over it.
        self.assertEqual(len(full), 2)
        self.assertAlmostEqual(full[1][0] - full[0][1], DOOR_W)
        self.assertAlmostEqual(full[0][0], -2.5 - WALL_T / 2)  # closes the corner
        self.assertEqual(len(lintel), 1)
        (c, s), = lintel
        self.assertAlmostEqual(c[1] - s[1] / 2, DOOR_H)
        self.assertAlmostEqual(s[2], door.width)

    def test_a_room_of_several_cells_has_no_walls_inside(self):
        p = Plan(3, 1, 5.0, 3.0, THEMES["Level0"])
        p.add_room("Long", "room", 0, 0, 3, 1)
        along_z = [s for (_c, s, _m) in p.wall_pieces() if s[0] == WALL_T]
        self.assertEqual(len(along_z), 2)  # the two ends only
        along_x = [s for (_c, s, _m) in p.wall_pieces() if s[2] == WALL_T]
        self.assertEqual(sorted(s[0] for s in along_x), [15 + WALL_T, 15 + WALL_T])

    def test_connect_joins_every_room(self):
        rng = random.Random(3)
        p = Plan(6, 6, 5.0, 3.0, THEMES["Level0"])
        p.partition(rng, [(1, 1, 1), (2, 1, 1), (1, 2, 1)], "room", "R")
        p.connect(rng, loops=0.0, door_share=0.5)
        # A spanning tree: one opening fewer than rooms, and every room reached.
        self.assertEqual(len(p.openings), len(p.rooms) - 1)
        seen, todo = {0}, [0]
        while todo:
            r = todo.pop()
            for e in p.openings:
                x, y = p.edge_rooms(e)
                for u, v in ((x, y), (y, x)):
                    if u == r and v not in seen:
                        seen.add(v)
                        todo.append(v)
        self.assertEqual(len(seen), len(p.rooms))


class Furnishing(unittest.TestCase):
    def test_furniture_never_cuts_the_way_between_doors(self):
        # A corridor room with doors at both ends, offered far more pieces than fit: what is
        # put in leaves both doors reachable from each other.
        p = Plan(3, 1, 5.0, 3.0, THEMES["Level0"])
        left = p.add_room("L", "room", 0, 0, 1, 1)
        mid = p.add_room("M", "room", 1, 0, 1, 1)
        right = p.add_room("R", "room", 2, 0, 1, 1)
        p.open(("z", 1, 0), "door")
        p.open(("z", 2, 0), "door")
        del left, right
        for seed in range(20):
            sp = Space(p, mid)
            rng = random.Random(seed)
            for _ in range(30):
                piece = Piece("Box", 1.0, 1.0, 1.4, "L0_Cabinet", wall=seed % 2 == 0)
                spot = sp.against_wall(rng, piece.w, piece.d) if piece.wall else \
                    sp.in_middle(rng, piece.w, piece.d, 0.1)
                if spot:
                    sp.place(spot[3], "Box")
                    while not sp.all_kept_reachable():
                        sp.remove_last()
            self.assertTrue(sp.all_kept_reachable(), seed)
            self.assertEqual(len(sp.keep), 2)
            for rect, _ in sp.placed:
                self.assertTrue(p.rect_in_room(mid, rect, WALL_T / 2 - 1e-6), (seed, rect))


class Display(unittest.TestCase):
    """A help message switches the box around its text on and off; the display's other
    pieces must not be in that box, or the first message would switch them off too."""

    def find(self, root, path):
        node = root
        for name in path.split("/"):
            node = next((c for c in node.children if c.name == name), None)
            self.assertIsNotNone(node, path)
        return node

    def test_the_help_text_has_a_box_of_its_own(self):
        hud = templates.hud()
        box_path = templates.HUD_PATHS["helpMsgTxt"].rsplit("/", 1)[0]
        box = self.find(hud, box_path)
        self.assertEqual([c.name for c in box.children], ["HelpMsgTxt"])
        self.assertFalse(box.active, "hidden until a message comes")
        for field, path in templates.HUD_PATHS.items():
            if field != "helpMsgTxt":
                self.assertFalse(path.startswith(box_path + "/"), field)

    def test_the_damage_overlay_shows_without_the_danger_mark(self):
        hud = templates.hud()
        danger = self.find(hud, templates.HUD_PATHS["_dangerIndicator"])
        self.assertTrue(danger.active)
        fields = next(c for c in danger.components if c["type"] == "DangerIndicator")
        for overlay in ("bloodOverlay", "damageOverlay"):
            self.assertFalse(self.find(hud, fields[overlay]).active, overlay)
        self.assertNotEqual(fields["bloodOverlay"], fields["damageOverlay"])


if __name__ == "__main__":
    unittest.main()
