// The menu data engine on small blobs: the three versions, access keys,
// radio runs, state changes, deletes and inserts, the texts and hostile
// blobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_menudata.h"

namespace {
// One menu item as the tests write it, before encoding. A value of 0 opens a submenu whose items
// follow one level deeper, -1 is a separator and a positive value is a command. The text holds raw
// bytes and gets its NUL from blob().
struct It {
  std::int32_t level;
  std::int32_t value;
  std::string text;
  std::uint32_t flags = 0;
};

// Appends V with the highest byte first, the byte order of the blob's 32-bit fields.
void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Encodes ITEMS in the layout of VERSION. A COUNT of 0 or more replaces the true item count in the
// header, which is how the tests build blobs that lie about their size. It is 64 bits wide so that
// 0xFFFFFFFF stays a positive count and is not taken for the -1 that means "use the real one".
std::vector<std::uint8_t> blob(int version, const std::vector<It>& items, std::int64_t count = -1) {
  std::vector<std::uint8_t> out;
  be32(out, static_cast<std::uint32_t>(version));
  be32(out,
       static_cast<std::uint32_t>(count < 0 ? static_cast<std::int64_t>(items.size()) : count));
  for (const It& i : items) {
    // Version 1 stores level and value in 32 bits each. The later versions use one byte for the
    // level and two for the value, so -1 is written as FF FF and has to be sign-extended when
    // read.
    if (version == 1) {
      be32(out, static_cast<std::uint32_t>(i.level));
      be32(out, static_cast<std::uint32_t>(i.value));
    } else {
      out.push_back(static_cast<std::uint8_t>(i.level));
      out.push_back(static_cast<std::uint8_t>(i.value >> 8));
      out.push_back(static_cast<std::uint8_t>(i.value));
    }
    out.insert(out.end(), i.text.begin(), i.text.end());
    out.push_back(0);
    // The flags are 32 bits wide in version 1 and one byte otherwise, so a state above 0xFF
    // survives in version 1 only.
    if (version == 1)
      be32(out, i.flags);
    else
      out.push_back(static_cast<std::uint8_t>(i.flags));
    // Version 3 has four more bytes after each item. They are filled with a value other than zero
    // so that a decoder failing to step over them would misread the next item.
    if (version == 3) out.insert(out.end(), {0xEE, 0xEE, 0xEE, 0xEE});
  }
  return out;
}

// Stands in for the character-set conversion that tsMenuBuild takes as a parameter. The loop goes
// through unsigned char so that bytes above 0x7F do not turn into large sign-extended units.
std::u16string ascii(const std::string& xcs) {
  std::u16string out;
  for (unsigned char c : xcs) out.push_back(c);
  return out;
}

// Makes texts printable for comparison and messages; a character beyond ASCII becomes '?', so
// tests on such characters compare the UTF-16 strings themselves.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The menu in one line: [id text] for commands, - for separators,
// {text: ...} for submenus, * marking grayed and ! checked, (r first..last
// check) after a radio check.
std::string describe(const std::vector<TsMenuEntry>& entries) {
  // Submenus are rendered by recursion, each level starting with its own empty string, so the
  // blank between entries is not put after an opening brace's first item.
  std::string s;
  for (const TsMenuEntry& e : entries) {
    if (!s.empty()) s += " ";
    std::string marks = std::string(e.grayed ? "*" : "") + (e.checked ? "!" : "");
    if (e.kind == TsMenuEntry::kSeparator) {
      s += "-";
    } else if (e.kind == TsMenuEntry::kSubmenu) {
      s += "{" + marks + narrow(e.text) + ": " + describe(e.children) + "}";
    } else {
      char id[16];
      std::snprintf(id, sizeof id, "%X", e.id);
      s += "[" + std::string(id) + marks + " " + narrow(e.text) + "]";
    }
    // The radio check is shown on the entry after which it is made, the last command of its run.
    // For a, b, c with b marked it follows c and reads "(r 8001..8003 8002)": first id, last id,
    // checked id.
    if (e.radioCheck) {
      char r[48];
      std::snprintf(r, sizeof r, "(r %X..%X %X)", e.radioFirst, e.radioLast, e.radioCheck);
      s += r;
    }
  }
  return s;
}

// Takes the data by mutable reference because building the menu also writes to it: surplus radio
// marks are cleared in the blob. Tests that look at the flags afterwards rely on this having run
// first.
std::string build(TsMenuData& d, std::vector<TsMenuProblem>* problems = nullptr,
                  const std::u16string& name = u"") {
  return describe(tsMenuBuild(d, name, ascii, problems));
}

// Item INDEX's flags, or -1 when there is none.
long flagsOf(const TsMenuData& d, std::uint32_t index) {
  // The item index counts from 1, unlike the positions in table().
  TsMenuItem it;
  return d.item(index, &it) ? static_cast<long>(it.flags) : -1;
}

// Lists the values from the decoded table, in blob order. It runs to count() and not to the
// table's size, because the table has one closing entry more than there are items.
std::string values(const TsMenuData& d) {
  std::string s;
  for (std::uint32_t i = 0; i < d.count(); ++i)
    s += (i ? "," : "") + std::to_string(d.table()[i].value);
  return s;
}

// The table equals a fresh decode; with STATED, the blob's count is the
// items' count too.
void expectTableFresh(const TsMenuData& d, bool stated = true) {
  // Edits move bytes and must keep the table's offsets and values in step with them. Decoding the
  // edited bytes from scratch and comparing shows an entry that was left behind.
  EXPECT_EQ(d.table(), tsMenuDecodeTable(d.bytes().data(), d.bytes().size()));
  // The count sits in bytes 4 to 7, after the version, so a blob shorter than 8 bytes has none to
  // compare.
  if (stated && d.bytes().size() >= 8) {
    const std::uint8_t* p = d.bytes().data() + 4;
    // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted
    // by 24 would not fit an int. The other three fit.
    std::uint32_t stated = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    EXPECT_EQ(stated, d.count());
  }
}

// The two level-2 commands and the separator between them belong to File; Help returns to level 1
// and so closes the submenu.
const std::vector<It> kFileMenu = {
    {1, 0, "&File"}, {2, 1, "Open"}, {2, -1, ""}, {2, 2, "Close"}, {1, 3, "Help"}};
}  // namespace

// The same menu has to come out of all three layouts, so only the encoding differs between the
// passes.
TEST(TsMenuData, TheExampleInEveryVersion) {
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    std::vector<std::uint8_t> b = blob(version, kFileMenu);
    TsMenuData d(b.data(), b.size());
    EXPECT_EQ(d.version(), version);
    EXPECT_EQ(d.count(), 5u);
    EXPECT_EQ(values(d), "0,1,-1,2,3");
    // The closing table entry holds the end of the blob as its offset and 0 as its value, so the
    // end of the last item can be found like that of any other.
    EXPECT_EQ(d.table().back().offset, b.size());
    EXPECT_EQ(d.table().back().value, 0);
    std::vector<TsMenuProblem> problems;
    // A command's id is 0x8000 plus its value, printed in hex: value 2 gives 8002.
    EXPECT_EQ(build(d, &problems), "{&File: [8001 &Open] - [8002 &Close]} [8003 &Help]");
    EXPECT_TRUE(problems.empty());
  }
}

// Texts are served in order, each taking its first letter or digit that is still free. For "Save"
// and "Select", S goes to the first, so the second moves on to e. Explicit marks count as used
// before the search starts, which is why "Save" beside "&Stop" gets its a.
TEST(TsMenuData, AccessKeys) {
  struct Row {
    std::vector<std::u16string> texts;
    // False for an entry that takes no part, such as a separator.
    std::vector<bool> hasId;
    std::vector<std::u16string> expected;
  };
  const Row rows[] = {
      {{u"Save", u"Select"}, {true, true}, {u"&Save", u"S&elect"}},
      // Case does not matter; a digit counts.
      {{u"save", u"SAVE", u"1st"}, {true, true, true}, {u"&save", u"S&AVE", u"&1st"}},
      // A key already marked is used; a literal "&&" is no mark.
      {{u"Save", u"&Stop"}, {true, true}, {u"S&ave", u"&Stop"}},
      {{u"&Alpha", u"Apple"}, {true, true}, {u"&Alpha", u"A&pple"}},
      {{u"A&&B"}, {true}, {u"&A&&B"}},
      // The search stops at the accelerator text.
      {{u"S", u"S\tX"}, {true, true}, {u"&S", u"S\tX"}},
      // Separators take no part; punctuation is passed over.
      {{u"", u"-x"}, {false, true}, {u"", u"-&x"}},
      // Letters beyond ASCII, lower-cased the same everywhere.
      {{u"\u00c4b", u"\u00e4c"}, {true, true}, {u"&\u00c4b", u"\u00e4&c"}},
  };
  for (const Row& r : rows) {
    std::vector<std::u16string> t = r.texts;
    // The texts are changed in place, so the row's own list is copied first and stays available
    // for the failure message.
    tsMenuAssignAccessKeys(t, r.hasId);
    EXPECT_EQ(t, r.expected) << narrow(r.texts[0]);
  }
  // Keys are assigned after every append: a later explicit key does not
  // move the one given before.
  std::vector<It> items = {{1, 1, "Save"}, {1, 2, "&Stop"}};
  std::vector<std::uint8_t> b = blob(2, items);
  TsMenuData d(b.data(), b.size());
  // Both entries end up on S here, although the same two texts handed over together give "S&ave":
  // when "Save" is appended, "&Stop" is not there yet.
  EXPECT_EQ(build(d), "[8001 &Save] [8002 &Stop]");
}

// Flag 0x08 marks the checked command of a radio group. A group is a run of neighbouring commands
// on one level, ended by a separator, a submenu or the end of the menu. A run without a mark gets
// no radio check, as the lone b after the submenu shows.
TEST(TsMenuData, RadioRuns) {
  struct Row {
    const char* what;
    std::vector<It> items;
    const char* menu;
    // The flags as the blob holds them once the menu is built, in item order.
    std::vector<long> flagsAfter;
  };
  const Row rows[] = {
      {"three commands, the second marked",
       {{1, 1, "a"}, {1, 2, "b", 0x08}, {1, 3, "c"}},
       "[8001 &a] [8002 &b] [8003 &c](r 8001..8003 8002)",
       {0, 8, 0}},
      {"two marks: the first wins, the other loses it in the blob",
       {{1, 1, "a", 0x08}, {1, 2, "b"}, {1, 3, "c", 0x08}},
       "[8001 &a] [8002 &b] [8003 &c](r 8001..8003 8001)",
       {8, 0, 0}},
      {"a separator ends the run",
       {{1, 1, "a"}, {1, 2, "b", 0x08}, {1, -1, ""}, {1, 3, "c", 0x08}},
       "[8001 &a] [8002 &b](r 8001..8002 8002) - [8003 &c](r 8003..8003 8003)",
       {0, 8, 0, 8}},
      {"a submenu between ends the run",
       {{1, 1, "a", 0x08}, {1, 0, "s"}, {2, 5, "x"}, {1, 2, "b"}},
       "[8001 &a](r 8001..8001 8001) {&s: [8005 &x]} [8002 &b]",
       {8, 0, 0, 0}},
      {"flag 0x20 is a separator",
       {{1, 1, "a", 0x08}, {1, 7, "", 0x20}, {1, 2, "b"}},
       "[8001 &a](r 8001..8001 8001) - [8002 &b]",
       {8, 0x20, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::uint8_t> b = blob(2, r.items);
    TsMenuData d(b.data(), b.size());
    // Must come before the flags are read, because it is the build that removes the second mark of
    // a run.
    EXPECT_EQ(build(d), r.menu);
    for (std::size_t i = 0; i < r.flagsAfter.size(); ++i)
      EXPECT_EQ(flagsOf(d, static_cast<std::uint32_t>(i + 1)), r.flagsAfter[i]) << i + 1;
  }
}

// State 4 deletes an item; other states become its flags. In the first row, deleting item 2 takes
// items 2 to 5 with it, so the pair for item 7 is moved down by four and lands on item 3, the
// former c.
TEST(TsMenuData, ItemStates) {
  // 1 a, 2 sub, 3 x (in sub), 4 subsub, 5 y (in subsub), 6 b, 7 c
  const std::vector<It> base = {{1, 1, "a"}, {1, 0, "sub"}, {2, 5, "x"}, {2, 0, "subsub"},
                                {3, 6, "y"}, {1, 2, "b"},   {1, 3, "c"}};
  struct Row {
    const char* what;
    // A flat list of item and state by turns. BYINDEX decides whether the first of each two is an
    // index from 1 or an item's value. A last number without a partner is ignored.
    std::vector<std::int32_t> pairs;
    bool byIndex;
    const char* values;
    std::vector<long> flags;
  };
  const Row rows[] = {
      {"a submenu's delete takes its subtree; a later pair moves down",
       {2, 4, 7, 1},
       true,
       "1,2,3",
       {0, 0, 1}},
      {"a later pair inside the deleted range is dropped", {2, 4, 3, 1}, true, "1,2,3", {0, 0, 0}},
      {"an earlier index stays", {6, 4, 1, 2}, true, "1,0,5,0,6,3", {2, 0, 0, 0, 0, 0}},
      {"a command's delete takes only itself", {3, 4}, true, "1,0,0,6,2,3", {0, 0, 0, 0, 0, 0}},
      {"another state replaces the whole flags",
       {6, 0x23},
       true,
       "1,0,5,0,6,2,3",
       {0, 0, 0, 0, 0, 0x23, 0}},
      {"outside 1..count, odd last value",
       {0, 1, -1, 1, 8, 1, 99, 1, 1},
       true,
       "1,0,5,0,6,2,3",
       {0, 0, 0, 0, 0, 0, 0}},
      {"by value: values of 0 and below are ignored",
       {0, 4, -1, 4, 2, 1},
       false,
       "1,0,5,0,6,2,3",
       {0, 0, 0, 0, 0, 1, 0}},
      {"by value, unknown value", {77, 4}, false, "1,0,5,0,6,2,3", {0, 0, 0, 0, 0, 0, 0}},
      // Both pairs find item 6; applied last-found first, the first pair's
      // state is what stays.
      {"by value: reverse discovery order",
       {2, 1, 2, 2},
       false,
       "1,0,5,0,6,2,3",
       {0, 0, 0, 0, 0, 1, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::uint8_t> b = blob(2, base);
    TsMenuData d(b.data(), b.size());
    // The size counts numbers, not pairs.
    d.applyItemStates(r.pairs.data(), r.pairs.size(), r.byIndex);
    EXPECT_EQ(values(d), r.values);
    for (std::size_t i = 0; i < r.flags.size(); ++i)
      EXPECT_EQ(flagsOf(d, static_cast<std::uint32_t>(i + 1)), r.flags[i]) << i + 1;
    // Deletes shift the later items and lower the count, so both the table and the header are
    // checked after each row.
    expectTableFresh(d);
  }
}

// State 0x08 is handled apart from the others: it is added to the item's flags and taken from the
// command of the run that had it. Item 3 goes from 0x02 to 0x0A, item 2 loses its mark and item 1
// keeps 0x01.
TEST(TsMenuData, RadioMarkMovesAndVersionOneFlags) {
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    std::vector<std::uint8_t> b =
        blob(version, {{1, 1, "a", 0x01}, {1, 2, "b", 0x08}, {1, 3, "c", 0x02}});
    TsMenuData d(b.data(), b.size());
    std::int32_t pairs[] = {3, 0x08};
    d.applyItemStates(pairs, 2, true);
    EXPECT_EQ(flagsOf(d, 1), 0x01);
    EXPECT_EQ(flagsOf(d, 2), 0);
    EXPECT_EQ(flagsOf(d, 3), 0x0A);
    EXPECT_EQ(build(d), "[8001* &a] [8002 &b] [8003! &c](r 8001..8003 8003)");
    // A 32-bit state keeps its high bits in version 1 only.
    std::int32_t high[] = {1, 0x101};
    // Any other state replaces the flags and is cut to the field's width: 0x101 stays whole in 32
    // bits and becomes 0x01 in one byte.
    d.applyItemStates(high, 2, true);
    EXPECT_EQ(flagsOf(d, 1), version == 1 ? 0x101 : 0x01);
  }
}

// Command states go by value and reach every item with that value: the pair 1, 0x03 changes items
// 1 and 3. The radio mark is kept, so item 1 goes from 0x08 to 0x0B, while item 2 is cleared from
// 0x03 to 0. Value 9 matches nothing and the seventh number has no partner.
TEST(TsMenuData, CommandStates) {
  std::vector<std::uint8_t> b = blob(1, {{1, 1, "a", 0x08}, {1, 2, "b", 0x03}, {1, 1, "c"}});
  TsMenuData d(b.data(), b.size());
  std::int32_t pairs[] = {1, 0x03, 2, 0x00, 9, 0x01, 1};
  d.applyCommandStates(pairs, 7);
  EXPECT_EQ(flagsOf(d, 1), 0x0B);
  EXPECT_EQ(flagsOf(d, 2), 0x00);
  EXPECT_EQ(flagsOf(d, 3), 0x03);
}

// The inserted data is a whole blob with its own header, which must have the same version as the
// menu. Data that does not hold the items it states is refused as a whole, and the menu stays as
// it was.
TEST(TsMenuData, Inserts) {
  const std::vector<It> base = {{1, 0, "File"}, {2, 1, "Open"}, {1, 3, "Help"}};
  // A level-2 item, so placed right after File or before Open it becomes part of the File submenu.
  const std::vector<std::uint8_t> one = blob(2, {{2, 7, "New"}});
  struct Row {
    const char* what;
    std::vector<std::uint8_t> data;
    std::int32_t position;
    // 1 puts the items before the one found, any other number after it.
    int where;
    bool byIndex;
    // What insert returns: whether the menu was changed.
    bool changed;
    const char* values;
  };
  const Row rows[] = {
      {"where 1: before the item", one, 2, 1, true, true, "0,7,1,3"},
      {"other where: after the item, into the submenu", one, 1, 0, true, true, "0,7,1,3"},
      {"other where at the last item: at the end", one, 3, 2, true, true, "0,1,3,7"},
      {"by value", one, 1, 1, false, true, "0,7,1,3"},
      {"by value, no such item", one, 9, 1, false, false, "0,1,3"},
      {"position 0", one, 0, 1, true, false, "0,1,3"},
      {"position past the count", one, 4, 1, true, false, "0,1,3"},
      {"another version", blob(1, {{2, 7, "New"}}), 1, 1, true, false, "0,1,3"},
      {"a count its bytes cannot hold", blob(2, {{2, 7, "New"}}, 1000), 1, 1, true, false, "0,1,3"},
      {"a text without its NUL",
       {0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 7, 'N'},
       1,
       1,
       true,
       false,
       "0,1,3"},
      {"shorter than its header", {0, 0, 0, 2}, 1, 1, true, false, "0,1,3"},
      {"two items, bytes after them left out",
       [] {
         auto v = blob(2, {{2, 7, "a"}, {2, 8, "b"}});
         // These six bytes form a complete third item with value 9. The header still states two,
         // so 9 must not show up among the values.
         v.insert(v.end(), {1, 0, 9, 'z', 0, 0});
         return v;
       }(),
       2, 1, true, true, "0,7,8,1,3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::uint8_t> b = blob(2, base);
    TsMenuData d(b.data(), b.size());
    EXPECT_EQ(d.insert(r.data.data(), r.data.size(), r.position, r.where, r.byIndex), r.changed);
    EXPECT_EQ(values(d), r.values);
    // After an insert the header's count must have grown by the number of items taken over, and
    // the table must cover them.
    expectTableFresh(d);
  }
  std::vector<std::uint8_t> b = blob(2, base);
  TsMenuData d(b.data(), b.size());
  d.insert(one.data(), one.size(), 1, 0, true);
  // The new item is followed by Open on the same level, so it leads the submenu and does not end
  // it.
  EXPECT_EQ(build(d), "{&File: [8007 &New] [8001 &Open]} [8003 &Help]");
}

// The valid values end at 12287, which gives the id 0x8000 + 0x2FFF = AFFF. Values of -2 and 12288
// are left out of the menu and each adds a problem to the list.
TEST(TsMenuData, TextsAndInvalidValues) {
  std::vector<TsMenuProblem> problems;
  std::vector<std::uint8_t> b = blob(1, {{1, -2, "bad"},
                                         {1, 12288, "big"},
                                         {1, 12287, "last"},
                                         {1, 5, "%1$s of %s"},
                                         {1, 6, "100%"}});
  TsMenuData d(b.data(), b.size());
  // The object name contains "%s" itself. Each marker is replaced once and the inserted name is
  // not searched again, otherwise the replacement would never end. A '%' that starts no marker, as
  // in "100%", stays.
  EXPECT_EQ(build(d, &problems, u"Order %s"),
            "[AFFF &last] [8005 &Order %s of Order %s] [8006 &100%]");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].text, "Incorrect menu Id, or incorrect menu Id and flags combination.");
  EXPECT_EQ(problems[1].text, "Menu ID 12288 is greator than the maximum menu ID allowed: 12287");
  // Without an object name the markers stay.
  EXPECT_EQ(tsMenuReplaceObjectName(u"%1$s %s", u""), u"%1$s %s");
  EXPECT_EQ(tsMenuReplaceObjectName(u"a%1$sb%sc", u"N"), u"aNbNc");
}

// A text keeps at most 399 bytes. The cut must not split a four-byte character: 396 letters and an
// escape make 400 bytes, so the whole escape goes and 396 remain.
TEST(TsMenuData, TextCutAtACharacterBoundary) {
  struct Row {
    std::string text;
    std::size_t kept;
  };
  // A four-byte character: the lead byte 0x9B and three bytes after it. With fewer than three
  // bytes following, 0x9B counts as a single byte.
  const std::string escape = "\x9b\x41\x42\x43";
  const Row rows[] = {
      {std::string(399, 'a'), 399},
      {std::string(400, 'a'), 399},
      {std::string(396, 'a') + escape, 400 - 4},    // 400 bytes: the escape goes
      {std::string(395, 'a') + escape + "b", 399},  // the escape fits whole
      {std::string(398, 'a') + "\x9b\x41", 399},    // a lone 0x9B is one byte
  };
  for (const Row& r : rows) {
    std::vector<std::uint8_t> b = blob(2, {{1, 1, r.text}});
    TsMenuData d(b.data(), b.size());
    TsMenuItem it;
    ASSERT_TRUE(d.item(1, &it));
    EXPECT_EQ(it.text.size(), r.kept);
    EXPECT_EQ(it.text, r.text.substr(0, r.kept));
  }
}

// Broken blobs are read as far as their complete items go. The number of items comes from both the
// header and the bytes, whichever ends first, so a stated 0x7FFFFFFF over one item gives 1.
TEST(TsMenuData, HostileBlobs) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> data;
    std::uint32_t count;
    const char* menu;
  };
  std::vector<std::uint8_t> noNul = blob(2, {{1, 1, "a"}});
  noNul.resize(noNul.size() - 2);  // text's NUL and flags gone
  std::vector<std::uint8_t> partial = blob(2, {{1, 1, "a"}, {1, 2, "b"}});
  // Only the flags byte of the second item is missing, which is enough for the item not to count.
  partial.pop_back();
  const Row rows[] = {
      {"no blob", {}, 0, ""},
      {"version 0", blob(0, {{1, 1, "a"}}), 0, ""},
      {"version 4", blob(4, {{1, 1, "a"}}), 0, ""},
      {"a count far above the bytes", blob(2, {{1, 1, "a"}}, 0x7FFFFFFF), 1, "[8001 &a]"},
      {"count 0xFFFFFFFF", blob(1, {{1, 1, "a"}}, 0xFFFFFFFF), 1, "[8001 &a]"},
      {"a count below the items", blob(2, {{1, 1, "a"}, {1, 2, "b"}}, 1), 1, "[8001 &a]"},
      {"a text without NUL", noNul, 0, ""},
      {"the last item cut short", partial, 1, "[8001 &a]"},
      {"a negative top level", blob(2, {{-1, 1, "a"}, {1, 2, "b"}}), 2, ""},
      {"a deeper level with no submenu before it ends the menu",
       blob(2, {{1, 1, "a"}, {2, 2, "b"}, {1, 3, "c"}}), 3, "[8001 &a]"},
      {"a submenu opening a negative level", blob(1, {{1, 0, "s"}, {-5, 2, "b"}}), 2, "{&s: }"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TsMenuData d(r.data.data(), r.data.size());
    EXPECT_EQ(d.count(), r.count);
    // An item can be counted and still not be shown: the levels are judged only while the menu is
    // built, so a negative top level gives two items and an empty menu.
    EXPECT_EQ(build(d), r.menu);
    // Deletes item 1, then addresses the deleted item again and one that is not there. None of it
    // may upset the table, whatever the blob looked like.
    std::int32_t pairs[] = {1, 4, 1, 8, 5, 1};
    d.applyItemStates(pairs, 6, true);
    // The header is not compared here, since several of these blobs state a false count from the
    // start.
    expectTableFresh(d, false);
  }
}

// Each of the 120 items opens a submenu inside the one before, so the build would go 120 calls
// deep if it followed them all. It stops at 64 levels.
TEST(TsMenuData, DeepNestingIsBounded) {
  std::vector<It> items;
  for (int level = 1; level <= 120; ++level) items.push_back({level, 0, "s"});
  std::vector<std::uint8_t> b = blob(2, items);
  TsMenuData d(b.data(), b.size());
  std::vector<TsMenuEntry> menu = tsMenuBuild(d, u"", ascii, nullptr);
  int depth = 0;
  // Follows the first child down and counts the levels that have entries. The first entry exists
  // wherever the list is not empty, so front() is reached only then.
  for (const std::vector<TsMenuEntry>* m = &menu; !m->empty(); m = &m->front().children) ++depth;
  EXPECT_EQ(depth, 64);
}
