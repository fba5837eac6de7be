// What the tenant files, the trust lists and the access check share.
#pragma once

#include <cstddef>
#include <string>

#include "al_saas.h"

// The settings of extensibility mode (lib/extensibility/config.<pacc>).
struct SaasExtensibility {
  char extensibility_package[65];
  char trust_customer_expressions[7];
  char trusted_object_dirs[1024];
  char user_writable_dirs[1024];
  char not_trusted_object_accessible_dirs[1024];
  char forbidden_filename_extensions[1024];
  long governor_elapsed_time_quotum;
  long governor_file_write_quotum;
};
// The settings, read with the extensibility answer.
const SaasExtensibility* saas_extensibility();

// SAAS_DEBUG is a non-zero number, or the debug_level resource is set.
bool saas_debug();
// The reports of this module: to standard error with saas_debug, always to
// the log when LOG is set.
void saas_report(const char* function, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Longest line of a list file; a longer one is refused whole.
constexpr std::size_t SAAS_LINE_MAX = 1024;
// Reads the lines of PATH (without their line end, a CR before it
// dropped) and gives each with its number to FN; a line longer than
// LIMIT bytes or holding a NUL byte is given as null. False when PATH
// cannot be opened; FN returning false stops the reading.
template <typename Fn>
bool saas_read_lines(const char* path, std::size_t limit, Fn fn);
bool saas_read_lines_impl(const char* path, std::size_t limit,
                          bool (*fn)(void* user, int number, const char* line), void* user);
template <typename Fn>
bool saas_read_lines(const char* path, std::size_t limit, Fn fn) {
  return saas_read_lines_impl(
      path, limit,
      [](void* user, int number, const char* line) {
        return (*static_cast<Fn*>(user))(number, line);
      },
      &fn);
}

// PATH expanded, made absolute and normalised, with backslashes only;
// false when any step fails.
bool saas_normal_path(const char* path, std::string* out);
// PATH (normalised, backslashes) is equal to or below DIR (the same), at a
// separator and without case.
bool saas_path_within(const std::string& path, const std::string& dir);
// Calls FN with each entry of the comma-separated LIST, blanks around it
// dropped and empty entries skipped; stops when FN returns true (the
// result then is true).
template <typename Fn>
bool saas_each_entry(const char* list, Fn fn) {
  std::string text = list ? list : "";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::size_t a = text.find_first_not_of(" \t", start);
    std::size_t b = text.find_last_not_of(" \t", end == 0 ? 0 : end - 1);
    if (a != std::string::npos && a < end && b != std::string::npos && b >= a)
      if (fn(text.substr(a, b - a + 1))) return true;
    start = end + 1;
  }
  return false;
}

// The environment root, normalised with backslashes; false without one.
bool saas_normal_root(std::string* out);
// The tenant resource is being read: the landlord is not known yet, so
// the variables file (the landlord's) must not be read now.
bool saas_loading_tenant();
// Forgets the trust lists (test support).
void saas_reset_trust();
