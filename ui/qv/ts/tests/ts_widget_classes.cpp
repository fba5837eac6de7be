/*
 * Keeps a list of in-memory windows, topmost first, so that tests can read back stacking, geometry
 * and a log of calls. Creation puts a window at the front of the list, stacking moves it within
 * the list, and destruction removes its descendants with it. zorder() filters the list by parent,
 * and the sibling-relative calls build on that. A log entry takes the window's name, so the window
 * must still be alive when note() runs.
 */
#include "ts_widget_classes.h"

#include <algorithm>

#include "xcscstring.h"

namespace tswtest {

Class<BoxRec> boxClass(&tsWidgetClassRec, "TestBoxWidgetClassRec", nullptr, 0);
Class<ShellRec> shellClass(&boxClass, "TestShellWidgetClassRec", nullptr, 0);

void BoxRec::deleteChild(TsObjectRec* child) {
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

Boolean BoxRec::applyToSubtree(TsSubtreeFunction& function) {
  // Walks a copy, because a function that removes children would change the member vector under
  // the loop.
  std::vector<TsObjectRec*> kids = children;
  for (TsObjectRec* c : kids) c->applyToSubtree(function);
  return TsObjectRec::applyToSubtree(function);
}

FakeWindows::~FakeWindows() {
  install(nullptr);
  for (FakeWindow* w : windows) delete w;
}

void FakeWindows::note(const std::string& what, void* window) {
  FakeWindow* w = win(window);
  std::string name;
  for (char16_t c : w->name) name += static_cast<char>(c);
  calls.push_back(what + " " + name);
}

void* FakeWindows::createWidgetWindow(TsWidgetRec* widget, void* parent, const std::u16string& name,
                                      std::uint32_t style, int x, int y, int width, int height,
                                      int id) {
  if (failCreate) return nullptr;
  auto* w = new FakeWindow();
  w->widget = widget;
  w->parent = win(parent);
  w->name = name;
  w->style = style;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  w->id = id;
  windows.insert(windows.begin(), w);
  note("create", w);
  return w;
}

void* FakeWindows::createKindWindow(TsWidgetRec* widget, Kind kind, void* parent,
                                    const std::u16string& text, std::uint32_t style,
                                    std::uint32_t exStyle, int x, int y, int width, int height,
                                    int id) {
  void* w = createWidgetWindow(widget, parent, text, style, x, y, width, height, id);
  if (!w) return nullptr;
  win(w)->kind = kind;
  win(w)->exStyle = exStyle;
  win(w)->text = text;
  return w;
}

void FakeWindows::destroyWindow(void* window) {
  FakeWindow* w = win(window);
  note("destroy", w);
  // Children go with their parent.
  std::vector<FakeWindow*> doomed{w};
  // Indexed loop, since push_back may reallocate while the list grows. A box with one child goes
  // from {box} to {box, child}, and grandchildren are found in turn.
  for (std::size_t i = 0; i < doomed.size(); ++i)
    for (FakeWindow* c : windows)
      if (c->parent == doomed[i]) doomed.push_back(c);
  for (FakeWindow* d : doomed) {
    windows.erase(std::find(windows.begin(), windows.end(), d));
    delete d;
    ++destroyed;
  }
}

void FakeWindows::show(void* window, bool on) {
  win(window)->visible = on;
  note(on ? "show" : "hide", window);
}

void FakeWindows::setGeometry(void* window, int x, int y, int width, int height) {
  FakeWindow* w = win(window);
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  note("geometry", window);
}

void FakeWindows::enable(void* window, bool on) {
  win(window)->enabled = on;
  note(on ? "enable" : "disable", window);
}

void FakeWindows::stack(void* window, Stack how, void* relative) {
  FakeWindow* w = win(window);
  // With kAfter, the search below would not find the window, which has just been erased from the
  // list.
  if (window == relative) return;
  auto& v = windows;
  v.erase(std::find(v.begin(), v.end(), w));
  switch (how) {
    case Stack::kTop:
    case Stack::kTopmost:
      v.insert(v.begin(), w);
      break;
    case Stack::kBottom:
    case Stack::kNotTopmost:
      v.push_back(w);
      break;
    case Stack::kAfter:
      // One past the relative is directly below it: with c b a, putting a after c gives c a b. The
      // relative must be in the list.
      v.insert(std::find(v.begin(), v.end(), win(relative)) + 1, w);
      break;
  }
  // Indexed by the enum's value, so the strings must keep the order in which Stack declares its
  // members.
  const char* names[] = {"top", "bottom", "topmost", "notopmost", "after"};
  note(std::string("stack ") + names[static_cast<int>(how)], window);
}

void FakeWindows::circulateChildren(void* window, bool up) {
  std::vector<FakeWindow*> kids = zorder(win(window));
  if (kids.empty()) return;
  if (up)
    stack(kids.back(), Stack::kTop, nullptr);
  else
    stack(kids.front(), Stack::kBottom, nullptr);
}

bool FakeWindows::stackAbove(void* window, void* sibling) {
  std::vector<FakeWindow*> sibs = zorder(win(sibling)->parent);
  auto it = std::find(sibs.begin(), sibs.end(), win(sibling));
  // Nothing lies above the topmost sibling to stack after, so nothing moves and the caller has to
  // raise the window itself.
  if (it == sibs.begin()) return false;
  // In a b c, putting c above b means stacking it after a, which gives a c b. If the window is
  // already directly above the sibling, stack() returns early and the answer is still true.
  stack(window, Stack::kAfter, *(it - 1));
  return true;
}

std::vector<FakeWindow*> FakeWindows::zorder(FakeWindow* parent) const {
  std::vector<FakeWindow*> out;
  for (FakeWindow* w : windows)
    if (w->parent == parent) out.push_back(w);
  return out;
}

}  // namespace tswtest
