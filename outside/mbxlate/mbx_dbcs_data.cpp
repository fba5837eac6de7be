// The checked-in double-byte tables and their lookup.
#include "mbx_dbcs_data.h"

#include <mutex>

namespace mbxlate {

namespace {

const uint16_t kDbcsData[] = {
#include "mbx_dbcs_tables.inc"
};
constexpr int kTrails = 0xFF - 0x30;  // trail bytes 0x30..0xFE per row
constexpr int kMaxPages = 8;

// Where each code page's data starts: its single bytes and, per lead
// byte, its row.
struct Page {
  unsigned codepage = 0;
  const uint16_t* singles = nullptr;
  const uint16_t* rows[256] = {};
};
Page g_pages[kMaxPages];
int g_page_count = 0;

void index_pages() {
  const uint16_t* p = kDbcsData;
  const uint16_t* end = kDbcsData + sizeof kDbcsData / sizeof kDbcsData[0];
  while (p + 130 <= end && g_page_count < kMaxPages) {
    Page& page = g_pages[g_page_count++];
    page.codepage = p[0];
    int leads = p[1];
    page.singles = p + 2;
    p += 130;
    for (int i = 0; i < leads && p + 1 + kTrails <= end; ++i, p += 1 + kTrails)
      if (p[0] >= 0x80 && p[0] <= 0xFF) page.rows[p[0]] = p + 1;
  }
}

}  // namespace

uint32_t dbcs_table_decode(unsigned codepage, const uint8_t* bytes, int length) {
  static std::once_flag once;
  std::call_once(once, index_pages);
  for (int i = 0; i < g_page_count; ++i) {
    const Page& page = g_pages[i];
    if (page.codepage != codepage) continue;
    if (length == 1) return bytes[0] >= 0x80 ? page.singles[bytes[0] - 0x80] : bytes[0];
    if (length != 2 || bytes[1] < 0x30 || bytes[1] > 0xFE) return 0;
    const uint16_t* row = page.rows[bytes[0]];
    return row ? row[bytes[1] - 0x30] : 0;
  }
  return 0;
}

}  // namespace mbxlate
