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


def main():
    write("templates/gate.json", gate_template())
    for size in (3, 6, 9, 12):
        write("templates/crowd_%d.json" % size, crowd_template(size))
    write("templates/finish_platform.json", finish_template())
    for spec in WEAPONS:
        write("templates/weapons/%s.json" % spec[0], weapon_template(*spec))
    write("templates/bullet.json", bullet_template())
    write("templates/ball_bullet.json", ball_bullet_template())


if __name__ == "__main__":
    main()
