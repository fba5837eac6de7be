// Fuzz target: the rich-text field's link decision and record-link texts
// over any setting text and link. The first byte splits the input: a
// setting text, then the link as UTF-16 units. A link that is allowed must
// start with one of the setting's schemes and a colon, hold no control
// character, blank, quote or backslash, and stay within the length bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_richtext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t split = data[0] < size ? data[0] : size - 1;
  std::string setting(reinterpret_cast<const char*>(data + 1), split);
  std::u16string link;
  for (std::size_t i = 1 + split; i + 1 < size; i += 2)
    link.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  const auto schemes = qvParseLinkSchemes(setting);
  for (const auto& s : schemes)
    if (s.size() < 2 || s == "file") std::abort();
  if (qvLinkAllowed(link, schemes)) {
    if (link.size() > kQvMaxLinkLength) std::abort();
    for (char16_t c : link)
      if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\') std::abort();
    std::size_t colon = link.find(u':');
    bool listed = false;
    for (const auto& s : schemes) {
      if (colon != s.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < colon && same; ++i) {
        char16_t c = link[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
        same = c == static_cast<unsigned char>(s[i]);
      }
      listed |= same;
    }
    if (!listed) std::abort();
  }

  // The record-link texts never hold an unescaped separator of the value.
  std::u16string escaped = qvEscapeLinkValue(link);
  for (char16_t c : escaped)
    if (c == '/' || c == '=' || c == '?' || c == '&' || c == '|' || c == '*') std::abort();
  std::u16string text;
  for (int mode = -1; mode <= 3; ++mode) {
    QvRichLinkInput in{u"host", u"t.f",         link, static_cast<std::int32_t>(size % 5) - 1,
                       7,       (size & 1) != 0};
    bool ok = qvRichLinkText(mode, in, &text);
    if (in.password && (ok || !text.empty())) std::abort();
  }
  return 0;
}
