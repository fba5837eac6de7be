// The shells and the main frame over the recording window system and a
// recording frame service (both builds): the frame styles as a table, the
// type-ahead buffer, creation with its owner and insets, the geometry
// between shell and child, titles and icon names, the flush signal, the
// close request, and the main frame's children, limits and work-area clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_harness.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

using tswtest::FakeWindows;

namespace {

TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// The frame service: frames are the recording window system's windows;
// what the shells ask is noted.
class FakeFrames : public TsShellWindows {
 public:
  explicit FakeFrames(FakeWindows* w) : windows(w) { install(this); }
  ~FakeFrames() override { install(nullptr); }
  struct Frame {
    TsWidgetRec* shell;
    void *window, *owner, *dependentOf;
    std::uint32_t exStyle, style;
    std::u16string text;
    TsRectangle rect;
    int outerWidth, outerHeight;
  };
  void* createFrame(TsWidgetRec* shell, void* owner, void* dependentOf, std::uint32_t exStyle,
                    std::uint32_t style, const std::u16string& text, int x, int y, int width,
                    int height) override {
    if (failCreate) return nullptr;
    if (x == static_cast<int>(0x80000000u)) x = 10;
    if (y == static_cast<int>(0x80000000u)) y = 20;
    void* w = windows->createWidgetWindow(shell, nullptr, text, style, x, y, width, height, 0);
    auto edge = [](int from, int size) {
      return static_cast<int>(std::min<long long>(static_cast<long long>(from) + size, INT32_MAX));
    };
    frames.push_back({shell,
                      w,
                      owner,
                      dependentOf,
                      exStyle,
                      style,
                      text,
                      {x, y, edge(x, width), edge(y, height)},
                      width,
                      height});
    return w;
  }
  TsInsets insetsFor(std::uint32_t, std::uint32_t, bool) override { return insets; }
  TsInsets currentInsets(void*) override { return insets; }
  Frame* frameOf(void* window) {
    for (Frame& f : frames)
      if (f.window == window) return &f;
    return nullptr;
  }
  TsRectangle windowRect(void* window) override {
    Frame* f = frameOf(window);
    return f ? f->rect : TsRectangle{};
  }
  TsRectangle clientRect(void* window) override {
    if (Frame* f = frameOf(window))
      return {0, 0, f->rect.width() - insets.left - insets.right,
              f->rect.height() - insets.top - insets.bottom};
    return {};
  }
  void placeWindow(void* window, int x, int y, int width, int height) override {
    notes.push_back("place " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(width) + "x" + std::to_string(height));
    if (Frame* f = frameOf(window))
      f->rect = {
          x, y, static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, INT32_MAX)),
          static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, INT32_MAX))};
  }
  void showWindow(void*, Show how) override {
    notes.push_back(how == Show::kMinimize   ? "minimize"
                    : how == Show::kMaximize ? "maximize"
                                             : "restore");
  }
  void hideWindow(void*) override { notes.push_back("hide"); }
  void trimDialogMenu(void*, bool keepMinimize, bool keepClose) override {
    notes.push_back(std::string("trim") + (keepMinimize ? " min" : "") +
                    (keepClose ? " close" : ""));
  }
  bool isEnabled(void* window) override {
    return static_cast<tswtest::FakeWindow*>(window)->enabled;
  }
  void enable(void* window, bool on) override {
    notes.push_back(std::string(on ? "enable " : "disable ") + frameName(window));
  }
  void activate(void* window) override { notes.push_back("activate " + frameName(window)); }
  TsRectangle workArea(void*) override { return work; }
  void sendMessage(void*, const TsQueuedMessage& m) override {
    sent.push_back(std::to_string(m.message) + ":" + std::to_string(m.wParam));
    // The handling of a replayed key may destroy a widget.
    if (TsObjectRec* o = std::exchange(destroyOnSend, nullptr)) o->destroy();
  }
  std::string frameName(void* window) {
    Frame* f = frameOf(window);
    return f ? f->shell->name : "?";
  }

  FakeWindows* windows;
  std::vector<Frame> frames;
  std::vector<std::string> notes, sent;
  TsInsets insets{3, 22, 3, 3};
  TsRectangle work{0, 0, 1280, 1000};
  bool failCreate = false;
  TsObjectRec* destroyOnSend = nullptr;
};

class TsShellTest : public testing::Test {
 protected:
  TsShellTest() : screen(device), frames(&windows) { TsDisplay::instance().initialize(); }
  ~TsShellTest() override {
    for (TsObjectRec* o : made)
      if (tsObjectIsLive(o)) o->destroy();
  }
  template <typename Rec>
  Rec* shell(const char* name, TsObjectClassRec* cls, std::vector<TsArg> args = {},
             TsObjectRec* parent = nullptr) {
    auto* s = static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
    if (!parent) made.push_back(s);
    return s;
  }
  // A realized main frame with a field in its drawing area, its window
  // the active one (the focus goes only into the active shell).
  std::pair<TsMFrameWidgetRec*, TsWidgetRec*> mainFrameWithField() {
    auto* f =
        shell<TsMFrameWidgetRec>("frame", &tsMFrameClassRec, {{"width", 300}, {"height", 200}});
    auto* area = static_cast<TsWidgetRec*>(tsCreateObject("area", &tsDAreaClassRec, f, nullptr, 0));
    auto* field =
        static_cast<TsWidgetRec*>(tsCreateObject("field", &tsWidgetClassRec, area, nullptr, 0));
    area->manageChild();
    field->manageChild();
    f->topRealize();
    windows.active = f->nativeWindow;
    return {f, field};
  }
  TsLogCapture capture;
  FakeDevice device;
  FakeScreen screen;
  FakeWindows windows;
  FakeFrames frames;
  TsCallbackRecorder callbacks;
  std::vector<TsObjectRec*> made;
};

// A child whose preferred size is fixed.
class SizedRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  SizedRec(const SizedRec&) = default;
  TS_OBJECT_CLONE(SizedRec)
  int queryGeometry(const TsWidgetGeometry*, TsWidgetGeometry* preferred) override {
    preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
    preferred->width = 120;
    preferred->height = 80;
    return kTsGeometryAlmost;
  }
};
tswtest::Class<SizedRec> sizedClass(&tsWidgetClassRec, "SizedWidgetClassRec", nullptr, 0);

// A field that notes its reports.
std::vector<std::string> g_reports;
class FieldRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  FieldRec(const FieldRec&) = default;
  TS_OBJECT_CLONE(FieldRec)
  void reportChange(bool last) override {
    g_reports.push_back(std::string(name) + (last ? " last" : " not last"));
  }
};
tswtest::Class<FieldRec> fieldClass(&tsWidgetClassRec, "NotingFieldClassRec", nullptr, 0);

}  // namespace

TEST(TsShellStyles, ByParentModalDialogAndFlags) {
  using namespace tsstyle;
  struct Case {
    bool parent, modal, dialog, help, resizeable, rtl;
    std::uint32_t style, exStyle;
  };
  const Case cases[] = {
      {false, false, false, true, true, false,
       kShellWithoutParent | kThickFrame | kMinimizeBox | kMaximizeBox, 0},
      {true, false, false, true, false, false,
       kShellWithParent | kBorder | kMinimizeBox | kMaximizeBox, 0},
      {false, false, false, true, true, true,
       kShellWithoutParent | kThickFrame | kMinimizeBox | kMaximizeBox, kExLayoutRtl},
      // A non-modal dialog without parent: a minimize box, no help button.
      {false, false, true, true, true, false,
       kShellWithoutParent | kBorder | kModalFrame | kMinimizeBox, kExDlgModalFrame},
      // A modal one, or one with a parent: the help button when asked.
      {false, true, true, true, true, false, kShellWithoutParent | kBorder | kModalFrame,
       kExDlgModalFrame | kExContextHelp},
      {true, false, true, false, true, false, kShellWithParent | kBorder | kModalFrame,
       kExDlgModalFrame},
  };
  for (const Case& c : cases) {
    TsShellFrameStyle s =
        tsShellFrameStyle(c.parent, c.modal, c.dialog, c.help, c.resizeable, c.rtl);
    EXPECT_EQ(s.style, c.style) << c.parent << c.modal << c.dialog;
    EXPECT_EQ(s.exStyle, c.exStyle) << c.parent << c.modal << c.dialog;
  }
  EXPECT_EQ(kShellWithParent, 0x86C80000u);
  EXPECT_EQ(kShellWithoutParent, 0x06C80000u);
}

TEST(TsTypeAhead, QueuesKeysAndReplaysUpToTabOrEnter) {
  TsTypeAheadBuffer b;
  auto msg = [](std::uint32_t m, std::uintptr_t w) {
    TsQueuedMessage q;
    q.message = m;
    q.wParam = w;
    return q;
  };
  EXPECT_FALSE(b.queue(msg(kTsMsgChar, 'a')));  // inactive: not taken
  b.active = true;
  EXPECT_TRUE(b.queue(msg(kTsMsgChar, 'a')));
  EXPECT_TRUE(b.queue(msg(kTsMsgKeyUp, 'A')));  // swallowed, not queued
  EXPECT_TRUE(b.queue(msg(kTsMsgKeyDown, 9)));
  EXPECT_TRUE(b.queue(msg(kTsMsgChar, 9)));
  EXPECT_TRUE(b.queue(msg(kTsMsgChar, 'b')));
  EXPECT_FALSE(b.queue(msg(0x0200, 0)));  // a mouse move passes
  ASSERT_EQ(b.messages.size(), 4u);
  std::vector<std::string> sent;
  int target = 0;
  auto send = [&](void*, const TsQueuedMessage& m) {
    sent.push_back(std::to_string(m.message) + ":" + std::to_string(m.wParam));
    return true;
  };
  b.replay(&target, send);
  EXPECT_EQ(sent, (std::vector<std::string>{"258:97", "256:9"}));
  EXPECT_FALSE(b.active);
  ASSERT_EQ(b.messages.size(), 2u);  // the Tab character and "b" stay
  // Inactive: nothing more is sent; a null window only switches off.
  b.replay(&target, send);
  EXPECT_EQ(sent.size(), 2u);
  b.active = true;
  b.replay(nullptr, send);
  EXPECT_FALSE(b.active);
  EXPECT_EQ(b.messages.size(), 2u);
  b.discard();
  EXPECT_TRUE(b.messages.empty());
}

TEST_F(TsShellTest, ResourceDefaults) {
  auto* s = shell<TsTopLevelShellWidgetRec>("top", &tsTopLevelShellClassRec);
  EXPECT_EQ(s->x, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(s->y, static_cast<std::int32_t>(0x80000000u));
  struct Flag {
    const char* name;
    Boolean value, want;
  };
  const Flag flags[] = {
      {"allowShellResize", s->allowShellResize, 0},
      {"iconic", s->iconic, 0},
      {"dialog", s->dialog, 0},
      {"helpButton", s->helpButton, 1},
      {"resizeable", s->resizeable, 1},
      {"modal", s->modal, 0},
      {"close", s->close, 1},
      {"pageMode", s->pageMode, 0},
      {"transient", s->transient, 0},
  };
  for (const Flag& f : flags) EXPECT_EQ(f.value, f.want) << f.name;
  for (std::uint32_t v : {s->minWidth, s->minHeight, s->maxWidth, s->maxHeight, s->baseWidth,
                          s->baseHeight, s->widthInc, s->heightInc})
    EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(s->showState, 0u);
  EXPECT_EQ(s->borderWidth, 0u);
  // The title falls back to the icon name, the icon name to the name.
  EXPECT_STREQ(s->titleText, "top");
  EXPECT_STREQ(s->iconNameText, "top");
  EXPECT_NE(s->focusList(), nullptr);
  EXPECT_EQ(s->shellFocusList(), s->focusList());
  auto* f = shell<TsMFrameWidgetRec>("frame", &tsMFrameClassRec);
  EXPECT_EQ(f->insertPosition, &tsMainFrameInsertPosition);
  EXPECT_EQ(f->menu, nullptr);
  EXPECT_EQ(f->width, 1u);  // at least 1
  EXPECT_EQ(f->getMinWidth(), -1);
}

TEST_F(TsShellTest, TitlesAndIconNames) {
  char title[] = "Orders";
  char icon[] = "Ord";
  auto* s = shell<TsTopLevelShellWidgetRec>("top", &tsTopLevelShellClassRec,
                                            {{"title", ptr(title)}, {"iconName", ptr(icon)}});
  EXPECT_NE(s->titleText, title);  // owned copies
  EXPECT_STREQ(s->titleText, "Orders");
  EXPECT_STREQ(s->iconNameText, "Ord");
  auto* i = shell<TsTopLevelShellWidgetRec>("icononly", &tsTopLevelShellClassRec,
                                            {{"iconName", ptr(icon)}});
  EXPECT_STREQ(i->titleText, "Ord");
  s->topRealize();
  ASSERT_TRUE(s->isRealized());
  EXPECT_EQ(frames.frames.back().text, u"Orders");
  // The display manager sets both together: the caption follows.
  char both[] = "Customers";
  TsArg args[] = {{"title", ptr(both)}, {"iconName", ptr(both)}};
  s->setValues(args, 2);
  EXPECT_STREQ(s->titleText, "Customers");
  EXPECT_STREQ(s->iconNameText, "Customers");
  EXPECT_EQ(static_cast<tswtest::FakeWindow*>(s->nativeWindow)->text, u"Customers");
}

TEST_F(TsShellTest, CreationOwnerInsetsAndFailure) {
  auto* top = shell<TsTopLevelShellWidgetRec>(
      "top", &tsTopLevelShellClassRec, {{"width", 300}, {"height", 200}, {"x", 50}, {"y", 60}});
  top->topRealize();
  ASSERT_TRUE(top->isRealized());
  const FakeFrames::Frame& f = frames.frames.back();
  EXPECT_EQ(f.style, tsstyle::kShellWithoutParent | tsstyle::kThickFrame | tsstyle::kMinimizeBox |
                         tsstyle::kMaximizeBox);
  EXPECT_EQ(f.owner, nullptr);
  EXPECT_EQ(f.rect.width(), 306);  // the client size plus the insets
  EXPECT_EQ(f.rect.height(), 225);
  EXPECT_EQ(top->insets, (TsInsets{3, 22, 3, 3}));
  EXPECT_EQ(top->shellValue2(), 22);
  // A modal dialog under it: owned by its window, disables it; unmapping
  // enables the owner again and activates it.
  auto* modal = shell<TsShellWidgetRec>(
      "modal", &tsShellClassRec,
      {{"modal", 1}, {"dialog", 1}, {"close", 0}, {"width", 100}, {"height", 50}}, top);
  modal->topRealize();
  ASSERT_TRUE(modal->isRealized());
  EXPECT_EQ(frames.frames.back().owner, top->nativeWindow);
  EXPECT_EQ(frames.frames.back().dependentOf, nullptr);
  EXPECT_EQ(top->firstPopup, modal);
  EXPECT_NE(std::find(frames.notes.begin(), frames.notes.end(), "disable top"), frames.notes.end());
  EXPECT_NE(std::find(frames.notes.begin(), frames.notes.end(), "trim"), frames.notes.end());
  frames.notes.clear();
  modal->unmap();
  EXPECT_EQ(frames.notes, (std::vector<std::string>{"enable top", "activate top", "hide"}));
  // A non-modal one goes with its parent's frame.
  auto* plain = shell<TsShellWidgetRec>("plain", &tsShellClassRec, {{"dialog", 1}}, top);
  plain->topRealize();
  EXPECT_EQ(frames.frames.back().owner, nullptr);
  EXPECT_EQ(frames.frames.back().dependentOf, top->nativeWindow);
  // Failure: reported, no window, the window steps do nothing.
  frames.failCreate = true;
  auto* bad = shell<TsTopLevelShellWidgetRec>("bad", &tsTopLevelShellClassRec);
  capture.lines().clear();
  bad->topRealize();
  EXPECT_FALSE(bad->isRealized());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text,
            "Create window failed for widget \"bad\" of widget class \"TsTopLevelShellClassRec\"");
  EXPECT_EQ(capture.lines()[0].function, "TsShellWidgetRec::createWindow()");
  EXPECT_NE(capture.lines()[0].file.find("shell"), std::string::npos);
  frames.notes.clear();
  bad->map();
  bad->raise();
  EXPECT_TRUE(frames.notes.empty());
}

TEST_F(TsShellTest, ShowStates) {
  auto* s = shell<TsTopLevelShellWidgetRec>("top", &tsTopLevelShellClassRec,
                                            {{"width", 100}, {"height", 100}});
  s->topRealize();
  struct Case {
    Boolean iconic;
    std::uint32_t showState;
    const char* want;
  };
  const Case cases[] = {{0, 0, "restore"},
                        {0, 1, "minimize"},
                        {0, 2, "maximize"},
                        {1, 2, "minimize"},
                        {0, 7, "restore"}};
  for (const Case& c : cases) {
    s->iconic = c.iconic;
    s->showState = c.showState;
    frames.notes.clear();
    s->map();
    ASSERT_EQ(frames.notes.size(), 1u);
    EXPECT_EQ(frames.notes[0], c.want) << int(c.iconic) << " " << c.showState;
    EXPECT_TRUE(s->visible);
  }
  // The frame's size notification keeps the state current.
  s->setWindowState(1);
  EXPECT_EQ(s->showState, 1u);
  EXPECT_TRUE(s->iconic);
  s->setWindowState(2);
  EXPECT_EQ(s->showState, 2u);
  EXPECT_FALSE(s->iconic);
}

TEST_F(TsShellTest, ChildGeometry) {
  // Width 0 follows the child's preferred size; a set width fixes it.
  auto* s = shell<TsShellWidgetRec>("s", &tsShellClassRec, {{"height", 50}});
  auto* c = static_cast<SizedRec*>(tsCreateObject("c", &sizedClass, s, nullptr, 0));
  c->manageChild();
  s->topRealize();
  EXPECT_TRUE(s->autoWidth);
  EXPECT_EQ(s->width, 120u);
  EXPECT_EQ(s->height, 50u);
  EXPECT_EQ(c->width, 120u);
  EXPECT_EQ(c->height, 50u);
  EXPECT_EQ(c->x, 0);
  TsArg w{"width", 200};
  s->setValues(&w, 1);
  EXPECT_FALSE(s->autoWidth);
  EXPECT_EQ(s->width, 200u);
  // Without allowShellResize the child's requests are refused.
  TsWidgetGeometry ask, reply;
  ask.requestMode = TsWidgetGeometry::kWidth;
  ask.width = 10;
  EXPECT_EQ(s->geometryManager(c, &ask, &reply), kTsGeometryNo);
  s->allowShellResize = 1;
  // The shell can offer only its own size: No when the child has it.
  EXPECT_EQ(s->geometryManager(c, &ask, &reply), kTsGeometryNo);
  // Otherwise the offer comes back as a compromise.
  c->width = 100;
  EXPECT_EQ(s->geometryManager(c, &ask, &reply), kTsGeometryAlmost);
  EXPECT_EQ(reply.width, 200u);
  EXPECT_EQ(reply.height, 50u);
  EXPECT_EQ(reply.x, 0);
  EXPECT_EQ(c->width, 100u);  // an Almost changes nothing
  // A request for the offered size is granted and taken.
  ask.width = 200;
  EXPECT_EQ(s->geometryManager(c, &ask, &reply), kTsGeometryYes);
  EXPECT_EQ(c->width, 200u);
  // The frame's notifications: a resize lays the child out again.
  s->notifyResize(240, 90);
  EXPECT_EQ(c->width, 240u);
  EXPECT_EQ(c->height, 90u);
}

TEST_F(TsShellTest, FlushCloseAndFocusOrders) {
  auto* s = shell<TsTopLevelShellWidgetRec>("top", &tsTopLevelShellClassRec,
                                            {{"width", 100}, {"height", 100}});
  callbacks.attach(s, "keypressEvent", TsCallbackRecorder::event);
  callbacks.attach(s, "closeCallback");
  // The flush: every marked field reports, in list order, then the signal.
  auto* a = static_cast<TsWidgetRec*>(tsCreateObject("a", &fieldClass, s, nullptr, 0));
  auto* b = static_cast<TsWidgetRec*>(tsCreateObject("b", &fieldClass, s, nullptr, 0));
  auto* c = static_cast<TsWidgetRec*>(tsCreateObject("c", &fieldClass, s, nullptr, 0));
  ASSERT_EQ(a->focusList(), s->focusList());
  s->focusList()->markChanged(c, true);
  s->focusList()->markChanged(a, true);
  g_reports.clear();
  s->commitPendingChanges();
  EXPECT_EQ(g_reports, (std::vector<std::string>{"a not last", "c not last"}));
  EXPECT_FALSE(s->focusList()->isChanged(a));
  (void)b;
  ASSERT_EQ(callbacks.entries.size(), 1u);
  EXPECT_EQ(callbacks.entries[0], "top keypressEvent kind=7 char=1");
  // No active list: nothing is reported, no signal.
  callbacks.entries.clear();
  TsFocusList* list = s->activeFocusList;
  s->activeFocusList = nullptr;
  s->commitPendingChanges();
  EXPECT_TRUE(callbacks.entries.empty());
  s->activeFocusList = list;
  // A close: the pending changes first (none is the last), then the
  // callback.
  s->focusList()->markChanged(b, true);
  g_reports.clear();
  s->requestClose();
  EXPECT_EQ(g_reports, (std::vector<std::string>{"b not last"}));
  EXPECT_EQ(callbacks.entries, (std::vector<std::string>{"top closeCallback"}));
  // A dialog whose close is off ignores the request.
  auto* d =
      shell<TsTopLevelShellWidgetRec>("d", &tsTopLevelShellClassRec, {{"dialog", 1}, {"close", 0}});
  callbacks.attach(d, "closeCallback");
  callbacks.entries.clear();
  d->requestClose();
  EXPECT_TRUE(callbacks.entries.empty());
  // A focus order from the server sets the flag that forces the focus
  // callback.
  auto* m =
      static_cast<TsMainWidgetRec*>(tsCreateObject("m", &tsMainWidgetClassRec, s, nullptr, 0));
  TsArg home{"moveFocus", 516};
  m->setValues(&home, 1);
  EXPECT_TRUE(s->serverFocusRequest);
  EXPECT_TRUE(s->focusCallbacksForced());
  s->clearFocusCallbacksForced();
  EXPECT_FALSE(s->serverFocusRequest);
}

TEST_F(TsShellTest, TransientsAndOwnerShell) {
  auto* owner = shell<TsTopLevelShellWidgetRec>("owner", &tsTopLevelShellClassRec,
                                                {{"width", 100}, {"height", 100}});
  owner->topRealize();
  std::vector<TsWMShellWidgetRec*> kids;
  for (int i = 0; i < 3; ++i) {
    auto* t = shell<TsTopLevelShellWidgetRec>(
        "t", &tsTopLevelShellClassRec,
        {{"transient", 1}, {"widgetGroup", ptr(owner)}, {"width", 50}, {"height", 50}});
    EXPECT_EQ(t->getOwnerShell(), owner);
    t->topRealize();
    EXPECT_EQ(frames.frames.back().dependentOf, owner->nativeWindow);
    kids.push_back(t);
  }
  EXPECT_EQ(owner->transients.size(), 3u);
  EXPECT_GE(owner->transients.capacity(), 4u);  // 2, doubled
  auto* none = shell<TsTopLevelShellWidgetRec>(
      "none", &tsTopLevelShellClassRec,
      {{"transient", 1}, {"widgetGroup", static_cast<TsArgVal>(-1)}});
  EXPECT_EQ(none->getOwnerShell(), nullptr);
  auto* notTransient =
      shell<TsTopLevelShellWidgetRec>("n", &tsTopLevelShellClassRec, {{"widgetGroup", ptr(owner)}});
  EXPECT_EQ(notTransient->getOwnerShell(), nullptr);
  // A transient that goes leaves its owner's list; the owner takes the
  // others with it.
  kids[0]->destroy();
  EXPECT_EQ(owner->transients.size(), 2u);
  owner->destroy();
  EXPECT_FALSE(tsObjectIsLive(kids[1]));
  EXPECT_FALSE(tsObjectIsLive(kids[2]));
}

TEST_F(TsShellTest, MainFrameChildrenLimitsAndWorkArea) {
  auto* f = shell<TsMFrameWidgetRec>("frame", &tsMFrameClassRec,
                                     {{"width", 400}, {"height", 300}, {"minWidth", 400}});
  auto* area = tsCreateObject("area", &tsDAreaClassRec, f,
                              std::vector<TsArg>{{"width", 380}, {"height", 250}}.data(), 2);
  auto* bar = tsCreateObject("bar", &tsRowColClassRec, f, nullptr, 0);
  auto* menu = tsCreateObject("menu", &tsBarMenuClassRec, f, nullptr, 0);
  ASSERT_EQ(f->numChildren, 3u);
  EXPECT_EQ(f->children[0], menu);  // a menu bar goes first
  EXPECT_EQ(f->children[1], area);
  EXPECT_EQ(f->area(), area);
  capture.lines().clear();
  auto* second = tsCreateObject("second", &tsDAreaClassRec, f, nullptr, 0);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "TsMFrameWidget already has a TsDAreaWidgetRec child");
  EXPECT_EQ(capture.lines()[0].function, "TsMFrameWidgetRec::insertChild (TsObjectRec & child)");
  EXPECT_NE(capture.lines()[0].file.find("mframe"), std::string::npos);
  EXPECT_EQ(f->area(), area);  // the first stays
  second->destroy();
  (void)bar;
  // The limits refer to the drawing area: the frame's are larger by the
  // frame's extra room.
  f->updateLimits();
  EXPECT_EQ(f->getMinWidth(), 400 + 400 - 380);
  EXPECT_EQ(f->getMinHeight(), -1);
  TsArg maxH{"maxHeight", 500};
  f->setValues(&maxH, 1);
  EXPECT_EQ(f->getMaxHeight(), 500 + static_cast<int>(f->height) - 250);
  // Shown partly beyond the work area's right edge: moved left; wider than
  // the work area: on its left edge.
  f->topRealize();
  ASSERT_TRUE(f->isRealized());
  struct Case {
    int x, y, width, height, wantX, wantY;
  };
  const Case cases[] = {{1000, 10, 400, 300, 880, 10},
                        {-50, -20, 400, 300, 0, 0},
                        {100, 900, 400, 300, 100, 700},
                        {0, 0, 1500, 300, 0, 0}};
  for (const Case& c : cases) {
    frames.frameOf(f->nativeWindow)->rect = {c.x, c.y, c.x + c.width, c.y + c.height};
    f->map();
    TsRectangle r = frames.windowRect(f->nativeWindow);
    EXPECT_EQ(r.left, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.wantY) << c.x << "," << c.y;
  }
}

TEST_F(TsShellTest, MainFrameTypeAhead) {
  auto [f, field] = mainFrameWithField();
  ASSERT_TRUE(field->isRealized());
  f->beginServerFocus();
  EXPECT_TRUE(f->typeAhead.active);
  EXPECT_EQ(f->focusWidget, f);
  for (auto [m, w] : {std::pair{kTsMsgChar, 'x'}, {kTsMsgKeyDown, 13}, {kTsMsgChar, 'y'}}) {
    TsQueuedMessage q;
    q.message = m;
    q.wParam = static_cast<std::uintptr_t>(w);
    EXPECT_TRUE(f->typeAhead.queue(q));
  }
  // The field that then takes the focus with show-focus gets the keys.
  field->setKeyboardFocus(true);
  EXPECT_EQ(frames.sent, (std::vector<std::string>{"258:120", "256:13"}));
  EXPECT_FALSE(f->typeAhead.active);
  // A focus change to another widget while buffering discards.
  f->beginServerFocus();
  TsQueuedMessage q;
  q.message = kTsMsgChar;
  q.wParam = 'z';
  f->typeAhead.queue(q);
  f->focusWidget = f;
  field->focusChanged(8);
  EXPECT_FALSE(f->typeAhead.active);
  EXPECT_TRUE(f->typeAhead.messages.empty());
}

TEST_F(TsShellTest, HostileSizesAndPositions) {
  // Sizes and positions as large as the server's 32-bit values go: the
  // arithmetic stays in range (the sanitizers watch it).
  auto* s = shell<TsMFrameWidgetRec>("huge", &tsMFrameClassRec,
                                     {{"width", static_cast<TsArgVal>(0xFFFFFFFFu)},
                                      {"height", static_cast<TsArgVal>(0xFFFFFFFFu)},
                                      {"x", 0x7FFFFFFF},
                                      {"y", 0x7FFFFFFF},
                                      {"minWidth", 0x7FFFFFF0}});
  for (int i = 0; i < 4; ++i) {
    auto* bar = static_cast<TsRectObjRec*>(tsCreateObject("bar", &tsRowColClassRec, s, nullptr, 0));
    bar->height = 0xFFFFFFF0u;
    bar->manageChild();
  }
  s->topRealize();
  ASSERT_TRUE(s->isRealized());
  EXPECT_LE(frames.frames.back().outerWidth, kTsShellDimensionMax + 6);
  // Mapped, it came onto the work area.
  EXPECT_LE(s->x, 1280);
  s->x = INT32_MAX;
  int ox = 10, oy = 0;
  s->addChildOffset(&ox, &oy);
  EXPECT_EQ(ox, INT32_MAX);
  s->notifyResize(1 << 30, 1 << 30);
  s->updateLimits();
  EXPECT_GT(s->getMinWidth(), 0);
}

TEST_F(TsShellTest, TypeAheadReplayThatDestroysItsTarget) {
  // The first replayed key's handling destroys the field, or the whole
  // main frame: nothing more goes into the dead window, and the buffer of
  // a dead frame is not touched again (the sanitizers watch it).
  for (bool wholeFrame : {false, true}) {
    auto [f, field] = mainFrameWithField();
    ASSERT_TRUE(field->isRealized());
    f->beginServerFocus();
    for (char ch : {'a', 'b', 'c'}) {
      TsQueuedMessage q;
      q.message = kTsMsgChar;
      q.wParam = static_cast<std::uintptr_t>(ch);
      EXPECT_TRUE(f->typeAhead.queue(q));
    }
    frames.sent.clear();
    frames.destroyOnSend = wholeFrame ? static_cast<TsObjectRec*>(f) : field;
    field->setKeyboardFocus(true);
    EXPECT_EQ(frames.sent, (std::vector<std::string>{"258:97"})) << wholeFrame;
    if (!wholeFrame) {
      EXPECT_FALSE(tsObjectIsLive(field));
      EXPECT_FALSE(f->typeAhead.active);
      EXPECT_TRUE(f->typeAhead.messages.empty());  // they were the dead field's
      f->destroy();
    }
  }
}

TEST_F(TsShellTest, HostileLimits) {
  // The server's limits as large or as negative as 32 bits go, for a main
  // frame larger than its drawing area and for a plain top-level shell:
  // the frame limits and the track limits stay in a range the frame
  // window can add its borders to (the sanitizers watch the arithmetic).
  auto* f = shell<TsMFrameWidgetRec>("frame", &tsMFrameClassRec, {{"width", 400}, {"height", 300}});
  tsCreateObject("area", &tsDAreaClassRec, f,
                 std::vector<TsArg>{{"width", 300}, {"height", 200}}.data(), 2);
  auto* t = shell<TsTopLevelShellWidgetRec>("top", &tsTopLevelShellClassRec,
                                            {{"width", 400}, {"height", 300}});
  struct Case {
    std::uint32_t limit;
    int frameWant, topWant;  // the main frame's (area + 100), the shell's
  };
  const Case cases[] = {
      {500, 600, 500},
      {0xFFFFFFFFu, -1, -1},  // no limit
      {0x7FFFFFFFu, kTsShellDimensionMax, kTsShellDimensionMax},
      {0x7FFFFFC0u, kTsShellDimensionMax, kTsShellDimensionMax},
      {0x80000000u, -1, -1},
      {0xFFFFFF00u, -1, -1},
  };
  for (const Case& c : cases) {
    for (TsRectObjRec* s : {static_cast<TsRectObjRec*>(f), static_cast<TsRectObjRec*>(t)}) {
      std::vector<TsArg> limits{{"minWidth", static_cast<TsArgVal>(c.limit)},
                                {"minHeight", static_cast<TsArgVal>(c.limit)},
                                {"maxWidth", static_cast<TsArgVal>(c.limit)},
                                {"maxHeight", static_cast<TsArgVal>(c.limit)}};
      s->setValues(limits.data(), static_cast<Cardinal>(limits.size()));
      int minW, minH, maxW, maxH;
      static_cast<TsWidgetRec*>(s)->trackLimits(&minW, &minH, &maxW, &maxH);
      const int want = s == f ? c.frameWant : c.topWant;
      EXPECT_EQ(minW, want) << std::hex << c.limit << " " << s->name;
      EXPECT_EQ(maxH, want) << std::hex << c.limit << " " << s->name;
    }
  }
}

TEST_F(TsShellTest, TransientLoopAndOwnerGoneFirst) {
  // A shell realized again as transient for its own transient: the loop
  // is refused, so that walking the shells (a destroy) ends.
  auto* a = shell<TsTopLevelShellWidgetRec>("a", &tsTopLevelShellClassRec,
                                            {{"width", 50}, {"height", 50}});
  a->topRealize();
  auto* b = shell<TsTopLevelShellWidgetRec>(
      "b", &tsTopLevelShellClassRec,
      {{"transient", 1}, {"widgetGroup", ptr(a)}, {"width", 50}, {"height", 50}});
  b->topRealize();
  ASSERT_EQ(a->transients.size(), 1u);
  a->topUnrealize();
  std::vector<TsArg> own{{"transient", 1}, {"widgetGroup", ptr(b)}};
  a->setValues(own.data(), static_cast<Cardinal>(own.size()));
  a->topRealize();
  ASSERT_TRUE(a->isRealized());
  EXPECT_TRUE(b->transients.empty());
  a->destroy();
  EXPECT_FALSE(tsObjectIsLive(b));
  // A modal shell whose owner goes first: its own destroy later touches
  // nothing of the owner.
  auto* owner = shell<TsTopLevelShellWidgetRec>("owner", &tsTopLevelShellClassRec,
                                                {{"width", 50}, {"height", 50}});
  owner->topRealize();
  auto* modal = shell<TsTopLevelShellWidgetRec>(
      "modal", &tsTopLevelShellClassRec,
      {{"transient", 1}, {"widgetGroup", ptr(owner)}, {"modal", 1}, {"width", 50}, {"height", 50}});
  modal->topRealize();
  EXPECT_TRUE(modal->ownerDisabled);
  frames.notes.clear();
  owner->destroy();
  EXPECT_FALSE(tsObjectIsLive(modal));  // it went with its owner
}
