// What the toolkit object asks of the widgets and views behind its
// operations for single object kinds: the text widget, menus, tool and
// status bars, file and clipboard objects, the character-cell screen (a base
// window holding stacked character windows), the graphics window and its
// graphic parts. The classes that give them behaviour derive from these
// interfaces beside their instance records; the toolkit checks an object's
// class chain first (tsPassesGuard) and reaches the interface by a cast, so
// an object of the right class whose behaviour is not built yet is left
// alone like one of another class.
#pragma once

#include <cstdint>

#include "ts_types.h"

class TsObjectRec;
class TsObjectClassRec;
class TsObjectRef;
class TsGCRec;
class TsImageRec;

struct TsPoint {
  std::int32_t x, y;
};

// ---- The class guard ----
enum class TsGuardKind {
  kText,
  kBaseWindow,
  kCharacterWindow,
  kGraphicsWindow,
  kMenuBar,
  kPopupMenu,
  kToolBar,
  kStatusBar,
  kFileObject,
  kClipboardObject,
};
// The class record the guard of KIND tests.
const TsObjectClassRec* tsGuardClass(TsGuardKind kind);
// The class record shells derive from.
const TsObjectClassRec* tsShellClass();
// Whether OBJECT's class is RECORD or one of its subclasses (false for a
// null object or record).
bool tsPassesGuard(const TsObjectRec* object, const TsObjectClassRec* record);

// ---- Widget kinds ----
class TsTextWidgetOps {
 public:
  virtual ~TsTextWidgetOps() = default;
  virtual void setSelection(int first, int last) = 0;
};
class TsBarMenuOps {
 public:
  virtual ~TsBarMenuOps() = default;
  virtual void applyItemStates(const std::int32_t* pairs, int pairCount, Boolean refresh) = 0;
  virtual void insertMenuData(const void* data, int a, int b, int c, int d) = 0;
  // The native menu (a menu handle) once the menu is realized, else null.
  virtual void* nativeMenu() { return nullptr; }
};
class TsToolBarOps {
 public:
  virtual ~TsToolBarOps() = default;
  virtual int getButtonState(int button) = 0;
};
class TsStatusBarOps {
 public:
  virtual ~TsStatusBarOps() = default;
  virtual const char* getStatusText(int pane) = 0;
};
class TsFileObjectOps {
 public:
  virtual ~TsFileObjectOps() = default;
  virtual Boolean showDirectoryDialog() = 0;
  virtual Boolean showFileDialog() = 0;
};
class TsClipboardObjectOps {
 public:
  virtual ~TsClipboardObjectOps() = default;
  virtual int transferFromWinClipboard() = 0;
};

// ---- The character-cell screen ----
class TsBaseView;

// A character window's behaviour beside its record (TsCWinWidgetRec, whose
// resources hold its place, size, cursor cell, attributes and object
// number).
class TsCWinView {
 public:
  virtual ~TsCWinView() = default;

  // The drawing operations.
  virtual void putStringAt(int row, int column, const char* text, int attributes) = 0;
  virtual void writeText(const char* text, int length) = 0;
  virtual void fillArea(int a, int b, int c, int d, int e) = 0;
  virtual void drawBox(int column, int row, int width, int height, int style) = 0;
  virtual void drawBorder(int value) = 0;
  virtual void setBorderAttributes(int attributes) = 0;
  // Rectangles are first row, last row, first column, last column.
  virtual void eraseCells(int firstRow, int lastRow, int firstColumn, int lastColumn) = 0;
  virtual void clearCells(int firstRow, int lastRow, int firstColumn, int lastColumn) = 0;
  virtual void setColor(int color) = 0;
  virtual void setCursorStyle(int style) = 0;
  virtual void setCursorPosition(int row, int column) = 0;
  virtual void toggleCellAttribute(int row, int column, int bits) = 0;
  virtual void modifyCellAttributes(int row, int column, int count, int operation, int value) = 0;
  virtual void copyOverlap(TsCWinView* other) = 0;
  virtual bool moveTo(int row, int column) = 0;
  virtual void resizeWindow(int rows, int columns) = 0;
  // Writes the cell rows as text into BUFFER (SIZE bytes, never past it).
  virtual void dumpCells(char* buffer, int size) = 0;

  TsBaseView* base = nullptr;
  bool mapped = false;
  bool changed = false;  // it has cells to show
  bool cursorOn = false;
  bool scrollMode = false;
  bool mark = false;
  int cursorStyle = 0;  // 0: block cursor (reverse), else underline
};

class TsBaseView {
 public:
  virtual ~TsBaseView() = default;
  virtual void recomputeSize() = 0;
  virtual void redrawCells(int firstRow, int lastRow, int firstColumn, int lastColumn) = 0;
  // True when it redrew the whole grid.
  virtual bool refreshStacking() = 0;
  virtual void updateCaret() = 0;
  virtual void pushWindowOnTop(TsCWinView* window) = 0;
  virtual void appendWindowAtBottom(TsCWinView* window) = 0;
  virtual void unlinkWindow(TsCWinView* window) = 0;
  virtual void raiseWindow(TsCWinView* window) = 0;
  virtual void redrawMovedWindow(TsCWinView* window, int oldRow, int oldColumn) = 0;
  virtual void redrawAll(int mode) = 0;
  // The whole grid as text (the format of dumpCells); its size is in
  // the record's rows and columns (TsBaseWidgetRec).
  virtual void serializeGrid(char* buffer, int size) = 0;

  // The stacking list.
  TsCWinView* top = nullptr;
  TsCWinView* bottom = nullptr;
};

// ---- The graphics window and its parts ----
// The window's queue of areas to repaint; the views define it.
class TsGUpdateList;

enum : std::uint32_t {
  kTsPartVisible = 0x1,
  kTsPartDrawn = 0x2,
  kTsPartSelectable = 0x4,
  kTsPartNeedsRedraw = 0x8,
  kTsPartQueued = 0x10,
};

class TsGPartRec;
// A doubly linked list of parts: first (the topmost, found first by hit
// tests) to last.
struct TsGPartList {
  TsGPartRec* first = nullptr;
  TsGPartRec* last = nullptr;
  // The part with ID, composite parts searched too; null when none.
  TsGPartRec* findPart(int id) const;
};

class TsGPartRec {
 public:
  TsGPartRec(int id, int type) : id(id), type(type) {}
  virtual ~TsGPartRec();
  TsGPartRec(const TsGPartRec&) = delete;
  TsGPartRec& operator=(const TsGPartRec&) = delete;

  // The operations every part class supplies (these versions do nothing).
  virtual void setVisible(bool visible, bool redraw, TsGUpdateList* list);
  virtual void setGC(const TsGCRec* gc, TsGUpdateList* list);
  virtual void getGC(TsGCRec* gc);
  virtual void setPoints(int count, const TsPoint* points, TsGUpdateList* list);
  virtual void getPoints(int* count, const TsPoint** points);
  virtual void setText(const char* text, TsGUpdateList* list);
  virtual void getText(const char** text);
  virtual void setAlignment(int value, TsGUpdateList* list);
  virtual void getAlignment(int* value);
  virtual void moveOriginTo(int x, int y, TsGUpdateList* list);
  virtual void moveBoxTo(int x, int y, TsGUpdateList* list);
  virtual void resizeBox(int width, int height, TsGUpdateList* list);
  virtual void origin(int* x, int* y);
  virtual void bounds(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height);
  // Queues a drawn part's area into LIST once.
  virtual void markDirty(TsGUpdateList* list);
  // A composite part's member list; null for other parts.
  virtual TsGPartList* members() { return nullptr; }
  // An image part keeps its size and image.
  virtual void storeImage(int width, int height, TsImageRec* image);

  int id;
  int type;
  std::uint32_t state = kTsPartVisible | kTsPartSelectable;
  TsGPartRec* parent = nullptr;    // the composite part it belongs to
  TsGPartRec* next = nullptr;      // toward the last part
  TsGPartRec* previous = nullptr;  // toward the first part
  TsObjectRef* popupMenu = nullptr;
};

// The part that holds an embedded object.
class TsOleSiteGPartRec : public TsGPartRec {
 public:
  using TsGPartRec::TsGPartRec;
  ~TsOleSiteGPartRec() override;
  virtual void createFromProgId(const char* programId) = 0;
  virtual void createFromData(const void* data, int length) = 0;
  virtual void createFromFileName(const char* fileName) = 0;
  virtual void doVerb(int verb) = 0;
  virtual void setHostNames(const char* application, const char* object) = 0;
  virtual void setData(int format, const void* data, int length) = 0;
  virtual void getData(int format, void** data, int* length) = 0;
  // The embedded object, null when none.
  virtual void* embeddedObject() const = 0;

  class TsCallback* callback = nullptr;  // owned
};

class TsGWinView {
 public:
  virtual ~TsGWinView() = default;
  virtual void deleteAllParts() = 0;
  virtual void paint(void* dc, bool all) = 0;
  virtual TsGPartRec* createPart(int type, TsArgVal first, TsArgVal second, TsGPartRec* header) = 0;
  virtual TsGPartRec* findPartAt(int x, int y) = 0;
  virtual void findPartsInRect(int x, int y, int width, int height, int maximum, int* ids,
                               int* count) = 0;
  virtual void deletePart(TsGPartRec* part) = 0;
  virtual void ungroupPart(TsGPartRec* composite) = 0;
  virtual void setGroupMembers(TsGPartRec* composite, int count, const int* ids) = 0;
  // Puts PART's current area at the head of the update list.
  virtual void queueArea(TsGPartRec* part) = 0;
  virtual TsGUpdateList* updateList() = 0;
  // A command of a part's popup menu (the menu id - 0x8000): the changed
  // fields report, then the window's popupCallback list runs.
  virtual void callPopupCallback(int) {}

  TsGPartList parts;  // the top-level parts
  // True until the window's background resource is set: the window then
  // paints in the button face colour and follows its changes.
  bool backgroundStillDefault = true;
  // The update rectangle (left, top, right, bottom); empty until an area
  // joins it.
  bool updateEmpty = true;
  std::int32_t updateLeft = 0, updateTop = 0, updateRight = 0, updateBottom = 0;
};
