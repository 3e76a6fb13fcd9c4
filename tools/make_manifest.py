#!/usr/bin/env python3
"""Makes src/script/resource_manifest_table.inc, the list of every template file and dictionary
word the script searches for, with where and how it is searched.

Two sources, merged:
  - the searches the test suite and the example worlds make (QELVO_SEARCH_LOG): verb, names,
    region, colour and similarity exactly as the routines pass them;
  - the script's sources: every template name written there (a name no scene reaches still
    counts) and the searches written as literals (region, names, colour in one place).
The routines of a name are the source files of src/script that name it.

usage: tools/make_manifest.py [--build DIR] [SEARCH_LOG...]
Without logs it runs build/qelvo_tests (both ways: symbols and pixels) and the examples itself.
"""
import collections
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src/script/resource_manifest_table.inc")
COLOR = re.compile(r"^[0-9a-fA-F]{6}(-[0-9a-fA-F]{6})?(\|[0-9a-fA-F]{6}(-[0-9a-fA-F]{6})?)*$")
DELTA = re.compile(r"^[0-9a-fA-F]{6}$")


def record_logs(build):
    log = tempfile.NamedTemporaryFile(prefix="qelvo-searches-", delete=False).name
    env = dict(os.environ, QELVO_SEARCH_LOG=log)
    tests = os.path.join(build, "qelvo_tests")
    subprocess.run([tests, "--gtest_brief=1"], env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tests, "--gtest_brief=1",
                    "--gtest_filter=-ExamplesTest.*:Examples/PixelExamplesTest.*"],
                   env=dict(env, QELVO_PIXELS="1"), check=True, stdout=subprocess.DEVNULL)
    tool = os.path.join(build, "qelvo-pilot")
    for example in sorted(glob.glob(os.path.join(ROOT, "examples/*.json"))):
        for flags in ([], ["--pixels"]):
            subprocess.run([tool, "sim"] + flags + [example], env=env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [log]


def strip_comments(text):
    """The text without its // comments (whose quotes would pair with the code's)."""
    lines = []
    for line in text.split("\n"):
        quoted = False
        i = 0
        while i < len(line):
            c = line[i]
            if c == "\\" and quoted:
                i += 2
                continue
            if c == '"':
                quoted = not quoted
            elif not quoted and line.startswith("//", i):
                line = line[:i]
                break
            i += 1
        lines.append(line)
    return "\n".join(lines)


def names(text):
    return [n.strip() for n in text.split("|") if n.strip()]


def main():
    args = sys.argv[1:]
    build = os.path.join(ROOT, "build")
    if args[:1] == ["--build"]:
        build, args = args[1], args[2:]
    logs = args or record_logs(build)

    # (kind, name) -> {(region, colour, similarity)}
    uses = collections.defaultdict(set)
    ocr_uses = set()
    seen_lines = set()
    for log in logs:
        with open(log, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line in seen_lines:
                    continue
                seen_lines.add(line)
                fields = line.rstrip("\n").split("\t")
                if len(fields) != 5:
                    continue
                verb, what, region, colour, similarity = fields
                kind = {"FindPic": "pic", "FindStrFast": "word", "HasText": "word"}.get(verb)
                if verb == "Ocr":
                    ocr_uses.add((region, colour, similarity))
                if kind is None:
                    continue
                for n in names(what):
                    uses[(kind, n)].add((region, colour, similarity))
        if not args:
            os.remove(log)

    # The sources, with string literals written over several lines joined.
    sources = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "src/script/**/*.*"), recursive=True)):
        rel = os.path.relpath(path, os.path.join(ROOT, "src/script"))
        if rel.startswith("option_catalogue") or rel.startswith("resource_manifest"):
            continue
        with open(path, encoding="utf-8") as f:
            text = re.sub(r'"\s*\n\s*"', "", strip_comments(f.read()))
        stem = os.path.splitext(rel)[0]
        sources[stem] = sources.get(stem, "") + text + "\n"
    literals = {stem: re.findall(r'"((?:[^"\\\n]|\\.)*)"', text) for stem, text in sources.items()}

    # Template names written anywhere: the searches no scene reaches count too.
    for stem, lits in literals.items():
        for lit in lits:
            for n in names(lit):
                if n.endswith(".bmp") and ("pic", n) not in uses:
                    uses[("pic", n)] = set()
    # Searches written as literals: {x1, y1, x2, y2}, "names", "colour".
    # The colours named by constants (kDelta = "222222") stand for their values.
    constants = {}
    for text in sources.values():
        for m in re.finditer(r'\b(k\w+)\s*=\s*"([0-9a-fA-F|\-]+)"', text):
            constants.setdefault(m.group(1), set()).add(m.group(2))
    search = re.compile(r'\{\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)\s*\}\s*,\s*"([^"]+)"\s*,'
                        r'\s*(?:"([0-9a-fA-F|\-]+)"|(?:\w+::)*(k\w+))')
    for stem, text in sources.items():
        for m in search.finditer(text):
            region = ",".join(m.group(i) for i in range(1, 5))
            colour = m.group(6)
            if colour is None:
                values = constants.get(m.group(7), set())
                if len(values) != 1:
                    continue
                colour = next(iter(values))
            if not COLOR.match(colour):
                continue
            kind = "pic" if DELTA.match(colour) else "word"
            for n in names(m.group(5)):
                if (kind, n) in uses:
                    uses[(kind, n)].add((region, colour, "1.00"))

    # The routines: where a literal names it as an entry of a list, the file and the function (or
    # the table) around it: "bosses/border_kill:KillBorderBoss". The definitions of a file are its
    # lines that start in the first column (the code is formatted so).
    definition = re.compile(
        r"^(?!return\b|namespace\b|using\b|template\b|typedef\b)"
        r"(?:(?:struct|class|enum(?:\s+class)?)\s+([A-Za-z_]\w*)"
        r"|[A-Za-z_][\w:<>,\s\*&]*?\b([A-Za-z_]\w*)\s*(?:\(|(?:\[[^\]]*\])?\s*=))",
        re.M)
    defs = {}
    for stem, text in sources.items():
        defs[stem] = [(m.start(), m.group(1) or m.group(2)) for m in definition.finditer(text)]
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')

    def routines(name):
        found = []
        for stem, text in sources.items():
            for m in literal.finditer(text):
                if name not in names(m.group(1)):
                    continue
                around = [d for at, d in defs[stem] if at < m.start()]
                where = stem + (":" + around[-1] if around else "")
                if where not in found:
                    found.append(where)
        return found

    entries = []
    for (kind, name), u in uses.items():
        entries.append((kind, name, routines(name), u))
    # Ocr reads digits: each needs its glyph.
    ocr_routines = []
    for stem, text in sources.items():
        for m in re.finditer(r"\bOcr\(s", text):
            around = [d for at, d in defs[stem] if at < m.start()]
            where = stem + (":" + around[-1] if around else "")
            if where not in ocr_routines:
                ocr_routines.append(where)
    for digit in "0123456789":
        if ("word", digit) not in uses:
            entries.append(("word", digit, ocr_routines, set(ocr_uses)))

    def c_string(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'

    def key(e):
        return (e[0] != "pic", e[1].encode("utf-8"))

    out = ["// Made by tools/make_manifest.py from the searches of the tests and the example worlds",
           "// and from the script's sources; do not edit by hand. Rows: name, kind, routines,",
           "// regions, colours, similarities.",
           "// clang-format off"]
    for kind, name, rts, u in sorted(entries, key=key):
        regions = sorted({r for r, _, _ in u}, key=lambda r: [int(x) for x in r.split(",")])
        colours = sorted({c for _, c, _ in u})
        sims = sorted({("%.1f" % float(s)) for _, _, s in u})
        out.append("{%s, %s, %s, %s, %s, %s}," % (
            c_string(name), "ResourceKind::kPicture" if kind == "pic" else "ResourceKind::kWord",
            c_string(" ".join(rts)), c_string(" ".join(regions)), c_string(";".join(colours)),
            c_string(" ".join(sims))))
    out.append("// clang-format on")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    pics = sum(1 for e in entries if e[0] == "pic")
    print("%s: %d pictures, %d words" % (os.path.relpath(OUT, ROOT), pics, len(entries) - pics))


if __name__ == "__main__":
    main()
