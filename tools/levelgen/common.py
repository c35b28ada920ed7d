"""Steps every level takes: the waiting room and its door, exits, areas, furnishing and
the marks every level has (stones, coins, enemy spawners)."""

import math

from level import PASSAGE_DEPTH, PASSAGE_WIDTH, Level
from furniture import palettes


def wait_door(plan, rng, waiting):
    """Opens the waiting room's one door to a neighbouring room."""
    edges = [e for (key, es) in plan.adjacency().items() if waiting.id in key for e in es]
    if not edges:
        raise ValueError("the waiting room touches no other room")
    plan.open(rng.choice(sorted(edges)), "wait")


def choose_exits(plan, rng, count, avoid, rooms=None):
    """count boundary edges with room for a passage behind them, spread out over the level
    and away from the points to avoid; each is opened as an exit. Returns the edges."""
    cands = []
    for room in rooms or plan.rooms:
        if room.kind == "waiting":
            continue
        for edge, _n in plan.boundary_edges(room, PASSAGE_DEPTH + 0.4, PASSAGE_WIDTH + 0.6):
            cands.append(edge)
    cands.sort()
    if len(cands) < count:
        raise ValueError(f"only {len(cands)} places for {count} exits")
    points = [tuple(p) for p in avoid]
    chosen = []
    first = rng.choice(cands) if not points else None
    while len(chosen) < count:
        if first is not None:
            best, first = first, None
        else:
            best = max((e for e in cands if e not in chosen),
                       key=lambda e: (min(math.dist(plan.edge_center(e), p) for p in points), e))
        chosen.append(best)
        points.append(plan.edge_center(best))
    for e in chosen:
        plan.open(e, "exit")
    return chosen


def rooms_of(level, *kinds):
    return [r for r in level.plan.rooms if r is not level.waiting_room and
            (not kinds or r.kind in kinds)]


def area_in(level, make, rooms, *size):
    """Puts an area into the first room of the list that has space for it."""
    for room in rooms:
        try:
            make(room, *size)
            return room
        except ValueError:
            continue
    raise ValueError(f"{level.name}: no room has space for the area")


def spread_areas(level, make, rooms, count, avoid, *size):
    placed = []
    order = level.spread_rooms(rooms, len(rooms), avoid)
    for room in order:
        if len(placed) == count:
            break
        try:
            make(room, *size)
            placed.append(room)
        except ValueError:
            continue
    if len(placed) < count:
        raise ValueError(f"{level.name}: space for {len(placed)} of {count} areas")
    return placed


def furnish_all(level, by_kind):
    pal = palettes(level.theme)[level.theme.prefix]
    for room in level.plan.rooms:
        kind = by_kind.get(room.kind, room.kind)
        if kind in pal:
            level.furnish(room, pal[kind])


def scatter(level, prefix, count, rooms, y=0.05, half=0.35, start=1):
    """count floor marks prefix_N over the rooms, one room after another in spread order."""
    order = level.spread_rooms(rooms, len(rooms), [])
    made = []
    k = 0
    for attempt in range(count * 4):
        if len(made) == count:
            break
        room = order[k % len(order)]
        k += 1
        try:
            made.append(level.floor_mark(f"{prefix}_{len(made) + start}", room, y, half))
        except ValueError:
            continue
    if len(made) < count:
        raise ValueError(f"{level.name}: room for {len(made)} of {count} {prefix} marks")
    return made


def everyday_marks(level, rooms, stones, coins, enemies):
    """What every level has besides its own things: stone piles, coins, drawers and the
    spawners of its enemies."""
    level.drawer_marks()
    scatter(level, "StonePile", stones, rooms)
    scatter(level, "Coin", coins, rooms, y=0.3, half=0.25)
    for enemy in enemies:
        room = level.spread_rooms(rooms, 1, [a.position[::2] for a in level.spawn_areas])[0]
        level.floor_mark(f"EnemySpawner_{enemy}", room, half=0.3)


__all__ = ["Level", "wait_door", "choose_exits", "rooms_of", "area_in", "spread_areas",
           "furnish_all", "scatter", "everyday_marks"]
