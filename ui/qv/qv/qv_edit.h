// The edit windows of the text field: the plain edit control of single-
// and multi-line fields (QvCEdit) and the edit windows the field reaches
// through TsEditWindows. A field with rich text asks for a rich edit
// window: the rich-text layer plugs in its window with qvSetRichEditMaker
// (qvInstallRichEditWindows); without a maker the field gets the plain
// edit window.
//
// Every edit window carries a QvCCore as its second base and tells its
// text field (TsTextWidgetRec):
// - contentChanged() on every change notification of the control,
// - focusChanged(8 / 9) when it gains or loses the focus,
// - key and character events through handleKeyEvent (a key the toolkit
//   took does not reach the control),
// - acceptsTypedCharacter before a typed character (false: refused).
// After each change notification a multi-line field's window shows its
// vertical scroll bar, enabled only while its lines outnumber the rows
// (qvUpdateFieldScrollBar).
// The operations of TsEditWindows are plain edit messages that both
// controls understand, and rich edit messages on a rich window.
#pragma once

#include <cstdint>

#include "fw_controls.h"
#include "qv_core.h"

class TsTextWidgetRec;

class QvCEdit : public fw::Edit, public QvCCore {
 public:
  explicit QvCEdit(TsWidgetRec* widget) : QvCCore(widget, false) {}
  // Its handlers answer nothing of the window's creation.
  bool seesCreationMessages() const override { return false; }
  ~QvCEdit() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

  // The looks the control takes through its parent's colour message.
  void setBackground(bool system, std::uint32_t value);
  void setTextColor(std::uint32_t colorRef);  // 0xFFFFFFFF: the system's
  // The font and the character effects drawn with a font derived from it.
  void setBaseFont(HFONT font);
  void setEffects(std::uint32_t effects);

 private:
  TsTextWidgetRec* field() const;
  bool onChange(fw::Message& m);
  bool onColor(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
  void applyFont();

  bool systemBackground_ = true;
  std::uint32_t background_ = COLOR_WINDOW;
  std::uint32_t textColor_ = 0xFFFFFFFF;
  HBRUSH brush_ = nullptr;  // owned, for a background of our own
  HFONT baseFont_ = nullptr;
  HFONT effectFont_ = nullptr;  // owned
  std::uint32_t effects_ = 0;
};

// The rich-text layer's maker of a field's rich edit window: a child of
// PARENT with STYLE, EXSTYLE, the rectangle R and control ID, whose core
// points to WIDGET; null on failure.
using QvRichEditMaker = QvCCore* (*)(TsTextWidgetRec* widget, HWND parent, DWORD style,
                                     DWORD exStyle, const RECT& r, UINT id);
// The same layer's link text of WINDOW, one its maker made (mode and
// answer as the toolkit's richLinkText); false when there is none.
using QvRichLinkText = bool (*)(QvCCore* window, int mode, std::u16string* text);
void qvSetRichEditMaker(QvRichEditMaker make, QvRichLinkText linkText);

// What the application tells the fields: it runs right-to-left; the
// characters a field may hold beyond maxLength, per character.
void qvSetTextFieldFlags(bool rightToLeft, std::uint32_t zeroWidthAllowance);

// A multi-line FIELD's vertical scroll bar on WINDOW: always shown, enabled
// only when the control's line count exceeds the field's rows.
void qvUpdateFieldScrollBar(HWND window, const TsTextWidgetRec* field);

// Installs the edit windows of this layer for the text field.
void qvInstallEditWindows();
