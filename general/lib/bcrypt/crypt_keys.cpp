// The six keys of the block methods. Every deliverable must read what
// another wrote, so all share one set: the environment's key file where it
// names a key, else the built-in pieces below (four pieces of 16
// hexadecimal digits per key, joined once per process).
#include <cstdio>
#include <cstring>
#include <string>

#include "al_env.h"
#include "al_log.h"
#include "crypt_internal.h"

namespace {

constexpr int kKeys = 6;
constexpr int kKeyDigits = 64;

constexpr const char* kPieces[kKeys][4] = {
    {"741D03A928430D73", "AD758FBAA6CF7F87", "18F3FA66128B9929", "775AE5E8F325C1BF"},
    {"DFE2987B892EE2C1", "877929DD948D5A23", "B5E895ECC85A56ED", "F4960E8904C40A95"},
    {"4350F047F2896DCE", "96B2DF6D3FE91C61", "0AF3E1A301146D6B", "52285E1D294ACFD1"},
    {"8BC0230CD9DCDCB4", "D5F190C8B5B841B7", "D1FB55C16B545FBF", "5824D8CAFE4BF251"},
    {"0BC108F61860B3BA", "9776C1EF4BF3B259", "EB810FEEBFEBEE1B", "31C740CE1CC79A18"},
    {"C7AAC2BF7697AF62", "DDE1DF725C01FCBA", "FC1BA5349366C266", "2BF865888FF84C5F"},
};

struct KeyTexts {
  char text[kKeys][kKeyDigits + 1];
};

bool all_hex(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::strchr("0123456789ABCDEFabcdef", s[i]) || !s[i]) return false;
  return true;
}

// Lines "N=<64 digits>" of the key file replace key N; anything else in
// the file is ignored, so a damaged line leaves the built-in key in force.
void read_key_file(KeyTexts* keys) {
  std::string path = crypt_key_file_path();
  if (path.empty()) return;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return;
  char line[256];
  for (int number = 1; std::fgets(line, sizeof line, f); ++number) {
    size_t n = std::strcspn(line, "\r\n");
    if (!line[n] && !std::feof(f)) {
      // Longer than any key line: skipped to its end, so that its tail (a
      // long comment ending in "1=<digits>") is never read as a key line.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      log_mesg(__FILE__, __LINE__, "crypt_keys", LOG_KW_LOG | LOG_KW_WARNING,
               "%s: line %d longer than %d bytes, ignored", path.c_str(), number,
               static_cast<int>(sizeof line - 2));
      continue;
    }
    line[n] = '\0';
    if (n != 2 + kKeyDigits || line[0] < '1' || line[0] > '0' + kKeys || line[1] != '=') continue;
    if (!all_hex(line + 2, kKeyDigits)) continue;
    std::memcpy(keys->text[line[0] - '1'], line + 2, kKeyDigits + 1);
  }
  std::fclose(f);
}

const KeyTexts& key_texts() {
  static const KeyTexts keys = [] {
    KeyTexts k{};
    for (int i = 0; i < kKeys; ++i)
      std::snprintf(k.text[i], sizeof k.text[i], "%s%s%s%s", kPieces[i][0], kPieces[i][1],
                    kPieces[i][2], kPieces[i][3]);
    read_key_file(&k);
    return k;
  }();
  return keys;
}

}  // namespace

std::string crypt_key_file_path() {
  const char* root = get_root_from_module();
  if (!root || !*root) return {};
  std::string path = root;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + "lib/crypt_keys";
}

const char* crypt_key(int index) { return key_texts().text[index]; }
