#!/usr/bin/env python3
"""Writes the new-account part of the server settings (new_account, rules),
and nothing else of them, for the page's bladewave-sim battles.
    new_account.py config/server.json OUT.json"""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    config = json.load(f)
with open(sys.argv[2], "w", encoding="utf-8") as f:
    json.dump({k: config[k] for k in ("new_account", "rules") if k in config}, f, ensure_ascii=False, indent=1)
