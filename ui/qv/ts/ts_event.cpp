// Event records and the serial counter.
#include "ts_event.h"

#include <cstring>
#include <string>

#include "xcscstring.h"

// The current message's facts come from the window system (ts_event_win32.cpp;
// natively there is none).
bool tsMessageInSendMessage();
std::uint32_t tsMessageTime();

namespace {
std::uint32_t g_serial = 0;
}

// Post-increment: the first record gets serial 0, and the unsigned counter wraps to 0 after
// 0xFFFFFFFF.
std::uint32_t TsEventInfo::nextSerial() { return g_serial++; }
bool TsEventInfo::inSendMessage() { return tsMessageInSendMessage(); }
std::uint32_t TsEventInfo::messageTime() { return tsMessageTime(); }

TsEventInfo& TsEventInfo::instance() {
  static TsEventInfo info;
  return info;
}

std::uint32_t TsEventInfo::currentSerial() { return g_serial; }

// Constructing a record uses up a serial, so serials follow construction order. The message facts
// are captured here too, and must be read while the message is still current.
TsEventRec::TsEventRec(std::uint32_t k, TsWidgetRec* w)
    : kind(k),
      serial(TsEventInfo::instance().nextSerial()),
      inSendMessage(TsEventInfo::instance().inSendMessage() ? 1 : 0),
      widget(w) {}

TsUserEventRec::TsUserEventRec(std::uint32_t k, TsWidgetRec* w, TsWidgetRec* ww, std::int32_t x,
                               std::int32_t y, std::int32_t rx, std::int32_t ry)
    : TsEventRec(k, w),
      windowWidget_(ww),
      time_(TsEventInfo::instance().messageTime()),
      x_(x),
      y_(y),
      rootX_(rx),
      rootY_(ry) {}

// A key has no separate window widget or position: W serves as both widgets and the coordinates
// are 0.
TsKeyEventRec::TsKeyEventRec(std::uint32_t k, TsWidgetRec* w, std::uint32_t modifiers,
                             std::uint32_t key)
    : TsUserEventRec(k, w, w, 0, 0, 0, 0), modifiers_(modifiers), key_(key) {}

TsCharEventRec::TsCharEventRec(TsWidgetRec* w, std::uint32_t modifiers, char16_t c)
    : TsUserEventRec(kTsCharacter, w, w, 0, 0, 0, 0), modifiers_(modifiers), character_(c) {}

std::uint32_t TsCharEventRec::serverKeyCode() const {
  return tsCharacterServerKeyCode(character(), modifiers_);
}

std::uint32_t tsCharacterServerKeyCode(char16_t c, std::uint32_t modifiers) {
  // With any modifier set, character 1 is converted like other characters instead.
  if (c == 1 && modifiers == 0) return 1000;
  XcsCString text{std::u16string(1, c)};
  // Zero-filled, with a fifth byte beyond the four that are counted.
  char buffer[5] = {};
  int result = text.GetXcsString(buffer, sizeof buffer);
  // A partial conversion has set the string's failed flag and answers the
  // bytes produced; they count as the result. Other failures give 0.
  if (result < 0) return 0;
  std::size_t n = strnlen(buffer, 4);
  if (n == 0) return 0;
  // Unsigned bytes keep values above 0x7F from sign-extending into the code.
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  if (n == 1) return b[0];
  std::uint32_t code = 0;
  // Short forms are padded with zero bytes on the right: 0xC3 0xA9 gives 0xC3A90000, whereas the
  // single byte 0x41 returned above stays 0x41.
  for (std::size_t i = 0; i < 4; ++i) code = (code << 8) | (i < n ? b[i] : 0);
  return code;
}
