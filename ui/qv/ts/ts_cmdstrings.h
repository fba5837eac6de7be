// The command strings the server attaches to a window: per command a
// status-bar text and a tool-tip text. The blob is
//   version (4 bytes, big-endian, must be 1), entry count (4, signed),
//   then per entry: command value (4), status text, tool-tip text (each
//   XCS text up to its NUL, or to the end of the data).
// Every read is bounded by the blob's length: an entry whose 4-byte value
// does not fit ends the decoding, and so does reaching the end, whatever
// the count says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TsCommandString {
  std::uint32_t commandId;  // the command value + 0x8000
  std::u16string statusText;
  std::u16string toolTipText;
  bool operator==(const TsCommandString&) const = default;
};

inline constexpr std::uint32_t kTsCommandIdBase = 0x8000;
// The longest text kept of one entry's text, in bytes.
inline constexpr std::size_t kTsCommandTextMax = 8191;

enum class TsCommandStringsResult { kDecoded, kBadVersion };

// Decodes DATA (LENGTH bytes) into OUT, in order; with OBJECTNAME (may be
// null) each text's "%1$s" and "%s" become that name. kBadVersion (OUT
// untouched) when the version is not 1 or the data too short to hold one.
TsCommandStringsResult tsDecodeCommandStrings(const unsigned char* data, std::size_t length,
                                              const std::u16string* objectName,
                                              std::vector<TsCommandString>* out);

// TEXT with every "%1$s" and every "%s" replaced by NAME, in one pass over
// TEXT: a literal replacement, never a format, and a marker inside NAME is
// not replaced again.
std::u16string tsSubstituteObjectName(const std::u16string& text, const std::u16string& name);

// ENTRY into TABLE: in place of the entry with its command id, else last.
void tsMergeCommandString(std::vector<TsCommandString>* table, TsCommandString entry);

// The entry of COMMANDID in TABLE, or null.
const TsCommandString* tsFindCommandString(const std::vector<TsCommandString>& table,
                                           std::uint32_t commandId);
