#!/usr/bin/env python3
"""The game's sounds, made from a few formulas: every clip of levels/audio.json is a short
mono WAV under assets/sounds/, and the table itself (clips with their lengths, sound groups
with the clips they draw from) is written beside the levels. Python 3, standard library
only; the same bytes on every run (fixed seeds, no time stamps).

    python3 tools/audiosynth/synth.py            # write assets/sounds/ and levels/audio.json
    python3 tools/audiosynth/synth.py --check    # exit 1 and name each file that differs
"""

import argparse
import io
import json
import math
import os
import random
import struct
import sys
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOUNDS = "assets/sounds"
TABLE = "levels/audio.json"
# The table names files relative to the levels folder.
FROM_LEVELS = "../" + SOUNDS

EFFECT_RATE = 22050
MUSIC_RATE = 11025


# Building blocks: each returns a list of samples in -1..1 at the given rate.

def envelope(n, attack, rate):
    """Rises over `attack` seconds, then falls away exponentially to the end."""
    a = max(1, int(attack * rate))
    return [min(1.0, i / a) * math.exp(-4.0 * max(0, i - a) / max(1, n - a)) for i in range(n)]


def noise(n, rng, smooth=0.0):
    """White noise, low-passed by `smooth` (0: none, towards 1: darker)."""
    out, last = [], 0.0
    for _ in range(n):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last)
    return out


def tone(n, rate, start_hz, end_hz=None, shape="sine"):
    end_hz = start_hz if end_hz is None else end_hz
    out, phase = [], 0.0
    for i in range(n):
        hz = start_hz + (end_hz - start_hz) * i / max(1, n - 1)
        phase += hz / rate
        p = phase % 1.0
        out.append(math.sin(2 * math.pi * p) if shape == "sine" else 2 * p - 1)
    return out


def mix(*parts):
    n = max(len(p) for p, _ in parts)
    out = [0.0] * n
    for samples, gain in parts:
        for i, s in enumerate(samples):
            out[i] += gain * s
    return out


def shaped(samples, env):
    return [s * e for s, e in zip(samples, env)]


def count(seconds, rate):
    return int(round(seconds * rate))


# The sounds. Each maker takes a seeded generator and returns (samples, rate).

def creak(rng, seconds=0.6, rate=EFFECT_RATE):
    n = count(seconds, rate)
    saw = tone(n, rate, 180, 120, "saw")
    wobble = [1 + 0.4 * math.sin(2 * math.pi * 9 * i / rate) for i in range(n)]
    body = [s * w for s, w in zip(saw, wobble)]
    return shaped(mix((body, 0.35), (noise(n, rng, 0.8), 0.25)), envelope(n, 0.08, rate)), rate


def thud(rng, seconds=0.35, hz=70, rate=EFFECT_RATE):
    n = count(seconds, rate)
    return shaped(mix((tone(n, rate, hz, hz * 0.6), 0.8), (noise(n, rng, 0.9), 0.5)),
                  envelope(n, 0.004, rate)), rate


def rattle(rng, seconds=0.3, clicks=4, rate=EFFECT_RATE):
    n = count(seconds, rate)
    out = [0.0] * n
    for k in range(clicks):
        at = int(n * k / clicks) + rng.randrange(0, max(1, n // (clicks * 4)))
        click = shaped(mix((tone(600, rate, 900 + 150 * k), 0.5), (noise(600, rng, 0.3), 0.5)),
                       envelope(600, 0.001, rate))
        for i, s in enumerate(click):
            if at + i < n:
                out[at + i] += s
    return out, rate


def slide(rng, seconds=0.4, rate=EFFECT_RATE):
    n = count(seconds, rate)
    swell = [math.sin(math.pi * i / n) for i in range(n)]
    return shaped(noise(n, rng, 0.7), swell), rate


def blip(rng, low, high, seconds=0.18, rate=EFFECT_RATE):
    n = count(seconds, rate)
    half = n // 2
    notes = tone(half, rate, low) + tone(n - half, rate, high)
    return shaped(notes, envelope(n, 0.005, rate)), rate


def stab(rng, seconds=0.8, rate=EFFECT_RATE):
    n = count(seconds, rate)
    chord = mix((tone(n, rate, 110, 80, "saw"), 0.3), (tone(n, rate, 117, 85, "saw"), 0.3),
                (tone(n, rate, 156, 120), 0.3), (noise(n, rng, 0.95), 0.3))
    return shaped(chord, envelope(n, 0.01, rate)), rate


def grunt(rng, seconds=0.3, rate=EFFECT_RATE):
    n = count(seconds, rate)
    voice = tone(n, rate, 220, 140, "saw")
    return shaped(mix((voice, 0.4), (noise(n, rng, 0.85), 0.4)), envelope(n, 0.02, rate)), rate


def clang(rng, seconds=0.5, rate=EFFECT_RATE):
    n = count(seconds, rate)
    partials = [(tone(n, rate, hz), g) for hz, g in ((523, 0.4), (1187, 0.3), (1973, 0.2),
                                                     (2871, 0.1))]
    return shaped(mix(*partials, (noise(n, rng, 0.2), 0.2)), envelope(n, 0.001, rate)), rate


def crackle(rng, seconds=0.5, rate=EFFECT_RATE):
    n = count(seconds, rate)
    out = noise(n, rng, 0.5)
    gate = [1.0 if rng.random() < 0.3 else 0.2 for _ in range(n // 200 + 1)]
    return shaped([s * gate[i // 200] for i, s in enumerate(out)], envelope(n, 0.002, rate)), rate


def breaths(rng, seconds=1.2, rate=EFFECT_RATE):
    n = count(seconds, rate)
    half = n // 2
    swell = [math.sin(math.pi * (i % half) / half) ** 2 for i in range(n)]
    return shaped(noise(n, rng, 0.6), [0.6 * s for s in swell]), rate


def heartbeat(rng, seconds=1.0, rate=EFFECT_RATE):
    n = count(seconds, rate)
    out = [0.0] * n
    for at in (0.0, 0.22):
        beat, _ = thud(rng, 0.18, 55, rate)
        start = count(at, rate)
        for i, s in enumerate(beat):
            if start + i < n:
                out[start + i] += s
    return out, rate


def step(rng, seconds=0.12, smooth=0.85, rate=EFFECT_RATE):
    n = count(seconds, rate)
    return shaped(noise(n, rng, smooth), envelope(n, 0.003, rate)), rate


def splash(rng, seconds=0.2, rate=EFFECT_RATE):
    n = count(seconds, rate)
    bubbles = tone(n, rate, 400 + rng.randrange(0, 200), 900)
    return shaped(mix((noise(n, rng, 0.3), 0.6), (bubbles, 0.2)), envelope(n, 0.01, rate)), rate


def drone(rng, root_hz, seconds=1.5, rate=MUSIC_RATE):
    """A loop of slowly beating sines: each partial is rounded to whole periods of the clip,
    so that its end joins its start without a click."""
    n = count(seconds, rate)

    def whole(hz):
        return round(hz * seconds) / seconds

    parts = [(tone(n, rate, whole(hz)), g) for hz, g in ((root_hz, 0.35), (root_hz * 1.5 + 0.67, 0.2),
                                                         (root_hz * 2 - 0.67, 0.15))]
    return mix(*parts), rate


# Clip name -> (file stem, maker). Clips of a group carry a number.
CLIPS = {
    "DoorOpen": ("door_open", lambda r: creak(r)),
    "DoorClose": ("door_close", lambda r: thud(r)),
    "DoorLocked": ("door_locked", lambda r: rattle(r)),
    "DrawerOpen": ("drawer_open", lambda r: slide(r)),
    "DrawerClose": ("drawer_close", lambda r: thud(r, 0.2, 120)),
    "PickUp1": ("pick_up_1", lambda r: blip(r, 660, 990)),
    "PickUp2": ("pick_up_2", lambda r: blip(r, 740, 1110)),
    "PlayerCaught": ("player_caught", lambda r: stab(r)),
    "PlayerHurt": ("player_hurt", lambda r: grunt(r)),
    "TrapSnap": ("trap_snap", lambda r: clang(r)),
    "WoodBreak": ("wood_break", lambda r: crackle(r)),
    "Breath": ("breath", lambda r: breaths(r)),
    "DangerClose": ("danger_close", lambda r: heartbeat(r)),
    "Footstep1": ("footstep_1", lambda r: step(r)),
    "Footstep2": ("footstep_2", lambda r: step(r, 0.11, 0.8)),
    "Footstep3": ("footstep_3", lambda r: step(r, 0.13, 0.88)),
    "WaterStep1": ("water_step_1", lambda r: splash(r)),
    "WaterStep2": ("water_step_2", lambda r: splash(r, 0.22)),
    "MonsterSwing": ("monster_swing", lambda r: slide(r, 0.3)),
    "MonsterHurt": ("monster_hurt", lambda r: grunt(r, 0.5)),
    "MonsterScare": ("monster_scare", lambda r: stab(r, 1.2)),
    "SwitchClick": ("switch_click", lambda r: rattle(r, 0.12, 1)),
    "LampHum": ("lamp_hum", lambda r: blip(r, 220, 440, 0.4)),
    "GeneratorRun": ("generator_run", lambda r: drone(r, 50.0, 2.0, MUSIC_RATE)),
    "StoneThrow": ("stone_throw", lambda r: slide(r, 0.25)),
    "WeaponDrop": ("weapon_drop", lambda r: clang(r, 0.35)),
}
# One slow loop per level, each on its own root note.
MUSIC = ["Level0", "Level!", "ElectricalStation", "AbandonedOffice", "CaveSystem", "Poolrooms",
         "LevelFun", "KittysHouse", "LevelEnd", "Tutorial"]
for index, scene in enumerate(MUSIC):
    stem = "music_" + "".join(ch.lower() if ch.isalnum() else "_" for ch in scene).strip("_")
    CLIPS["Music_" + scene] = (stem, lambda r, hz=55.0 * 2 ** (index / 12): drone(r, hz))

# Sound group -> (clips, volume, minDistance, maxDistance): what is played once at a point.
GROUPS = {
    "PickUp": (["PickUp1", "PickUp2"], 0.8, 1, 15),
    "PlayerCaught": (["PlayerCaught"], 1.0, 2, 40),
    "PlayerHurt": (["PlayerHurt"], 0.9, 1, 25),
    "TrapSnap": (["TrapSnap"], 1.0, 2, 35),
    "WoodBreak": (["WoodBreak"], 1.0, 2, 40),
    "DoorOpen": (["DoorOpen"], 1.0, 1, 25),
    "DoorClose": (["DoorClose"], 1.0, 1, 25),
    "DoorLocked": (["DoorLocked"], 1.0, 1, 15),
    "DrawerOpen": (["DrawerOpen"], 0.9, 1, 15),
    "DrawerClose": (["DrawerClose"], 0.9, 1, 15),
    "Breath": (["Breath"], 0.7, 1, 10),
    "DangerClose": (["DangerClose"], 0.8, 1, 10),
    "Footsteps": (["Footstep1", "Footstep2", "Footstep3"], 1.0, 1, 25),
    "WaterFootsteps": (["WaterStep1", "WaterStep2"], 0.6, 1, 25),
    "StoneThrow": (["StoneThrow"], 0.8, 1, 20),
    "WeaponDrop": (["WeaponDrop"], 0.9, 1, 20),
}


def seed_of(name):
    """A seed from the name's bytes (Python's own string hash changes between runs)."""
    return sum((i + 1) * b for i, b in enumerate(name.encode()))


def wav_bytes(samples, rate):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 * 32767 / peak
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    return out.getvalue()


def build():
    """Relative path -> bytes of every file this tool writes."""
    files, clips = {}, {}
    for name, (stem, maker) in CLIPS.items():
        samples, rate = maker(random.Random(seed_of(name)))
        files[f"{SOUNDS}/{stem}.wav"] = wav_bytes(samples, rate)
        clips[name] = {"file": f"{FROM_LEVELS}/{stem}.wav", "length": round(len(samples) / rate, 4)}
    for name, (members, *_rest) in GROUPS.items():
        missing = [c for c in members if c not in CLIPS]
        if missing:
            raise SystemExit(f"sound group '{name}' names clips that are not made: {missing}")
    groups = {name: {"clips": members, "volume": volume, "minDistance": near, "maxDistance": far}
              for name, (members, volume, near, far) in GROUPS.items()}
    table = {"clips": clips, "soundGroups": groups}
    files[TABLE] = (json.dumps(table, indent=2) + "\n").encode()
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 and name each file that differs")
    parser.add_argument("--root", default=ROOT, help="the tree to write into (default: this one)")
    args = parser.parse_args()
    files = build()
    if args.check:
        stale = []
        for path, data in files.items():
            full = os.path.join(args.root, path)
            if not os.path.isfile(full):
                stale.append(f"{path}: missing")
            elif open(full, "rb").read() != data:
                stale.append(f"{path}: differs from what the synthesizer makes")
        folder = os.path.join(args.root, SOUNDS)
        made = {os.path.basename(p) for p in files if p.startswith(SOUNDS + "/")}
        if os.path.isdir(folder):
            stale += [f"{SOUNDS}/{f}: not made by the synthesizer"
                      for f in sorted(os.listdir(folder)) if f not in made]
        for line in stale:
            print(line)
        return 1 if stale else 0
    for path, data in files.items():
        full = os.path.join(args.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    print(f"wrote {len(files)} files to {args.root}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
