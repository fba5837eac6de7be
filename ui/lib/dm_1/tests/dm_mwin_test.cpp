// Main windows and sliders, the compound objects, through request frames:
// the internal widgets a CreateObject builds, with their names and the
// fixed arguments each is given, how the request's attributes are shared
// among them, change and get, transient placement, the status bar,
// SetStatusField, the close, and a create that fails half-way.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_quark.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;

std::vector<std::string>* g_calls = nullptr;
const std::set<std::string> kTexts = {"title",      "iconName", "name",  "geometry",
                                      "statusText", "label",    "mirror"};
// Values that are addresses of the display's or the entry's records.
const std::set<std::string> kAddresses = {"fontSet80",    "fontSet132",   "colorTable",
                                          "statusLength", "transientFor", "widgetGroup",
                                          "background",   "fontSet"};
void record(const char* operation, const TsArg* args, int count) {
  if (!g_calls) return;
  std::string line = std::string(operation) + ":";
  for (int i = 0; i < count; ++i) {
    line += " " + std::string(args[i].name) + "=";
    if (kTexts.count(args[i].name))
      line += args[i].value ? reinterpret_cast<const char*>(args[i].value) : "(null)";
    else if (kAddresses.count(args[i].name))
      line += args[i].value ? "*" : "0";
    else
      line += std::to_string(static_cast<long long>(args[i].value));
  }
  g_calls->push_back(line);
}

class DmMWinTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    g_calls = &calls;
    DmSetToolkitCallObserver(record);
    window_objects_ = true;
    send(create_process(kP, "app"));
    calls.clear();
    clear_reports();
    frames();
  }
  void TearDown() override {
    send(destroy_process(kP));
    window_objects_ = false;
    DmSetToolkitCallObserver(nullptr);
    g_calls = nullptr;
    DmHarness::TearDown();
  }
  DmMainWindowEntry* main_window(std::uint32_t o) {
    DmProcessEntry* p = DmFindProcess(kP);
    DmObjectEntry* e =
        p ? DmFindObjectOfType(p, static_cast<std::int32_t>(o), DsCmwindow) : nullptr;
    return e ? static_cast<DmMainWindowEntry*>(e) : nullptr;
  }
  std::vector<std::string> calls;
};

TEST_F(DmMWinTest, CreateBuildsTheInternalWidgets) {
  send(create_object(kP, 1, DsCmwindow)
           .text(DsNwindowName, "main")
           .integer(DsNwidth, 300)
           .text(DsNtitle, "Orders"));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  const std::vector<std::string> expected = {
      "createShell main-1: allowShellResize=1 argc=0 argv=0 name=app geometry=(null) "
      "iconName=Orders title=Orders mappedWhenManaged=0 input=1",
      "create main-2: vspace=0 hspace=0 background=* borderWidth=0 fixedDimension=0 "
      "numColumns=1 packing=3",
      "create main-3: statusLength=*",
      "createManaged main-4: borderWidth=0 resizeable=1 width=300 background=*",
      "create main-5: borderWidth=0 fontSet80=* fontSet132=* colorTable=* background=* "
      "minColumns=80 minRows=24",
  };
  EXPECT_EQ(calls, expected);
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->root_widget.get(), nullptr);
  EXPECT_EQ(m->widget.get()->parent, m->root_widget.get());
  EXPECT_EQ(m->base_widget.get()->parent, m->widget.get());
  EXPECT_EQ(m->status_bar.get()->parent, m->root_widget.get());
  EXPECT_EQ(m->speed_bar_area.get()->parent, m->root_widget.get());
  // The creation values: both built-in bars hidden by the flags word.
  EXPECT_EQ(DmMWinFlags(m), 0xa06u);
  EXPECT_FALSE(m->status_bar.get()->isManaged());
  EXPECT_FALSE(m->speed_bar_area.get()->isManaged());
  EXPECT_TRUE(m->widget.get()->isManaged());
  EXPECT_EQ(m->cursor_id, 1);
  ASSERT_EQ(m->status_lengths.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->status_lengths.lengths[i], 15);
  EXPECT_EQ(m->geometry, nullptr);
  EXPECT_EQ(m->main_window, m);

  // Without a window name the type's name makes the widgets' names.
  calls.clear();
  send(create_object(kP, 2, DsCmwindow));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].rfind("createShell DsCmwindow-1:", 0), 0u) << calls[0];
}

TEST_F(DmMWinTest, GeometryFromPositionAndTransientPlacement) {
  send(create_object(kP, 1, DsCmwindow).integer(DsNx, 10).integer(DsNy, 20));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->geometry, nullptr);
  EXPECT_STREQ(m->geometry, "+10+20");
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls[0].find(" x=10 y=20 "), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find("geometry=+10+20"), std::string::npos) << calls[0];

  // A transient window without a position opens 100 right of and below
  // its parent's origin, and takes its parent's cursor.
  m->cursor_id = 5;
  int ox = 0, oy = 0;
  m->root_widget.get()->translateToShell(0, 0, &ox, &oy);
  calls.clear();
  send(create_object(kP, 2, DsCmwindow, 1));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  DmMainWindowEntry* t = main_window(2);
  ASSERT_NE(t, nullptr);
  const std::string where = "+" + std::to_string(ox + 100) + "+" + std::to_string(oy + 100);
  ASSERT_NE(t->geometry, nullptr);
  EXPECT_EQ(std::string(t->geometry), where);
  EXPECT_EQ(t->cursor_id, 5);
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls[0].find("winGravity=0 transient=1 transientFor=* widgetGroup=* x=" +
                          std::to_string(ox + 100)),
            std::string::npos)
      << calls[0];

  // A parent that is no main window ends the shell's list early; the
  // window is still made.
  calls.clear();
  send(create_object(kP, 3, DsCmwindow, 99).text(DsNtitle, "T"));
  EXPECT_EQ(reports(),
            std::vector<std::string>{
                "DmMWinInitShellArgList: object 99 in process 7 is not of type mwindow\n/4"});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0],
            "createShell DsCmwindow-1: allowShellResize=1 argc=0 argv=0 name=app iconName=T "
            "title=T mappedWhenManaged=0 input=1");
  EXPECT_NE(main_window(3), nullptr);

  // A parent at the far edge of the 32-bit range: the offset stays in it
  // (the sanitizers watch the sum).
  send(create_object(kP, 4, DsCmwindow).integer(DsNx, 0x7FFFFFFF).integer(DsNy, 0x7FFFFFFF));
  clear_reports();
  send(create_object(kP, 5, DsCmwindow, 4));
  ASSERT_NE(main_window(5), nullptr);
  ASSERT_NE(main_window(5)->geometry, nullptr);
  EXPECT_STREQ(main_window(5)->geometry, "+2147483647+2147483647");
}

TEST_F(DmMWinTest, ChangeAndGetGoToTheWidgetsThatTakeTheAttributes) {
  send(create_object(kP, 1, DsCmwindow).text(DsNtitle, "A"));
  calls.clear();
  clear_reports();
  // The title handler sets the shell itself: no set-values call for it.
  send(Request(24, kP, 1).text(DsNtitle, "B"));
  EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
  send(Request(24, kP, 1).integer(DsNwidth, 120).text(DsNtitle, "C"));
  EXPECT_EQ(calls, std::vector<std::string>{"setValues 4: width=120"});
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  const char* title = nullptr;
  TsArg a{"title", reinterpret_cast<std::intptr_t>(&title)};
  m->root_widget.get()->getValues(&a, 1);
  EXPECT_STREQ(title, "C");
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  // An attribute no internal widget takes is reported once.
  calls.clear();
  send(Request(24, kP, 1).integer(DsNmaxLength, 3));
  EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
  ASSERT_EQ(reports().size(), 1u) << ::testing::PrintToString(reports());
  EXPECT_NE(reports()[0].find("DmProcessArgListsInternWidgets"), std::string::npos);

  frames();
  send(Request(25, kP, 1).integer(DsNtitle, 0));
  EXPECT_EQ(frames(), std::vector<std::string>{"kind 3"});  // the reply
}

TEST_F(DmMWinTest, StatusFieldAndStatusBarChild) {
  send(create_object(kP, 1, DsCmwindow));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  TsObjectRec* bar = m->status_bar.get();
  ASSERT_NE(bar, nullptr);
  // The status bar keeps each pane's text (its "statusText" is only the
  // carrier of one set); the texts here are plain ASCII.
  auto text_of = [&] {
    for (const auto& p : static_cast<TsStatusBarWidgetRec*>(bar)->paneTexts)
      if (p.pane == 2) return std::string(p.text.begin(), p.text.end());
    return std::string();
  };
  send(Request(11, kP, 1).integer(DsNfieldNumber, 2).text(DsNstring, "Ready"));
  EXPECT_EQ(text_of(), "Ready");
  // Pane numbers outside 0 to 5, other objects and unknown ones do nothing.
  send({Request(11, kP, 1).integer(DsNfieldNumber, 6).text(DsNstring, "six"),
        Request(11, kP, 1).integer(DsNfieldNumber, -1).text(DsNstring, "minus"),
        Request(11, kP, 42).integer(DsNfieldNumber, 1).text(DsNstring, "none")});
  EXPECT_EQ(text_of(), "Ready");
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  send(Request(11, 99, 1).integer(DsNfieldNumber, 1));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmSetStatusField: process 99 not found\n/4"});
  clear_reports();

  // The window's own status bar is hidden: a status-bar child is taken.
  send(create_object(kP, 2, DsCstatusBar, 1));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  // A window that shows its own bars manages them, and takes no second
  // status bar.
  send(create_object(kP, 3, DsCmwindow).integer(DsNflags, 0));
  DmMainWindowEntry* shown = main_window(3);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->status_bar.get()->isManaged());
  EXPECT_TRUE(shown->speed_bar_area.get()->isManaged());
  clear_reports();
  send(create_object(kP, 4, DsCstatusBar, 3));
  EXPECT_EQ(reports(), std::vector<std::string>{
                           "DmCreateWidgetProc: Duplicate DsCstatusBar object 4 in process 7\n/4"});
  EXPECT_EQ(DmFindObjectRef(DmFindProcess(kP), 4), nullptr);
}

TEST_F(DmMWinTest, AFlagsChangeShowsAndHidesTheOwnBars) {
  send(create_object(kP, 1, DsCmwindow));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  TsObjectRec* speed = m->speed_bar_area.get();
  TsObjectRec* status = m->status_bar.get();
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(status, nullptr);
  // On a window that is not realized: the bars are managed or not, by the
  // bits 0x200 (speed bars) and 0x4 (status bar) alone.
  struct Step {
    std::uint32_t flags;
    bool speed_shown, status_shown;
  };
  const Step steps[] = {
      {0, true, true},
      {0x4, true, false},
      {0x200, false, true},
      {0x200, false, true},
      {0xFFFFFFFF, false, false},
      {0, true, true},
      {0x0a02, false, true},
      {0xFFFFFDFB, true, true},
      {0xa06, false, false},
      {0x7FFFFFFF, false, false},
  };
  for (const Step& step : steps) {
    send(Request(24, kP, 1).integer(DsNflags, static_cast<std::int32_t>(step.flags)));
    EXPECT_EQ(speed->isManaged(), step.speed_shown) << std::hex << step.flags;
    EXPECT_EQ(status->isManaged(), step.status_shown) << std::hex << step.flags;
    EXPECT_EQ(DmMWinFlags(m), step.flags);
  }
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  // A bar destroyed while hidden: later changes show the one left.
  status->destroy();
  ASSERT_EQ(m->status_bar.get(), nullptr);
  send(Request(24, kP, 1).integer(DsNflags, 0));
  EXPECT_TRUE(speed->isManaged());
  send(Request(24, kP, 1).integer(DsNflags, 0x204));
  EXPECT_FALSE(speed->isManaged());
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

TEST_F(DmMWinTest, CloseSendsTheKeyPressToTheProcessGroup) {
  send(create_object(kP, 1, DsCmwindow));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  m->root_widget.get()->addCallback(
      tsQuark("closeCallback"),
      new TsFunctionCallback(m->root_widget.get(), DmMWinCloseCallback, m));
  frames();
  // The event frame: marker, kind 4, event type, process, object, key (32
  // bits) and state (16 bits), big-endian.
  auto close = [&] {
    const std::size_t at = wire().size();
    m->root_widget.get()->callCallbacks(tsQuark("closeCallback"));
    frames();
    return Bytes(wire().begin() + static_cast<long>(at), wire().end());
  };
  EXPECT_EQ(close(),
            (Bytes{0x9A, 0xEA, 0, 4, 0, 4, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0x04, 0x03, 0x08, 0x00}));
  m->process_group = 9;
  EXPECT_EQ(close(),
            (Bytes{0x9A, 0xEA, 0, 4, 0, 4, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0x04, 0x03, 0x08, 0x00}));
}

TEST_F(DmMWinTest, SliderCompound) {
  send(create_object(kP, 1, DsCmwindow));
  calls.clear();
  clear_reports();
  send(create_object(kP, 2, DsCslider, 1)
           .text(DsNwindowName, "s")
           .integer(DsNmaximum, 50)
           .integer(DsNtickFreq, 5));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  // The slider, its minimum and value labels, the track bar and the
  // maximum label: each label with its mirror and no size of its own, the
  // track bar likewise, before the request's attributes.
  const std::vector<std::string> expected = {
      "createManaged s-0: maximum=50",
      "createManaged s-1: mirror=min width=0 height=0 space=0 fontSet=*",
      "createManaged s-2: mirror=cur_hor_sli width=0 height=0 space=0 fontSet=*",
      "createManaged s-3: width=0 height=0 size=0 length=0 tickFreq=5",
      "createManaged s-4: mirror=max width=0 height=0 space=0 fontSet=*",
  };
  EXPECT_EQ(calls, expected);
  DmProcessEntry* p = DmFindProcess(kP);
  auto* s = static_cast<DmSliderEntry*>(DmFindObjectOfType(p, 2, DsCslider));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->root_widget.get()->parent, main_window(1)->widget.get());
  EXPECT_EQ(s->widget.get()->parent, s->root_widget.get());
  EXPECT_EQ(s->value_label.get()->parent, s->root_widget.get());

  send(create_object(kP, 3, DsCslider));
  EXPECT_EQ(reports(), std::vector<std::string>{
                           "DmCreateCompoundWidgetProc: no parent for object 3 in process 7\n/4"});
}

// A compound create that fails leaves neither its entry nor its reference,
// and no memory (the allocator's totals are checked at the end).
TEST_F(DmMWinTest, FailedCompoundCreateCleansUp) {
  send(create_object(kP, 1, DsCmwindow));
  send(create_object(kP, 2, DsClabel, 1));
  clear_reports();
  const MemUsage before = mem_usage();
  send(create_object(kP, 3, DsCslider, 2));  // a label cannot hold the slider
  EXPECT_EQ(mem_usage(), before);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("DmCreateInternWidgets"), std::string::npos) << reports()[0];
  EXPECT_EQ(DmFindObjectRef(DmFindProcess(kP), 3), nullptr);
  // The id is free again.
  clear_reports();
  send(create_object(kP, 3, DsCslider, 1));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  EXPECT_NE(DmFindObjectRef(DmFindProcess(kP), 3), nullptr);
}

// The window's menu list: menus come and go in any order; the last bar
// menu is the current one; a list still holding menus when the window goes
// is reported and released with it.
TEST_F(DmMWinTest, MenuList) {
  send({create_object(kP, 1, DsCmwindow), create_object(kP, 2, DsCbarMenu, 1),
        create_object(kP, 3, DsCbarMenu, 1), create_object(kP, 4, DsCpopupMenu, 1)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  DmMainWindowEntry* m = main_window(1);
  DmProcessEntry* p = DmFindProcess(kP);
  DmObjectEntry* bar1 = DmFindObject(p, 2);
  DmObjectEntry* bar2 = DmFindObject(p, 3);
  DmObjectEntry* popup = DmFindObject(p, 4);
  ASSERT_TRUE(m && bar1 && bar2 && popup);
  // The bar menus joined the list when they were made; the list's own
  // operations are shown from an empty list.
  EXPECT_EQ(DmMWinMenuCount(m), 2);
  EXPECT_EQ(DmMWinLastMenu(m, DsCbarMenu), bar2);
  DmMWinRemoveMenu(m, bar1);
  DmMWinRemoveMenu(m, bar2);
  EXPECT_EQ(DmMWinMenuCount(m), 0);
  for (DmObjectEntry* menu : {bar1, bar2, popup}) EXPECT_EQ(DmMWinAddMenu(m, menu), 1);
  EXPECT_EQ(DmMWinMenuCount(m), 3);
  EXPECT_EQ(DmMWinLastMenu(m, DsCbarMenu), bar2);
  EXPECT_EQ(DmMWinLastMenu(m, DsCpopupMenu), popup);
  DmMWinRemoveMenu(m, bar2);
  EXPECT_EQ(DmMWinLastMenu(m, DsCbarMenu), bar1);
  // A menu that is not listed, and objects that are no main window.
  DmMWinRemoveMenu(m, bar2);
  DmMWinRemoveMenu(bar1, bar1);
  EXPECT_EQ(DmMWinAddMenu(bar1, popup), 0);
  EXPECT_EQ(DmMWinAddMenu(m, nullptr), 0);
  EXPECT_EQ(DmMWinMenuCount(bar1), 0);
  EXPECT_EQ(DmMWinLastMenu(nullptr, DsCbarMenu), nullptr);
  EXPECT_EQ(DmMWinMenuCount(m), 2);
  DmMWinRemoveMenu(m, popup);
  DmMWinRemoveMenu(m, bar1);
  EXPECT_EQ(DmMWinMenuCount(m), 0);
  EXPECT_EQ(DmMWinLastMenu(m, DsCbarMenu), nullptr);
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  // An empty list goes silently with its window; one that still lists a
  // menu is reported, and its memory goes all the same.
  send(destroy_object(kP, 1));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  const MemUsage before = mem_usage();
  send({create_object(kP, 5, DsCmwindow), create_object(kP, 6, DsCbarMenu, 5)});
  ASSERT_EQ(DmMWinAddMenu(main_window(5), DmFindObject(p, 6)), 1);
  send(destroy_object(kP, 5));
  EXPECT_EQ(reports(),
            std::vector<std::string>{"DmDestroyMWObjectProc: list of mwindow 5 is not empty\n/3"});
  EXPECT_EQ(mem_usage(), before);
}

}  // namespace
}  // namespace dmtest
