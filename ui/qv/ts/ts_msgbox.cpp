// The message box widget's normalisation of the server's values.
#include "ts_msgbox.h"

#include <algorithm>
#include <array>
#include <string>

#include "ts_error.h"

// Turns the raw message box values a server sends into the form the dialog needs, with no window
// involved. Button codes are expanded first, because the cancel code, the default button and the
// number of labels are all worked out from the expanded list. Labels travel as one string whose
// separator is backslash plus "n", and padding counts them with the same splitter that later takes
// them apart. Nothing is kept between calls; the two reports go to the shared error stream.
std::u16string tsPrepareBoxMessage(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'&') {
      // Tested before the quoted state, so an ampersand inside quotes is doubled too.
      out += u"&&";
    } else if (c == u'"') {
      quoted = !quoted;
      out += c;
    } else if (!quoted && c == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      out += u'\n';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {
// The buttons each of the server's codes 101 to 107 stands for.
const std::array<std::vector<std::int32_t>, 7> kSets = {{
    {1, 7},
    {1, 7, 9},
    {2, 3},
    {2, 3, 7},
    {5, 7},
    {4, 5, 6},
    {7, 8},
}};

void add(std::vector<std::int32_t>& codes, std::int32_t code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

// Empty pieces are kept, also after a closing separator, so the result has one more entry than
// there are separators.
template <class S>
std::vector<S> split(const S& names) {
  std::vector<S> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (names[i] == '\\' && names[i + 1] == 'n') {
      out.push_back(names.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  out.push_back(names.substr(std::min(start, names.size())));
  return out;
}
}  // namespace

// Codes 101, 7, 9 give 1, 7, 9: the set brings 1 and 7, and the second 7 is dropped.
TsBoxButtons tsExpandBoxButtons(const std::int32_t* codes, std::size_t count) {
  TsBoxButtons b;
  for (std::size_t i = 0; codes && i < count; ++i) {
    const std::int32_t c = codes[i];
    if (c >= 1 && c <= kTsBoxHelpCode) {
      add(b.codes, c);
    } else if (c >= 101 && c <= 107) {
      for (std::int32_t s : kSets[static_cast<std::size_t>(c - 101)]) add(b.codes, s);
    } else {
      b.unknownCode = true;
      break;
    }
  }
  // Buttons gathered before an unknown code are discarded as well: 2, 50, 3 ends as the single
  // button 1.
  if (b.unknownCode || b.codes.empty()) b.codes.assign(1, 1);
  return b;
}

std::int32_t tsBoxCancelCode(const std::vector<std::int32_t>& codes) {
  // A lone button with any code but 1, even 7, gives 0.
  if (codes.size() == 1) return codes[0] == 1 ? 1 : 0;
  if (std::find(codes.begin(), codes.end(), kTsBoxCancelCode) != codes.end())
    return kTsBoxCancelCode;
  return 0;
}

std::int32_t tsBoxDefaultButton(std::int32_t defaultButton,
                                const std::vector<std::int32_t>& codes) {
  if (defaultButton == 0 && !codes.empty()) return codes[0];
  return defaultButton;
}

std::vector<std::string> tsSplitBoxNames(const std::string& names) { return split(names); }
std::vector<std::u16string> tsSplitBoxNames(const std::u16string& names) { return split(names); }

// "Yes" for three buttons gains two separators and so splits into three names, the last two empty.
// Surplus names are left in place.
TsBoxNames tsPadBoxNames(const std::string& names, std::size_t buttonCount) {
  TsBoxNames n{names, false};
  std::size_t have = split(names).size();
  while (have < buttonCount) {
    n.names += "\\n";
    ++have;
    n.padded = true;
  }
  return n;
}

int tsBoxBeepType(std::int32_t pixmap, bool hasImage) {
  // An image silences the beep whatever the pixmap value is.
  if (hasImage) return -1;
  switch (pixmap) {
    case -3:
      return 0x10;
    case -2:
      return 0x40;
    case -1:
      return 0x30;
    default:
      return 0;
  }
}

namespace {
void report(const char* text, const char* name) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsMessageBoxWidgetRec", "initialize()", "messagebox", __LINE__);
  e << text << "\"" << (name ? name : "") << "\"";
  e.flush();
}
}  // namespace

void tsReportUnknownBoxButton(const char* name) { report("Unknown button type in widget ", name); }

void tsReportBoxNameCount(const char* name) {
  report("Number of buttons is not equal to number of button names in widget ", name);
}
