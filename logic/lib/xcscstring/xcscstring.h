// XcsCString: the client's wide string (UTF-16), with the conversions to and
// from XCS (the protocol's internal multibyte text) and the locale's
// multibyte text, done by the converter library. It remembers whether its
// last conversion met characters the target cannot hold, reports such
// losses, and measures its text in display columns.
#pragma once

#include <cstddef>
#include <string>

#include "mbxlate_api.h"

class XcsCString {
 public:
  XcsCString() = default;
  explicit XcsCString(const std::u16string& text) : text_(text) {}
  // From XCS text (SetXcsString).
  explicit XcsCString(const char* xcs) { SetXcsString(xcs); }
  virtual ~XcsCString() = default;

  // The text in the locale's multibyte form into BUFFER (SIZE bytes, always
  // NUL-terminated when SIZE > 0); a result equal to SIZE or -2 cuts the
  // last character for the NUL, -1 leaves the buffer empty, -3 sets the
  // failed flag and reports. Answers the converter's result.
  int GetString(char* buffer, std::size_t size);
  // The text in XCS into BUFFER, with the same rules; on -3 it sets the
  // failed flag, reports the first failing character and answers the
  // number of bytes produced. Otherwise answers the converter's result.
  int GetXcsString(char* buffer, std::size_t size);
  // The text in XCS in a new buffer of 4 bytes per character + 1 (what
  // any character needs), by GetXcsString; the caller frees it (delete[]).
  char* newMultiByte();
  // Replaces the text by XCS TEXT; a null or empty text changes nothing.
  // A character without a UTF-16 form sets the failed flag and, once per
  // process, reports the first such character.
  void SetXcsString(const char* text);
  // Display columns of the text.
  int GetDisplayWidth() const;
  // Whether C takes two bytes in the locale's multibyte form.
  static bool IsDoubleWidthXcsCharacter(char16_t c);
  // Report the first character of TEXT (XCS) that has no UTF-16 form, and
  // the first unit of this string that has no XCS form.
  static void ReportXcsConversionError(const char* text);
  void ReportUnicodeConversionError() const;

  bool ConversionFailed() const { return failed_; }
  const std::u16string& text() const { return text_; }
  std::u16string& text() { return text_; }

  // Whether the once-per-process XCS error was reported (tests reset it).
  static bool XcsErrorReported();
  static void ResetXcsErrorReported();

 private:
  std::u16string text_;
  bool failed_ = false;
};

// The converter functions with the argument order (options, destination,
// source) turned into the converter's.
int XcsUtf16ToNative(MbxlateControl* options, char* destination, const char16_t* source);
int XcsUtf16ToXcs(MbxlateControl* options, char* destination, const char16_t* source);
int XcsXcsToUtf16(MbxlateControl* options, char16_t* destination, const char* source);
