// Views of the test's own behind the toolkit's character-cell screen and
// graphics window: a base window, a character window and a graphics window
// whose parts are plain records in its list. What the display manager asks
// of them is written to the log a test sets.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ts_classes.h"
#include "ts_views.h"

namespace dmtest {

// The views' calls, one line each, while a test listens.
inline std::vector<std::string>* g_view_log = nullptr;
inline void view_note(const std::string& line) {
  if (g_view_log) g_view_log->push_back(line);
}

// Serialised cells: SIZE bytes are always written, so that a test sees how
// large a buffer the view was given.
inline void fill_cells(char* buffer, int size, char c) {
  if (size <= 0) return;
  std::memset(buffer, c, static_cast<std::size_t>(size - 1));
  buffer[size - 1] = 0;
}

class TestCWinRec : public TsCWinWidgetRec, public TsCWinView {
 public:
  using TsCWinWidgetRec::TsCWinWidgetRec;
  // The toolkit's working copies have no view state of their own.
  TestCWinRec(const TestCWinRec& other) : TsCWinWidgetRec(other), TsCWinView() {}
  TS_OBJECT_CLONE(TestCWinRec)
  void putStringAt(int, int, const char*, int) override {}
  void writeText(const char*, int) override {}
  void fillArea(int, int, int, int, int) override {}
  void drawBox(int, int, int, int, int) override {}
  void drawBorder(int) override {}
  void setBorderAttributes(int) override {}
  void eraseCells(int, int, int, int) override {}
  void clearCells(int, int, int, int) override {}
  void setColor(int) override {}
  void setCursorStyle(int) override {}
  void setCursorPosition(int, int) override {}
  void toggleCellAttribute(int, int, int) override {}
  void modifyCellAttributes(int, int, int, int, int) override {}
  void copyOverlap(TsCWinView*) override {}
  bool moveTo(int, int) override { return false; }
  void resizeWindow(int, int) override {}
  void dumpCells(char* buffer, int size) override {
    view_note("dumpCells " + std::to_string(size));
    fill_cells(buffer, size, 'c');
  }
};
using TestCWinClass = TsClassRecOf<TestCWinRec, TsCWinWidgetClassRec>;
inline TestCWinClass testCWinClass(&tsCWinWidgetClassRec, "TestCWinClassRec", nullptr, 0);

class TestBaseRec : public TsBaseWidgetRec, public TsBaseView {
 public:
  using TsBaseWidgetRec::TsBaseWidgetRec;
  TestBaseRec(const TestBaseRec& other) : TsBaseWidgetRec(other), TsBaseView() {}
  TS_OBJECT_CLONE(TestBaseRec)
  void recomputeSize() override {}
  void redrawCells(int, int, int, int) override { view_note("redrawCells"); }
  bool refreshStacking() override {
    view_note("refreshStacking");
    return false;
  }
  void updateCaret() override { view_note("updateCaret"); }
  void pushWindowOnTop(TsCWinView* w) override {
    view_note("pushWindowOnTop");
    top = w;
  }
  void appendWindowAtBottom(TsCWinView* w) override {
    view_note("appendWindowAtBottom");
    bottom = w;
  }
  void unlinkWindow(TsCWinView*) override {}
  void raiseWindow(TsCWinView*) override { view_note("raiseWindow"); }
  void redrawMovedWindow(TsCWinView*, int, int) override {}
  void redrawAll(int mode) override { view_note("redrawAll " + std::to_string(mode)); }
  void serializeGrid(char* buffer, int size) override {
    view_note("serializeGrid " + std::to_string(size));
    fill_cells(buffer, size, 'g');
  }
};
using TestBaseClass = TsClassRecOf<TestBaseRec, TsBaseWidgetClassRec>;
inline TestBaseClass testBaseClass(&tsBaseWidgetClassRec, "TestBaseClassRec", nullptr, 0);

class TestGWinRec : public TsGWinWidgetRec, public TsGWinView {
 public:
  using TsGWinWidgetRec::TsGWinWidgetRec;
  TestGWinRec(const TestGWinRec& other) : TsGWinWidgetRec(other), TsGWinView() {}
  ~TestGWinRec() override { free_parts(); }
  TS_OBJECT_CLONE(TestGWinRec)
  void deleteAllParts() override {
    view_note("deleteAllParts");
    free_parts();
  }
  void paint(void*, bool) override {}
  // A plain part of TYPE with ID, at the end of the order.
  TsGPartRec* createPart(int id, int type, int, TsGPartRec*) override {
    return add(new TsGPartRec(id, type));
  }
  TsGPartRec* findPartAt(int, int) override { return nullptr; }
  void findPartsInRect(int, int, int, int, int, int*, int* count) override { *count = 0; }
  void deletePart(TsGPartRec*) override {}
  void ungroupPart(TsGPartRec*) override {}
  void setGroupMembers(TsGPartRec*, int, const int*) override {}

  // Takes PART (owned from now on) at the end of the order.
  template <class Part>
  Part* add(Part* part) {
    part->previous = parts.last;
    (parts.last ? parts.last->next : parts.first) = part;
    parts.last = part;
    return part;
  }
  // The ids from the first part to the last.
  std::string order() const {
    std::string s;
    for (const TsGPartRec* p = parts.first; p; p = p->next) s += std::to_string(p->id) + " ";
    return s;
  }

 private:
  void free_parts() {
    while (TsGPartRec* p = parts.first) {
      parts.first = p->next;
      delete p;
    }
    parts.last = nullptr;
  }
};
using TestGWinClass = TsClassRecOf<TestGWinRec, TsGWinWidgetClassRec>;
inline TestGWinClass testGWinClass(&tsGWinWidgetClassRec, "TestGWinClassRec", nullptr, 0);

// Puts a class of the test's into a slot of the class table while it
// lives.
class ClassSwap {
 public:
  ClassSwap(TsObjectClassRec** slot, TsObjectClassRec* with) : slot_(slot), old_(*slot) {
    *slot = with;
  }
  ~ClassSwap() { *slot_ = old_; }
  ClassSwap(const ClassSwap&) = delete;
  ClassSwap& operator=(const ClassSwap&) = delete;

 private:
  TsObjectClassRec** slot_;
  TsObjectClassRec* old_;
};

}  // namespace dmtest
