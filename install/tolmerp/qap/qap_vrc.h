// Internals of the version table, the solution headers and the demo
// company lists: the info file lines they write and read, and the header
// records the lookups walk. Pure functions over texts, so that they are
// tested and fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qap.h"

struct XmlNode;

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
void free_docs();
// Removes every header whose PMC key is KEY.
void remove_headers(const std::string& key);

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

// The header embedded in a solution file, read through READ (bytes into a
// buffer, 0 at the end, negative on a read error) in chunks of 255 bytes
// and written through WRITE. The marker is found within one chunk, before
// its first zero byte; the 10-character length 30 bytes after its start
// and the data 40 bytes after it are read on across the chunk's end.
// 0 (*WRITTEN 0 without a marker), -1 a length that is not a number or
// runs past the file, -2 a failed write; *READ_ERROR set on a read error.
int extract_header(const std::function<long(char*, long)>& read,
                   const std::function<bool(const char*, std::size_t)>& write, std::size_t* written,
                   bool* read_error);
// A solution header from the document whose top-level nodes start at TOP
// (QapFillPMCStructures): 0 (none added without "PMC_VERSION") or -1.
int fill_header(XmlNode* top, const std::string& vrc, const std::string& bundle,
                const std::string& pmc_key, QapData* ctx);
// Whether the first line of a finish file (its first bytes HEAD) is "0".
bool finish_ok(std::string_view head);
// A single file or directory name: no separator, not "." or "..".
bool plain_name(std::string_view name);
// The "[InstallableUnit]" section of CONTENTS into REC (zeroed by the
// caller): 0, or -1 with -900 for a line without "=".
int read_installable_unit(std::string_view contents, QapInstallableUnit* rec, QapData* ctx);

// The base VRC sets of PRODUCT's headers, in the order written by
// QapCreateBaseVRCsInfoFile.
std::vector<std::string> base_vrc_sets(std::string_view product);

// Blanks at both ends of TEXT removed.
std::string_view trim(std::string_view text);
// The comma-separated items of TEXT, each trimmed.
std::vector<std::string_view> items(std::string_view text);

}  // namespace qap::vrc
