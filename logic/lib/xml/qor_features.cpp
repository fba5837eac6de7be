// Feature switches from lib/features/current_features.xml.
#include "qor_features.h"

#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_resource.h"
#include "al_stream.h"
#include "al_user.h"
#include "qor_features_int.h"
#include "xmlfind.h"
#include "xmlio.h"

namespace {

constexpr const char* kFeatureFile = "lib/features/current_features.xml";
constexpr const char* kVersionsFile = "lib/features/current_versions.xml";
constexpr int kOpenFlags = QOR_FILE_LOCAL | QOR_FILE_REMOTE | QOR_FILE_NOERRMSG;

struct Known {
  const char* name;
  int id;
};
constexpr Known kKnown[] = {{"UTC-40", QOR_FEATURE_UTC40},
                            {"stream-id-randomization", QOR_FEATURE_STREAM_ID_RANDOMIZATION}};

struct Features {
  std::map<std::string, int> known;  // by name
  std::set<int> enabled;
  bool loaded = false;
  XmlNode* features_tree = nullptr;
  XmlNode* enabled_tree = nullptr;
};

Features& features() {
  static Features f;
  return f;
}

// The user environment's set-up asks for feature 0 (utc40) in every program
// that links the switches.
[[maybe_unused]] const bool g_installed = (al_user_set_feature_check(isFeatureEnabled), true);

// A decimal number as the files write it; 0 when the text holds none, the
// limits of long when it is out of range.
long decimal(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return end == text ? 0 : value;
}

// A version bound: digits, blanks around them allowed; beyond the range of
// long the limit. False for anything else ("ten", "5abc", "").
bool version_bound(const char* text, long* out) {
  while (*text == ' ' || *text == '\t') ++text;
  const char* digits = text;
  while (*text >= '0' && *text <= '9') ++text;
  if (text == digits) return false;
  const char* end = text;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text) return false;
  long value = 0;
  for (const char* p = digits; p < end; ++p) {
    if (value > (LONG_MAX - (*p - '0')) / 10) {
      value = LONG_MAX;
      break;
    }
    value = value * 10 + (*p - '0');
  }
  *out = value;
  return true;
}

// Unknown feature names are reported up to this many per reading of the
// file, then once with the count of the rest.
constexpr int kUnknownReports = 8;

STREAM* open_file(const char* name) { return open_qor_file_mode("%s", "r", kOpenFlags, name); }

// Parses the file NAME from STREAM (which it closes) with the UTF-8 to XCS
// converter onto a new context; null when it is corrupt (reported under
// FUNCTION).
XmlNode* read_file(STREAM* stream, const char* name, const char* function, XmlContext** context) {
  *context = nullptr;
  XmlContext* c = CreateContext();
  XmlNode* root = nullptr;
  if (c) {
    char error[XML_PARSE_ERROR_MAX] = "";
    root = xmlReadXcsFromStream(stream, error, c);
    if (!root) {
      log_mesg(__FILE__, __LINE__, function, 0, "Corrupt XML file %s; error: %s", name, error);
      DeleteContext(c);
      c = nullptr;
    }
  }
  sclose(stream);
  *context = c;
  return root;
}

bool is_element_named(XmlNode* n, const char* name) {
  const char* own = xmlGetType(n) == 2 ? xmlGetNameValue(n) : nullptr;
  return own && std::strcmp(own, name) == 0;
}

void enable_features_of(Features& f, XmlNode* set, long* unknown) {
  for (XmlNode* n = xmlFindFirstMatch(set, "?<feature>"); n; n = xmlGetRSib(n)) {
    // Only the "feature" elements among the siblings name features.
    if (!is_element_named(n, "feature")) continue;
    const char* name = xmlGetAttributeValue(n, "name");
    if (!name) {
      log_mesg(__FILE__, __LINE__, "isFeatureEnabled", 0,
               "Corrupt XML file %s; feature does not have a name", kFeatureFile);
      continue;
    }
    auto known = f.known.find(name);
    if (known != f.known.end())
      f.enabled.insert(known->second);
    else if (++*unknown <= kUnknownReports)
      log_mesg(__FILE__, __LINE__, "isFeatureEnabled", LOG_KW_WARNING,
               "Unknown feature '%s' in XML file %s", name, kFeatureFile);
  }
}

void initFeatureDefaults() {
  Features& f = features();
  if (f.loaded) return;
  f.loaded = true;
  for (const Known& k : kKnown) f.known.emplace(k.name, k.id);

  // A missing feature file enables nothing and says nothing.
  STREAM* stream = open_file(kFeatureFile);
  if (!stream) return;

  long version = get_apps_version();
  if (version < 0) version = 0;

  XmlContext* c = nullptr;
  XmlNode* root = read_file(stream, kFeatureFile, "isFeatureEnabled", &c);
  if (!root) return;
  const char* pacc = g_res.pacc;
  long unknown = 0;
  for (XmlNode* set = xmlFindFirstMatchInList(root, nullptr, "?<featureset>", nullptr); set;
       set = xmlGetRSib(set)) {
    // Only the "featureset" elements among the siblings are sets.
    if (!is_element_named(set, "featureset")) continue;
    const char* set_pacc = xmlGetAttributeValue(set, "pacc");
    if (set_pacc && std::strcmp(set_pacc, pacc) != 0) continue;
    const char* from = xmlGetAttributeValue(set, "fromappsversion");
    long bound = 0;
    if (from && !version_bound(from, &bound)) {
      // Read as 0 or as its leading digits the bound would switch the set on.
      log_mesg(__FILE__, __LINE__, "isFeatureEnabled", 0,
               "Corrupt XML file %s; fromappsversion '%.40s' is no number, the featureset is not "
               "used",
               kFeatureFile, from);
      continue;
    }
    if (from && bound > version) continue;
    enable_features_of(f, set, &unknown);
  }
  if (unknown > kUnknownReports)
    log_mesg(__FILE__, __LINE__, "isFeatureEnabled", LOG_KW_WARNING,
             "%ld more unknown features in XML file %s", unknown - kUnknownReports, kFeatureFile);
  DeleteContext(c);
}

// Builds a tree TOP with a child "feature" per name of NAMES on a context
// of its own that is kept.
template <typename Names>
XmlNode* build_tree(const char* top, const Names& names) {
  XmlContext* c = CreateContext();
  if (!c) return nullptr;
  XmlNode* tree = xmlNewElement(nullptr, top, c);
  bool ok = tree != nullptr;
  for (const std::string& name : names) {
    if (!ok) break;
    XmlNode* child = xmlNewElement(tree, "feature", c);
    ok = child && xmlSetAttribute(child, "name", name.c_str(), c) == 0;
  }
  if (!ok) {
    DeleteContext(c);
    return nullptr;
  }
  return tree;
}

}  // namespace

long get_apps_version() {
  STREAM* stream = open_file(kVersionsFile);
  if (!stream) return -1;
  XmlContext* c = nullptr;
  XmlNode* root = read_file(stream, kVersionsFile, "get_apps_version", &c);
  if (!root) return -1;
  long version = -1;
  const char* pacc = g_res.pacc;
  char path[200];
  // The package combination goes into a quoted value of the path, which
  // has no escape for a quote: a combination holding one names no version.
  const int n =
      std::snprintf(path, sizeof path, "<versions>.<apps>.<fp_version pacc=\"%s\">", pacc);
  if (n > 0 && n < static_cast<int>(sizeof path) && !std::strchr(pacc, '"')) {
    if (XmlNode* v = xmlFindFirstMatchInList(root, nullptr, path, nullptr)) {
      char text[XML_ELEMENT_TEXT_MAX + 1];
      if (xmlGetDataN(v, text, sizeof text) == 0) version = decimal(text);
    }
  }
  DeleteContext(c);
  return version;
}

void xml_features_forget() {
  Features& f = features();
  f.loaded = false;
  f.known.clear();
  f.enabled.clear();
}

int isFeatureEnabled(int id) {
  initFeatureDefaults();
  return features().enabled.count(id) ? 1 : 0;
}

const char* getFeatureName(int id) {
  for (const Known& k : kKnown)
    if (k.id == id) return k.name;
  return "";
}

XmlNode* xml_features_node() {
  Features& f = features();
  initFeatureDefaults();
  if (!f.features_tree) {
    std::set<std::string> names;
    for (const auto& k : f.known) names.insert(k.first);
    f.features_tree = build_tree("features", names);
  }
  return f.features_tree;
}

XmlNode* xml_enabled_features_node() {
  Features& f = features();
  initFeatureDefaults();
  if (!f.enabled_tree) {
    std::vector<std::string> names;
    for (int id : f.enabled) names.emplace_back(getFeatureName(id));
    f.enabled_tree = build_tree("enabled_features", names);
  }
  return f.enabled_tree;
}
