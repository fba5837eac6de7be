// The grid's export builders over a small fixture grid: the shortcut query
// (one group per selected row, quotes doubled, numbers only in numeric
// fields, check-box and choice values, the filter-only form), the shortcut
// file's lines and name, record links with their escapes, the cell bound,
// and the dropped-file block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "qv_gridexport.h"

namespace {

// Two records: column 1 "t.a" numeric (type 1), column 2 "t.b" text
// (type 0).
struct Fixture {
  GkGridCore grid;
  // The index is the grid column. Data columns start at 1, so entry 0 is only a filler.
  std::vector<std::u16string> names{u"", u"t.a", u"t.b"};
  // Runs parallel to the choice list: Red at place 0 has R, Green at place 1 has G.
  std::vector<std::u16string> ids{u"R", u"G"};
  // Holds pointers to the grid and the names beside it, so a case may change those members after
  // construction and the builders see it. A copied Fixture would still point into the first one.
  QvGridExportSource src;
  Fixture() {
    grid.setRowCount(2);
    grid.setColCount(2);
    fieldType(1, u"1");
    fieldType(2, u"0");
    grid.setValue(1, 1, u"1");
    grid.setValue(1, 2, u"x");
    grid.setValue(2, 1, u"2");
    grid.setValue(2, 2, u"y");
    src.grid = &grid;
    src.dragNames = &names;
    src.host = u"srv";
    src.company = 7;
  }
  // The field type is a text in user attribute 61205, set for the whole column. It decides how the
  // query writes a value: type 1 goes in bare, types 0 and 5 in quotes.
  void fieldType(GkIndex column, const std::u16string& type) {
    GkStyle s;
    s.userAttributes[61205] = type;
    grid.applyStyle(GkRange::columns(column, column), s);
  }
  // Column 1 as check boxes with the database values Y and N.
  void checkBoxes() {
    fieldType(1, u"4");
    GkStyle s;
    s.control = 174;
    // 61207 is the value for a cell holding 1 and 61206 the one for 0, so the cells 1 and 0 export
    // as Y and N.
    s.userAttributes[61207] = u"Y";
    s.userAttributes[61206] = u"N";
    grid.applyStyle(GkRange::columns(1, 1), s);
  }
  // Column 1 as a drop-down list of Red and Green with ids R and G.
  void choices(bool withIds) {
    fieldType(1, u"2");
    GkStyle s;
    s.control = 171;
    s.choiceList = u"Red\nGreen";
    // The style carries only the address of the ids, as an integer, so the vector must outlive the
    // use of the grid. Here both belong to the fixture.
    if (withIds) s.itemData = reinterpret_cast<std::intptr_t>(&ids);
    grid.applyStyle(GkRange::columns(1, 1), s);
  }
};

const std::vector<GkRange> kBothRows{GkRange::rows(1, 2)};

TEST(GridExportQuery, Table) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setup;
    std::vector<GkRange> selection;
    std::u16string query;
  };
  // An empty setup leaves the fixture as built. Conditions within a row are joined by AND, rows by
  // OR, and one pair of brackets encloses them all.
  const Case cases[] = {
      {"two rows, one group each", {}, kBothRows, u"(t.a=1 AND t.b='x' OR t.a=2 AND t.b='y')"},
      {"groups in selection order",
       {},
       {GkRange::rows(2, 2), GkRange::rows(1, 1)},
       u"(t.a=2 AND t.b='y' OR t.a=1 AND t.b='x')"},
      {"cells take only their columns", {}, {GkRange::cells(1, 2, 2, 2)}, u"(t.b='x' OR t.b='y')"},
      {"a column range runs over every row",
       {},
       {GkRange::columns(1, 1)},
       u"(t.a=1 OR t.a=2)"},
      {"the table", {}, {GkRange::table()}, u"(t.a=1 AND t.b='x' OR t.a=2 AND t.b='y')"},
      {"embedded quotes doubled",
       [](Fixture& f) { f.grid.setValue(1, 2, u"o'x' OR ''='"); },
       {GkRange::rows(1, 1)},
       u"(t.a=1 AND t.b='o''x'' OR ''''=''')"},
      {"a numeric field takes only a number",
       [](Fixture& f) { f.grid.setValue(1, 1, u"1 OR 1=1"); },
       {GkRange::rows(1, 1)},
       u"(t.b='x')"},
      {"signed and decimal numbers",
       [](Fixture& f) {
         // The sign and the decimals are written as typed; the plus is not dropped.
         f.grid.setValue(1, 1, u"-1.5");
         f.grid.setValue(2, 1, u"+3");
       },
       {GkRange::columns(1, 1)},
       u"(t.a=-1.5 OR t.a=+3)"},
      {"an empty number gives no condition",
       [](Fixture& f) { f.grid.setValue(1, 1, u""); },
       {GkRange::rows(1, 1)},
       u"(t.b='x')"},
      {"type 5 is quoted like type 0",
       [](Fixture& f) { f.fieldType(2, u"5"); },
       {GkRange::rows(1, 1)},
       u"(t.a=1 AND t.b='x')"},
      {"check boxes give the database values",
       [](Fixture& f) {
         f.checkBoxes();
         // Row 2 starts with the value 2, which is neither box state, so it is set to 0 here to
         // reach the N value.
         f.grid.setValue(2, 1, u"0");
       },
       {GkRange::columns(1, 1)},
       u"(t.a=Y OR t.a=N)"},
      {"type 4 outside a check box gives none",
       [](Fixture& f) { f.fieldType(1, u"4"); },
       {GkRange::rows(1, 1)},
       u"(t.b='x')"},
      {"choices give the id at the entry's place",
       [](Fixture& f) {
         f.choices(true);
         // Green is entry 1 and gives G. An unknown text falls back to entry 0 and gives R, so it
         // still makes a condition.
         f.grid.setValue(1, 1, u"Green");
         f.grid.setValue(2, 1, u"Gre");  // not an entry: the first
       },
       {GkRange::columns(1, 1)},
       u"(t.a=G OR t.a=R)"},
      {"without ids the cell's extra value",
       [](Fixture& f) {
         f.choices(false);
         GkStyle s;
         // Only this cell gets the extra value; the type and the choice list still come from the
         // column's style.
         s.userAttributes[61204] = u"42";
         f.grid.applyStyle(GkRange::cells(1, 1, 1, 1), s);
       },
       {GkRange::rows(1, 1)},
       u"(t.a=42 AND t.b='x')"},
      {"names without a dot give no condition",
       [](Fixture& f) { f.names[1] = u"a"; },
       {GkRange::rows(1, 1)},
       u"(t.b='x')"},
      {"the filter follows the groups",
       [](Fixture& f) { f.src.queryFilter = u" AND t.c=3"; },
       {GkRange::rows(1, 1)},
       u"(t.a=1 AND t.b='x') AND t.c=3"},
      {"filter only: the empty pair and four characters go",
       [](Fixture& f) {
         // Without dots no condition arises and the text would be "() AND t.c=3". The brackets and
         // the four characters of " AND" are removed, which leaves the space before t.c.
         f.names = {u"", u"a", u"b"};
         f.src.queryFilter = u" AND t.c=3";
       },
       kBothRows,
       u" t.c=3"},
      {"no condition, no filter", [](Fixture& f) { f.names = {u"", u"a", u"b"}; }, kBothRows,
       u""},
      {"a value holding the empty pair stays",
       [](Fixture& f) { f.grid.setValue(1, 2, u"()"); },
       {GkRange::rows(1, 1)},
       u"(t.a=1 AND t.b='()')"},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, since the setups change names, styles and values in place.
    Fixture f;
    if (c.setup) c.setup(f);
    EXPECT_EQ(qvShortcutQuery(f.src, c.selection), c.query) << c.name;
  }
}

TEST(GridExportQuery, NothingWithoutDragNamesOrBeyondTheBound) {
  Fixture f;
  f.src.dragNames = nullptr;
  EXPECT_EQ(qvShortcutQuery(f.src, kBothRows), u"");
  // Without names the whole file text is empty, not a header with an empty query line.
  EXPECT_EQ(qvShortcutText(f.src, kBothRows, {}), u"");
  EXPECT_FALSE(qvRecordLink(f.src, kBothRows));

  // A whole table of the largest count is refused at once, not walked.
  Fixture huge;
  huge.grid.setRowCount(kGkMaxCount);
  EXPECT_EQ(qvShortcutQuery(huge.src, {GkRange::table()}), u"");
  EXPECT_FALSE(qvRecordLink(huge.src, {GkRange::table()}));
  // The count itself must come out above the bound. A product that wrapped to a small number would
  // let the walk begin.
  EXPECT_GT(qvSelectionCells(huge.grid, {GkRange::table()}), kQvExportMaxCells);
  // The last row of the largest count is one row, not a wrap-around walk.
  huge.grid.setValue(kGkMaxCount, 1, u"5");
  EXPECT_EQ(qvShortcutQuery(huge.src, {GkRange::cells(kGkMaxCount, 1, kGkMaxCount, 1)}),
            u"(t.a=5)");
}

TEST(GridExportText, Lines) {
  Fixture f;
  // The host, session and company lines are filled from this connection; the fixture sets no
  // session in its source.
  QvShortcutConnection c{u"srv", u"prod", u"shell1", u"Orders", 7};
  EXPECT_EQ(qvShortcutText(f.src, {GkRange::rows(2, 2)}, c),
            u"[Configuration]\r\nhostname=srv\r\nqor=prod\r\nqorshell=shell1\r\n[Query]\r\n"
            u"session=Orders\r\ncompany=7\r\nquery=(t.a=2 AND t.b='y')\r\n");
  // A value's line break stays inside the query line's value (quoted).
  f.grid.setValue(2, 2, u"a\r\nb");
  EXPECT_NE(qvShortcutText(f.src, {GkRange::rows(2, 2)}, c).find(u"query=(t.a=2 AND t.b='a\r\nb')"),
            std::u16string::npos);
}

TEST(GridExportFileName, Table) {
  // Passed in, so the names can be foretold. It is 38 characters long with its braces.
  const std::u16string guid = u"{01234567-89AB-CDEF-0123-456789ABCDEF}";
  struct Case {
    std::u16string session, name;
  };
  // Each unfit character becomes one underscore, so "..\..\" turns into six, and no path separator
  // or dot of the session survives. An empty session gets a fixed name.
  const Case cases[] = {
      {u"Orders", u"Orders " + guid + u".qvl"},
      {u"", u"TolmERP Shortcut " + guid + u".qvl"},
      {u"a.b/c\\d*e?f", u"a_b_c_d_e_f " + guid + u".qvl"},
      {u"c:x<y>z|\"q\"", u"c_x_y_z__q_ " + guid + u".qvl"},
      {u"..\\..\\x", u"______x " + guid + u".qvl"},
      {u"tab\there\nnl", u"tab_here_nl " + guid + u".qvl"},
  };
  for (const Case& c : cases) EXPECT_EQ(qvShortcutFileName(c.session, guid), c.name);

  // The part before the extension is held to 160 characters. 200 letters use that up, so neither
  // the space nor the GUID remains.
  std::u16string cut = qvShortcutFileName(std::u16string(200, u'n'), guid);
  EXPECT_EQ(cut, std::u16string(160, u'n') + u".qvl");
  // A four-byte character across the cut goes whole.
  std::u16string pair = std::u16string(159, u'n') + u"\xD83D\xDE00";
  EXPECT_EQ(qvShortcutFileName(pair, guid), std::u16string(159, u'n') + u".qvl");
  // The GUID is cut too when the name is long.
  EXPECT_EQ(qvShortcutFileName(std::u16string(150, u'n'), guid),
            std::u16string(150, u'n') + u" " + guid.substr(0, 9) + u".qvl");
}

TEST(GridExportLink, Table) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setup;
    std::vector<GkRange> selection;
    std::optional<std::u16string> link;
  };
  // Fields are joined by & and records by a bar, and the dot of a name becomes a slash. Characters
  // with such a role are escaped inside values, as is the percent sign itself. Where the query
  // merely skips a name without a dot, the link fails as a whole.
  const Case cases[] = {
      {"two rows", {}, kBothRows, u"cvtp://srv/t/a/1&srv/t/b/x|srv/t/a/2&srv/t/b/y?compnr=7"},
      {"escapes",
       [](Fixture& f) { f.grid.setValue(1, 2, u"a/b%c&d*e=f?g|h"); },
       {GkRange::rows(1, 1)},
       u"cvtp://srv/t/a/1&srv/t/b/a%2Fb%25c%26d%2Ae%3Df%3Fg%7Ch?compnr=7"},
      {"check box database values",
       [](Fixture& f) { f.checkBoxes(); },
       {GkRange::rows(1, 1)},
       u"cvtp://srv/t/a/Y&srv/t/b/x?compnr=7"},
      {"the link filter after each row",
       [](Fixture& f) { f.src.linkFilter = u"&srv/t/c/3"; },
       kBothRows,
       u"cvtp://srv/t/a/1&srv/t/b/x&srv/t/c/3|srv/t/a/2&srv/t/b/y&srv/t/c/3?compnr=7"},
      {"a cell range still links whole records",
       {},
       {GkRange::cells(1, 2, 1, 2)},
       u"cvtp://srv/t/a/1&srv/t/b/x?compnr=7"},
      {"a name without a dot fails", [](Fixture& f) { f.names[2] = u"b"; }, kBothRows,
       std::nullopt},
      {"an empty table part fails", [](Fixture& f) { f.names[2] = u".b"; }, kBothRows,
       std::nullopt},
      {"an empty field part fails", [](Fixture& f) { f.names[2] = u"t."; }, kBothRows,
       std::nullopt},
      {"no host fails", [](Fixture& f) { f.src.host.clear(); }, kBothRows, std::nullopt},
      {"a row without fields fails", [](Fixture& f) { f.names = {u""}; }, kBothRows,
       std::nullopt},
      {"nothing selected", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.setup) c.setup(f);
    EXPECT_EQ(qvRecordLink(f.src, c.selection), c.link) << c.name;
  }
}

TEST(GridExportDropFiles, LayoutAndSize) {
  const std::u16string path = u"C:\\tmp\\Orders {x}.qvl";
  std::size_t need = qvDropFilesSize(path.size());
  // A 20-byte header, then two bytes for each path character and for two closing zeros. The path
  // has 21 characters, so the block needs 20 + 2 * 23 = 66 bytes.
  EXPECT_EQ(need, 20 + 2 * (path.size() + 2));
  // Filled with a value other than zero, so that untouched bytes can be told from cleared ones.
  std::vector<unsigned char> block(need, 0xCC);
  EXPECT_FALSE(qvWriteDropFiles(block.data(), need - 1, path));
  EXPECT_EQ(block[0], 0xCC) << "a refused block is left alone";
  ASSERT_TRUE(qvWriteDropFiles(block.data(), need, path));
  // The DROPFILES header in little-endian order: the path list starts at offset 20, the point and
  // the non-client flag are zero, and the last field marks the names as wide characters.
  const unsigned char header[20] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block.data(), header, 20), 0);
  std::u16string back;
  // Puts each character together from its low and high byte. The first zero ends the path, the
  // second ends the list.
  for (std::size_t i = 20; i + 1 < need; i += 2) back += char16_t(block[i] | block[i + 1] << 8);
  EXPECT_EQ(back, path + u'\0' + u'\0');
  // A larger caller's block is cleared behind the path.
  std::vector<unsigned char> big(600, 0xCC);
  ASSERT_TRUE(qvWriteDropFiles(big.data(), big.size(), path));
  EXPECT_EQ(big[need], 0);
  EXPECT_EQ(big.back(), 0);
}

}  // namespace

namespace {
TEST(GridExportDump, WholeGridForTheTestTool) {
  GkGridCore g;
  g.setRowCount(2);
  g.setColCount(3);
  g.setValue(0, 1, u"First name");
  g.setValue(0, 2, u"Age");
  g.setValue(1, 1, u"Ann Lee");
  g.setValue(1, 2, u"3\r\n4");
  g.setValue(2, 3, u"z");
  // In the heading row a space becomes an underscore and an unnamed column shows as # and its
  // number. In values the space stays, while the carriage return and the line feed each become an
  // underscore. Empty cells keep their tabs, so columns stay countable.
  EXPECT_EQ(qvGridDumpText(g), u"First_name\tAge\t#3\r\nAnn Lee\t3__4\t\r\n\t\tz\r\n");
  // An empty text alone would not say why; the flag reports that the grid was too large to dump.
  bool refused = false;
  g.setRowCount(kGkMaxCount);
  EXPECT_EQ(qvGridDumpText(g, &refused), u"");
  EXPECT_TRUE(refused);
}
}  // namespace
