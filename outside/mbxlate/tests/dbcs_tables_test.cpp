// The checked-in double-byte tables, which the native build converts with,
// are the system's conversion code for code: when this fails, make them
// again with tools/dbcs_gen.cpp.
#include <gtest/gtest.h>

#include "mbx_dbcs_data.h"
#include "mbx_internal.h"

namespace {

TEST(MbxlateDbcsTables, AreTheSystemConversion) {
  using namespace mbxlate;
  int pages = 0;
  for (int i = 0; i < converter_count(); ++i) {
    const Converter& c = *converter_at(i);
    if (c.kind != Kind::Dbcs) continue;
    SCOPED_TRACE(c.name);
    ++pages;
    int differ = 0, defined = 0;
    uint8_t bytes[2];
    for (int b = 0x80; b < 0x100; ++b) {
      bytes[0] = static_cast<uint8_t>(b);
      auto check = [&](int length) {
        uint32_t system = platform_dbcs_decode(c.codepage, bytes, length);
        // The table has 0 for an undefined code, so the system's missing characters, and those
        // beyond the 16 bits of an entry, are brought to 0 before the two are compared.
        if (system == kNoChar || system >= 0x10000) system = 0;
        uint32_t table = dbcs_table_decode(c.codepage, bytes, length);
        defined += system != 0;
        // differ rises with each mismatch, but only the first five are printed for a page.
        if (system != table && ++differ <= 5)
          ADD_FAILURE() << std::hex << "code " << (length == 1 ? b : b << 8 | bytes[1])
                        << ": system " << system << ", table " << table;
      };
      if (!is_lead_byte(c, bytes[0])) {
        check(1);
        continue;
      }
      for (int trail = 0x30; trail < 0xFF; ++trail) {
        bytes[1] = static_cast<uint8_t>(trail);
        check(2);
      }
    }
    EXPECT_EQ(differ, 0);
    // A floor on the defined codes, since two sides that both decode nothing would agree as well.
    // The page count below likewise catches a converter that was never visited.
    EXPECT_GT(defined, 8000);
  }
  EXPECT_EQ(pages, 5);
}

}  // namespace
