// Window objects through request frames: CreateObject, ChangeObject and
// GetObject handled by the display manager's own handlers on the real
// toolkit's widgets; the argument lists the toolkit is given, the replies
// on the wire, and what hostile requests leave behind.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "dm_accel.h"
#include "dm_class.h"
#include "dm_harness.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "ds_lhash.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_fontset.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;     // the process of the tests
constexpr std::uint32_t kMain = 1;  // its main window

// The toolkit calls, one line each: "create: name=value ...", texts by
// their characters.
std::vector<std::string>* g_calls = nullptr;
std::vector<TsArg> g_last;  // the arguments of the last toolkit call
const std::set<std::string> kTextResources = {"label",    "text",    "string",   "title",
                                              "iconName", "toolTip", "dragNames"};
void record(const char* operation, const TsArg* args, int count) {
  g_last.assign(args, args + count);
  if (!g_calls) return;
  std::string line = std::string(operation) + ":";
  for (int i = 0; i < count; ++i) {
    line += " " + std::string(args[i].name) + "=";
    if (kTextResources.count(args[i].name))
      line += args[i].value ? reinterpret_cast<const char*>(args[i].value) : "(null)";
    else
      line += std::to_string(static_cast<long long>(args[i].value));
  }
  g_calls->push_back(line);
}

class DmWinObjTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallTemplateAndAccelProcs();
    g_calls = &calls;
    DmSetToolkitCallObserver(record);
    // The process and its main window (made by the harness: the main
    // window's own procedures are not part of this).
    window_objects_ = false;
    send({create_process(kP, "test"), create_object(kP, kMain, DsCmwindow)});
    window_objects_ = true;
    ASSERT_NE(widget_of(kP, kMain), nullptr);
    calls.clear();
    clear_reports();
    frames();
  }
  void TearDown() override {
    window_objects_ = false;
    DmSetToolkitCallObserver(nullptr);
    g_calls = nullptr;
    DmHarness::TearDown();
  }
  static Request create(std::uint32_t o, int type, std::uint32_t parent = kMain) {
    return create_object(kP, o, type, parent);
  }
  std::vector<std::string> calls;
};

// The argument list each family hands the toolkit on create.
TEST_F(DmWinObjTest, CreateArgumentListsPerFamily) {
  struct Case {
    int type;
    Request request;
    const char* expected;
  };
  std::vector<Case> cases = {
      {DsCpushButton,
       create(10, DsCpushButton)
           .text(DsNstring, "OK")
           .integer(DsNx, 5)
           .integer(DsNwidth, 80)
           .integer(DsNshowAsDefault, 1),
       "create: ic=0 label=OK x=5 width=80 marginLeft=4 marginRight=4 marginTop=4 "
       "marginBottom=4 showAsDefault=1"},
      {DsClabel,
       create(11, DsClabel).text(DsNstring, "Name").integer(DsNjustify, 2).integer(DsNwordWrap, 1),
       "create: ic=0 label=Name justification=2 wordWrap=1"},
      {DsCfield,
       create(12, DsCfield)
           .text(DsNstring, "abc")
           .integer(DsNmaxLength, 10)
           .integer(DsNmultiLine, 1)
           .integer(DsNcolumns, 20),
       "create: ic=0 text=abc maxLength=10 multiLine=1 columns=20"},
      {DsClistBox,
       create(13, DsClistBox)
           .integer(DsNx, 1)
           .integer(DsNheight, 100)
           .integer(DsNallowMultiSelection, 1)
           .integer(DsNcolumns, 3),
       "create: x=1 height=100 allowMultiSelection=1 columns=3"},
      {DsCframe,
       create(14, DsCframe)
           .text(DsNstring, "Group")
           .integer(DsNshadowType, 2)
           .integer(DsNwidth, 200),
       "create: ic=0 label=Group shadowStyle=2 width=200"},
      {DsCrowColumn,
       create(15, DsCrowColumn)
           .integer(DsNfixedDimension, 0)
           .integer(DsNnumColumns, 2)
           .integer(DsNvspace, 3)
           .integer(DsNinferiorPointerCursor, 4),
       "create: ic=0 fixedDimension=1 numColumns=2 vspace=3 cursorShape=19"},
  };
  for (Case& c : cases) {
    calls.clear();
    send(c.request);
    ASSERT_EQ(calls.size(), 1u) << DsObjectTypeName(c.type);
    EXPECT_EQ(calls[0], c.expected);
    EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  }
  // Each is bound to its widget under the main window's.
  for (std::uint32_t o = 10; o <= 15; ++o) {
    TsObjectRec* w = widget_of(kP, o);
    ASSERT_NE(w, nullptr) << o;
    EXPECT_EQ(w->parent, widget_of(kP, kMain));
  }
  EXPECT_TRUE(frames().empty());
}

TEST_F(DmWinObjTest, ChangeAppliesTheArgumentsAndTextsStayWithTheEntry) {
  send(create(20, DsCpushButton).text(DsNstring, "Old"));
  calls.clear();
  send(Request(24, kP, 20).text(DsNstring, "New").integer(DsNx, 3));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "setValues: label=New x=3");
  auto* button = static_cast<TsPushButtonWidgetRec*>(widget_of(kP, 20));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->label, nullptr);
  EXPECT_STREQ(button->label, "New");
  EXPECT_EQ(DmEntryTextCount(), 1);  // the old copy went after the call
  send(destroy_object(kP, 20));
  EXPECT_EQ(DmEntryTextCount(), 0);
}

TEST_F(DmWinObjTest, WrongResourceKeepsTheOtherAttributes) {
  send(create(30, DsCpushButton).integer(DsNx, 2).integer(DsNmaxLength, 9).integer(DsNy, 4));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "create: ic=0 x=2 y=4");
  EXPECT_EQ(reports(),
            (std::vector<std::string>{
                "DmProcessArgList: resource DsNmaxLength for object 30 of type DsCpushButton in "
                "process 7 not allowed\n/3"}));
  clear_reports();
  calls.clear();
  // On change: DsNwordWrap is a create-and-get attribute of labels.
  send(create(31, DsClabel));
  calls.clear();
  send(Request(24, kP, 31).integer(DsNwordWrap, 1).integer(DsNx, 8));
  EXPECT_EQ(calls, (std::vector<std::string>{"setValues: x=8"}));
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_TRUE(frames().empty());  // severity 3: no fatal-error notice
}

// A duplicate attribute is reported by the reader; its first row is the
// one that counts, on create as on change.
TEST_F(DmWinObjTest, DuplicateAttributesKeepTheirFirstRow) {
  send(create(32, DsCpushButton).integer(DsNx, 2).integer(DsNy, 4).integer(DsNx, 5));
  send(Request(24, kP, 32).integer(DsNy, 6).integer(DsNy, 9));
  EXPECT_EQ(calls, (std::vector<std::string>{"create: ic=0 x=2 y=4", "setValues: y=6"}));
}

TEST_F(DmWinObjTest, GetObjectRepliesOnTheWire) {
  send(create(40, DsCpushButton).text(DsNstring, "OK").integer(DsNshowAsDefault, 1));
  const std::size_t before = wire().size();
  send(Request(25, kP, 40)
           .text(DsNstring, "")
           .integer(DsNshowAsDefault, 0)
           .integer(DsNobjectType, 0)
           .integer(DsNparent, 0)
           .integer(DsNreturnValue, 0));
  // The reply as the shell reads it: a frame of kind 3 with the request's
  // type, process and object, then the attributes in request order.
  Bytes expected = Request(25, kP, 40)
                       .text(DsNstring, "OK")
                       .integer(DsNshowAsDefault, 1)
                       .integer(DsNobjectType, DsCpushButton)
                       .integer(DsNparent, kMain)
                       .integer(DsNreturnValue, 0)
                       .bytes();
  expected[3] = 3;
  const Bytes& w = wire();
  ASSERT_GE(w.size(), before);
  EXPECT_EQ(Bytes(w.begin() + static_cast<long>(before), w.end()), expected);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

TEST_F(DmWinObjTest, GeometryBoundsAndDefaultsOnCreate) {
  send(create(50, DsCgwindow)
           .integer(DsNheight, static_cast<std::uint32_t>(-5))
           .integer(DsNbackground, 0x102030));
  ASSERT_EQ(calls.size(), 1u);
  // A negative height becomes 1; the border colour the request lacks is
  // the pixel of its background.
  const std::string pixel = std::to_string(DmColorToPixel(0x102030));
  // A graphics window is made unmapped (no DsNsetState 3).
  EXPECT_EQ(calls[0], "create: ic=0 mappedWhenManaged=0 height=1 background=" + pixel +
                          " borderColor=" + pixel);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].rfind("DmSetGeometry: value DsNheight=-5 out of range (0,", 0), 0u)
      << reports()[0];
  EXPECT_EQ(frames(), (std::vector<std::string>{"fatal p=7"}));
}

// Inside a character window geometry is in cells of the base's font: with
// cells of 8 x 16 and a border of 1, width 10 is 78 pixels and x 1 is 0,
// and both read back as given.
TEST_F(DmWinObjTest, GeometryInCharacterCells) {
  TsObjectRec* shell = widget_of(kP, kMain);
  TsArg cell[2] = {{"fontWidth", 8}, {"fontHeight", 16}};
  TsObjectRec* base = tsCreateObject("widget", &tsBaseWidgetClassRec, shell, cell, 2);
  ASSERT_NE(base, nullptr);
  auto* main = static_cast<DmMainWindowEntry*>(DmFindObject(DmFindProcess(kP), kMain));
  main->base_widget.reset(base);
  send(create(130, DsCcwindow));
  ASSERT_NE(widget_of(kP, 130), nullptr);
  EXPECT_EQ(widget_of(kP, 130)->parent, base);
  // The toolkit's character window takes no children yet: the graphics
  // window is made by the harness, then changed and read back.
  window_objects_ = false;
  send(create(131, DsCgwindow, 130));
  window_objects_ = true;
  ASSERT_NE(widget_of(kP, 131), nullptr);
  calls.clear();
  send(Request(24, kP, 131)
           .integer(DsNx, 1)
           .integer(DsNy, 3)
           .integer(DsNwidth, 10)
           .integer(DsNheight, 2)
           .integer(DsNborderWidth, 1));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"setValues: x=0 y=32 width=78 height=30 borderWidth=1"}));
  const std::size_t before = wire().size();
  send(Request(25, kP, 131)
           .integer(DsNx, 0)
           .integer(DsNy, 0)
           .integer(DsNwidth, 0)
           .integer(DsNheight, 0));
  Bytes expected = Request(25, kP, 131)
                       .integer(DsNx, 1)
                       .integer(DsNy, 3)
                       .integer(DsNwidth, 10)
                       .integer(DsNheight, 2)
                       .bytes();
  expected[3] = 3;
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before), wire().end()), expected);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // The toolkit does not count it among the character window's children:
  // it goes on its own.
  send(destroy_object(kP, 131));
}

TEST_F(DmWinObjTest, RefusedCreatesLeaveNothing) {
  send({create(60, DsCpushButton, 99),                              // unknown parent
        create(61, DsCspeedBarButton),                              // a sub-item type
        create(62, 500),                                            // no such type
        Request(23, kP, 63).integer(DsNobjectType, DsCpushButton),  // no parent
        Request(25, kP, 64).integer(DsNx, 0),                       // get of an unknown object
        Request(24, 1, 65).integer(DsNx, 0)});                      // no process 1
  EXPECT_EQ(DmFindObject(DmFindProcess(kP), 60), nullptr);
  EXPECT_EQ(DmFindObject(DmFindProcess(kP), 61), nullptr);
  EXPECT_EQ(DmFindObject(DmFindProcess(kP), 63), nullptr);
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmCreateWidgetProc: object 99 in process 7 not found\n/4",
                           "DmCreateWinObject: object 61 is of wrong type DsCspeedBarButton\n/3",
                           "DmCreateWinObject: object 62 is of unknown type 500\n/4",
                           "DmCreateWidgetProc: no parent for object 63 in process 7\n/4",
                           "DmFindObject: object 64 in process 7 not found\n/4",
                           "DmFindProcess: process 1 not found\n/4"}));
  std::vector<std::string> f = frames();
  EXPECT_NE(std::find(f.begin(), f.end(), "reply-error 25 p=7 o=64"), f.end());
  send(destroy_process(kP));
  close_input();
  EXPECT_EQ(mem_usage(), usage_at_start_);
}

// A parent id that names an object of another process is not found there.
TEST_F(DmWinObjTest, ParentsAreLookedUpInTheRequestsProcess) {
  window_objects_ = false;
  send({create_process(8, "other"), create_object(8, 70, DsCmwindow)});
  window_objects_ = true;
  clear_reports();
  send(create_object(kP, 71, DsCpushButton, 70));
  EXPECT_EQ(DmFindObject(DmFindProcess(kP), 71), nullptr);
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"DmCreateWidgetProc: object 70 in process 7 not found\n/4"}));
}

// The capacity check after the entry exists: the entry and its reference
// go again.
TEST_F(DmWinObjTest, CapacityFailureRemovesTheEntry) {
  DmObjectClassRec& row = DmObjectClassTable[DsClabel];
  const DmAddArgsProc saved = row.add_args;
  row.add_args = [](DmProcessEntry*, DmObjectEntry*, TsArg* args, int* count, int capacity) {
    while (*count < capacity) args[(*count)++] = TsArg{"x", 0};
  };
  send(create(80, DsClabel).text(DsNstring, "gone"));
  row.add_args = saved;
  EXPECT_EQ(DmFindObject(DmFindProcess(kP), 80), nullptr);
  EXPECT_EQ(reports(), (std::vector<std::string>{"DmCreateWidgetProc: internal error\n/3"}));
  EXPECT_TRUE(calls.empty());
  send(destroy_process(kP));
  close_input();
  EXPECT_EQ(mem_usage(), usage_at_start_);
}

TEST_F(DmWinObjTest, StatesAndReturnValues) {
  send(create(90, DsCpushButton).integer(DsNreturnValue, 42));
  send(create(91, DsClabel));
  clear_reports();
  send(Request(24, kP, 90).integer(DsNsetState, 14));
  send(Request(24, kP, 91).integer(DsNsetState, 9));
  auto* label = static_cast<TsWidgetRec*>(widget_of(kP, 91));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->sensitive);
  send(Request(24, kP, 91).integer(DsNsetState, 8));
  EXPECT_TRUE(label->sensitive);
  EXPECT_EQ(
      reports(),
      (std::vector<std::string>{"DmSetState: cannot set object 90 in process 7 to state 14\n/4"}));
  DmWindowEntry* w = DmWindow(DmFindObject(DmFindProcess(kP), 90));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->process_word, 42);
}

std::intptr_t last_arg(const char* name) {
  for (const TsArg& a : g_last)
    if (std::strcmp(a.name, name) == 0) return a.value;
  ADD_FAILURE() << "no argument " << name;
  return 0;
}

// Drag names: two pairs of (process id, object id) for "12, 0, 7", in a
// copy of the widget's own that the next drag names leave alone.
TEST_F(DmWinObjTest, DragNamesGiveEachWidgetItsOwnPairs) {
  send(create(100, DsCfield).text(DsNdragNames, "12, 0, 7"));
  EXPECT_EQ(calls.back(), "create: ic=0 objectList=" + std::to_string(last_arg("objectList")) +
                              " dragNames=12, 0, 7");
  const auto* first = reinterpret_cast<const TsCountedData*>(last_arg("objectList"));
  send(create(101, DsCfield).text(DsNdragNames, "x 99999999999 3,,4"));
  const auto* second = reinterpret_cast<const TsCountedData*>(last_arg("objectList"));
  ASSERT_NE(first, second);
  ASSERT_EQ(first->count, 16u);
  const auto* pairs = static_cast<const DmDragPair*>(first->data);
  EXPECT_EQ(pairs[0].process, 7);
  EXPECT_EQ(pairs[0].object, 12);
  EXPECT_EQ(pairs[1].object, 7);
  ASSERT_EQ(second->count, 16u);  // the word and the number too large are dropped
  EXPECT_EQ(static_cast<const DmDragPair*>(second->data)[0].object, 3);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// Font sets: an unknown id falls back to the default; a font-set object is
// linked under resource 0 and answered on get.
TEST_F(DmWinObjTest, FontSetsFallBackAndLink) {
  DmProcessEntry* pe = DmFindProcess(kP);
  ASSERT_NE(DmCreateObjectRef(pe, 300, DsCfontSet, nullptr, nullptr, nullptr), nullptr);
  send(create(110, DsCpushButton).integer(DsNfontSet, 999));
  EXPECT_EQ(last_arg("fontSet"), reinterpret_cast<std::intptr_t>(TsFontSetRec::defaultVariable()));
  DmObjectEntry* button = DmFindObject(pe, 110);
  EXPECT_EQ(DmWhereUsedOwnerId(button, 0), 0);
  send(Request(24, kP, 110).integer(DsNfontSet, 300));
  EXPECT_EQ(DmWhereUsedOwnerId(button, 0), 300);
  const std::size_t before = wire().size();
  send(Request(25, kP, 110).integer(DsNfontSet, 0));
  Bytes expected = Request(25, kP, 110).integer(DsNfontSet, 300).bytes();
  expected[3] = 3;
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before), wire().end()), expected);
  send(Request(24, kP, 110).integer(DsNfontSet, 5));  // back to the default
  EXPECT_EQ(DmWhereUsedOwnerId(button, 0), 0);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// Popup menus: the object's record in the menu's item table comes and
// goes with the attribute, and either may be destroyed first.
TEST_F(DmWinObjTest, PopupMenusKnowTheirObjects) {
  DmProcessEntry* pe = DmFindProcess(kP);
  send({create(120, DsCpopupMenu), create(121, DsCfield).integer(DsNpopupMenu, 120),
        create(122, DsClistBox).integer(DsNpopupMenu, 120)});
  auto* menu = DmWindow(DmFindObject(pe, 120));
  ASSERT_NE(menu, nullptr);
  auto* items = static_cast<DsHashTable*>(menu->class_word);
  EXPECT_NE(DsFindHashElement(items, 121), nullptr);
  EXPECT_NE(DsFindHashElement(items, 122), nullptr);
  send(Request(24, kP, 121).integer(DsNpopupMenu, 0));
  EXPECT_EQ(DsFindHashElement(items, 121), nullptr);
  EXPECT_EQ(DmWindow(DmFindObject(pe, 121))->popup_menu, nullptr);
  send(Request(24, kP, 121).integer(DsNpopupMenu, 122));  // not a popup menu
  EXPECT_EQ(reports(), (std::vector<std::string>{"DmSetPopupMenu: object 122 is of wrong type "
                                                 "DsClistBox\n/3"}));
  send(destroy_object(kP, 120));  // the list box forgets the menu
  EXPECT_EQ(DmWindow(DmFindObject(pe, 122))->popup_menu, nullptr);
  send(destroy_object(kP, 122));
}

// A short string or data value lives in the reader's pool, which the next
// request reuses: what an object keeps of it must be its own. Every class,
// with each string and data attribute it takes on create and answers on
// get: the answer before and after a request that fills the pool with
// other bytes is the same.
TEST_F(DmWinObjTest, KeptValuesOutliveTheirRequest) {
  std::uint32_t next = 200;
  int checked = 0;
  for (int type = 0; type < DM_CLASS_ROWS; ++type) {
    const DmObjectClassRec* c = DmClassOf(type);
    if (!c || !c->resources || type == DsCmwindow) continue;
    for (int k = 0; k < c->resource_count; ++k) {
      const int id = dm_access_attribute(c->resources[k]);
      const std::uint32_t bits = dm_access_bits(c->resources[k]);
      const DsDataType t = DsDataTypeOfAttribute(id);
      if (!(bits & DM_ACC_C) || !(bits & DM_ACC_G) || (t != DS_STRING && t != DS_DATA)) continue;
      SCOPED_TRACE(std::string(DsObjectTypeName(type)) + " " + DsAttributeName(id));
      const std::string value = "kept " + std::to_string(id);
      const std::uint32_t o = next++;
      Request r = create(o, type);
      Request get(25, kP, o);
      if (t == DS_STRING) {
        r.text(id, value);
        get.text(id, "");
      } else {
        r.data(id, Bytes(value.begin(), value.end()));
        get.data(id, {});
      }
      send(r);
      auto answer = [&] {
        const std::size_t before = wire().size();
        send(get);
        return Bytes(wire().begin() + static_cast<long>(before), wire().end());
      };
      const Bytes first = answer();
      send(Request(24, kP, 9999).text(DsNstring, std::string(100, 'X')).data(DsNdata, Bytes(100, 'Y')));
      EXPECT_EQ(answer(), first);
      send(destroy_object(kP, o));
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
  clear_reports();
  frames();
}

// CreateObject and ChangeObject with random attribute sets of random types
// for every class: nothing crashes, and once the process goes nothing is
// left of what the requests made.
TEST_F(DmWinObjTest, RandomAttributesForEveryClass) {
  send(destroy_process(kP));
  close_input();
  frames();
  std::mt19937 random(31);
  std::uint32_t next = 100;  // the next object's id
  auto attributes = [&](Request& r) {
    const int n = static_cast<int>(random() % 12);
    for (int k = 0; k < n; ++k) {
      // Mostly known attributes, now and then an unknown id.
      const int id = random() % 20 == 0 ? 368 + static_cast<int>(random() % 100)
                                        : 1 + static_cast<int>(random() % 367);
      // The widget's name is interned by the toolkit for the program; the
      // parent and the type are fixed per request.
      if (id == DsNobjectType || id == DsNparent || id == DsNwindowName) continue;
      const DsDataType type = DsDataTypeOfAttribute(id);
      if (random() % 4 == 0 && (type == DS_DATA || type == DS_LONGARRAY)) {
        // A value of the attribute's own wire type: data that starts like
        // a tree's header with a count far beyond it, or ids of objects
        // of the process.
        if (type == DS_DATA) {
          Bytes b = {0, 0, 0, static_cast<std::uint8_t>(1 + random() % 2), 0x7F, 0xFF, 0xFF, 0xFF};
          b.resize(8 + random() % 80, static_cast<std::uint8_t>(random() % 3));
          r.data(id, b);
        } else {
          std::vector<std::int32_t> ids(random() % 8);
          for (std::int32_t& v : ids) v = static_cast<std::int32_t>(random() % 130);
          r.longs(id, ids);
        }
        continue;
      }
      switch (random() % 4) {
        case 0:
          r.integer(id, static_cast<std::uint32_t>(random()));
          break;
        case 1:
          // A small number, or the id of an object made before (a template,
          // a table, a menu, a window; perhaps the request's own object).
          r.integer(id, random() % 2 ? random() % 16 : 100 + random() % (next - 99));
          break;
        case 2:
          r.text(id, std::string(random() % 40, 'a' + static_cast<char>(random() % 26)));
          break;
        default:
          r.text(id, std::string(9000, 'z'));
          break;
      }
    }
  };
  // Every round sends the same requests. The first interns the resource
  // names the toolkit keeps for the program; the rounds after it must
  // leave nothing.
  MemUsage after_first{};
  for (int round = 0; round < 3; ++round) {
    if (round == 1) after_first = mem_usage();
    random.seed(31);  // every round sends the same requests
    window_objects_ = false;
    send({create_process(kP, "fuzz"), create_object(kP, kMain, DsCmwindow)});
    window_objects_ = true;
    next = 100;
    for (int type = 0; type < DM_CLASS_ROWS; ++type) {
      for (int k = 0; k < 4; ++k, ++next) {
        // The last of the four is made again under the third's id.
        const std::uint32_t object = k == 3 ? next - 1 : next;
        Request c = create(object, type);
        attributes(c);
        Request s(24, kP, object);
        attributes(s);
        Request g(25, kP, object);
        attributes(g);
        // A sub-object of it (accelerators of tables; refused elsewhere).
        Request sub(28, kP, static_cast<std::uint32_t>(random()));
        sub.integer(DsNparent, object).integer(DsNobjectType, random() % 3);
        attributes(sub);
        send({c, s, g, sub});
      }
    }
    send(destroy_process(kP));
    close_input();
  }
  clear_reports();
  frames();
  EXPECT_EQ(DmEntryTextCount(), 0);
  EXPECT_EQ(mem_usage(), after_first);
}

}  // namespace
}  // namespace dmtest
