#!/usr/bin/env python3
"""Writes the game's generated content: the gate, crowd-group, finish, weapon
and bullet templates, and the levels with their roads laid along their
tracks. Hand-tuned numbers live here as named constants; run it again after
changing them:  python3 tools/make_content.py
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

ROAD_WIDTH = 9.0
ROAD_COLOR = [0.93, 0.91, 0.86, 1]
ROAD_EDGE_COLOR = [0.78, 0.74, 0.66, 1]
GATE_COLORS = [[0.98, 0.45, 0.25, 1], [0.99, 0.62, 0.2, 1]]
GATE_BOARD_COLOR = [0.93, 0.3, 0.42, 1]
# Neighbouring road segments overlap; every other one lies this much higher
# so that the overlaps never flicker between the two.
ROAD_STEP = 0.01
IDLE_GREY_HINT = [0.12, 0.42, 1.0, 1]   # persons take their own colour back on joining
SEGMENT_LENGTH = 6.0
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
                  "components": [{"type": "WorldText", "fields": {"text": "10", "size": 2.0, "color": [1, 1, 1, 1]}}],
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


WEAPONS = [
    # file, kind (myIndex), seats, picture, colour
    ("launcher", 0, 10, "ui/pictures/volley_launcher.png", [0.3, 0.35, 0.45, 1]),
    ("slam", 1, 12, "ui/pictures/slam_contraption.png", [0.55, 0.4, 0.3, 1]),
    ("truck", 3, 8, "ui/pictures/truck.png", [0.9, 0.3, 0.25, 1]),
    ("soldiers", 2, 6, "ui/pictures/soldier_squad.png", [0.3, 0.5, 0.3, 1]),
]


def weapon_template(name, kind, seats, picture, color):
    seat_objects = []
    seat_names = []
    for i in range(seats):
        row, col = divmod(i, 4)
        seat = "Seats/Seat%d" % i
        seat_names.append(seat)
        seat_objects.append({"name": "Seat%d" % i, "position": [-1.35 + 0.9 * col, 1.2, -1 + 0.9 * row],
                             "children": [{"name": "Figure", "components": [
                                 {"type": "HumanoidRig", "fields": {"rig": "rigs/person.json"}},
                                 {"type": "CharacterMesh", "fields": {"color": [0.12, 0.42, 1.0, 1]}}]}]})
    muzzles = [{"name": "Muzzle%d" % i, "position": [-1 + 2 * i, 2, 2]} for i in range(2)] if kind == 0 else []
    return {
        "name": name.capitalize(),
        "components": [
            {"type": "WeaponDisplay", "fields": {
                "myIndex": kind, "pieceList": seat_names, "myImage": picture, "imageRect": [190, 190],
                "truckMovementSpeed": 0.5, "bulletForce": 18, "shootDelay": 0.6,
                "bulletPosList": ["Muzzles/" + m["name"] for m in muzzles]}},
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [4, 3, 5], "center": [0, 1.5, 0]}}],
        "children": [
            {"name": "Body", "position": [0, 0.6, 0], "scale": [3.6, 1.2, 4.6],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": color}}]},
            {"name": "Seats", "children": seat_objects},
            {"name": "Muzzles", "children": muzzles},
        ]}


def bullet_template():
    return {"name": "Bullet", "tag": "Bullet", "scale": [0.25, 0.25, 0.25],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [1, 0.85, 0.2, 1]}},
                           {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.5}}]}


def ball_bullet_template():
    return {"name": "BallBullet", "tag": "Bullet", "scale": [0.6, 0.6, 0.6],
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [0.2, 0.2, 0.25, 1]}},
                           {"type": "SphereCollider", "fields": {"radius": 0.5}},
                           {"type": "Rigidbody", "fields": {"mass": 2}}]}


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


# --------------------------------------------------------------- levels

def catmull_rom(points, samples_per_segment=24):
    """Uniform Catmull-Rom samples through the points, ends repeated: good
    enough to lay road segments under the engine's own spline."""
    pts = [points[0]] + points + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(samples_per_segment):
            t = s / samples_per_segment
            out.append([0.5 * ((2 * p1[k]) + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t * t +
                               (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t * t * t) for k in range(3)])
    out.append(points[-1])
    return out


class Track:
    def __init__(self, points):
        self.points = points
        self.samples = catmull_rom(points)
        self.lengths = [0.0]
        for a, b in zip(self.samples, self.samples[1:]):
            self.lengths.append(self.lengths[-1] + math.dist(a, b))

    def length(self):
        return self.lengths[-1]

    def at(self, distance):
        distance = max(0.0, min(distance, self.length()))
        for i in range(1, len(self.lengths)):
            if self.lengths[i] >= distance:
                a, b = self.samples[i - 1], self.samples[i]
                span = self.lengths[i] - self.lengths[i - 1]
                t = 0 if span == 0 else (distance - self.lengths[i - 1]) / span
                point = [a[k] + (b[k] - a[k]) * t for k in range(3)]
                heading = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
                return point, heading
        return self.samples[-1], 0.0

    def place(self, distance, side=0.0):
        """World position `side` units to the right of the track at `distance`."""
        point, heading = self.at(distance)
        h = math.radians(heading)
        return [point[0] + math.cos(h) * side, 0, point[2] - math.sin(h) * side], heading


def road(track, extra):
    segments = []
    total = track.length() + extra
    count = int(math.ceil(total / SEGMENT_LENGTH))
    for i in range(count):
        d = min((i + 0.5) * SEGMENT_LENGTH, track.length())
        (x, _, z), heading = track.place(d)
        if (i + 0.5) * SEGMENT_LENGTH > track.length():  # straight on past the end
            (x, _, z), heading = track.place(track.length())
            h = math.radians(heading)
            over = (i + 0.5) * SEGMENT_LENGTH - track.length()
            x, z = x + math.sin(h) * over, z + math.cos(h) * over
        # Segments overlap a little so that turns leave no gaps.
        # A unit box scaled to the segment: its top face is the ground at y = 0.
        segments.append({
            "name": "Segment%d" % i, "position": r([x, -0.2 + (ROAD_STEP if i % 2 else 0), z]), "euler": [0, round(heading, 2), 0],
            "scale": [ROAD_WIDTH, 0.4, SEGMENT_LENGTH + 1.2],
            "components": [
                {"type": "MeshRenderer", "fields": {"mesh": "box", "color": ROAD_COLOR if i % 2 else ROAD_EDGE_COLOR}},
                {"type": "BoxCollider", "fields": {"size": [1, 1, 1]}},
                {"type": "NavSurface", "fields": {"center": [0, 0.5, 0],
                                                  "size": [round((ROAD_WIDTH - 0.4) / ROAD_WIDTH, 4), 0, 1]}}]})
    return {"name": "Road", "children": segments}


def turns(track, points, road_count):
    """A marker at every bend of the track: where the heading into a control
    point and out of it differ by more than a few degrees."""
    markers = []
    for i in range(1, len(points) - 1):
        heading_in = math.degrees(math.atan2(points[i][0] - points[i - 1][0], points[i][2] - points[i - 1][2]))
        heading_out = math.degrees(math.atan2(points[i + 1][0] - points[i][0], points[i + 1][2] - points[i][2]))
        bend = heading_out - heading_in
        if abs(bend) < 8:
            continue
        distance = min(range(len(track.samples)), key=lambda k: math.dist(track.samples[k], points[i]))
        d = track.lengths[distance]
        position, heading = track.place(d)
        segment = min(int(d / SEGMENT_LENGTH) + 1, road_count - 1)
        markers.append({"template": "templates/turn_marker", "name": "Turn%d" % len(markers),
                        "position": r(position), "euler": [0, round(heading, 2), 0],
                        "overrides": [{"type": "TurnDisplay", "fields": {
                            "right": bend > 0, "nextPlatform": "../Road/Segment%d" % segment}}]})
    return markers


def level(name, points, first, second, groups, gates, fields=(), traps=(), min_delay=5, max_delay=8):
    track = Track(points)
    children = [
        {"name": "Track", "components": [{"type": "SplinePath", "fields": {"points": [r(p) for p in points]}}]},
        road(track, 14),
    ]
    for i, (distance, side, size) in enumerate(groups):
        position, heading = track.place(distance, side)
        children.append({"template": "templates/crowd_%d" % size, "name": "Group%d" % i,
                         "position": r(position), "euler": [0, round(heading, 2), 0]})
    for i, (distance, health) in enumerate(gates):
        position, heading = track.place(distance)
        children.append({"template": "templates/gate", "name": "Gate%d" % i,
                         "position": r(position), "euler": [0, round(heading, 2), 0],
                         "overrides": [{"path": "Gate", "type": "GateDisplay", "fields": {"myHealth": health}},
                                       {"path": "Gate/HealthText", "type": "WorldText",
                                        "fields": {"text": "%g" % health}}]})
    position, heading = track.place(track.length() + 3)
    end, end_heading = track.at(track.length())
    h = math.radians(end_heading)
    finish = [end[0] + math.sin(h) * 3, 0, end[2] + math.cos(h) * 3]
    children.append({"template": "templates/finish_platform", "name": "Finish",
                     "position": r(finish), "euler": [0, round(end_heading, 2), 0]})
    # Track dressing after the finish, so the objects before it keep their places.
    for i, (distance, kind) in enumerate(fields):
        position, heading = track.place(distance)
        children.append({"template": "templates/obstacles/field_%s" % kind, "name": "Obstacles%d" % i,
                         "position": r(position), "euler": [0, round(heading, 2), 0]})
    for i, (distance, side) in enumerate(traps):
        position, heading = track.place(distance)
        children.append({"template": "templates/traps/hammer_%s" % side, "name": "Trap%d" % i,
                         "position": r(position), "euler": [0, round(heading, 2), 0]})
    children.extend(turns(track, points, len(children[1]["children"])))
    return {
        "name": name,
        "components": [{"type": "LevelDisplay", "fields": {
            "firstOpenIndex": first, "secondOpenIndex": second,
            "enemySpawnMinDelay": min_delay, "enemySpawnMaxDelay": max_delay, "_spline": "Track"}}],
        "children": children}, track


def straight(length, steps=4):
    return [[0, 0, length * i / steps] for i in range(steps + 1)]


def main():
    write("templates/gate.json", gate_template())
    for size in (3, 6, 9, 12):
        write("templates/crowd_%d.json" % size, crowd_template(size))
    write("templates/finish_platform.json", finish_template())
    for spec in WEAPONS:
        write("templates/weapons/%s.json" % spec[0], weapon_template(*spec))
    write("templates/bullet.json", bullet_template())
    write("templates/ball_bullet.json", ball_bullet_template())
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

    levels = {
        # name: (points, first weapon, second weapon, groups (distance, side, size), gates (distance, health),
        #        obstacle fields (distance, "random" or "fixed"), traps (distance, pad side))
        "tutorial": (straight(160), 0, 2,
                     [(25, 0, 3), (50, -2, 6), (75, 2, 6)],
                     [(105, 6)],
                     [(122, "fixed")], []),
        "level1": (straight(190), 0, 1,
                   [(22, -2, 6), (45, 2, 6), (70, 0, 9), (115, -2, 6)],
                   [(95, 10), (150, 14)],
                   [(125, "random")], [(57, "right"), (170, "left")]),
        "level2": ([[0, 0, 0], [0, 0, 50], [14, 0, 95], [40, 0, 130], [48, 0, 175], [48, 0, 220]], 2, 3,
                   [(20, 0, 6), (45, -2, 9), (75, 2, 6), (125, 0, 9), (160, -2, 6)],
                   [(100, 12), (185, 18)],
                   [(57, "fixed"), (134, "random")], [(113, "left")]),
        "level3": ([[0, 0, 0], [0, 0, 45], [-18, 0, 90], [-18, 0, 140], [6, 0, 185], [10, 0, 240]], 1, 3,
                   [(20, 2, 9), (40, -2, 6), (70, 0, 12), (120, 2, 9), (175, -2, 6)],
                   [(95, 14), (150, 20), (210, 24)],
                   [(127, "random"), (186, "fixed")], [(55, "right"), (162, "left")]),
        "level4": (straight(270, 6), 0, 3,
                   [(20, -2, 6), (40, 2, 9), (65, 0, 12), (110, -2, 9), (135, 2, 6), (185, 0, 12)],
                   [(90, 14), (160, 20), (230, 28)],
                   [(50, "fixed"), (196, "random"), (244, "fixed")], [(76, "left"), (122, "right")]),
    }
    for name, (points, first, second, groups, gates, fields, traps) in levels.items():
        data, track = level(name.capitalize(), points, first, second, groups, gates, fields, traps)
        write("levels/%s.json" % name, data)
        print("%s: track %.0f units, %d groups, %d gates, %d obstacle fields, %d traps" %
              (name, track.length(), len(groups), len(gates), len(fields), len(traps)))


if __name__ == "__main__":
    main()
