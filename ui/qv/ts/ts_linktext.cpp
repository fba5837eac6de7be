// The record-link text of a control window's selected record.
#include "ts_linktext.h"

namespace {
// A part of a full link that would change where the link is split: its
// parts are split at '/', the link ends at '?' (its company number
// follows), and a line break or NUL ends it for whoever reads it as a line
// or as a C string.
bool splitsTheLink(const std::u16string& part) {
  for (char16_t c : part)
    if (c == u'/' || c == u'?' || c < 0x20) return true;
  return false;
}
}  // namespace

bool tsRecordLinkText(int mode, const std::u16string& host, const std::u16string& names,
                      const std::u16string* value, std::u16string* text) {
  text->clear();
  if (names.empty() || !value) return true;
  switch (mode) {
    case 0: {
      std::size_t dot = names.find(u'.');
      if (host.empty() || dot == std::u16string::npos || dot == 0 || dot + 1 == names.size())
        return false;
      if (splitsTheLink(host) || splitsTheLink(names)) return false;
      *text = host + u'/' + names.substr(0, dot) + u'/' + names.substr(dot + 1) + u'/' + *value;
      return true;
    }
    case 1:
      *text = names + u'=' + *value;
      return true;
    case 2:
      *text = *value;
      return true;
    default:
      return false;
  }
}
