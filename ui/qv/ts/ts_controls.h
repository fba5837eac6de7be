// What the widgets of the form ask of their native controls beyond the
// plain widget window: the button, list box, status bar and text windows
// that the native window layer makes for them. WINDOW is the window object
// (its core) as the widget holds it; every call on a null WINDOW does
// nothing and answers the empty value. Without the native window layer
// (the portable build) nothing is created.
#pragma once

#include <cstdint>
#include <string>

#include "ts_notify.h"

class TsWidgetRec;

// Reports that WIDGET's window could not be made, as class CLASSNAME of
// source SOURCE at LINE.
void tsReportWindowFailure(const TsWidgetRec* widget, const char* className, const char* source,
                           int line);

class TsControlWindows {
 public:
  // kPushButton: the button control of push buttons, check boxes and radio
  // buttons (the style chooses which); kBitmapButton: the drawn button's.
  enum class Kind { kPushButton, kListBox, kComboBox, kBitmapButton };
  virtual ~TsControlWindows() = default;
  // Makes the control window of KIND for WIDGET as a child of PARENT,
  // showing TEXT. Answers null on failure.
  virtual void* createControl(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style,
                              std::uint32_t exStyle, int x, int y, int width, int height, int id,
                              const std::u16string& text);
  virtual std::uint32_t style(void* window);
  // Sets the style and repaints the window with erase.
  virtual void setStyle(void* window, std::uint32_t style);
  virtual void setText(void* window, const std::u16string& text);
  virtual std::u16string text(void* window);
  // FONT: the Windows font of a font set.
  virtual void setFont(void* window, void* font);

  // Check boxes and radio buttons: shows STATE (0 clear, 1 checked, 2
  // indeterminate); the read-only flag (a read-only box ignores clicks).
  virtual void buttonSetCheck(void* window, int state);
  virtual void buttonSetReadOnly(void* window, bool readOnly);
  // Drawn buttons: the bitmap shown (not owned by the window), the pushed
  // look.
  virtual void buttonSetImage(void* window, void* bitmap);
  virtual void buttonSetPushed(void* window, bool pushed);

  // List boxes. INDEX -1 in listSetSelected addresses every item; the
  // queries answer -1 (no item, no window) as the control does.
  virtual void listReset(void* window);
  virtual int listAdd(void* window, const std::u16string& text);
  virtual void listSetData(void* window, int index, std::int32_t data);
  virtual std::int32_t listData(void* window, int index);
  virtual int listCount(void* window);
  virtual void listSetSelected(void* window, int index, bool on);
  virtual bool listSelected(void* window, int index);
  virtual int listSelectedCount(void* window);
  virtual void listSetCurrent(void* window, int index);
  virtual int listCurrent(void* window);
  // The list operations above address a combo box's list as well.
  // Combo boxes: whether the list is dropped down now; the edit field's
  // limit in characters; the font, with the edit field's margins put back
  // after it when KEEPMARGINS.
  virtual bool comboDroppedDown(void* window);
  virtual void comboSetEditLimit(void* window, std::uint32_t chars);
  virtual void comboSetFont(void* window, void* font, bool keepMargins);
  // The system's width of a vertical scroll bar.
  virtual int scrollBarWidth();
  // The record-link text of MODE of the list's current item (see
  // tsRecordLinkText) into TEXT; false and empty without window.
  virtual bool listLinkText(void* window, int mode, std::u16string* text);

  // Status bars. The bar of WIDGET in the frame window PARENT: the message
  // pane, the animation pane (FLAGS 0x10), one text pane per entry of
  // WIDTHS (in average characters), then the Caps, Num, Scroll and Kana
  // indicators (FLAGS 0x01, 0x02, 0x04, 0x08). Null on failure.
  virtual void* createStatusBar(TsWidgetRec* widget, void* parent, std::uint32_t flags,
                                const std::int32_t* widths, std::uint32_t count);
  // PANE 0 is the message pane, 1 to n the text panes.
  virtual bool setStatusText(void* window, std::uint32_t pane, const std::u16string& text);
  virtual std::u16string statusText(void* window, std::uint32_t pane);
  // Starts (ON) the busy animation of status bar WINDOW, or asks it to stop
  // at the end of its cycle; false when there is none to run.
  virtual bool animateStatusBar(void* window, bool on);
  // The frame shows or hides its control bar WINDOW.
  virtual void showBar(void* window, bool show);

  static TsControlWindows& instance();
  // Installs CONTROLS (not owned; null: the one that creates nothing).
  static void install(TsControlWindows* controls);
};
