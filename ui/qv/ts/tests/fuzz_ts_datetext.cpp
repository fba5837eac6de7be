// The date and time text helpers over any text: the value-text parser, the
// typed time with and without designators, the picture measures and the
// edit picture. The first byte picks the designators; the rest is UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ts_datetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                  static_cast<uint8_t>(bytes[i + 1]) << 8);

  TsDateTime value;
  bool valid = parseDateTimeValue(bytes, &value);
  if (valid && !bytes.empty() && formatDateTimeValue(value).size() != 19) std::abort();

  TsDateNames names;
  if (data[0] & 1) names.am = u"AM", names.pm = u"PM";
  if (data[0] & 2) names.am = u":", names.pm = u"0";
  TsDateValue t = names.parseTimeText(text, TsDateTime{2024, 6, 15, 12, 0, 0});
  if (t.status == TsDateStatus::valid &&
      (t.time.hour > 23 || t.time.minute > 59 || t.time.second > 59 || t.time.hour < 0))
    std::abort();

  if (formatLength(text) < 0) std::abort();
  if (dateEntryKind(text) < 0 || dateEntryKind(text) > 3) std::abort();
  if (dateOrderFromFormat(text).size() > 3) std::abort();
  std::u16string edit = dateEditFormat(text);
  if (edit.size() > text.size() * 3) std::abort();
  TsDateTime shown{2024, 6, 15, 8, 30, 45};
  if (dateTimeReadBack(&shown, text, bytes).size() != 19) std::abort();
  names.weekdayIndex(text);
  return 0;
}
