// The toolkit object: start-up, the messages printer, the guarded services
// with their reports, callbacks and offsets through the object, display and
// graphics-context services, and the flat binding with its list builders
// and value copies (both builds, over a fake screen).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ts_binding.h"
#include "ts_capture.h"
#include "ts_fake_device.h"
#include "ts_names.h"
#include "ts_test_classes.h"
#include "ts_toolkit.h"
#include "ts_widgets.h"

using namespace tstest;

namespace {

// The colour hook passes its number through as the pixel, and the index hook gives 0xC0 + index,
// so index 3 gives 0xC3. The last one returns no font set.
const TsrmDisplayHooks kHooks = {
    [] { return true; },
    [](std::uint32_t rgb, TsPixel* p) {
      *p = rgb;
      return true;
    },
    [](int index) { return static_cast<TsPixel>(0xC0 + index); },
    [](bool) { return static_cast<TsFontSetRec*>(nullptr); },
};

// The first start of the process, before any test: the font settings
// handed in, no toolkit object yet.
class FirstStart : public ::testing::Environment {
 public:
  void SetUp() override {
    // Two groups of five: the first ends up under the names with 80, the second under those with
    // 132. The texts have to be handed in before the start, since the start test shows that later
    // ones change nothing.
    const char* texts[10] = {"Courier", "0", "-12", "bold",   "NO",
                             "Lucida",  "0", "-9",  "normal", "YES"};
    TsSetToolkitFontSettings(texts);
    // Checks that nothing, such as a static initializer, has started the toolkit before the
    // settings were set.
    ASSERT_FALSE(TsToolkitExists());
    ASSERT_TRUE(TsToolkitStart());
  }
};
// A namespace-scope variable, so that its initializer registers the environment before the tests
// run. GoogleTest takes ownership of the object, and the variable itself is not used.
[[maybe_unused]] ::testing::Environment* const kFirstStart =
    ::testing::AddGlobalTestEnvironment(new FirstStart);

// Shared by the tests that need the toolkit object. The hooks are installed for each test and
// removed after it, and objects given to keep() are destroyed at the end.
class TsToolkitTest : public ::testing::Test {
 protected:
  // The toolkit already runs by now; starting it again has to answer true and leave the existing
  // object in place.
  static void SetUpTestSuite() { ASSERT_TRUE(TsToolkitStart()); }
  void SetUp() override { TsrmSetDisplayHooks(&kHooks); }
  void TearDown() override {
    TsrmSetDisplayHooks(nullptr);
    for (TsObjectRec* o : made_) o->destroy();
  }
  // Returns its argument, so a creation can be wrapped in place. The tests pass objects made
  // without a parent; children below them are not listed here.
  TsObjectRec* keep(TsObjectRec* o) {
    made_.push_back(o);
    return o;
  }
  std::vector<TsObjectRec*> made_;
};

// Looks an entry up in the resource database with the same quark in both name positions. A missing
// entry gives "(none)" and a null address an empty string, so a failed comparison tells the two
// apart. The text is built from the stored size, which therefore must not count a terminating NUL.
std::string dbText(const char* name) {
  TsQuark type;
  TsrmValue v{};
  if (!TsrmDataBase::instance().lookup(tsQuark(name), tsQuark(name), &type, &v)) return "(none)";
  return v.addr ? std::string(static_cast<const char*>(v.addr), v.size) : "";
}

TEST_F(TsToolkitTest, StartRunsOnceWithTheTenFontSettings) {
  // Kept to show that the second start below creates no new object.
  TsToolkit* first = tsToolkit;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(TsToolkitExists());
  EXPECT_EQ(dbText("fontName80"), "Courier");
  EXPECT_EQ(dbText("fontWeight80"), "bold");
  // "YES" is the tenth text, the last of the second group.
  EXPECT_EQ(dbText("fontItalic132"), "YES");
  // Differs from the first settings in its first entry, so a database that took these would answer
  // "Other" for fontName80.
  const char* later[10] = {"Other", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  TsSetToolkitFontSettings(later);
  EXPECT_TRUE(TsToolkitStart());
  EXPECT_EQ(tsToolkit, first);
  EXPECT_EQ(dbText("fontName80"), "Courier");
  EXPECT_EQ(tsToolkit->displayKind(), 4);
}

TEST_F(TsToolkitTest, PrintErrorBuildsOneRecordUntilANewline) {
  TsLogCapture capture;
  // No newline yet, so the text is held back and nothing is logged.
  tsToolkit->printError(3, "abc");
  tsToolkit->printError(1, "");  // an empty text flushes nothing
  EXPECT_TRUE(TsLogCapture::lines().empty());
  tsToolkit->printError(1, "def\n");
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  // Refers into the captured lines and is not valid after the clear() in the loop below.
  const TsLogLine& l = TsLogCapture::lines()[0];
  EXPECT_EQ(l.function, "TsToolkit::printError(int , int , ConstString )");
  EXPECT_EQ(l.file, "toolkit");
  EXPECT_EQ(l.flags, TsLogCapture::kErrorFlags);  // the first call's kind 3
  // The two pieces are joined, and the newline becomes "\r\n\t".
  EXPECT_EQ(l.text, "abcdef\r\n\t");

  struct Row {
    int kind, flags;
  };
  // Kinds 1 and 2 are logged as warnings and 4 as an error, as kind 3 was above.
  for (Row r : {Row{1, TsLogCapture::kWarningFlags}, Row{2, TsLogCapture::kWarningFlags},
                Row{4, TsLogCapture::kErrorFlags}}) {
    TsLogCapture::lines().clear();
    // A newline in the middle does not split the text: two lines in one call make one record, with
    // both newlines expanded.
    tsToolkit->printError(r.kind, "a\nb\n");
    ASSERT_EQ(TsLogCapture::lines().size(), 1u) << r.kind;
    EXPECT_EQ(TsLogCapture::lines()[0].flags, r.flags) << r.kind;
    EXPECT_EQ(TsLogCapture::lines()[0].text, "a\r\n\tb\r\n\t");
  }
}

// Each guarded service on an object of another kind: its report and answer.
TEST_F(TsToolkitTest, GuardedServicesRefuseOtherKinds) {
  // An object of the plain test class, which is neither tool bar, status bar, file nor clipboard
  // widget.
  TsObjectRec* plain = keep(make(testAClass, "plain", nullptr));
  TsLogCapture capture;
  EXPECT_EQ(tsToolkit->toolBarGetButtonState(plain, 1), 0);
  EXPECT_EQ(tsToolkit->statusBarGetText(plain, 1), nullptr);
  EXPECT_EQ(tsToolkit->showFileDialog(plain), 0);
  // Returns nothing, so its refusal shows only in the report.
  tsToolkit->clipboardTransfer(plain, 1, 6);
  EXPECT_EQ(tsToolkit->getSize(plain), 0u);
  EXPECT_EQ(tsToolkit->getError(plain), 0);
  // Silent ones.
  tsToolkit->textSetSelection(plain, 0, -1);
  EXPECT_EQ(tsToolkit->textIsMultiLine(plain), 0);
  tsToolkit->menuApplyItemStates(plain, 0, nullptr, 0, 1);
  tsToolkit->menuInsertData(plain, nullptr, 0, 0, 0, 0);
  tsToolkit->widgetNoOp(plain);

  // In the order of the calls above. The size check before the loop also proves that the silent
  // services logged nothing.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"TsToolkit::toolBarGetButtonState", "Non Toolbar widget passed"},
      {"TsToolkit::statusBarGetText", "Non statusbar widget passed"},
      {"TsToolkit::showFileDialog", "Non file widget passed"},
      {"TsToolkit::clipboardTransfer", "Non clipboard widget passed"},
      {"TsToolkit::getSize", "Non clipboard widget passed"},
      {"TsToolkit::getError", "Non clipboard widget passed"},
  };
  const auto& lines = TsLogCapture::lines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].function, expected[i].first);
    EXPECT_EQ(lines[i].text, expected[i].second);
    EXPECT_EQ(lines[i].file, "toolkit");
    EXPECT_EQ(lines[i].flags, TsLogCapture::kErrorFlags);
  }
}

TEST_F(TsToolkitTest, SubclassTestsWalkTheChain) {
  TsObjectRec* c = keep(make(testCClass, "c", nullptr));
  EXPECT_TRUE(tsToolkit->isSubclass(c, &testCClass));
  // A base class matches as well as the object's own class; the box class is not on this chain,
  // and a null class matches nothing.
  EXPECT_TRUE(tsToolkit->isSubclass(c, &testAClass));
  EXPECT_TRUE(tsToolkit->isSubclass(c, &tsObjectClassRec));
  EXPECT_FALSE(tsToolkit->isSubclass(c, &testBoxClass));
  EXPECT_FALSE(tsToolkit->isSubclass(c, nullptr));
  EXPECT_STREQ(tsToolkit->className(c), "TestCClassRec");
  EXPECT_STREQ(tsToolkit->objectName(c), "c");
  EXPECT_EQ(tsToolkit->objectClass(c), &testCClass);
}

// Writes the client data as a decimal number into the shared trace, so the trace shows which
// callbacks ran and in what order.
int countCall(TsObjectRec*, TsPointer client, TsPointer) {
  trace().push_back(std::to_string(reinterpret_cast<std::intptr_t>(client)));
  return 0;
}

TEST_F(TsToolkitTest, CallbacksLinkNewestFirstAndRemoveTheNewestEqual) {
  TsObjectRec* a = keep(make(testAClass, "a", nullptr));
  trace().clear();
  TsCallbackList* list = tsToolkit->addCallback(a, "activateCallback", countCall, (TsPointer)1);
  ASSERT_NE(list, nullptr);
  // An equal callback is not merged but added again, and the address of the list stays the same
  // however many entries it has.
  EXPECT_EQ(tsToolkit->addCallback(a, "activateCallback", countCall, (TsPointer)1), list);
  EXPECT_EQ(tsToolkit->addCallback(a, "activateCallback", countCall, (TsPointer)2), list);
  tsCallAll(*list, nullptr);
  // Newest first: the 2 was added last and runs first, then the two equal entries.
  EXPECT_EQ(trace(), (std::vector<std::string>{"2", "1", "1"}));
  // One call takes out one entry, so the two equal ones need two calls and the third finds
  // nothing. The entry with 2 does not match and stays.
  EXPECT_TRUE(tsToolkit->removeCallback(a, "activateCallback", countCall, (TsPointer)1));
  EXPECT_TRUE(tsToolkit->removeCallback(a, "activateCallback", countCall, (TsPointer)1));
  EXPECT_FALSE(tsToolkit->removeCallback(a, "activateCallback", countCall, (TsPointer)1));

  TsLogCapture capture;
  // A name that is no callback resource answers null or false, with one report per call.
  EXPECT_EQ(tsToolkit->addCallback(a, "noSuchCallback", countCall, nullptr), nullptr);
  EXPECT_FALSE(tsToolkit->removeCallback(a, "noSuchCallback", countCall, nullptr));
  EXPECT_EQ(TsLogCapture::lines().size(), 2u);
}

// The test compares its address and does not run a conversion, so it fills in no result.
Boolean toTestType(void*, const TsrmValue*, const Cardinal*, const TsrmValue*, TsrmValue*,
                   TsPointer*) {
  return 1;
}

TEST_F(TsToolkitTest, AddConverterReplacesTheEntryAndItsCache) {
  // The last argument turns caching on; the second call passes 0 and turns it off.
  tsToolkit->addConverter("String", "QvTestType", toTestType, nullptr, 0, 1);
  TsrmConverter* c = typeBase().lookup(tsQuark("String"), tsQuark("QvTestType"));
  EXPECT_EQ(c->procedure(), toTestType);
  EXPECT_TRUE(c->caching());
  tsToolkit->addConverter("String", "QvTestType", toTestType, nullptr, 0, 0);
  // The entry is changed in place, so a pointer obtained before the second call remains good.
  EXPECT_EQ(typeBase().lookup(tsQuark("String"), tsQuark("QvTestType")), c);
  EXPECT_FALSE(c->caching());
}

TEST_F(TsToolkitTest, TranslateToShellStopsAfterTheShell) {
  // The 1000s would show up in the sums if the walk went on past the shell.
  TsObjectRec* outer = keep(make(testBoxClass, "outer", nullptr, {{TsN_x, 1000}, {TsN_y, 1000}}));
  TsObjectRec* shell =
      make(testShellClass, "shell", outer, {{TsN_x, 10}, {TsN_y, 20}, {TsN_borderWidth, 1}});
  TsObjectRec* box = make(testBoxClass, "box", shell, {{TsN_x, 3}, {TsN_y, 4}});
  int x = -1, y = -1;
  // The return value is y: 6 in the box, 4 for the box, 20 for the shell and 1 for its border, 31
  // in all. x is 19 in the same way.
  EXPECT_EQ(tsToolkit->translateToShell(box, 5, 6, &x, &y), 6 + 4 + 20 + 1);
  EXPECT_EQ(x, 5 + 3 + 10 + 1);
  // The pointers are outputs only: x still holds 19 from the call above, yet the result is 10 + 1.
  EXPECT_EQ(TsTranslateToShell(shell, &x, &y), 21);
  EXPECT_EQ(x, 11);
  // Both outputs may be null; y is still returned, here 0 + 4 + 20 + 1.
  EXPECT_EQ(tsToolkit->translateToShell(box, 0, 0, nullptr, nullptr), 25);
}

// ---- Display and graphics-context services ----
TEST_F(TsToolkitTest, DisplayQueriesReadTheDisplayRecord) {
  FakeDevice device;
  device.capability = 0;
  FakeScreen screen(device);
  // Has to come before initialize(), since it checks the answer of a display that is not set up.
  EXPECT_EQ(tsToolkit->maxDimension(), 0);  // not initialised yet
  TsDisplay::instance().initialize();
  EXPECT_EQ(tsToolkit->maxDimension(), 2147483647);
  EXPECT_EQ(tsToolkit->displayFixedCount(), 128);
  EXPECT_EQ(tsToolkit->displayPrivateData(), nullptr);
  // Compares two truth values, so it holds for a display with two colours as well as for one with
  // more.
  EXPECT_EQ(tsToolkit->isMonochrome() != 0, tsToolkit->displayColorCount() == 2);
  const TsPixel* named = tsToolkit->namedColorTable();
  // black red green yellow blue magenta cyan white gray; the index modulo 9,
  // a negative one counted from the end.
  for (int index : {0, 3, 8, 9, 12, -1, -9, -10})
    EXPECT_EQ(tsToolkit->namedColorPixel(index), named[((index % 9) + 9) % 9]) << index;
  EXPECT_EQ(named[7], TsDisplay::instance().values().white);
  TsDisplayValues copy;
  // A byte that the copy left out would keep 0xAB and make the comparison fail.
  std::memset(&copy, 0xAB, sizeof copy);
  tsToolkit->copyDisplayValues(&copy);
  EXPECT_EQ(std::memcmp(&copy, &TsDisplay::instance().values(), sizeof copy), 0);

  TsPixel red = tsToolkit->allocColor(0xFF0000);
  // Red moves from the high byte to the low one, and queryColor has to turn it back.
  EXPECT_EQ(red, 0x0000FFu);  // a static display's pixel is the Windows colour
  EXPECT_EQ(tsToolkit->queryColor(red), 0xFF0000u);
}

TEST_F(TsToolkitTest, GraphicsContextSettersSetTheirMaskBits) {
  TsGCRec* gc = tsToolkit->createGC(0, nullptr);
  // One setter call, the mask bits it has to add, and a check of the values read back.
  struct Row {
    std::function<void()> set;
    std::uint32_t bits;
    std::function<bool(const TsGCValues&)> check;
  };
  // Made up from a number; the test compares the address and does not follow it.
  TsFontSetRec* font = reinterpret_cast<TsFontSetRec*>(0x1234);
  // A setter for several values owns several bits: the line attributes have 0x8, 0x10, 0x20 and
  // 0x40, together 0x78, and the clip origin has 0x200000 and 0x400000.
  const std::vector<Row> rows = {
      {[&] { tsToolkit->setGCFunction(gc, 6); }, 0x1, [](auto& v) { return v.function == 6; }},
      {[&] { tsToolkit->setGCForeground(gc, 0x11); }, 0x2,
       [](auto& v) { return v.foreground == 0x11; }},
      {[&] { tsToolkit->setGCFillColor(gc, 0x22); }, 0x80,
       [](auto& v) { return v.fillColor == 0x22; }},
      {[&] { tsToolkit->setGCBackground(gc, 0x33); }, 0x4,
       [](auto& v) { return v.background == 0x33; }},
      {[&] { tsToolkit->setGCLineAttributes(gc, 3, 1, 2, 1); }, 0x78,
       [](auto& v) {
         return v.lineWidth == 3 && v.lineStyle == 1 && v.capStyle == 2 && v.joinStyle == 1;
       }},
      {[&] { tsToolkit->setGCFillStyle(gc, 4); }, 0x100, [](auto& v) { return v.fillStyle == 4; }},
      {[&] { tsToolkit->setGCFillRule(gc, 1); }, 0x200, [](auto& v) { return v.fillRule == 1; }},
      {[&] { tsToolkit->setGCExtraValue(gc, 9); }, 0x10000,
       [](auto& v) { return v.value10000 == 9; }},
      {[&] { tsToolkit->setGCFirstPattern(gc, 5); }, 0x400,
       [](auto& v) { return v.pattern1 == 5; }},
      {[&] { tsToolkit->setGCSecondPattern(gc, 7); }, 0x800,
       [](auto& v) { return v.pattern2 == 7; }},
      {[&] { tsToolkit->setGCFurtherValues(gc, 1, 2); }, 0x3000,
       [](auto& v) { return v.value1000 == 1 && v.value2000 == 2; }},
      {[&] { tsToolkit->setGCFontSet(gc, font); }, 0x4000,
       [&](auto& v) { return v.fontSet == font; }},
      {[&] { tsToolkit->setGCClipRegion(gc, font); }, 0x800000,
       [&](auto& v) { return v.clipRegion == static_cast<void*>(font); }},
      {[&] { tsToolkit->setGCClipOrigin(gc, -3, 4); }, 0x600000,
       [](auto& v) { return v.clipX == -3 && v.clipY == 4; }},
  };
  // The setters work on one context, so the expected mask grows from row to row: 0x1, then 0x3,
  // then 0x83. A setter that cleared an earlier bit or set a foreign one fails at its row.
  std::uint32_t all = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].set();
    all |= rows[i].bits;
    // Starts at zero, so the bits compared below are those getGCValues reported.
    std::uint32_t mask = 0;
    TsGCValues values{};
    tsToolkit->getGCValues(gc, &mask, &values);
    EXPECT_EQ(mask, all) << i;
    EXPECT_TRUE(rows[i].check(values)) << i;
  }
  tsToolkit->freeGC(gc);
  // Freeing a null context must be harmless.
  tsToolkit->freeGC(nullptr);
}

TEST_F(TsToolkitTest, FontDescriptionsAreCopies) {
  TsFontSpecRec spec{-12, 0, 400, 0, kTsPitchVariable, kTsFamilySwiss, -1, "Arial"};
  TsFontSetRec* font = tsToolkit->createFontSet(&spec);
  TsFontDescription* d = tsToolkit->fontSetDescription(font);
  ASSERT_NE(d, nullptr);
  // The caller gets a block of its own with the same bytes and gives it back through
  // freeFontDescription, apart from the font set.
  EXPECT_NE(d, &font->description());
  EXPECT_EQ(std::memcmp(d, &font->description(), sizeof *d), 0);
  // Fixes the size of the description at compile time; adding a field breaks the build here.
  static_assert(sizeof *d == 96);
  tsToolkit->freeFontDescription(d);
  // Filled with 9 so that the zeros checked below must have been written by the call.
  TsTextBox box{9, 9, 9, 9};
  tsToolkit->textExtents(font, "", 123, &box);
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 0);
  tsToolkit->freeFontSet(font);
  tsToolkit->freeFontSet(nullptr);
}

TEST_F(TsToolkitTest, ImagesThroughTheToolkit) {
  // One byte per pixel, an index into the two colours: (0, 0) is 0 and (1, 0) is 1.
  const unsigned char bits[4] = {0, 1, 1, 0};
  const TsPixel colors[2] = {0x000000, 0xFFFFFF};
  TsImageRec* image = tsToolkit->createImage(2, 2, 8, bits, 4, colors, 2, -1);
  ASSERT_NE(image, nullptr);
  TsPixel first = tsToolkit->imageGetPixel(image, 0, 0);
  // Pixels are compared with one another and not with fixed numbers, so the test does not depend
  // on how the display encodes a colour.
  EXPECT_NE(tsToolkit->imageGetPixel(image, 1, 0), first);
  tsToolkit->imagePutPixel(image, 1, 0, first);
  EXPECT_EQ(tsToolkit->imageGetPixel(image, 1, 0), first);
  EXPECT_EQ(tsToolkit->getImageNoOp(1, 2, 3, 4, 5), 0);
  EXPECT_EQ(tsToolkit->imageNoOp(1, 2, 3, 4, 5), 0);
  tsToolkit->destroyImage(image);
  tsToolkit->destroyImage(nullptr);
}

// ---- The flat binding ----
TEST_F(TsToolkitTest, BindingNamesFollowTheToolkitsOrder) {
  // The included text has to expand to a string expression, because it becomes the constructor's
  // argument. The directive needs a line of its own.
  std::istringstream in(
#include "ts_binding_names.inc"
  );
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) expected.push_back(line);
  // Stops here if the list was not read in full, before the long comparison.
  ASSERT_EQ(expected.size(), 230u);
  std::vector<std::string> actual(kTsBindingNames, kTsBindingNames + kTsBindingCount);
  // Compares position by position, so a name in the wrong place fails just as a missing one does.
  EXPECT_EQ(actual, expected);
}

TEST_F(TsToolkitTest, VariadicPairsBecomeOneList) {
  // The values are written as TsArgVal because variadic arguments are not converted to the type
  // the callee reads. A null name ends the list.
  TsObjectRec* c = keep(TsVaCreateWidget("c", &testCClass, nullptr, TsN_mode, TsArgVal{8},
                                         TsN_boxWidth, TsArgVal{40}, nullptr));
  auto* rec = static_cast<TestCRec*>(c);
  EXPECT_EQ(rec->mode, 8);
  EXPECT_EQ(rec->boxWidth, 40u);
  TsVaSetValues(c, nullptr);  // no pairs: an empty list
  EXPECT_EQ(rec->mode, 8);
  TsVaSetValues(c, TsN_mode, TsArgVal{10}, TsN_boxWidth, TsArgVal{20}, nullptr);
  EXPECT_EQ(rec->mode, 10);
  EXPECT_EQ(rec->boxWidth, 20u);
  // The values passed are addresses here, so the variables must be as wide as the fields written
  // to them: a signed 32-bit mode and an unsigned 32-bit width.
  std::int32_t mode = 0;
  std::uint32_t width = 0;
  TsVaGetValues(c, TsN_mode, reinterpret_cast<TsArgVal>(&mode), TsN_boxWidth,
                reinterpret_cast<TsArgVal>(&width), nullptr);
  EXPECT_EQ(mode, 10);
  EXPECT_EQ(width, 20u);

  TsObjectRec* box = keep(make(testBoxClass, "box", nullptr));
  TsArg args[] = {{TsN_mode, 2}};
  TsObjectRec* child = TsCreateManagedWidget("child", &testCClass, box, args, 1);
  ASSERT_NE(child, nullptr);
  // Being managed comes from the creation call itself; the test makes no separate call for it.
  EXPECT_TRUE(TsIsManaged(child));
  EXPECT_EQ(static_cast<TestCRec*>(child)->mode, 2);
  TsObjectRec* other = TsVaCreateManagedWidget("other", &testCClass, box, nullptr);
  EXPECT_TRUE(TsIsManaged(other));
}

TEST(TsBindingValues, CopiesAndFrees) {
  EXPECT_EQ(TsDupString(nullptr), nullptr);
  // An empty text is still copied into a block of its own; null is what stays null.
  char* empty = TsDupString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  TsFreeString(empty);
  const char* text = "text";
  char* copy = TsDupString(text);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  TsFreeString(copy);
  TsFreeString(nullptr);

  std::int32_t values[4] = {1, 2, 3, 4};
  // The count decides: 3 of the 4 values are copied.
  TsLongArrayValue a = TsDupLongArray({3, values});
  EXPECT_EQ(a.count, 3u);
  ASSERT_NE(a.values, values);
  EXPECT_EQ(std::vector<std::int32_t>(a.values, a.values + 3),
            (std::vector<std::int32_t>{1, 2, 3}));
  // Takes the address of the record because it also resets count and pointer, so no dangling
  // pointer stays behind.
  TsFreeLongArray(&a);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.values, nullptr);
  TsLongArrayValue none = TsDupLongArray({0, values});
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.values, nullptr);
  // A record without values is left as it is, so its count of 5 is not reset.
  TsLongArrayValue kept{5, nullptr};
  TsFreeLongArray(&kept);
  EXPECT_EQ(kept.count, 5u);

  unsigned char bytes[3] = {9, 8, 7};
  TsVoidValue v = TsDupVoidValue({3, bytes});
  ASSERT_NE(v.data, bytes);
  EXPECT_EQ(std::memcmp(v.data, bytes, 3), 0);
  TsFreeVoidValue(&v);
  EXPECT_EQ(v.size, 0u);
  EXPECT_EQ(v.data, nullptr);
  // Size 0 gives a null pointer even when the source pointer is not null.
  EXPECT_EQ(TsDupVoidValue({0, bytes}).data, nullptr);
}

// The flat binding's copy and the widgets' own copy (runtime allocator)
// read a text alike: null stays null, anything else is copied as it is.
TEST(TsBindingValues, BothStringCopiesAgree) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "text", "a\nb"}) {
    // Names the text in a failure message, since the loop runs the same checks on each.
    SCOPED_TRACE(text ? text : "(null)");
    char* flat = TsDupString(text);
    char* own = tsDupString(text);
    // Null has to agree first; the string comparisons then run for real texts.
    ASSERT_EQ(flat == nullptr, text == nullptr);
    ASSERT_EQ(own == nullptr, text == nullptr);
    if (text) {
      EXPECT_STREQ(flat, text);
      EXPECT_STREQ(own, text);
      EXPECT_NE(own, text);
    }
    // Each copy goes back through the free function of its own pair, and the null case passes null
    // to both.
    TsFreeString(flat);
    tsFreeString(own);
  }
}

}  // namespace
