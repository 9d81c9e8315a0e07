#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

Every quoted #include of src/, server/, tools/ and bench/ is mapped to the library that holds
the header and checked against the layers below. Usage: check_layers.py <source root>
"""

import re
import sys
from pathlib import Path

# The libraries of src/, lowest layer first. A library may include its own headers, those
# of any lower layer, and those of the library of its parent folder (ui/ its feature,
# usb/ the device interface).
LAYERS = [
    ["core"],
    ["platform", "platform/hid", "wire"],
    ["dbclient", "devices", "devices/message", "devices/udp", "devices/usb"],
    ["storage"],
    ["model"],
    ["devices/terminal", "userdata"],
    ["session", "session/ui", "reports", "reports/ui", "presentation", "presentation/ui",
     "authoring", "authoring/ui", "update", "webstart"],
    ["app", "app/ui"],
]
RANK = {library: rank for rank, layer in enumerate(LAYERS) for library in layer}

# The program's main sits above every library: it makes the process-wide instances and
# hands them down.
PROGRAM_MAINS = {"src/app/main.cpp"}

# What lies outside src/ may use: the middleware the layers it shares with the program,
# the simulators and benchmarks everything below the program shell.
OUTSIDE = {
    "server": {"core", "platform", "wire"},
    "tools": {library for library, rank in RANK.items() if rank < RANK["app"]},
    "bench": {library for library, rank in RANK.items() if rank < RANK["app"]},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def library_of(path_in_src):
    """The library whose folder holds path_in_src (e.g. "devices/usb/usb_device.h")."""
    parts = Path(path_in_src).parent.parts
    for length in range(len(parts), 0, -1):
        candidate = "/".join(parts[:length])
        if candidate in RANK:
            return candidate
    return None


def may_include(user, used):
    if used == user:
        return True
    if RANK[used] < RANK[user]:
        return True
    return user.startswith(used + "/")


def check_file(root, file):
    relative = file.relative_to(root).as_posix()
    top = relative.split("/", 1)[0]
    if relative in PROGRAM_MAINS:
        user, allowed = relative, set(RANK)
    elif top == "src":
        user = library_of(relative[len("src/"):])
        if user is None:
            return [f"{relative}: the folder belongs to no library of the layer table"]
        allowed = None
    else:
        user = top
        allowed = OUTSIDE[top]

    problems = []
    for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        header = match.group(1)
        if not (root / "src" / header).exists():
            continue  # a header of the file's own folder, of server/ or of the build
        used = library_of(header)
        if used is None:
            problems.append(f"{relative}:{number}: {header} belongs to no library of the layer table")
            continue
        ok = used in allowed if allowed is not None else may_include(user, used)
        if not ok:
            problems.append(f"{relative}:{number}: {user} may not include {header} ({used} is not below it)")
    return problems


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    for top in ("src", "server", "tools", "bench"):
        for file in sorted((root / top).rglob("*")):
            if file.suffix in (".h", ".cpp") and file.is_file():
                problems += check_file(root, file)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layers (README, \"Layers\")")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
