"""Scene objects as the engine's scene files write them, and a stable JSON writer.

An Obj keeps its keys in the order the files show them and leaves out what equals the
engine's default, so that a file says only what matters and two runs write the same bytes.
"""

import json
import math

# Digits kept for positions, sizes and angles: a tenth of a millimetre.
DIGITS = 4


def num(value):
    """A number as the files write it: rounded, integral values as integers, no -0."""
    if isinstance(value, bool) or isinstance(value, int):
        return value
    if not math.isfinite(value):
        raise ValueError(f"not a finite number: {value}")
    rounded = round(value, DIGITS)
    if rounded == int(rounded):
        return int(rounded)
    return rounded


def vec(values):
    return [num(v) for v in values]


class PathOf:
    """A field value naming an object, written as its path once the file is complete."""

    def __init__(self, obj):
        self.obj = obj


def clean(value):
    """Rounds every number inside lists and dicts and writes object paths, keeping key
    order."""
    if isinstance(value, PathOf):
        return value.obj.ref()
    if isinstance(value, float):
        return num(value)
    if isinstance(value, (list, tuple)):
        return [clean(v) for v in value]
    if isinstance(value, dict):
        return {k: clean(v) for k, v in value.items()}
    return value


class Obj:
    """One scene object with its components and children."""

    def __init__(self, name, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1),
                 tag=None, layer=None, active=True, static=False, template=None):
        if not name:
            raise ValueError("an object needs a name")
        self.name = name
        self.position = tuple(position)
        self.rotation = tuple(rotation)
        self.scale = tuple(scale)
        self.tag = tag
        self.layer = layer
        self.active = active
        self.static = static
        self.template = template
        self.components = []
        self.children = []
        self.parent = None
        self.template_root = False  # paths in a template start below its root
        self._counters = {}

    # Building.
    def comp(self, type_name, **fields):
        entry = {"type": type_name}
        entry.update(fields)
        self.components.append(entry)
        return self

    def add(self, child):
        if any(c.name == child.name for c in self.children):
            raise ValueError(f"'{self.path()}' already has a child named '{child.name}'")
        child.parent = self
        self.children.append(child)
        return child

    def child(self, name, **kwargs):
        return self.add(Obj(name, **kwargs))

    def numbered(self, prefix, **kwargs):
        """A child named prefix_N, N counting from 1 per prefix."""
        n = self._counters.get(prefix, 0) + 1
        self._counters[prefix] = n
        return self.add(Obj(f"{prefix}_{n}", **kwargs))

    def find(self, name):
        for c in self.children:
            if c.name == name:
                return c
        raise KeyError(f"'{self.path()}' has no child '{name}'")

    # Reading.
    def path(self):
        return self.name if self.parent is None else f"{self.parent.path()}/{self.name}"

    def ref(self):
        """How a field of the same file names this object: the path from the top of the
        scene, or from the root of a template ("" for the root itself)."""
        return self._path_in_file()

    def at(self):
        """A field value that names this object (resolved when the file is written)."""
        return PathOf(self)

    def _path_in_file(self):
        if self.parent is None:
            return "" if self.template_root else self.name
        up = self.parent._path_in_file()
        return self.name if up == "" and self.parent.template_root else f"{up}/{self.name}"

    def world_position(self):
        """Parent positions added up (the generator never rotates a parent of placed things)."""
        x, y, z = self.position
        p = self.parent
        while p is not None:
            if any(p.rotation):
                raise ValueError(f"'{p.path()}' is rotated; world positions below it are not sums")
            x, y, z = x + p.position[0], y + p.position[1], z + p.position[2]
            p = p.parent
        return (x, y, z)

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def to_json(self):
        j = {}
        if self.template:
            j["template"] = self.template
        j["name"] = self.name
        if self.tag:
            j["tag"] = self.tag
        if self.layer:
            j["layer"] = self.layer
        if not self.active:
            j["active"] = False
        if self.static:
            j["static"] = True
        if any(num(v) != 0 for v in self.position):
            j["position"] = vec(self.position)
        if any(num(v) != 0 for v in self.rotation):
            j["rotation"] = vec(self.rotation)
        if any(num(v) != 1 for v in self.scale):
            j["scale"] = vec(self.scale)
        if self.components:
            j["components"] = clean(self.components)
        if self.children:
            j["children"] = [c.to_json() for c in self.children]
        return j


def dumps(value, indent=0, width=100):
    """JSON with containers up to `width` characters (indentation not counted) on one line
    and longer ones broken, always the same way."""
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if not isinstance(value, (dict, list)) or len(flat) <= width or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {dumps(v, indent + 2, width)}"
                 for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 2, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


# The version of the scene file format the engine reads; files name it in "format".
SCENE_FORMAT = 1


def scene_text(name, objects, settings=None):
    doc = {"scene": name, "format": SCENE_FORMAT}
    if settings:
        doc["settings"] = clean(settings)
    doc["objects"] = [o.to_json() for o in objects]
    return dumps(doc) + "\n"


def template_text(name, root):
    return dumps({"template": name, "format": SCENE_FORMAT, "object": root.to_json()}) + "\n"
