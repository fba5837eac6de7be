#!/usr/bin/env python3
"""Checks what rlaunch.dll imports: libssh2, OpenSSL and the compiler's
runtimes are linked in (no DLL of theirs is named), and every malloc and
free comes from the one C runtime, msvcrt.dll. The keyboard-interactive
answers rlaunch makes with malloc are freed by libssh2's default allocator,
so both must reach the same heap.

    check_imports.py OBJDUMP rlaunch.dll
"""

import re
import subprocess
import sys

FORBIDDEN = ("libssh2", "libcrypto", "libssl", "libgcc", "libstdc++", "libwinpthread", "zlib")


def imports(objdump, dll):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                          text=True).stdout
    table = {}
    current = None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            current = m.group(1).lower()
            table[current] = set()
            continue
        m = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\S+)$", line)
        if current and m:
            table[current].add(m.group(1))
    return table


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    table = imports(argv[0], argv[1])
    faults = []
    for dll in table:
        if any(dll.startswith(f) for f in FORBIDDEN):
            faults.append("imports %s" % dll)
    for name in ("malloc", "free"):
        owners = sorted(dll for dll, names in table.items() if name in names)
        if owners != ["msvcrt.dll"]:
            faults.append("%s comes from %s" % (name, owners or "nowhere"))
    for dll in sorted(table):
        print("%s: %d names" % (dll, len(table[dll])))
    for f in faults:
        print("FAULT: " + f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
