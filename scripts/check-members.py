#!/usr/bin/env python3
"""Checks the data members of the product's classes against the naming scheme.

A data member of a class (or of a struct that keeps any data member non-public) is m_ plus a
short lower-case type prefix and a capital (m_nCount, m_strName, m_pOwner, m_bDone) or m_ plus
a Pascal name (m_Gate); a static constant member is kName. A struct whose data is all public is
a record (the J2534 and database records, layouts, plans): its fields keep the names of the
documents or of their callers and are not checked; nor are the members that
scripts/member-names-kept.txt lists by the documents' names. tests/ is not product code and is
never checked; tools/ (test equipment) is checked only when named.

Usage: check-members.py [folder...]   (default: the product folders)
Prints the offenders by folder and exits 1 when there are any. Needs universal-ctags.
"""
import collections
import json
import os
import re
import shutil
import subprocess
import sys

PRODUCT_FOLDERS = ["core", "controls", "screens", "dbmodule", "passthru", "elmlink", "launcher",
                   "drvinstall", "platform"]
SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp)$")
MEMBER = re.compile(r"^m_([a-z]+[A-Z0-9][A-Za-z0-9]*|[A-Z][A-Za-z0-9]*)$")
CONSTANT = re.compile(r"^k[A-Z][A-Za-z0-9]*$")


def tracked_files(root, folders):
    out = subprocess.run(["git", "-C", root, "ls-files", "--", *folders], check=True,
                         capture_output=True, text=True).stdout
    return [f for f in out.splitlines() if SOURCE.search(f) and not f.startswith("tests/")]


def members(root, files):
    if not files:
        return []
    cmd = [shutil.which("ctags-universal") or "ctags", "--output-format=json", "--language-force=C++", "--kinds-C++=m",
           "--fields=+aKsZ", "--fields-C++=+{properties}", "-f", "-", "-L", "-"]
    out = subprocess.run(cmd, cwd=root, input="\n".join(files), check=True, capture_output=True,
                         text=True).stdout
    tags = []
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag" and tag.get("kind") == "member":
            tags.append(tag)
    return tags


def is_constant(tag):
    pattern = tag.get("pattern", "")
    # ctags marks the declaration in the class static, not the definition outside it.
    defined_outside = f"{tag.get('scope', '')}::{tag['name']}" in pattern
    if "static" not in tag.get("properties", "") and not defined_outside:
        return False
    return re.search(r"\b(constexpr|const)\b", pattern) is not None


def class_members(tags):
    """The tags that belong to classes; a struct or union is a record when all its data is public."""
    hidden = collections.defaultdict(bool)
    for tag in tags:
        hidden[(tag["path"], tag.get("scope", ""))] |= tag.get("access", "public") != "public"
    return [t for t in tags
            if t.get("scopeKind") == "class" or hidden[(t["path"], t.get("scope", ""))]]


def kept_names(root):
    kept = set()
    with open(os.path.join(root, "scripts", "member-names-kept.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                kept.add(line)
    return kept


def offenders(tags, kept=frozenset()):
    bad = []
    for tag in tags:
        if f"{tag.get('scope', '')}::{tag['name']}" in kept:
            continue
        if is_constant(tag):
            if not CONSTANT.match(tag["name"]):
                bad.append((tag, "kName"))
        elif not MEMBER.match(tag["name"]):
            bad.append((tag, "m_ + type prefix or m_Pascal"))
    return bad


def main(argv):
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True,
                          text=True, cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    folders = [f.rstrip("/") for f in argv[1:]] or PRODUCT_FOLDERS
    tags = class_members(members(root, tracked_files(root, folders)))
    bad = offenders(tags, kept_names(root))
    by_folder = collections.defaultdict(list)
    for tag, rule in bad:
        by_folder[tag["path"].split("/")[0]].append((tag, rule))
    total = collections.Counter(tag["path"].split("/")[0] for tag in tags)
    for folder in sorted(by_folder):
        print(f"{folder}: {len(by_folder[folder])} of {total[folder]} members outside the scheme")
        for tag, rule in sorted(by_folder[folder], key=lambda b: (b[0]["path"], b[0]["name"])):
            print(f"  {tag['path']}: {tag.get('scope', '?')}::{tag['name']} (want {rule})")
    print(f"members outside the scheme: {len(bad)} of {len(tags)} in {' '.join(folders)}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
