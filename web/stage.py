#!/usr/bin/python3
"""Stages the browser build.

  stage.py config CLIENT.json OUT.json FONT    the desktop's client settings with the packed font
  stage.py site WEBSRC BUILDDIR OUTDIR         the page: bladewave.{js,wasm,data} under names with their
                                               content hash, each with a gzip twin, and index.html
"""
import gzip
import hashlib
import json
import os
import shutil
import sys


def stage_config(src, out, font):
    with open(src, encoding="utf-8") as f:
        config = json.load(f)
    config["font"] = font
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        json.dump(config, f, ensure_ascii=False, indent=2)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def with_gzip(path, data):
    write_if_changed(path, data)
    # mtime 0: the same content gives the same bytes (and the same ETag).
    write_if_changed(path + ".gz", gzip.compress(data, compresslevel=9, mtime=0))


def stage_site(websrc, builddir, outdir):
    os.makedirs(outdir, exist_ok=True)
    files, keep = {}, {"index.html", "index.html.gz"}
    for kind in ("js", "wasm", "data"):
        base = "bladewave." + kind
        with open(os.path.join(builddir, base), "rb") as f:
            data = f.read()
        name = f"bladewave.{hashlib.sha256(data).hexdigest()[:16]}.{kind}"
        with_gzip(os.path.join(outdir, name), data)
        keep.update({name, name + ".gz"})
        files[kind] = {"name": name, "base": base, "size": len(data)}
    with open(os.path.join(websrc, "index.html"), encoding="utf-8") as f:
        page = f.read().replace("{{FILES}}", json.dumps(files))
    with_gzip(os.path.join(outdir, "index.html"), page.encode("utf-8"))
    # Older builds' files go: the folder holds one page and what it names.
    for name in os.listdir(outdir):
        if name not in keep:
            path = os.path.join(outdir, name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "config":
        stage_config(*sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "site":
        stage_site(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
