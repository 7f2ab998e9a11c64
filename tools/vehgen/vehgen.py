#!/usr/bin/env python3
"""Writes the demonstration vehicle descriptions data/vehicles/KRMXnnnn.veh.

Deterministic: the same catalogue gives the same files. The record counts per
module are the delivered shapes; the values are invented demonstration data.

  vehgen.py <output folder> [--texts FILE]   (FILE: key,English text lines)
"""
import os
import re
import sys

sys.dont_write_bytecode = True

from catalog import (ABS, CONTROL_DESCS, CONTROLS, DTC_PARTS, ENGINE, EPI_AT, EV, EV_CELL_TEMP, EV_CELL_VOLT,
                     FAULTS, FS, STATE_ITEM_TEXTS, STATE_LISTS, STATE_TEXTS, SYSTEM_RUN, TRANSMISSION, UNIT_TEXTS)

NEW, OLD, NEW18 = "0-15,17", "0-16", "0-15,17-18"
# types 0..18; None = not served. Type 16 of the newer modules: records carried, not served.
MODULES = [
    ("KRMX0000", "engine", NEW, [21, 21, 21, 2, 1, 1, 1, 1, 14, 47, 105, 44, 10, 14, 11, 1, 2, 19, None]),
    ("KRMX0001", "engine", OLD, [2, 2, 2, 2, 1, 1, 1, 1, 3, 18, 36, 14, 5, 3, 2, 3, 2, None, None]),
    ("KRMX0002", "engine", NEW, [14, 14, 14, 2, 1, 1, 1, 1, 12, 37, 87, 30, 8, 12, 10, 3, 2, 18, None]),
    ("KRMX0005", "engine", NEW, [3, 3, 4, 2, 1, 1, 1, 1, 5, 23, 40, 19, 7, 5, 6, 3, 2, 1, None]),
    ("KRMX0006", "engine", OLD, [2, 2, 2, 2, 1, 1, 1, 1, 2, 20, 20, 11, 5, 2, 4, 1, 1, None, None]),
    ("KRMX0007", "engine", OLD, [1, 1, 1, 2, 1, 1, 1, 1, 2, 13, 15, 11, 4, 2, 3, 1, 1, None, None]),
    ("KRMX0008", "engine", OLD, [3, 3, 3, 2, 1, 1, 1, 1, 2, 20, 30, 12, 4, 2, 4, 3, 1, None, None]),
    ("KRMX0009", "engine", NEW, [18, 18, 18, 2, 1, 1, 1, 1, 21, 47, 107, 39, 10, 21, 14, 1, 2, 27, None]),
    ("KRMX0011", "engine", OLD, [1, 1, 1, 2, 1, 1, 1, 1, 3, 13, 11, 12, 4, 3, 4, 1, 1, None, None]),
    ("KRMX0012", "engine", OLD, [1, 1, 1, 2, 1, 1, 1, 1, 1, 10, 9, 11, 4, 1, 2, 3, 1, None, None]),
    ("KRMX0013", "engine", OLD, [1, 1, 1, 2, 1, 1, 1, 1, 2, 12, 25, 11, 4, 2, 3, 3, 1, None, None]),
    ("KRMX0014", "engine", OLD, [2, 2, 17, 2, 1, 1, 1, 1, 4, 21, 45, 14, 5, 4, 3, 1, 1, None, None]),
    ("KRMX1000", "transmission", OLD, [1, 1, 1, 1, 1, 1, 1, 0, 0, 40, 10, 9, 0, 0, 0, 0, 1, None, None]),
    ("KRMX2000", "abs", OLD, [2, 2, 2, 2, 1, 1, 1, 0, 1, 19, 10, 16, 0, 1, 2, 16, 1, None, None]),
    ("KRMX3000", "epi_at", NEW, [4, 4, 4, 2, 1, 1, 1, 1, 7, 56, 58, 30, 6, 7, 7, 1, 2, 1, None]),
    ("KRMX3002", "epi_at", OLD, [1, 1, 1, 2, 1, 1, 1, 1, 6, 58, 50, 25, 7, 6, 6, 1, 1, None, None]),
    ("KRMX5000", "ev", NEW18, [1, 1, 1, 2, 1, 1, 1, 1, 2, 124, 47, 116, 50, 2, 1, 1, 2, 1, 2]),
]

PREFIX = {"engine": "ENG", "transmission": "TM", "abs": "ABS", "epi_at": "EAT", "ev": "EV"}
ADDRESS = {"engine": 0x12, "transmission": 0x19, "abs": 0x29, "epi_at": 0x01, "ev": 0x13}
IDENT_BASE = {"engine": "23710", "transmission": "31036", "abs": "47850", "epi_at": "31020", "ev": "29510"}
NUMERIC = {"engine": ENGINE, "transmission": TRANSMISSION, "abs": ABS, "epi_at": EPI_AT, "ev": EV}
# DTC read and clear parameters per system: status, group high, group low.
DTC_GROUP = {"abs": (0x40, 0x00), "ev": (0xFF, 0x00)}

TEXTS = {}


def text(key, english):
    if key and key not in TEXTS:
        TEXTS[key] = english
    return key


def h(v):
    return "0x%X" % v


def run_value(run, at_ms):
    """The raw value a run entry (see catalog.SYSTEM_RUN) gives at a time of its period."""
    fields = dict(f.split("=", 1) for f in run.split())
    if "points" in fields:
        points = [tuple(int(x) for x in p.split(":")) for p in fields["points"].split(",")]
        if at_ms < points[0][0]:
            return points[0][1]
        for (t0, v0), (t1, v1) in zip(points, points[1:]):
            if at_ms < t1:
                return v0 + (v1 - v0) * (at_ms - t0) // (t1 - t0)
        return points[-1][1]
    low = int(fields.get("min", "0"))
    if fields.get("wave") == "sine":
        return (low + int(fields["max"])) // 2
    return low


def dtc_name(code):
    return "PCBU"[(code >> 14) & 3] + "%04X" % (code & 0x3FFF)


class Module:
    def __init__(self, name, system, serves, counts):
        self.name, self.system, self.serves, self.c = name, system, serves, counts
        self.p = PREFIX[system]
        self.lines = []
        self.number = int(name[5:])
        self.sim_values = {}  # lid -> [value lines]
        self.lid_size = {}
        self.test_ids = []

    def w(self, line=""):
        self.lines.append(line)

    # ---- plan -------------------------------------------------------------
    def plan(self):
        c = self.c
        sysname = self.system
        self.n_tests = c[8]
        self.n_ctrl = c[13]
        self.is_abs = sysname == "abs"
        self.is_ev = sysname == "ev"
        self.has_ff = c[7] == 1
        self.has_ac = c[8] > 0
        self.dtc_read = (0x00,) + DTC_GROUP.get(sysname, (0x00, 0x00))
        # State lists: selectable lists for controls first, then display lists.
        self.lists = []  # (id, name, states[(key, kind, mask, value, level)], end mask)
        remaining = c[10]
        next_list = [1]

        def add_list(name, states, end_mask):
            lid = 0x220000 + next_list[0]
            next_list[0] += 1
            self.lists.append((lid, name, states, end_mask))
            return lid

        self.select_list = 0
        self.hu_list = 0
        if self.is_abs:
            self.hu_list = add_list("ABS_HU", [("STOP", 2, 0xFF, 0, 200), ("FRONT", 2, 0xFF, 1, 500),
                                               ("REAR", 2, 0xFF, 2, 800)], 0)
            remaining -= 4
        elif self.n_ctrl > 0 and remaining >= 3:
            self.select_list = add_list("SELECT_ONOFF", [("OFF", 2, 0xFF, 0, 200), ("ON", 2, 0xFF, 1, 800)], 0)
            remaining -= 3
        templates = STATE_LISTS[sysname]
        self.display_lists = []
        i = 0
        while remaining > 0:
            name, states, end_mask = templates[i % len(templates)]
            size = len(states) + 1
            if remaining - size >= 2 or remaining == size:
                kind_states = [(s[0], 1, s[1], s[2], s[3]) for s in states]
                lid = add_list(name, kind_states, end_mask)
                remaining -= size
            else:
                k = remaining - 1
                kind_states = [("LEVEL_%d" % (j + 1), 1, 0xF, j + 1, 200 + (600 * j) // max(1, k - 1))
                               for j in range(k)]
                lid = add_list("LEVEL", kind_states, 0)
                remaining = 0
            self.display_lists.append((lid, name if not name.startswith("LEVEL") else "LEVEL"))
            i += 1

    # ---- identity -------------------------------------------------------------
    def identity(self):
        c = self.c
        self.ecus = []
        self.w("# ECU variants: identification key (Ident1), ECU link, part number (Ident2)")
        for i in range(c[0]):
            ident = "%s-%02d%s%d" % (IDENT_BASE[self.system], self.number % 100, "ABCDEFGHJK"[i // 10], i % 10)
            eid = 0x310001 + i
            self.ecus.append((eid, ident))
            self.w("ecu id=%s ident=%s link=%s partno=%s" % (h(eid), ident, h(0x320001 + i),
                                                             "%s-%02dP%02d" % (IDENT_BASE[self.system],
                                                                               self.number % 100, i)))
        self.w()
        for i in range(c[1]):
            self.w("link id=%s options=%s first=0x8000" % (h(0x320001 + i), h(0x200001 + i)))
        self.w()
        self.w("# option bytes: 0x01 bit 0 optional data, 0x21 optional DTCs, 0x41 optional freeze-frame item,")
        self.w("# 0x61 optional control, 0xE0 bit 0 freeze-frame menu item, 0xE4 bit 7 pending DTC group")
        for i in range(c[2]):
            sets = [(0x00, 0xFF), (0x01, 0x01 if i % 2 == 0 else 0x00), (0x20, 0xFF),
                    (0x21, 0x02 if i % 3 != 2 else 0x00), (0x40, 0xFF), (0x41, 0x01), (0x60, 0xFF),
                    (0x61, 0x01 if i % 2 == 0 else 0x00), (0xE0, 0x01), (0xE4, 0x80 if i % 2 == 0 else 0x00)]
            self.w("options id=%s set=%s" % (h(0x200001 + i), ",".join("%s:%s" % (h(a), h(b)) for a, b in sets)))
        self.w()

    # ---- menus and functions ------------------------------------------------------
    def menus(self):
        c = self.c
        items0 = [("IDL_MENUITEM_DATALIST", 0x20000, ""), ("IDL_MENUITEM_DTC", 0x30000, "")]
        if self.has_ff:
            items0.append(("IDL_MENUITEM_FREEZEFRAME", 0x50000, " opt=0xE0:0x01"))
        if c[3] > 1:
            items0.append(("IDL_MENUITEM_ACTIVETEST", 0x8001, ""))
        items0.append(("IDL_MENUITEM_QUIT", 0, " gap"))
        self.menu_items = {0x8000: items0}
        self.w("menu id=0x8000 help=10004 title=%s" % text("IDL_MENUITEM_DIAGMENU", "Diagnosis menu"))
        for label, action, extra in items0:
            self.w("  item label=%s action=%s%s" % (label, h(action), extra))
        if c[3] > 1:
            items1 = []
            self.w("menu id=0x8001 help=10010 title=%s" % text("IDL_MENUITEM_ACTIVETEST", "Active test"))
            for tid, title, _ in self.tests:
                extra = " opt=0xE1:0x01" if tid == self.tests[-1][0] and len(self.tests) > 2 else ""
                self.w("  item label=%s action=%s%s" % (title, h(tid), extra))
                items1.append(tid)
            self.w("  item label=IDL_MENUITEM_QUIT action=0 gap")
            items1.append(0)
            self.menu_items[0x8001] = items1
        self.w()
        g = self.dtc_read
        self.w("datalist id=0x20000 help=10005 title=IDL_MENUITEM_DATALIST req=readdtc:%s" %
               ",".join(h(b) for b in g))
        self.w("dtcfunc id=0x30000 help=10006 title=IDL_MENUITEM_DTC req=readdtc:%s clear=0x40000" %
               ",".join(h(b) for b in g))
        self.w("clearfunc id=0x40000 help=10007 title=IDL_MENUITEM_CLEARDTC req=cleardtc:%s,%s" % (h(g[1]), h(g[2])))
        if self.has_ff:
            self.w("fffunc id=0x50000 flags=%d help=10012 title=IDL_MENUITEM_FREEZEFRAME" % (1 if self.is_ev else 0))
            self.w("  frame number=0 label=IDL_UNIT_FF_FARAME1 req=readlid:0x40")
            self.w("  frame number=1 label=IDL_UNIT_FF_FARAME2 req=readlid:0x50")
            if self.is_ev:
                self.moments = [(0, "IDL_UNIT_FF_ON_FIX", 0), (1, "IDL_UNIT_FF_ON_FIX", 1),
                                (1, "IDL_FF_COLUMN_100MS_BEFORE", 2), (1, "IDL_FF_COLUMN_200MS_BEFORE", 3),
                                (1, "IDL_FF_COLUMN_300MS_BEFORE", 4), (1, "IDL_UNIT_FF_CYCLE_MIN", 6),
                                (1, "IDL_UNIT_FF_CYCLE_MAX", 5)]
            else:
                self.moments = [(0, "IDL_UNIT_FF_BEFORE_DETECT", 0), (0, "IDL_UNIT_FF_ON_DETECT", 1),
                                (0, "IDL_UNIT_FF_AFTER_DETECT", 2), (0, "IDL_UNIT_FF_ON_FIX", 3),
                                (0, "IDL_UNIT_FF_CYCLE_MIN", 5), (0, "IDL_UNIT_FF_CYCLE_MAX", 4)]
            for group, label, code in self.moments:
                self.w("  moment group=%d label=%s code=%d" % (group, label, code))
        self.w()

    def plan_tests(self):
        sysname = self.system
        self.tests = []
        self.ctrl_defs = []
        if self.is_abs:
            tid = 0x080001
            self.tests.append((tid, text("IDL_MENUITEM_AC_ABS_HU", "ABS hydraulic unit air bleeding"), 0x130001))
            self.ctrl_defs.append(("ABS_HU", "ABS hydraulic unit", "hu"))
            self.test_ids = [tid]
            return
        cat = CONTROLS.get(sysname, [])
        for i in range(self.n_tests):
            base = cat[i % len(cat)]
            rep = i // len(cat)
            name = base[0] + ("_%d" % (rep + 1) if rep else "")
            english = base[1] + (" %d" % (rep + 1) if rep else "")
            tid = 0x060001 + i
            self.tests.append((tid, text("IDL_MENUITEM_AC_" + name, english), 0x130001 + i))
            self.ctrl_defs.append((name, english, base[2]))
        self.test_ids = [t[0] for t in self.tests]

    def active_tests(self):
        if not self.tests:
            return
        self.w("# active tests: control and the data-list function whose items are shown beside it")
        for tid, title, cid in self.tests:
            self.w("test id=%s help=10011 title=%s control=%s datalist=0x20000" % (h(tid), title, h(cid)))
        self.w()

    # ---- data items -------------------------------------------------------------
    def place(self, length):
        """Next free position for a value: (lid, offset)."""
        lid, off = self.cursor
        if off + length > 40:
            lid, off = lid + 1, 0
        self.cursor = (lid, off + length)
        self.lid_size[lid] = max(self.lid_size.get(lid, 0), off + length)
        return lid, off

    def numeric_catalogue(self, count):
        base = NUMERIC[self.system]
        out = []
        k = 0
        while len(out) < count:
            if self.is_ev and k >= len(base):
                j = k - len(base)
                tpl = EV_CELL_VOLT if j % 2 == 0 else EV_CELL_TEMP
                n = j // 2 + 1
                out.append((tpl[0] % n, tpl[1] % n) + tpl[2:])
            else:
                e = base[k % len(base)]
                rep = k // len(base)
                out.append(((e[0] + "_%d" % (rep + 1), e[1] + " (%d)" % (rep + 1)) if rep else e[:2]) + e[2:])
            k += 1
        return out

    def key_family(self):
        return "IDL_DLITEM_" if self.system in ("transmission", "epi_at") else "IDL_DATA_"

    def data_items(self):
        n = self.c[9]
        self.cursor = (0x01, 7)
        self.lid_size[0x01] = 7
        self.items = []  # (id, kind, info)
        self.w("# data items; lid 0x01 bytes 0-6 carry the DTC count and the first two DTCs")
        text("IDL_DLITEM_DTC_COUNT", "Number of DTCs")
        text("IDL_DLITEM_DTC_CODE1", "DTC 1")
        text("IDL_DLITEM_DTC_CODE2", "DTC 2 with failure byte")
        self.w("item id=0x100001 flags=0x100000 tag=1 req=readlid:0x01 at=0 len=1 name=IDL_DLITEM_DTC_COUNT "
               "conv=1 format=IDL_UNIT_FMT_0F min=0 max=255 gmin=0 gmax=20")
        self.w("item id=0x100002 tag=1 req=readlid:0x01 at=1 len=2 name=IDL_DLITEM_DTC_CODE1 conv=100 "
               "format=IDL_UNIT_FMT_0F min=0 max=65535 gmin=0 gmax=65535")
        self.w("item id=0x100003 tag=1 req=readlid:0x01 at=4 len=3 name=IDL_DLITEM_DTC_CODE2 conv=101 "
               "format=IDL_UNIT_FMT_0F min=0 max=16777215 gmin=0 gmax=16777215")
        next_id = 4
        n_state = min(len(self.display_lists), max(1, (n - 3) // 4))
        n_num = n - 3 - n_state
        nums = self.numeric_catalogue(n_num)
        fam = self.key_family()
        signed_seen = 0
        for k, e in enumerate(nums):
            name, english, ucat, unit, conv, scale, offset, length, signed, rmin, rmax, fmt = e
            iid = 0x100000 + next_id
            next_id += 1
            key = text(fam + self.p + "_" + name, english)
            if unit:
                text(unit, UNIT_TEXTS.get(unit, ""))
            flags = 0
            opt = ""
            tests = ""
            if signed:
                flags |= 0x80000
                signed_seen += 1
                if signed_seen == 2:
                    flags |= 0x10000
            if k == 5 and not signed:
                flags |= 0x10000
            if k == 4:
                opt = " opt=0x01:0x01"
            # The last items are shown on the active-test screens.
            back = n_num - 1 - k
            if self.test_ids and back < min(len(self.test_ids), 4):
                flags |= 0x20000
                tests = " tests=" + ",".join(h(t) for t in self.test_ids[back::4][:32])
            lid, at = self.place(length)
            gmin, gmax = rmin, rmax
            line = ("item id=%s flags=%s%s tag=1 req=readlid:%s unitcat=%d at=%d len=%d name=%s conv=%d" %
                    (h(iid), h(flags), opt, h(lid), ucat, at, length, key, conv))
            if conv == 0:
                line += " scale=%r offset=%r" % (scale, offset)
            line += " format=%s%s min=%d max=%d gmin=%d gmax=%d%s" % (
                fmt, (" unit=" + unit) if unit else "", rmin, rmax, gmin, gmax, tests)
            self.w(line)
            self.items.append((iid, "num", (lid, at, length, signed, rmin, rmax, name, ucat, scale)))
            # simulated value
            span = rmax - rmin
            lo, hi = rmin + span // 8, rmax - span // 4
            if self.is_abs and ucat == 1:
                lo, hi = 0, int(8 / scale)  # the ABS is bled standing: speeds stay below 10 km/h
            run = SYSTEM_RUN.get(self.system, {}).get(re.sub(r"_\d+$", "", name))
            if run and not (self.is_abs and ucat == 1):
                self.sim(lid, "value at=%d len=%d %s" % (at, length, run))
                continue
            wave = ["sine", "ramp", "triangle", "square", "steps", "const"][k % 6]
            step = max(1, (hi - lo) // 8)
            self.sim(lid, "value at=%d len=%d wave=%s min=%d max=%d period=%d%s" % (
                at, length, wave, lo, hi, 2000 + 700 * (k % 7), (" step=%d" % step) if wave == "steps" else ""))
        for j in range(n_state):
            lid_id, lname = self.display_lists[j]
            states = [l for l in self.lists if l[0] == lid_id][0][2]
            iid = 0x100000 + next_id
            next_id += 1
            item_english = STATE_ITEM_TEXTS.get(lname, "Status level")
            key = text("IDL_DATA_%s_%s%s" % (self.p, lname, "" if lname != "LEVEL" else "_%d" % j), item_english)
            lid, at = self.place(1)
            two_state = len(states) == 2 and states[0][2] == 1
            if two_state:
                bit = j % 8
                self.w("item id=%s tag=1 req=readlid:%s at=%d len=1 name=%s conv=%d format=%s states=%s "
                       "min=0 max=1000 gmin=0 gmax=1000" % (h(iid), h(lid), at, key, 1000 + bit, FS, h(lid_id)))
                self.sim(lid, "value at=%d len=1 mask=%s shift=%d wave=square min=0 max=1 period=%d" %
                         (at, h(1 << bit), bit, 3000 + 500 * j))
            else:
                mask = max(s[2] for s in states)
                shift = -4 if j % 2 == 1 else 0
                self.w("item id=%s tag=1 req=readlid:%s at=%d len=1 name=%s conv=0 scale=1 shift=%d mask=%s "
                       "format=%s states=%s min=0 max=1000 gmin=0 gmax=1000" %
                       (h(iid), h(lid), at, key, shift, h(mask), FS, h(lid_id)))
                values = sorted(s[3] for s in states)
                self.sim(lid, "value at=%d len=1 mask=%s shift=%d wave=steps min=%d max=%d period=2500" %
                         (at, h(mask << (-shift)), -shift, values[0], values[-1]))
            self.items.append((iid, "state", (lid, at)))
        self.w()

    def sim(self, lid, line):
        self.sim_values.setdefault(lid, []).append(line)

    def state_texts(self):
        self.w("# state lists")
        for lid, name, states, end_mask in self.lists:
            self.w("states id=%s   # %s" % (h(lid), name))
            for key, kind, mask, value, level in states:
                k = text("IDL_SEV_" + key, STATE_TEXTS.get(key, key.replace("LEVEL_", "Level ")))
                self.w("  state kind=%s mask=%s value=%d text=%s level=%d" %
                       ("select" if kind == 2 else "display", h(mask), value, k, level))
            self.w("  end mask=%s" % h(end_mask))
        self.w()

    # ---- DTCs -------------------------------------------------------------------
    def dtc_list(self):
        n = self.c[11]
        parts = list(DTC_PARTS[self.system])
        if self.is_ev:
            parts += [(0xC100 + 0x10 * k, "Lost communication with control module %d" % k) for k in range(1, 12)]
        used, out = set(), []
        for f in range(len(FAULTS)):
            for code, english in parts:
                c = code + (FAULTS[f][1] if f else 0)
                if c in used or len(out) == n:
                    continue
                used.add(c)
                out.append((c, english + (" " + FAULTS[f][0] if f else "")))
        assert len(out) == n, (self.name, len(out), n)
        self.dtcs = out
        self.w("# DTC definitions")
        for i, (code, english) in enumerate(out):
            name = dtc_name(code)
            if self.system in ("transmission", "epi_at"):
                key = "IDL_DTCITEM_" + name
            else:
                key = "IDL_DTC_%s_%s" % (self.p, name)
            text(key, english)
            opt = " opt=0x21:0x02" if i == n - 1 and n > 3 else ""
            self.w("dtc id=%s%s code=%s text=%s" % (h(0x110001 + i), opt, name, key))
        self.w()

    # ---- freeze frames --------------------------------------------------------------
    def ff_items(self):
        n = self.c[12]
        if n == 0:
            return
        self.w("# freeze-frame items; bytes 0-2 of a frame record carry its DTC and status")
        self.ff_values = []
        nums = self.numeric_catalogue(n)
        at = 3
        fam = self.key_family()
        for k, e in enumerate(nums):
            name, english, ucat, unit, conv, scale, offset, length, signed, rmin, rmax, fmt = e
            key = text(fam + self.p + "_" + name, english)
            group = (k % 2) if self.is_ev else 0
            flags = group | (0x80000 if signed else 0)
            opt = " opt=0x41:0x01" if k == 2 else ""
            line = "ffitem id=%s flags=%s%s unitcat=%d at=%d len=%d name=%s conv=%d" % (
                h(0x120001 + k), h(flags), opt, ucat, at, length, key, conv)
            if conv == 0:
                line += " scale=%r offset=%r" % (scale, offset)
            line += " format=%s%s" % (fmt, (" unit=" + unit) if unit else "")
            self.w(line)
            mid = rmin + (rmax - rmin) // 2
            self.ff_values.append((at, length, mid, max(1, (rmax - rmin) // 50),
                                   SYSTEM_RUN.get(self.system, {}).get(re.sub(r"_\d+$", "", name))))
            at += length
        self.ff_size = at
        self.w()

    # ---- controls and conditions ---------------------------------------------------------
    def controls(self):
        c = self.c
        nd, nt = c[14], c[15]
        num_items = [it for it in self.items if it[1] == "num" and not it[2][3]]
        self.dconds = []
        if nd or nt:
            self.w("# preconditions of the controls")
        for j in range(nd):
            iid, _, (lid, at, length, signed, rmin, rmax, name, ucat, scale) = num_items[j % len(num_items)]
            negate = j % 3 == 2
            span = rmax - rmin
            # The simulated values stay within [min + span/8, max - span/4]: a plain condition
            # covers that range and a negated one names the range above it, so the demo passes both.
            lower, upper = (rmax - span // 8, rmax) if negate else (rmin, rmax - span // 8)
            if self.is_abs and ucat == 1:
                lower, upper = 0, int(10 / scale)
            mask = (1 << (8 * length)) - 1
            msg = text("IDL_ACMSG_%s_%s" % (self.p, name), "Condition not met: check the value of item %s." %
                       name.replace("_", " ").lower()) if j % 2 == 0 else ""
            self.w("datacond id=%s flags=%d req=readlid:%s%s at=%d len=%d mask=%s lower=%d upper=%d" % (
                h(0x240001 + j), negate, h(lid), (" msg=" + msg) if msg else "", at, length, h(mask), lower, upper))
            self.dconds.append(0x240001 + j)
        self.tconds = []
        g = (0x00, 0x40, 0x00) if self.is_abs else (0x00, 0x00, 0x00)  # DTC preconditions never ask all groups
        for j in range(nt):
            code = self.dtcs[j % len(self.dtcs)][0]
            anyc = (j == nt - 1 and nt > 2 and not self.is_abs)
            msg = text("IDL_ACMSG_DTC_PRESENT", "A current DTC prevents this test. Repair it first.") if j == 0 else ""
            self.w("dtccond id=%s flags=1 req=readdtc:%s%s codemask=%s code=%s statusmask=0x60 status=0x60" % (
                h(0x230001 + j), ",".join(h(b) for b in g), (" msg=" + msg) if msg else "",
                "0x0" if anyc else "0xFFFF", "0x0" if anyc else dtc_name(code)))
            self.tconds.append(0x230001 + j)
        if nd or nt:
            self.w()
        if not self.ctrl_defs:
            return
        self.w("# controls of the active tests")
        flag_cycle = [0, 1, 4, 2, 8, 0x10000]
        bits_cycle = [0, 0x40000000, 0x80000000, 0xC0000000]
        self.ctrl_numbers = []
        for i, (name, english, numeric) in enumerate(self.ctrl_defs):
            cid = 0x130001 + i
            key = text("IDL_ACITEM_" + name, english)
            number = 1 + i % 9
            self.ctrl_numbers.append(number)
            if self.is_abs:
                pre = self.dconds + self.tconds
            else:
                pre = []
                if self.dconds:
                    pre.append(self.dconds[i % len(self.dconds)])
                if self.tconds:
                    pre.append(self.tconds[i % len(self.tconds)])
                    if i == 0:
                        pre += [t for t in self.tconds if t not in pre]
            monitor = num_items[i % len(num_items)][0]
            opt = " opt=0x61:0x01" if i == len(self.ctrl_defs) - 1 and i > 1 else ""
            pre_text = (" pre=" + ",".join(h(p) for p in pre[:32])) if pre else ""
            if numeric == "hu":
                self.w("control id=%s flags=4 req=control:0x01 len=1 name=%s conv=0 scale=1 mask=0xFF format=%s "
                       "states=%s%s monitor=%s min=0 max=2 step=1" % (h(cid), key, FS, h(self.hu_list), pre_text,
                                                                     h(monitor)))
            elif numeric is None or not self.select_list:
                flags = flag_cycle[i % len(flag_cycle)]
                if flags == 2:
                    flags = 0
                self.w("control id=%s flags=%s%s req=control:%s len=1 name=%s conv=0 scale=1 mask=0xFF format=%s "
                       "states=%s%s monitor=%s min=0 max=1 step=1 bits=%s" % (
                           h(cid), h(flags), opt, h(number), key, FS, h(self.select_list) if self.select_list else "0",
                           pre_text, h(monitor), h(bits_cycle[i % 4])))
            else:
                unit, scale, offset, length, vmin, vmax, step, fmt = numeric
                if unit:
                    text(unit, UNIT_TEXTS.get(unit, ""))
                flags = flag_cycle[i % len(flag_cycle)]
                self.w("control id=%s flags=%s%s req=control:%s len=%d name=%s conv=0 scale=%r offset=%r format=%s%s"
                       "%s monitor=%s min=%d max=%d step=%d bits=%s" % (
                           h(cid), h(flags), opt, h(number), length, key, scale, offset, fmt,
                           (" unit=" + unit) if unit else "", pre_text, h(monitor), vmin, vmax, step,
                           h(bits_cycle[i % 4])))
        self.w()

    # ---- the rest -------------------------------------------------------------------
    def tail(self):
        c = self.c
        if c[16]:
            self.w("# part-number patterns")
            for i in range(c[16]):
                ident = self.ecus[i % len(self.ecus)][1]
                pat = ident[:8] + "??" if i % 2 == 0 else ident[:9] + "?"
                model = text("IDL_MODEL_%s_%d" % (self.p, i + 1), "Demonstration model %s %d" % (self.p, i + 1))
                self.w("partno pattern=%s model=%s" % (pat, model))
            self.w()
        if c[17]:
            self.w("# display order of menu items (slot -> position)")
            if c[17] == 1:
                self.w("order menu=0")
            else:
                rows = []
                for menu_id in (0x8000, 0x8001):
                    items = self.menu_items.get(menu_id, [])
                    n = len(items)
                    for slot in range(n):
                        if menu_id == 0x8001 and slot < n - 1:
                            pos = n - 2 - slot  # tests in reverse, QUIT stays last
                        else:
                            pos = slot
                        rows.append((menu_id, slot, pos))
                for menu_id, slot, pos in rows[:c[17]]:
                    self.w("order selector=0 menu=%s slot=%d position=%d" % (h(menu_id), slot, pos))
            self.w()
        if c[18]:
            self.w("# descriptions shown on the active-control screen")
            for i, (name, english, _) in enumerate(self.ctrl_defs[:c[18]]):
                key = text("IDL_ACDESC_%s" % name, CONTROL_DESCS.get(name, english))
                self.w("desc control=%s text=%s" % (h(0x130001 + i), key))
            self.w()

    def sim_block(self):
        self.w("# ---- what the simulated ECU answers (every variant) ----")
        self.w("sim variants=all address=%s tester=0xF1 keybytes=0xE9,0x8F ident1=0x9A ident2=0x91" %
               h(ADDRESS[self.system]))
        stored = []
        statuses = [0x20, 0x40, 0x20] if self.is_abs else [0x60, 0x20, 0x40, 0x60]
        picks = [1, 4, 7, 10]
        for s, p in zip(statuses, picks):
            if p < len(self.dtcs):
                stored.append((self.dtcs[p][0], s))
        # Three DTCs per answer frame: four stored DTCs answer in two 0x58 frames.
        self.w("  dtcs list=%s%s" % (",".join("%s:%s" % (dtc_name(cd), h(st)) for cd, st in stored),
                                    " perframe=3" if len(stored) > 3 else ""))
        # lid 0x01: DTC count and the first two DTCs (code, status) of the DTCs stored now
        head = ["value at=0 len=1 wave=dtccount"]
        for k in range(2):
            head.append("value at=%d len=3 wave=dtc min=%d" % (1 + 3 * k, k))
        self.sim_values[0x01] = head + self.sim_values.get(0x01, [])
        for lid in sorted(self.lid_size):
            self.w("  record lid=%s size=%d" % (h(lid), self.lid_size[lid]))
            for v in self.sim_values.get(lid, []):
                self.w("    " + v)
        if self.has_ff:
            for frame, base in enumerate((0x40, 0x50)):
                cd, st = stored[frame % len(stored)]
                st = 0x60 if frame == 0 else st
                for m, (_, _, code) in enumerate(self.moments):
                    self.w("  record lid=%s size=%d" % (h(base + code), self.ff_size))
                    self.w("    value at=0 len=3 min=%d" % ((cd << 8) | st))
                    for at, length, mid, step, run in self.ff_values:
                        # What the drive showed when the DTC was detected, moment by moment.
                        value = run_value(run, 9000 + 3000 * frame + 500 * code) if run else mid + step * (code + frame)
                        self.w("    value at=%d len=%d min=%d" % (at, length, value))
        if self.ctrl_defs:
            for number in sorted(set(self.ctrl_numbers)):
                busy = 1 if (self.is_abs or number == 3) else 0
                self.w("  ctrl number=%s%s" % (h(number), " busy=%d" % busy if busy else ""))
        self.w()

    def build(self):
        self.w("# %s: demonstration vehicle description (%s). Written by tools/vehgen; edit the generator." %
               (self.name, self.system))
        self.w("module name=%s system=%s serves=%s" % (self.name, self.system, self.serves))
        self.w()
        self.plan()
        self.plan_tests()
        self.identity()
        self.menus()
        self.active_tests()
        self.data_items()
        self.state_texts()
        self.dtc_list()
        self.ff_items()
        self.controls()
        self.tail()
        self.sim_block()
        return "\n".join(self.lines).rstrip() + "\n"


def main():
    out_dir = sys.argv[1]
    for name, system, serves, counts in MODULES:
        with open(os.path.join(out_dir, name + ".veh"), "w", newline="\n") as f:
            f.write(Module(name, system, serves, counts).build())
    with open(os.path.join(out_dir, "demo.vehicle"), "w", newline="\n") as f:
        f.write("# The demonstration vehicle: which module and variant answers at each address.\n"
                "# The EPS has no module and does not answer.\n"
                "vehicle name=DEMO\n"
                "ecu system=engine module=KRMX0000 variant=0x310001\n"
                "ecu system=transmission module=KRMX1000 variant=0x310001\n"
                "ecu system=abs module=KRMX2000 variant=0x310001\n"
                "ecu system=epi_at module=KRMX3000 variant=0x310001\n"
                "ecu system=ev module=KRMX5000 variant=0x310001\n")
    if "--texts" in sys.argv:
        path = sys.argv[sys.argv.index("--texts") + 1]
        with open(path, "w", newline="\n") as f:
            for key in sorted(TEXTS):
                value = TEXTS[key]
                if "," in value or '"' in value:
                    value = '"' + value.replace('"', '""') + '"'
                f.write("%s,%s\n" % (key, value))


if __name__ == "__main__":
    main()
