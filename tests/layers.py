#!/usr/bin/env python3
"""The folders are the program's layers: a file includes only its own folder
and the folders beneath it, never a path that climbs up, and no window,
dialog or screen reaches the database itself (nor runs a query)."""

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
    # The windows, dialogs and screens ask the competition; none reaches the
    # database itself.
    "dialogs": ["competition", "server", "base", "domain"],
    "screens": ["base", "domain"],
    "consoles": ["dialogs", "screens", "reports", "competition", "server", "base", "domain"],
    "office": ["competition", "server", "store", "base", "domain"],
    "app": ["consoles", "competition", "base"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WIDGETS = {"consoles", "dialogs", "screens"}
DATABASE = re.compile(r'^\s*#\s*include\s+<QSql|\bSqlRequest\b|\bQSqlQuery\b', re.M)


def main(root):
    root = pathlib.Path(root)
    faults = []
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
            text = path.read_text(encoding="utf-8")
            if folder in WIDGETS and DATABASE.search(text):
                faults.append(f"{name} reaches the database: a window asks the competition")
            for target in INCLUDE.findall(text):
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
    for fault in faults:
        print(fault)
    print(f"{len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent))
