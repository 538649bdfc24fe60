#!/usr/bin/python3
"""The characters the game can show, and the CJK font cut down to them.

Every text the game shows comes from its tables, scenes, templates, language
tables or code, so the characters are collected from those folders as they
stand: every character of every JSON string (keys and values) and of every
source file, plus printable ASCII for numbers and names typed at run time.

  fontchars.py cut --font FILE [--font-number N] --out FONT.ttf [--chars LIST.txt] DIR...
  fontchars.py check --font FONT.ttf DIR...     exit 1 naming every missing character
"""
import argparse
import json
import os
import subprocess
import sys

TEXT_SUFFIXES = (".json", ".cpp", ".h", ".txt")


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_of(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings_of(v)


def collect(dirs):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for top in dirs:
        if not os.path.isdir(top):
            continue
        for folder, subdirs, files in os.walk(top):
            subdirs.sort()
            for name in sorted(files):
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if name.endswith(".json"):
                    try:
                        text = "\n".join(strings_of(json.loads(text)))
                    except ValueError:
                        pass  # a broken table is the table check's to report; its raw text still counts
                chars.update(c for c in text if c.isprintable() and c != "\ufffd")
    chars.discard(" ")  # a space needs no glyph to check, yet the cut keeps it (ASCII)
    return chars


def cut(args):
    chars = collect(args.dirs)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    text_file = args.chars or args.out + ".chars.txt"
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(" " + "".join(sorted(chars)))
    subprocess.run(
        [sys.executable, "-m", "fontTools.subset", args.font, f"--font-number={args.font_number}", f"--text-file={text_file}",
         f"--output-file={args.out}", "--no-hinting", "--desubroutinize", "--notdef-outline"],
        check=True)
    print(f"fontchars: {len(chars)} characters into {args.out} ({os.path.getsize(args.out)} bytes)")


def check(args):
    from fontTools.ttLib import TTFont
    cmap = TTFont(args.font).getBestCmap()
    missing = sorted(c for c in collect(args.dirs) if ord(c) not in cmap)
    if missing:
        print(f"fontchars: {len(missing)} characters the game shows are missing from {args.font}: "
              + " ".join(f"{c} (U+{ord(c):04X})" for c in missing[:50]), file=sys.stderr)
        return 1
    print(f"fontchars: {args.font} holds every character the game shows")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["cut", "check"])
    parser.add_argument("--font", required=True)
    parser.add_argument("--font-number", type=int, default=0)
    parser.add_argument("--out")
    parser.add_argument("--chars", help="where the cut's character list goes (default beside --out)")
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()
    if args.mode == "cut":
        if not args.out:
            parser.error("cut needs --out")
        cut(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
