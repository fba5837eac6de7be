// The runtime's version items, its identification texts and the printed
// version banner of the service programs and tools.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_version.h"

// Serves fixed and build-time strings as numbered items, as labelled identification texts and as a
// printed banner. The texts are formatted into static buffers on first use, and callers get
// pointers into that storage, which they must not free. Fixed column positions tie the parts
// together: the item lookup and the printing functions skip a set number of characters instead of
// parsing. The banner works on the list its caller passes and falls back to a short form when that
// list is empty.
extern const char al_build_uname[];
extern const char al_build_osrel[];
extern const char al_build_cflags[];
extern const char al_build_lflags[];
extern const char al_build_type[];
extern const char al_build_compiler[];

namespace {

constexpr const char* kRelease = "9.1a.01";
constexpr int kToolsMajor = 6, kToolsMinor = 2;
constexpr int kFileVersion[4] = {9, 1, 1, 1};
constexpr const char* kBuildText = "release build: Tue 2016/06/07 11:25:05";
constexpr const char* kNotice = "Copyright (c) Tolm. All rights reserved.";
constexpr const char* kInstallerProduct = "Tolm ERP Server";
constexpr const char* kPortNumber = "9101";
constexpr const char* kDbmsVersion = "none";
constexpr const char* kDashes = "------------------------------------------------";
static_assert(sizeof "------------------------------------------------" == 49);

// An identification text: "@(#)", the label number in parentheses padded to
// 5 characters, a blank, the label padded to 12 characters, ": ", the value.
constexpr int kPrefixLength = 10;
// 10 + 12 + 2 = 24: in "@(#)(3)   Port no.    : 9101" the value 9101 starts at index 24. A label
// longer than 12 characters would push its value past this offset.
constexpr int kValueOffset = kPrefixLength + 12 + 2;

// Label numbers of the identification texts.
enum : int {
  // The banner loops from the port label to the LFLAGS label, so the numbers 3 to 9 must stay
  // consecutive.
  kLabelPort = 3,
  kLabelDate = 4,
  kLabelUname = 5,
  kLabelMachine = 6,
  kLabelOsRelease = 7,
  kLabelCflags = 8,
  kLabelLflags = 9,
  kLabelDbms = 10,
  kLabelConfig = 11,
  kLabelBuildType = 12,
};

struct Ident {
  int label_number;
  const char* label;
  const char* value;
};

constexpr int kIdentCount = 9;
constexpr int kConfigCount = 4;
char g_ident[kIdentCount + 1][512];
char g_config[kConfigCount + 1][512];
// Both lists end in an empty string, not a null pointer, which is why they hold one entry more
// than their count.
const char* g_ident_list[kIdentCount + 1];
const char* g_config_list[kConfigCount + 1];
bool g_made = false;

void make_text(char* out, std::size_t size, const Ident& ident) {
  char number[8];
  std::snprintf(number, sizeof number, "(%d)", ident.label_number);
  // A value too long for the buffer is cut, so long compiler flags end after 511 characters of
  // text in all.
  std::snprintf(out, size, "@(#)%-5s %-12s: %s", number, ident.label, ident.value);
}

void make_texts() {
  if (g_made) return;
  g_made = true;
  // In the order of version items 0..8.
  const Ident idents[kIdentCount] = {
      {kLabelPort, "Port no.", kPortNumber},
      {kLabelDate, "Date", __DATE__ " " __TIME__},
      {kLabelUname, "Uname", al_build_uname},
      {kLabelMachine, "Machine-id", "Intel"},
      {kLabelOsRelease, "OS-release", al_build_osrel},
      {kLabelCflags, "CFLAGS", al_build_cflags},
      {kLabelLflags, "LFLAGS", al_build_lflags},
      {kLabelDbms, "DBMS ver.", kDbmsVersion},
      {kLabelBuildType, "Build-type", al_build_type},
  };
  for (int i = 0; i < kIdentCount; ++i) {
    make_text(g_ident[i], sizeof g_ident[i], idents[i]);
    g_ident_list[i] = g_ident[i];
  }
  g_ident_list[kIdentCount] = "";
  const Ident config[kConfigCount] = {
      {kLabelConfig, "# build", "the options this runtime was built with"},
      {kLabelConfig, "Compiler", al_build_compiler},
      {kLabelConfig, "Build-type", al_build_type},
      {kLabelConfig, "Tools", "6.2"},
  };
  for (int i = 0; i < kConfigCount; ++i) {
    make_text(g_config[i], sizeof g_config[i], config[i]);
    g_config_list[i] = g_config[i];
  }
  g_config_list[kConfigCount] = "";
}

// The label number of an identification text, or -1.
int label_number(const char* text) {
  int number;
  // The length test makes it valid for find_label to step over the prefix of a text that matched.
  if (std::strlen(text) < kPrefixLength || std::sscanf(text, "@(#)(%d)", &number) != 1) return -1;
  return number;
}

// The text of LABEL among TEXTS from its label on, or null.
const char* find_label(const char* const* texts, int label) {
  // Stops at a null or empty entry and returns the first match, label included, such as "Port no.
  // : 9101".
  for (; texts && *texts && **texts; ++texts)
    if (label_number(*texts) == label) return *texts + kPrefixLength;
  return nullptr;
}

void print_label(const char* const* texts, int label) {
  if (const char* text = find_label(texts, label)) std::printf("%s\n", text);
}

}  // namespace

const char* const* version_ident_texts() {
  make_texts();
  return g_ident_list;
}

const char* const* version_config_spec() {
  make_texts();
  return g_config_list;
}

const char* version_info_item(int number) {
  static char formed[32];
  make_texts();
  // Item numbers are positions in the list, not label numbers: item 0 carries label 3 and item 8
  // carries label 12.
  if (number >= 0 && number <= 8) return g_ident[number] + kValueOffset;
  switch (number) {
    case 9:
      return g_ident[0] + kValueOffset;
    case 10:
      return kDashes;
    case 100:
      return kRelease;
    case 101:
      std::snprintf(formed, sizeof formed, "%1d.%1d", kToolsMajor, kToolsMinor);
      return formed;
    case 102:
      return kNotice;
    case 103:
      return kInstallerProduct;
    case 104:
    case 105:
      std::snprintf(formed, sizeof formed, "%d.%d.%d.%d", kFileVersion[0], kFileVersion[1],
                    kFileVersion[2], kFileVersion[3]);
      return formed;
    case 106:
      return kBuildText;
    default:
      return "unknown";
  }
}

void print_version_banner(int flags, const char* const* texts) {
  // With texts, the dashes and the notice print whatever the flags are; bit 1 adds the product and
  // build lines, bit 2 the DBMS line. Without texts only bit 1 counts, so flags 2 prints nothing.
  if (texts && *texts && **texts) {
    std::printf("%s\n", kDashes);
    if (flags & 1) {
      std::printf("Product ver.: %s\n", kRelease);
      for (int label = kLabelPort; label <= kLabelLflags; ++label) print_label(texts, label);
      print_label(texts, kLabelBuildType);
    }
    if (flags & 2) print_label(texts, kLabelDbms);
    std::printf("%s\n", kDashes);
    std::printf("%s\n", kNotice);
  } else if (flags & 1) {
    std::printf("%s\n", kNotice);
    std::printf("Product version %s\n", kRelease);
    std::printf("Port number     %s\n", version_info_item(0));
  }
  std::fflush(stdout);
}

void print_version_info(const char* const* texts) {
  // With texts, the DBMS line is left out, which print_version_all does print; without them the
  // extra bit has no effect.
  print_version_banner(texts ? 1 : 3, texts);
  print_config_spec(version_config_spec(), stdout);
}

void print_version_all(const char* const* texts) { print_version_banner(3, texts); }

void print_config_spec(const char* const* list, std::FILE* out) {
  const char* mode = std::getenv("CONFIGSPEC");
  // Prints only when CONFIGSPEC is exactly "PRINT", so normally the call does nothing.
  if (!mode || std::strcmp(mode, "PRINT") != 0 || !list || !*list || !**list) return;
  std::fprintf(out, "%s\n", kDashes);
  std::fputs("\nConfig spec: \n", out);
  for (; *list && **list; ++list) {
    // Too short to hold the prefix, so stepping over it would run past the end.
    if (std::strlen(*list) < kPrefixLength) continue;
    const char* text = *list + kPrefixLength;
    // A label starting with "#" marks a remark: the "# build" entry is skipped, while Compiler,
    // Build-type and Tools print.
    if (*text != '#') std::fprintf(out, "%s\n", text);
  }
  std::fprintf(out, "%s\n", kDashes);
  std::fflush(out);
}
