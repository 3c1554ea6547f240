#!/usr/bin/env python3
"""Writes the game's generated templates: the gate, crowd-group, finish,
weapon and bullet templates. Hand-tuned numbers live here as named constants;
run it again after changing them:  python3 tools/make_content.py

Levels are written by hand (content/levels/*.json: a track and placements
along it, laid out by the TrackBuilder when a level loads; see docs/content.md).
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

ROAD_WIDTH = 9.0
GATE_COLORS = [[0.98, 0.45, 0.25, 1], [0.99, 0.62, 0.2, 1]]
GATE_BOARD_COLOR = [0.93, 0.3, 0.42, 1]
IDLE_GREY_HINT = [0.12, 0.42, 1.0, 1]   # persons take their own colour back on joining
# Collision layers (the main scene's PhysicsLayers says which ignore which):
# crowd members (1) never pair with one another nor with gates (2).
GATE_LAYER = 2


def write(relative, data):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def r(v, digits=3):
    return [round(x, digits) for x in v]


# --------------------------------------------------------------- templates

def gate_template():
    pieces = []
    names = []
    columns, rows = 4, 4
    width = ROAD_WIDTH / columns
    for row in range(rows):
        for col in range(columns):
            name = "P%d" % (row * columns + col)
            names.append("Pieces/" + name)
            x = -ROAD_WIDTH / 2 + width * (col + 0.5)
            pieces.append({
                "name": name, "position": [round(x, 3), 0.375 + 0.75 * row, 0],
                "scale": [round(width - 0.06, 3), 0.72, 0.55],
                "components": [
                    {"type": "MeshRenderer", "fields": {"mesh": "box", "color": GATE_COLORS[(row + col) % 2]}},
                    {"type": "BoxCollider", "fields": {"size": [1, 1, 1], "layer": GATE_LAYER}},
                    {"type": "Rigidbody", "fields": {"mass": 1, "isKinematic": True, "constraints": 61}},
                ]})
    markers = [{"name": "S%d" % i, "position": [-2 + i, 0, 2.6]} for i in range(5)]
    return {
        "name": "GateRoot",
        "children": [
            {"name": "Gate", "tag": "Gate",
             "components": [
                 {"type": "GateDisplay", "fields": {
                     "myHealth": 10, "positions": "Positions", "personTemplate": {"template": "templates/person"},
                     "myHealthText": "HealthText", "myPieceList": names}},
                 {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH + 0.4, 3, 1.2],
                                                     "center": [0, 1.5, 0], "layer": GATE_LAYER}}],
             "children": [
                 {"name": "Pieces", "children": pieces},
                 # The number stands on a board of its own so that it reads
                 # against the pale road; the board goes with the number.
                 {"name": "HealthText", "position": [0, 4.3, 0],
                  "components": [{"type": "WorldText", "fields": {"text": "10", "size": 2.0, "color": [1, 1, 1, 1],
                                                                  "outlineColor": [0.25, 0.05, 0.1, 0.9]}}],
                  "children": [{"name": "Board", "position": [0, 0, 0.3], "scale": [4.6, 2.8, 0.25],
                                "components": [{"type": "MeshRenderer",
                                                "fields": {"mesh": "box", "color": GATE_BOARD_COLOR}}]}]},
                 {"name": "Positions", "children": markers},
             ]},
            {"name": "PostLeft", "position": [-ROAD_WIDTH / 2 - 0.35, 1.6, 0], "scale": [0.5, 3.2, 0.7],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.35, 0.35, 0.42, 1]}}]},
            {"name": "PostRight", "position": [ROAD_WIDTH / 2 + 0.35, 1.6, 0], "scale": [0.5, 3.2, 0.7],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.35, 0.35, 0.42, 1]}}]},
        ]}


def crowd_template(count):
    # Persons stand in rows behind a tripwire that faces the runner coming
    # from the start: touching it releases the whole group. The volume sits
    # in front of the persons so that they do not stand in it themselves.
    per_row = min(count, 4)
    rows = (count + per_row - 1) // per_row
    persons = []
    for i in range(count):
        row, col = divmod(i, per_row)
        x = (col - (per_row - 1) / 2) * 0.9
        persons.append({"template": "templates/person", "name": "Person%d" % i,
                        "position": [round(x, 3), 0, round(0.5 + row * 0.9, 3)], "euler": [0, 180, 0]})
    width = per_row * 0.9 + 1.6
    return {
        "name": "Crowd%d" % count, "tag": "Crowd",
        "components": [
            # Disabled so that enabling never resets how many persons it releases.
            {"type": "CrowdDisplay", "enabled": False, "fields": {"openCount": count - 1}},
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [round(width, 3), 2, 0.8],
                                                "center": [0, 1, -0.6]}}],
        "children": persons + [
            {"name": "Pad", "position": [0, 0.02, round(0.5 + (rows - 1) * 0.45, 3)],
             "scale": [round(width, 3), 0.04, round(rows * 0.9 + 0.6, 3)],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.62, 0.86, 0.62, 1]}}]}]}


def finish_template():
    figures = []
    names = []
    for i in range(6):
        name = "F%d" % i
        names.append("Figures/" + name)
        figures.append({"name": name, "active": False, "position": [-3.75 + 1.5 * i, 0.6, 4.5], "euler": [0, 180, 0],
                        "components": [{"type": "HumanoidRig", "fields": {"rig": "rigs/person.json"}},
                                       {"type": "CharacterMesh", "fields": {"color": [1, 0.8, 0.15, 1]}},
                                       {"type": "Animator", "fields": {"controller": "leader"}}]})
    return {
        "name": "FinishPlatform",
        "components": [
            {"type": "FinishPlatform", "fields": {"gatePositions": "GatePoint", "flags": "Flags",
                                                  "personList": names, "_myMesh": "Arch/Top"}},
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH + 1, 4, 8], "center": [0, 2, 1]}}],
        "children": [
            {"name": "Base", "position": [0, 0.3, 2], "scale": [ROAD_WIDTH + 3, 0.6, 10],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.98, 0.84, 0.3, 1]}}]},
            {"name": "GatePoint", "position": [0, 0.6, 2]},
            {"name": "Arch", "children": [
                {"name": "Left", "position": [-5.5, 3, 0], "scale": [0.8, 6, 0.8],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.95, 0.3, 0.4, 1]}}]},
                {"name": "Right", "position": [5.5, 3, 0], "scale": [0.8, 6, 0.8],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.95, 0.3, 0.4, 1]}}]},
                {"name": "Top", "position": [0, 6.2, 0], "scale": [11.8, 0.9, 0.9],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.95, 0.3, 0.4, 1]}}]}]},
            {"name": "Flags", "position": [0, 8, 0], "children": [
                {"name": "FlagLeft", "position": [-4, 3.5, 4], "scale": [1.2, 0.8, 0.08],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.2, 0.8, 0.4, 1]}}]},
                {"name": "FlagRight", "position": [4, 3.5, 4], "scale": [1.2, 0.8, 0.08],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.2, 0.8, 0.4, 1]}}]}]},
            {"name": "Figures", "children": figures},
        ]}


# Weapons. Each unit faces back along the track when called (local +z
# points at the chasing enemies). Its crew is its seats / decreaseValue (2).
WEAPON_CREW_COLOR = {
    "launcher": [0.95, 0.55, 0.15, 1],
    "slam": [0.85, 0.25, 0.3, 1],
    "truck": [0.95, 0.8, 0.15, 1],
    "soldiers": [0.25, 0.6, 0.3, 1],
}
LAUNCHER_BULLET_FORCE = 44        # impulse on a ball of mass 2: 22 units/s
LAUNCHER_SHOOT_DELAY = 0.35
TRUCK_SPEED = 0.32                # units per fixed step (16 units/s)
SOLDIER_DETECT_DISTANCE = 34
BALL_MASS = 2


def box(name, position, scale, color, euler=None, mesh="box"):
    o = {"name": name, "position": r(position), "scale": r(scale),
         "components": [{"type": "MeshRenderer", "fields": {"mesh": mesh, "color": color}}]}
    if euler:
        o["euler"] = euler
    return o


def seats(count, color, columns, spacing, origin):
    objects, names = [], []
    for i in range(count):
        row, col = divmod(i, columns)
        x = origin[0] + (col - (columns - 1) / 2) * spacing
        objects.append({"name": "Seat%d" % i, "position": r([x, origin[1], origin[2] - row * spacing]),
                        "children": [{"name": "Figure", "components": [
                            {"type": "HumanoidRig", "fields": {"rig": "rigs/person.json"}},
                            {"type": "CharacterMesh", "fields": {"color": color}}]}]})
        names.append("Seats/Seat%d" % i)
    return {"name": "Seats", "children": objects}, names


def weapon(name, kind, picture, seat_group, seat_names, parts, volume, extra_fields=None, extra_children=()):
    fields = {"myIndex": kind, "pieceList": seat_names, "myImage": picture, "imageRect": [190, 190]}
    fields.update(extra_fields or {})
    return {
        "name": name,
        "components": [
            {"type": "WeaponDisplay", "fields": fields},
            # What the unit kills by touching it.
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": volume[0], "center": volume[1]}}],
        "children": [{"name": "Body", "children": parts}, seat_group] + list(extra_children)}


def launcher_template():
    color = WEAPON_CREW_COLOR["launcher"]
    seat_group, names = seats(10, color, 5, 0.8, [0, 1.0, -0.6])
    parts = [box("Deck", [0, 0.5, 0], [4.2, 0.6, 3.6], [0.3, 0.34, 0.42, 1]),
             box("WheelLeft", [-2.2, 0.45, 0], [0.9, 0.3, 0.9], [0.15, 0.15, 0.18, 1], [0, 0, 90], "cylinder"),
             box("WheelRight", [2.2, 0.45, 0], [0.9, 0.3, 0.9], [0.15, 0.15, 0.18, 1], [0, 0, 90], "cylinder"),
             box("Rack", [0, 1.4, 1.2], [3.6, 0.9, 1.2], [0.22, 0.25, 0.3, 1])]
    muzzles = []
    for i, x in enumerate([-1.2, -0.4, 0.4, 1.2]):
        parts.append(box("Barrel%d" % i, [x, 1.75, 1.9], [0.5, 1.4, 0.5], [0.12, 0.12, 0.14, 1], [78, 0, 0], "cylinder"))
        muzzles.append({"name": "Muzzle%d" % i, "position": [x, 1.9, 2.6], "euler": [-12, 0, 0]})
    return weapon("Launcher", 0, "ui/pictures/volley_launcher.png", seat_group, names, parts,
                  ([4.6, 3, 4.4], [0, 1.5, 0]),
                  {"bulletForce": LAUNCHER_BULLET_FORCE, "shootDelay": LAUNCHER_SHOOT_DELAY,
                   "bulletPosList": ["Muzzles/" + m["name"] for m in muzzles]},
                  [{"name": "Muzzles", "children": muzzles}])


def slam_template():
    color = WEAPON_CREW_COLOR["slam"]
    seat_group, names = seats(12, color, 6, 0.8, [0, 2.0, 0.4])
    parts = [box("Block", [0, 0.9, 0], [7.6, 1.8, 3.2], [0.45, 0.33, 0.28, 1]),
             box("Plate", [0, 0.1, 0], [8.2, 0.2, 3.8], [0.2, 0.2, 0.22, 1]),
             box("Spike0", [-2.6, 0.9, 1.8], [0.6, 0.6, 0.6], [0.2, 0.2, 0.22, 1], [45, 0, 0]),
             box("Spike1", [0, 0.9, 1.8], [0.6, 0.6, 0.6], [0.2, 0.2, 0.22, 1], [45, 0, 0]),
             box("Spike2", [2.6, 0.9, 1.8], [0.6, 0.6, 0.6], [0.2, 0.2, 0.22, 1], [45, 0, 0])]
    # Shown at every slam: dust, and a blast that kills what stands around.
    blast = {"name": "Blast", "active": False, "position": [0, 0.2, 0], "components": [
        {"type": "ParticleEffect", "fields": {"effect": "slam_dust"}},
        {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [10, 2, 6], "center": [0, 0.8, 0]}},
        {"type": "HitDisplay", "fields": {"bullet": False}}]}
    return weapon("Slam", 1, "ui/pictures/slam_contraption.png", seat_group, names, parts,
                  ([8.4, 2.4, 4], [0, 1.2, 0]), {"fistVfx": "Blast"}, [blast])


def truck_template():
    color = WEAPON_CREW_COLOR["truck"]
    seat_group, names = seats(8, color, 4, 0.85, [0, 1.6, -0.2])
    parts = [box("Bed", [0, 1.0, -0.6], [3.4, 0.8, 4.4], [0.85, 0.22, 0.2, 1]),
             box("Cab", [0, 1.5, 2.4], [3.2, 1.8, 1.6], [0.9, 0.28, 0.22, 1]),
             box("Windshield", [0, 1.9, 3.21], [2.6, 0.7, 0.05], [0.55, 0.8, 0.95, 1]),
             box("Bumper", [0, 0.6, 3.3], [3.8, 0.5, 0.4], [0.3, 0.3, 0.32, 1])]
    for i, (x, z) in enumerate([(-1.8, -1.8), (1.8, -1.8), (-1.8, 2.2), (1.8, 2.2)]):
        parts.append(box("Wheel%d" % i, [x, 0.5, z], [1.0, 0.35, 1.0], [0.12, 0.12, 0.14, 1], [0, 0, 90], "cylinder"))
    return weapon("Truck", 3, "ui/pictures/truck.png", seat_group, names, parts,
                  ([4.4, 3, 6.4], [0, 1.5, 0.4]), {"truckMovementSpeed": TRUCK_SPEED})


def soldier(i, x):
    return {"name": "Soldier%d" % i, "active": False, "position": [x, 0.5, 1.6], "children": [
        {"name": "Gun", "position": [0.22, 1.1, 0.5], "scale": [0.14, 0.16, 0.8],
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.1, 0.1, 0.1, 1]}}]},
        {"name": "Muzzle", "position": [0.22, 1.1, 0.95]},
        {"name": "Flash", "active": False, "position": [0.22, 1.1, 1.0], "components": [
            {"type": "ParticleEffect", "fields": {"effect": "muzzle_flash", "playOnStart": True}}]}],
        "components": [
            {"type": "HumanoidRig", "fields": {"rig": "rigs/humanoid.json"}},
            {"type": "CharacterMesh", "fields": {"color": [0.2, 0.45, 0.22, 1]}},
            {"type": "Animator", "fields": {"controller": "soldier"}},
            {"type": "SoldierDisplay", "fields": {
                "bulletPos": "Muzzle", "_myMesh": ".", "gunEffect": "Flash",
                "detectDistance": SOLDIER_DETECT_DISTANCE, "lookAtOffset": [0, 0, 0]}}]}


def soldiers_template():
    color = WEAPON_CREW_COLOR["soldiers"]
    seat_group, names = seats(8, color, 4, 0.85, [0, 1.0, -0.4])
    parts = [box("Bunker", [0, 0.25, 0], [5.2, 0.5, 3.6], [0.45, 0.42, 0.3, 1]),
             box("Sandbags", [0, 0.7, 1.0], [5.0, 0.5, 0.6], [0.7, 0.63, 0.45, 1]),
             box("Flag", [2.3, 2.4, -1.4], [0.08, 3.2, 0.08], [0.3, 0.3, 0.3, 1]),
             box("Cloth", [2.75, 3.6, -1.4], [0.9, 0.6, 0.05], [0.25, 0.6, 0.3, 1])]
    squad = [soldier(i, x) for i, x in enumerate([-1.8, -0.6, 0.6, 1.8])]
    return weapon("Soldiers", 2, "ui/pictures/soldier_squad.png", seat_group, names, parts,
                  ([5.4, 2.5, 4], [0, 1.25, 0]), {"soldierList": ["Squad/" + q["name"] for q in squad]},
                  [{"name": "Squad", "children": squad}])


def bullet_template():
    return {"name": "Bullet", "tag": "Bullet", "scale": [0.3, 0.3, 0.3],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [1, 0.85, 0.2, 1]}},
                           {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.5}},
                           {"type": "FireSpeed", "fields": {"fireSpeed": 5}}],
            "children": [{"name": "Trail", "components": [
                {"type": "ParticleEffect", "fields": {"effect": "bullet_trail", "playOnStart": True}}]}]}


def ball_bullet_template():
    return {"name": "BallBullet", "tag": "Bullet", "scale": [0.7, 0.7, 0.7],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [0.2, 0.2, 0.25, 1]}},
                           {"type": "SphereCollider", "fields": {"radius": 0.5}},
                           # A little wider than the ball: what it brushes dies too.
                           {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.8}},
                           {"type": "Rigidbody", "fields": {"mass": BALL_MASS}},
                           {"type": "HitDisplay", "fields": {"bullet": True}}]}


def gun_bullet_template():
    # Dropped from the test gun's muzzle: it falls into the catcher below.
    return {"name": "GunBullet", "tag": "Bullet", "scale": [0.3, 0.3, 0.3],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [1, 0.85, 0.2, 1]}},
                           {"type": "SphereCollider", "fields": {"radius": 0.5}},
                           {"type": "Rigidbody", "fields": {"mass": 0.2}},
                           {"type": "Destroy", "fields": {"timer": 3}}],
            "children": [{"name": "Line", "components": [
                {"type": "ParticleEffect", "fields": {"effect": "bullet_trail", "playOnStart": True}}]}]}


def effect_template(name, effect, seconds):
    return {"name": name, "components": [
        {"type": "ParticleEffect", "fields": {"effect": effect, "playOnStart": True}},
        {"type": "Destroy", "fields": {"timer": seconds}}]}


def gun_test_scene():
    """The keyboard test gun on its own: F drops a bullet from the muzzle into
    a catcher that turns it into a blast."""
    return {"name": "GunTest", "children": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -9], "euler": [22, 0, 0],
         "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]},
        {"name": "Sun", "euler": [50, -30, 0], "components": [{"type": "DirectionalLight", "fields": {}}]},
        box("Floor", [0, -0.1, 0], [14, 0.2, 14], [0.55, 0.68, 0.55, 1]),
        {"name": "Gun", "position": [0, 5, 0], "components": [
            {"type": "Fire", "fields": {"bulletParticleLine": {"template": "templates/gun_bullet"},
                                        "blastParticleLine": {"template": "templates/gun_blast"},
                                        "gunBulletObject": "Muzzle", "shotDelay": 0.5}}],
         "children": [box("Body", [0, 0.6, 0], [1.2, 1.2, 1.2], [0.3, 0.34, 0.42, 1]),
                      box("Barrel", [0, -0.3, 0], [0.4, 0.6, 0.4], [0.12, 0.12, 0.14, 1], None, "cylinder"),
                      {"name": "Muzzle", "position": [0, -0.8, 0]}]},
        {"name": "Catcher", "position": [0, 0.4, 0], "components": [
            {"type": "ObjectHit", "fields": {"hitBlast": {"template": "templates/hit_blast"}, "hitArea": "Center"}},
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [2.4, 0.8, 2.4]}}],
         "children": [box("Pad", [0, -0.3, 0], [2.4, 0.2, 2.4], [0.85, 0.25, 0.3, 1]),
                      {"name": "Center", "position": [0, 0, 0]}]},
    ]}


# --------------------------------------------------------------- obstacles, traps, turns

HAZARD_RED = [0.78, 0.16, 0.2, 1]
SPIKE_GREY = [0.55, 0.57, 0.62, 1]
GAP_GREEN = [0.3, 0.78, 0.4, 1]
OBSTACLE_DETECT_DISTANCE = 45   # the leader this near shows a spawner's hidden obstacles
TRAP_SWING_SECONDS = 1.6        # one sweep of the hammer across the road and back
TRAP_PAD_SIDE = 2.2             # the pressure pad's distance from the road's middle


def mesh(name, shape, color, position=(0, 0, 0), scale=(1, 1, 1), euler=None):
    o = {"name": name, "position": list(position), "scale": list(scale),
         "components": [{"type": "MeshRenderer", "fields": {"mesh": shape, "color": color}}]}
    if euler:
        o["euler"] = list(euler)
    return o


def hurt_volume(size, center):
    """A trigger that kills the crowd members touching it."""
    return {"name": "Hurt", "components": [
        {"type": "HazardDisplay"},
        {"type": "BoxCollider", "fields": {"isTrigger": True, "size": r(size), "center": r(center)}}]}


def spike_block_template():
    # Blocks bodies (ragdolls, flung gate pieces) with its solid box and kills
    # the persons that run into it.
    spikes = [mesh("Spike%d" % i, "capsule", SPIKE_GREY, (-0.4 + 0.4 * i, 1.45, 0), (0.18, 0.35, 0.18)) for i in range(3)]
    return {"name": "SpikeBlock", "components": [
        {"type": "BoxCollider", "fields": {"size": [1.3, 1.2, 1.2], "center": [0, 0.6, 0]}}],
        "children": [mesh("Body", "box", HAZARD_RED, (0, 0.6, 0), (1.3, 1.2, 1.2))] + spikes +
                    [hurt_volume([1.4, 1.8, 1.3], [0, 0.9, 0])]}


def spike_roller_template():
    # A spiked log lying across a lane.
    spikes = [mesh("Spike%d" % i, "capsule", SPIKE_GREY, (-1.2 + 0.6 * i, 0.55, 0), (0.16, 0.5, 0.16)) for i in range(5)]
    return {"name": "SpikeRoller", "components": [
        {"type": "BoxCollider", "fields": {"size": [3, 0.9, 0.9], "center": [0, 0.45, 0]}}],
        "children": [mesh("Log", "cylinder", [0.55, 0.35, 0.2, 1], (0, 0.45, 0), (0.9, 1.5, 0.9), (0, 0, 90))] + spikes +
                    [hurt_volume([3.2, 1.5, 1.2], [0, 0.75, 0])]}


def barrier_template():
    # A tall striped wall.
    stripes = [mesh("Stripe%d" % i, "box", [1, 0.85, 0.2, 1], (-0.6 + 0.6 * i, 1.1, -0.27), (0.3, 2.0, 0.02)) for i in range(3)]
    return {"name": "Barrier", "components": [
        {"type": "BoxCollider", "fields": {"size": [1.9, 2.2, 0.5], "center": [0, 1.1, 0]}}],
        "children": [mesh("Wall", "box", HAZARD_RED, (0, 1.1, 0), (1.9, 2.2, 0.5))] + stripes +
                    [hurt_volume([2.0, 2.2, 0.7], [0, 1.1, 0])]}


OBSTACLES = {"spike_block": spike_block_template, "spike_roller": spike_roller_template, "barrier": barrier_template}


def gap_marker():
    """What a pre-filled spawn point holds: a green disc that shows the way through."""
    return mesh("GapMarker", "cylinder", GAP_GREEN, (0, 0.02, 0), (1.4, 0.01, 1.4))


def obstacle_field_random():
    # Two rows of two points, far enough apart for the crowd to swing from
    # one side to the other between them; the point left open in each row
    # holds a gap marker already, so a random obstacle fills the other one.
    rows, columns = 2, [-2.4, 2.4]
    gaps = {0: 1, 1: 0}   # row: the column that holds the gap marker
    points = []
    for row in range(rows):
        for col, x in enumerate(columns):
            point = {"name": "P%d" % (row * len(columns) + col), "position": [x, 0, 14.0 * row]}
            if gaps[row] == col:
                point["children"] = [gap_marker()]
            points.append(point)
    return spawner("ObstacleFieldRandom", points, ["spike_block", "barrier"], random_spawn=True, direct_open=False, length=14)


def obstacle_field_fixed():
    # Open from the start: a spiked block on the left, then a roller on the right.
    points = [{"name": "P0", "position": [-2.0, 0, 0]}, {"name": "P1", "position": [2.1, 0, 8]}]
    return spawner("ObstacleFieldFixed", points, ["spike_block", "spike_roller"], random_spawn=False, direct_open=True, length=8)


def spawner(name, points, templates, random_spawn, direct_open, length):
    return {"name": name, "components": [
        {"type": "ObstacleDisplay", "fields": {
            "spawnPositions": "SpawnPositions",
            "spawnObjectTemplateList": [{"template": "templates/obstacles/%s" % t} for t in templates],
            "obstacleStartPos": "Start", "obstacleEndPos": "End", "basePlatform": "Base",
            "spawnDetectDistance": OBSTACLE_DETECT_DISTANCE,
            "directOpenObject": direct_open, "randomSpawn": random_spawn}}],
        "children": [
            {"name": "SpawnPositions", "children": points},
            {"name": "Start", "position": [0, 0, -1.5]},
            {"name": "End", "position": [0, 0, length + 1.5]},
            {"name": "Base", "position": [0, 0, length / 2.0]},
        ]}


def trap_template(side):
    """A pressure pad on one side of the road; stepping on it sets a hammer
    swinging across the whole road just behind, where the crowd runs."""
    pad_x = -TRAP_PAD_SIDE if side == "left" else TRAP_PAD_SIDE
    rest = 85 if side == "left" else -85   # the hammer held up on the far side
    return {
        "name": "Trap", "tag": "Trap",
        "components": [
            {"type": "TrapDisplay", "fields": {"button": "Button"}},
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [4.0, 1.2, 2.0], "center": [pad_x, 0.6, 0]}},
            {"type": "Animator", "fields": {"controller": "trap"}}],
        "children": [
            mesh("PadFrame", "box", [0.25, 0.25, 0.3, 1], (pad_x, 0.01, 0), (4.0, 0.04, 2.0)),
            mesh("Button", "box", [1.0, 0.72, 0.1, 1], (pad_x, 0.06, 0), (3.6, 0.2, 1.6)),
            mesh("PostLeft", "box", [0.35, 0.35, 0.42, 1], (-6.0, 3.5, 3.0), (0.5, 7.0, 0.5)),
            mesh("PostRight", "box", [0.35, 0.35, 0.42, 1], (6.0, 3.5, 3.0), (0.5, 7.0, 0.5)),
            mesh("Beam", "box", [0.35, 0.35, 0.42, 1], (0, 7.1, 3.0), (12.5, 0.4, 0.5)),
            {"name": "Pivot", "position": [0, 6.8, 3.0], "euler": [0, 0, rest], "children": [
                mesh("Arm", "box", [0.3, 0.3, 0.35, 1], (0, -2.6, 0), (0.25, 5.2, 0.25)),
                {"name": "Head", "position": [0, -5.6, 0], "scale": [2.4, 1.5, 1.5], "components": [
                    {"type": "MeshRenderer", "fields": {"mesh": "box", "color": HAZARD_RED}},
                    {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [1.1, 1.1, 1.4]}},
                    {"type": "HazardDisplay"}]}]},
        ]}


def trap_controller():
    return {"triggers": ["Active"], "floats": {}, "defaultState": "Idle",
            "states": [{"name": "Idle", "clip": "trap_hold"},
                       {"name": "Active", "clip": "trap_hold", "behaviours": [
                           {"type": "TrapMotion", "fields": {"part": "Pivot", "swing": [0, 0, -170],
                                                             "period": TRAP_SWING_SECONDS}}]}],
            "transitions": [{"from": "Idle", "to": "Active", "trigger": "Active", "duration": 0}]}


def turn_marker_template():
    # A volume across the road where it turns; it carries the turn's side and
    # the road piece after it, and does nothing.
    return {"name": "TurnMarker", "components": [
        {"type": "TurnDisplay", "fields": {"right": False}},
        {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH, 2, 0.6], "center": [0, 1, 0]}}]}


# --------------------------------------------------------------- aim line, flags, free steering

def aim_marker_template():
    """A marker of the aim line: a small glowing ball on the curve."""
    return {"name": "AimMarker", "scale": [0.35, 0.35, 0.35],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [1, 0.9, 0.25, 1]}}]}


def flag_png(stripes, vertical, size=(96, 64)):
    """A flag of plain stripes as PNG bytes."""
    import struct
    import zlib
    w, h = size
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            i = (x * len(stripes) // w) if vertical else (y * len(stripes) // h)
            row += bytes(stripes[i])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


FLAGS = {
    "flag_blue": ([(30, 90, 200), (250, 250, 250), (30, 90, 200)], False),
    "flag_sun": ([(240, 180, 20), (220, 40, 40), (240, 180, 20)], True),
    "flag_leaf": ([(40, 150, 70), (250, 250, 250), (230, 60, 50)], True),
}


def free_steering_scene():
    """A figure riding a long path, steered sideways by dragging, at most 5
    units either way: the road's kerbs stand just outside that reach."""
    points = [[0, 0, 0], [0, 0, 420]]
    track = {"name": "Path", "components": [{"type": "SplinePath", "fields": {"points": points}}]}
    road = []
    for i in range(70):
        road.append({"name": "Road%d" % i, "position": [0, -0.2, 6 * i], "scale": [10.0, 0.4, 6.2],
                     "components": [{"type": "MeshRenderer", "fields": {
                         "mesh": "box", "color": [0.93, 0.91, 0.86, 1] if i % 2 else [0.78, 0.74, 0.66, 1]}}]})
    for side in (-1, 1):
        road.append(mesh("Kerb%s" % ("Left" if side < 0 else "Right"), "box", [0.35, 0.35, 0.42, 1],
                         (side * 5.6, 0.1, 210), (0.6, 0.2, 420)))
    return {"name": "FreeSteering", "children": [
        {"name": "Sun", "euler": [50, -30, 0], "components": [{"type": "DirectionalLight", "fields": {}}]},
        track,
        {"name": "Ground", "children": road},
        {"name": "Rider", "components": [
            {"type": "PathFollower", "fields": {"path": "../Path", "followSpeed": 6}},
            {"type": "SplinePlayerController", "fields": {"anmtr": "Figure", "movementSpeed": 6, "sensivity": 0.01}}],
         "children": [{"name": "Figure", "components": [
             {"type": "HumanoidRig", "fields": {"rig": "rigs/humanoid.json"}},
             {"type": "CharacterMesh", "fields": {"color": [0.12, 0.42, 1.0, 1]}},
             {"type": "Animator", "fields": {"controller": "leader"}},
             {"type": "UiOnEnable", "fields": {"onEnable": [
                 {"target": ".", "component": "Animator", "operation": "SetTrigger", "argument": "string",
                  "stringValue": "Run"}]}},
             {"type": "BlobShadow", "fields": {"radius": 0.6}}]}]},
        {"name": "CameraRider", "components": [{"type": "PathFollower", "fields": {"path": "../Path", "followSpeed": 6}}],
         "children": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 9, -11], "euler": [30, 0, 0],
                       "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]}]},
    ]}


def main():
    write("templates/gate.json", gate_template())
    for size in (3, 6, 9, 12):
        write("templates/crowd_%d.json" % size, crowd_template(size))
    write("templates/finish_platform.json", finish_template())
    write("templates/weapons/launcher.json", launcher_template())
    write("templates/weapons/slam.json", slam_template())
    write("templates/weapons/truck.json", truck_template())
    write("templates/weapons/soldiers.json", soldiers_template())
    write("templates/bullet.json", bullet_template())
    write("templates/ball_bullet.json", ball_bullet_template())
    write("templates/gun_bullet.json", gun_bullet_template())
    write("templates/gun_blast.json", effect_template("GunBlast", "muzzle_flash", 0.5))
    write("templates/hit_blast.json", effect_template("HitBlast", "death_puff", 1.0))
    write("scenes/gun_test.json", gun_test_scene())
    for name, make in OBSTACLES.items():
        write("templates/obstacles/%s.json" % name, make())
    write("templates/obstacles/field_random.json", obstacle_field_random())
    write("templates/obstacles/field_fixed.json", obstacle_field_fixed())
    for side in ("left", "right"):
        write("templates/traps/hammer_%s.json" % side, trap_template(side))
    # The trap has no bones: its clip only keeps time; its state behaviour moves it.
    write("animation/clips/trap_hold.json", {"length": TRAP_SWING_SECONDS, "bones": {}})
    write("animation/trap.controller.json", trap_controller())
    write("templates/turn_marker.json", turn_marker_template())
    write("templates/aim_marker.json", aim_marker_template())
    for name, (stripes, vertical) in FLAGS.items():
        with open(os.path.join(ROOT, "ui/pictures/%s.png" % name), "wb") as f:
            f.write(flag_png(stripes, vertical))
    write("scenes/free_steering.json", free_steering_scene())


if __name__ == "__main__":
    main()
