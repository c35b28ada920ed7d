"""A level's floor plan: a grid of square cells, each belonging to a room or to nothing.

Walls stand on the cell edges between different rooms (and between a room and nothing);
an opening on an edge (a door, an archway, an exit) leaves a hole in that wall. The plan
turns into wall, floor and ceiling boxes and ceiling lamps.

Coordinates: x east, z north, y up, metres; the grid is centred on the origin.
Edge keys: ("x", i, j) is the edge along x at z = z0 + j*cell between cells (i, j-1) and
(i, j); ("z", i, j) is the edge along z at x = x0 + i*cell between (i-1, j) and (i, j).
"""

import math

WALL_T = 0.2      # wall thickness
FLOOR_T = 0.2     # floor slab thickness; its top is y = 0
DOOR_W = 1.6      # door opening: at least 1.2 m wide for agents of radius 0.4
DOOR_H = 2.4      # and at least 2.2 m high for agents 1.8 m tall
ARCH_W = 2.4
AGENT_R = 0.4
AGENT_H = 1.8
EPS = 1e-6

OPENING_SIZES = {"door": (DOOR_W, DOOR_H), "arch": (ARCH_W, 2.6), "exit": (DOOR_W, DOOR_H),
                 "wait": (DOOR_W, DOOR_H)}


class Room:
    def __init__(self, rid, name, kind, wall, floor, ceiling, priority=0, lamps=True):
        self.id = rid
        self.name = name
        self.kind = kind
        self.wall = wall
        self.floor = floor
        self.ceiling = ceiling
        self.priority = priority
        self.lamps = lamps
        self.cells = []

    def rects(self):
        """The room's cells as few rectangles (i, j, w, h), in a fixed order."""
        todo = set(self.cells)
        out = []
        for (i, j) in sorted(self.cells, key=lambda c: (c[1], c[0])):
            if (i, j) not in todo:
                continue
            w = 1
            while (i + w, j) in todo:
                w += 1
            h = 1
            while all((i + k, j + h) in todo for k in range(w)):
                h += 1
            for a in range(w):
                for b in range(h):
                    todo.discard((i + a, j + b))
            out.append((i, j, w, h))
        return out


class Opening:
    def __init__(self, edge, kind, width, height):
        self.edge = edge
        self.kind = kind
        self.width = width
        self.height = height


class Plan:
    def __init__(self, nx, nz, cell, wall_h, theme):
        if cell < DOOR_W + 2 * WALL_T + 0.4:
            raise ValueError("cells must be wide enough for a door and its frame")
        self.nx, self.nz, self.cell, self.wall_h = nx, nz, cell, wall_h
        self.theme = theme
        self.x0 = -nx * cell / 2
        self.z0 = -nz * cell / 2
        self.grid = [[-1] * nz for _ in range(nx)]
        self.voids = set()
        self.rooms = []
        self.openings = {}

    # Cells and rooms.
    def at(self, i, j):
        if 0 <= i < self.nx and 0 <= j < self.nz:
            return self.grid[i][j]
        return -1

    def cell_center(self, i, j):
        return (self.x0 + (i + 0.5) * self.cell, self.z0 + (j + 0.5) * self.cell)

    def cell_of(self, x, z):
        return (math.floor((x - self.x0) / self.cell), math.floor((z - self.z0) / self.cell))

    def new_room(self, name, kind, wall=None, floor=None, ceiling=None, **kw):
        t = self.theme
        room = Room(len(self.rooms), name, kind, wall or t.Wall, floor or t.Floor,
                    ceiling or t.Ceiling, **kw)
        self.rooms.append(room)
        return room

    def assign(self, room, cells):
        for (i, j) in cells:
            if not (0 <= i < self.nx and 0 <= j < self.nz):
                raise ValueError(f"room {room.name}: cell {(i, j)} is outside the grid")
            if self.grid[i][j] != -1 or (i, j) in self.voids:
                raise ValueError(f"room {room.name}: cell {(i, j)} is taken")
            self.grid[i][j] = room.id
            room.cells.append((i, j))
        return room

    def add_room(self, name, kind, i, j, w, h, **kw):
        room = self.new_room(name, kind, **kw)
        return self.assign(room, [(i + a, j + b) for a in range(w) for b in range(h)])

    def free(self, i, j):
        return 0 <= i < self.nx and 0 <= j < self.nz and self.grid[i][j] == -1 \
            and (i, j) not in self.voids

    def partition(self, rng, sizes, kind, prefix, region=None, **kw):
        """Fills the free cells (of region, a set of cells) with rectangular rooms whose
        sizes (w, h, weight) are drawn at random; a size that does not fit falls back to
        smaller ones."""
        made = []
        cells = [(i, j) for j in range(self.nz) for i in range(self.nx)]
        for (i, j) in cells:
            if not self.free(i, j) or (region is not None and (i, j) not in region):
                continue
            first = rng.choices(sizes, weights=[s[2] for s in sizes])[0]
            rest = sorted((s for s in sizes if s is not first), key=lambda s: -s[0] * s[1])
            for (w, h, _) in [first] + rest + [(1, 1, 0)]:
                block = [(i + a, j + b) for a in range(w) for b in range(h)]
                if all(self.free(a, b) and (region is None or (a, b) in region)
                       for (a, b) in block):
                    room = self.new_room(f"{prefix}_{len(made) + 1}", kind, **kw)
                    self.assign(room, block)
                    made.append(room)
                    break
        return made

    def prune(self, keep):
        """Turns every room that cannot be reached from `keep` through neighbouring rooms
        into solid ground, and numbers the rest again."""
        pairs = self.adjacency()
        seen, todo = {keep.id}, [keep.id]
        while todo:
            r = todo.pop()
            for (a, b) in pairs:
                for x, y in ((a, b), (b, a)):
                    if x == r and y not in seen:
                        seen.add(y)
                        todo.append(y)
        kept = [r for r in self.rooms if r.id in seen]
        for r in self.rooms:
            if r.id not in seen:
                for (i, j) in r.cells:
                    self.grid[i][j] = -1
                    self.voids.add((i, j))
        for new_id, r in enumerate(kept):
            r.id = new_id
            for (i, j) in r.cells:
                self.grid[i][j] = new_id
        self.rooms = kept

    # Edges.
    @staticmethod
    def edge_cells(edge):
        axis, i, j = edge
        return ((i, j - 1), (i, j)) if axis == "x" else ((i - 1, j), (i, j))

    def edge_rooms(self, edge):
        a, b = self.edge_cells(edge)
        return self.at(*a), self.at(*b)

    def edge_center(self, edge):
        axis, i, j = edge
        if axis == "x":
            return (self.x0 + (i + 0.5) * self.cell, self.z0 + j * self.cell)
        return (self.x0 + i * self.cell, self.z0 + (j + 0.5) * self.cell)

    @staticmethod
    def edge_normal(edge):
        """Unit vector from the edge's first cell to its second."""
        return (0.0, 1.0) if edge[0] == "x" else (1.0, 0.0)

    def room_edges(self, room):
        """Every edge on the room's border, in a fixed order, with the outward normal."""
        out = []
        for (i, j) in sorted(room.cells):
            for edge, sign in ((("x", i, j), -1), (("x", i, j + 1), 1),
                               (("z", i, j), -1), (("z", i + 1, j), 1)):
                a, b = self.edge_rooms(edge)
                if a != b:
                    nx_, nz_ = self.edge_normal(edge)
                    out.append((edge, (nx_ * sign, nz_ * sign)))
        return out

    def adjacency(self):
        pairs = {}
        for edge in self.all_edges():
            a, b = self.edge_rooms(edge)
            if a >= 0 and b >= 0 and a != b:
                pairs.setdefault((min(a, b), max(a, b)), []).append(edge)
        return dict(sorted(pairs.items()))

    def all_edges(self):
        for j in range(self.nz + 1):
            for i in range(self.nx):
                yield ("x", i, j)
        for i in range(self.nx + 1):
            for j in range(self.nz):
                yield ("z", i, j)

    def open(self, edge, kind, width=None, height=None):
        a, b = self.edge_rooms(edge)
        if a == b:
            raise ValueError(f"no wall on edge {edge} to open")
        if edge in self.openings:
            raise ValueError(f"edge {edge} is already open")
        w, h = OPENING_SIZES[kind]
        self.openings[edge] = Opening(edge, kind, width or w, height or h)
        return self.openings[edge]

    def openings_of(self, room):
        return [self.openings[e] for (e, _) in self.room_edges(room) if e in self.openings]

    def connect(self, rng, loops, door_share, skip=(), fixed=()):
        """Opens one edge between rooms along a random spanning tree of the room graph and
        on a share `loops` of the other neighbouring pairs. `fixed` pairs (room, room, kind)
        are connected first; rooms in `skip` are left alone."""
        skip_ids = {r.id for r in skip}
        parent = list(range(len(self.rooms)))

        def root(x):
            while parent[x] != x:
                parent[x] = parent[parent[x]]
                x = parent[x]
            return x

        pairs = self.adjacency()
        for (ra, rb, kind) in fixed:
            key = (min(ra.id, rb.id), max(ra.id, rb.id))
            self.open(rng.choice(pairs[key]), kind)
            parent[root(ra.id)] = root(rb.id)
        keys = [k for k in pairs if k[0] not in skip_ids and k[1] not in skip_ids]
        rng.shuffle(keys)
        extra = []
        for key in keys:
            if any(e in self.openings for e in pairs[key]):
                continue
            a, b = root(key[0]), root(key[1])
            if a != b:
                parent[a] = b
                self.open_between(rng, pairs[key], door_share)
            else:
                extra.append(key)
        for key in extra:
            if rng.random() < loops:
                self.open_between(rng, pairs[key], door_share)
        ids = [r.id for r in self.rooms if r.id not in skip_ids]
        if len({root(x) for x in ids}) > 1:
            raise ValueError("the rooms of the plan do not all touch each other")

    def open_between(self, rng, edges, door_share):
        return self.open(rng.choice(edges), "door" if rng.random() < door_share else "arch")

    def boundary_edges(self, room, depth, width):
        """Edges of the room that face nothing, with room for a passage of depth x width
        behind them, as (edge, outward normal)."""
        out = []
        for edge, n in self.room_edges(room):
            a, b = self.edge_rooms(edge)
            if min(a, b) != -1 or edge in self.openings:
                continue
            cx, cz = self.edge_center(edge)
            tx, tz = abs(n[1]), abs(n[0])
            x0 = cx + min(0, n[0] * depth) - tx * width / 2
            x1 = cx + max(0, n[0] * depth) + tx * width / 2
            z0 = cz + min(0, n[1] * depth) - tz * width / 2
            z1 = cz + max(0, n[1] * depth) + tz * width / 2
            if self.rect_touches_rooms((x0 + n[0] * 0.05, z0 + n[1] * 0.05,
                                        x1 + n[0] * 0.05, z1 + n[1] * 0.05)):
                continue
            out.append((edge, n))
        return out

    def rect_touches_rooms(self, rect):
        x0, z0, x1, z1 = rect
        i0, j0 = self.cell_of(x0 + EPS, z0 + EPS)
        i1, j1 = self.cell_of(x1 - EPS, z1 - EPS)
        return any(self.at(i, j) >= 0 for i in range(i0, i1 + 1) for j in range(j0, j1 + 1))

    def rect_in_room(self, room, rect, margin):
        """True when the rectangle, grown by margin, covers cells of the room only: it then
        keeps at least margin from every wall of the room."""
        x0, z0, x1, z1 = rect
        i0, j0 = self.cell_of(x0 - margin + EPS, z0 - margin + EPS)
        i1, j1 = self.cell_of(x1 + margin - EPS, z1 + margin - EPS)
        return all(self.at(i, j) == room.id for i in range(i0, i1 + 1) for j in range(j0, j1 + 1))

    # Geometry.
    def wall_material(self, a, b):
        rooms = [self.rooms[r] for r in (a, b) if r >= 0]
        return max(rooms, key=lambda r: (r.priority, -r.id)).wall

    def wall_pieces(self):
        """Wall boxes (center, size, material): full-height pieces and the lintels over
        openings, one box per straight run of wall between openings."""
        pieces = []
        for axis, lines, count in (("x", self.nz + 1, self.nx), ("z", self.nx + 1, self.nz)):
            for line in range(lines):
                run = None
                for k in range(count):
                    edge = (axis, k, line) if axis == "x" else (axis, line, k)
                    a, b = self.edge_rooms(edge)
                    material = self.wall_material(a, b) if a != b else None
                    if run and (material != run["material"]):
                        pieces += self._run_pieces(axis, line, run)
                        run = None
                    if material is None:
                        continue
                    if run is None:
                        run = {"material": material, "start": k, "end": k, "openings": []}
                    run["end"] = k
                    if edge in self.openings:
                        run["openings"].append((k, self.openings[edge]))
                if run:
                    pieces += self._run_pieces(axis, line, run)
        return pieces

    def _run_pieces(self, axis, line, run):
        c, t, h = self.cell, WALL_T, self.wall_h
        origin = self.x0 if axis == "x" else self.z0
        fixed = (self.z0 if axis == "x" else self.x0) + line * c
        start = origin + run["start"] * c - t / 2
        end = origin + (run["end"] + 1) * c + t / 2
        spans, lintels = [], []
        cursor = start
        for (k, op) in run["openings"]:
            mid = origin + (k + 0.5) * c
            spans.append((cursor, mid - op.width / 2))
            cursor = mid + op.width / 2
            if h - op.height > 0.01:
                lintels.append((mid - op.width / 2, mid + op.width / 2, op.height))
        spans.append((cursor, end))
        out = []
        for (s0, s1) in spans:
            if s1 - s0 > 0.01:
                out.append(self._wall_box(axis, fixed, s0, s1, 0, h, run["material"]))
        for (s0, s1, y0) in lintels:
            out.append(self._wall_box(axis, fixed, s0, s1, y0, h, run["material"]))
        return out

    @staticmethod
    def _wall_box(axis, fixed, s0, s1, y0, y1, material):
        mid, length, height = (s0 + s1) / 2, s1 - s0, y1 - y0
        if axis == "x":
            return ((mid, (y0 + y1) / 2, fixed), (length, height, WALL_T), material)
        return ((fixed, (y0 + y1) / 2, mid), (WALL_T, height, length), material)

    def room_rects_m(self, room):
        """The room's rectangles in metres (x0, z0, x1, z1)."""
        c = self.cell
        return [(self.x0 + i * c, self.z0 + j * c, self.x0 + (i + w) * c, self.z0 + (j + h) * c)
                for (i, j, w, h) in room.rects()]

    def lamp_points(self, room, spacing):
        """Ceiling lamp positions: one per spacing x spacing cells of each rectangle."""
        pts = []
        for (i, j, w, h) in room.rects():
            ni, nj = max(1, round(w / spacing)), max(1, round(h / spacing))
            for a in range(ni):
                for b in range(nj):
                    pts.append((self.x0 + (i + w * (a + 0.5) / ni) * self.cell,
                                self.z0 + (j + h * (b + 0.5) / nj) * self.cell))
        return pts

    def extent(self):
        return (self.nx * self.cell, self.nz * self.cell)
