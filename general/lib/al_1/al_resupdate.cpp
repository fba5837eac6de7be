// Run-time update commands and the rows that may change at run time.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_log.h"
#include "al_resource_int.h"

namespace {

// Line ends count as blanks, so a command text may spread over several lines.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// TEXT, or "1"/"0" for the keywords yes/true and no/false.
std::string keyword_value(const std::string& text) {
  std::string low;
  // The cast keeps characters above 0x7F from reaching tolower as negative numbers, for which its
  // behaviour is undefined.
  for (char c : text) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (low == "yes" || low == "true") return "1";
  if (low == "no" || low == "false") return "0";
  return text;
}

// One command; false when it failed.
bool apply(const std::string& name, char op, std::string value, Resource* table) {
  // Commands address a row by its environment variable name, not by its resource name, hence the
  // 1.
  Resource* r = res_find(name.c_str(), 1, table, 0);
  if (!r) {
    log_mesg(__FILE__, __LINE__, "resource update", LOG_KW_STDERR | LOG_KW_WARNING,
             "WARNING: Resource '%s' was not found (ignored)\n", name.c_str());
    return false;
  }
  if (!(r->flags & RES_CHANGEABLE)) {
    log_mesg(__FILE__, __LINE__, "resource update", LOG_KW_STDERR | LOG_KW_WARNING,
             "WARNING: Resource '%s' cannot be changed at run time (ignored)\n", name.c_str());
    return false;
  }
  if (r->default_text && !(r->flags & RES_SET)) {
    // The pending default first; setting it must not count as a change.
    res_set(r, r->default_text, 1, 0);
  }
  uint32_t type = r->flags & RES_TYPE_MASK;
  // Text rows keep the words themselves: "yes" stays "yes" there but becomes "1" for a number.
  if (type != RES_BUF && type != RES_STR) value = keyword_value(value);
  if (res_tracing())
    std::fprintf(stderr, "Updating resource '%s' ('%c''%s')\n", r->name, op,
                 res_shown(r, nullptr, value.c_str()));
  if ((r->flags & RES_CONV) && r->convert) {
    if (res_tracing()) std::fprintf(stderr, "Starting resource conversion function for resource '%s'\n", r->name);
    r->convert(r, value.c_str());
  } else if (res_is_integer(type)) {
    int64_t v = 0;
    // Parsing comes before any store of the new number, so a bad number cannot clear the row
    // below.
    if (!res_parse_integer(r, value.c_str(), &v)) {
      log_mesg(__FILE__, __LINE__, "resource update", LOG_KW_STDERR, RES_MSG_BADNUMBER,
               res_shown(r, nullptr, value.c_str()), r->name);
      return false;
    }
    // An octal or hexadecimal row still without RES_SET starts from zero, so '+' builds the mask
    // from the command's bits alone.
    if ((r->flags & (RES_OCT | RES_HEX)) && !(r->flags & RES_SET)) res_store_integer(r, 0);
    int64_t cur = res_integer_value(r);
    // '+' and '-' set and clear bits, they do not add or subtract: with 5 stored, +3 gives 7 and
    // -3 gives 4.
    if (op == '=') res_store_integer(r, v);
    else if (op == '+') res_store_integer(r, cur | v);
    else if (op == '-') res_store_integer(r, cur & ~v);
  } else if (op == '+' || op == '-') {
    log_mesg(__FILE__, __LINE__, "resource update", LOG_KW_STDERR | LOG_KW_WARNING,
             "WARNING: No bitwise operators possible for %s (ignored)\n", r->name);
    return false;
  } else if (res_set(r, value.c_str(), 1, 1) != 0) {
    return false;
  }
  // The new value is already stored when on_change runs; a negative answer fails the command but
  // does not bring the old value back.
  if (r->on_change && r->on_change(r) < 0) return false;
  // From here on the default is no longer pending, so a later command works on this value instead
  // of setting the default again.
  r->flags |= RES_SET;
  return true;
}

}  // namespace

// Commands are applied from left to right, and a failed one does not stop those after it; null or
// blank text is accepted as nothing to do.
int res_update(const char* commands, Resource* table) {
  if (!commands) return 0;
  // The commands may set a secret: the whole text is traced only without one.
  if (res_tracing())
    std::fprintf(stderr, "Updating resources with command '%s'\n",
                 res_is_secret_name(commands) ? RES_MASK : commands);
  int result = 0;
  const char* p = commands;
  while (*p) {
    while (blank(*p)) ++p;
    if (!*p) break;
    std::string name;
    while (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') name += *p++;
    // The operator must touch the name: "A = 1" is read as three malformed commands. When no name
    // was read, this step still consumes a character, which keeps the outer loop moving.
    char op = 0;
    if (*p && !blank(*p)) op = *p++;
    std::string value;
    if (op && (*p == '"' || *p == '\'')) {
      // Only the same quote character ends the value, so the other kind may stand inside it; there
      // is no escape.
      char q = *p++;
      while (*p && *p != q) value += *p++;
      // Without a closing quote the value runs to the end of the text, and the pointer must stay
      // on the NUL.
      if (*p == q) ++p;
    } else if (op) {
      while (*p && !blank(*p)) value += *p++;
    }
    // An empty value is refused even when quoted, so NAME="" cannot clear a text.
    if (name.empty() || !op || value.empty()) {
      log_mesg(__FILE__, __LINE__, "resource update", LOG_KW_STDERR,
               "Command \"%s%c%s\" not correct. (ignored)", name.c_str(), op ? op : ' ',
               res_shown(nullptr, name.c_str(), value.c_str()));
      while (*p && !blank(*p)) ++p;
      continue;
    }
    if (!apply(name, op, value, table)) {
      // The row is looked up again so that its flags can decide on masking; when there is none,
      // the name decides.
      const Resource* row = res_find(name.c_str(), 1, table, 0);
      log_mesg(__FILE__, __LINE__, "resource update", LOG_KW_STDERR,
               "Command \"%s%c%s\" failed. (ignored)", name.c_str(), op,
               res_shown(row, name.c_str(), value.c_str()));
      result = -1;
    }
  }
  return result;
}

int res_add(const Resource* row, Resource* table) {
  // A row without a name would end the table it is copied into.
  if (!row || !row->name || !row->name[0]) return -1;
  if (res_find(row->name, 0, table, 0)) {
    log_mesg(__FILE__, __LINE__, "add resource", LOG_KW_STDERR | LOG_KW_WARNING,
             "Resource '%s' already exists (ignored)", row->name);
    // A duplicate counts as success and leaves the existing row untouched.
    return 0;
  }
  int count = table ? 1 : res_table_count();
  for (int i = 0; i < count; ++i) {
    Resource* t = table ? table : res_table(i);
    // A reserved row needs a placeholder name, since an empty one ends the table and hides the
    // rows behind it.
    for (Resource* r = t; r->name && r->name[0]; ++r) {
      if (r->flags & RES_RESERVED) {
        *r = *row;
        // The copy brought the caller's flags; a reserved bit among them would let the next
        // res_add overwrite this row. The row's pointers are copied as they are, so what they
        // point to must outlive the table's use of it.
        r->flags &= ~RES_RESERVED;
        return 0;
      }
    }
  }
  log_mesg(__FILE__, __LINE__, "add resource", LOG_KW_STDERR,
           "Resource '%s' could not be added (no reserved entries available)", row->name);
  return -1;
}

// Here NAME is the resource name, unlike in the update commands. The given on_change replaces the
// row's earlier one, and null removes it.
int res_make_changeable(const char* name, ResOnChange on_change, Resource* table) {
  Resource* r = res_find(name, 0, table, 0);
  if (!r) {
    log_mesg(__FILE__, __LINE__, "change resource", LOG_KW_STDERR, RES_MSG_RESNOTFND, name ? name : "");
    return -1;
  }
  r->flags |= RES_CHANGEABLE;
  r->on_change = on_change;
  return 0;
}
