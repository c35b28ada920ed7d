"""Furniture as boxes: what a piece is, and the pieces each theme's rooms are furnished with.

A piece is w wide, h high and d deep; its front (+z before turning) faces into the room.
Its solid box stands on the floor; `parts` are boxes drawn on it (no collider) in the
piece's own frame (x right, z front).
"""


class Piece:
    def __init__(self, kind, w, h, d, material, wall=True, drawers=0, hide=False, top=False,
                 clearance=1.0, parts=()):
        self.kind = kind
        self.w, self.h, self.d = w, h, d
        self.material = material
        self.wall = wall            # stands against a wall; else in the middle of the room
        self.drawers = drawers      # drawers in its front, each a mark
        self.hide = hide            # a hiding spot
        self.top = top              # things may lie on it
        self.clearance = clearance  # free ground kept around a piece in the middle
        self.parts = parts          # (x, y, z, sx, sy, sz, material), y from the floor


def turn(x, z, yaw):
    """A point of the piece's frame turned by yaw (0, 90, 180, 270 degrees) about y."""
    return {0: (x, z), 90: (z, -x), 180: (-x, -z), 270: (-z, x)}[yaw]


def turn_size(sx, sz, yaw):
    return (sx, sz) if yaw in (0, 180) else (sz, sx)


def palettes(t):
    """Pieces by theme and kind of room, (piece, least, most[, chance of any at all]); t is
    the theme (t.Wall, t.Cabinet ... name its materials)."""
    p = t.prefix
    m = lambda name: f"{p}_{name}"  # noqa: E731
    cabinet = lambda mat: Piece("Cabinet", 1.2, 1.0, 0.55, mat, drawers=2, top=True)  # noqa: E731
    locker = lambda mat: Piece("Locker", 0.9, 2.0, 0.6, mat, hide=True)  # noqa: E731
    table = lambda mat, w=1.6, d=0.9: Piece("Table", w, 0.75, d, mat, wall=False, top=True)  # noqa: E731
    bed = lambda mat: Piece("Bed", 1.0, 0.55, 2.0, mat, hide=True,  # noqa: E731
                            parts=((0, 0.62, -0.75, 0.8, 0.14, 0.35, m("Floor")),))
    shelf = lambda mat: Piece("Shelf", 1.8, 1.9, 0.45, mat, top=False)  # noqa: E731
    crate = lambda mat: Piece("Crate", 1.0, 1.0, 1.0, mat)  # noqa: E731
    return {
        "L0": {
            "room": [(cabinet(m("Cabinet")), 0, 1), (Piece("Chair", 0.5, 0.9, 0.5, m("Chair")), 0, 1),
                     (locker(m("Locker")), 1, 1, 0.2)],
            "hall": [(cabinet(m("Cabinet")), 0, 2), (locker(m("Locker")), 0, 1),
                     (Piece("Pillar", 0.8, 3.0, 0.8, m("Pillar"), wall=False, clearance=1.4), 1, 4)],
            "office": [(table(m("Cabinet")), 1, 1), (cabinet(m("Cabinet")), 1, 2),
                       (locker(m("Locker")), 0, 1)],
        },
        "L1": {
            "corridor": [(Piece("Pipes", 1.6, 0.6, 0.4, m("Pipe")), 0, 1),
                         (locker(m("Locker")), 1, 1, 0.15)],
            "junction": [(crate(m("Crate")), 0, 2), (locker(m("Locker")), 0, 1),
                         (cabinet(m("Crate")), 0, 1)],
        },
        "ES": {
            "hall": [(Piece("Transformer", 2.4, 2.4, 1.6, m("Transformer"), wall=False,
                            clearance=1.4, parts=((0, 2.6, 0, 0.3, 0.4, 0.3, m("Hazard")),)), 2, 4),
                     (Piece("Panel", 1.6, 2.0, 0.5, m("Panel"), drawers=1), 1, 3)],
            "control": [(Piece("Console", 2.0, 1.0, 0.8, m("Panel"), drawers=2, top=True), 1, 2),
                        (table(m("Panel")), 0, 1), (locker(m("Locker")), 0, 1)],
            "storage": [(crate(m("Machine")), 1, 3), (shelf(m("Panel")), 0, 2),
                        (locker(m("Locker")), 0, 1)],
            "corridor": [(Piece("CableTray", 1.4, 0.3, 0.3, m("Cable")), 0, 1)],
        },
        "OF": {
            "open": [(cabinet(m("Cabinet")), 2, 4), (locker(m("Locker")), 1, 2)],
            "office": [(Piece("Desk", 1.6, 0.75, 0.8, m("Desk"), drawers=2, top=True), 1, 1),
                       (cabinet(m("Cabinet")), 1, 2), (locker(m("Locker")), 0, 1)],
            "meeting": [(table(m("Desk"), 3.0, 1.2), 1, 1), (cabinet(m("Cabinet")), 0, 1)],
            "break": [(Piece("Sofa", 2.0, 0.8, 0.9, m("Sofa"), hide=True), 1, 1),
                      (Piece("Counter", 2.4, 0.9, 0.6, m("Tile"), drawers=2, top=True), 1, 1)],
            "server": [(Piece("Rack", 0.8, 2.0, 1.0, m("Server")), 2, 5)],
            "toilet": [(Piece("Stall", 1.0, 2.0, 1.4, m("Tile"), hide=True), 1, 2)],
            "lobby": [(Piece("Reception", 2.8, 1.1, 0.8, m("Desk"), wall=False, drawers=2,
                             top=True, clearance=1.4), 1, 1)],
            "hall": [(locker(m("Locker")), 1, 1, 0.35), (cabinet(m("Cabinet")), 0, 1)],
        },
        "CV": {
            "cave": [(Piece("Boulder", 1.6, 1.4, 1.3, m("Rock")), 0, 2),
                     (Piece("Crevice", 1.2, 2.0, 0.8, m("RockDark"), hide=True), 1, 1, 0.2),
                     (Piece("Chest", 1.1, 0.7, 0.6, m("Crate"), drawers=1, top=True), 1, 1, 0.2),
                     (Piece("Rock", 1.1, 2.2, 1.0, m("RockDark"), wall=False, clearance=1.3), 0, 1)],
            "camp": [(crate(m("Crate")), 1, 2), (bed(m("Wood")), 0, 1),
                     (Piece("Chest", 1.1, 0.7, 0.6, m("Wood"), drawers=1, top=True), 2, 3)],
        },
        "PL": {
            "pool": [(Piece("Lounger", 0.7, 0.45, 1.9, m("Chair")), 2, 4),
                     (Piece("Cabin", 1.2, 2.2, 1.2, m("Locker"), hide=True), 0, 1)],
            "hall": [(Piece("Pillar", 0.8, 3.2, 0.8, m("Rim"), wall=False, clearance=1.4), 1, 3),
                     (locker(m("Locker")), 1, 1, 0.15), (cabinet(m("Rim")), 1, 1, 0.2)],
            "changing": [(locker(m("Locker")), 1, 3),
                         (Piece("Bench", 1.8, 0.45, 0.45, m("Rim"), drawers=1), 1, 1),
                         (cabinet(m("Locker")), 1, 1)],
        },
        "FN": {
            "party": [(Piece("Gifts", 1.0, 0.8, 1.0, m("Gift"), drawers=1), 2, 4)],
            "room": [(Piece("Couch", 2.0, 0.8, 0.9, m("Locker"), hide=True), 0, 1),
                     (Piece("Shelf", 1.6, 1.6, 0.45, m("Table"), drawers=1), 0, 1)],
            "kitchen": [(Piece("Counter", 2.4, 0.9, 0.6, m("Table"), drawers=2, top=True), 1, 2),
                        (Piece("Fridge", 0.9, 2.0, 0.8, m("Locker"), hide=True), 0, 1)],
        },
        "KH": {
            "bedroom": [(bed(m("Bed")), 1, 1),
                        (Piece("Dresser", 1.2, 1.0, 0.5, m("Wood"), drawers=3, top=True), 1, 1),
                        (Piece("Wardrobe", 1.2, 2.1, 0.6, m("Wardrobe"), hide=True), 0, 1)],
            "living": [(Piece("Sofa", 2.2, 0.85, 0.9, m("Sofa"), hide=True), 1, 1),
                       (Piece("TvStand", 1.6, 0.6, 0.45, m("Wood"), drawers=2, top=True), 1, 1),
                       (table(m("Wood"), 1.2, 0.7), 0, 1)],
            "kitchen": [(Piece("Counter", 2.2, 0.9, 0.6, m("Kitchen"), drawers=3, top=True), 1, 2),
                        (Piece("Fridge", 0.8, 1.9, 0.7, m("Kitchen")), 0, 1)],
            "dining": [(table(m("Wood"), 1.8, 1.0), 1, 1),
                       (Piece("Sideboard", 1.6, 0.9, 0.5, m("Wood"), drawers=2, top=True), 0, 1)],
            "bath": [(Piece("Tub", 0.8, 0.6, 1.7, m("Tile")), 0, 1)],
            "garage": [(Piece("Workbench", 2.0, 0.9, 0.7, m("Wood"), drawers=2, top=True), 1, 1),
                       (crate(m("Wood")), 0, 2)],
            "hall": [],
        },
        "LE": {
            "hall": [(Piece("Bench", 2.0, 0.45, 0.5, m("Bench")), 0, 2),
                     (Piece("Pillar", 0.9, 4.5, 0.9, m("Trim"), wall=False, clearance=1.6), 2, 4)],
            "room": [(Piece("Bench", 2.0, 0.45, 0.5, m("Bench")), 0, 1),
                     (locker(m("Locker")), 0, 1),
                     (Piece("Cabinet", 1.2, 1.0, 0.55, m("Trim"), drawers=2, top=True), 0, 1)],
        },
        "TU": {
            "room": [(Piece("Crate", 1.0, 1.0, 1.0, m("Crate")), 0, 1)],
            "secret": [(Piece("Cabinet", 1.2, 1.0, 0.55, m("Cabinet"), drawers=2, top=True), 2, 2),
                       (bed(m("Bed")), 1, 1)],
            "bedroom": [(bed(m("Bed")), 1, 1), (locker(m("Locker")), 0, 1)],
        },
    }
