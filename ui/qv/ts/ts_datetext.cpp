// The date and time text helpers (see ts_datetext.h).
#include "ts_datetext.h"

#include <cstdio>

#include "dateconv.h"

namespace {

// parseDateTimeValue stores this before any check, so its caller has a usable date even after a
// failure.
constexpr TsDateTime kInvalidValue{1970, 1, 1, 1, 0, 0};

// The display lengths of picture tokens.
struct TokenLength {
  std::u16string_view token;
  int length;
};
constexpr TokenLength kTokenLengths[] = {
    {u"d", 2},  {u"dd", 2}, {u"ddd", 3}, {u"dddd", 12}, {u"h", 2},    {u"hh", 2},
    {u"H", 2},  {u"HH", 2}, {u"m", 2},   {u"mm", 2},    {u"M", 2},    {u"MM", 2},
    {u"MMM", 3}, {u"MMMM", 10}, {u"s", 2}, {u"ss", 2},  {u"t", 1},    {u"tt", 2},
    {u"y", 2},  {u"yy", 2}, {u"yyy", 4},
};

// The whole piece must equal a token. "dd MMM" is one piece, since a blank does not separate, and
// counts 0.
int token_length(std::u16string_view piece) {
  for (const TokenLength& t : kTokenLengths)
    if (t.token == piece) return t.length;
  return 0;
}

// A field of the value text read as the C library's atoi reads it,
// without looking past the field.
int field(std::string_view text, size_t at, size_t width) {
  // The caller must make sure that the field lies inside TEXT; parseDateTimeValue does so with its
  // length test. " 5" reads as 5, "-3" as -3 and "1x" as 1.
  size_t p = at, end = at + width;
  while (p < end && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool minus = false;
  if (p < end && (text[p] == '+' || text[p] == '-')) minus = text[p++] == '-';
  int v = 0;
  while (p < end && text[p] >= '0' && text[p] <= '9') v = v * 10 + (text[p++] - '0');
  return minus ? -v : v;
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Removes the first occurrence of WHAT (nothing for an empty WHAT).
bool remove_first(std::u16string* text, const std::u16string& what) {
  // find would report an empty WHAT at position 0, and a locale without designators would then
  // appear to have AM and PM in every typed time.
  if (what.empty()) return false;
  size_t at = text->find(what);
  if (at == std::u16string::npos) return false;
  text->erase(at, what.size());
  return true;
}

bool time_in_range(const TsDateTime& t) {
  return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59;
}

bool letters_outside_quotes(std::u16string_view picture, std::u16string_view letters) {
  // A doubled quote switches the state twice and so leaves it unchanged.
  bool quoted = false;
  for (char16_t c : picture) {
    if (c == u'\'')
      quoted = !quoted;
    else if (!quoted && letters.find(c) != std::u16string_view::npos)
      return true;
  }
  return false;
}

}  // namespace

int daysInMonth(int year, int month) { return date_days_in_month(year, month); }

bool parseDateTimeValue(std::string_view text, TsDateTime* value) {
  *value = kInvalidValue;
  if (text.empty()) return true;
  if (text.size() != 19) return false;
  // The characters between the fields are not checked, so "2024-05-06 07:08:09" reads like the
  // form with colons.
  TsDateTime t{field(text, 0, 4),  field(text, 5, 2),  field(text, 8, 2),
               field(text, 11, 2), field(text, 14, 2), field(text, 17, 2)};
  // The month is tested before daysInMonth uses it. 2023:02:29 fails here because that month has
  // 28 days.
  if (t.year < 1752 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > daysInMonth(t.year, t.month) || !time_in_range(t))
    return false;
  *value = t;
  return true;
}

std::string formatDateTimeValue(const TsDateTime& v) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d:%02d", v.year, v.month, v.day, v.hour,
                v.minute, v.second);
  return text;
}

std::string dateTimeReadBack(const TsDateTime* shown, std::u16string_view picture,
                             std::string_view previous) {
  // Six times -1 prints as "-001:-1:-1:-1:-1:-1", which is also 19 characters, so such a value
  // passes the length test and can have its hidden fields filled in.
  TsDateTime none{-1, -1, -1, -1, -1, -1};
  std::string text = formatDateTimeValue(shown ? *shown : none);
  if (text.size() != 19) return text;  // a value outside the text form keeps its digits
  bool complete = previous.size() == 19;
  // Both texts have the same layout, so one offset serves for both. PREVIOUS is judged by its
  // length alone.
  auto fill = [&](size_t at, size_t width, const char* otherwise) {
    if (complete)
      text.replace(at, width, previous.substr(at, width));
    else
      text.replace(at, width, otherwise);
  };
  // The date is replaced as a block, and just when the picture shows no part of it; the time
  // fields are judged singly. With "HH:mm" showing 10:30 and "2024:05:06:07:08:09" before, the
  // result is "2024:05:06:10:30:09".
  if (!letters_outside_quotes(picture, u"dMy")) fill(0, 10, "1970:01:01");
  if (!letters_outside_quotes(picture, u"Hh")) fill(11, 2, "00");
  if (!letters_outside_quotes(picture, u"m")) fill(14, 2, "00");
  if (!letters_outside_quotes(picture, u"s")) fill(17, 2, "00");
  return text;
}

TsDateValue parseDateEntry(std::u16string_view text, const char* order) {
  // Only digits, blanks and signs matter to the entry rules: any other
  // unit becomes a character that none of them accepts.
  std::string narrow;
  narrow.reserve(text.size());
  // A null unit is replaced as well, since the text is passed on as a C string and would otherwise
  // end there.
  for (char16_t c : text) narrow += c < 0x80 && c != 0 ? static_cast<char>(c) : '\x7f';
  TsDateValue v;
  int n = date_parse_input(narrow.c_str(), order ? order : "");
  // The conversion back answers 0 on success. On failure the time is cleared, as some of its
  // fields may already be written, and the status stays null.
  if (n > 0 && date_from_day_number(n, &v.time.year, &v.time.month, &v.time.day) == 0)
    v.status = TsDateStatus::valid;
  else
    v.time = TsDateTime{};
  return v;
}

std::string dateOrderFromFormat(std::u16string_view picture) {
  std::string order;
  for (char16_t c : picture) {
    // Upper and lower case matter: a small m means minutes and is passed over. "dd/MM/yy" gives
    // "DMY".
    char letter = c == u'M' ? 'M' : c == u'd' ? 'D' : c == u'y' ? 'Y' : 0;
    if (letter && order.find(letter) == std::string::npos) order += letter;
  }
  return order;
}

int formatLength(std::u16string_view picture) {
  constexpr std::u16string_view separators = u"'/:.,[]<>";
  int length = 0;
  size_t piece = 0;
  // The loop runs one step past the end so that the last piece is counted too. "dd/MM/yyy" adds 2,
  // 1, 2, 1 and 4, which makes 10.
  for (size_t i = 0; i <= picture.size(); ++i) {
    if (i < picture.size() && separators.find(picture[i]) == std::u16string_view::npos) continue;
    length += token_length(picture.substr(piece, i - piece));
    if (i == picture.size()) break;
    length += 1;
    if (picture[i] == u'\'') {
      size_t close = picture.find(u'\'', i + 1);
      size_t end = close == std::u16string_view::npos ? picture.size() : close;
      // The opening quote has already counted 1 as a separator; the text inside adds its length
      // and the closing quote adds nothing, so "d'x'" gives 4. Without a closing quote the rest of
      // the picture counts as quoted.
      length += static_cast<int>(end - (i + 1));
      if (close == std::u16string_view::npos) return length;
      i = close;
    }
    piece = i + 1;
  }
  return length;
}

int dateEntryKind(std::u16string_view picture) {
  unsigned bits = 0;
  for (char16_t c : picture) {
    switch (c) {
      case u'd': bits |= 0x01; break;
      case u'H':
      case u'h': bits |= 0x02; break;
      case u'm': bits |= 0x04; break;
      case u'M': bits |= 0x08; break;
      case u's': bits |= 0x10; break;
      case u'y': bits |= 0x20; break;
      case u't': bits |= 0x40; break;
      default: break;
    }
  }
  // Days alone must be tested first, because that bit also fits the date mask below.
  if (bits == 0x01) return 2;
  // 0x29 joins d, M and y, and 0x56 joins the hour, minute, second and t bits. "dd MMM yy" gives
  // 0, while "dd HH" sets bits of both groups and ends as 3. A picture with none of the letters is
  // 3 too.
  if (bits && (bits & ~0x29u) == 0) return 0;
  if (bits && (bits & ~0x56u) == 0) return 1;
  return 3;
}

std::u16string dateEditFormat(std::u16string_view picture) {
  std::u16string text(picture);
  if (text.find(u"yyy") != std::u16string::npos) return text;
  std::u16string_view from = text.find(u"yy") != std::u16string::npos ? u"yy" : u"y";
  // The result is built in a second string, so the inserted letters are not scanned and replaced
  // again. "dd/MM/yy" becomes "dd/MM/yyy".
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, from.size(), from) == 0) {
      out += u"yyy";
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

int weekdayOfDate(int year, int month, int day) {
  int n = date_to_day_number(year, month, day);
  // Day 1 gives 2, Monday, and day 7 gives 1, Sunday.
  return n > 0 ? n % 7 + 1 : 0;  // day 1 is a Monday
}

TsDateTime moveToWeekday(const TsDateTime& value, int weekday) {
  int n = date_to_day_number(value.year, value.month, value.day);
  if (n <= 0 || weekday < 1 || weekday > 7) return value;
  // From a Wednesday, 4, the move to Sunday, 1, subtracts 3 days and the move to Saturday, 7, adds
  // 3, so the date stays in its week.
  int moved = n - (weekdayOfDate(value.year, value.month, value.day) - weekday);
  TsDateTime out = value;
  // A move beyond the supported days returns the unchanged value instead of OUT, which may be half
  // written. A successful move keeps the time of day.
  if (date_from_day_number(moved, &out.year, &out.month, &out.day) != 0) return value;
  return out;
}

char16_t tsDateUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // 0xF7 is the division sign, which sits among the letters but has no case.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs upper and lower letters, in two runs with the
  // upper letter first and two with the lower first.
  if (((c >= 0x101 && c <= 0x137) || (c >= 0x14B && c <= 0x177)) && (c & 1))
    return static_cast<char16_t>(c - 1);
  // In these two runs the even units are the lower-case ones: 0x13A becomes 0x139.
  if (((c >= 0x13A && c <= 0x148) || (c >= 0x17A && c <= 0x17E)) && !(c & 1))
    return static_cast<char16_t>(c - 1);
  // 0x3C2, the final sigma, has no capital at the usual distance of 0x20 and stays as it is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

std::u16string tsDateUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = tsDateUpper(c);
  return out;
}

int TsDateNames::weekdayIndex(std::u16string_view text) const {
  if (text.empty()) return -1;
  // Both sides are upper-cased for the comparison, so the table may hold its names in any case.
  // The text must match a whole name; a beginning is not enough.
  std::u16string upper = tsDateUpper(text);
  for (int i = 1; i <= 7; ++i) {
    if (!shortNames[i].empty() && tsDateUpper(shortNames[i]) == upper) return i;
    if (!longNames[i].empty() && tsDateUpper(longNames[i]) == upper) return i;
  }
  return -1;
}

TsDateValue TsDateNames::parseTimeText(std::u16string_view input, const TsDateTime& now) const {
  TsDateValue v;
  if (!input.empty() && (input[0] == u'+' || input[0] == u'-')) {
    int64_t n = 0;
    // Reading stops at the first character that is no digit, and a sign alone means 0 seconds.
    for (size_t i = 1; i < input.size() && is_digit(input[i]); ++i) {
      n = n * 10 + (input[i] - u'0');
      // No valid result can lie further away than the whole calendar, and stopping here also keeps
      // N from overflowing on long input.
      if (n > int64_t{DATE_LAST_DAY} * 86400) return TsDateValue{TsDateStatus::invalid, {}};
    }
    int day = date_to_day_number(now.year, now.month, now.day);
    if (day <= 0 || !time_in_range(now)) return TsDateValue{TsDateStatus::invalid, {}};
    // Counting in seconds from day 0 carries over midnight by itself: 23:59:30 with "+45" becomes
    // 00:00:15 on the next day.
    int64_t s = int64_t{day} * 86400 + now.hour * 3600 + now.minute * 60 + now.second +
                (input[0] == u'-' ? -n : n);
    int64_t d = s / 86400, rest = s % 86400;
    // Sums before day 1 end here too, since the division then gives 0 or less.
    if (d < 1 || d > DATE_LAST_DAY) return TsDateValue{TsDateStatus::invalid, {}};
    date_from_day_number(static_cast<int>(d), &v.time.year, &v.time.month, &v.time.day);
    v.time.hour = static_cast<int>(rest / 3600);
    v.time.minute = static_cast<int>(rest / 60 % 60);
    v.time.second = static_cast<int>(rest % 60);
    v.status = TsDateStatus::valid;
    return v;
  }
  std::u16string text = tsDateUpper(input);
  bool is_am = remove_first(&text, am);
  bool is_pm = remove_first(&text, pm);
  std::u16string compact;
  for (char16_t c : text)
    if (c != u' ') compact += c;

  // The first separator found is the one for the whole text; a different one later stays in its
  // run and fails the digit test.
  size_t sep_at = compact.find_first_of(u":/.,");
  if (sep_at != std::u16string::npos) {
    char16_t sep = compact[sep_at];
    std::u16string joined, run;
    for (size_t i = 0; i <= compact.size(); ++i) {
      if (i == compact.size() || compact[i] == sep) {
        // Runs of odd length get a leading zero so that the digits line up in pairs: "9:5" becomes
        // "0905".
        if (run.size() % 2) joined += u'0';
        joined += run;
        run.clear();
      } else {
        run += compact[i];
      }
    }
    compact = joined;
  }
  // Anything but digits answers null, which lets tsEndDateEntry go on to the system's parser.
  for (char16_t c : compact)
    if (!is_digit(c)) return v;
  // "93000" becomes "093000" and reads as 9:30:00. Pairs that were not typed count as 0.
  if (compact.size() % 2) compact.insert(compact.begin(), u'0');
  auto pair = [&](size_t at) {
    return compact.size() >= at + 2 ? (compact[at] - u'0') * 10 + (compact[at + 1] - u'0') : 0;
  };
  TsDateTime t{2000, 1, 1, pair(0), pair(2), pair(4)};
  // 1 PM becomes 13 and 12 PM stays 12. When both designators were found, PM wins.
  if (is_pm && t.hour < 12) t.hour += 12;
  if (is_am && !is_pm && t.hour == 12) t.hour = 0;  // 12 AM is the first hour of the day
  // Seconds carry before minutes so that the carry can run through: 9:59:75 becomes 10:00:15.
  if (t.second >= 60) t.second -= 60, ++t.minute;
  if (t.minute >= 60) t.minute -= 60, ++t.hour;
  // This follows the carries, so 23:59:60 also ends as 00:00:00, with the date still 1 January
  // 2000. An hour such as 25 remains out of range and gives invalid.
  if (t.hour == 24) t.hour = 0;
  v.time = t;
  v.status = time_in_range(t) ? TsDateStatus::valid : TsDateStatus::invalid;
  return v;
}

TsDateEntryResult tsEndDateEntry(std::u16string_view text, const TsDateEntryContext& c) {
  TsDateEntryResult r;
  size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) {
    r.kind = TsDateEntryResult::kNoDate;
    return r;
  }
  text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
  // Unless both settings are on, a signed text goes on to the parsers below like any other text.
  if ((text[0] == u'+' || text[0] == u'-') && c.serverDate && c.allowRelative) {
    r.kind = TsDateEntryResult::kRelative;
    r.text = std::u16string(text);
    return r;
  }
  // Without a system parser the answer is null, so the callers below simply move on. The lambda
  // sees the trimmed text.
  auto system = [&]() { return c.systemParser ? c.systemParser(text) : TsDateValue{}; };
  TsDateValue v;
  switch (c.kind) {
    case 0:
      v = system();
      if (v.status != TsDateStatus::valid) v = parseDateEntry(text, c.order);
      break;
    case 1:
      if (c.names) v = c.names->parseTimeText(text, c.now);
      if (v.status != TsDateStatus::valid) v = system();
      break;
    case 2: {
      int weekday = c.names ? c.names->weekdayIndex(text) : -1;
      if (weekday > 0) {
        v.status = TsDateStatus::valid;
        // The moved date keeps the time of day of the value it starts from.
        v.time = moveToWeekday(c.current ? *c.current : c.now, weekday);
      }
      break;
    }
    default:
      v = system();
      break;
  }
  // Null and invalid end alike here: the result keeps its initial kind, kInvalid.
  if (v.status == TsDateStatus::valid) {
    r.kind = TsDateEntryResult::kValue;
    r.time = v.time;
  }
  return r;
}
