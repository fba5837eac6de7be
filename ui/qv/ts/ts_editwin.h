// What the text field asks of its native edit window: the plain edit
// control of single- and multi-line fields, or the rich edit control of a
// field that holds formatted text. The native window layer installs the
// implementation; WINDOW is the window object (its core) as the widget
// holds it. Every call on a null WINDOW does nothing and answers the empty
// value; without the native window layer (the portable build) nothing is
// created.
//
// Offsets here are the control's characters; the field maps them to the
// server's (ts_textcalc.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ts_textcalc.h"

class TsWidgetRec;

class TsEditWindows {
 public:
  // kRich: a window of the rich edit class, when the layer can make one
  // (else a plain edit window is made).
  enum class Kind { kPlain, kRich };
  virtual ~TsEditWindows() = default;

  // Makes the edit window of KIND for WIDGET as a child of PARENT with no
  // text. A rich window gets the change and link notifications and, when
  // not multi-line (STYLE), no automatic keyboard switching. Null on
  // failure.
  virtual void* createEdit(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style,
                           std::uint32_t exStyle, int x, int y, int width, int height, int id);
  // Whether WINDOW is a rich edit window.
  virtual bool isRich(void* window);
  virtual std::uint32_t style(void* window);
  virtual std::uint32_t exStyle(void* window);

  // ---- Content ----
  // Replaces the whole text.
  virtual void setText(void* window, const std::u16string& text);
  virtual std::u16string text(void* window);
  // Gives a rich window LOCALETEXT (rich text in the locale's multibyte
  // form); false, doing nothing, for a plain window.
  virtual bool setRichText(void* window, const std::string& localeText);
  virtual void replaceSelection(void* window, const std::u16string& text, bool undoable);
  // START to END (-1: the end of the text).
  virtual void setSelection(void* window, std::int32_t start, std::int32_t end);
  virtual TsTextRange selection(void* window);
  virtual void scrollCaret(void* window);
  // The control offset at which each line begins.
  virtual std::vector<std::uint32_t> lineStarts(void* window);

  // ---- Behaviour and looks ----
  virtual void setLimit(void* window, std::uint32_t characters);
  virtual void setReadOnly(void* window, bool readOnly);
  // FONT: the Windows font of a font set. TABSTOPS: one every 32 dialog
  // units (a multi-line field with a fixed-pitch font).
  virtual void setFont(void* window, void* font, bool tabStops);
  // Whether FONT is fixed-pitch.
  virtual bool fixedPitch(void* font);
  // The background: the system colour INDEX (COLOR_*) when SYSTEM, else
  // the Windows colour VALUE (red in the low byte).
  virtual void setBackground(void* window, bool system, std::uint32_t value);
  // The text colour (kAutomatic: the system's).
  static constexpr std::uint32_t kAutomatic = 0xFFFFFFFF;
  virtual void setTextColor(void* window, std::uint32_t colorRef);
  // Character effects: 0x01 underline, 0x02 dotted underline, 0x04
  // italic, 0x08 bold, 0x10 strike-out.
  virtual void setEffects(void* window, std::uint32_t effects);
  virtual void setUrlDetection(void* window, bool on);
  // A right paragraph indent in twips (rich windows).
  virtual void setRightIndent(void* window, int twips);

  // ---- What the size computation and the creation ask ----
  // The pixels a field of FONT adds to its width: 1 when the font needs
  // reordering, 4 when the system has Middle-East support.
  virtual int widthAllowance(void* font);
  virtual int verticalScrollBarWidth();
  virtual int horizontalScrollBarHeight();
  // The server's host name that full record links begin with.
  virtual std::u16string linkHost();
  // The application runs right-to-left.
  virtual bool rightToLeft();
  // The characters a field may hold beyond maxLength, per character.
  virtual std::uint32_t zeroWidthAllowance();
  // Sets or clears PARENT's no-inherit-layout style; answers the previous
  // extended style to restore with restoreExStyle.
  virtual std::uint32_t setNoInheritLayout(void* parent);
  virtual void restoreExStyle(void* parent, std::uint32_t exStyle);

  static TsEditWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsEditWindows* windows);
};
