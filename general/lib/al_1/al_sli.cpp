// The portable part of the shared-library loader: the search-path builder,
// the version base of a library name, the machine names, the process-wide
// settings and the trace.
#include "al_sli.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_format.h"
#include "al_sli_int.h"
#include "al_stream.h"
#include "al_trace.h"

namespace {
// Heap copy owned by this module, null while no extra path is set. sli_search_path hands out this
// very pointer, so it stays valid only until the next sli_set_search_path.
char* g_extra_path = nullptr;
SliFreeHook g_free_hook = nullptr;
SliHandle g_driver = nullptr;
// -1 means not yet determined; the first call of sli_required_machine fills it in.
int g_required_machine = -1;

// True when the ";"-separated PATH holds an entry equal (without case) to
// the LENGTH characters of ELEMENT.
bool path_holds(const char* path, const char* element, std::size_t length) {
  const char* entry = path;
  while (*entry) {
    const char* end = std::strchr(entry, ';');
    std::size_t n = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
    // Comparing the lengths first keeps "C:\bin" from matching inside "C:\bin2". Nothing is
    // normalized, so "C:\bin\" counts as a different entry from "C:\bin".
    if (n == length && strncasecmp(entry, element, length) == 0) return true;
    if (!end) break;
    entry = end + 1;
  }
  return false;
}

struct MachineName {
  int machine;
  const char* name;
};
constexpr MachineName kMachineNames[] = {
    {0x0000, "IMAGE_FILE_MACHINE_UNKNOWN"},   {0x014c, "IMAGE_FILE_MACHINE_I386"},
    {0x0162, "IMAGE_FILE_MACHINE_R3000"},     {0x0166, "IMAGE_FILE_MACHINE_R4000"},
    {0x0168, "IMAGE_FILE_MACHINE_R10000"},    {0x0169, "IMAGE_FILE_MACHINE_WCEMIPSV2"},
    {0x0184, "IMAGE_FILE_MACHINE_ALPHA"},     {0x01a2, "IMAGE_FILE_MACHINE_SH3"},
    {0x01a3, "IMAGE_FILE_MACHINE_SH3DSP"},    {0x01a4, "IMAGE_FILE_MACHINE_SH3E"},
    {0x01a6, "IMAGE_FILE_MACHINE_SH4"},       {0x01a8, "IMAGE_FILE_MACHINE_SH5"},
    {0x01c0, "IMAGE_FILE_MACHINE_ARM"},       {0x01c2, "IMAGE_FILE_MACHINE_THUMB"},
    {0x01c4, "IMAGE_FILE_MACHINE_ARMNT"},     {0x01d3, "IMAGE_FILE_MACHINE_AM33"},
    {0x01f0, "IMAGE_FILE_MACHINE_POWERPC"},   {0x01f1, "IMAGE_FILE_MACHINE_POWERPCFP"},
    {0x0200, "IMAGE_FILE_MACHINE_IA64"},      {0x0266, "IMAGE_FILE_MACHINE_MIPS16"},
    {0x0284, "IMAGE_FILE_MACHINE_ALPHA64"},   {0x0366, "IMAGE_FILE_MACHINE_MIPSFPU"},
    {0x0466, "IMAGE_FILE_MACHINE_MIPSFPU16"}, {0x0520, "IMAGE_FILE_MACHINE_TRICORE"},
    {0x0cef, "IMAGE_FILE_MACHINE_CEF"},       {0x0ebc, "IMAGE_FILE_MACHINE_EBC"},
    {0x8664, "IMAGE_FILE_MACHINE_AMD64"},     {0x9041, "IMAGE_FILE_MACHINE_M32R"},
    {0xaa64, "IMAGE_FILE_MACHINE_ARM64"},     {0xc0ee, "IMAGE_FILE_MACHINE_CEE"},
};
}  // namespace

void sli_trace(const char* format, ...) {
  // Tested before any formatting, so a disabled trace costs only the mask lookup.
  if (!(al_debug_mask() & SLI_TRACE_MASK)) return;
  // A search path may be far longer than one trace line holds: the text goes
  // out in pieces.
  static char text[3 * SLI_PATH_SIZE];
  va_list args;
  va_start(args, format);
  al_vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::size_t length = std::strlen(text);
  // A text of 4500 characters goes out as pieces of 2000, 2000 and 500. Passing it through "%.*s"
  // keeps percent signs in a path from being read as format directives.
  for (std::size_t at = 0; at < length; at += 2000) {
    int piece = static_cast<int>(length - at < 2000 ? length - at : 2000);
    al_debug_trace(SLI_TRACE_MASK, "%.*s", piece, text + at);
  }
}

int ExtendPath(const char* elements, char* path) {
  if (!elements || !path) return 0;
  int result = 0;
  sli_trace("ExtendPath: About to add %s to search path: %s\n", elements, path);
  const char* element = elements;
  while (*element) {
    const char* end = std::strchr(element, ';');
    std::size_t length = end ? static_cast<std::size_t>(end - element) : std::strlen(element);
    // Each element is checked against PATH as extended so far, so a repeat within ELEMENTS is
    // added once; empty elements are skipped. With PATH "C:\a", the elements "c:\A;;D:\b" give
    // "C:\a;D:\b" and 1.
    if (length > 0 && !path_holds(path, element, length)) {
      std::size_t pos = std::strlen(path);
      bool separator = pos > 0 && path[pos - 1] != ';';
      // Counts one byte for a separator even when none is needed, and >= leaves room for the NUL.
      // At pos 8000 a length of 190 still fits (8191), while 191 is refused. PATH then stays
      // unchanged and the loop goes on, so a shorter later element can still be added and turn the
      // result into 1.
      if (pos + 1 + length >= static_cast<std::size_t>(SLI_PATH_SIZE)) {
        sli_trace("ExtendPath: Buffer too small\n");
        result = -1;
      } else {
        if (separator) path[pos++] = ';';
        std::memcpy(path + pos, element, length);
        path[pos + length] = '\0';
        sli_trace("ExtendPath: Added '%.*s' to search path.\n", static_cast<int>(length), element);
        result = 1;
      }
    }
    if (!end) break;
    element = end + 1;
  }
  sli_trace("ExtendPath: Resulting path: %s (ret=%d)\n", path, result);
  return result;
}

// For example, "x!dir/ab.c6.1.dll" becomes "ab.c6.1.dll", then "ab.c6.1", "ab.c" and finally
// "ab_c".
int sli_version_base(const char* library_name, char* out) {
  out[0] = '\0';
  if (!library_name) return 0;
  const char* name = library_name;
  if (const char* bang = std::strchr(name, '!')) name = bang + 1;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  std::size_t length = std::strlen(name);
  // OUT is still the empty string here, so a name that is too long leaves no partial text behind.
  if (length >= static_cast<std::size_t>(SLI_VERSION_BASE_SIZE))
    return static_cast<int>(length) + 1;
  std::memcpy(out, name, length + 1);
  // Shortens LENGTH along with the text, because the version test below must look at the new end.
  // A name that is just ".dll" is not cut.
  if (length > 4 && strcasecmp(out + length - 4, ".dll") == 0) out[length -= 4] = '\0';
  if (length > 3 &&
      (std::strcmp(out + length - 3, "6.1") == 0 || std::strcmp(out + length - 3, "6.2") == 0))
    out[length -= 3] = '\0';
  // Must come after the cuts above, which look for literal dots in ".dll" and "6.1".
  for (char* p = out; *p; ++p)
    if (*p == '.') *p = '_';
  return 0;
}

const char* sli_machine_name(int machine) {
  for (const MachineName& entry : kMachineNames)
    if (entry.machine == machine) return entry.name;
  return "BAD_IMAGE_FILE_MACHINE";
}

int sli_required_machine() {
  if (g_required_machine == -1) g_required_machine = SLI_MACHINE_I386;
  return g_required_machine;
}

void sli_set_search_path(const char* text) {
  // The old copy goes before TEXT is read, so TEXT must not be the pointer sli_search_path
  // returned. If strdup fails, the extra path ends up cleared.
  std::free(g_extra_path);
  g_extra_path = text && *text ? strdup(text) : nullptr;
}

const char* sli_search_path() { return g_extra_path; }

void sli_set_free_converter_hook(SliFreeHook hook) { g_free_hook = hook; }

int sli_free_converter() { return g_free_hook ? g_free_hook() : 0; }

void sli_set_driver_library(SliHandle handle) { g_driver = handle; }

SliHandle sli_driver_library() { return g_driver; }
