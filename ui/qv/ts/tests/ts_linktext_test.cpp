// The record-link text of a selected record in its three modes.
#include "ts_linktext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TsLinkTextTest, Modes) {
  struct Row {
    int mode;
    const char16_t* host;
    const char16_t* names;
    std::optional<std::u16string> value;  // none: nothing selected
    bool result;
    const char16_t* text;
  };
  const Row rows[] = {
      {0, u"host", u"table.field", u"42", true, u"host/table/field/42"},
      {0, u"host", u"table.field", u"-7", true, u"host/table/field/-7"},
      // The first '.' splits; the rest stays with the field.
      {0, u"host", u"a.b.c", u"1", true, u"host/a/b.c/1"},
      {0, u"host", u"tablefield", u"42", false, u""},
      {0, u"", u"table.field", u"42", false, u""},
      {0, u"host", u".field", u"42", false, u""},
      {0, u"host", u"table.", u"42", false, u""},
      {0, u"host", u".", u"42", false, u""},
      {1, u"host", u"table.field", u"42", true, u"table.field=42"},
      {1, u"", u"names", u"0", true, u"names=0"},
      {2, u"", u"names", u"42", true, u"42"},
      {3, u"host", u"table.field", u"42", false, u""},
      {-1, u"host", u"table.field", u"42", false, u""},
      // No link names or no selection: nothing to link, and no failure.
      {0, u"host", u"", u"42", true, u""},
      {1, u"host", u"table.field", std::nullopt, true, u""},
      {7, u"host", u"", std::nullopt, true, u""},
      // A host or names that would move the full link's separators give
      // no link; the other modes carry no host and split nowhere.
      {0, u"evil/bank", u"table.field", u"42", false, u""},
      {0, u"h?compnr=1", u"table.field", u"42", false, u""},
      {0, u"host", u"ta/ble.field", u"42", false, u""},
      {0, u"host", u"table.fi/eld", u"42", false, u""},
      {0, u"host", u"table.field?x", u"42", false, u""},
      {0, u"ho\nst", u"table.field", u"42", false, u""},
      {0, u"host", u"table.fie\tld", u"42", false, u""},
      {0, u"h%d=&", u"t%.f=&", u"42", true, u"h%d=&/t%/f=&/42"},
      {1, u"h/", u"ta/ble.f", u"5", true, u"ta/ble.f=5"},
      // Characters that mean something elsewhere pass as they are.
      {1, u"h", u"t%d.f\n", u"5", true, u"t%d.f\n=5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.mode) + " " +
                 std::string(row.names, row.names + std::char_traits<char16_t>::length(row.names)));
    std::u16string text = u"stale";
    bool ok =
        tsRecordLinkText(row.mode, row.host, row.names, row.value ? &*row.value : nullptr, &text);
    EXPECT_EQ(ok, row.result);
    EXPECT_EQ(text, row.text);
  }
  // A NUL inside the host would end the link for a reader of C strings.
  std::u16string text = u"stale";
  const std::u16string value = u"42";
  EXPECT_FALSE(tsRecordLinkText(0, std::u16string(u"ho\0st", 5), u"table.field", &value, &text));
  EXPECT_EQ(text, u"");
}

}  // namespace
