// The date-time field's picker windows (see qv_datefield.h).
#include "qv_datefield.h"

#include <string>

#include "qv_datetime.h"
#include "qv_datevalue.h"
#include "qv_links.h"
#include "ts_classes_views.h"
#include "ts_datenames.h"
#include "ts_datewin.h"
#include "ts_linktext.h"
#include "ts_screendc_win32.h"
#include "xcscstring.h"

namespace {
bool g_serverDate = false;

// WINDOW has to be the QvCCore pointer that createPicker returned. The picker has two base
// classes, so the address of another base put into the void pointer would be read as the wrong
// object. The dynamic_cast then rejects a core of another kind.
QvCDateTime* pickerOf(void* window) {
  return window ? dynamic_cast<QvCDateTime*>(static_cast<QvCCore*>(window)) : nullptr;
}
HWND hwndOf(void* window) {
  QvCDateTime* p = pickerOf(window);
  return p ? p->handle() : nullptr;
}
// By the value helpers, in which the last day of 9999 converts too.
fw::DateTime dateOf(const TsDateTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  double date = 0;
  // A failed conversion becomes an invalid value, not date zero, so that setValue can recognise it
  // and use its fallback.
  if (!QvSystemTimeToVariantTime(st, &date)) return fw::DateTime(0, fw::DateTime::invalid);
  return fw::DateTime(date);
}

// The methods that take a window treat a null one, or a core that is not a date picker, as nothing
// to do: they return zero, false or an untouched State.
class QvDateTimeWindows : public TsDateTimeWindows {
 public:
  void* createPicker(TsDateTimeWidgetRec* widget, void* parent, std::uint32_t style, int x, int y,
                     int width, int height, int id) override {
    // RECT takes edges, not sizes: x 10 with width 80 gives a right edge of 90.
    RECT r{x, y, x + width, y + height};
    HWND parentHwnd = parent ? static_cast<QvCCore*>(parent)->coreHandle() : nullptr;
    QvCDateTime* p = QvCDateTime::Create(widget, parentHwnd, style, r, static_cast<UINT>(id));
    if (!p) return nullptr;
    p->serverDate = g_serverDate;
    // The widget is asked through the window, which forgets it when the
    // widget goes.
    p->valueChanged = [p]() {
      // The function is stored in the picker it captures, so p lives as long as the function does.
      if (auto* field = dynamic_cast<TsDateTimeWidgetRec*>(p->widget)) field->markFocusEntryChanged();
    };
    // The step through QvCCore fixes the address that pickerOf later casts back from.
    return static_cast<void*>(static_cast<QvCCore*>(p));
  }
  std::uint32_t style(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_STYLE)) : 0;
  }
  void setFont(void* window, void* font) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  void setFormat(void* window, const std::u16string& picture, int kind,
                 const std::string& order) override {
    QvCDateTime* p = pickerOf(window);
    if (!p) return;
    // Kind and order are taken over even when the picture is skipped below, because EndTextEdit
    // parses the typed text by them.
    p->kind = kind;
    p->dateOrder = order;
    // A relative text the user typed stays shown until it is read.
    if (!p->relative) p->SetFormat(picture);
  }
  void setValue(void* window, const TsDateTime* value) override {
    QvCDateTime* p = pickerOf(window);
    if (!p) return;
    p->relative = false;
    p->invalid = false;
    if (value) {
      fw::DateTime v = dateOf(*value);
      // A value that does not convert is shown as 1 January 1970, 01:00:00, so the picker still
      // gets a real date.
      if (v.status() != fw::DateTime::valid) v = fw::DateTime(1970, 1, 1, 1, 0, 0);
      p->SetNullShown(false);
      QvDateTimeCtrlSetTime(p->handle(), v);
    } else {
      // A control without the DTS_SHOWNONE style refuses the no-value state. The result is
      // therefore not looked at, and SetNullShown blanks the picture as well.
      QvDateTimeCtrlSetTime(p->handle(), fw::DateTime(0, fw::DateTime::null));
      p->SetNullShown(true);
    }
    // This copies the picker's own text into the edit field, so it has to follow both the value
    // and the picture. Outside typed entry it does nothing.
    p->SyncEditText();
  }
  void setToday(void* window, const TsDateTime* today) override {
    QvCDateTime* p = pickerOf(window);
    if (!p) return;
    // A null date makes onDropDown use the local clock.
    p->today = today ? dateOf(*today) : fw::DateTime(0, fw::DateTime::null);
  }
  State state(void* window) override {
    State s;
    QvCDateTime* p = pickerOf(window);
    if (!p) return s;
    s.invalid = p->invalid;
    s.relative = p->relative;
    s.relativeText = p->relativeText;
    fw::DateTime v = QvDateTimeCtrlGetTime(p->handle());
    // The control can still hold a date while nullShown blanks its picture, so both are asked. An
    // invalid value counts as shown.
    s.shown = !p->nullShown && v.status() != fw::DateTime::null;
    SYSTEMTIME st{};
    s.converts = v.status() == fw::DateTime::valid && QvVariantTimeToSystemTime(v.date(), &st);
    // Without a convertible value s.value keeps its initial content, so read it only when converts
    // is true.
    if (s.converts) s.value = TsDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return s;
  }
  void clearInvalid(void* window) override {
    if (QvCDateTime* p = pickerOf(window)) p->invalid = false;
  }
  void endTextEdit(void* window) override {
    // Without commit the parser is told not to accept a relative text.
    if (QvCDateTime* p = pickerOf(window)) p->EndTextEdit(false);
  }
  bool typedEntry(void* window) override {
    QvCDateTime* p = pickerOf(window);
    return p && p->typedEntry;
  }
  bool droppedDown(void* window) override {
    QvCDateTime* p = pickerOf(window);
    return p && p->droppedDown;
  }
  bool linkText(void* window, int mode, std::u16string* text) override {
    QvCDateTime* p = pickerOf(window);
    auto* field = p ? dynamic_cast<TsDateTimeWidgetRec*>(p->widget) : nullptr;
    if (!field) return false;
    std::u16string names, value;
    if (field->dragNames) {
      XcsCString xcs;
      xcs.SetXcsString(field->dragNames);
      names = xcs.text();
    }
    // The flag, not an empty string, tells tsRecordLinkText that there is no value. Only the first
    // stored value is used.
    bool hasValue = field->dbFieldValue.count && field->dbFieldValue.values;
    if (hasValue) {
      std::string digits = std::to_string(field->dbFieldValue.values[0]);
      value.assign(digits.begin(), digits.end());
    }
    return tsRecordLinkText(mode, qvLinkHostName(), names, hasValue ? &value : nullptr, text);
  }
  int smallIconWidth() override { return GetSystemMetrics(SM_CXSMSIZE); }
  bool fontReorders(void* font) override {
    if (!font) return false;
    HDC dc = tsMeasuringDc();
    if (!dc) return false;
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font));
    DWORD flags = GetFontLanguageInfo(dc);
    // The DC is not released here, so the font has to be taken out again: GDI does not delete a
    // font that is still selected.
    SelectObject(dc, old);
    return flags != GCP_ERROR && (flags & GCP_REORDER);
  }
  // On failure neither output is touched. The bias is in minutes, typically -60 where summer time
  // is one hour ahead.
  bool timeZone(std::u16string* keyName, std::int32_t* daylightBias) override {
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    if (GetDynamicTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return false;
    keyName->clear();
    for (const wchar_t* c = info.TimeZoneKeyName; *c && c < info.TimeZoneKeyName + 128; ++c)
      keyName->push_back(static_cast<char16_t>(*c));
    *daylightBias = info.DaylightBias;
    return true;
  }
  std::u16string localePicture(int kind) override { return getLocaleDateFormat(kind); }
};
}  // namespace

void qvInstallDateTimeWindows() {
  // Static, because install receives its address and the object has to outlive this call.
  static QvDateTimeWindows pickers;
  TsDateTimeWindows::install(&pickers);
}

void qvSetServerDate(bool on) { g_serverDate = on; }
bool qvServerDate() { return g_serverDate; }
