// The tab frame: a tab control whose pages each hold one child, with a
// focus list per page nested in the frame's own, tabs the server can
// disable, and a page change that commits the page left and reports the
// new page.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_boxes.h"
#include "ts_classes_shells.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_scrollctl.h"
#include "ts_tablabels.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Keeps three things in step: the native control's tabs, a vector with one page per label, and the
// focus list of the selected page. Window creation fills the tabs, measures the children and
// selects a page. After that, page changes go through activateSelectedPage, which picks the focus
// list, and showSelectedPage, which shows one page's window and hides the others. Pages count from
// 1 in selected and from 0 in the vector and the control. currentPageList points at a list owned
// by a page, so code that deletes lists has to clear it as well.
TsScrollControls& controls() { return TsScrollControls::instance(); }
TsWindowSystem& ws() { return TsWindowSystem::instance(); }

constexpr std::uint32_t kTabStyle = 0x46000000;  // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
constexpr std::uint32_t kOwnerDrawFixed = 0x2000, kMultiLine = 0x200, kFixedWidth = 0x400;
constexpr std::uint32_t kShiftTabCode = 524;
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;

void report(const char* method, int line, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsTabFrameWidgetRec", method, "tabframe", line);
  e << text;
  e.flush();
}

std::u16string wideLabel(const std::string& label) {
  XcsCString text;
  text.SetXcsString(label.c_str());
  return text.text();
}
}  // namespace

bool TsTabFrameWidgetRec::acceptsTraversal(std::uint32_t code) {
  return code == 9 || code == kShiftTabCode;
}

// While a page is active its list stands in for the shell's, so a flush of pending changes started
// here works on that page's fields. Without one the lookup goes on as in other composites.
TsFocusList* TsTabFrameWidgetRec::shellFocusList() {
  return currentPageList ? currentPageList : TsCompositeRec::shellFocusList();
}

// Makes one page per label and keeps the pages already there. With three pages and a text of
// "A\nB", count is 2: the loop drops the list of pages[2], then resize removes the entry.
void TsTabFrameWidgetRec::resizePages() {
  std::size_t count = tsTabLabels(string).size();
  // Pages beyond the labels lose their lists; their children stay ours.
  for (std::size_t i = count; i < pages.size(); ++i) {
    // Both references to the list go before the delete; otherwise shellFocusList could hand out a
    // freed list.
    if (pages[i].list == currentPageList) currentPageList = nullptr;
    if (auto* shell = dynamic_cast<TsShellWidgetRec*>(shellWidget()))
      shell->forgetFocusList(pages[i].list);
    delete pages[i].list;
  }
  pages.resize(count);
}

// Takes the largest child twice: without borders for the page size, with them for the room to ask
// for. Children of 100x50 with border 2 and 120x40 without one give a page of 120x50 and an outer
// size of 120x54. Once the window exists, the control turns the outer size into its own window
// size and tells where the page area starts.
void TsTabFrameWidgetRec::computePreferredSize() {
  bool any = false;
  std::int64_t w = 0, h = 0, outerW = 0, outerH = 0;
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(children[i]);
    if (!c) continue;
    any = true;
    w = std::max<std::int64_t>(w, c->width);
    h = std::max<std::int64_t>(h, c->height);
    outerW = std::max<std::int64_t>(outerW, c->width + 2LL * c->borderWidth);
    outerH = std::max<std::int64_t>(outerH, c->height + 2LL * c->borderWidth);
  }
  // The sizes are added in 64 bits and then held to 1..0x7FFF, so a huge child cannot wrap into a
  // small or negative size.
  auto fit = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, 0x7FFF));
  };
  // With no child to measure, the present size is the preferred one, and page size and origin keep
  // their values.
  if (!any) {
    preferredWidth = fit(width);
    preferredHeight = fit(height);
    return;
  }
  pageWidth = fit(w);
  pageHeight = fit(h);
  preferredWidth = fit(outerW);
  preferredHeight = fit(outerH);
  if (isRealized()) {
    int ww = 0, wh = 0, ax = 0, ay = 0;
    controls().tabWindowSize(nativeWindow, preferredWidth, preferredHeight, &ww, &wh, &ax, &ay);
    pageX = ax;
    pageY = ay;
    preferredWidth = fit(ww);
    preferredHeight = fit(wh);
  }
}

// Puts the children on one common rectangle, so showing another page needs no new layout. A child
// already in place is skipped and not configured again.
void TsTabFrameWidgetRec::layoutPages() {
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(children[i]);
    if (!c) continue;
    if (c->x != pageX || c->y != pageY || c->width != static_cast<std::uint32_t>(pageWidth) ||
        c->height != static_cast<std::uint32_t>(pageHeight))
      c->configure(pageX, pageY, static_cast<unsigned>(pageWidth),
                   static_cast<unsigned>(pageHeight), c->borderWidth);
  }
}

void TsTabFrameWidgetRec::realizeTree() {
  // The children's windows have to exist first, because showSelectedPage passes over a child that
  // is not realized.
  TsCompositeRec::realizeTree();
  showSelectedPage();
}

// Measures, asks the parent for the size, then places the pages. The answer to the request is not
// looked at: the pages get the measured size either way.
void TsTabFrameWidgetRec::changeManaged() {
  computePreferredSize();
  if (preferredWidth != static_cast<std::int32_t>(width) ||
      preferredHeight != static_cast<std::int32_t>(height)) {
    TsWidgetGeometry ask;
    ask.requestMode = kBoth;
    ask.width = static_cast<std::uint32_t>(preferredWidth);
    ask.height = static_cast<std::uint32_t>(preferredHeight);
    makeGeometryRequest(&ask, nullptr);
  }
  layoutPages();
  showSelectedPage();
}

int TsTabFrameWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                         TsWidgetGeometry*) {
  // The child stays where the pages show it.
  return tsFixedPlaceGeometryManager(
      this, child, request, pageX, pageY, false,
      [&] {
        computePreferredSize();
        return TsLayoutSize{preferredWidth, preferredHeight};
      },
      [&] { layoutPages(); });
}

int TsTabFrameWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                       TsWidgetGeometry* preferred) {
  preferred->requestMode = kBoth;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  // Yes needs both dimensions in the request. With 200x100 preferred and 150x100 present, a
  // request naming only width 200 ends as Almost.
  if ((intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

// Binds the child to the page that selected names at this moment, so selected has to be set before
// a page's child is added. A second child for a page, or a selected outside the pages, is reported
// and gets neither page nor list.
void TsTabFrameWidgetRec::childInserted(TsObjectRec* object) {
  auto* child = static_cast<TsWidgetRec*>(object);
  if (selected < 1 || selected > pages.size() || pages[selected - 1].child) {
    report("addChildToPage()", __LINE__, "Already a child associated with this TAB");
    return;
  }
  // The new list starts as active as the frame's own, or inactive when there is none. The frame is
  // entered before the child, so tabs and page content share one list.
  TsFocusList* own = focusList();
  auto* list =
      new TsFocusList(shellWidget() ? shellWidget() : this, own ? own->isActive() : false, own);
  list->addWidget(this, true);
  if (takesTabFocus()) list->current = list->findEntry(this);
  list->addWidget(child, false);
  pages[selected - 1].child = child;
  pages[selected - 1].list = list;
  activateSelectedPage(false);
}

// The page itself stays, empty, and can take another child later; its list is released after
// currentPageList and the shell have let go of it.
void TsTabFrameWidgetRec::childDeleted(TsObjectRec* object) {
  for (Page& p : pages) {
    if (p.child != object) continue;
    p.child = nullptr;
    if (p.list == currentPageList) currentPageList = nullptr;
    if (auto* shell = dynamic_cast<TsShellWidgetRec*>(shellWidget()))
      shell->forgetFocusList(p.list);
    delete p.list;
    p.list = nullptr;
  }
}

// Makes the selected page's list the one shellFocusList answers. For selected 0, a number past the
// pages or a page without child, it returns early and currentPageList keeps its value.
void TsTabFrameWidgetRec::activateSelectedPage(bool makeCurrent) {
  if (selected < 1 || selected > pages.size()) return;
  Page& p = pages[selected - 1];
  if (!p.child || !p.list) return;
  currentPageList = p.list;
  p.list->setFocus(this, makeCurrent);
}

void TsTabFrameWidgetRec::showSelectedPage() {
  if (!isRealized()) return;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    TsWidgetRec* c = pages[i].child;
    if (!c || !c->isRealized()) continue;
    // Index 1 is shown for selected 2. A disabled page stays hidden even while it is selected.
    bool show = i + 1 == selected && pages[i].enabled && c->isManaged();
    ws().show(c->window(), show);
  }
}

// The order matters: pending changes go out while currentPageList is still the old page's, then
// list and windows switch, and the callback gets the 1-based page number when the new page is in
// place.
void TsTabFrameWidgetRec::setSelectedPage(Cardinal page) {
  selected = page;
  flushChanges(false);  // into the page being left: the current page list
  activateSelectedPage(false);
  showSelectedPage();
  if (TsWidgetRec* shell = shellWidget(); shell && shell->asksFocusNotifications())
    shell->focusNotification(true);
  tsCallAll(callback, reinterpret_cast<TsPointer>(static_cast<std::uintptr_t>(page)));
}

// Applies the state list to a copy of the flags. After a wrong tab number the pairs before it
// still take effect; an odd count ends the work before a page or tab is touched.
void TsTabFrameWidgetRec::updateButtonState() {
  if (!isRealized()) return;
  std::vector<char> flags(pages.size());
  bool* enabled = reinterpret_cast<bool*>(flags.data());
  for (std::size_t i = 0; i < pages.size(); ++i) enabled[i] = pages[i].enabled;
  const char* error = tsApplyTabStates(stateList.values, stateList.count, {enabled, pages.size()});
  if (error) report("updateButtonState()", __LINE__, error);
  if (error && stateList.count % 2 != 0) return;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].enabled = enabled[i];
    controls().setTabData(nativeWindow, static_cast<int>(i), enabled[i] ? 1 : 0);
  }
  showSelectedPage();
  // With flags false, true, true and selected 1 the answer is page 2, so the control gets index 1.
  // The call of setSelectedPage gives this change the same flush, focus list and callback as other
  // page changes. An answer of 0 leaves the selection alone.
  if (Cardinal page = tsPageAfterStates(selected, {enabled, pages.size()})) {
    controls().selectTab(nativeWindow, static_cast<int>(page) - 1);
    setSelectedPage(page);
  }
}

void TsTabFrameWidgetRec::focusChanged(int kind) {
  TsFocusList* own = focusList();
  TsWidgetRec* shell = shellWidget();
  if (kind == 8 && own && own->isActive()) {
    own->setFocus(this, true);
    if (shell) shell->setFocusWidget(this);
  } else {
    // The widget's handling: the tab control keeps the focus, where a
    // composite's would send it back to the shell's focus widget.
    TsWidgetRec::focusChanged(kind);
  }
  activateSelectedPage(true);
}

// The tab's data is 1 for enabled and 0 for disabled, the same values updateButtonState writes.
// Pages that outlive a change of labels bring their state with them.
void TsTabFrameWidgetRec::insertTabs() {
  std::vector<std::string> labels = tsTabLabels(string);
  for (std::size_t i = 0; i < labels.size(); ++i)
    controls().addTab(nativeWindow, static_cast<int>(i), wideLabel(labels[i]),
                      i < pages.size() && !pages[i].enabled ? 0 : 1);
}

void TsTabFrameWidgetRec::createWindow(void* parentWindow) {
  std::uint32_t style = kTabStyle | (highlightSelection ? kOwnerDrawFixed : 0) |
                        (multiLine ? kMultiLine : 0) | (fixedWidth ? kFixedWidth : 0);
  nativeWindow = controls().create(TsScrollControls::Kind::kTabControl, this, parentWindow, style,
                                   x, y, static_cast<int>(width), static_cast<int>(height), 0);
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsTabFrameWidgetRec", "tabframe", __LINE__);
}

void TsTabFrameWidgetRec::windowCreated() {
  // The tabs go in first, since selectTab and updateButtonState address them by index. A selected
  // of 0 reaches the control as -1.
  insertTabs();
  if (fontSet && fontSet->font()) ws().setFont(nativeWindow, fontSet->font());
  computePreferredSize();
  layoutPages();
  controls().selectTab(nativeWindow, static_cast<int>(selected) - 1);
  activateSelectedPage(false);
  updateButtonState();
  // The display area's frame is known now: the size it needs is asked.
  changeManaged();
  TsCompositeRec::windowCreated();
}

void TsTabFrameWidgetRec::destroyPageLists() {
  auto* shell = dynamic_cast<TsShellWidgetRec*>(shellWidget());
  for (Page& p : pages) {
    if (shell) shell->forgetFocusList(p.list);
    delete p.list;
    p.list = nullptr;
  }
  currentPageList = nullptr;
}

void TsTabFrameClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTabFrameClassRec))) return;
  auto* t = static_cast<TsTabFrameWidgetRec*>(newObject);
  // The widget owns copies of the label text and the state array from here on, and destroy frees
  // them.
  t->string = tsDupString(t->string ? t->string : "");
  t->stateList = tsCopyLongArray(t->stateList);
  t->pages = {};
  t->currentPageList = nullptr;
  t->computePreferredSize();
  t->resizePages();
}

void TsTabFrameClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsTabFrameClassRec))) return;
  auto* t = static_cast<TsTabFrameWidgetRec*>(object);
  tsFreeString(t->string);
  t->string = nullptr;
  tsFreeLongArray(t->stateList);
  t->destroyPageLists();
  t->pages.clear();
}

Boolean TsTabFrameClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                      ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTabFrameClassRec))) return 0;
  auto* cur = static_cast<TsTabFrameWidgetRec*>(current);
  auto* t = static_cast<TsTabFrameWidgetRec*>(newObject);
  bool redisplay = false;
  // A null font set is refused and the former one kept, so fontChanged implies that t->fontSet can
  // be dereferenced below.
  if (!t->fontSet) t->fontSet = cur->fontSet;
  bool fontChanged = t->fontSet != cur->fontSet;
  if (fontChanged && t->isRealized() && t->fontSet->font()) {
    ws().setFont(t->nativeWindow, t->fontSet->font());
    t->layoutPages();
  }
  // A new pointer counts as a change even with equal text: the tabs are rebuilt, but this asks for
  // a redisplay only if strcmp finds a difference. The comparison has to come before cur->string
  // is freed.
  bool labelsChanged = t->string != cur->string;
  if (labelsChanged) {
    t->string = tsDupString(t->string ? t->string : "");
    bool differs = std::strcmp(t->string, cur->string ? cur->string : "") != 0;
    if (t->isRealized()) controls().removeTabs(t->nativeWindow);
    // The pages are resized between removal and insertion because insertTabs reads their enabled
    // flags.
    t->resizePages();
    if (t->isRealized()) t->insertTabs();
    tsFreeString(cur->string);
    cur->string = nullptr;
    redisplay = differs;
  }
  if (fontChanged) redisplay = true;
  if (t->stateList.values != cur->stateList.values || t->stateList.count != cur->stateList.count) {
    // The current copy is the one owned; the new one is the caller's.
    TsLongArray given = t->stateList;
    t->stateList = tsCopyLongArray(given);
    tsFreeLongArray(cur->stateList);
    t->updateButtonState();
    redisplay = true;
  }
  if (t->width != cur->width || t->height != cur->height) t->computePreferredSize();
  // New labels count too, as the rebuilt tabs need their selection set again. This path changes
  // the page without the flush and the callback of setSelectedPage.
  if (t->selected != cur->selected || labelsChanged) {
    if (t->selected <= t->pages.size()) {
      controls().selectTab(t->nativeWindow, static_cast<int>(t->selected) - 1);
      t->activateSelectedPage(false);
      t->showSelectedPage();
    } else {
      TsErrorStream& e = TsErrorStream::instance();
      e.setContext(0, "TsTabFrameWidgetRec", "setValues()", "tabframe", __LINE__);
      e << "Wrong selected TAB";
      e.flush();
      t->selected = cur->selected;  // the page shown stays the one named
    }
  }
  return redisplay;
}
