// The table from Windows code pages to the GDI character set and language
// identifier used for fonts and input.
#include <cstdio>
#include <cstring>

#include "xcs_int.h"

namespace {

// Finds a code page's row by binary search, so the rows must stay in ascending code page order.
// Both accessors share that finder and fall back to character set 1 and language 0 when it returns
// null.
constexpr CodePageInfo kCodePages[] = {
    {874, 222, 30},  {932, 128, 17},  {936, 134, 2052}, {949, 129, 18},  {950, 136, 1028},
    {1250, 238, 21}, {1251, 204, 25}, {1252, 0, 9},     {1253, 161, 8},  {1254, 162, 31},
    {1255, 177, 13}, {1256, 178, 1},  {1257, 186, 38},  {1258, 163, 42}, {1361, 130, 1042},
};
constexpr int kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];
static_assert(kCodePageCount == 15);

constexpr int kDefaultCharset = 1;
constexpr int kDefaultLanguage = 0;

const CodePageInfo* g_last_found = nullptr;
}  // namespace

const CodePageInfo* CodePageInfoFind(unsigned code_page) {
  // Repeated queries for one code page skip the search, and a miss leaves the remembered row as it
  // was. For 950 the probes are 1252, 949, 1250 and then 950 at index 4.
  if (g_last_found && g_last_found->code_page == code_page) return g_last_found;
  int low = 0, high = kCodePageCount - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    unsigned at = kCodePages[middle].code_page;
    if (at == code_page) return g_last_found = &kCodePages[middle];
    if (at < code_page)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

int CodePageCharset(unsigned code_page) {
  const CodePageInfo* row = CodePageInfoFind(code_page);
  return row ? row->charset : kDefaultCharset;
}

int CodePageLanguage(unsigned code_page) {
  const CodePageInfo* row = CodePageInfoFind(code_page);
  return row ? row->language : kDefaultLanguage;
}
