// The tool bar's lists: positions and buttons from images and texts, the
// validation reports, the state entries and the state conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_toollist.h"

namespace {
// The n entries are empty strings, so they set how many positions there are without making one a
// button; that is left to the bitmaps. With {true, false, true} and texts(3), positions 0 and 2
// become buttons and position 1 a separator.
std::vector<std::string> texts(std::size_t n) { return std::vector<std::string>(n); }

// Joins method and text with a space and keeps the order of reporting, so one comparison checks
// the number, the order and the wording of the reports.
std::vector<std::string> reported(const std::vector<TsToolProblem>& problems) {
  std::vector<std::string> out;
  for (const TsToolProblem& p : problems) out.push_back(std::string(p.method) + " " + p.text);
  return out;
}
}  // namespace

TEST(ToolListTest, ANullImageBetweenTwoGivesASeparator) {
  TsToolLists l;
  std::vector<TsToolProblem> problems;
  std::int32_t commands[] = {7, 9};
  // Command values are dealt out to buttons, not to positions: two values are the right count for
  // these three positions, because the separator takes none.
  l.assign({true, false, true}, texts(3), commands, 2, nullptr, 0, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(l.invalid());
  EXPECT_FALSE(l.textMode());
  ASSERT_EQ(l.positionCount(), 3u);
  EXPECT_EQ(l.buttonCount(), 2u);
  EXPECT_EQ(l.positions()[0].button, 1u);
  EXPECT_EQ(l.positions()[1].button, 0u);  // separator
  EXPECT_EQ(l.positions()[2].button, 2u);
  // The stored id is the command value plus 0x8000, so 7 becomes 0x8007. The second value, 9,
  // lands on position 2, past the separator.
  EXPECT_EQ(l.positions()[0].commandId, 0x8007u);
  EXPECT_EQ(l.positions()[2].commandId, 0x8009u);
  // Button numbers count from 1 and positions from 0. Button 2 is at position 2 here because the
  // separator at position 1 has no number. Separators are stored with button 0, yet asking for 0
  // gives -1 and not the place of the separator.
  EXPECT_EQ(l.positionOf(2), 2);
  EXPECT_EQ(l.positionOf(3), -1);
  EXPECT_EQ(l.positionOf(0), -1);
}

TEST(ToolListTest, TextsOnlyAreInTextModeAndAnEmptyTextIsASeparator) {
  TsToolLists l;
  std::vector<TsToolProblem> problems;
  std::int32_t commands[] = {1, 2};
  // With no images the texts alone set the positions. The empty one in the middle becomes the
  // separator, so "Clear" is button 2 and two commands suffice.
  l.assign({}, {"Fill in", "", "Clear"}, commands, 2, nullptr, 0, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(l.textMode());
  EXPECT_EQ(l.positions()[1].button, 0u);
  EXPECT_TRUE(l.positions()[2].text);
  EXPECT_FALSE(l.positions()[2].bitmap);
  EXPECT_EQ(l.positions()[2].button, 2u);
}

TEST(ToolListTest, MoreTextsThanImagesExtendThePositions) {
  TsToolLists l;
  std::int32_t commands[] = {1, 2, 3};
  // Position 0 is a button through its image although its text is empty; positions 1 and 2 are
  // buttons through their texts, so three commands fit. The problem list may be null, and
  // invalid() still tells the outcome.
  l.assign({true}, {"", "b", "c"}, commands, 3, nullptr, 0, nullptr);
  EXPECT_FALSE(l.invalid());
  EXPECT_EQ(l.positionCount(), 3u);
  EXPECT_EQ(l.buttonCount(), 3u);
  EXPECT_FALSE(l.textMode());  // one image is enough to leave text mode
}

TEST(ToolListTest, TypePairsMakeCheckButtons) {
  TsToolLists l;
  std::int32_t commands[] = {1, 2, 3};
  // Button 2 twice (the first pair counts); numbers 0 and 9 name no button.
  std::int32_t types[] = {2, 1, 2, 0, 0, 1, 9, 1};
  // The 8 counts single values, not pairs. The list reads (2,1), (2,0), (0,1), (9,1), and the
  // pairs that name no button are skipped without making the lists invalid.
  l.assign({true, false, true, true}, texts(4), commands, 3, types, 8, nullptr);
  EXPECT_FALSE(l.invalid());
  EXPECT_EQ(l.positions()[0].type, 0);
  EXPECT_EQ(l.positions()[2].type, tstool::kCheckType);  // button 2 after the separator
  EXPECT_EQ(l.positions()[3].type, 0);
}

TEST(ToolListTest, ValidationReports) {
  std::int32_t two[] = {1, 2};
  std::int32_t three[] = {1, 2, 3};
  // The limit itself is accepted: 0x3000 is reported and 0x2FFF is not, so this list gives one
  // report.
  std::int32_t large[] = {0x3000, 0x2FFF};
  std::int32_t bothLarge[] = {0x3000, -1};
  std::int32_t oddTypes[] = {1, 1, 2};
  struct Case {
    const char* name;
    std::vector<bool> bitmaps;
    std::size_t textCount;
    const std::int32_t* commands;
    std::size_t commandCount;
    const std::int32_t* types;
    std::size_t typeCount;
    // The reports expected, in order. An empty bar ends the checks at once: its row also passes an
    // odd type list, which goes unreported. The other checks don't stop one another, as the last
    // row shows: two positions with one button against two commands, then two ids too large, then
    // the odd type list.
    std::vector<std::string> expected;
  } cases[] = {
      {"empty", {}, 0, three, 3, oddTypes, 3,
       {"Initialize() Not allowed to create an empty toolbar"}},
      {"three values, two buttons", {true, false, true}, 3, three, 3, nullptr, 0,
       {"Initialize() incorrect number of entries in commandlist"}},
      {"no values", {true}, 0, nullptr, 0, nullptr, 0,
       {"Initialize() incorrect number of entries in commandlist"}},
      {"above 0x2FFF", {true, true}, 0, large, 2, nullptr, 0,
       {"Initialize() Command-ID too large"}},
      {"one report per value, negative too", {true, true}, 0, bothLarge, 2, nullptr, 0,
       {"Initialize() Command-ID too large", "Initialize() Command-ID too large"}},
      {"odd type list", {true, true}, 0, two, 2, oddTypes, 3,
       {"Initialize() odd number of entries in typeList"}},
      {"all of them", {true}, 2, bothLarge, 2, oddTypes, 3,
       {"Initialize() incorrect number of entries in commandlist",
        "Initialize() Command-ID too large", "Initialize() Command-ID too large",
        "Initialize() odd number of entries in typeList"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsToolLists l;
    std::vector<TsToolProblem> problems;
    l.assign(c.bitmaps, texts(c.textCount), c.commands, c.commandCount, c.types, c.typeCount,
             &problems);
    EXPECT_EQ(reported(problems), c.expected);
    // Whichever check reported, the lists end up marked invalid.
    EXPECT_TRUE(l.invalid());
  }
}

TEST(ToolListTest, StringArraySplitsWithinItsLength) {
  struct Case {
    // The rows give the length explicitly, since a string built from the literal alone would stop
    // at the first NUL.
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {std::string("Fill in\0\0Clear\0", 15), {"Fill in", "", "Clear"}},
      {std::string("a\0b", 3), {"a", "b"}},  // the last NUL missing
      {std::string("\0", 1), {""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<char> data(c.bytes.begin(), c.bytes.end());
    // A NUL ends a text and doesn't start another, so the 15 bytes of the first row give three
    // texts and not four. The row without bytes passes length 0 and gives no text at all.
    EXPECT_EQ(tsToolSplitStrings(data.data(), data.size()), c.expected) << c.bytes;
  }
  // A null pointer gives an empty list even when the length says 12.
  EXPECT_TRUE(tsToolSplitStrings(nullptr, 12).empty());
}

TEST(ToolListTest, CommandStateToButtonState) {
  struct Case {
    std::uint32_t command, button;
  } cases[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {0xFC, 1}};
  // Bit 0 has opposite senses on the two sides, set for disabled in a command state and for
  // enabled in a button state, so it is inverted. Bit 1, checked, passes through and higher bits
  // are dropped: 0xFC has both low bits clear and gives 1.
  for (const Case& c : cases) EXPECT_EQ(tsToolButtonStateOf(c.command), c.button) << c.command;
}

TEST(ToolListTest, ButtonStateOnTheNativeLook) {
  struct Case {
    TsToolLook before;
    std::uint32_t state;
    std::uint32_t after;
    bool pressed;
  } cases[] = {
      {{}, 0, 0, false},
      {{false, true, true, true}, 0, 0, false},    // disabling drops pressed, checked, indeterminate
      {{true, true, false, true}, 1, 1, false},    // enabling drops checked
      {{true, false, false, false}, 3, 3, false},  // checked and enabled
      {{false, false, true, false}, 2, 2, false},  // checked and disabled
      {{false, false, true, false}, 1, 1, true},   // enabling keeps pressed
  };
  for (const Case& c : cases) {
    TsToolLook look = tsToolApplyState(c.before, c.state);
    // Reading the state back from the look must return what was applied, whatever the look was
    // before.
    EXPECT_EQ(tsToolStateOf(look), c.after) << c.state;
    EXPECT_EQ(look.pressed, c.pressed) << c.state;
    // Indeterminate must be gone once bit 0 is clear. For an enabled button this line demands
    // nothing.
    EXPECT_FALSE(look.indeterminate && !(c.state & 1));
  }
}

TEST(ToolListTest, StateEntriesReplaceAndApplyOnce) {
  TsToolStates s;
  std::vector<TsToolProblem> problems;
  std::int32_t pairs[] = {1, 0, 2, 3, 1, 1, 0, 2};
  // The pairs are (1,0), (2,3), (1,1), (0,2) for a bar of two buttons. The later state of button 1
  // goes into its old slot, which keeps the entry order 1, 2, 0.
  EXPECT_TRUE(s.updateAll(pairs, 8, 2, &problems));
  EXPECT_TRUE(problems.empty());
  // Button 1's newer state takes its place; button 0 is kept but not applied.
  EXPECT_EQ(s.entries(), (std::vector<TsToolStateEntry>{{1, 1, false}, {2, 3, false}, {0, 2, false}}));
  EXPECT_EQ(s.stateOf(2), 3u);
  // A button without an entry counts as enabled and unchecked, state 1.
  EXPECT_EQ(s.stateOf(5), 1u);
  EXPECT_TRUE(s.hasPending());
  EXPECT_EQ(s.takePending(), (std::vector<TsToolStateEntry>{{1, 1, false}, {2, 3, false}}));
  EXPECT_FALSE(s.hasPending());
  EXPECT_TRUE(s.takePending().empty());
  EXPECT_EQ(s.entries().size(), 3u);  // applied entries stay
  // A new state for a button that was already applied makes its entry pending again, and that
  // entry alone is handed out.
  EXPECT_TRUE(s.update(2, 0, 2, &problems));
  EXPECT_EQ(s.takePending(), (std::vector<TsToolStateEntry>{{2, 0, false}}));
}

TEST(ToolListTest, StateEntryReports) {
  TsToolStates s;
  std::vector<TsToolProblem> problems;
  std::int32_t odd[] = {1, 1, 2};
  // An odd count refuses the whole list: the complete pair (1,1) at its front isn't stored either,
  // as the entries at the end show.
  EXPECT_FALSE(s.updateAll(odd, 3, 2, &problems));
  EXPECT_FALSE(s.update(3, 1, 2, &problems));
  std::int32_t mixed[] = {-1, 1, 2, 0};  // -1 is far beyond the bar
  // A bad index costs just its own pair. The report is made, (2,0) is still stored and the call
  // returns true.
  EXPECT_TRUE(s.updateAll(mixed, 4, 2, &problems));
  EXPECT_EQ(reported(problems),
            (std::vector<std::string>{"updateStateEntries() odd number of entries in stateList",
                                      "updateStateEntry() Button index out of range",
                                      "updateStateEntry() Button index out of range"}));
  EXPECT_EQ(s.entries(), (std::vector<TsToolStateEntry>{{2, 0, false}}));
}

TEST(ToolListTest, CommandStatesGoToTheFirstButtonOfTheirValue) {
  TsToolLists l;
  std::int32_t commands[] = {5, 6, 5};
  l.assign({true, true, true}, texts(0), commands, 3, nullptr, 0, nullptr);
  TsToolStates s;
  std::int32_t disable5[] = {5, 1};
  // Value 5 belongs to buttons 1 and 3, and button 1 gets the entry. The command state 1 is stored
  // converted, as button state 0.
  EXPECT_TRUE(s.applyCommandStates(disable5, 2, l, nullptr));
  EXPECT_EQ(s.entries(), (std::vector<TsToolStateEntry>{{1, 0, false}}));
  std::int32_t check6[] = {6, 2, 7, 1, 6};  // 7 matches nothing; the odd last value is ignored
  // One match is enough for true. Command state 2 becomes button state 3, checked and enabled.
  EXPECT_TRUE(s.applyCommandStates(check6, 5, l, nullptr));
  EXPECT_EQ(s.stateOf(2), 3u);
  std::int32_t none[] = {8, 1};
  EXPECT_FALSE(s.applyCommandStates(none, 2, l, nullptr));
  // Unmatched values leave no entry behind, so just buttons 1 and 2 are listed.
  EXPECT_EQ(s.entries().size(), 2u);
}
