#include "ts_cmdstrings.h"

#include <algorithm>

#include "xcscstring.h"

namespace {
std::uint32_t readBig32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The text at *POS up to its NUL or the end, cut to kTsCommandTextMax bytes;
// *POS goes past the whole text and its NUL.
std::string readText(const unsigned char* data, std::size_t length, std::size_t* pos) {
  std::size_t start = *pos, end = start;
  while (end < length && data[end] != 0) ++end;
  std::size_t kept = std::min(end - start, kTsCommandTextMax);
  *pos = end < length ? end + 1 : end;
  return std::string(reinterpret_cast<const char*>(data) + start, kept);
}

std::u16string wide(const std::string& xcs) {
  XcsCString s;
  s.SetXcsString(xcs.c_str());
  return s.text();
}
}  // namespace

std::u16string tsSubstituteObjectName(const std::u16string& text, const std::u16string& name) {
  static constexpr std::u16string_view kPositional = u"%1$s", kPlain = u"%s";
  std::u16string out;
  std::u16string_view rest = text;
  while (!rest.empty()) {
    if (rest.substr(0, kPositional.size()) == kPositional) {
      out += name;
      rest.remove_prefix(kPositional.size());
    } else if (rest.substr(0, kPlain.size()) == kPlain) {
      out += name;
      rest.remove_prefix(kPlain.size());
    } else {
      out += rest.front();
      rest.remove_prefix(1);
    }
  }
  return out;
}

TsCommandStringsResult tsDecodeCommandStrings(const unsigned char* data, std::size_t length,
                                              const std::u16string* objectName,
                                              std::vector<TsCommandString>* out) {
  if (!data || length < 4 || readBig32(data) != 1) return TsCommandStringsResult::kBadVersion;
  if (length < 8) return TsCommandStringsResult::kDecoded;
  auto count = static_cast<std::int32_t>(readBig32(data + 4));
  std::size_t pos = 8;
  // A count beyond what the data holds stops at its end: no entry is read
  // past the length, and no loop runs on for a count from the wire.
  for (std::int32_t i = 0; i < count && pos < length; ++i) {
    if (length - pos < 4) break;  // the command value does not fit
    TsCommandString e;
    e.commandId = readBig32(data + pos) + kTsCommandIdBase;
    pos += 4;
    e.statusText = wide(readText(data, length, &pos));
    e.toolTipText = wide(readText(data, length, &pos));
    if (objectName) {
      e.statusText = tsSubstituteObjectName(e.statusText, *objectName);
      e.toolTipText = tsSubstituteObjectName(e.toolTipText, *objectName);
    }
    out->push_back(std::move(e));
  }
  return TsCommandStringsResult::kDecoded;
}

void tsMergeCommandString(std::vector<TsCommandString>* table, TsCommandString entry) {
  for (TsCommandString& e : *table) {
    if (e.commandId == entry.commandId) {
      e = std::move(entry);
      return;
    }
  }
  table->push_back(std::move(entry));
}

const TsCommandString* tsFindCommandString(const std::vector<TsCommandString>& table,
                                           std::uint32_t commandId) {
  for (const TsCommandString& e : table)
    if (e.commandId == commandId) return &e;
  return nullptr;
}
