#!/usr/bin/env python3
"""Synthesises the game's sounds (noise, envelopes, pitch sweeps, a few
notes) and writes them as 16-bit mono WAV files into content/audio/, with
the sound bank content/audio/sounds.json that names them. Nothing is
recorded or downloaded; run it again after changing a sound:
    python3 tools/make_sounds.py
"""
import json
import math
import os
import random
import struct
import wave

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "audio")
EFFECT_RATE = 22050
MUSIC_RATE = 16000
rng = random.Random(7)


# ------------------------------------------------------------ building blocks

def silence(seconds, rate=EFFECT_RATE):
    return [0.0] * int(seconds * rate)


def envelope(i, n, attack, release_power=2.0):
    """Quick rise over `attack` of the length, then a fall to nothing."""
    t = i / n
    if t < attack:
        return t / attack
    return (1 - (t - attack) / (1 - attack)) ** release_power


def sweep(seconds, f0, f1, shape="sine", attack=0.02, power=2.0, rate=EFFECT_RATE):
    n = int(seconds * rate)
    out, phase = [], 0.0
    for i in range(n):
        f = f0 * (f1 / f0) ** (i / n)
        phase += 2 * math.pi * f / rate
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
            v *= 0.5
        elif shape == "saw":
            v = ((phase / math.pi) % 2) - 1
            v *= 0.6
        else:  # triangle
            v = 2 * abs(((phase / math.pi) % 2) - 1) - 1
        out.append(v * envelope(i, n, attack, power))
    return out


def noise(seconds, smooth=0.0, attack=0.01, power=2.0, rate=EFFECT_RATE):
    """White noise through a one-pole low-pass (`smooth` 0 = none, 0.95 = dull)."""
    n = int(seconds * rate)
    out, last = [], 0.0
    for i in range(n):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last * envelope(i, n, attack, power))
    return out


def mix(*layers):
    """Adds (samples, gain, start seconds) layers."""
    length = max(int(start * EFFECT_RATE) + len(s) for s, _, start in layers)
    out = [0.0] * length
    for samples, gain, start in layers:
        at = int(start * EFFECT_RATE)
        for i, v in enumerate(samples):
            out[at + i] += v * gain
    return out


def normalise(samples, peak=0.85):
    top = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / top for v in samples]


def note(name):
    """Frequency of a note such as 'A4' or 'C#5'."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3,
             "G": -2, "G#": -1, "A": 0, "A#": 1, "B": 2}
    return 440.0 * 2 ** ((names[name[:-1]] + 12 * (int(name[-1]) - 4)) / 12)


def write_wav(name, samples, rate=EFFECT_RATE):
    path = os.path.join(ROOT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))
    return "audio/" + name + ".wav"


# ------------------------------------------------------------------ effects

def punch():
    return normalise(mix((sweep(0.16, 190, 55, power=3), 1.0, 0), (noise(0.05, 0.5, power=3), 0.5, 0)))


def gate_break():
    crunch = noise(0.7, 0.6, attack=0.005, power=2.5)
    thud = sweep(0.35, 140, 40, power=2)
    rattle = mix(*[(noise(0.06, 0.3, power=3), 0.5, 0.08 + 0.07 * k) for k in range(6)])
    return normalise(mix((crunch, 0.8, 0), (thud, 1.0, 0), (rattle, 0.6, 0)))


def join():
    return normalise(mix((sweep(0.09, 620, 1050, "triangle", attack=0.05, power=2), 1.0, 0)), 0.7)


def death():
    return normalise(mix((sweep(0.26, 420, 110, "square", attack=0.02, power=1.5), 0.8, 0),
                         (noise(0.08, 0.7), 0.3, 0)), 0.75)


def wave_alarm():
    a, b = note("A4"), note("E5")
    tones = [(sweep(0.18, f, f * 0.98, "saw", attack=0.1, power=1), 1.0, 0.2 * k)
             for k, f in enumerate([a, b, a, b])]
    return normalise(mix(*tones), 0.7)


def weapon_call():
    return normalise(mix((noise(0.45, 0.8, attack=0.7, power=1), 0.9, 0),
                         (sweep(0.45, 200, 900, "triangle", attack=0.6, power=1), 0.6, 0)))


def volley():
    shots = [(sweep(0.12, 260, 70, power=3), 1.0, 0.09 * k) for k in range(4)]
    hiss = [(noise(0.15, 0.4, power=3), 0.4, 0.09 * k) for k in range(4)]
    return normalise(mix(*(shots + hiss)))


def slam():
    boom = sweep(0.8, 90, 30, attack=0.01, power=1.6)
    dust = noise(0.6, 0.85, attack=0.01, power=1.5)
    return normalise(mix((boom, 1.0, 0), (dust, 0.9, 0), (noise(0.04, 0.2, power=3), 0.6, 0)))


def gunfire():
    return normalise(mix((noise(0.09, 0.25, attack=0.002, power=4), 1.0, 0),
                         (sweep(0.06, 900, 200, "square", attack=0.01, power=3), 0.3, 0)), 0.8)


def lizard():
    hiss = noise(0.45, 0.1, attack=0.15, power=1.2)
    screech = sweep(0.45, 500, 1400, "saw", attack=0.2, power=1.5)
    return normalise(mix((hiss, 0.6, 0), (screech, 0.5, 0)), 0.8)


def click():
    return normalise(mix((sweep(0.035, 1800, 1200, "triangle", attack=0.05, power=3), 1.0, 0)), 0.6)


# -------------------------------------------------------------------- music

def render_notes(seconds, events, rate):
    """events: (start s, length s, frequency, gain, shape); wraps past the
    end so the loop joins without a click."""
    n = int(seconds * rate)
    out = [0.0] * n
    for start, length, f, gain, shape in events:
        m = int(length * rate)
        at = int(start * rate)
        for i in range(m):
            t = i / rate
            if shape == "kick":
                v = math.sin(2 * math.pi * (110 * t - 60 * t * t * 8)) * (1 - i / m) ** 3
            elif shape == "hat":
                v = rng.uniform(-1, 1) * (1 - i / m) ** 6
            else:
                phase = 2 * math.pi * f * t
                if shape == "pluck":
                    v = (math.sin(phase) + 0.3 * math.sin(2 * phase)) * math.exp(-6 * t)
                elif shape == "bass":
                    v = (2 * abs(((phase / math.pi) % 2) - 1) - 1) * min(1, i / 40) * (1 - i / m) ** 0.5
                else:  # pad
                    v = math.sin(phase) * min(1, t / 0.08) * (1 - i / m)
            out[(at + i) % n] += v * gain
    return normalise(out, 0.6)


def menu_music():
    beat = 0.5  # 120 beats a minute, 16 beats
    chords = [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]]
    events = []
    for bar, chord in enumerate(chords):
        root = chord[0][:-1] + "2"
        events.append((bar * 4 * beat, 4 * beat, note(root), 0.5, "bass"))
        for k in range(8):
            events.append((bar * 4 * beat + k * beat / 2, beat, note(chord[k % 3]) * (2 if k >= 4 else 1), 0.35, "pluck"))
    return render_notes(16 * beat, events, MUSIC_RATE)


def run_music():
    beat = 60 / 140  # 140 beats a minute, 16 beats
    line = ["A3", "C4", "E4", "A4", "G3", "B3", "D4", "G4", "F3", "A3", "C4", "F4", "E3", "G#3", "B3", "E4"]
    events = []
    for k in range(16):
        events.append((k * beat, beat * 0.6, 0, 0.8, "kick"))
        events.append((k * beat + beat / 2, beat * 0.25, 0, 0.25, "hat"))
        events.append((k * beat, beat * 0.9, note(line[(k // 4) * 4][:-1] + "2"), 0.5, "bass"))
        events.append((k * beat, beat / 2, note(line[k]), 0.3, "pluck"))
        events.append((k * beat + beat / 2, beat / 2, note(line[k]) * 2, 0.18, "pluck"))
    return render_notes(16 * beat, events, MUSIC_RATE)


def sting(notes, step, shape):
    events = [(k * step, 0.9 if k == len(notes) - 1 else step * 1.5, note(n), 0.5, shape) for k, n in enumerate(notes)]
    length = step * (len(notes) - 1) + 1.0
    out = [0.0] * int(length * MUSIC_RATE)
    for start, dur, f, gain, _ in events:
        at = int(start * MUSIC_RATE)
        m = min(int(dur * MUSIC_RATE), len(out) - at)
        for i in range(m):
            t = i / MUSIC_RATE
            phase = 2 * math.pi * f * t
            out[at + i] += (math.sin(phase) + 0.4 * math.sin(2 * phase) + 0.2 * math.sin(3 * phase)) * \
                gain * math.exp(-3 * t) * min(1, i / 60)
    return normalise(out, 0.7)


# --------------------------------------------------------------------- bank

def main():
    os.makedirs(ROOT, exist_ok=True)
    effects = {
        # name: (samples, volume, maxVoices, minGap, priority, extra)
        "punch": (punch(), 0.7, 3, 0.06, 1, {"pitchSpread": 0.1}),
        "gate_break": (gate_break(), 0.9, 2, 0.1, 3, {}),
        "join": (join(), 0.5, 4, 0.035, 0, {"pitchSpread": 0.04, "pitchStep": 0.006, "pitchMax": 1.9}),
        "death": (death(), 0.5, 4, 0.05, 0, {"pitchSpread": 0.15}),
        "wave": (wave_alarm(), 0.8, 1, 0.5, 3, {}),
        "weapon_call": (weapon_call(), 0.8, 2, 0.1, 2, {}),
        "volley": (volley(), 0.8, 2, 0.1, 2, {}),
        "slam": (slam(), 1.0, 2, 0.1, 3, {}),
        "gunfire": (gunfire(), 0.4, 4, 0.05, 0, {"pitchSpread": 0.12}),
        "lizard": (lizard(), 0.8, 2, 0.2, 2, {"pitchSpread": 0.08}),
        "click": (click(), 0.6, 2, 0.03, 4, {}),
    }
    sounds = {}
    for name, (samples, volume, voices, gap, priority, extra) in effects.items():
        entry = {"file": write_wav(name, samples), "volume": volume, "maxVoices": voices,
                 "minGap": gap, "priority": priority}
        entry.update(extra)
        sounds[name] = entry
    sounds["menu_music"] = {"file": write_wav("menu_music", menu_music(), MUSIC_RATE), "volume": 0.45,
                            "loop": True, "music": True}
    sounds["run_music"] = {"file": write_wav("run_music", run_music(), MUSIC_RATE), "volume": 0.4,
                           "loop": True, "music": True}
    sounds["win_sting"] = {"file": write_wav("win_sting", sting(["C5", "E5", "G5", "C6"], 0.12, "pluck"), MUSIC_RATE),
                           "volume": 0.8, "music": True}
    sounds["fail_sting"] = {"file": write_wav("fail_sting", sting(["G4", "F4", "D#4", "C4"], 0.2, "pluck"), MUSIC_RATE),
                            "volume": 0.8, "music": True}
    bank = {"voices": 24, "musicFade": 1.2, "stingDuck": 0.25, "sounds": sounds}
    with open(os.path.join(ROOT, "sounds.json"), "w") as f:
        json.dump(bank, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
