// Event records: what the native window layer makes of a key, a typed
// character or a mouse action in a widget's window. Records are built on
// the stack, passed by pointer to the widget's event entry and never kept
// beyond the call. Every reader sees them through the virtual accessors.
#pragma once

#include <cstdint>

class TsWidgetRec;

// Kinds.
enum : std::uint32_t {
  kTsButtonPressed = 1,
  kTsButtonReleased = 2,
  kTsButtonDblClk = 3,
  kTsMotion = 4,
  kTsKeyPressed = 5,
  kTsKeyReleased = 6,
  kTsCharacter = 7,
};

// Modifier masks of key and character events, and the state masks of
// button and motion events.
enum : std::uint32_t {
  kTsShiftMask = 0x1,
  kTsControlMask = 0x4,
  kTsAltMask = 0x8,
  kTsButton1Mask = 0x100,  // left
  kTsButton2Mask = 0x200,  // middle
  kTsButton3Mask = 0x400,  // right
};

// The process-wide serial counter and the facts of the current window
// message.
class TsEventInfo {
 public:
  virtual ~TsEventInfo() = default;
  // Answers the current serial and counts up by one.
  virtual std::uint32_t nextSerial();
  // Whether the current window message was sent by another thread.
  virtual bool inSendMessage();
  // The time of the current window message.
  virtual std::uint32_t messageTime();

  static TsEventInfo& instance();
  // The counter's current value (tests).
  static std::uint32_t currentSerial();
};

class TsEventRec {
 public:
  virtual ~TsEventRec() = default;

  // ---- Accessors, in slot order: the root answers 0 for each ----
  virtual TsWidgetRec* windowWidget() const { return nullptr; }
  virtual std::uint32_t time() const { return 0; }
  virtual std::int32_t x() const { return 0; }
  virtual std::int32_t y() const { return 0; }
  virtual std::int32_t reserved1() const { return 0; }
  virtual std::int32_t reserved2() const { return 0; }
  virtual std::int32_t reserved3() const { return 0; }
  virtual std::int32_t rootX() const { return 0; }
  virtual std::int32_t rootY() const { return 0; }
  virtual std::uint32_t state() const { return 0; }
  virtual std::uint32_t button() const { return 0; }
  virtual bool isHint() const { return false; }
  virtual std::uint32_t keyCode() const { return 0; }
  virtual std::uint32_t serverKeyCode() const { return 0; }
  virtual char16_t character() const { return 0; }
  virtual std::int32_t reserved4() const { return 0; }
  virtual void setServerKeyCode(std::uint32_t) {}

  std::uint32_t kind;
  std::uint32_t serial;
  std::uint8_t inSendMessage;
  TsWidgetRec* widget;

 protected:
  TsEventRec(std::uint32_t kind, TsWidgetRec* widget);
};

class TsUserEventRec : public TsEventRec {
 public:
  TsWidgetRec* windowWidget() const override { return windowWidget_; }
  std::uint32_t time() const override { return time_; }
  std::int32_t x() const override { return x_; }
  std::int32_t y() const override { return y_; }
  std::int32_t rootX() const override { return rootX_; }
  std::int32_t rootY() const override { return rootY_; }

 protected:
  TsUserEventRec(std::uint32_t kind, TsWidgetRec* widget, TsWidgetRec* windowWidget, std::int32_t x,
                 std::int32_t y, std::int32_t rootX, std::int32_t rootY);

  TsWidgetRec* windowWidget_;
  std::uint32_t time_;
  std::int32_t x_, y_, rootX_, rootY_;
};

class TsKeyEventRec : public TsUserEventRec {
 public:
  std::uint32_t state() const override { return modifiers_; }
  std::uint32_t keyCode() const override { return key_; }
  std::uint32_t serverKeyCode() const override { return serverKeyCode_; }
  void setServerKeyCode(std::uint32_t code) override { serverKeyCode_ = code; }

 protected:
  TsKeyEventRec(std::uint32_t kind, TsWidgetRec* widget, std::uint32_t modifiers,
                std::uint32_t key);

  std::uint32_t modifiers_;
  std::uint32_t key_;
  std::uint32_t serverKeyCode_ = 0;
};

class TsKeyPressedEventRec : public TsKeyEventRec {
 public:
  TsKeyPressedEventRec(TsWidgetRec* widget, std::uint32_t modifiers, std::uint32_t key)
      : TsKeyEventRec(kTsKeyPressed, widget, modifiers, key) {}
};

class TsKeyReleasedEventRec : public TsKeyEventRec {
 public:
  TsKeyReleasedEventRec(TsWidgetRec* widget, std::uint32_t modifiers, std::uint32_t key)
      : TsKeyEventRec(kTsKeyReleased, widget, modifiers, key) {}
};

class TsCharEventRec : public TsUserEventRec {
 public:
  TsCharEventRec(TsWidgetRec* widget, std::uint32_t modifiers, char16_t character);
  std::uint32_t state() const override { return modifiers_; }
  // 1000 for the commit pseudo key (character 1 without modifiers), else the
  // character in internal multibyte text: one byte as it is, longer forms
  // as their first four bytes read big-endian; 0 when it does not convert.
  std::uint32_t serverKeyCode() const override;
  char16_t character() const override { return static_cast<char16_t>(character_); }

 protected:
  std::uint32_t modifiers_;
  std::uint32_t character_;
};

class TsButtonEventRec : public TsUserEventRec {
 public:
  std::uint32_t state() const override { return state_; }
  std::uint32_t button() const override { return button_; }

 protected:
  TsButtonEventRec(std::uint32_t kind, TsWidgetRec* widget, TsWidgetRec* windowWidget,
                   std::int32_t x, std::int32_t y, std::int32_t rootX, std::int32_t rootY,
                   std::uint32_t state, std::uint32_t button)
      : TsUserEventRec(kind, widget, windowWidget, x, y, rootX, rootY),
        state_(state),
        button_(button) {}

  std::uint32_t state_;
  std::uint32_t button_;
};

#define TS_BUTTON_EVENT(Name, Kind)                                                          \
  class Name : public TsButtonEventRec {                                                     \
   public:                                                                                   \
    Name(TsWidgetRec* widget, TsWidgetRec* windowWidget, std::int32_t x, std::int32_t y,     \
         std::int32_t rootX, std::int32_t rootY, std::uint32_t state, std::uint32_t button)  \
        : TsButtonEventRec(Kind, widget, windowWidget, x, y, rootX, rootY, state, button) {} \
  };
TS_BUTTON_EVENT(TsButtonPressedEventRec, kTsButtonPressed)
TS_BUTTON_EVENT(TsButtonReleasedEventRec, kTsButtonReleased)
TS_BUTTON_EVENT(TsButtonDblClkEventRec, kTsButtonDblClk)
#undef TS_BUTTON_EVENT

class TsMotionEventRec : public TsUserEventRec {
 public:
  // UNUSED is taken for the callers' sake and not stored.
  TsMotionEventRec(TsWidgetRec* widget, TsWidgetRec* windowWidget, std::int32_t x, std::int32_t y,
                   std::int32_t rootX, std::int32_t rootY, std::uint32_t state,
                   std::int32_t unused = 0)
      : TsUserEventRec(kTsMotion, widget, windowWidget, x, y, rootX, rootY), state_(state) {
    (void)unused;
  }
  std::uint32_t state() const override { return state_; }
  bool isHint() const override { return hint_ != 0; }

 protected:
  std::uint32_t state_;
  std::uint8_t hint_ = 0;
};

// The server key code of the character C with MODIFIERS (the rule of
// TsCharEventRec::serverKeyCode).
std::uint32_t tsCharacterServerKeyCode(char16_t c, std::uint32_t modifiers);
