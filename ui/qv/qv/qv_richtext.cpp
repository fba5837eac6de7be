// The rich-text field's link decisions and record-link texts.
#include "qv_richtext.h"

#include <algorithm>

#include "ts_linktext.h"

namespace {
// Only ASCII capitals change, whatever the locale. Scheme names hold nothing else, as isSchemeChar
// admits no other letters.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAlpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char16_t c) {
  return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
// A scheme name that may be allowed at all (see qvParseLinkSchemes).
bool openableScheme(std::string_view name) {
  if (name.size() < 2 || !isAlpha(static_cast<unsigned char>(name[0]))) return false;
  if (!std::all_of(name.begin(), name.end(),
                   [](char c) { return isSchemeChar(static_cast<unsigned char>(c)); }))
    return false;
  // The comparison is by exact case, so both callers lower-case the name before they ask.
  return name != "file";
}
std::u16string decimal(std::int32_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

std::vector<std::string> qvParseLinkSchemes(std::string_view setting) {
  std::vector<std::string> schemes;
  std::size_t i = 0;
  while (i < setting.size()) {
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
    while (i < setting.size() && separator(setting[i])) ++i;
    std::size_t start = i;
    while (i < setting.size() && !separator(setting[i])) ++i;
    // Trailing separators leave an empty name here, which openableScheme refuses by its length.
    // "HTTP, ftp;http c file" yields "http" and "ftp": the second "http" is a duplicate and the
    // last two names are refused.
    std::string name(setting.substr(start, i - start));
    std::transform(name.begin(), name.end(), name.begin(), lower);
    if (openableScheme(name) && std::find(schemes.begin(), schemes.end(), name) == schemes.end())
      schemes.push_back(name);
  }
  return schemes;
}

bool qvLinkAllowed(std::u16string_view link, const std::vector<std::string>& schemes) {
  if (link.empty() || link.size() > kQvMaxLinkLength) return false;
  for (char16_t c : link)
    if (c < 0x21 || c == 0x7F || c == '"' || c == '\\') return false;
  std::size_t colon = link.find(u':');
  if (colon == std::u16string_view::npos || colon == 0) return false;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    // The test comes before the cast to char below, so a unit above 0x7F is refused instead of
    // being cut down to some ASCII letter.
    if (!isSchemeChar(link[i])) return false;
    scheme.push_back(lower(static_cast<char>(link[i])));
  }
  // The name is checked again although qvParseLinkSchemes filters its list, so a list built in
  // another way still cannot allow "file".
  if (!openableScheme(scheme) || std::find(schemes.begin(), schemes.end(), scheme) == schemes.end())
    return false;
  std::u16string_view rest = link.substr(colon + 1);
  if (scheme == "http" || scheme == "https")
    return rest.size() > 2 && rest.substr(0, 2) == u"//" && rest[2] != '/';
  return !rest.empty();
}

// All seven escaped characters lie below 0x80, so two digits are enough: "a/b" becomes "a%2Fb".
// Since '%' is escaped too, a "%2F" already in the value stays distinguishable as "%252F".
std::u16string qvEscapeLinkValue(std::u16string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  out.reserve(value.size());
  for (char16_t c : value) {
    if (c == '%' || c == '&' || c == '*' || c == '/' || c == '=' || c == '?' || c == '|') {
      out.push_back(u'%');
      out.push_back(static_cast<char16_t>(kHex[c >> 4]));
      out.push_back(static_cast<char16_t>(kHex[c & 0xF]));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool qvRichLinkText(int mode, const QvRichLinkInput& in, std::u16string* out) {
  out->clear();
  if (in.password) return false;
  const std::u16string value = qvEscapeLinkValue(in.text);
  if (mode != 1 || in.names.empty())
    return tsRecordLinkText(mode, std::u16string(in.host), std::u16string(in.names), &value, out);
  // With the names "item", type 2 and first value 42 give "item=42"; type 1 with "A/B" gives
  // "item=A%2FB"; an empty text gives "item=''" for every type.
  if ((in.fieldType == 2 || in.fieldType == 3) && !value.empty()) {
    // A first value of 0 leaves the text empty, yet the function still answers true, unlike the
    // password case.
    if (in.firstValue != 0) out->append(in.names).append(u"=").append(decimal(in.firstValue));
  } else if (in.fieldType == 1 && !value.empty()) {
    out->append(in.names).append(u"=").append(value);
  } else {
    out->append(in.names).append(u"='").append(value).append(u"'");
  }
  return true;
}

// LINK goes in as it stands; values within it must already be escaped, or a '?' in them would blur
// where the company part begins.
std::u16string qvRecordLinkClipText(std::u16string_view link, std::int32_t company) {
  std::u16string out(u"cvtp://");
  out.append(link).append(u"?compnr=").append(decimal(company));
  return out;
}
