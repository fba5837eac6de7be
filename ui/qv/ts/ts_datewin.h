// What the date-time field asks of its native picker window (a date and
// time picker with a typed-entry edit child). The native window layer
// installs the implementation; WINDOW is the window object (its core) as
// the widget holds it. Every call on a null WINDOW does nothing and answers
// the empty value; without the native window layer (the portable build)
// nothing is created.
#pragma once

#include <cstdint>
#include <string>

#include "ts_datetext.h"

class TsDateTimeWidgetRec;

class TsDateTimeWindows {
 public:
  virtual ~TsDateTimeWindows() = default;

  // Makes the picker of WIDGET as child ID of PARENT; null on failure.
  virtual void* createPicker(TsDateTimeWidgetRec* widget, void* parent, std::uint32_t style, int x,
                             int y, int width, int height, int id);
  virtual std::uint32_t style(void* window);
  virtual void setFont(void* window, void* font);
  // The display picture (empty: the picker's own of its style), the entry
  // kind and field order of typed digits.
  virtual void setFormat(void* window, const std::u16string& picture, int kind,
                         const std::string& order);
  // VALUE into the picker, or the no-value state for null.
  virtual void setValue(void* window, const TsDateTime* value);
  // The calendar's today (null: the local date).
  virtual void setToday(void* window, const TsDateTime* today);

  // What the picker holds. SHOWN is false in the no-value state; CONVERTS
  // false when the value cannot be converted to its fields.
  struct State {
    bool invalid = false;
    bool relative = false;
    std::u16string relativeText;
    bool shown = false;
    bool converts = false;
    TsDateTime value;
  };
  virtual State state(void* window);
  // Clears the illegal-entry flag once it has been answered.
  virtual void clearInvalid(void* window);
  // Ends any typed entry (its text parsed into the value).
  virtual void endTextEdit(void* window);
  virtual bool typedEntry(void* window);
  virtual bool droppedDown(void* window);
  // The record-link text of MODE of the field's value; false without it.
  virtual bool linkText(void* window, int mode, std::u16string* text);

  // ---- What the size computation and initialization ask ----
  // The small-icon width (SM_CXSMSIZE) the drop-down button takes.
  virtual int smallIconWidth();
  // Whether FONT's language needs reordering.
  virtual bool fontReorders(void* font);
  // The client's dynamic time-zone key name and its daylight bias in
  // minutes; false without them.
  virtual bool timeZone(std::u16string* keyName, std::int32_t* daylightBias);
  // The locale's picture of KIND (1 short date, 2 long date, else time).
  virtual std::u16string localePicture(int kind);

  static TsDateTimeWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsDateTimeWindows* windows);
};
