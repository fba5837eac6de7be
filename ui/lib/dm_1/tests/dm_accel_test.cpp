// Templates, accelerator tables and their accelerators, a main window's
// current table, tree data and the part order of graphics windows, through
// request frames on the real toolkit's widgets.
#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "dm_accel.h"
#include "dm_callback.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_views.h"
#include "dm_winobj.h"
#include "ds_lhash.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
constexpr std::uint32_t kMain = 1;

std::vector<TsArg> g_last;
void record(const char*, const TsArg* args, int count) { g_last.assign(args, args + count); }
bool has_arg(const char* name, std::intptr_t* value = nullptr) {
  for (const TsArg& a : g_last)
    if (std::strcmp(a.name, name) == 0) {
      if (value) *value = a.value;
      return true;
    }
  return false;
}

class DmAccelTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallTemplateAndAccelProcs();
    DmSetToolkitCallObserver(record);
    window_objects_ = true;
    send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow)});
    ASSERT_NE(main(), nullptr);
    clear_reports();
    frames();
  }
  void TearDown() override {
    send(destroy_process(kP));
    window_objects_ = false;
    DmSetToolkitCallObserver(nullptr);
    DmHarness::TearDown();
  }
  static Request create(std::uint32_t o, int type, std::uint32_t parent = kMain) {
    return create_object(kP, o, type, parent);
  }
  DmProcessEntry* process() { return DmFindProcess(kP); }
  DmObjectEntry* main() { return DmFindObjectOfType(process(), kMain, DsCmwindow); }
  DmObjectEntry* object(std::uint32_t o) {
    return DmFindObject(process(), static_cast<std::int32_t>(o));
  }
  // The bytes sent while F runs.
  template <class F>
  Bytes sent(F f) {
    const std::size_t before = wire().size();
    f();
    return Bytes(wire().begin() + static_cast<long>(before), wire().end());
  }
  // A reply as the shell reads it: a frame of kind 3 with the request's
  // header and the answered attributes.
  static Bytes reply(const Request& r) {
    Bytes b = r.bytes();
    b[3] = 3;
    return b;
  }
};

// ---- Templates ----

TEST_F(DmAccelTest, TemplatesFillWhatTheRequestLacks) {
  send(create(20, DsCtemplate).integer(DsNx, 5).integer(DsNy, 7).text(DsNstring, "From"));
  // The explicit x stays; y and the text come from the template.
  send(create(21, DsCpushButton).integer(DsNtemplate, 20).integer(DsNx, 9));
  std::intptr_t v = 0;
  ASSERT_TRUE(has_arg("x", &v));
  EXPECT_EQ(v, 9);
  ASSERT_TRUE(has_arg("y", &v));
  EXPECT_EQ(v, 7);
  ASSERT_TRUE(has_arg("label", &v));
  EXPECT_STREQ(reinterpret_cast<const char*>(v), "From");
  // A change merges into the stored attributes; a change of another
  // object naming it gets the new values.
  send(Request(24, kP, 20).integer(DsNy, 70).integer(DsNwidth, 33));
  send(Request(24, kP, 21).integer(DsNtemplate, 20));
  ASSERT_TRUE(has_arg("y", &v));
  EXPECT_EQ(v, 70);
  ASSERT_TRUE(has_arg("width", &v));
  EXPECT_EQ(v, 33);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // A template id that names a push button: reported, the request is
  // applied as it is.
  send(create(22, DsClabel).integer(DsNtemplate, 21).text(DsNstring, "own"));
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"DmSetTemplate: template 21 in process 7 not found\n/4"}));
  ASSERT_NE(object(22), nullptr);
  ASSERT_TRUE(has_arg("label", &v));
  EXPECT_STREQ(reinterpret_cast<const char*>(v), "own");
  EXPECT_FALSE(has_arg("y"));
}

// A template made from a request that names a template holds what that one
// gave, never the name itself: templates cannot chain or loop.
TEST_F(DmAccelTest, TemplatesNeverNameTemplates) {
  send(create(30, DsCtemplate).integer(DsNx, 1));
  send(create(31, DsCtemplate).integer(DsNtemplate, 30).integer(DsNy, 2));
  // A change naming itself merges its own values back.
  send(Request(24, kP, 31).integer(DsNtemplate, 31).integer(DsNwidth, 3));
  auto* t = static_cast<DmTemplateEntry*>(object(31));
  ASSERT_NE(t, nullptr);
  std::vector<int> ids;
  for (int i = 0; i < t->count; ++i) ids.push_back(t->attributes[i].id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{DsNx, DsNy, DsNwidth}));
  // A template of many attributes fills a request only up to the table.
  Request big = create(32, DsCtemplate);
  for (int id : {DsNx,          DsNy,           DsNwidth,       DsNheight,       DsNborderWidth,
                 DsNmarginLeft, DsNmarginRight, DsNmarginTop,   DsNmarginBottom, DsNjustify,
                 DsNwordWrap,   DsNrows,        DsNcolumns,     DsNeditable,     DsNmaxLength,
                 DsNvisible,    DsNenabled,     DsNstatus,      DsNmodified,     DsNmultiLine,
                 DsNzoom,       DsNfixedWidth,  DsNfixedHeight, DsNdockable,     DsNblockMode,
                 DsNappendMode, DsNhelpType,    DsNbinaryMode,  DsNpageMode})
    big.integer(id, 1);
  send(big);
  send(Request(24, kP, 32)
           .integer(DsNrowHeader, 1)
           .integer(DsNcolHeader, 1)
           .integer(DsNgridFooter, 1));
  send(create(33, DsCfield).integer(DsNtemplate, 32).integer(DsNshowArrows, 1));
  EXPECT_NE(object(33), nullptr);
  send(destroy_object(kP, 32));
  EXPECT_EQ(object(32), nullptr);
}

// ---- Accelerator tables ----

TEST_F(DmAccelTest, TablesBelongToAMainWindow) {
  send({create(40, DsCacceleratorTable, 0), create(41, DsCacceleratorTable, 99)});
  send(create(42, DsCpushButton));
  send(create(43, DsCacceleratorTable, 42));
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmCreateAccelTableObjectProc: object 0 in process 7 is not of "
                           "type mwindow\n/4",
                           "DmCreateAccelTableObjectProc: object 99 in process 7 is not of "
                           "type mwindow\n/4",
                           "DmCreateAccelTableObjectProc: object 42 in process 7 is not of "
                           "type mwindow\n/4"}));
  EXPECT_EQ(object(40), nullptr);
  EXPECT_EQ(object(43), nullptr);
  clear_reports();
  send(create(44, DsCacceleratorTable));
  EXPECT_EQ(DmMWinAccelTableCount(main()), 1);
  Bytes got =
      sent([&] { send(Request(25, kP, 44).integer(DsNobjectType, 0).integer(DsNparent, 0)); });
  EXPECT_EQ(got, reply(Request(25, kP, 44)
                           .integer(DsNobjectType, DsCacceleratorTable)
                           .integer(DsNparent, kMain)));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

TEST_F(DmAccelTest, AcceleratorsAsSubObjects) {
  send({create(50, DsCacceleratorTable), create(51, DsCpushButton), create(52, DsClabel)});
  auto accel = [](int op, std::uint32_t key) {
    return Request(op, kP, key).integer(DsNparent, 50);
  };
  send({accel(28, 65).integer(DsNobjectType, 1).integer(DsNobject, 51).integer(DsNreturnValue, 3),
        accel(28, 66).integer(DsNobjectType, 1).integer(DsNobject, 52).integer(DsNreturnValue, 4),
        accel(28, 65).integer(DsNobjectType, 1),  // a key twice
        accel(28, 67).integer(DsNobjectType, 2),  // not an accelerator
        accel(28, 68)});                          // no type
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmCreateAccelerator: duplicate accelerator 65 in process 7\n/4",
                           "DmCreateAccelerator: object 67 is of unknown type 0\n/4",
                           "DmCreateAccelerator: object 68 is of unknown type 0\n/4"}));
  clear_reports();
  frames();
  auto* table = static_cast<DmAccelTableEntry*>(object(50));
  auto* a = static_cast<DmAccelerator*>(DsFindHashElement(table->accelerators, 65));
  auto* b = static_cast<DmAccelerator*>(DsFindHashElement(table->accelerators, 66));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->event_type, 17);  // a push button: button select
  EXPECT_EQ(b->event_type, 14);
  EXPECT_EQ(a->return_value, 3);
  // Get answers the object and the return value.
  Bytes got = sent([&] { send(accel(30, 66).integer(DsNobject, 0).integer(DsNreturnValue, 0)); });
  EXPECT_EQ(got, reply(Request(30, kP, 66).integer(DsNobject, 52).integer(DsNreturnValue, 4)));
  // A change keeps the event type; absent values become 0.
  send(accel(29, 65).integer(DsNobject, 52));
  EXPECT_EQ(a->object, 52);
  EXPECT_EQ(a->return_value, 0);
  EXPECT_EQ(a->event_type, 17);
  frames();
  send({accel(30, 99), accel(31, 65), accel(29, 99), accel(32, 99)});
  EXPECT_EQ(frames(),
            (std::vector<std::string>{"reply-error 30 p=7 o=99", "fatal p=7",
                                      "reply-error 31 p=7 o=65", "fatal p=7", "fatal p=7"}));
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmGetAccelerator: object 99 in process 7 not found\n/4",
                           "DmChangeAccelerator: object 99 in process 7 not found\n/4",
                           "DmDestroyAccelerator: object 99 in process 7 not found\n/4"}));
  // The dump.
  traces();
  DmDumpAccelTableObjectProc(table);
  const std::string dump = traces();
  EXPECT_EQ(dump.rfind(", accel=[mwindow=1]\n", 0), 0u) << dump;
  EXPECT_NE(dump.find("\t\tcore=[key=    65,type=      DsCaccelerator,object=52,return_value=     "
                      "0]\n"),
            std::string::npos)
      << dump;
  send(accel(32, 66));
  EXPECT_EQ(DsFindHashElement(table->accelerators, 66), nullptr);
}

// The window's current table: set by the attribute, the last one left
// after the current goes, none after a wrong id; tables outlive their
// window.
TEST_F(DmAccelTest, TheCurrentTableOfAMainWindow) {
  send(create_object(kP, 2, DsCmwindow));
  send({create(60, DsCacceleratorTable), create(61, DsCacceleratorTable),
        create(62, DsCacceleratorTable, 2), create(63, DsClabel)});
  send(Request(28, kP, 10).integer(DsNparent, 61).integer(DsNobjectType, 1).integer(DsNobject, 63));
  EXPECT_EQ(DmMWinCurrentAccelTable(main()), nullptr);
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 61));
  EXPECT_EQ(DmMWinCurrentAccelTable(main()), object(61));
  ASSERT_NE(DmFindAccelerator(main(), 10), nullptr);
  EXPECT_EQ(DmFindAccelerator(main(), 10)->object, 63);
  EXPECT_EQ(DmFindAccelerator(main(), 11), nullptr);
  Bytes got = sent([&] { send(Request(25, kP, kMain).integer(DsNacceleratorTable, 0)); });
  EXPECT_EQ(got, reply(Request(25, kP, kMain).integer(DsNacceleratorTable, 61)));
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 60));
  EXPECT_EQ(DmMWinCurrentAccelTable(main()), object(60));
  // The current one goes: the last of the list (61, made current before)
  // takes over.
  send(destroy_object(kP, 60));
  EXPECT_EQ(DmMWinCurrentAccelTable(main()), object(61));
  EXPECT_EQ(DmMWinAccelTableCount(main()), 1);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // Another window's table, another type, an unknown id: reported, none
  // current; id 0 clears without a report.
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 62));
  EXPECT_EQ(DmMWinCurrentAccelTable(main()), nullptr);
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 61));
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 63));
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 64));
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 0));
  EXPECT_EQ(reports(),
            (std::vector<std::string>{
                "DmSetAcceleratorTable: object 62 is of wrong type DsCacceleratorTable\n/3",
                "DmSetAcceleratorTable: object 63 is of wrong type DsClabel\n/3",
                "DmSetAcceleratorTable: object 64 in process 7 not found\n/4"}));
  EXPECT_EQ(DmMWinCurrentAccelTable(main()), nullptr);
  // The window goes, its tables stay without it.
  send(destroy_object(kP, 2));
  auto* orphan = static_cast<DmAccelTableEntry*>(object(62));
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->window, nullptr);
  Bytes got2 = sent([&] { send(Request(25, kP, 62).integer(DsNparent, 0)); });
  EXPECT_EQ(
      got2,
      reply(Request(25, kP, 62).integer(DsNobjectType, DsCacceleratorTable).integer(DsNparent, 0)));
  send(destroy_object(kP, 62));
}

// Many accelerators, keys at the ends of the range: all found, all freed
// with their process.
TEST_F(DmAccelTest, ManyAcceleratorsAndHostileKeys) {
  send(destroy_process(kP));
  close_input();
  MemUsage after_first{};
  for (int round = 0; round < 2; ++round) {
    if (round == 1) after_first = mem_usage();
    send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow),
          create(70, DsCacceleratorTable)});
    std::vector<Request> keys;
    for (std::uint32_t k = 0; k < 3000; ++k)
      keys.push_back(Request(28, kP, k * 7919u).integer(DsNparent, 70).integer(DsNobjectType, 1));
    for (std::uint32_t k : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
      keys.push_back(Request(28, kP, k).integer(DsNparent, 70).integer(DsNobjectType, 1));
    send(keys);
    auto* table = static_cast<DmAccelTableEntry*>(object(70));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->accelerators->count, 3003);
    EXPECT_NE(DsFindHashElement(table->accelerators, 0xFFFFFFFFu), nullptr);
    send(destroy_process(kP));
    close_input();
    clear_reports();
  }
  EXPECT_EQ(mem_usage(), after_first);
  send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow)});
}

// ---- Tree data ----

Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
Bytes tree_data(std::uint32_t version, std::uint32_t count,
                const std::vector<std::vector<std::uint32_t>>& items) {
  Bytes b = be32(version);
  Bytes c = be32(count);
  b.insert(b.end(), c.begin(), c.end());
  b.insert(b.end(), 4, 0);
  for (const auto& item : items) {
    b.push_back(0);
    b.push_back(1);
    for (std::uint32_t v : item) {
      Bytes f = be32(v);
      b.insert(b.end(), f.begin(), f.end());
    }
  }
  return b;
}

TsImageRec* g_image = reinterpret_cast<TsImageRec*>(0x1230);
void* image_resolver(DmObjectEntry*) { return g_image; }

[[maybe_unused]] std::uint32_t field(const TsCountedData* record, long item, int k, int size) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record->data) + 12 + item * size + 2 + 4 * k,
              4);
  return v;
}

TEST_F(DmAccelTest, TreeDataTakesImagesAndMenusInItsOwnCopy) {
  DmEntryResolver old = DmSetImageResolver(image_resolver);
  ASSERT_NE(DmCreateObjectRef(process(), 80, DsCpixmap, nullptr, nullptr, nullptr), nullptr);
  send(create(81, DsCpopupMenu));
  // Version 2: four images and a menu per item; the header claims 1000
  // items, the data holds two; 82 is a label, not a pixmap or a menu.
  const Bytes data = tree_data(2, 1000, {{80, 0, 82, 80, 81}, {0, 0, 0, 0, 81}});
  send(create(83, DsCtree).data(DsNtreeData, data));
  std::intptr_t v = 0;
  ASSERT_TRUE(has_arg("treeData", &v));
  const auto* record = reinterpret_cast<const TsCountedData*>(v);
  ASSERT_EQ(record->count, data.size());
  if constexpr (sizeof(void*) == 4) {
    EXPECT_EQ(field(record, 0, 0, 22), reinterpret_cast<std::uintptr_t>(g_image));
    EXPECT_EQ(field(record, 0, 2, 22), 0u);
    EXPECT_EQ(field(record, 0, 4, 22),
              reinterpret_cast<std::uintptr_t>(DmWindow(object(81))->widget.get()));
  }
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmSetTreeData: object 82 in process 7 (used in DsNimageList) is not "
                           "of type pixmap\n/4"}));
  clear_reports();
  // The menu knows the tree and the tree the menu, once each.
  auto* menu_items = static_cast<DsHashTable*>(DmWindow(object(81))->class_word);
  auto* tree_items = reinterpret_cast<DsHashTable*>(DmWindow(object(83))->process_word);
  EXPECT_EQ(menu_items->count, 1);
  EXPECT_NE(DsFindHashElement(menu_items, 83), nullptr);
  EXPECT_NE(DsFindHashElement(tree_items, 81), nullptr);
  // A menu id that is no popup menu; a version without items; data
  // shorter than the header; an empty value.
  send(Request(24, kP, 83).data(DsNtreeData, tree_data(2, 1, {{0, 0, 0, 0, 80}})));
  send(Request(24, kP, 83).data(DsNtreeData, tree_data(7, 5, {{80, 80, 80, 80}})));
  send(Request(24, kP, 83).data(DsNtreeData, Bytes{0, 0, 0, 1, 0xFF, 0xFF}));
  send(Request(24, kP, 83).data(DsNtreeData, Bytes{}));
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"DmSetTreeData: object 80 in process 7 is not of type "
                                      "DsCpopupMenu\n/4"}));
  // The tree goes first: the menu forgets it.
  send(destroy_object(kP, 83));
  EXPECT_EQ(menu_items->count, 0);
  // A second tree, and this time the menu goes first.
  send(create(84, DsCtree).data(DsNtreeData, tree_data(2, 1, {{0, 0, 0, 0, 81}})));
  send(destroy_object(kP, 81));
  tree_items = reinterpret_cast<DsHashTable*>(DmWindow(object(84))->process_word);
  EXPECT_EQ(tree_items->count, 0);
  send(destroy_object(kP, 84));
  DmSetImageResolver(old);
}

// Object ids are the process's own: a menu linked into a second process
// is used by two trees of one id, one in each process, and carried by two
// fields of one id. Each has its own record in the menu's table, a field
// that drops the menu removes its own record, and the menu going leaves
// none of them a record or a menu that names it.
TEST_F(DmAccelTest, TreesOfOneIdInTwoProcessesShareAMenu) {
  constexpr std::uint32_t kQ = 8;
  send({create_process(kQ, "other"), create_object(kQ, kMain, DsCmwindow)});
  send(create(81, DsCpopupMenu));
  send(create(85, DsCtree).data(DsNtreeData, tree_data(2, 1, {{0, 0, 0, 0, 81}})));
  send(link_object(kQ, 81, kP));
  send(
      create_object(kQ, 85, DsCtree, kMain).data(DsNtreeData, tree_data(2, 1, {{0, 0, 0, 0, 81}})));
  send(create(86, DsCfield).integer(DsNpopupMenu, 81));
  send(create_object(kQ, 86, DsCfield, kMain).integer(DsNpopupMenu, 81));
  send(Request(24, kP, 86).integer(DsNpopupMenu, 0));
  EXPECT_EQ(reports(), std::vector<std::string>{});
  auto* menu_items = static_cast<DsHashTable*>(DmWindow(object(81))->class_word);
  EXPECT_EQ(menu_items->count, 3);
  DmWindowEntry* field = DmWindow(DmFindObject(DmFindProcess(kQ), 86));
  ASSERT_NE(field, nullptr);
  DmObjectEntry* other = DmFindObject(DmFindProcess(kQ), 85);
  ASSERT_NE(other, nullptr);
  auto* other_items = reinterpret_cast<DsHashTable*>(DmWindow(other)->process_word);
  send(destroy_object(kQ, 81));
  send(destroy_object(kP, 81));
  EXPECT_EQ(other_items->count, 0);
  EXPECT_EQ(reinterpret_cast<DsHashTable*>(DmWindow(object(85))->process_word)->count, 0);
  EXPECT_EQ(field->popup_menu, nullptr);
  send(destroy_object(kQ, 86));
  send(destroy_object(kQ, 85));
  send(destroy_process(kQ));
}

// ---- The part order of graphics windows ----

TEST_F(DmAccelTest, PartOrderOfAGraphicsWindow) {
  {
    ClassSwap swap(&DmObjectClassTable[DsCgwindow].widget_class, &testGWinClass);
    send(create(90, DsCgwindow));
  }
  auto* g = dynamic_cast<TestGWinRec*>(DmWindow(object(90))->widget.get());
  ASSERT_NE(g, nullptr);
  for (int id = 1; id <= 4; ++id) g->createPart(id, 5, 1, nullptr);
  ASSERT_EQ(g->order(), "1 2 3 4 ");
  struct Step {
    int attribute;
    std::uint32_t value, reference;  // reference 0: none given
    const char* order;
  } steps[] = {
      {DsNfirstSubObject, 3, 0, "3 1 2 4 "}, {DsNlastSubObject, 1, 0, "3 2 4 1 "},
      {DsNnextSubObject, 3, 4, "2 4 3 1 "},  {DsNprevSubObject, 1, 2, "1 2 4 3 "},
      {DsNnextSubObject, 4, 4, "1 2 4 3 "},  // not moved relative to itself
  };
  for (const Step& s : steps) {
    Request r(24, kP, 90);
    r.integer(s.attribute, s.value);
    if (s.reference) r.integer(DsNrefSubObject, s.reference);
    send(r);
    EXPECT_EQ(g->order(), s.order) << DsAttributeName(s.attribute) << " " << s.value;
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // An unknown part, a missing or unknown reference.
  send(Request(24, kP, 90).integer(DsNfirstSubObject, 9));
  send(Request(24, kP, 90).integer(DsNprevSubObject, 1));
  send(Request(24, kP, 90).integer(DsNnextSubObject, 1).integer(DsNrefSubObject, 9));
  const std::string refused =
      "DmChangeGWindowSubObject: no reference subobject for object 90 in process 7\n/4";
  EXPECT_EQ(reports(), (std::vector<std::string>{refused, refused, refused}));
  EXPECT_EQ(g->order(), "1 2 4 3 ");
}

// The edge cases of templates and accelerators, one row each: what the
// requests do, the reports they give and, for the key rows, the frame a
// key press in the main window sends.
TEST_F(DmAccelTest, TemplateAndAcceleratorEdgeCases) {
  // The event frame of TYPE for object O with the fields' bytes.
  auto event = [](int type, std::uint32_t o, const Bytes& fields) {
    Bytes b{0x9A, 0xEA, 0x00, 0x04, 0x00, static_cast<std::uint8_t>(type)};
    for (std::uint32_t v : {kP, o})
      for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
    b.insert(b.end(), fields.begin(), fields.end());
    return b;
  };
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> reports;
  };
  std::intptr_t v = 0;
  const Case cases[] = {
      {"an explicit value stays, the template adds the rest",
       [&] {
         send(create(20, DsCtemplate).integer(DsNx, 5).integer(DsNy, 7));
         send(create(21, DsCpushButton).integer(DsNtemplate, 20).integer(DsNx, 9));
         ASSERT_TRUE(has_arg("x", &v));
         EXPECT_EQ(v, 9);
         ASSERT_TRUE(has_arg("y", &v));
         EXPECT_EQ(v, 7);
       },
       {}},
      {"a template id naming a push button: the request without template",
       [&] {
         send(create(22, DsClabel).integer(DsNtemplate, 21).integer(DsNx, 3));
         ASSERT_NE(object(22), nullptr);
         EXPECT_FALSE(has_arg("y"));
       },
       {"DmSetTemplate: template 21 in process 7 not found\n/4"}},
      {"a template of 32 attributes on a request of 10: the table never overflows",
       [&] {
         Request big = create(23, DsCtemplate);
         for (int id = 200; big.bytes().size() < 400 && id < 230; ++id) big.integer(id, 1);
         send(big);
         Request ten = create(24, DsClabel).integer(DsNtemplate, 23);
         for (int k = 0; k < 7; ++k) ten.integer(DsNx, static_cast<std::uint32_t>(k));
         send(ten);
         ASSERT_NE(object(24), nullptr);
         clear_reports();
       },
       {}},
      {"two accelerators with one key: the second is refused",
       [&] {
         send(create(30, DsCacceleratorTable));
         send(Request(28, kP, 65).integer(DsNparent, 30).integer(DsNobjectType, 1).integer(DsNobject, 21).integer(DsNreturnValue, 5));
         send(Request(28, kP, 65).integer(DsNparent, 30).integer(DsNobjectType, 1).integer(DsNobject, 22));
         send(Request(28, kP, 66).integer(DsNparent, 30).integer(DsNobjectType, 1).integer(DsNobject, 22).integer(DsNreturnValue, 6));
       },
       {"DmCreateAccelerator: duplicate accelerator 65 in process 7\n/4"}},
      {"a push button's accelerator sends a button select with the return value",
       [&] {
         send(Request(24, kP, kMain).integer(DsNacceleratorTable, 30));
         // The window's events go to its own process.
         static_cast<DmMainWindowEntry*>(main())->process_group = kP;
         const Bytes got = sent([&] { DmSendKeyEvent(main(), 65, 0); });
         EXPECT_EQ(got, event(17, 21, {0, 5, 0, 0, 0, 0}));
       },
       {}},
      {"any other object's accelerator sends type 14 with the value in x",
       [&] {
         const Bytes got = sent([&] { DmSendKeyEvent(main(), 66, 0); });
         EXPECT_EQ(got, event(14, 22, {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
       },
       {}},
      {"the current table goes: the last one left becomes current",
       [&] {
         send({create(31, DsCacceleratorTable), create(32, DsCacceleratorTable)});
         send(Request(24, kP, kMain).integer(DsNacceleratorTable, 31));
         send(Request(24, kP, kMain).integer(DsNacceleratorTable, 32));
         send(destroy_object(kP, 32));
         EXPECT_EQ(DmMWinCurrentAccelTable(main()), object(31));
       },
       {}},
  };
  DmSetEventsRunning(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_last.clear();
    c.run();
    EXPECT_EQ(reports(), c.reports);
    clear_reports();
    frames();
  }
  DmSetEventsRunning(false);
}

}  // namespace
}  // namespace dmtest
