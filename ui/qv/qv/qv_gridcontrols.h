// The grid's own cell controls on the kit's bases: the edit with its
// display-width limit (52512, the default), the zoom edit with its button
// (173), the check box greyed when it cannot change (174), the filter
// bitmap (185), the header (187) and the drop-down list that reports its
// choice (171). Portable: the kit's window draws them; the grid registers
// them at its initial update (qvRegisterGridControls).
#pragma once

#include <string>
#include <string_view>

#include "qv_grid.h"
#include "qv_griddate.h"

// Whether TYPED may be added to TEXT: always with a selection in the
// control or without a limit, else when the text with TYPED appended fits
// LIMIT display columns and MAXLENGTH characters (negative: none).
bool qvGridEditFits(std::u16string_view text, std::u16string_view typed, int limit,
                    std::int64_t maxLength, bool hasSelection);
// TEXT with every CR LF pair replaced by one blank.
std::u16string qvGridEditStoredText(std::u16string_view text);

// The application's right-to-left reading setting, which the edit cells
// of database field type 5 follow.
void qvSetGridRightToLeft(bool on);
bool qvGridRightToLeft();

class QvCGridEditWnd : public GkEditControl {
 public:
  // Binding decides rightToLeft: the application reads right to left and
  // the cell's field type (user attribute 61205) is 5.
  void bind(GkIndex row, GkIndex column) override;
  bool rightToLeft() const override { return rightToLeft_; }
  // A typed character that breaks the cell's display-width limit (user
  // attribute 61211, in character columns) is dropped without a sound.
  bool onKey(std::uint32_t message, std::uint32_t key, unsigned flags) override;
  // Line breaks are stored as blanks.
  bool store() override;

 private:
  bool rightToLeft_ = false;
};

class QvCGridZoomWnd : public QvCGridEditWnd {
 public:
  static constexpr int kButtonWidth = 15;
  // The right end of the cell, button width + 1 wide, never left of the
  // cell's left edge + 1.
  GkRect buttonRect(const GkRect& rect) const override;
  // The button is greyed for a cell that is read-only or not enabled.
  bool buttonDisabled(const GkStyle& style) const;
};

class QvCGridCheckBox : public GkCheckBoxControl {
 public:
  // The kit's state plus the inactive bit for a read-only or disabled cell.
  unsigned state(const GkStyle& style) const override;
};

// A check box drawn with the filter bitmap for both states.
inline constexpr std::uint32_t kQvFilterBitmap = 172;
class QvCGridBitMap : public GkCheckBoxControl {
 public:
  QvCGridBitMap() {
    checkedBitmap = uncheckedBitmap = kQvFilterBitmap;
    imageSize = 12;
  }
  // Pure white shows as the system's tooltip background.
  GkColor bitmapColor(std::uint32_t rgb) const override;
};

// A header cell in the body: on the inactive caption colour, with a focus
// rectangle over it.
class QvCGridHeader : public GkHeaderControl {
 public:
  std::optional<GkColor> background() const override;
};

// The drop-down list: a selection change waits in selChanged and is
// reported (reason 12) when the list is not dropped down, so a keyboard
// change in the closed list reports at once and a change in the open list
// once when it closes.
class QvCGridComboBoxWnd : public GkComboBoxControl {
 public:
  explicit QvCGridComboBoxWnd(QvGridLogic* grid) : logic_(grid) {}
  // Combo box notifications of the list (the system's codes).
  enum : int { kSelChange = 1, kDropDown = 7, kCloseUp = 8, kSelEndOk = 9, kSelEndCancel = 10 };
  void notify(int code);
  bool droppedDown() const { return droppedDown_; }
  // The kit's choice: a selection change of the list.
  bool choose(int index) override;
  // The open list: its opening and its close-up as the list's
  // notifications (a choice in it waits for the close-up).
  void dropDown() override;
  void closeUp(int index) override;
  std::uint32_t selChanged = 0;

 private:
  QvGridLogic* logic_;
  bool droppedDown_ = false;
};

// The locale's names and default pictures of the date and time cells (the
// window sets them from the system's locale; English names and ISO-like
// pictures until then).
struct QvGridDateLocale {
  QvTimeNames names;
  std::u16string shortDate = u"yyyy-MM-dd", time = u"HH:mm:ss";
};
void qvSetGridDateLocale(const QvGridDateLocale& locale);
const QvGridDateLocale& qvGridDateLocale();

// The live picker of a date or time cell, which the window layer gives
// the cell (none natively: the cell then only shows its text).
class QvGridDateWindow {
 public:
  virtual ~QvGridDateWindow() = default;
  // Loads the value text TEXT of a cell of STYLE (its format, 61208).
  virtual void load(const std::u16string& text, const GkStyle& style) = 0;
  // The value text now, the typed entry committed first (a relative text
  // as typed, every character kept).
  virtual std::u16string valueText() = 0;
  // Shows the picker over RECT (the grid's client coordinates).
  virtual void show(const GkRect& rect, const GkStyle& style) = 0;
  virtual void hide() = 0;
  // The cell's button was clicked.
  virtual void buttonClicked() = 0;
  // The key-down KEY that activated the picker, passed on to it (to its
  // typed-entry edit while shown) as if it had been typed there.
  virtual void passKeyDown(std::uint32_t key, unsigned repeat) = 0;
};

// A date (101) or time (102) cell: inactive, its value text shown in the
// cell's format (user attribute 61208), else the locale's short date or
// time format; active, the live picker over the cell.
class QvCGridDateCell : public GkStaticControl {
 public:
  static constexpr int kButtonWidth = 15;
  explicit QvCGridDateCell(bool date) : date_(date) {}
  bool isDate() const { return date_; }
  std::u16string displayText(const GkStyle& style) const override;

  void setWindow(QvGridDateWindow* w) { window_ = w; }
  QvGridDateWindow* window() const { return window_; }
  void bind(GkIndex row, GkIndex column) override;
  void setValue(const std::u16string& value) override;
  std::u16string value() const override;
  bool store() override;
  // Active only with a picker.
  void setActive(bool on) override;
  void hide() override;
  bool hasWindow() const override { return window_ != nullptr; }
  // The right end of the cell, button width + 1 wide, never left of the
  // cell's left edge + 1.
  GkRect buttonRect(const GkRect& rect) const override;
  // A click on the button activates the picker and hands it the click.
  bool onButtonUp(int x, int y, unsigned flags) override;
  // A key-down on the current inactive cell activates its picker (unless
  // the cell is read-only or disabled, or the key is a lone Shift, Ctrl
  // or Alt) and passes the key on.
  bool onGridKeyDown(std::uint32_t key, unsigned repeat, unsigned flags) override;
  // The picker's value changed: the first change tells the grid.
  void windowModified();

 private:
  bool date_;
  QvGridDateWindow* window_ = nullptr;
};

// Registers the grid's controls in this order: 171, 174, 173, the edit
// 52512 as default, the date and time cells 101 and 102, 185 and 187.
void qvRegisterGridControls(QvGridLogic& grid);
