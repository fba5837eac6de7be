// Widget classes of the tests' own: a composite widget (children in order,
// every geometry request granted) and a shell widget on top of it whose
// shell answers (mnemonics, focus notifications, forced focus callbacks)
// are set by the test; and a window system that records what the widgets
// ask of their windows instead of making any.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ts_focus.h"
#include "ts_widget.h"

namespace tswtest {

// Children are kept in insertion order as plain pointers that the box does not delete. No layout
// is done, so a test sees just the geometry it set itself.
class BoxRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  BoxRec(const BoxRec&) = default;
  TS_OBJECT_CLONE(BoxRec)
  void insertChild(TsObjectRec* child) override { children.push_back(child); }
  void deleteChild(TsObjectRec* child) override;
  void changeManaged() override {}
  bool isComposite() const override { return true; }
  Boolean applyToSubtree(TsSubtreeFunction& function) override;
  // Says yes without looking at the request or filling in the reply, so callers must not read a
  // compromise from the third argument.
  int geometryManager(TsRectObjRec*, const TsWidgetGeometry*, TsWidgetGeometry*) override {
    return kTsGeometryYes;
  }
  std::vector<TsObjectRec*> children;
};

// The public fields are the test's controls: it sets what the shell answers and reads from notes
// which hooks ran, in order.
class ShellRec : public BoxRec {
 public:
  using BoxRec::BoxRec;
  ShellRec(const ShellRec&) = default;
  TS_OBJECT_CLONE(ShellRec)
  bool isShell() const override { return true; }
  // Empty, so a shell is not entered in a parent's child list, and a test has to keep track of its
  // shells itself.
  void insertIntoParent() override {}
  bool isMnemonic(std::uint32_t vk) override { return mnemonics.count(vk) != 0; }
  void beforeTraversal() override { notes.push_back("beforeTraversal"); }
  void focusNotification(bool on) override { notes.push_back(on ? "notify true" : "notify false"); }
  bool asksFocusNotifications() const override { return asksNotifications; }
  bool focusCallbacksForced() const override { return forced; }
  // Makes forced a one-time switch: the test turns it on, and the widget code turns it off through
  // this call.
  void clearFocusCallbacksForced() override { forced = false; }
  TsFocusList* shellFocusList() override { return currentList; }
  // Keeps the bare pointer. A test whose list is a local variable must reset it before the list
  // goes out of scope.
  void setCurrentFocusList(TsFocusList* list) override { currentList = list; }

  std::set<std::uint32_t> mnemonics;
  std::vector<std::string> notes;
  bool asksNotifications = false, forced = false;
  TsFocusList* currentList = nullptr;
};

// Ties a record type to a class record. Rec needs a constructor taking name, class and parent,
// which the inherited constructors of the box and shell records supply.
template <typename Rec>
class Class : public TsWidgetClassRec {
 public:
  using TsWidgetClassRec::TsWidgetClassRec;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    // Passing this makes the new object report this class record, whose name then shows up in
    // error messages.
    return new Rec(name, this, parent);
  }
};
extern Class<BoxRec> boxClass;
extern Class<ShellRec> shellClass;

// A focus list that records what the widget asks of it.
class FocusList : public TsFocusList {
 public:
  FocusList() : TsFocusList(nullptr, true) {}
  void setFocus(TsWidgetRec* w, bool notify) override {
    notes.push_back(std::string("setFocus ") + w->name + (notify ? " notify" : ""));
  }
  void traverse(std::uint32_t code) override {
    notes.push_back("traverse " + std::to_string(code));
  }
  // Records the request and answers hasDefault, so a test can choose between Enter being used up
  // here and Enter going on to the widget.
  bool activateDefaultButton() override {
    notes.push_back("pressDefault");
    return hasDefault;
  }
  void flushChanged(bool markLast) override {
    notes.push_back(markLast ? "flush true" : "flush false");
  }
  void addWidget(TsWidgetRec* w, bool skip) override {
    notes.push_back(std::string("add ") + w->name + (skip ? " skip" : ""));
  }
  void removeWidget(TsWidgetRec* w) override { notes.push_back(std::string("remove ") + w->name); }

  bool hasDefault = true;
  std::vector<std::string> notes;
};

// One window of the recording window system.
struct FakeWindow {
  // Becomes null through clearWidget(), so a window can outlive its widget record.
  TsWidgetRec* widget = nullptr;
  // Does not dangle after destroyWindow(), because that call removes the descendants too.
  FakeWindow* parent = nullptr;
  std::u16string name;
  std::uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0, id = 0;
  bool visible = false, enabled = true;
  // The pointer as given, not a copy, so a test can check that it is the very string the widget
  // passed.
  const char* userData = nullptr;
  void *defaultCursor = nullptr, *overrideCursor = nullptr;
  TsWindowSystem::Kind kind = TsWindowSystem::Kind::kPlain;
  std::uint32_t exStyle = 0;
  std::u16string text;
  void* font = nullptr;
  std::uint32_t textColor = 0;
};

// The window handles given to widgets are FakeWindow pointers passed as void*. Some calls add to
// the log, while others, such as those for cursors, text, font and style, just change fields of
// the window.
class FakeWindows : public TsWindowSystem {
 public:
  // Installs itself on construction and is uninstalled by the destructor, so the object must exist
  // before a widget makes its window and must outlast the widgets' use of it.
  FakeWindows() { install(this); }
  ~FakeWindows() override;
  // A copy would delete the same windows a second time.
  FakeWindows(const FakeWindows&) = delete;
  FakeWindows& operator=(const FakeWindows&) = delete;

  void* createWidgetWindow(TsWidgetRec* widget, void* parent, const std::u16string& name,
                           std::uint32_t style, int x, int y, int width, int height,
                           int id) override;
  void destroyWindow(void* window) override;
  void clearWidget(void* window) override { win(window)->widget = nullptr; }
  void setDefaultCursor(void* window, void* c) override { win(window)->defaultCursor = c; }
  void setOverrideCursor(void* window, void* c) override { win(window)->overrideCursor = c; }
  void show(void* window, bool on) override;
  bool isVisible(void* window) override { return win(window)->visible; }
  void invalidate(void* window) override { note("invalidate", window); }
  void setGeometry(void* window, int x, int y, int width, int height) override;
  void enable(void* window, bool on) override;
  void stack(void* window, Stack how, void* relative) override;
  void circulateChildren(void* window, bool up) override;
  bool stackAbove(void* window, void* sibling) override;
  void* parentWindow(void* window) override { return win(window)->parent; }
  void setUserData(void* window, const char* name) override { win(window)->userData = name; }
  // The test decides which window is active by setting the member; setFocus() does not change it.
  bool isActive(void* window) override { return window == active; }
  void setFocus(void* window) override { note("setFocus", window); }
  void* createKindWindow(TsWidgetRec* widget, Kind kind, void* parent, const std::u16string& text,
                         std::uint32_t style, std::uint32_t exStyle, int x, int y, int width,
                         int height, int id) override;
  void setText(void* window, const std::u16string& text) override { win(window)->text = text; }
  void setFont(void* window, void* font) override { win(window)->font = font; }
  void replaceStyle(void* window, std::uint32_t mask, std::uint32_t bits) override {
    // Clears the mask's bits, then sets the new ones: style 0x44000000 with mask 0x0F000000 and
    // bits 0x02000000 becomes 0x42000000. Bits outside the mask are still added.
    win(window)->style = (win(window)->style & ~mask) | bits;
  }
  void setTextColor(void* window, std::uint32_t c) override { win(window)->textColor = c; }
  bool nonPaletteDisplay(void*) override { return nonPalette; }
  int screenHeight() override { return screen; }
  void beep() override { ++beeps; }

  bool nonPalette = true;
  int screen = 768;
  int beeps = 0;

  // Null stays null, but the other methods use the result without a check, so they need a live
  // window.
  static FakeWindow* win(void* w) { return static_cast<FakeWindow*>(w); }
  void note(const std::string& what, void* window);
  // The windows under PARENT, topmost first.
  std::vector<FakeWindow*> zorder(FakeWindow* parent) const;

  // Makes creation return null before a window is made or logged.
  bool failCreate = false;
  void* active = nullptr;
  std::vector<std::string> calls;
  // One list for the windows of all parents; it owns them. Order has a meaning between siblings,
  // which zorder() picks out.
  std::vector<FakeWindow*> windows;  // live windows, topmost first
  // Counts windows, not calls: destroying a box with one child adds 2. Windows deleted by the
  // destructor are not counted.
  int destroyed = 0;
};

}  // namespace tswtest
