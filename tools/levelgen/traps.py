"""The jaw traps, made at their marks (`JawTrap_N`): a body that falls onto the floor and
becomes a trigger there, two jaws that snap shut when the local player steps in, and the
scene view (`NETWORKED_ITEMS` in `level.py`) through which the trap springs and goes for
every player, later joiners too.
"""

import re

TRAP = "JawTrap"
SIZE = (0.6, 0.12, 0.6)     # the trap's box, metres
JAW = (0.6, 0.1, 0.28)      # one jaw, lying open
TRAP_AUDIO = "TrapSnap"     # the sound group of the snap
MATERIAL = "JawTrap"


def make_traps(level):
    for mark in level.root["Marks"].children:
        if re.sub(r"_\d+$", "", mark.name) != TRAP:
            continue
        mark.comp("Rigidbody", mass=3, isKinematic=False, useGravity=True)
        mark.comp("BoxCollider", size=list(SIZE), center=[0, SIZE[1] / 2, 0])
        halves = []
        for name, z in (("Half", -JAW[2] / 2), ("SecondHalf", JAW[2] / 2)):
            jaw = mark.child(name, position=(0, JAW[1] / 2, z))
            jaw.comp("Renderer", size=list(JAW), material=MATERIAL)
            halves.append(jaw)
        mark.comp("Trap", half=halves[0].at(), secondHalf=halves[1].at(), targetRotation=60,
                  duration=0.5, trapAudio=TRAP_AUDIO)
