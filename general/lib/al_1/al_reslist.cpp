// The listings of the resources on standard error.
#include <cstdio>
#include <cstdlib>

#include "al_log.h"
#include "al_resource_int.h"

// Writes two listings to standard error: the current values of one table, and the default texts of
// all registered tables. The first reads each value through the row's type flag, so flag and
// variable must agree, and it leaves out hidden and reserved rows. The second prints the rows as
// class.name lines and keeps the hidden ones, with their text masked by res_shown. Both stop at
// the row without a name.
void res_print_table(const Resource* table, const char* class_name) {
  std::fprintf(stderr, "\n%s:\t(E = env, D = default )", class_name ? class_name : "");
  for (const Resource* r = table; r && r->name && r->name[0]; ++r) {
    if (r->flags & (RES_HIDDEN | RES_RESERVED)) continue;
    const char* env = res_getenv(r);
    std::fprintf(stderr, "\n  %-31s ", r->name);
    // E says that the variable is set and not empty now, not that its value was accepted. D says
    // that RES_SET is clear: no text other than the default has been taken.
    std::fprintf(stderr, "%c%c%c   ", env && *env ? 'E' : ' ', r->flags & RES_SET ? ' ' : 'D', ' ');
    if (res_is_secret(r)) {
      std::fprintf(stderr, "%s", RES_MASK);
      continue;
    }
    uint32_t type = r->flags & RES_TYPE_MASK;
    bool oct = r->flags & RES_OCT, hex = r->flags & RES_HEX;
    // Gives 0 for text, character and floating-point rows, whose cases below read the variable
    // themselves.
    int64_t v = res_integer_value(r);
    switch (type) {
      case RES_SHORT: case RES_INT: case RES_BYTE: case RES_UINT:
        // The # flag adds the leading 0, so a mask of 15 prints as "017 (oct)".
        if (oct) std::fprintf(stderr, "%#o (oct)", static_cast<unsigned>(v));
        else if (hex) std::fprintf(stderr, "%#x (hex)", static_cast<unsigned>(v));
        else std::fprintf(stderr, "%d", static_cast<int>(v));
        break;
      case RES_LONG: case RES_ULONG:
        // 32-bit values: a negative one shows its own 32 bits, as a 32-bit
        // long prints, whatever width long has here.
        if (oct) std::fprintf(stderr, "%#lo (oct)", static_cast<unsigned long>(static_cast<uint32_t>(v)));
        else if (hex) std::fprintf(stderr, "%#lx (hex)", static_cast<unsigned long>(static_cast<uint32_t>(v)));
        else std::fprintf(stderr, "%lld", static_cast<long long>(v));
        break;
      case RES_INT64:
        if (oct) std::fprintf(stderr, "%#llo (oct)", static_cast<unsigned long long>(v));
        else if (hex) std::fprintf(stderr, "%#llx (hex)", static_cast<unsigned long long>(v));
        else std::fprintf(stderr, "%lld", static_cast<long long>(v));
        break;
      case RES_FLOAT: std::fprintf(stderr, "<%8.6f>", static_cast<double>(*static_cast<float*>(r->value))); break;
      case RES_DOUBLE: std::fprintf(stderr, "<%17.8f>", *static_cast<double*>(r->value)); break;
      case RES_CHAR: std::fprintf(stderr, "%c", *static_cast<char*>(r->value)); break;
      case RES_BUF: std::fprintf(stderr, "\"%s\"", static_cast<char*>(r->value)); break;
      case RES_STR: {
        const char* t = *static_cast<char**>(r->value);
        std::fprintf(stderr, "\"%s\"", t ? t : "");
        break;
      }
      default: break;
    }
  }
}

void res_print_defaults() {
  const char* prog = res_program_name();
  // Without a program name the class would be empty and the keys below would start with a dot.
  if (!prog) {
    log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, "Program error: progname unknown");
    return;
  }
  const char* cls = res_program_class();
  // Undefined resources are not in the registry, so they do not appear here.
  for (int i = 0; i < res_table_count(); ++i) {
    for (const Resource* r = res_table(i); r->name && r->name[0]; ++r) {
      char key[512];
      // A class has at most 255 characters, which leaves 255 for the name after the dot; a longer
      // key is cut.
      std::snprintf(key, sizeof key, "%s.%s", cls, r->name);
      std::fprintf(stderr, "%-29s: %s\n", key,
                   res_shown(r, nullptr, r->default_text ? r->default_text : ""));
    }
  }
}
