// The option-table parser of the console tools. Errors go to the reporter.
#include "al_arg.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_log.h"
#include "al_user.h"

namespace {

#define ARG_REPORT(...) log_mesg(__FILE__, __LINE__, __func__, 0, __VA_ARGS__)

const ArgRow kCommonTable[] = {
    {"set", ARG_SETENV, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

const ArgRow* find(const ArgRow* table, const char* name) {
  for (; table && table->name; ++table)
    if (std::strcmp(table->name, name) == 0) return table;
  return nullptr;
}

// The number after OPTION in TEXT within [LOW, HIGH]; false (reported)
// when characters are left after it or it is out of range.
bool to_number(const char* text, const char* option, long long low, long long high, bool is_signed,
               long long* out) {
  errno = 0;
  char* end = nullptr;
  long long v;
  if (is_signed) {
    v = std::strtoll(text, &end, 10);
  } else {
    // A minus sign is not a number of an unsigned option.
    if (text[0] == '-') end = const_cast<char*>(text);
    unsigned long long u = end ? 0 : std::strtoull(text, &end, 10);
    v = u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
  }
  if (end == text || *end) {
    ARG_REPORT("Can't convert '%s' part of value after argument '%s'", end == text ? text : end,
               option);
    return false;
  }
  if (errno == ERANGE || v < low || v > high) {
    ARG_REPORT("Can't convert '%s' part of value after argument '%s'", text, option);
    return false;
  }
  *out = v;
  return true;
}

// Kind 13. I is the index of the assignment; it moves to the last argument
// the assignment used.
int set_variable(int argc, char** argv, int* i, const char* option) {
  const char* text = argv[*i];
  const char* eq = std::strchr(text, '=');
  if (!eq || eq == text) {
    ARG_REPORT("'%s': VAR=VALUE expected", text);
    return ARG_ERROR;
  }
  std::string name(text, static_cast<std::size_t>(eq - text));
  std::string value = eq + 1;
  if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
    char quote = value[0];
    std::string joined = value.substr(1);
    // The closing quote may stand in this argument or in a following one.
    while (joined.find(quote) == std::string::npos) {
      if (*i + 1 >= argc) {
        ARG_REPORT("Quoted argument not terminated properly: %s", text);
        return ARG_ERROR;
      }
      joined += ' ';
      joined += argv[++*i];
    }
    value = joined.substr(0, joined.rfind(quote));
  }
  (void)option;
  if (arg_is_protected_var(name.c_str())) {
    ARG_REPORT("Not allowed to set variable '%s'", name.c_str());
    return ARG_PROTECTED;
  }
  if (al_setenv(name.c_str(), value.c_str(), true) != 0) {
    ARG_REPORT("'%s': VAR=VALUE expected", text);
    return ARG_ERROR;
  }
  return 0;
}

int apply(const ArgRow* row, int argc, char** argv, int* i) {
  const char* option = argv[*i];
  if (row->kind == ARG_FLAG) {
    *static_cast<std::uint32_t*>(row->target) |= static_cast<std::uint32_t>(row->value);
    return 0;
  }
  if (row->kind == ARG_CALL) {
    reinterpret_cast<ArgRoutine>(row->target)(nullptr);
    if (row->value) std::exit(0);
    return 0;
  }
  bool negative_ok = row->kind == ARG_SHORT || row->kind == ARG_INT || row->kind == ARG_LONG;
  if (*i + 1 >= argc || (!negative_ok && argv[*i + 1][0] == '-')) {
    ARG_REPORT("Argument expected after '%s'", option);
    return ARG_ERROR;
  }
  const char* arg = argv[++*i];
  long long n = 0;
  switch (row->kind) {
    case ARG_CHAR:
      *static_cast<char*>(row->target) = arg[0];
      return 0;
    case ARG_SHORT:
      if (!to_number(arg, option, SHRT_MIN, SHRT_MAX, true, &n)) return ARG_ERROR;
      *static_cast<short*>(row->target) = static_cast<short>(n);
      return 0;
    case ARG_USHORT:
      if (!to_number(arg, option, 0, USHRT_MAX, false, &n)) return ARG_ERROR;
      *static_cast<unsigned short*>(row->target) = static_cast<unsigned short>(n);
      return 0;
    case ARG_INT:
    case ARG_LONG:
      if (!to_number(arg, option, INT32_MIN, INT32_MAX, true, &n)) return ARG_ERROR;
      if (row->kind == ARG_INT)
        *static_cast<int*>(row->target) = static_cast<int>(n);
      else
        *static_cast<long*>(row->target) = static_cast<long>(n);
      return 0;
    case ARG_UINT:
    case ARG_ULONG:
      if (!to_number(arg, option, 0, UINT32_MAX, false, &n)) return ARG_ERROR;
      if (row->kind == ARG_UINT)
        *static_cast<unsigned*>(row->target) = static_cast<unsigned>(n);
      else
        *static_cast<unsigned long*>(row->target) = static_cast<unsigned long>(n);
      return 0;
    case ARG_TEXT: {
      // The buffer's size travels in the row; a longer value is refused
      // rather than cut, as a cut path names another file.
      std::size_t size = static_cast<std::size_t>(row->value);
      if (std::strlen(arg) + 1 > size) {
        ARG_REPORT("Value after argument '%s' is longer than %ld characters", option,
                   row->value - 1);
        return ARG_ERROR;
      }
      std::memcpy(row->target, arg, std::strlen(arg) + 1);
      return 0;
    }
    case ARG_POINTER:
      *static_cast<const char**>(row->target) = arg;
      return 0;
    case ARG_CALL_WITH: {
      int r = reinterpret_cast<ArgRoutine>(row->target)(arg);
      if (row->value) std::exit(0);
      return r < 0 ? r : 0;
    }
    case ARG_SETENV:
      return set_variable(argc, argv, i, option);
    default:
      ARG_REPORT("Unknown argument: %s", option);
      return ARG_ERROR;
  }
}

}  // namespace

int arg_is_protected_var(const char* text) {
  // The runtime's own list of the variables a child must not inherit.
  return al_env_is_protected_var(text, false) ? 1 : 0;
}

int arg_parse(int argc, char** argv, const ArgRow* table) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (argv[i][1] == '-') return i + 1;
    const char* name = argv[i] + 1;
    const ArgRow* row = find(table, name);
    if (!row) row = find(kCommonTable, name);
    if (!row) {
      ARG_REPORT("Unknown argument: %s", argv[i]);
      return ARG_ERROR;
    }
    int r = apply(row, argc, argv, &i);
    if (r < 0) return r;
  }
  return i;
}
