// The date and time picker of the date-time field: a date-time picker
// control with a month calendar that drops down, and over it a hidden
// plain edit field in which the user types the value as free text while
// the picker has the focus (typed entry). When typing ends the text is
// parsed by the rules of the field's kind and put into the picker, or the
// field is marked invalid, or (with the server-date setting) a relative
// text is kept for the server. Without a widget the handlers skip the
// widget's calls.
#pragma once

#include <functional>
#include <string>

#include "fw_date.h"
#include "qv_core.h"
#include "ts_datetext.h"

class QvCDateTime;

class QvCDateTimeEdit : public fw::Edit {
 public:
  explicit QvCDateTimeEdit(QvCDateTime* picker) : picker_(picker) {}
  LRESULT windowProc(fw::Message& m) override;
  bool onChildNotify(fw::Message& m) override;

 private:
  QvCDateTime* picker_;
};

class QvCDateTime : public fw::DatePicker, public QvCCore {
 public:
  explicit QvCDateTime(TsWidgetRec* widget);
  ~QvCDateTime() override;
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool onChildNotify(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;

  // Makes the picker for WIDGET (may be null) as child ID of PARENT. Null
  // (the object deleted) on failure.
  static QvCDateTime* Create(TsWidgetRec* widget, HWND parent, DWORD style, const RECT& rect,
                             UINT id);

  // The display picture; the picture while typing has the full year.
  void SetFormat(const std::u16string& picture);
  void ApplyFormat();
  void SetNullShown(bool on);
  void BeginTextEdit();
  // Ends typed entry; COMMIT allows the relative text (the focus leaves).
  void EndTextEdit(bool commit);
  void SyncEditText();
  void CloseMonthCal();
  void DropDown();
  void MarkChanged();
  HWND editHandle() const { return edit_.handle(); }

  // What the widget sets: the entry kind (0 date, 1 time, 2 weekday, 3
  // mixed), the field order of typed digits, the calendar's today (null:
  // the local date), and the application's server-date setting.
  int kind = 3;
  std::string dateOrder = "DMY";
  fw::DateTime today{0, fw::DateTime::null};
  bool serverDate = false;
  // Told whenever the user changes the value (the widget marks its focus
  // entry changed).
  std::function<void()> valueChanged;

  // The window's state.
  bool droppedDown = false;
  bool creating = false;
  bool nullShown = false;
  bool invalid = false;
  bool typedEntry = false;
  bool closingByProgram = false;
  bool changed = false;
  bool relative = false;
  std::u16string displayFormat, editFormat, relativeText;

 private:
  bool onCreate(fw::Message& m);
  void onDropDown();
  void onCloseUp();
  void tellChanged();

  QvCDateTimeEdit edit_;
};
