#!/usr/bin/env python3
"""Makes ts_names.h from ts_names.txt (one name a line, in table order).

The header holds the built-in name block (a leading NUL, the names laid end
to end, each ended by a NUL, and a trailing NUL) and one constant per name,
TsN_<name>, pointing at the name's first character inside the block.

    python3 tools/gen_names.py ts_names.txt ts_names.h
"""
import sys


def main(src, dst):
    names = [line.strip() for line in open(src, encoding="ascii") if line.strip()]
    if len(set(names)) != len(names):
        sys.exit("duplicate names in " + src)
    out = []
    out.append("// The toolkit's built-in name table. Made by tools/gen_names.py from")
    out.append("// ts_names.txt; do not edit by hand.")
    out.append("// clang-format off")
    out.append("#pragma once")
    out.append("")
    out.append("#include <cstddef>")
    out.append("")
    out.append("inline constexpr std::size_t kTsBuiltinNameCount = %d;" % len(names))
    out.append("")
    out.append("// A NUL, every name followed by its NUL, then a closing NUL.")
    out.append("inline constexpr char kTsNameBlock[] =")
    out.append('    "\\0"')
    offsets = []
    offset = 1
    for name in names:
        offsets.append(offset)
        out.append('    "%s\\0"' % name)
        offset += len(name) + 1
    out[-1] += ";"
    out.append("")
    out.append("// Offsets of the names in the block, in table order.")
    out.append("inline constexpr unsigned short kTsNameOffsets[kTsBuiltinNameCount] = {")
    row = []
    for o in offsets:
        row.append(str(o))
        if len(row) == 12:
            out.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        out.append("    " + ", ".join(row) + ",")
    out.append("};")
    out.append("")
    out.append("// One pointer per name: each is its own quark.")
    for name, o in zip(names, offsets):
        out.append("inline constexpr const char* TsN_%s = kTsNameBlock + %d;" % (name, o))
    open(dst, "w", encoding="ascii").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
