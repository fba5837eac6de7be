// The grid's cell controls in real windows (see qv_gridcontrols_win32.cpp):
// the buttons drawn into cells and the date and time cells' live pickers.
#pragma once

#include <string>

#include "fw_controls.h"
#include "fw_date.h"
#include "qv_gridcontrols.h"

class QvCGrid;

// The zoom edit's button: a 3-D face (sunken while PRESSED) with a solid
// right-pointing triangle, grey text colour when DISABLED.
void qvDrawZoomButton(HDC dc, const RECT& button, bool disabled, bool pressed);
// The date cell's button (a downward arrow) and the time cell's (two
// halves, up and down).
void qvDrawDateButton(HDC dc, const RECT& button, bool disabled, bool pressed);
void qvDrawTimeButton(HDC dc, const RECT& button, bool disabled);
// What CONTROL draws into the cell RECT of STYLE beyond the kit's drawing.
void qvDrawGridControl(HDC dc, GkControl* control, const RECT& rect, const GkStyle& style,
                       bool pressed);

class QvCGridDateTime;

// The hidden edit over the picker in which the user types a value.
class QvCGridDateTimeEdit : public fw::Edit {
 public:
  explicit QvCGridDateTimeEdit(QvCGridDateTime* picker) : picker_(picker) {}
  LRESULT windowProc(fw::Message& m) override;
  bool onChildNotify(fw::Message& m) override;

 private:
  QvCGridDateTime* picker_;
};

// The live picker of one date (101) or time (102) cell control of a grid:
// a child of the grid, hidden until the control is active in a cell.
// Typed entry starts when the picker gets the focus (not from the button
// or the spin arrows, not with the calendar open) and ends on focus loss,
// on the button, the spin arrows, Up or Down in the edit and when the
// calendar opens.
class QvCGridDateTime : public fw::DatePicker, public QvGridDateWindow {
 public:
  QvCGridDateTime(QvCGrid* grid, QvCGridDateCell* cell);
  ~QvCGridDateTime() override;
  // Creates the picker and its edit, and gives the cell its window.
  bool make();

  void load(const std::u16string& text, const GkStyle& style) override;
  std::u16string valueText() override;
  void show(const GkRect& rect, const GkStyle& style) override;
  void hide() override;
  void buttonClicked() override;
  void passKeyDown(std::uint32_t key, unsigned repeat) override;

  LRESULT windowProc(fw::Message& m) override;
  bool onChildNotify(fw::Message& m) override;

  // The picture: the locale's short date or time format.
  std::u16string defaultFormat() const;
  void setFormat(const std::u16string& picture);
  // Opens the date picker's calendar (a click near its right edge).
  void open();
  void ShowEdit();
  void RefreshEdit();
  // Ends typed entry; ALLOWRELATIVE lets a signed text stay relative.
  void EndEdit(bool allowRelative);
  // The typed text by the cell kind's rules, merged with the picker's
  // current value.
  TsDateValue parse(std::u16string_view text) const;
  HWND editHandle() const { return edit_.handle(); }

  // The calendar's today: the date at the control's construction.
  fw::DateTime today;
  std::u16string format, relativeText;
  bool active = false, nullValue = false, invalid = false, textChanged = false,
       refreshing = false, editShown = false, fromButton = false, relative = false,
       droppedDown = false, loading = false;

 private:
  friend class QvCGridDateTimeEdit;
  void applyFormat();
  void modified();
  TsDateTime currentParts() const;
  // The grid's key processing of M; true when it took the key. A key the
  // grid passed on itself does not go back to it.
  bool gridKey(fw::Message& m);
  // The edit while shown, else the picker: where typed keys go.
  HWND keyTarget() const { return editShown ? edit_.handle() : handle(); }
  // The picker's WM_KEYDOWN handling before the default; true when the
  // picker is gone.
  bool pickerKeyDown(fw::Message& m);

  QvCGrid* grid_;
  QvCGridDateCell* cell_;
  // A key the grid passed on is on its way.
  bool keyFromGrid_ = false;
  bool date_;
  QvCGridDateTimeEdit edit_;
};
