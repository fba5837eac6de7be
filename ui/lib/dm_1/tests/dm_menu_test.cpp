// Bar and popup menus through the display manager's own requests: the
// change priority of command lists, inserted data and the generic change;
// the current bar menu handed over when it goes; a popup menu's users let
// go of it; menu items as sub-objects.
#include <string>
#include <vector>

#include "dm_class.h"
#include "dm_compound.h"
#include "dm_winobj.h"
#include "dm_harness.h"
#include "dm_mnobj.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_menudata.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
// Operation code of the change request; an attribute it leaves out is absent from the request, so
// each step below sends just what it tests.
constexpr int kChange = 24;

// Menu data version 2 from the layout: level, 16-bit value, text, flags.
Bytes menuData(const std::vector<std::pair<int, std::string>>& commands) {
  // The header is the version in four bytes, then the item count in four bytes, high byte first.
  // Only the low byte of the count is written, so a list must stay under 256 commands. For {7,
  // "x"} the whole result is 0 0 0 2, 0 0 0 1, 1, 0 7, 'x', 0, 0.
  Bytes out = {0, 0, 0, 2, 0, 0, 0, static_cast<std::uint8_t>(commands.size())};
  for (const auto& [value, text] : commands) {
    // Each command is put at level 1, so the menus built here are flat.
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
    out.insert(out.end(), text.begin(), text.end());
    // The first zero ends the text, the second is the flags byte: an item starts with no flag set,
    // which items() shows as "value:0".
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

// Each test starts with the process in place and an empty record of reports and frames, and drives
// the menus by requests sent to that process.
class DmMenuTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    window_objects_ = true;
    send(create_process(kP, "app"));
    // Drops what making the process left behind, so that a test's checks on reports and frames see
    // only its own requests.
    clear_reports();
    frames();
  }
  void TearDown() override {
    // The process goes while window_objects_ is still set, the reverse of the order in SetUp.
    send(destroy_process(kP));
    window_objects_ = false;
    DmHarness::TearDown();
  }
  DmObjectEntry* object(std::uint32_t o) {
    return DmFindObject(DmFindProcess(kP), static_cast<std::int32_t>(o));
  }
  // Null when the widget is not a TsBarMenuRec; items() turns that into "none" instead of failing
  // on it.
  TsBarMenuRec* menu(std::uint32_t o) { return dynamic_cast<TsBarMenuRec*>(widget_of(kP, o)); }
  // The values of menu O's items and their flags, "value:flags" each.
  std::string items(std::uint32_t o) {
    TsBarMenuRec* m = menu(o);
    if (!m || !m->blob) return "none";
    std::string s;
    TsMenuItem it;
    // Positions count from 1 and the loop ends at the first one item() refuses. A menu with data
    // but no items therefore gives an empty string, not "none".
    for (std::uint32_t i = 1; m->blob->item(i, &it); ++i)
      s += (i > 1 ? " " : "") + std::to_string(it.value) + ":" + std::to_string(it.flags);
    return s;
  }
  // Asks the window's shell widget which menu it holds, so the tests compare the toolkit's state
  // and not only the entry's list. Null stands for no window, no shell or no menu.
  TsObjectRec* shellMenu(std::uint32_t window) {
    auto* w = DmWindow(object(window));
    TsObjectRec* shell = w ? w->root_widget.get() : nullptr;
    if (!shell) return nullptr;
    TsObjectRec* value = nullptr;
    // getValues takes the address of the variable to fill as the argument's value, so value must
    // outlive the call.
    TsArg arg{"menu", reinterpret_cast<TsArgVal>(&value)};
    shell->getValues(&arg, 1);
    return value;
  }
};

TEST_F(DmMenuTest, TheChangePriority) {
  send({create_object(kP, 1, DsCmwindow),
        create_object(kP, 2, DsCbarMenu, 1)
            .data(DsNmenuData, menuData({{1, "a"}, {2, "b"}, {3, "c"}}))});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  EXPECT_EQ(items(2), "1:0 2:0 3:0");
  // One request and the items expected after it, in the form items() gives.
  struct Step {
    const char* what;
    Request request;
    const char* items;
  };
  const Bytes more = menuData({{7, "x"}});
  // The steps work on one menu in order, each starting from what the last one left, so none can be
  // moved or dropped alone. In the command lists, {2, 1} puts flag 1 on the second item, {3, 4}
  // takes the item with value 3 away, and {1, 2} puts flag 2 on the first. Function 0 inserts
  // after the reference command and 1 before it: "1:2 2:1" becomes "1:2 7:0 2:1", then "7:0 1:2
  // 7:0 2:1".
  const Step steps[] = {
      // A command list wins over everything else of the request.
      {"command list by index (the default)",
       Request(kChange, kP, 2)
           .longs(DsNcommandList, {2, 1})
           .data(DsNmenuData, more)
           .integer(DsNfunction, 1)
           .integer(DsNrefCommand, 1),
       "1:0 2:1 3:0"},
      {"command list by value",
       Request(kChange, kP, 2).longs(DsNcommandList, {3, 4}).integer(DsNindexBased, 0), "1:0 2:1"},
      {"any non-zero counts as by index",
       Request(kChange, kP, 2).longs(DsNcommandList, {1, 2}).integer(DsNindexBased, 5), "1:2 2:1"},
      // Data with function and reference command is inserted.
      {"insert after value 1",
       Request(kChange, kP, 2)
           .data(DsNmenuData, more)
           .integer(DsNfunction, 0)
           .integer(DsNrefCommand, 1)
           .integer(DsNindexBased, 0),
       "1:2 7:0 2:1"},
      {"insert before index 1",
       Request(kChange, kP, 2)
           .data(DsNmenuData, more)
           .integer(DsNfunction, 1)
           .integer(DsNrefCommand, 1),
       "7:0 1:2 7:0 2:1"},
      {"an insert of bytes that do not hold their count is ignored",
       Request(kChange, kP, 2)
           .data(DsNmenuData, {0, 0, 0, 2, 0, 0, 0, 9, 1, 0})
           .integer(DsNfunction, 1)
           .integer(DsNrefCommand, 1),
       "7:0 1:2 7:0 2:1"},
      // Otherwise the generic change: new data replaces the menu.
      {"menu data alone", Request(kChange, kP, 2).data(DsNmenuData, menuData({{5, "e"}})), "5:0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    send(s.request);
    EXPECT_EQ(items(2), s.items);
  }
  // This also covers the insert whose count of 9 does not fit its bytes: it is dropped without a
  // report.
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

TEST_F(DmMenuTest, DestroyingTheCurrentOfTwoBarMenus) {
  // The menus must exist before the last request can name menu 3 as the window's bar menu.
  send({create_object(kP, 1, DsCmwindow),
        create_object(kP, 2, DsCbarMenu, 1).data(DsNmenuData, menuData({{1, "a"}})),
        create_object(kP, 3, DsCbarMenu, 1).data(DsNmenuData, menuData({{2, "b"}})),
        Request(kChange, kP, 1).integer(DsNbarMenu, 3)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  EXPECT_EQ(DmMWinMenuCount(object(1)), 2);
  EXPECT_EQ(shellMenu(1), widget_of(kP, 3));
  // Destroying the current menu takes it off the window's list and hands the shell the one that
  // remains, menu 2.
  send(destroy_object(kP, 3));
  EXPECT_EQ(DmMWinMenuCount(object(1)), 1);
  EXPECT_EQ(shellMenu(1), widget_of(kP, 2));
  // The last one goes: no menu.
  send(destroy_object(kP, 2));
  EXPECT_EQ(DmMWinMenuCount(object(1)), 0);
  EXPECT_EQ(shellMenu(1), nullptr);
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

TEST_F(DmMenuTest, APopupMenusDestroyVisitsItsUsers) {
  send({create_object(kP, 1, DsCmwindow), create_object(kP, 5, DsCpopupMenu, 1),
        create_object(kP, 6, DsCfield, 1).integer(DsNpopupMenu, 5),
        create_object(kP, 7, DsClistBox, 1).integer(DsNpopupMenu, 5)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  // The field's widget outlives the popup, so this pointer stays good after object 5 is destroyed
  // and its menu member can be read again.
  auto* field = dynamic_cast<TsTextWidgetRec*>(widget_of(kP, 6));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->menu, widget_of(kP, 5));
  send(destroy_object(kP, 5));
  EXPECT_EQ(field->menu, nullptr);
  // The link is kept twice, in the widget and in the object's window entry; both must be cleared
  // or one would point to a destroyed menu.
  EXPECT_EQ(DmWindow(object(6))->popup_menu, nullptr);
  EXPECT_EQ(DmWindow(object(7))->popup_menu, nullptr);
  // Starts as a non-null value, so the check for null below passes only if getValues really wrote
  // the answer.
  TsObjectRec* listMenu = reinterpret_cast<TsObjectRec*>(1);
  TsArg arg{"menu", reinterpret_cast<TsArgVal>(&listMenu)};
  widget_of(kP, 7)->getValues(&arg, 1);
  EXPECT_EQ(listMenu, nullptr);
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

// Menu items as sub-objects: never made so, and a menu answers requests
// for ids it does not hold with nothing (a menu widget holds no children,
// so no item object is made under it either); a query is refused.
TEST_F(DmMenuTest, MenuItemsAsSubObjects) {
  send({create_object(kP, 1, DsCmwindow), create_object(kP, 2, DsCpopupMenu, 1)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  send(create_object(kP, 3, DsCmenuButton, 2).text(DsNstring, "Item"));
  EXPECT_EQ(reports(), (std::vector<std::string>{"DmCreateWidgetProc: object 2 in process 7 "
                                                 "doesn't support child objects\n/4"}));
  EXPECT_EQ(DmMenuItemCount(object(2)), 0);
  clear_reports();
  // Builds a request on a menu item: the id is the item's own, and the menu is named by the parent
  // attribute.
  auto item = [](int op, std::uint32_t id) { return Request(op, kP, id).integer(DsNparent, 2); };
  // Item 9 gives a type that is refused as wrong; item 10 gives none, which is read as type 0 and
  // reported as unknown.
  send({item(28, 9).integer(DsNobjectType, DsCmenuButton), item(28, 10)});
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmCreateMenuItem: object 9 is of wrong type DsCmenuButton\n/3",
                           "DmCreateMenuItem: object 10 is of unknown type 0\n/4"}));
  clear_reports();
  frames();
  // Operations 29, 30 and 32 on an id the menu does not hold leave neither a report nor a frame.
  send({item(29, 99).integer(DsNwidth, 40), item(30, 99).integer(DsNwidth, 0), item(32, 99)});
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  EXPECT_EQ(frames(), std::vector<std::string>{});
  // Operation 31 expects an answer, so it gets an error reply even though nothing is reported.
  send(item(31, 99));
  EXPECT_EQ(frames(), std::vector<std::string>{"reply-error 31 p=7 o=99"});
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

}  // namespace
}  // namespace dmtest
