"""Building blocks of screens: canvases, panels, texts, buttons, fields and lists."""

from sceneio import Obj

FULL = ((0, 0), (1, 1))


def rect(obj, anchors=((0.5, 0.5), (0.5, 0.5)), pos=(0, 0), size=(100, 100), pivot=None):
    fields = {"anchorMin": list(anchors[0]), "anchorMax": list(anchors[1])}
    if any(pos):
        fields["anchoredPosition"] = list(pos)
    fields["sizeDelta"] = list(size)
    if pivot:
        fields["pivot"] = list(pivot)
    obj.comp("UiRect", **fields)
    return obj


def canvas(name, order=0):
    c = Obj(name, layer="UI")
    c.comp("Canvas", renderMode="ScreenSpaceOverlay", sortingOrder=order,
           scaleMode="ScaleWithScreenSize", referenceResolution=[1920, 1080],
           matchWidthOrHeight=0.5)
    return rect(c, FULL, size=(0, 0))


def panel(parent, name, anchors=FULL, pos=(0, 0), size=(0, 0), color="#000000B0", active=True,
          sprite=None):
    p = parent.add(Obj(name, layer="UI", active=active))
    rect(p, anchors, pos, size)
    image = {"color": color}
    if sprite:
        image["sprite"] = sprite
    p.comp("Image", **image)
    return p


def group(parent, name, anchors=FULL, pos=(0, 0), size=(0, 0), active=True):
    """A plain rectangle that only holds others."""
    return rect(parent.add(Obj(name, layer="UI", active=active)), anchors, pos, size)


def text(parent, name, content="", anchors=((0.5, 0.5), (0.5, 0.5)), pos=(0, 0), size=(400, 60),
         font_size=32, align="MiddleCenter", color="#FFFFFF", active=True, raycast=False):
    t = parent.add(Obj(name, layer="UI", active=active))
    rect(t, anchors, pos, size)
    t.comp("Text", text=content, fontSize=font_size, alignment=align, color=color,
           raycastTarget=raycast)
    return t


def button(parent, name, label, anchors=((0.5, 0.5), (0.5, 0.5)), pos=(0, 0), size=(320, 90),
           color="#2B2B2BE0", on_click=None, active=True):
    b = panel(parent, name, anchors, pos, size, color, active)
    b.comp("Button", targetGraphic=b.at(), **({"onClick": on_click} if on_click else {}))
    text(b, "Label", label, FULL, size=(0, 0), font_size=34)
    return b


def slider(parent, name, anchors=((0.5, 0.5), (0.5, 0.5)), pos=(0, 0), size=(600, 40), value=0.5):
    """A 0..1 slider: a track, its fill and the handle."""
    track = panel(parent, name, anchors, pos, size, "#FFFFFF30")
    fill = panel(track, "Fill", ((0, 0), (0, 1)), color="#FFFFFFA0")
    handle = panel(track, "Handle", ((0, 0), (0, 1)), size=(40, 20), color="#FFFFFFFF")
    track.comp("Slider", fillRect=fill.at(), handleRect=handle.at(), value=value)
    return track


def input_field(parent, name, placeholder, anchors=((0.5, 0.5), (0.5, 0.5)), pos=(0, 0),
                size=(600, 90), limit=0):
    """An input field with its Text child (what the player typed) and a placeholder."""
    f = panel(parent, name, anchors, pos, size, "#FFFFFFE6")
    text(f, "Text", "", FULL, size=(-30, 0), font_size=34, align="MiddleLeft", color="#202020")
    text(f, "Placeholder", placeholder, FULL, size=(-30, 0), font_size=34, align="MiddleLeft",
         color="#20202080")
    fields = {"textComponent": f.find("Text").at(), "placeholder": f.find("Placeholder").at()}
    if limit:
        fields["characterLimit"] = limit
    f.comp("InputField", **fields)
    return f


def dropdown(parent, name, options, anchors=((0.5, 0.5), (0.5, 0.5)), pos=(0, 0),
             size=(420, 80)):
    d = panel(parent, name, anchors, pos, size, "#FFFFFFE6")
    text(d, "Label", options[0], FULL, size=(-40, 0), font_size=32, align="MiddleLeft",
         color="#202020")
    d.comp("Dropdown", targetGraphic=d.at(), captionText=d.find("Label").at(),
           options=list(options))
    return d
