// The record-link text that a control window offers for drag and drop and
// the clipboard: the selected record's value with the widget's link names
// (its "dragNames", "table.field").
#pragma once

#include <string>

// The link text of VALUE (null: nothing selected) under NAMES into TEXT,
// for MODE:
// - 0, the full link: HOST "/" table "/" field "/" VALUE, where NAMES is
//   "table.field" split at its first '.'; false (TEXT empty) when HOST,
//   the '.' or either part is missing, or when HOST or NAMES holds a '/',
//   a '?' or a control character (the link would be split elsewhere);
// - 1: NAMES "=" VALUE;
// - 2: VALUE alone;
// - any other mode: false, TEXT empty.
// Empty NAMES or no VALUE leave TEXT empty and answer true.
bool tsRecordLinkText(int mode, const std::u16string& host, const std::u16string& names,
                      const std::u16string* value, std::u16string* text);
