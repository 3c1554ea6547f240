#!/usr/bin/env python3
"""Structured mutation campaign over a content folder.

Each case copies the content folder, changes one thing in one JSON file the
way a careless edit or a hostile file would (an edge number written into a
real field, a value of the wrong kind, a removed key, a truncated file, a
template chain or fan-out, a missing file), then runs `throng check` and a
short bot game on the copy.

A case passes when neither run crashes or hangs, and when `check` refuses the
copy, every line it prints names a file and a JSON path and the game refuses
the copy too. Failing cases are kept under --keep for a look.

  tools/mutate_content.py --throng build/release/app/throng --cases 5000
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

RAW = "@@raw@@"

EDGE_NUMBERS = ["1e999", "-1e999", "3.4e38", "-3.4e38", "3.5e38", "1e20", "-1e20", "1e10", "2147483647",
                "-2147483648", "2147483648", "4294967296", "18446744073709551616", "9007199254740993", "0",
                "-0", "-1", "-0.0001", "1e-45", "1e-300", "0.5", "100000", "-100000", "12345678901234567890"]
ODD_VALUES = ['""', '"\\n"', '"a\\nb"', '"\\u0000"', '"' + "x" * 5000 + '"', "null", "true", "false", "[]", "{}",
              "[1e999]", "[0, 0]", "[0, 0, 0, 0, 0]", '{"template": ""}', '{"template": "../x"}',
              '{"template": "/etc/passwd"}', '".."', '"../../.."', '"/"', '"no/such/object"',
              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"]
LINE = re.compile(r"^[^\s:][^:]*: /[^\n]*: .+$")


def raw(text):
    return RAW + text + RAW


def dump(doc):
    text = json.dumps(doc, indent=1)
    return re.sub(r'"' + RAW + r'(.*?)' + RAW + r'"', lambda m: json.loads('"' + m.group(1) + '"'), text)


def nodes(doc, path=()):
    """Every (container, key, value, path) in the document."""
    out = []
    if isinstance(doc, dict):
        items = list(doc.items())
    elif isinstance(doc, list):
        items = list(enumerate(doc))
    else:
        return out
    for key, value in items:
        out.append((doc, key, value, path + (key,)))
        out.extend(nodes(value, path + (key,)))
    return out


def mutate_value(rng, doc):
    all_nodes = nodes(doc)
    if not all_nodes:
        return "nothing to change"
    numbers = [n for n in all_nodes if isinstance(n[2], (int, float)) and not isinstance(n[2], bool)]
    choice = rng.random()
    if numbers and choice < 0.45:
        container, key, _, path = rng.choice(numbers)
        value = rng.choice(EDGE_NUMBERS)
        container[key] = raw(value)
        return "number %s at /%s" % (value, "/".join(map(str, path)))
    container, key, _, path = rng.choice(all_nodes)
    if choice < 0.8:
        value = rng.choice(ODD_VALUES)
        container[key] = raw(value)
        return "value %s at /%s" % (value[:40], "/".join(map(str, path)))
    if choice < 0.9:
        if isinstance(container, dict):
            del container[key]
        else:
            container.pop(key)
        return "removed /%s" % "/".join(map(str, path))
    if isinstance(container, list):
        container.insert(key, json.loads(json.dumps(container[key])))
        return "duplicated /%s" % "/".join(map(str, path))
    container["unknownKey"] = 1
    return "unknown key beside /%s" % "/".join(map(str, path))


def template_names(folder):
    names = []
    for base, _, files in os.walk(os.path.join(folder, "templates")):
        for f in files:
            if f.endswith(".json"):
                names.append(os.path.relpath(os.path.join(base, f), folder)[:-5])
    return sorted(names)


def chain_of_templates(rng, folder, json_files):
    """A long chain of templates, each instancing the next, used by a level."""
    count = rng.choice([50, 300, 3000])
    fan = rng.choice([1, 2])
    os.makedirs(os.path.join(folder, "templates", "chain"), exist_ok=True)
    for i in range(count):
        children = [{"template": "templates/chain/c%d" % (i + 1)}] * fan if i + 1 < count else []
        with open(os.path.join(folder, "templates", "chain", "c%d.json" % i), "w") as out:
            json.dump({"name": "C%d" % i, "children": children}, out)
    target = rng.choice(json_files)
    path = os.path.join(folder, target)
    with open(path) as f:
        doc = json.load(f)
    if isinstance(doc, dict) and isinstance(doc.get("children"), list):
        doc["children"].append({"template": "templates/chain/c0"})
        with open(path, "w") as out:
            json.dump(doc, out)
        return "chain of %d templates (fan-out %d) from %s" % (count, fan, target)
    return "chain of %d templates (fan-out %d), unused" % (count, fan)


def make_case(rng, folder):
    json_files = sorted(os.path.relpath(os.path.join(b, f), folder)
                        for b, _, fs in os.walk(folder) for f in fs if f.endswith(".json"))
    kind = rng.random()
    if kind < 0.03:
        return chain_of_templates(rng, folder, [f for f in json_files if f.startswith(("levels", "scenes"))])
    target = rng.choice(json_files)
    path = os.path.join(folder, target)
    if kind < 0.06:
        os.remove(path)
        return "removed %s" % target
    with open(path, "rb") as f:
        text = f.read()
    if kind < 0.12:
        cut = rng.randrange(len(text) + 1)
        with open(path, "wb") as out:
            out.write(text[:cut])
        return "%s cut at byte %d" % (target, cut)
    if kind < 0.16 and target.startswith(("levels", "scenes", "templates")):
        names = template_names(folder)
        doc = json.loads(text)
        strings = [n for n in nodes(doc) if n[1] == "template" and isinstance(n[2], str)]
        if strings and names:
            container, key, _, p = rng.choice(strings)
            container[key] = rng.choice(names + [target[:-5]])
            with open(path, "w") as out:
                out.write(dump(doc))
            return "%s: template at /%s -> %s" % (target, "/".join(map(str, p)), container[key])
    doc = json.loads(text)
    what = mutate_value(rng, doc)
    with open(path, "w") as out:
        out.write(dump(doc))
    return "%s: %s" % (target, what)


def run(cmd, timeout):
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=timeout,
                           start_new_session=True)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        return "hang", "", ""


def crashed(rc, err):
    return rc == "hang" or not isinstance(rc, int) or rc < 0 or rc not in (0, 1) or "Sanitizer" in err or \
        "runtime error" in err


def one_case(args, index):
    rng = random.Random("%d:%d" % (args.seed, index))
    work = tempfile.mkdtemp(prefix="throng-mutate-%d-%d-" % (os.getpid(), index))
    folder = os.path.join(work, "content")
    shutil.copytree(args.content, folder)
    what = make_case(rng, folder)
    prefs = os.path.join(work, "prefs.json")
    rc, out, err = run([args.throng, "check", "--content", folder], args.timeout)
    verdict = "ok"
    refused = rc == 1
    if rc == "hang":
        verdict = "hang in check"
    elif crashed(rc, err):
        verdict = "crash in check (rc %s)" % rc
    elif refused:
        lines = [l for l in out.splitlines() if l.strip()]
        bad = [l for l in lines if not LINE.match(l)]
        if not lines or bad:
            verdict = "check refused without file and path: %r" % (bad[:1] or "no lines")
    if verdict == "ok":
        grc, gout, gerr = run([args.throng, "sim", "--content", folder, "--bot", "--max-seconds",
                               str(args.sim_seconds), "--prefs", prefs], args.timeout)
        if grc == "hang":
            verdict = "hang in the game"
        elif crashed(grc, gerr):
            verdict = "crash in the game (rc %s): %s" % (grc, gerr.strip().splitlines()[-1:] if gerr else "")
        elif refused and grc != 1:
            verdict = "check refused, the game played (rc %s)" % grc
        elif refused:
            first = out.splitlines()[0]
            if first not in gerr:
                verdict = "the game refused with other messages than check: %s" % first
    if verdict != "ok" and args.keep:
        dest = os.path.join(args.keep, "case-%d" % index)
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(folder, dest)
        with open(os.path.join(dest, "MUTATION.txt"), "w") as f:
            f.write(what + "\n" + verdict + "\n")
    shutil.rmtree(work, ignore_errors=True)
    return index, what, verdict, refused


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--throng", default=os.path.join(root, "build", "release", "app", "throng"))
    parser.add_argument("--content", default=os.path.join(root, "content"))
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--first", type=int, default=0, help="index of the first case (cases are reproducible)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--sim-seconds", type=float, default=4)
    parser.add_argument("--keep", help="folder where failing cases are copied")
    args = parser.parse_args()
    args.content = os.path.abspath(args.content)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    failures = refused = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        cases = range(args.first, args.first + args.cases)
        for index, what, verdict, was_refused in pool.map(lambda i: one_case(args, i), cases):
            refused += was_refused
            if verdict != "ok":
                failures += 1
                print("case %d: %s: %s" % (index, what, verdict), flush=True)
    print("%d cases: %d refused by check, %d played, %d failed" %
          (args.cases, refused, args.cases - refused - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
