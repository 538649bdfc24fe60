"""Writes assets/sprites/ART.md and assets/sprites/sprites.json from the
registry, so the list of pictures never drifts from what is made."""

import json
import os
import re

INTRO = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "ART_intro.md"), encoding="utf-8").read()


def _frameset(rel):
    m = re.match(r"(.*)_(\d+)\.png$", rel)
    return (m.group(1), int(m.group(2))) if m else (rel[:-4], None)


def write(reg, assets):
    index = {}
    for e in reg.entries:
        item = {"w": e.w, "h": e.h, "ppu": e.ppu}
        if e.world:
            item["world"] = list(e.world)
        item["pivot"] = list(e.pivot) if e.pivot else [0.5, 0.5]
        if e.border:
            item["border"] = list(e.border)
        index[e.rel[:-4]] = item
    with open(os.path.join(assets, "sprites", "sprites.json"), "w", encoding="utf-8") as fh:
        keys = sorted(index)
        fh.write("{\n")
        for i, k in enumerate(keys):
            fh.write("%s: %s%s\n" % (json.dumps(k), json.dumps(index[k], sort_keys=True),
                                     "," if i < len(keys) - 1 else ""))
        fh.write("}\n")

    lines = [INTRO.rstrip(), ""]
    sections = []
    for e in reg.entries:
        if e.section not in sections:
            sections.append(e.section)
    for sec in sections:
        lines += ["## " + sec, "", "| picture (under assets/) | px | world / use | ppu | pivot | animation |",
                  "|---|---|---|---|---|---|"]
        es = [e for e in reg.entries if e.section == sec]
        i = 0
        while i < len(es):
            e = es[i]
            stem, n = _frameset(e.rel)
            j = i + 1
            if n is not None:
                while j < len(es) and _frameset(es[j].rel)[0] == stem:
                    j += 1
            last = _frameset(es[j - 1].rel)[1]
            name = "%s_%d..%d" % (stem, n, last) if n is not None and j - i > 1 else e.rel[:-4]
            world = "%g x %g u" % tuple(e.world) if e.world else ""
            use = (world + ": " if world else "") + e.use
            if e.border:
                use += " (9-slice borders l,b,r,t = %s px)" % ",".join(str(b) for b in e.border)
            pivot = "%g,%g" % e.pivot if e.pivot else "centre"
            lines.append("| %s | %dx%d | %s | %d | %s | %s |" % (name, e.w, e.h, use, e.ppu, pivot, e.anim or ""))
            i = j
        lines.append("")
    total = 0
    count = 0
    for e in reg.entries:
        p = os.path.join(assets, e.rel)
        if os.path.exists(p):
            total += os.path.getsize(p)
            count += 1
    lines.append("%d pictures, %.1f KiB in all." % (count, total / 1024))
    with open(os.path.join(assets, "sprites", "ART.md"), "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines) + "\n")
