#!/usr/bin/env python3
"""The folders are the program's layers: a file includes only its own folder
and the folders beneath it, never a path that climbs up, and no window,
dialog or screen reaches the database itself."""

import pathlib
import re
import sys

# Each folder and the folders it may include, lowest first.
BENEATH = {
    "domain": [],
    "base": ["domain"],
    "store": ["base", "domain"],
    "server": ["store", "base", "domain"],
    "competition": ["server", "store", "base", "domain"],
    "reports": ["base", "domain"],
    "dialogs": ["competition", "server", "store", "base", "domain"],
    "screens": ["store", "base", "domain"],
    "consoles": ["dialogs", "screens", "reports", "competition", "server", "store", "base", "domain"],
    "office": ["competition", "server", "store", "base", "domain"],
    "app": ["consoles", "competition", "base"],
}
WIDGETS = {"consoles", "dialogs", "screens"}

# Widget files that still read or write the database themselves, until the
# competition does it for them. Only ever shorter: a file that no longer
# includes the store must leave this list, and no file may join it.
STILL_READING_THE_STORE = {
    "consoles/cutofwindow.cpp",
    "consoles/cutofwindow_lists.cpp",
    "consoles/cutofwindow_rankings.cpp",
    "consoles/flagswindow.cpp",
    "consoles/judgesregistry.cpp",
    "consoles/mainwindow.cpp",
    "consoles/mytablemodel.cpp",
    "consoles/performancetables.cpp",
    "consoles/rankingtabs.cpp",
    "consoles/roundjudgeseditor.cpp",
    "consoles/sbsolimpicwindow.cpp",
    "consoles/sbsolimpicwindow_bouts.cpp",
    "consoles/sbsolimpicwindow_entry.cpp",
    "dialogs/athletestatusdialog.cpp",
    "dialogs/correctiondialog.cpp",
    "dialogs/drawdialog.cpp",
    "dialogs/nextrounddialog.cpp",
    "dialogs/operatordialogs.cpp",
    "screens/ekran_ocen.cpp",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(root):
    root = pathlib.Path(root)
    faults = []
    reading = set()
    outside = {"tests", "bench", "tools"}
    for path in sorted(root.iterdir()):
        if path.is_dir() and not path.name.startswith((".", "build")) and path.name not in outside:
            if path.name not in BENEATH and any(p.suffix in (".cpp", ".h") for p in path.glob("*")):
                faults.append(f"{path.name}/ holds code but is no layer")
    for folder, allowed in BENEATH.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            name = f"{folder}/{path.name}"
            for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if ".." in target.split("/"):
                    faults.append(f"{name} climbs up: {target}")
                    continue
                if "/" not in target:
                    continue  # a generated form header or a file of the same folder
                into = target.split("/")[0]
                if into == folder:
                    continue
                if into not in allowed:
                    faults.append(f"{name} includes {target}: {folder} may not include {into}")
                if folder in WIDGETS and into == "store":
                    reading.add(name)
    for name in sorted(reading - STILL_READING_THE_STORE):
        faults.append(f"{name} includes the store: a window asks the competition")
    for name in sorted(STILL_READING_THE_STORE - reading):
        faults.append(f"{name} no longer includes the store: take it off the list")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} fault(s); {len(reading)} widget file(s) still include the store")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent))
