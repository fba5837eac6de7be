// Internals of the version table, the solution headers and the demo
// company lists: the info file lines they write and read, and the header
// records the lookups walk. Pure functions over texts, so that they are
// tested and fuzzed natively.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qap.h"

namespace qap::vrc {

// Entries a list grows to at most: a stored index beyond it fails as
// memory exhausted instead of asking for gigabytes.
constexpr int64_t kMaxEntries = 100000;

// The lowest index I below COUNT such that "<NAME>[I]" occurs in KEY (I in
// its canonical decimal form), or -1. Costs the length of KEY, never COUNT.
int64_t index_in_key(std::string_view key, std::string_view name, int64_t count);

// The info file lines of the version table (WriteVRCs) and of the two
// demo company lists (WriteMvxComps, WriteDemoComps).
void write_vrcs(std::string* out);
void write_mvx_comps(std::string* out);
void write_demo_comps(std::string* out);
// One line of an info file, split at its first "=" (ReadVRCs,
// ReadMvxComps, ReadDemoComps). The demo readers give -1 for a malformed
// entry line.
void read_vrcs(std::string_view key, std::string_view value, QapData* ctx);
int read_mvx_comps(std::string_view key, std::string_view value, QapData* ctx);
int read_demo_comps(std::string_view key, std::string_view value, QapData* ctx);
// Reads the info file PATH line by line (each cut to 1023 bytes) through
// FN(key, value, ctx); lines without "=" are skipped, -1 from FN ends the
// read with -1. A file that cannot be opened gives 0.
int read_info_file(const char* path, int (*fn)(std::string_view, std::string_view, QapData*),
                   QapData* ctx);

void free_vrcs();
void free_update_vrcs();
void free_demo_lists();
void free_headers();

// A solution header record.
struct Header {
  std::string vrc, bundle, pmc_key;
  std::string version, message, solution, type, newbasevrc;
  std::string basevrcs, superbasevrcs, pcflag, packcomb, paccdesc, update_vrc;
  std::vector<QapPackage> packages;
};
// Appends a header (AddPMCHeader): 0, or -1 with -2171.
int add_header(Header header, QapData* ctx);
const std::vector<Header>& headers();

// The base VRC sets of PRODUCT's headers, in the order written by
// QapCreateBaseVRCsInfoFile.
std::vector<std::string> base_vrc_sets(std::string_view product);

// Blanks at both ends of TEXT removed.
std::string_view trim(std::string_view text);
// The comma-separated items of TEXT, each trimmed.
std::vector<std::string_view> items(std::string_view text);

}  // namespace qap::vrc
