// fw: thin wrappers of the system's controls. Each is a Window whose create
// makes the control of its class (loading the common controls or the rich
// edit library it needs); the operations are the control's messages.
#pragma once

#include "fw.h"
#include "fw_gdi.h"

#include <richedit.h>
#include <richole.h>

namespace fw {

// Base of the wrappers below. Their create functions supply the class name and meet in
// createControl; the operations send messages to the window and keep no copy of its state, so they
// need a created control.
class Control : public Window {
 public:
  // Creates a control of the system class CLASSNAME as child ID of PARENT.
  bool createControl(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& r,
                     Window* parent, UINT id, DWORD exStyle = 0);

 protected:
  // Makes sure the common control classes of ICC (ICC_* flags) exist.
  static void needCommonControls(DWORD icc);
};

// Covers push buttons, check boxes and radio buttons alike, since the style given to create
// decides which one it is.
class Button : public Control {
 public:
  bool create(const wchar_t* text, DWORD style, const RECT& r, Window* parent, UINT id) {
    return createControl(WC_BUTTONW, text, style, r, parent, id);
  }
  // BST_UNCHECKED (0), BST_CHECKED (1) or BST_INDETERMINATE (2).
  int checked() const { return static_cast<int>(sendMessage(BM_GETCHECK)); }
  void setChecked(int state) const { sendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }
  // A set of bits: the check state together with the pushed and focus flags. Test it with a mask
  // such as BST_PUSHED, not with equality.
  UINT state() const { return static_cast<UINT>(sendMessage(BM_GETSTATE)); }
  // Changes the pushed look only; the check state stays as it is.
  void setState(bool pushed) const { sendMessage(BM_SETSTATE, pushed); }
  // The low word holds the button's own BS_* bits, the high word the general WS_* bits: 0x50010003
  // gives 3, BS_AUTOCHECKBOX.
  UINT buttonStyle() const { return style() & 0xFFFF; }
  void setButtonStyle(UINT s, bool redraw = true) const { sendMessage(BM_SETSTYLE, s, redraw); }
  // Returns the bitmap shown before, or null. The button does not own either one, so the caller
  // deletes them when they are no longer in use.
  HBITMAP setBitmap(HBITMAP b) const {
    return reinterpret_cast<HBITMAP>(
        sendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b)));
  }
  HBITMAP bitmap() const {
    return reinterpret_cast<HBITMAP>(sendMessage(BM_GETIMAGE, IMAGE_BITMAP));
  }
};

class Edit : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id) {
    return createControl(WC_EDITW, L"", style, r, parent, id, WS_EX_CLIENTEDGE);
  }
  // Limits what the user can enter; text already there, or set by the program, is not cut. 0 asks
  // for the largest limit.
  void limitText(int chars) const { sendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
  // END is one past the last selected character; 0 and -1 select everything. EM_SETSEL does not
  // scroll, so the caret is brought into view by a second message unless noScroll is set.
  void setSel(int start, int end, bool noScroll = false) const {
    sendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) sendMessage(EM_SCROLLCARET);
  }
  // Both pointers must be valid. The positions come back through them because the message's return
  // value has only 16 bits for each.
  void sel(int* start, int* end) const {
    DWORD s = 0, e = 0;
    sendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    *start = static_cast<int>(s);
    *end = static_cast<int>(e);
  }
  // Inserts at the caret when nothing is selected. With UNDO false the user cannot undo the
  // change.
  void replaceSel(const wchar_t* text, bool undo = false) const {
    sendMessage(EM_REPLACESEL, undo, reinterpret_cast<LPARAM>(text));
  }
  void setReadOnly(bool on) const { sendMessage(EM_SETREADONLY, on); }
  // At least 1, even for an empty field.
  int lineCount() const { return static_cast<int>(sendMessage(EM_GETLINECOUNT)); }
  // 0 turns masking off and shows the typed characters.
  void setPasswordChar(wchar_t c) const { sendMessage(EM_SETPASSWORDCHAR, c); }
  // Set by the control when the text is edited and kept until setModified clears it.
  bool modified() const { return sendMessage(EM_GETMODIFY) != 0; }
  void setModified(bool on) const { sendMessage(EM_SETMODIFY, on); }
};

class ComboBox : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id) {
    return createControl(WC_COMBOBOXW, L"", style, r, parent, id);
  }
  // Returns the new index, which in a CBS_SORT box need not be the last, or a negative error
  // (CB_ERR, CB_ERRSPACE).
  int addString(const wchar_t* s) const {
    return static_cast<int>(sendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
  }
  // Puts the string exactly at I, even in a sorted box; -1 appends it.
  int insertString(int i, const wchar_t* s) const {
    return static_cast<int>(
        sendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
  }
  int deleteString(int i) const {
    return static_cast<int>(sendMessage(CB_DELETESTRING, static_cast<WPARAM>(i)));
  }
  void resetContent() const { sendMessage(CB_RESETCONTENT); }
  int count() const { return static_cast<int>(sendMessage(CB_GETCOUNT)); }
  // CB_ERR (-1) when nothing is selected.
  int curSel() const { return static_cast<int>(sendMessage(CB_GETCURSEL)); }
  // -1 clears the selection. The parent gets no CBN_SELCHANGE for a change made this way, so the
  // caller does any follow-up work itself.
  int setCurSel(int i) const {
    return static_cast<int>(sendMessage(CB_SETCURSEL, static_cast<WPARAM>(i)));
  }
  // CB_ERR for a bad index, which looks the same as a stored -1.
  LPARAM itemData(int i) const { return sendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)); }
  int setItemData(int i, LPARAM d) const {
    return static_cast<int>(sendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), d));
  }
  String itemText(int i) const;
  // Compares whole strings without regard to case. The search begins after START and wraps round
  // to it; -1 searches from the top.
  int findStringExact(int start, const wchar_t* s) const {
    return static_cast<int>(
        sendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
  }
  void showDropDown(bool show) const { sendMessage(CB_SHOWDROPDOWN, show); }
  bool droppedDown() const { return sendMessage(CB_GETDROPPEDSTATE) != 0; }
  // Both ends travel as 16-bit halves of one parameter. 0 and -1 select all of the edit field's
  // text.
  void setEditSel(int start, int end) const {
    sendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  }
  void limitText(int chars) const { sendMessage(CB_LIMITTEXT, static_cast<WPARAM>(chars)); }
  int setDroppedWidth(int w) const {
    return static_cast<int>(sendMessage(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(w)));
  }
  // The edit field of a drop-down combo box (null for a drop-down list).
  HWND editHandle() const;
};

// Mirrors ComboBox with the LB_* messages; some calls depend on whether the style allows one
// selected item or several.
class ListBox : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id) {
    return createControl(WC_LISTBOXW, L"", style, r, parent, id, WS_EX_CLIENTEDGE);
  }
  int addString(const wchar_t* s) const {
    return static_cast<int>(sendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
  }
  // As in the combo box, -1 appends and a sorted list is not sorted again.
  int insertString(int i, const wchar_t* s) const {
    return static_cast<int>(
        sendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
  }
  int deleteString(int i) const {
    return static_cast<int>(sendMessage(LB_DELETESTRING, static_cast<WPARAM>(i)));
  }
  void resetContent() const { sendMessage(LB_RESETCONTENT); }
  int count() const { return static_cast<int>(sendMessage(LB_GETCOUNT)); }
  // For a list with single selection. With multiple selection it gives the item that has the
  // focus, selected or not; use selected for those.
  int curSel() const { return static_cast<int>(sendMessage(LB_GETCURSEL)); }
  int setCurSel(int i) const {
    return static_cast<int>(sendMessage(LB_SETCURSEL, static_cast<WPARAM>(i)));
  }
  // The comparison with 0 turns LB_ERR (-1) for a bad index into false.
  bool selected(int i) const { return sendMessage(LB_GETSEL, static_cast<WPARAM>(i)) > 0; }
  int setSel(int i, bool on) const { return static_cast<int>(sendMessage(LB_SETSEL, on, i)); }
  // LB_ERR in a list with single selection.
  int selCount() const { return static_cast<int>(sendMessage(LB_GETSELCOUNT)); }
  LPARAM itemData(int i) const { return sendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)); }
  int setItemData(int i, LPARAM d) const {
    return static_cast<int>(sendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), d));
  }
  String itemText(int i) const;
  int topIndex() const { return static_cast<int>(sendMessage(LB_GETTOPINDEX)); }
  int setTopIndex(int i) const {
    return static_cast<int>(sendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(i)));
  }
  int itemFromPoint(POINT p, bool* outside) const;
};

// Uses the EM_EX* forms of the edit messages, whose positions are full 32-bit values, so long
// texts can be addressed.
class RichEdit : public Control {
 public:
  // Loads the rich edit library from the system folder, then creates the control.
  bool create(DWORD style, const RECT& r, Window* parent, UINT id);
  // The control starts with an empty mask and sends the parent no such notifications until the
  // ENM_* bits are set here.
  void setEventMask(DWORD mask) const {
    sendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask));
  }
  void limitText(LONG chars) const { sendMessage(EM_EXLIMITTEXT, 0, chars); }
  // 0 and -1 select the whole text.
  void setSel(LONG start, LONG end) const {
    CHARRANGE cr{start, end};
    sendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  }
  CHARRANGE sel() const {
    CHARRANGE cr{};
    sendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    return cr;
  }
  // The text of characters FIRST up to (not including) LAST, cut to the text.
  String textRange(LONG first, LONG last) const;
  void setReadOnly(bool on) const { sendMessage(EM_SETREADONLY, on); }
  // With SYSTEM true the system's window color is used and C is ignored. Returns the color before
  // the change.
  COLORREF setBackgroundColor(bool system, COLORREF c) const {
    return static_cast<COLORREF>(sendMessage(EM_SETBKGNDCOLOR, system, static_cast<LPARAM>(c)));
  }
  // The size tells the control which version of the structure it gets, so it is written into the
  // caller's CF. The caller sets dwMask; fields it does not name are ignored.
  bool setDefaultCharFormat(CHARFORMAT2W& cf) const {
    cf.cbSize = sizeof cf;
    return sendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)) != 0;
  }
  // The control takes its own reference to CB, so the caller may release its own afterwards.
  bool setOleCallback(IRichEditOleCallback* cb) const {
    return sendMessage(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(cb)) != 0;
  }
  // The control's OLE interface with a reference for the caller; null when none.
  IRichEditOle* oleInterface() const;
};

class DatePicker : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id);
  // A null F brings back the format that the control's style gives.
  bool setFormat(const wchar_t* f) const {
    return sendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(f)) != 0;
  }
  // GDT_VALID with the time, GDT_NONE when the field holds none.
  DWORD time(SYSTEMTIME* st) const {
    return static_cast<DWORD>(sendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(st)));
  }
  // Null clears the field (DTS_SHOWNONE). Some controls want a time
  // structure even then, so one is always passed.
  bool setTime(const SYSTEMTIME* st) const {
    // With GDT_NONE the content does not count, so a zeroed structure is enough.
    SYSTEMTIME none{};
    return sendMessage(DTM_SETSYSTEMTIME, st ? GDT_VALID : GDT_NONE,
                       reinterpret_cast<LPARAM>(st ? st : &none)) != 0;
  }
  // FLAGS tells which entries apply: GDTR_MIN for range[0], GDTR_MAX for range[1]. Both entries
  // must exist even if one is not used.
  bool setRange(DWORD flags, const SYSTEMTIME range[2]) const {
    return sendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)) != 0;
  }
  // The calendar exists only while it is dropped down; otherwise null. Ask anew each time instead
  // of keeping the handle.
  HWND monthCalendar() const { return reinterpret_cast<HWND>(sendMessage(DTM_GETMONTHCAL)); }
  DWORD setMonthCalendarStyle(DWORD s) const {
    return static_cast<DWORD>(sendMessage(DTM_SETMCSTYLE, 0, static_cast<LPARAM>(s)));
  }
};

class MonthCalendar : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id);
  // The size needed to show one full month; sizeMinReq applies it to the window.
  bool minReqRect(RECT* r) const {
    return sendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(r)) != 0;
  }
  // Gives the window its minimum size.
  bool sizeMinReq(bool repaint = true) const;
  void setToday(const SYSTEMTIME& st) const {
    sendMessage(MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&st));
  }
  // Fails for a calendar with MCS_MULTISELECT, which has a range instead of a single date;
  // setCurSel has the same limit.
  bool curSel(SYSTEMTIME* st) const {
    return sendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(st)) != 0;
  }
  bool setCurSel(const SYSTEMTIME& st) const {
    return sendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st)) != 0;
  }
};

// Unlike the other wrappers it uses the scroll bar functions; SB_CTL makes them act on the control
// itself, not on a window's own bars.
class ScrollBar : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id) {
    return createControl(WC_SCROLLBARW, L"", style, r, parent, id);
  }
  // The caller sets fMask to choose the fields to be filled; only the size is filled in here.
  bool info(SCROLLINFO* si) const {
    si->cbSize = sizeof *si;
    return GetScrollInfo(handle(), SB_CTL, si) != 0;
  }
  // Returns the thumb position after the change, which may differ from the one asked for because
  // the system keeps it within range. setPos returns the previous position instead.
  int setInfo(SCROLLINFO& si, bool redraw = true) const {
    si.cbSize = sizeof si;
    return SetScrollInfo(handle(), SB_CTL, &si, redraw);
  }
  int pos() const { return GetScrollPos(handle(), SB_CTL); }
  int setPos(int p, bool redraw = true) const { return SetScrollPos(handle(), SB_CTL, p, redraw); }
  bool setRange(int lo, int hi, bool redraw = true) const {
    return SetScrollRange(handle(), SB_CTL, lo, hi, redraw) != 0;
  }
};

class Slider : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id);
  // Two messages carry full 32-bit limits, where TBM_SETRANGE has only 16 bits for each. The first
  // does not redraw, so the slider is painted at most once.
  void setRange(int lo, int hi, bool redraw = true) const {
    sendMessage(TBM_SETRANGEMIN, FALSE, lo);
    sendMessage(TBM_SETRANGEMAX, redraw, hi);
  }
  int pos() const { return static_cast<int>(sendMessage(TBM_GETPOS)); }
  // A position outside the range is moved to the nearest limit.
  void setPos(int p) const { sendMessage(TBM_SETPOS, TRUE, p); }
  // Takes effect only with the TBS_AUTOTICKS style.
  void setTicFreq(int f) const { sendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(f)); }
  // Returns the previous size, as setLineSize does. A page is the step for PAGE UP, PAGE DOWN and
  // clicks in the channel; a line is the step for the arrow keys.
  int setPageSize(int s) const { return static_cast<int>(sendMessage(TBM_SETPAGESIZE, 0, s)); }
  int setLineSize(int s) const { return static_cast<int>(sendMessage(TBM_SETLINESIZE, 0, s)); }
};

class Static : public Control {
 public:
  bool create(const wchar_t* text, DWORD style, const RECT& r, Window* parent, UINT id) {
    return createControl(WC_STATICW, text, style, r, parent, id);
  }
  // Needs the SS_BITMAP style. The previous image is returned, and the caller remains responsible
  // for deleting it.
  HBITMAP setBitmap(HBITMAP b) const {
    return reinterpret_cast<HBITMAP>(
        sendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b)));
  }
  // The counterpart for SS_ICON; returns the previous icon or null.
  HICON setIcon(HICON i) const {
    return reinterpret_cast<HICON>(sendMessage(STM_SETICON, reinterpret_cast<WPARAM>(i)));
  }
};

// Only the row of tabs and its frame. Showing the page that belongs to a tab is the caller's work,
// with adjustRect giving its place.
class TabControl : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id);
  int insertItem(int i, const wchar_t* text, LPARAM param = 0) const;
  bool deleteItem(int i) const { return sendMessage(TCM_DELETEITEM, static_cast<WPARAM>(i)) != 0; }
  bool deleteAll() const { return sendMessage(TCM_DELETEALLITEMS) != 0; }
  int count() const { return static_cast<int>(sendMessage(TCM_GETITEMCOUNT)); }
  int curSel() const { return static_cast<int>(sendMessage(TCM_GETCURSEL)); }
  // Returns the tab selected before, or -1. No TCN_SELCHANGE is sent, so the caller switches the
  // page itself.
  int setCurSel(int i) const {
    return static_cast<int>(sendMessage(TCM_SETCURSEL, static_cast<WPARAM>(i)));
  }
  bool itemRect(int i, RECT* r) const {
    return sendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)) != 0;
  }
  // LARGER: the window rectangle for display rectangle R, else the reverse.
  void adjustRect(bool larger, RECT* r) const {
    sendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r));
  }
  // P is in client coordinates; -1 when it is on no tab. The hit flags are not passed on.
  int hitTest(POINT p) const {
    TCHITTESTINFO h{p, 0};
    return static_cast<int>(sendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&h)));
  }
  bool setItemText(int i, const wchar_t* text) const;
  LPARAM itemParam(int i) const;
};

// Items are known by HTREEITEM handles, valid until the item is deleted. Each item can carry one
// LPARAM for the caller.
class TreeControl : public Control {
 public:
  bool create(DWORD style, const RECT& r, Window* parent, UINT id);
  HTREEITEM insertItem(const wchar_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                       LPARAM param = 0) const;
  // Sends the structure as it stands, for callers that need more fields, such as images or state.
  // Null on failure.
  HTREEITEM insertItem(TVINSERTSTRUCTW& is) const {
    return reinterpret_cast<HTREEITEM>(
        sendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  }
  bool deleteItem(HTREEITEM i) const {
    return sendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(i)) != 0;
  }
  bool deleteAll() const {
    return sendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)) != 0;
  }
  // Null removes the selection.
  bool selectItem(HTREEITEM i) const {
    return sendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(i)) != 0;
  }
  // The walking functions below all pass through here. Null ends a walk: start with childItem,
  // then call nextSibling until it comes back.
  HTREEITEM nextItem(HTREEITEM i, UINT code) const {
    return reinterpret_cast<HTREEITEM>(
        sendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(i)));
  }
  // TVGN_CARET does not depend on a starting item, hence the null.
  HTREEITEM selectedItem() const { return nextItem(nullptr, TVGN_CARET); }
  HTREEITEM childItem(HTREEITEM i) const { return nextItem(i, TVGN_CHILD); }
  HTREEITEM nextSibling(HTREEITEM i) const { return nextItem(i, TVGN_NEXT); }
  HTREEITEM parentItem(HTREEITEM i) const { return nextItem(i, TVGN_PARENT); }
  // CODE is a TVE_* action such as TVE_EXPAND or TVE_TOGGLE.
  bool expand(HTREEITEM i, UINT code) const {
    return sendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(i)) != 0;
  }
  String itemText(HTREEITEM i) const;
  LPARAM itemData(HTREEITEM i) const;
  bool setItemData(HTREEITEM i, LPARAM d) const;
  UINT itemState(HTREEITEM i, UINT mask) const {
    return static_cast<UINT>(sendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(i), mask));
  }
  HTREEITEM hitTest(POINT p, UINT* flags = nullptr) const;
  // Returns the previous list. The tree does not destroy its image lists, so the caller does that
  // after the tree has stopped using them.
  HIMAGELIST setImageList(HIMAGELIST l, int kind = TVSIL_NORMAL) const {
    return reinterpret_cast<HIMAGELIST>(
        sendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(l)));
  }
};

}  // namespace fw
