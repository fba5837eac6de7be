// What the rich-text field decides without a window: which clicked links
// it opens, and the record-link texts it offers for drag and drop and the
// clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Opening links ----
// The schemes opened when the setting is absent.
inline constexpr char kQvDefaultLinkSchemes[] = "http https mailto";
// The longest link that is opened, in UTF-16 units.
inline constexpr std::size_t kQvMaxLinkLength = 2048;

// The scheme names of a setting text: names separated by spaces, tabs,
// commas or semicolons, lower-cased. A name that is not a scheme (letters,
// then letters, digits, '+', '-', '.'), a one-letter name (a drive) and
// "file" are left out: a link never opens a local program or file.
std::vector<std::string> qvParseLinkSchemes(std::string_view setting);

// Whether LINK may be handed to the system's opener: it starts with a
// scheme of SCHEMES followed by ':' (compared without case), holds no
// control character, space, '"' or '\', is at most kQvMaxLinkLength units
// long, and an "http" or "https" link goes on with "//" and a host.
bool qvLinkAllowed(std::u16string_view link, const std::vector<std::string>& schemes);

// ---- Record links ----
// VALUE with '%', '&', '*', '/', '=', '?' and '|' written as '%' and their
// code in two upper-case hexadecimal digits.
std::u16string qvEscapeLinkValue(std::u16string_view value);

// What the rich-text field's link text reads of its widget.
struct QvRichLinkInput {
  std::u16string_view host;   // the application's host name
  std::u16string_view names;  // the drag names
  std::u16string_view text;   // the field's text, or its selected part
  std::int32_t fieldType;     // the first database field type, -1 when none
  std::int32_t firstValue;    // the first database field value
  bool password;              // a password field gives out no link text
};
// The rich-text field's link text of MODE: the text escaped, then the
// control windows' record-link rule (tsRecordLinkText), except that mode 1
// gives for field types 2 and 3 with
// a text NAMES, '=' and the decimal first value (nothing when that is 0),
// for field type 1 with a text NAMES, '=' and the text, and otherwise
// NAMES, "='", the text and "'". A password field answers false with an
// empty text.
bool qvRichLinkText(int mode, const QvRichLinkInput& in, std::u16string* out);

// The text put on the clipboard under the record-link format: "cvtp://",
// LINK, "?compnr=" and the decimal COMPANY.
std::u16string qvRecordLinkClipText(std::u16string_view link, std::int32_t company);
