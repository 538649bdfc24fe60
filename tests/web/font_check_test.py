#!/usr/bin/python3
"""The font check catches a shown character that the cut font lacks, wherever
it is written: a table's nested value, a scene's key, a string in the code, a
language table; and passes for characters the font holds."""
import os
import subprocess
import sys
import tempfile

fontchars, font = sys.argv[1], sys.argv[2]
RARE = "龘"  # no text of the game uses it, so the cut font leaves it out


def check(files):
    with tempfile.TemporaryDirectory() as top:
        for name, text in files.items():
            path = os.path.join(top, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, fontchars, "check", "--font", font, top],
                              capture_output=True, text=True)


failures = []
cases = {
    "table value": {"tables/Skill.json": '{"list": [{"name": "%s"}]}' % RARE},
    "escaped in a table": {"tables/Skill.json": '{"list": [{"name": "\\u9f98"}]}'},
    "scene key": {"scenes/x.json": '{"%s": 1}' % RARE},
    "code string": {"src/View.cpp": 'const char* kText = "%s";\n' % RARE},
    "language table": {"lang/zh.json": '{"hello": "%s"}' % RARE},
}
for what, files in cases.items():
    r = check(files)
    if r.returncode != 1 or "U+9F98" not in r.stderr:
        failures.append(f"{what}: expected a failure naming U+9F98, got {r.returncode}: {r.stderr.strip()}")

ok = check({"tables/Skill.json": '{"name": "登录游戏 Lv.11"}', "src/A.cpp": '"无法连接服务器"'})
if ok.returncode != 0:
    failures.append("known characters: " + ok.stderr.strip())

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
