// Widget callbacks to event frames: tables of callbacks fired on the
// objects of a main window, each with the exact frame it must send (or
// none); the rules on masks, target processes and the running state; keys
// and accelerators, mouse actions, extended events; what the creates
// register; and callbacks that run while their objects go.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dm_accel.h"
#include "dm_barobj.h"
#include "dm_callback.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_frames.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_classes_objects.h"
#include "ts_event.h"
#include "ts_quark.h"
#include "ts_widgets.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;       // the process that made the objects
constexpr std::int32_t kGroup = 9;    // its main window's process group
constexpr std::uint32_t kMain = 1;    // the main window
constexpr std::uint32_t kButton = 2;  // a push button in it
constexpr std::uint32_t kSlider = 3;  // a slider in it
constexpr std::uint32_t kField = 4;   // a field in it

// An event frame: marker, kind 4, type, process, object, then the body as
// (value, bytes) pairs, big-endian.
Bytes frame(int type, std::int32_t process, std::int32_t object,
            std::vector<std::pair<std::int64_t, int>> body = {}) {
  Bytes b = {0x9A, 0xEA, 0, 4};
  auto put = [&](std::int64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(type, 2);
  put(process, 4);
  put(object, 4);
  for (auto [v, n] : body) put(v, n);
  return b;
}

// An extended event frame: marker, kind 10, type, process, object, the
// attribute count, then the attributes as encoded.
Bytes ext_frame(int type, std::int32_t process, std::int32_t object,
                const std::vector<Bytes>& attributes = {}) {
  Bytes b = frame(type, process, object);
  b[3] = 10;
  const auto n = static_cast<std::uint32_t>(attributes.size());
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  for (const Bytes& a : attributes)
    for (std::uint8_t c : a) b.push_back(c);
  return b;
}
// A text attribute: its id (16 bits), the bytes and a NUL.
Bytes text_attribute(int id, const std::string& text) {
  Bytes b = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
  for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
  b.push_back(0);
  return b;
}

// An extended event frame in words: "ext TYPE p=P o=O:" and each
// attribute as " id=value" (numbers in decimal, texts quoted, data and
// arrays by their length), or "not an extended event".
std::string ext_summary(const Bytes& b) {
  std::size_t at = 0;
  auto take = [&](int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n && at < b.size(); ++i) v = v << 8 | b[at++];
    return v;
  };
  if (b.size() < 18 || b[0] != 0x9A || b[1] != 0xEA || b[3] != 10) return "not an extended event";
  at = 4;
  const std::uint32_t type = take(2), process = take(4), object = take(4), count = take(4);
  std::string out = "ext " + std::to_string(type) + " p=" + std::to_string(process) +
                    " o=" + std::to_string(object) + ":";
  for (std::uint32_t i = 0; i < count && at < b.size(); ++i) {
    const auto id = static_cast<int>(take(2));
    out += " " + std::to_string(id) + "=";
    switch (DsDataTypeOfAttribute(id)) {
      case DS_INT:
      case DS_LONG:
        out += std::to_string(static_cast<std::int32_t>(take(4)));
        break;
      case DS_STRING: {
        std::string text;
        while (at < b.size() && b[at]) text += static_cast<char>(b[at++]);
        ++at;
        out += "\"" + text + "\"";
        break;
      }
      default: {  // a length, then bytes or elements
        const std::uint32_t n = take(4);
        const DsDataType t = DsDataTypeOfAttribute(id);
        const std::size_t size = t == DS_SHORTARRAY ? 2 : t == DS_DATA ? 1 : 4;
        at += n * size;
        out += "[" + std::to_string(n) + "]";
        break;
      }
    }
  }
  if (at != b.size()) out += " (" + std::to_string(b.size() - at) + " bytes left)";
  return out;
}

class DmCallbackTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallTemplateAndAccelProcs();
    DmInstallClassCallbacks();
    window_objects_ = true;
    // The process group is a process of its own.
    send({create_process(kP, "app"), create_process(kGroup, "events"),
          create_object(kP, kMain, DsCmwindow).integer(DsNprocessGroup, kGroup),
          create_object(kP, kButton, DsCpushButton, kMain),
          create_object(kP, kSlider, DsCslider, kMain),
          create_object(kP, kField, DsCfield, kMain).text(DsNstring, "abc")});
    ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
    DmSetEventsRunning(true);
    frames();
  }
  void TearDown() override {
    DmSetEventsRunning(false);
    send({destroy_process(kP), destroy_process(kGroup)});
    window_objects_ = false;
    DmHarness::TearDown();
  }
  DmObjectEntry* object(std::uint32_t o) {
    return DmFindObject(DmFindProcess(kP), static_cast<std::int32_t>(o));
  }
  DmMainWindowEntry* main_window() { return static_cast<DmMainWindowEntry*>(object(kMain)); }
  // What FIRE sends.
  Bytes sent(const std::function<void()>& fire) {
    frames();
    const std::size_t at = wire().size();
    fire();
    frames();
    return Bytes(wire().begin() + static_cast<long>(at), wire().end());
  }
};

TEST_F(DmCallbackTest, CallbacksGiveTheirFrames) {
  DmObjectEntry* button = object(kButton);
  DmObjectEntry* slider = object(kSlider);
  DmMainWindowEntry* m = main_window();
  ASSERT_TRUE(button && slider && m);
  static_cast<DmWindowEntry*>(button)->process_word = 5;  // the button's return value
  for (DmObjectEntry* e : {button, slider, static_cast<DmObjectEntry*>(m)}) e->event_mask = ~0u;
  TsObjectRec* work = m->widget.get();
  TsObjectRec* track = static_cast<DmWindowEntry*>(slider)->widget.get();
  TsNotifyData pressed{3, 1};  // state 3, sent now
  TsHelpCallData help{-1, 4, 6, 2};
  TsHelpCallData help_own{12, 0, 0, 1};
  TsScrollCallData scroll{2, 40};
  TsScrollCallData scroll_end{11, 40};
  TsListSelectionData pick{3, 1, 2, 1};
  TsGridCallData grid{1, 2, 80, 16, 1, 2, 3, 4, 1, 7, 1, nullptr};
  TsResizeCallData size{640, 480};
  TsOleCallData ole{1, 2, 3, 4};

  struct Case {
    const char* what;
    std::function<void()> fire;
    Bytes frame;
  };
  const std::vector<Case> cases = {
      {"button select: the return value, the state, the type",
       [&] { DmActivateCallback(nullptr, button, &pressed); },
       frame(DsNbuttonSelect, kGroup, kButton, {{5, 2}, {3, 2}, {DsCpushButton, 2}})},
      {"help -1 on a push button: its return value",
       [&] { DmHelpCallback(nullptr, button, &help); },
       frame(DsNhelpEvent, kGroup, kButton, {{5, 4}, {4, 4}, {6, 4}, {2, 4}})},
      {"help with a value of its own", [&] { DmHelpCallback(nullptr, m, &help_own); },
       frame(DsNhelpEvent, kGroup, kMain, {{12, 4}, {0, 4}, {0, 4}, {1, 4}})},
      {"scroll bar outside a slider", [&] { DmScrollbarCallback(work, m, &scroll); },
       frame(DsNscrollbarSelect, kGroup, kMain, {{2, 2}, {40, 4}})},
      {"the track bar of a slider is silent",
       [&] { DmScrollbarCallback(track, slider, &scroll); },
       {}},
      {"scroll action 11 is never sent", [&] { DmScrollbarCallback(work, m, &scroll_end); }, {}},
      {"change focus with the mask: the key",
       [&] { DmChangeFocusCallback(work, m, reinterpret_cast<TsPointer>(std::intptr_t{0x0d})); },
       frame(DsNchangeFocus, kGroup, kMain, {{0x0d, 4}})},
      {"list selection", [&] { DmSelectionCallback(nullptr, button, &pick); },
       frame(DsNlistBoxSelect, kGroup, kButton, {{3, 4}, {1, 4}, {2, 2}})},
      {"tab select: the page",
       [&] { DmTabFrameCallback(nullptr, m, reinterpret_cast<TsPointer>(std::intptr_t{2})); },
       frame(DsNtabSelect, kGroup, kMain, {{2, 2}})},
      {"grid event: cell, sizes, range, mark, reason", [&] { DmGridCallback(nullptr, m, &grid); },
       frame(DsNgridEvent, kGroup, kMain,
             {{1, 4}, {2, 4}, {80, 4}, {16, 4}, {2, 4}, {1, 4}, {4, 4}, {3, 4}, {1, 2}, {7, 2}})},
      {"tool bar: the command and the button's state",
       [&] {
         TsNotifyData command{12, 2};
         DmToolBarCallback(nullptr, button, &command);
       },
       frame(DsNbuttonSelect, kGroup, kButton, {{12, 2}, {2, 2}, {DsCpushButton, 2}})},
      {"field select", [&] { DmFieldCallback(nullptr, button, nullptr); },
       frame(DsNfieldSelect, kGroup, kButton)},
      {"OLE event to the stored process, no mask test",
       [&] {
         button->event_mask = 0;
         DmOleCallback(nullptr, button, &ole);
         button->event_mask = ~0u;
       },
       frame(DsNoleEvent, 5, kButton, {{1, 4}, {2, 4}, {3, 4}, {4, 4}})},
      {"OLE site event to the object's process", [&] { DmSendOleEvent(button, &ole); },
       frame(DsNoleEvent, kGroup, kButton, {{1, 4}, {2, 4}, {3, 4}, {4, 4}})},
      {"resize without a managed base: 0 columns and rows, to the window's own process",
       [&] { DmResizeCallback(nullptr, m, &size); },
       frame(DsNresizeWindow, kP, kMain, {{0, 2}, {0, 2}, {640, 2}, {480, 2}})},
  };
  for (const Case& c : cases) EXPECT_EQ(sent(c.fire), c.frame) << c.what;
}

TEST_F(DmCallbackTest, MasksProcessesAndRunning) {
  DmObjectEntry* button = object(kButton);
  ASSERT_NE(button, nullptr);
  TsNotifyData pressed{0, 1};
  button->event_mask = ~0u & ~DsEventMaskOfType(DsNbuttonSelect);
  EXPECT_TRUE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());
  button->event_mask = ~0u;
  main_window()->process_group = 0;  // nobody to send to
  EXPECT_TRUE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());
  main_window()->process_group = kGroup;
  DmSetEventsRunning(false);
  EXPECT_TRUE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());
  DmSetEventsRunning(true);
  EXPECT_FALSE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());

  // Without the change-focus bit the focus moves here and nothing is sent.
  DmMainWindowEntry* m = main_window();
  m->event_mask = ~0u & ~DsEventMaskOfType(DsNchangeFocus);
  EXPECT_TRUE(sent([&] { DmChangeFocusCallback(m->widget.get(), m, nullptr); }).empty());
  // A set focus records the main window's focus object even when silent.
  button->event_mask = 0;
  EXPECT_TRUE(sent([&] { DmSetFocusCallback(nullptr, button, nullptr); }).empty());
  EXPECT_EQ(m->focus_object, button);
  // The class callbacks are in their rows.
  EXPECT_EQ(DmClassOf(DsCpushButton)->callback, DmActivateCallback);
  EXPECT_EQ(DmClassOf(DsCslider)->callback, DmScrollbarCallback);
  // The standard callbacks of a main window: resize and the focus changes
  // on its work area.
  TsObjectRec* work = m->widget.get();
  EXPECT_TRUE(work->removeCallback(tsQuark("resizeCallback"),
                                   TsFunctionCallback(work, DmResizeCallback, m)));
  EXPECT_TRUE(work->removeCallback(tsQuark("changeFocusCallback"),
                                   TsFunctionCallback(work, DmChangeFocusCallback, m)));
}

TEST_F(DmCallbackTest, ResizeInColumnsAndRowsWithTheFontSizeGuarded) {
  DmMainWindowEntry* m = main_window();
  m->event_mask = ~0u;
  TsObjectRec* base = m->base_widget.get();
  ASSERT_NE(base, nullptr);
  base->manageChild();
  // The base's cell size as its font gives it; a size of 0 (no font yet)
  // or below counts as 1.
  struct Case {
    std::int16_t font_width, font_height;
    std::int32_t width, height;
    std::int64_t columns, rows;
  };
  const Case cases[] = {
      {8, 16, 640, 480, 80, 30}, {7, 13, 100, 100, 14, 7},     {0, 0, 640, 480, 640, 480},
      {-3, 5, 90, 12, 90, 2},    {1, 1, 0xFFFF, 0, 0xFFFF, 0}, {8, 16, 7, 15, 0, 0},
  };
  for (const Case& c : cases) {
    TsArg font[2] = {{"fontWidth", c.font_width}, {"fontHeight", c.font_height}};
    base->setValues(font, 2);
    TsResizeCallData size{c.width, c.height};
    EXPECT_EQ(sent([&] { DmResizeCallback(nullptr, m, &size); }),
              frame(DsNresizeWindow, kP, kMain,
                    {{c.columns, 2}, {c.rows, 2}, {c.width, 2}, {c.height, 2}}))
        << c.font_width << "x" << c.font_height;
  }
  TsResizeCallData size{640, 480};
  // Silent while a change request runs on the window.
  m->changing = 1;
  EXPECT_TRUE(sent([&] { DmResizeCallback(nullptr, m, &size); }).empty());
  m->changing = 0;
}

TEST_F(DmCallbackTest, ExtendedGridEvent) {
  DmMainWindowEntry* m = main_window();
  m->event_mask = ~0u;
  TsGridCallData grid{1, -1, -1, -1, 0, -1, 0, 0, -1, 3, 1, "abc"};
  const Bytes b = sent([&] { DmSendExtGridEvent(nullptr, m, &grid); });
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(b[3], 10);  // an extended event
  // The text is carried, the -1 values are not.
  EXPECT_NE(std::string(b.begin(), b.end()).find("abc"), std::string::npos);
  m->event_mask = 0;
  EXPECT_TRUE(sent([&] { DmSendExtGridEvent(nullptr, m, &grid); }).empty());

  // The grid's question for another object's widget.
  TsGetObjectCallData ask{DmFindProcess(kP), static_cast<std::int32_t>(kButton), nullptr};
  DmGetObjectCallback(nullptr, m, &ask);
  EXPECT_EQ(ask.result, static_cast<DmWindowEntry*>(object(kButton))->widget.get());
  ask.object = 99;
  DmGetObjectCallback(nullptr, m, &ask);
  EXPECT_EQ(ask.result, nullptr);
}

TEST_F(DmCallbackTest, KeysAndMouseActionsGiveTheirFrames) {
  DmMainWindowEntry* m = main_window();
  DmObjectEntry* button = object(kButton);
  ASSERT_TRUE(m && button);
  for (DmObjectEntry* e : {button, static_cast<DmObjectEntry*>(m)}) e->event_mask = ~0u;
  TsObjectRec* work = m->widget.get();
  // Keys: the server key code the toolkit's classification stored (the
  // virtual key without one), the modifiers as the server's bits.
  TsKeyPressedEventRec shifted(nullptr, kTsShiftMask | kTsControlMask, 0x41);
  shifted.setServerKeyCode(0x41);
  TsKeyPressedEventRec every_bit(nullptr, 0xFFFFFFFFu, 0x70);
  every_bit.setServerKeyCode(0xFFFFFFFFu);
  TsKeyPressedEventRec unclassified(nullptr, kTsAltMask, 0x70);
  TsCharEventRec typed(nullptr, 0, u'a');
  TsKeyReleasedEventRec released(nullptr, 0, 0x41);
  // Mouse actions in a window: positions from the call data, button and
  // state from the event; coordinates at the edges of their 16 bits.
  const std::uint32_t held = kTsButton1Mask | kTsShiftMask;
  TsButtonPressedEventRec press(nullptr, nullptr, 0, 0, 0, 0, held, 1);
  TsButtonReleasedEventRec release(nullptr, nullptr, 0, 0, 0, 0, held, 3);
  TsButtonDblClkEventRec twice(nullptr, nullptr, 0, 0, 0, 0, held, 1);
  TsMotionEventRec motion(nullptr, nullptr, 0, 0, 0, 0, kTsButton3Mask);
  TsCharPointerData at_press{&press, 10, 20, 300, 400};
  TsCharPointerData at_release{&release, -1, 0xFFFF, 0, -32768};
  TsCharPointerData at_twice{&twice, 1, 2, 3, 4};
  TsCharPointerData at_motion{&motion, 5, 6, 7, 8};
  TsCharPointerData at_key{&typed, 1, 2, 3, 4};
  TsCharPointerData no_event{nullptr, 1, 2, 3, 4};

  struct Case {
    const char* what;
    std::function<void()> fire;
    Bytes frame;
  };
  const std::vector<Case> cases = {
      {"key with Shift and Ctrl", [&] { DmKeypressCallback(work, m, &shifted); },
       frame(DsNkeyPress, kGroup, kMain, {{0x41, 4}, {0x3000, 2}})},
      {"the largest key code; only the three modifiers count",
       [&] { DmKeypressCallback(work, m, &every_bit); },
       frame(DsNkeyPress, kGroup, kMain, {{0xFFFFFFFF, 4}, {0x0800 | 0x1000 | 0x2000, 2}})},
      {"a key without server code: its virtual key",
       [&] { DmKeypressCallback(work, m, &unclassified); },
       frame(DsNkeyPress, kGroup, kMain, {{0x70, 4}, {0x0800, 2}})},
      {"a character: its code", [&] { DmKeypressCallback(work, m, &typed); },
       frame(DsNkeyPress, kGroup, kMain, {{0x61, 4}, {0, 2}})},
      {"a key release is no key press", [&] { DmKeypressCallback(work, m, &released); }, {}},
      {"no event at all", [&] { DmKeypressCallback(work, m, nullptr); }, {}},
      {"key of a button: to its window's process",
       [&] { DmKeypressCallback(nullptr, button, &typed); },
       frame(DsNkeyPress, kGroup, kButton, {{0x61, 4}, {0, 2}})},
      {"button press", [&] { DmWindowCallback(nullptr, button, &at_press); },
       frame(DsNbuttonPress, kGroup, kButton,
             {{10, 2}, {20, 2}, {1, 4}, {held, 4}, {300, 2}, {400, 2}})},
      {"button release at the edges", [&] { DmWindowCallback(nullptr, button, &at_release); },
       frame(DsNbuttonRelease, kGroup, kButton,
             {{-1, 2}, {0xFFFF, 2}, {3, 4}, {held, 4}, {0, 2}, {-32768, 2}})},
      {"double click", [&] { DmWindowCallback(nullptr, button, &at_twice); },
       frame(DsNbuttonDPress, kGroup, kButton,
             {{1, 2}, {2, 2}, {1, 4}, {held, 4}, {3, 2}, {4, 2}})},
      {"motion: no button", [&] { DmWindowCallback(nullptr, button, &at_motion); },
       frame(DsNmotionNotify, kGroup, kButton,
             {{5, 2}, {6, 2}, {kTsButton3Mask, 4}, {7, 2}, {8, 2}})},
      {"a key in a window is no mouse action",
       [&] { DmWindowCallback(nullptr, button, &at_key); },
       {}},
      {"a window callback without event",
       [&] { DmWindowCallback(nullptr, button, &no_event); },
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sent(c.fire), c.frame) << c.what;

  // Each by its own mask bit.
  struct Masked {
    int type;
    std::function<void()> fire;
  };
  const std::vector<Masked> masked = {
      {DsNkeyPress, [&] { DmKeypressCallback(nullptr, button, &typed); }},
      {DsNbuttonPress, [&] { DmWindowCallback(nullptr, button, &at_press); }},
      {DsNbuttonRelease, [&] { DmWindowCallback(nullptr, button, &at_release); }},
      {DsNbuttonDPress, [&] { DmWindowCallback(nullptr, button, &at_twice); }},
      {DsNmotionNotify, [&] { DmWindowCallback(nullptr, button, &at_motion); }},
  };
  for (const Masked& c : masked) {
    button->event_mask = ~0u & ~DsEventMaskOfType(c.type);
    EXPECT_TRUE(sent(c.fire).empty()) << c.type;
  }
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

TEST_F(DmCallbackTest, AcceleratorsGoBeforeKeyPresses) {
  DmMainWindowEntry* m = main_window();
  TsObjectRec* work = m->widget.get();
  // A table of the window with an accelerator for the push button and one
  // for the slider, made the window's current table.
  auto accelerator = [](std::uint32_t key, std::uint32_t object, std::int32_t value) {
    return Request(28, kP, key)
        .integer(DsNparent, 20)
        .integer(DsNobjectType, 1)
        .integer(DsNobject, object)
        .integer(DsNreturnValue, static_cast<std::uint32_t>(value));
  };
  TsKeyPressedEventRec f1(nullptr, kTsAltMask, 0x70);
  f1.setServerKeyCode(0x100);
  send({create_object(kP, 20, DsCacceleratorTable, kMain), accelerator(0x100, kButton, 77),
        accelerator(0x101, kSlider, 0x12345)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  // Not yet the current table: a key press.
  m->event_mask = ~0u;
  EXPECT_EQ(sent([&] { DmKeypressCallback(work, m, &f1); }),
            frame(DsNkeyPress, kGroup, kMain, {{0x100, 4}, {0x0800, 2}}));
  send(Request(24, kP, kMain).integer(DsNacceleratorTable, 20));
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  // No key-press bit: accelerators are sent all the same.
  m->event_mask = 0;
  TsKeyPressedEventRec f2(nullptr, 0, 0x71);
  f2.setServerKeyCode(0x101);
  TsKeyPressedEventRec other(nullptr, 0, 0x72);
  other.setServerKeyCode(0x102);
  // A push button's: a button select with the return value as the button.
  EXPECT_EQ(sent([&] { DmKeypressCallback(work, m, &f1); }),
            frame(DsNbuttonSelect, kGroup, kButton, {{77, 2}, {0, 2}, {0, 2}}));
  // Any other object's: event type 14 with the return value in its first
  // field, x, of 16 bits.
  EXPECT_EQ(sent([&] { DmKeypressCallback(work, m, &f2); }),
            frame(DsNbuttonDPress, kGroup, kSlider,
                  {{0x2345, 2}, {0, 2}, {0, 4}, {0, 4}, {0, 2}, {0, 2}}));
  // Other keys are key presses, by the mask.
  EXPECT_TRUE(sent([&] { DmKeypressCallback(work, m, &other); }).empty());
  m->event_mask = ~0u;
  EXPECT_EQ(sent([&] { DmKeypressCallback(work, m, &other); }),
            frame(DsNkeyPress, kGroup, kMain, {{0x102, 4}, {0, 2}}));
  // A key in an object of the window looks in the window's table.
  EXPECT_EQ(sent([&] { DmSendKeyEvent(object(kField), 0x100, 0); }),
            frame(DsNbuttonSelect, kGroup, kButton, {{77, 2}, {0, 2}, {0, 2}}));
  // The accelerator names its object by id: the shell's to judge once the
  // object is gone.
  send(destroy_object(kP, kButton));
  EXPECT_EQ(sent([&] { DmKeypressCallback(work, m, &f1); }),
            frame(DsNbuttonSelect, kGroup, kButton, {{77, 2}, {0, 2}, {0, 2}}));
  // Nobody to send to, or not running: nothing.
  m->process_group = 0;
  EXPECT_TRUE(sent([&] { DmKeypressCallback(work, m, &f1); }).empty());
  m->process_group = kGroup;
  DmSetEventsRunning(false);
  EXPECT_TRUE(sent([&] { DmKeypressCallback(work, m, &f1); }).empty());
  DmSetEventsRunning(true);
  // Without its table the window's keys are key presses again.
  send(destroy_object(kP, 20));
  EXPECT_EQ(sent([&] { DmKeypressCallback(work, m, &f1); }),
            frame(DsNkeyPress, kGroup, kMain, {{0x100, 4}, {0x0800, 2}}));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

TEST_F(DmCallbackTest, ExtendedEventsCarryTheWidgetsValues) {
  DmObjectEntry* field = object(kField);
  ASSERT_NE(field, nullptr);
  field->event_mask = ~0u;
  TsObjectRec* w = widget_of(kP, kField);
  TsFieldExtCallData as_text{0, 1};
  EXPECT_EQ(sent([&] { DmFieldExtEventCallback(w, field, &as_text); }),
            ext_frame(DsNfieldSelect, kGroup, kField, {text_attribute(DsNstring, "abc")}));
  // The text as it is when the event goes.
  send(Request(24, kP, kField).text(DsNstring, "line\nwith \"marks\""));
  EXPECT_EQ(sent([&] { DmFieldExtEventCallback(w, field, &as_text); }),
            ext_frame(DsNfieldSelect, kGroup, kField,
                      {text_attribute(DsNstring, "line\nwith \"marks\"")}));
  // A value the widget does not hold is left out.
  TsFieldExtCallData as_data{1, 1};
  EXPECT_EQ(sent([&] { DmFieldExtEventCallback(w, field, &as_data); }),
            ext_frame(DsNfieldSelect, kGroup, kField));
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  const int text = DsNstring;
  struct Case {
    const char* what;
    std::function<int()> send;
    std::vector<std::string> reports;
  };
  const std::vector<Case> cases = {
      {"without the mask bit",
       [&] {
         field->event_mask = ~0u & ~DsEventMaskOfType(DsNfieldSelect);
         const int r = DmSendExtEvent(0, field, DsNfieldSelect, &text, 1, 1);
         field->event_mask = ~0u;
         return r;
       },
       {}},
      {"to an unknown process",
       [&] { return DmSendExtEvent(99, field, DsNfieldSelect, &text, 1, 1); },
       {"DmSendExtEvent: process 99 not found\n/4"}},
      {"to process 0 (the object has none)",
       [&] {
         main_window()->process_group = 0;
         const int r = DmSendExtEvent(0, field, DsNfieldSelect, &text, 1, 1);
         main_window()->process_group = kGroup;
         return r;
       },
       {}},
      {"a negative attribute count",
       [&] { return DmSendExtEvent(0, field, DsNfieldSelect, &text, -1, 1); },
       {"DmSendExtEvent: internal error\n/3"}},
      {"more attributes than an event holds",
       [&] { return DmSendExtEvent(0, field, DsNfieldSelect, &text, 33, 1); },
       {"DmSendExtEvent: internal error\n/3"}},
      {"while not running",
       [&] {
         DmSetEventsRunning(false);
         const int r = DmSendExtEvent(0, field, DsNfieldSelect, &text, 1, 1);
         DmSetEventsRunning(true);
         return r;
       },
       {}},
  };
  for (const Case& c : cases) {
    clear_reports();
    int result = -1;
    EXPECT_TRUE(sent([&] { result = c.send(); }).empty()) << c.what;
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(reports(), c.reports) << c.what;
  }
  // Attribute ids outside the table are skipped.
  const int odd[] = {-5, 9999, DsNstring};
  EXPECT_EQ(sent([&] { DmSendExtEvent(kGroup, field, DsNfieldSelect, odd, 3, 1); }),
            ext_frame(DsNfieldSelect, kGroup, kField,
                      {text_attribute(DsNstring, "line\nwith \"marks\"")}));
}

TEST_F(DmCallbackTest, CreatesRegisterTheStandardCallbacks) {
  DmMainWindowEntry* m = main_window();
  DmObjectEntry* button = object(kButton);
  DmObjectEntry* field = object(kField);
  auto* slider = static_cast<DmSliderEntry*>(object(kSlider));
  ASSERT_TRUE(m && button && field && slider);
  TsObjectRec* b = widget_of(kP, kButton);
  struct Case {
    const char* what;
    TsObjectRec* widget;
    const char* list;
    TsCallbackProc proc;
    DmObjectEntry* client;
    bool registered;
  };
  const std::vector<Case> cases = {
      {"generic create: help", b, "helpEvent", DmHelpCallback, button, true},
      {"generic create: focus change", b, "changeFocusCallback", DmChangeFocusCallback, button,
       true},
      {"generic create: set focus", b, "setFocusCallback", DmSetFocusCallback, button, true},
      {"generic create: keys", b, "keypressEvent", DmKeypressCallback, button, true},
      {"generic create: the class callback", b, "activateCallback", DmActivateCallback, button,
       true},
      {"generic create: no resize on a button", b, "resizeCallback", DmResizeCallback, button,
       false},
      {"field: its value before actions", widget_of(kP, kField), "extEventCallback",
       DmFieldExtEventCallback, field, true},
      {"field: its popup menu", widget_of(kP, kField), "popupCallback", DmPopupCallback, field,
       true},
      {"main window: keys in the work area", m->widget.get(), "keypressEvent", DmKeypressCallback,
       m, true},
      {"main window: keys in the base", m->base_widget.get(), "keypressEvent", DmKeypressCallback,
       m, true},
      {"main window: keys in the shell", m->root_widget.get(), "keypressEvent", DmKeypressCallback,
       m, true},
      {"main window: resize", m->widget.get(), "resizeCallback", DmResizeCallback, m, true},
      {"slider: minimum label", slider->minimum_label.get(), "helpEvent", DmHelpCallback, slider,
       true},
      {"slider: value label", slider->value_label.get(), "keypressEvent", DmKeypressCallback,
       slider, true},
      {"slider: maximum label", slider->maximum_label.get(), "setFocusCallback", DmSetFocusCallback,
       slider, true},
      {"slider: the track bar", slider->widget.get(), "helpEvent", DmHelpCallback, slider, true},
      {"slider: its class callback on the slider", slider->root_widget.get(), "scrollbarCallback",
       DmScrollbarCallback, slider, true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.what;
    const TsFunctionCallback pattern(c.widget, c.proc, c.client);
    EXPECT_EQ(c.widget->removeCallback(tsQuark(c.list), pattern), c.registered) << c.what;
    // Once each.
    EXPECT_FALSE(c.widget->removeCallback(tsQuark(c.list), pattern)) << c.what;
  }
}

// Callbacks that run while their object goes: the entry may be freed
// already (the destroy callbacks run children first, before the widgets'
// own parts go), so they do nothing.
TEST_F(DmCallbackTest, CallbacksDuringADestroyAreSilent) {
  send({create_object(kP, 10, DsCrowColumn, kMain), create_object(kP, 11, DsCpushButton, 10)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  DmObjectEntry* child = object(11);
  ASSERT_NE(child, nullptr);
  child->event_mask = ~0u;
  TsObjectRec* row = widget_of(kP, 10);
  TsObjectRec* button = widget_of(kP, 11);
  DmSetFocusCallback(button, child, nullptr);
  EXPECT_EQ(main_window()->focus_object, child);
  static bool entry_gone = false;
  entry_gone = false;
  row->addCallback(tsQuark("destroyCallback"),
                   new TsFunctionCallback(
                       row,
                       [](TsObjectRec*, TsPointer b, TsPointer) {
                         entry_gone = DmFindObject(DmFindProcess(kP), 11) == nullptr;
                         auto* w = static_cast<TsObjectRec*>(b);
                         TsNotifyData pressed{0, 1};
                         TsHelpCallData help{-1, 0, 0, 0};
                         TsCharEventRec typed(nullptr, 0, u'x');
                         tsCallAll(*w->getCallbackList(tsQuark("activateCallback")), &pressed);
                         tsCallAll(*w->getCallbackList(tsQuark("helpEvent")), &help);
                         tsCallAll(*w->getCallbackList(tsQuark("keypressEvent")), &typed);
                         tsCallAll(*w->getCallbackList(tsQuark("setFocusCallback")), nullptr);
                         return 0;
                       },
                       button));
  frames();
  const std::size_t at = wire().size();
  send(destroy_object(kP, 10));
  frames();
  EXPECT_TRUE(entry_gone);
  EXPECT_EQ(wire().size(), at);  // nothing was sent
  EXPECT_EQ(main_window()->focus_object, nullptr);
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

// The extended events of OLE automation calls (to the process that made
// the object) and of the navigator (to the object's process), with the
// values their widgets hold.
TEST_F(DmCallbackTest, OleAutomationAndNavigatorEvents) {
  send({create_object(kP, 12, DsColeAutomation), create_object(kP, 13, DsCnavigator, kMain)});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  DmObjectEntry* ole = object(12);
  DmObjectEntry* navigator = object(13);
  ASSERT_TRUE(ole && navigator);
  ole->event_mask = navigator->event_mask = ~0u;
  EXPECT_EQ(ext_summary(sent([&] { DmOleAutomationCallback(widget_of(kP, 12), ole, nullptr); })),
            "ext " + std::to_string(DsNoleEvent) + " p=7 o=12: " + std::to_string(DsNreason) +
                "=0 " + std::to_string(DsNdllName) + "=\"\" " + std::to_string(DsNbinaryMode) +
                "=0");
  // The navigator's values as the user's navigation left them, markers
  // and all.
  static const char kQuery[] = "a='x';\n--\"%s";
  TsArg values[3] = {
      {DmResourceRowOf(DsNsession)->resource, reinterpret_cast<std::intptr_t>("S1")},
      {DmResourceRowOf(DsNcompany)->resource, 5},
      {DmResourceRowOf(DsNquery)->resource, reinterpret_cast<std::intptr_t>(kQuery)}};
  widget_of(kP, 13)->setValues(values, 3);
  auto navigate = [&] {
    DmNavigatorCallback(widget_of(kP, 13), navigator,
                        reinterpret_cast<TsPointer>(std::intptr_t{1}));
  };
  EXPECT_EQ(ext_summary(sent(navigate)), "ext " + std::to_string(DsNnavigatorEvent) +
                                             " p=9 o=13: " + std::to_string(DsNsession) +
                                             "=\"S1\" " + std::to_string(DsNcompany) + "=5 " +
                                             std::to_string(DsNquery) + "=\"a='x';\n--\"%s\"");
  navigator->event_mask = ~0u & ~DsEventMaskOfType(DsNnavigatorEvent);
  EXPECT_TRUE(sent(navigate).empty());
}

// The OLE server object's DsNname is its user type name (its resource
// "name"), on create and change (24), and its get (25) answers it.
TEST_F(DmCallbackTest, OleServerNameIsItsUserTypeName) {
  send({create_object(kP, 14, DsColeServer).text(DsNname, "Qor data")});
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  auto* server = dynamic_cast<TsOleServerRec*>(widget_of(kP, 14));
  ASSERT_NE(server, nullptr);
  ASSERT_NE(server->shellName, nullptr);
  EXPECT_STREQ(server->shellName, "Qor data");
  send(Request(24, kP, 14).text(DsNname, "Other"));
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  ASSERT_NE(server->shellName, nullptr);
  EXPECT_STREQ(server->shellName, "Other");
  const std::size_t at = wire().size();
  send(Request(25, kP, 14).text(DsNname, ""));
  const Bytes reply(wire().begin() + static_cast<long>(at), wire().end());
  EXPECT_NE(std::string(reply.begin(), reply.end()).find("Other"), std::string::npos);
  send(destroy_object(kP, 14));
}

// The speed bar's buttons as sub-objects: the create checks, one button per
// id, change and get (a GetObject reply), silence for ids the bar does not
// hold, the click's event, and the buttons going with the bar.
constexpr std::uint32_t kBar = 20;  // a speed bar in the main window
TEST_F(DmCallbackTest, SpeedBarButtons) {
  send(create_object(kP, kBar, DsCspeedBar, kMain));
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  DmObjectEntry* bar = object(kBar);
  ASSERT_NE(bar, nullptr);
  auto item = [](int op, std::uint32_t id, std::uint32_t parent = kBar) {
    return Request(op, kP, id).integer(DsNparent, static_cast<std::int32_t>(parent));
  };
  const struct {
    const char* what;
    Request request;
    const char* report;
  } refused[] = {
      {"no type", item(28, 21), "DmCreateSpeedBarItem: object 21 is of unknown type 0\n/4"},
      {"another type", item(28, 21).integer(DsNobjectType, DsCpushButton),
       "DmCreateSpeedBarItem: object 21 is of wrong type DsCpushButton\n/3"},
      {"not a speed bar", item(28, 21, kButton).integer(DsNobjectType, DsCspeedBarButton),
       "DmCreateSubObject: object 2 is of wrong type DsCpushButton\n/3"},
  };
  for (const auto& c : refused) {
    send(c.request);
    EXPECT_EQ(reports(), std::vector<std::string>{c.report}) << c.what;
    EXPECT_EQ(DmSpeedBarButtonCount(bar), 0) << c.what;
    clear_reports();
  }

  auto button = [&](std::uint32_t id, std::int32_t value) {
    return item(28, id)
        .integer(DsNobjectType, DsCspeedBarButton)
        .integer(DsNreturnValue, value)
        .text(DsNname, "Go");
  };
  send(button(21, 42));
  ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  ASSERT_EQ(DmSpeedBarButtonCount(bar), 1);
  // A second button of the same id is refused; the first stays as it was.
  send(button(21, 7));
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(DmSpeedBarButtonCount(bar), 1);
  clear_reports();

  auto get = [&](std::uint32_t id) {
    const std::size_t at = wire().size();
    send(item(30, id).integer(DsNreturnValue, 0).text(DsNname, ""));
    return decode(wire(), at);
  };
  std::vector<Frame> got = get(21);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, 3);
  EXPECT_EQ(got[0].type, 25);
  EXPECT_EQ(got[0].object, 21u);
  ASSERT_NE(got[0].find(DsNreturnValue), nullptr);
  EXPECT_EQ(got[0].find(DsNreturnValue)->number, 42);
  send(item(29, 21).integer(DsNreturnValue, 43));
  got = get(21);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].find(DsNreturnValue)->number, 43);
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());

  // Ids the bar does not hold, a negative and the largest one among them:
  // nothing at all; a query is always refused.
  frames();
  for (std::uint32_t id : {99u, 0xFFFFFFFFu, 0x7FFFFFFFu})
    send({item(29, id).integer(DsNreturnValue, 1), item(30, id).integer(DsNreturnValue, 0),
          item(32, id)});
  EXPECT_EQ(frames(), std::vector<std::string>{});
  send(item(31, 21));
  EXPECT_EQ(frames(), std::vector<std::string>{"reply-error 31 p=7 o=21"});
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
  EXPECT_EQ(DmSpeedBarButtonCount(bar), 1);

  // The click: the return value and the type as state, to the process
  // group, now; without the mask bit nothing.
  auto* b = static_cast<DmWindowEntry*>(DmSpeedBarButtonAt(bar, 0));
  ASSERT_TRUE(b && b->widget.get());
  EXPECT_EQ(b->widget.get()->parent, static_cast<DmWindowEntry*>(bar)->widget.get());
  auto click = [&] {
    TsNotifyData pressed{0, 1};
    tsCallAll(*b->widget.get()->getCallbackList(tsQuark("activateCallback")), &pressed);
  };
  EXPECT_EQ(sent(click), frame(DsNbuttonSelect, kGroup, 21, {{43, 2}, {26, 2}, {0, 2}}));
  b->event_mask = 0;
  EXPECT_TRUE(sent(click).empty());

  // Destroyed one by one, and with the bar.
  send(item(32, 21));
  EXPECT_EQ(DmSpeedBarButtonCount(bar), 0);
  send({button(22, 1), button(23, 2)});
  EXPECT_EQ(DmSpeedBarButtonCount(bar), 2);
  send(destroy_object(kP, kBar));
  EXPECT_EQ(object(kBar), nullptr);
  EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
}

}  // namespace
}  // namespace dmtest
