#!/usr/bin/env python3
"""Checks that calls and includes go one way: down the floors of tools/floors.txt.

Two checks, one table:

  symbols   From the object files of a build tree (read with nm), every
            symbol that an object of a runtime floor takes from a higher
            runtime floor, and every symbol that a library's objects take
            from a library on a higher module floor.
  includes  From the sources: every quoted include that crosses a rule of
            the table (for example no general/ source includes logic/).

Every crossing is listed. A crossing named in the table's allow section is
reported as allowed and does not fail the check; any other fails it.

  check_floors.py --root SRC --build BUILD [--table FILE] [--nm NM]
  check_floors.py --root SRC --table FILE --listing FILE   (an nm -A -P listing)
  check_floors.py ... --only symbols|includes
"""

import argparse
import os
import re
import subprocess
import sys

# Symbol kinds that define a symbol for the link: text, data, bss, read-only
# data. Weak and unique symbols (inline functions, templates, vtables) are
# defined wherever they are used and say nothing about floors.
STRONG_KINDS = set("TDBRGS")

SOURCE_SUFFIXES = (".c", ".cpp", ".cc", ".h", ".hpp", ".inl", ".rc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


class TableError(Exception):
    pass


class Table:
    """The floors table: runtime floors, module floors, include rules, allows."""

    def __init__(self):
        self.runtime = None  # (target, folder)
        self.runtime_floors = []  # [(name, [fragment files])]
        self.module_floors = []  # [(name, [targets])]
        self.include_rules = []  # [(from prefix, [forbidden prefixes])]
        self.allow_symbols = set()  # {(from, to)} floor-object or target pairs
        self.allow_includes = set()  # {(from path, include text)}

    @staticmethod
    def parse(text, origin="table"):
        table = Table()
        section = None
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = "%s:%d" % (origin, number)
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].strip()
                if section not in ("runtime", "modules", "includes", "allow"):
                    raise TableError("%s: unknown section [%s]" % (where, section))
                continue
            words = line.split()
            if section == "runtime":
                if words[0] == "library" and len(words) == 3:
                    table.runtime = (words[1], words[2])
                elif words[0] == "floor" and len(words) >= 3:
                    table.runtime_floors.append((words[1], words[2:]))
                else:
                    raise TableError("%s: expected 'library TARGET FOLDER' or "
                                     "'floor NAME FRAGMENT...'" % where)
            elif section == "modules":
                if words[0] == "floor" and len(words) >= 3:
                    table.module_floors.append((words[1], words[2:]))
                else:
                    raise TableError("%s: expected 'floor NAME TARGET...'" % where)
            elif section == "includes":
                if len(words) >= 3 and words[1] == "excludes":
                    table.include_rules.append((words[0], words[2:]))
                else:
                    raise TableError("%s: expected 'PREFIX excludes PREFIX...'" % where)
            elif section == "allow":
                if words[0] == "symbol" and len(words) == 4 and words[2] == "->":
                    table.allow_symbols.add((words[1], words[3]))
                elif words[0] == "include" and len(words) == 4 and words[2] == "->":
                    table.allow_includes.add((words[1], words[3]))
                else:
                    raise TableError("%s: expected 'symbol FROM -> TO' or "
                                     "'include PATH -> HEADER'" % where)
            else:
                raise TableError("%s: entry outside a section" % where)
        seen = {}
        for floor, targets in table.module_floors:
            for target in targets:
                if target in seen:
                    raise TableError("target %s on floors %s and %s" % (target, seen[target], floor))
                seen[target] = floor
        return table


def fragment_sources(root, table):
    """Maps each runtime source file name to (floor index, floor name)."""
    placed = {}
    if table.runtime is None:
        return placed
    folder = os.path.join(root, table.runtime[1])
    listed = set()
    for index, (floor, fragments) in enumerate(table.runtime_floors):
        for fragment in fragments:
            listed.add(fragment)
            path = os.path.join(folder, fragment)
            try:
                with open(path, encoding="utf-8") as handle:
                    text = handle.read()
            except OSError as error:
                raise TableError("floor %s: cannot read %s: %s" % (floor, path, error))
            text = "\n".join(l.split("#", 1)[0] for l in text.splitlines())
            for name in re.findall(r"[\w.+-]+\.(?:cpp|c|cc)\b", text):
                if name in placed and placed[name][1] != floor:
                    raise TableError("%s is listed on floors %s and %s" % (name, placed[name][1], floor))
                placed[name] = (index, floor)
    present = set(f for f in os.listdir(folder) if f.endswith(".cmake"))
    missing = sorted(present - listed)
    if missing:
        raise TableError("fragments on no floor: %s" % ", ".join(missing))
    return placed


def object_owner(path):
    """(target, source file name) of an object file path of a CMake build."""
    parts = path.replace("\\", "/").split("/")
    for i, part in enumerate(parts):
        if part.endswith(".dir") and i > 0 and parts[i - 1] == "CMakeFiles":
            source = parts[-1]
            for suffix in (".o", ".obj"):
                if source.endswith(suffix):
                    source = source[: -len(suffix)]
            return part[:-4], source
    return None, None


def run_nm(nm, build):
    objects = []
    for top, dirs, files in os.walk(build):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".o", ".obj")) and "/CMakeFiles/" in os.path.join(top, name) + "/":
                objects.append(os.path.join(top, name))
    lines = []
    for start in range(0, len(objects), 200):
        batch = objects[start : start + 200]
        result = subprocess.run([nm, "-A", "-P"] + batch, capture_output=True, text=True)
        if result.returncode != 0 and not result.stdout:
            raise RuntimeError("nm failed: %s" % result.stderr.strip())
        lines.extend(result.stdout.splitlines())
    return lines


def parse_listing(lines):
    """[(object, symbol, kind)] from nm -A -P lines ("object: symbol kind ...")."""
    entries = []
    for line in lines:
        head, sep, rest = line.partition(": ")
        if not sep:
            continue
        words = rest.split()
        if len(words) < 2:
            continue
        obj = head
        if obj.endswith("]") and "[" in obj:  # archive member: lib.a[member.o]
            obj = obj[obj.index("[") + 1 : -1]
        entries.append((obj, words[0], words[1]))
    return entries


def demangle(names):
    names = sorted(set(names))
    try:
        result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
        out = result.stdout.splitlines()
        if len(out) == len(names):
            return dict(zip(names, out))
    except OSError:
        pass
    return {n: n for n in names}


def check_symbols(table, placed, entries):
    """Returns ([(kind, from, to, symbol, allowed)]) of every upward take."""
    module_floor = {}
    for index, (floor, targets) in enumerate(table.module_floors):
        for target in targets:
            module_floor[target] = index
    runtime_target = table.runtime[0] if table.runtime else None
    known = set(module_floor) | {runtime_target}

    defined = {}  # symbol -> [(target, source)]
    taken = []  # (target, source, symbol)
    for obj, symbol, kind in entries:
        target, source = object_owner(obj)
        if target is None:
            continue
        # The optimized copy of a library (for the benchmarks) is that library.
        if target.endswith("_opt") and target[:-4] in known:
            target = target[:-4]
        if kind == "U":
            taken.append((target, source, symbol))
        elif kind in STRONG_KINDS:
            defined.setdefault(symbol, []).append((target, source))

    crossings = []
    for target, source, symbol in taken:
        owners = defined.get(symbol)
        if not owners:
            continue
        if target == runtime_target and source in placed:
            inside = [o for o in owners if o[0] == target and o[1] in placed]
            if inside:
                # The lowest definer counts, so a copy never hides a floor.
                to = min(inside, key=lambda o: placed[o[1]][0])
                if placed[to[1]][0] > placed[source][0]:
                    pair = (source, to[1])
                    crossings.append(("runtime", "%s(%s)" % (source, placed[source][1]),
                                      "%s(%s)" % (to[1], placed[to[1]][1]), symbol,
                                      pair in table.allow_symbols))
                continue
        if target not in module_floor:
            continue
        if any(o[0] == target for o in owners):
            continue
        listed = [o for o in owners if o[0] in module_floor]
        if not listed:
            continue
        to = min(listed, key=lambda o: module_floor[o[0]])
        if module_floor[to[0]] > module_floor[target]:
            pair = (target, to[0])
            crossings.append(("module", "%s(%s)" % (target, table.module_floors[module_floor[target]][0]),
                              "%s(%s)" % (to[0], table.module_floors[module_floor[to[0]]][0]),
                              symbol, pair in table.allow_symbols))
    return sorted(set(crossings))


KEEP_RE = re.compile(r"\bal_keep_\w+")


def check_kept(root, table, entries):
    """Returns [(name, problem)]: every al_keep_* symbol that the runtime's
    CMakeLists.txt keeps in the link and no runtime object defines, and every
    one defined that it does not keep. A module that installs its part in a
    lower floor is linked only through its kept symbol; a name that is
    misspelt on either side would drop the module without a link error."""
    if table.runtime is None:
        return []
    try:
        with open(os.path.join(root, table.runtime[1], "CMakeLists.txt"), encoding="utf-8") as handle:
            text = "\n".join(l.split("#", 1)[0] for l in handle.read().splitlines())
    except OSError:
        text = ""
    kept = set(KEEP_RE.findall(text))
    defined = set()
    for obj, symbol, kind in entries:
        target, _ = object_owner(obj)
        if target == table.runtime[0] and kind in STRONG_KINDS:
            name = symbol.lstrip("_")
            if KEEP_RE.fullmatch(name):
                defined.add(name)
    problems = [(n, "kept by the link but defined by no object of %s" % table.runtime[0])
                for n in sorted(kept - defined)]
    problems += [(n, "defined but not kept by %s/CMakeLists.txt" % table.runtime[1])
                 for n in sorted(defined - kept)]
    return problems


def source_files(root):
    skip = {"build", ".git", "__pycache__"}
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs if not (rel_top == "." and (d in skip or d.startswith("build")))
                         and d not in (".git", "__pycache__"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_top, name)).replace(os.sep, "/")


def check_includes(root, table):
    """Returns [(from path, include text, resolved path, allowed)] of crossings."""
    files = list(source_files(root))
    by_suffix = {}
    for path in files:
        parts = path.split("/")
        for i in range(len(parts)):
            by_suffix.setdefault("/".join(parts[i:]), []).append(path)
    crossings = []
    for path in files:
        rules = [r for r in table.include_rules if path.startswith(r[0])]
        # Tests stand above every floor, as their targets do.
        if not rules or "/tests/" in "/" + path:
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
                text = handle.read()
        except OSError:
            continue
        for include in INCLUDE_RE.findall(text):
            near = os.path.normpath(os.path.join(os.path.dirname(path), include)).replace(os.sep, "/")
            if near in by_suffix.get(include.split("/")[-1], []) or near in files:
                candidates = [near]
            else:
                candidates = by_suffix.get(os.path.normpath(include).replace(os.sep, "/").lstrip("./"), [])
            for _, forbidden in rules:
                # Only a header that can be found nowhere else crosses.
                if candidates and all(any(c.startswith(f) for f in forbidden) for c in candidates):
                    allowed = (path, include) in table.allow_includes
                    crossings.append((path, include, candidates[0], allowed))
                    break
    return crossings


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--table")
    parser.add_argument("--build")
    parser.add_argument("--listing", help="an nm -A -P listing to read instead of running nm")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--only", choices=("symbols", "includes"))
    args = parser.parse_args(argv)
    table_path = args.table or os.path.join(args.root, "tools", "floors.txt")
    try:
        with open(table_path, encoding="utf-8") as handle:
            table = Table.parse(handle.read(), table_path)
        placed = fragment_sources(args.root, table)
    except (OSError, TableError) as error:
        print("check_floors: %s" % error, file=sys.stderr)
        return 2

    failures = allowed = 0
    if args.only != "includes":
        if args.listing:
            with open(args.listing, encoding="utf-8") as handle:
                lines = handle.read().splitlines()
        elif args.build:
            lines = run_nm(args.nm, args.build)
        else:
            print("check_floors: --build or --listing is needed for the symbol check", file=sys.stderr)
            return 2
        entries = parse_listing(lines)
        for name, problem in check_kept(args.root, table, entries):
            print("FAIL kept symbol %s: %s" % (name, problem))
            failures += 1
        crossings = check_symbols(table, placed, entries)
        names = demangle(c[3] for c in crossings)
        for kind, src, dst, symbol, ok in crossings:
            print("%s %s upward: %s -> %s: %s" % ("allowed" if ok else "FAIL", kind, src, dst, names[symbol]))
            if ok:
                allowed += 1
            else:
                failures += 1
    if args.only != "symbols":
        for path, include, resolved, ok in check_includes(args.root, table):
            print("%s include: %s includes \"%s\" (%s)" % ("allowed" if ok else "FAIL", path, include, resolved))
            if ok:
                allowed += 1
            else:
                failures += 1
    print("check_floors: %d upward edge(s), %d allowed" % (failures + allowed, allowed))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
