// Value texts, picture conversion and the time formatter of the grid's
// date and time cells.
#include "qv_griddate.h"

#include <array>

namespace {

// One step of the conversion. The table is searched from the top and the first picture that
// matches wins, so the order of rows matters: with "d" ahead of "dd", the picture "dd" would come
// out as "%#d%#d" instead of "%d".
struct Token {
  std::u16string_view picture;
  std::u16string_view format;
};
// Longest first within each letter.
constexpr std::array<Token, 20> kTokens{{
    {u"dddd", u"%A"}, {u"ddd", u"%a"},  {u"dd", u"%d"},  {u"d", u"%#d"},  {u"MMMM", u"%B"},
    {u"MMM", u"%b"},  {u"MM", u"%m"},   {u"M", u"%#m"},  {u"yyyy", u"%Y"}, {u"yyy", u"%Y"},
    {u"yy", u"%y"},   {u"y", u"%#y"},   {u"HH", u"%H"},  {u"H", u"%#H"},  {u"hh", u"%I"},
    {u"h", u"%#I"},   {u"mm", u"%M"},   {u"m", u"%#M"},  {u"ss", u"%S"},  {u"s", u"%#S"},
}};

// Digits are put in front one at a time, the lowest first, and the do loop makes zero give "0".
// WIDTH counts digits without the sign, so -1 padded to 2 is written "-01".
void appendNumber(std::u16string& out, int v, bool pad, int width) {
  bool negative = v < 0;
  // Negating as unsigned keeps the lowest int from overflowing.
  unsigned u = negative ? 0u - unsigned(v) : unsigned(v);
  std::u16string digits;
  do {
    digits.insert(digits.begin(), char16_t(u'0' + u % 10));
    u /= 10;
  } while (u);
  if (pad)
    while (int(digits.size()) < width) digits.insert(digits.begin(), u'0');
  if (negative) out += u'-';
  out += digits;
}

// An index out of range gives an empty text, so an impossible weekday or month adds nothing to the
// output. The static keeps the returned reference valid.
const std::u16string& pick(const std::u16string* names, int count, int index) {
  static const std::u16string none;
  return index >= 0 && index < count ? names[index] : none;
}

}  // namespace

// Letters are matched in runs from the left, and what a run leaves over is matched again: "ddddd"
// becomes "%A%#d". A quoted part that is never closed reaches to the end of the picture.
std::u16string qvPictureToTimeFormat(std::u16string_view p) {
  std::u16string out;
  std::size_t i = 0;
  while (i < p.size()) {
    char16_t c = p[i];
    if (c == u'\'') {
      // A quoted part: copied up to its closing quote; two quotes inside
      // it stand for one.
      for (++i; i < p.size(); ++i) {
        if (p[i] == u'\'') {
          // The opening quote is already passed here, so a picture of just two quotes is an empty
          // quoted part and gives nothing, while four in a row give one quote.
          if (i + 1 < p.size() && p[i + 1] == u'\'') {
            out += u'\'';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        // Doubled so that the formatter later writes a plain percent sign instead of reading a
        // form.
        if (p[i] == u'%') out += u'%';
        out += p[i];
      }
      continue;
    }
    if (c == u'%') {
      out += u"%%";
      ++i;
      continue;
    }
    bool matched = false;
    if (c == u't') {
      // t and tt are the designator.
      out += u"%p";
      i += (i + 1 < p.size() && p[i + 1] == u't') ? 2 : 1;
      continue;
    }
    // The comparison is case-sensitive, which keeps months (M) apart from minutes (m).
    for (const Token& t : kTokens) {
      if (p.substr(i, t.picture.size()) == t.picture) {
        out += t.format;
        i += t.picture.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += p[i++];
  }
  return out;
}

// The reference is to the cache's own text, which the next call with a different picture
// overwrites.
const std::u16string& QvPictureCache::format(std::u16string_view picture) {
  if (!filled_ || picture != picture_) {
    picture_ = std::u16string(picture);
    format_ = qvPictureToTimeFormat(picture);
    filled_ = true;
  }
  return format_;
}

std::u16string qvFormatTime(std::u16string_view f, const TsDateTime& v, const QvTimeNames& names) {
  std::u16string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%' || i + 1 >= f.size()) {
      out += f[i];
      continue;
    }
    // Remembers the percent sign, so that an unknown form such as "%#q" can be copied whole.
    std::size_t start = i++;
    bool pad = true;
    if (f[i] == u'#') {
      pad = false;
      if (++i >= f.size()) {
        out += f.substr(start);
        break;
      }
    }
    int weekday = weekdayOfDate(v.year, v.month, v.day) - 1;  // -1: an impossible date
    // Hours 0 and 12 both read 12, and 13 reads 1.
    int hour12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
    switch (f[i]) {
      case u'%': out += u'%'; break;
      case u'A': out += pick(names.weekdays, 7, weekday); break;
      case u'a': out += pick(names.shortWeekdays, 7, weekday); break;
      case u'B': out += pick(names.months, 12, v.month - 1); break;
      case u'b': out += pick(names.shortMonths, 12, v.month - 1); break;
      case u'd': appendNumber(out, v.day, pad, 2); break;
      case u'm': appendNumber(out, v.month, pad, 2); break;
      // Width 1 means no padding: the year 800 is written "800".
      case u'Y': appendNumber(out, v.year, pad, 1); break;
      // 2005 gives "05", or "5" after "#".
      case u'y': appendNumber(out, v.year % 100, pad, 2); break;
      case u'H': appendNumber(out, v.hour, pad, 2); break;
      case u'I': appendNumber(out, hour12, pad, 2); break;
      case u'M': appendNumber(out, v.minute, pad, 2); break;
      case u'S': appendNumber(out, v.second, pad, 2); break;
      case u'p': out += v.hour < 12 ? names.am : names.pm; break;
      default: out += f.substr(start, i - start + 1); break;
    }
  }
  return out;
}

std::u16string qvGridDateDisplayText(std::string_view value, std::u16string_view picture,
                                     const QvTimeNames& names) {
  if (value.empty()) return {};
  TsDateTime t;
  if (!parseDateTimeValue(value, &t)) return kQvInvalidDateTime;
  return qvFormatTime(qvPictureToTimeFormat(picture), t, names);
}

// The order of the tests is the precedence: a refused text hides a relative one, and either hides
// the null flag.
std::string qvGridDateValueText(const QvGridDateState& s) {
  if (s.invalid) return kQvIllegalDate;
  if (s.relative) return s.relativeText;
  if (s.nullValue) return {};
  return formatDateTimeValue(s.value);
}

TsDateTime qvGridDateMerge(const TsDateTime& parsed, const TsDateTime& current, bool dateCell) {
  const TsDateTime& date = dateCell ? parsed : current;
  const TsDateTime& time = dateCell ? current : parsed;
  return {date.year, date.month, date.day, time.hour, time.minute, time.second};
}
