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
class TsGCanvas;  // what parts draw into (ts_gpart.h)
class TsGPartRec;

// Part kinds, as the server's type codes name them.
enum : int {
  kTsGPartText = 1,
  kTsGPartLine = 2,
  kTsGPartPolyline = 3,
  kTsGPartPolygon = 4,
  kTsGPartRectangle = 5,
  kTsGPartArc = 6,
  kTsGPartPie = 7,
  kTsGPartImage = 8,
  kTsGPartComposite = 9,
  kTsGPartOleSite = 10,
  kTsGPartGroupBox = 11,
  kTsGPartHeader = 12,
};

// A part's state bits; a new part has the first four.
enum : std::uint32_t {
  kTsPartVisible = 0x1,       // the server wants it shown
  kTsPartMapped = 0x2,        // visible inside mapped composites: drawn
  kTsPartSensitive = 0x4,     // hit and rectangle tests may accept it
  kTsPartRedraw = 0x8,        // drawn at the next pass
  kTsPartEraseQueued = 0x10,  // a snapshot of its image waits for erasure
  kTsPartInitialFlags = 0xF,
};

// A rectangle by its edges (right and bottom outside); empty when it has
// no area.
struct TsGRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};
// The rectangle of X, Y, WIDTH, HEIGHT (edges saturated to 32 bits).
TsGRect tsGRectOf(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
// The overlap of A and B (empty when they do not meet).
TsGRect tsGRectIntersect(const TsGRect& a, const TsGRect& b);
// The smallest rectangle holding both; an empty one adds nothing.
TsGRect tsGRectUnion(const TsGRect& a, const TsGRect& b);

// A doubly linked list of parts: first (the topmost, drawn last and found
// first by hit tests) to last (the bottommost).
struct TsGPartList {
  TsGPartRec* first = nullptr;
  TsGPartRec* last = nullptr;

  void append(TsGPartRec* part);   // at the bottom
  void prepend(TsGPartRec* part);  // at the top
  // PART directly above REFERENCE (before it) / directly below it (after).
  void insertBefore(TsGPartRec* part, TsGPartRec* reference);
  void insertAfter(TsGPartRec* part, TsGPartRec* reference);
  void unlink(TsGPartRec* part);
  // Unlinks and deletes every part, first to last.
  void deleteAll();
  // The part with ID, composite parts searched depth-first before the next
  // part; null when none.
  TsGPartRec* findPart(int id) const;
  // Whether PART is one of this list's own (members not counted).
  bool holds(const TsGPartRec* part) const;
  int count() const;
};

// The part base: identity, state bits, the snapshot-and-erase scheme, and
// the operations every kind answers (here: nothing, no points, no text,
// empty bounds, never hit). ERASE is the owning window's erase list: a
// change to a drawn part first puts a snapshot of its old image there, once
// per drawing pass.
class TsGPartRec {
 public:
  TsGPartRec(int id, int type, TsObjectRec* owner = nullptr);
  virtual ~TsGPartRec();
  TsGPartRec& operator=(const TsGPartRec&) = delete;

  // A snapshot: the part as it looks now, with id 0, no parent, no links
  // and no popup menu (a snapshot is only ever erased).
  virtual TsGPartRec* clone() const;
  // Called before the window deletes the part.
  virtual void release() {}
  virtual void setShown(bool show, bool explicitly, TsGPartList* erase);
  virtual void setGCValues(const TsGCRec* gc, TsGPartList* erase);
  // Writes the kind's drawing values into GC and adds their mask bits.
  virtual void getGCValues(TsGCRec* gc);
  virtual void setPoints(int count, const TsPoint* points, TsGPartList* erase);
  // The points stay the part's; they live until the next change.
  virtual void getPoints(int* count, const TsPoint** points);
  virtual void setText(const char* text, TsGPartList* erase);
  virtual void getText(const char** text);
  virtual void setAlignment(int value, TsGPartList* erase);
  virtual void getAlignment(int* value);
  // An image part's picture (not owned); other kinds ignore it.
  virtual void setImage(int width, int height, TsImageRec* image, TsGPartList* erase);
  virtual void moveToPosition(int x, int y, TsGPartList* erase);
  virtual void moveBoundsTo(int x, int y, TsGPartList* erase);
  virtual void resizeTo(int width, int height, TsGPartList* erase);
  virtual void moveBy(int dx, int dy, TsGPartList* erase);
  virtual void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase);
  virtual void getPosition(int* x, int* y);
  virtual void getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                         std::int32_t* height);
  virtual void getDrawnBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                              std::int32_t* height);
  virtual bool hitTest(int x, int y);
  // Within the bounds widened by 5 on every side, edges included.
  bool isNear(int x, int y);
  virtual bool intersectsRect(int x, int y, int width, int height);
  // The part's step of a drawing pass: draws it when it is mapped and
  // marked or meets UPDATE (which a marked part widens first).
  virtual void redraw(TsGCanvas* canvas, const TsGRect& client, TsGRect* update, bool full,
                      TsPixel background);
  // A snapshot's step: its old image in the background colour.
  virtual void eraseSnapshot(TsGCanvas* canvas, const TsGRect& client, TsGRect* update,
                             TsPixel background);
  // MODE 1 in the part's colours, 2 in BACKGROUND (erasing).
  virtual void draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background, int mode);
  virtual bool isComposite() const { return false; }
  // A composite part's member list; null for other parts.
  virtual TsGPartList* members() { return nullptr; }

  // Puts a snapshot at the head of ERASE when the part is mapped and none
  // is queued yet; marks the part.
  void queueErase(TsGPartList* erase);
  void setParent(TsGPartRec* composite, TsGPartList* erase);
  // Bit 1 hidden, bit 2 insensitive.
  void setState(int state, TsGPartList* erase);
  int getState() const;
  void setSensitive(bool sensitive);

  int id;
  int type;
  std::uint32_t flags = kTsPartInitialFlags;
  TsGPartRec* parent = nullptr;      // the composite part it belongs to
  TsGPartRec* next = nullptr;        // toward the last part
  TsGPartRec* previous = nullptr;    // toward the first part
  TsObjectRec* owner = nullptr;      // the graphics window
  TsObjectRef* popupMenu = nullptr;  // the reference is the part's

 protected:
  // The snapshot's copy: what a kind's clone starts from.
  TsGPartRec(const TsGPartRec& other);
};

// The part that holds an embedded object (ts_gpart_ole.cpp), through an
// item of the native OLE layer (ts_olesite.h); natively, without a layer,
// it has no item and every operation on the object does nothing.
class TsOleSiteItem;
class TsOleSiteGPartRec : public TsGPartRec {
 public:
  TsOleSiteGPartRec(int id, TsObjectRec* owner);
  ~TsOleSiteGPartRec() override;
  TsGPartRec* clone() const override;
  void release() override;
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void moveBy(int dx, int dy, TsGPartList* erase) override;
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getPosition(int* px, int* py) override;
  void getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw, std::int32_t* ph) override;
  bool hitTest(int px, int py) override;
  void draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background, int mode) override;

  void createFromProgId(const char* programId);
  void createFromData(const void* data, int length);
  void createFromFileName(const char* fileName);
  void doVerb(int verb);
  void setHostNames(const char* application, const char* object);
  void setData(int format, const void* data, int length);
  // DATA is a block of the toolkit's allocation that the caller frees
  // (TsRelease); null with length -1 when there is no object.
  void getData(int format, void** data, int* length);
  // Invalidates the part's rectangle in the owner's window, erasing.
  void invalidate();
  // What the item reports of its object: REASON 10 changed, 7 closed (the
  // callback runs, then invalidate), 0 a change of state (invalidate only).
  void objectNotified(int reason);
  // The callback alone, with {REASON, 0, 0, id}, when it is set.
  void runCallback(int reason);
  bool isCreated() const { return created; }
  // The embedded object, null when none.
  void* embeddedObject() const;

  std::int32_t x = 0, y = 0, width = 0, height = 0;
  class TsCallback* callback = nullptr;  // owned
  TsOleSiteItem* item = nullptr;         // owned; null without a native layer
  bool created = false;

 private:
  TsOleSiteGPartRec(const TsOleSiteGPartRec& other);
  void applyExtent();
  void warnCreated(const char* method);
  TsPoint points_[2] = {};
};

class TsGWinView {
 public:
  virtual ~TsGWinView() = default;
  virtual void deleteAllParts() = 0;
  virtual void paint(void* dc, bool all) = 0;
  // Position 0 first, 1 last, 2 below REFERENCE, 3 above it.
  virtual TsGPartRec* createPart(int id, int type, int position, TsGPartRec* reference) = 0;
  virtual TsGPartRec* findPartAt(int x, int y) = 0;
  virtual void findPartsInRect(int x, int y, int width, int height, int maximum, int* ids,
                               int* count) = 0;
  virtual void deletePart(TsGPartRec* part) = 0;
  virtual void ungroupPart(TsGPartRec* composite) = 0;
  virtual void setGroupMembers(TsGPartRec* composite, int count, const int* ids) = 0;
  // A command of a part's popup menu (the menu id - 0x8000): the changed
  // fields report, then the window's popupCallback list runs.
  virtual void callPopupCallback(int) {}

  TsGPartList parts;      // the top-level parts
  TsGPartList eraseList;  // snapshots of old images, erased at the next full pass
  // True until the window's background resource is set: the window then
  // paints in the button face colour and follows its changes.
  bool backgroundStillDefault = true;
  // The update rectangle (left, top, right, bottom); empty until an area
  // joins it.
  bool updateEmpty = true;
  std::int32_t updateLeft = 0, updateTop = 0, updateRight = 0, updateBottom = 0;
};
