#!/usr/bin/env python3
"""Checks that includes run one way through the product's layers.

platform and dbmodule < core/db, core/items, core/comm, core/text < core/files, core/session
< controls < core/ui < screens: a file may include its own layer and those below it, never one
above. Prints each include that runs upward and exits 1 when there is one.

Usage: check-includes.py
"""
import re
import subprocess
import sys

LAYERS = {
    "platform": 0, "dbmodule": 0,
    "core/db": 1, "core/items": 1, "core/comm": 1, "core/text": 1,
    "core/files": 2, "core/session": 2,
    "controls": 3,
    "core/ui": 4,
    "screens": 5,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer(path):
    for folder in sorted(LAYERS, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return folder
    return None


def main():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True,
                          text=True).stdout.strip()
    files = subprocess.run(["git", "-C", root, "ls-files", "--", *LAYERS], check=True,
                           capture_output=True, text=True).stdout.split()
    upward = []
    for path in files:
        if not re.search(r"\.(h|hpp|cpp|cc)$", path):
            continue
        own = layer(path)
        with open(f"{root}/{path}", encoding="utf-8", errors="replace") as f:
            for included in INCLUDE.findall(f.read()):
                other = layer(included)
                if own and other and LAYERS[other] > LAYERS[own]:
                    upward.append(f"{path} includes {included} ({other} lies above {own})")
    for line in upward:
        print(f"upward include: {line}")
    print(f"upward includes: {len(upward)} in {len(files)} files")
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
