"""The floor space of one room: what stands in it, what must stay free, and where an
agent of radius 0.4 can walk.

Furniture goes against walls or into the middle only where it keeps off the places kept
free (the ground in front of every opening, the spawn and waiting areas, the front of
wall fittings). After furnishing, a grid of 0.2 m finds the walkable ground: every point
kept must be reachable from the first opening, or furniture is taken out again until it
is. Marks and way points are then put on reachable ground only.
"""

import math

from plan import AGENT_R, EPS, WALL_T

STEP = 0.2           # walkable grid spacing
FRONT = 1.8          # ground kept free in front of an opening
WALL_GAP = 0.02      # between a wall face and what stands against it


def overlaps(a, b, gap=0.0):
    return a[0] < b[2] + gap and b[0] < a[2] + gap and a[1] < b[3] + gap and b[1] < a[3] + gap


def square(x, z, half):
    return (x - half, z - half, x + half, z + half)


def box_rect(center, w, d):
    """Footprint of a box of w (x) by d (z) at center (x, z)."""
    return (center[0] - w / 2, center[1] - d / 2, center[0] + w / 2, center[1] + d / 2)


class Space:
    def __init__(self, plan, room):
        self.plan = plan
        self.room = room
        self.placed = []     # (rect, label) of things that stand on the floor
        self.reserved = []   # rects kept free of furniture
        self.keep = []       # points that must stay reachable
        self.reach = None    # reachable grid points, once computed
        rects = plan.room_rects_m(room)
        self.bounds = (min(r[0] for r in rects), min(r[1] for r in rects),
                       max(r[2] for r in rects), max(r[3] for r in rects))
        for op in plan.openings_of(room):
            self._keep_front(op)

    # What the room holds.
    def _keep_front(self, op):
        (cx, cz), (tx, tz), (nx, nz) = self.opening_frame(op)
        half = op.width / 2 + 0.4
        a = (cx - tx * half, cz - tz * half)
        b = (cx + tx * half + nx * FRONT, cz + tz * half + nz * FRONT)
        self.reserved.append((min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1])))
        self.keep.append((cx + nx * 1.0, cz + nz * 1.0))

    def opening_frame(self, op):
        """Centre, tangent and the normal pointing into this room of an opening."""
        c = self.plan.edge_center(op.edge)
        n = self.plan.edge_normal(op.edge)
        first, _ = self.plan.edge_cells(op.edge)
        sign = -1 if self.plan.at(*first) == self.room.id else 1
        return c, (abs(n[1]), abs(n[0])), (n[0] * sign, n[1] * sign)

    def reserve(self, rect, keep_point=None):
        self.reserved.append(rect)
        if keep_point is not None:
            self.keep.append(keep_point)

    def fits(self, rect, gap=0.05, margin=WALL_T / 2 + WALL_GAP):
        if not self.plan.rect_in_room(self.room, rect, margin):
            return False
        return not any(overlaps(rect, p, gap) for p, _ in self.placed) and \
            not any(overlaps(rect, r) for r in self.reserved)

    def solid_walls(self):
        """Border edges of the room without an opening: (edge, outward normal)."""
        return [(e, n) for (e, n) in self.plan.room_edges(self.room) if e not in self.plan.openings]

    def against_wall(self, rng, w, d, tries=40):
        """A free place for a w x d piece with its back to a wall: (x, z, yaw, rect), where
        yaw turns the piece's front (+z) away from the wall."""
        walls = self.solid_walls()
        c = self.plan.cell
        for _ in range(tries if walls else 0):
            edge, (nx, nz) = rng.choice(walls)
            ex, ez = self.plan.edge_center(edge)
            slack = (c - w) / 2 - WALL_GAP
            if slack < 0:
                continue
            offset = rng.uniform(-slack, slack)
            tx, tz = abs(nz), abs(nx)
            depth = WALL_T / 2 + WALL_GAP + d / 2
            x, z = ex - nx * depth + tx * offset, ez - nz * depth + tz * offset
            fw, fd = (w, d) if nz != 0 else (d, w)
            rect = box_rect((x, z), fw, fd)
            if self.fits(rect, margin=WALL_T / 2):
                return x, z, yaw_facing(-nx, -nz), rect
        return None

    def in_middle(self, rng, w, d, clearance, tries=80):
        x0, z0, x1, z1 = self.bounds
        for _ in range(tries):
            yaw = rng.choice((0, 90))
            fw, fd = (w, d) if yaw == 0 else (d, w)
            x = rng.uniform(x0 + fw / 2, x1 - fw / 2)
            z = rng.uniform(z0 + fd / 2, z1 - fd / 2)
            rect = box_rect((x, z), fw, fd)
            if self.fits(rect, gap=clearance, margin=clearance):
                return x, z, yaw, rect
        return None

    def place(self, rect, label):
        self.placed.append((rect, label))
        self.reach = None

    def remove_last(self):
        self.reach = None
        return self.placed.pop()

    # Walkable ground.
    def _room_ground(self):
        """Grid points (a, b) -> (x, z) where an agent clears the room's walls: its square,
        grown by half a wall, covers cells of the room only."""
        if getattr(self, "_ground", None) is None:
            p, rid, reach = self.plan, self.room.id, AGENT_R + WALL_T / 2
            x0, z0, x1, z1 = self.bounds
            nx, nz = int(math.floor((x1 - x0) / STEP)), int(math.floor((z1 - z0) / STEP))
            self._ground = {}
            for b in range(nz):
                z = z0 + (b + 0.5) * STEP
                for a in range(nx):
                    x = x0 + (a + 0.5) * STEP
                    i, j = p.cell_of(x, z)
                    if p.at(i, j) != rid:
                        continue
                    cx0, cz0 = p.x0 + i * p.cell, p.z0 + j * p.cell
                    di = [0] + ([-1] if x - reach < cx0 + EPS else []) + \
                        ([1] if x + reach > cx0 + p.cell - EPS else [])
                    dj = [0] + ([-1] if z - reach < cz0 + EPS else []) + \
                        ([1] if z + reach > cz0 + p.cell - EPS else [])
                    if all(p.at(i + u, j + v) == rid for u in di for v in dj):
                        self._ground[(a, b)] = (x, z)
        return self._ground

    def _key(self, x, z):
        return (int(math.floor((x - self.bounds[0]) / STEP)),
                int(math.floor((z - self.bounds[1]) / STEP)))

    def compute_reach(self):
        free = dict(self._room_ground())
        for rect, _ in self.placed:
            # Points whose agent square overlaps the piece.
            a0, b0 = self._key(rect[0] - AGENT_R, rect[1] - AGENT_R)
            a1, b1 = self._key(rect[2] + AGENT_R, rect[3] + AGENT_R)
            for a in range(a0, a1 + 1):
                for b in range(b0, b1 + 1):
                    p = free.get((a, b))
                    if p and overlaps(square(p[0], p[1], AGENT_R), rect):
                        del free[(a, b)]
        self.reach = {}
        if not free:
            return self.reach
        start = self._nearest(free, self.keep[0] if self.keep else self.center())
        seen = {start}
        todo = [start]
        while todo:
            a, b = todo.pop()
            for k in ((a + 1, b), (a - 1, b), (a, b + 1), (a, b - 1)):
                if k in free and k not in seen:
                    seen.add(k)
                    todo.append(k)
        self.reach = {k: free[k] for k in sorted(seen)}
        return self.reach

    def _nearest(self, points, p, window=None):
        """The key of the point nearest to p: looked for around p first, then everywhere."""
        ka, kb = self._key(p[0], p[1])
        best = None
        for r in ([window] if window is not None else [2, 6]):
            for a in range(ka - r, ka + r + 1):
                for b in range(kb - r, kb + r + 1):
                    q = points.get((a, b))
                    if q is not None:
                        d = ((q[0] - p[0]) ** 2 + (q[1] - p[1]) ** 2, (a, b))
                        if best is None or d < best:
                            best = d
            if best is not None:
                return best[1]
        if window is not None:
            return None
        return min(points, key=lambda k: ((points[k][0] - p[0]) ** 2 + (points[k][1] - p[1]) ** 2, k))

    def nearest_reachable(self, p):
        if self.reach is None:
            self.compute_reach()
        if not self.reach:
            return None
        return self.reach[self._nearest(self.reach, p)]

    def reachable(self, p, within=STEP * 0.75):
        if self.reach is None:
            self.compute_reach()
        if not self.reach:
            return False
        k = self._nearest(self.reach, p, window=int(math.ceil(within / STEP)) + 1)
        if k is None:
            return False
        x, z = self.reach[k]
        return abs(x - p[0]) <= within + EPS and abs(z - p[1]) <= within + EPS

    def all_kept_reachable(self):
        self.compute_reach()
        return all(self.reachable(p) for p in self.keep)

    def center(self):
        x0, z0, x1, z1 = self.bounds
        return ((x0 + x1) / 2, (z0 + z1) / 2)

    # Places for marks.
    def floor_spot(self, rng, half=0.35, near=None):
        """A free reachable point with a square of `half` around it kept for the caller."""
        if self.reach is None:
            self.compute_reach()
        points = list(self.reach.values())

        def free(q):
            return not any(overlaps(square(q[0], q[1], half), r) for r in self.reserved)
        p = None
        if near is None:
            # Random draws find a free point at once in all but crowded rooms.
            for _ in range(64 if points else 0):
                q = rng.choice(points)
                if free(q):
                    p = q
                    break
        if p is None:
            cands = [q for q in points if free(q)]
            if not cands:
                return None
            if near is not None:
                p = min(cands, key=lambda q: ((q[0] - near[0]) ** 2 + (q[1] - near[1]) ** 2, q))
            else:
                p = rng.choice(cands)
        self.reserved.append(square(p[0], p[1], half))
        return p

    def wall_spot(self, rng, width=0.8, depth=1.2):
        """A reachable place on a wall face: (x, z, yaw) facing into the room, with the
        ground in front of it kept free."""
        if self.reach is None:
            self.compute_reach()
        walls = self.solid_walls()
        order = list(range(len(walls)))
        rng.shuffle(order)
        c = self.plan.cell
        for idx in order:
            edge, (nx, nz) = walls[idx]
            ex, ez = self.plan.edge_center(edge)
            tx, tz = abs(nz), abs(nx)
            for offset in (0.0, -c / 4, c / 4):
                fx, fz = ex + tx * offset, ez + tz * offset
                front = (fx - nx * (WALL_T / 2 + depth / 2), fz - nz * (WALL_T / 2 + depth / 2))
                rect = box_rect(front, width if nz else depth, depth if nz else width)
                stand = (fx - nx * (WALL_T / 2 + 0.7), fz - nz * (WALL_T / 2 + 0.7))
                if self.fits(rect, gap=0.0, margin=0.0) and self.reachable(stand, within=0.3):
                    self.reserved.append(rect)
                    face = WALL_T / 2 + 0.03
                    return fx - nx * face, fz - nz * face, yaw_facing(-nx, -nz)
        return None


def yaw_facing(dx, dz):
    """Yaw in degrees that turns +z towards (dx, dz) (a unit axis vector)."""
    if dz > 0.5:
        return 0
    if dx > 0.5:
        return 90
    if dz < -0.5:
        return 180
    return 270
