"""The roaming monsters: one networked template per kind, their spawners at the levels'
EnemySpawner_KIND marks, and the spawn points near the way points where they may appear."""

from materials import glow, lit
from sceneio import Obj

# Kind -> (AIType number, body size (w, h, d), skin, eyes, hit box: "bat" swings, "touch"
# hits on contact). The kinds' speeds come from the tunables (or the fixed table) by number.
KINDS = {
    "Bacteria": (0, (0.7, 1.9, 0.5), "BacteriaSkin", "MonsterEyes", "bat"),
    "PartyGoer": (1, (0.8, 2.0, 0.5), "PartyGoerSkin", "MonsterEyes", "bat"),
    "SkinStealer": (2, (0.6, 2.1, 0.4), "SkinStealerSkin", "MonsterEyes", "bat"),
    "Floaty": (4, (0.9, 1.2, 0.9), "FloatySkin", "FloatyEyes", "touch"),
}

MATERIALS = {
    "BacteriaSkin": lit("#5E7A3A"),
    "PartyGoerSkin": lit("#C8B46A"),
    "SkinStealerSkin": lit("#8A6A5E"),
    "FloatySkin": lit("#D0D0E0"),
    "MonsterEyes": glow("#FF2A10", 4.0),
    "FloatyEyes": glow("#80C0FF", 4.0),
}

# Animator parameters the body feeds.
PARAMETERS = [
    {"name": "Forward", "type": "Float"}, {"name": "Turn", "type": "Float"},
    {"name": "OnGround", "type": "Bool"}, {"name": "Interact", "type": "Bool"},
    {"name": "Death", "type": "Bool"}, {"name": "Revive", "type": "Bool"},
    {"name": "Attack", "type": "Trigger"}, {"name": "Hurt", "type": "Trigger"},
    {"name": "Throw", "type": "Trigger"}, {"name": "Timeout", "type": "Trigger"},
    {"name": "Hit Damage", "type": "Trigger"},
]

SPAWN_POINT_TAG = "SpawnPoint"
# Spawn points are looked for this far around the chosen player; a point must also lie 20 m
# or more from every player, so the reach has to be wider than that.
SEARCH_RADIUS = 45
SPAWN_POINT_LAYER = "SpawnPoint"


def monster(kind):
    ai, (w, h, d), skin, eyes, hitbox = KINDS[kind]
    root = Obj(kind, tag="EnemyAI", layer="Enemy")
    root.template_root = True
    radius = round(max(w, d) / 2, 3)
    root.comp("CapsuleCollider", radius=radius, height=h, center=[0, h / 2, 0])
    root.comp("Rigidbody", isKinematic=True, useGravity=False)
    root.comp("NetworkView")
    root.comp("NavMeshAgent", speed=3.5, acceleration=12, angularSpeed=360, radius=radius,
              height=h, stoppingDistance=0.5)
    root.comp("NetworkedTransform", sendRate=10, interpolationDelay=0.2)
    root.comp("AvatarNetworkLink", takesShots=True)
    root.comp("Animator", parameters=PARAMETERS)
    root.comp("Health", maxHealth=120)
    root.comp("AIManager", ai=ai)
    eye = root.child("Eye", position=(0, h * 0.88, d / 2))
    swing = root.child("SwingSound", position=(0, h * 0.6, 0))
    swing.comp("AudioSource", clip="MonsterSwing", spatialBlend=1, maxDistance=20)
    hurt = root.child("HurtSound", position=(0, h * 0.8, 0))
    hurt.comp("AudioSource", clip="MonsterHurt", spatialBlend=1, maxDistance=30)
    detected = root.child("DetectedSound", position=(0, h * 0.8, 0))
    detected.comp("AudioSource", clip="MonsterScare", spatialBlend=0.5, maxDistance=60)
    root.comp("AICharacterControl", eye=eye.at(), searchMask=["Default", "Character"],
              PlayerMask=["Character"], SwingAudioSrc=swing.at(), hurtAudio=hurt.at(),
              detectedAudio=detected.at(), clips=["MonsterScare"], speed=3.5)
    root.comp("ThirdPersonCharacter")
    root.comp("DestroyAI")
    # Stones thrown at it land in this volume; its tag tells a stone that it struck a monster
    # (not "EnemyAI": what looks for the monsters by that tag must find each once).
    sense = root.child("StoneSense", tag="Enemy", layer="Enemy")
    sense.comp("CapsuleCollider", isTrigger=True, radius=radius + 0.1, height=h + 0.2,
               center=[0, h / 2, 0])
    sense.comp("EnemyDamage", HealthAmt=120)
    # Its reach: an arm's length in front for a swing, the whole body for a touch.
    if hitbox == "bat":
        arm = root.child("Bat", position=(0, h * 0.55, d / 2 + 0.45), layer="Enemy")
        arm.comp("BoxCollider", isTrigger=True, size=[0.9, 0.9, 0.9])
        arm.comp("AiBatManager")
    else:
        touch = root.child("Touch", layer="Enemy")
        touch.comp("CapsuleCollider", isTrigger=True, radius=radius + 0.15, height=h + 0.2,
                   center=[0, h / 2, 0])
        touch.comp("AiAttackManager")
    body = root.child("Body")
    body.comp("Renderer", center=[0, h * 0.45, 0], size=[w, h * 0.9, d], material=skin)
    head = root.child("Head", position=(0, h * 0.9, 0))
    head.comp("Renderer", size=[w * 0.55, h * 0.18, d * 0.9], material=skin)
    for side in (-1, 1):
        head.child("EyeL" if side < 0 else "EyeR", position=(side * w * 0.12, 0.02, d * 0.45)) \
            .comp("Renderer", size=[0.07, 0.05, 0.02], material=eyes)
    return root


def spawn_points(way_points, group="SpawnPoints", prefix="SP", tag=SPAWN_POINT_TAG, y=1,
                 radius=0.5):
    """One trigger ball a metre above each way point (or as given): where a monster may
    appear."""
    points = Obj(group)
    for wp in way_points:
        x, _, z = wp.position
        point = points.child(f"{prefix}_{wp.name[3:]}", position=(x, y, z), tag=tag,
                             layer=SPAWN_POINT_LAYER)
        point.comp("SphereCollider", isTrigger=True, radius=radius)
    return points


def spawners(marks):
    """A roaming monster's spawner at each EnemySpawner_KIND mark of a kind built here."""
    for mark in marks.children:
        if not mark.name.startswith("EnemySpawner_"):
            continue
        kind = mark.name[len("EnemySpawner_"):]
        if kind in KINDS:
            mark.comp("AiInstantiater", AiToInstantiate=kind, waypointSearchRadius=SEARCH_RADIUS,
                      WayPointMask=[SPAWN_POINT_LAYER],
                      checkPlayerVisibilityMask=["Default", "Character"])


def templates(template_text):
    return {f"{kind}.json": template_text(kind, monster(kind)) for kind in KINDS}
