// Messages by key from the installer's language files, the language map,
// the written marks, the host's placeholders and the locale file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qap_int.h"
#include "qap_sys.h"
#include "qap_target.h"

namespace qap {
namespace {

// Handed to for_each_line for the language map and the locale file; message files are walked with
// kLineMax instead.
constexpr std::size_t kMapLineMax = 1023;
constexpr std::size_t kOutMax = 256;  // descriptions and fields 4 and 5 for the host

// A character that is no hex digit counts as 0, so decoding has no failure case: "zz" gives the
// byte 0.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The fixed arrays in QapData may be filled to the last byte without a terminator, so the length
// is bounded by the array size instead of being left to strlen.
std::string field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

std::string lang_dir(const std::string& dir) { return dir + sys::kSep + "lang"; }

// The map file: <CdDir>\lang\xcswin32.map, else the setup directory's.
bool read_map(const QapData* ctx, std::string* contents, bool* read_error, std::string* path) {
  // The path is set before the first read. When neither map opens, callers therefore report the
  // <CdDir> path; the setup path replaces it only after that file has been read.
  std::string cd = lang_dir(field(ctx->CdDir, sizeof ctx->CdDir)) + sys::kSep + "xcswin32.map";
  *path = cd;
  if (read_file(cd, contents, read_error)) return true;
  std::string setup = lang_dir(setup_dir()) + sys::kSep + "xcswin32.map";
  if (read_file(setup, contents, read_error)) {
    *path = setup;
    return true;
  }
  return false;
}

// Entries keep the order of the file, and lines that parse_map_line rejects are dropped. The order
// matters: searches take the first match, and QapMessageGetLang numbers languages by it.
std::vector<LangEntry> map_entries(std::string_view contents) {
  std::vector<LangEntry> out;
  for_each_line(contents, kMapLineMax, [&](std::string_view line) {
    LangEntry e;
    if (parse_map_line(line, &e)) out.push_back(std::move(e));
    // In these walks true asks for the next line and false ends the walk.
    return true;
  });
  return out;
}

// A null target is skipped, so callers of the exported functions can pass null for a value they
// don't need.
void put(char* out, std::size_t size, std::string_view text) {
  if (out) copy_to(out, size, text);
}

}  // namespace

// The key must equal the whole text before the first colon, case included, and the first such line
// wins. The rest is kept as it stands, later colons too: with key "12", the line "12:Copy: done"
// gives "Copy: done". Without a match *text is left alone.
bool find_message(std::string_view file, std::string_view key, std::string* text) {
  bool found = false;
  for_each_line(file, kLineMax, [&](std::string_view line) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != key) return true;
    *text = std::string(line.substr(colon + 1));
    found = true;
    return false;
  });
  return found;
}

// Two hex digits make one byte, and an odd last digit is completed with a 0. "41 42 4" is read as
// 0x41, 0x42 and 0x40, which gives "AB@".
std::string decode_hex_pairs(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char hi = text[i], lo = i + 1 < text.size() ? text[i + 1] : '0';
    out += static_cast<char>(hex_digit(hi) * 16 + hex_digit(lo));
    i += 2;
    if (i < text.size() && text[i] == ' ') ++i;
  }
  return out;
}

// A line is "<key>=" followed by at least six fields separated by the byte 0x02; further fields
// are ignored. The entry is filled after the field count is checked, so a rejected line leaves it
// unchanged.
bool parse_map_line(std::string_view line, LangEntry* entry) {
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::vector<std::string_view> fields;
  std::string_view rest = line.substr(eq + 1);
  while (true) {
    std::size_t p = rest.find('\x02');
    // At the last field p is npos and substr takes all that is left, so the field is stored before
    // the loop ends. Empty fields are stored too, which keeps the later ones at their fixed
    // positions.
    fields.push_back(rest.substr(0, p));
    if (p == std::string_view::npos) break;
    rest = rest.substr(p + 1);
  }
  if (fields.size() < 6) return false;
  entry->key = std::string(line.substr(0, eq));
  entry->desc = std::string(fields[0]);
  entry->clan = std::string(fields[1]);
  entry->bclan = std::string(fields[2]);
  entry->field4 = std::string(fields[3]);
  entry->field5 = decode_hex_pairs(fields[4]);
  // Text without a leading number gives 0 here; the line is still accepted.
  entry->field6 = static_cast<int>(std::strtol(std::string(fields[5]).c_str(), nullptr, 10));
  return true;
}

// The name stands before the first colon, and the factor is the 13th entry of the comma list in
// the second field. False means the line names no locale. An absent or unusable factor still
// returns true, with *factor 1.
bool parse_locale_line(std::string_view line, std::string* name, int* factor) {
  // Either character drops the line wherever it stands, not just at the start.
  if (line.find_first_of("!#") != std::string_view::npos) return false;
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  *name = std::string(line.substr(0, colon));
  std::string_view list = line.substr(colon + 1);
  list = list.substr(0, list.find(':'));
  *factor = 1;
  // Passing twelve commas leaves the list at its 13th entry; a shorter list ends here with the
  // factor still 1.
  for (int i = 0; i < 12; ++i) {
    std::size_t comma = list.find(',');
    if (comma == std::string_view::npos) return true;
    list = list.substr(comma + 1);
  }
  std::string entry(list.substr(0, list.find(',')));
  char* end = nullptr;
  long v = std::strtol(entry.c_str(), &end, 10);
  // The entire entry has to be a number from 1 to 4. "2" is taken, while "2x" stops the conversion
  // at the x and "5" is out of range, so both leave 1.
  if (!entry.empty() && end && *end == '\0' && v >= 1 && v <= 4) *factor = static_cast<int>(v);
  return true;
}

// Three forms are tried in turn: plain "%s", numbered "%1$s" to "%20$s", and text without
// placeholders, where the values are appended. As soon as one "%s" is present, numbered
// placeholders are not looked at and stay in the text.
std::string message_replace(std::string_view text, std::string_view t1, std::string_view t2) {
  std::string out;
  std::size_t p = text.find("%s");
  if (p != std::string_view::npos) {
    out.append(text.substr(0, p)).append(t1);
    std::string_view rest = text.substr(p + 2);
    // The second search runs on the text behind the first placeholder, not on the output, so a
    // "%s" inside t1 is not taken for a placeholder.
    std::size_t q = rest.find("%s");
    if (q != std::string_view::npos) {
      out.append(rest.substr(0, q)).append(t2).append(rest.substr(q + 2));
    } else {
      // With one placeholder the second value goes to the end: "Copied %s" with "a" and "b"
      // becomes "Copied a b".
      out.append(rest).append(" ").append(t2);
    }
  } else {
    struct Hit {
      std::size_t pos, len;
    };
    std::vector<Hit> hits;  // by placeholder number, lowest first
    // Numbers are tried upwards and the search stops at two hits, so t1 belongs to the lower
    // number found and t2 to the higher, wherever they stand in the text. The numbers need not be
    // 1 and 2.
    for (int n = 1; n <= 20 && hits.size() < 2; ++n) {
      char ph[8];
      std::snprintf(ph, sizeof ph, "%%%d$s", n);
      std::size_t at = text.find(ph);
      if (at != std::string_view::npos) hits.push_back({at, std::strlen(ph)});
    }
    // "Done" with "a" and "b" becomes "Done a, b"; with an empty t2 it becomes "Done a", without
    // the comma.
    if (hits.empty()) {
      out.append(text).append(" ").append(t1);
      if (!t2.empty()) out.append(", ").append(t2);
    } else if (hits.size() == 1) {
      out.append(text.substr(0, hits[0].pos)).append(t1).append(text.substr(hits[0].pos + hits[0].len));
      out.append(" ").append(t2);
    } else {
      // The output is built from left to right, so the hits are put in text order while each keeps
      // its own value. For "%2$s of %1$s" with "a" and "b", the left hit is number 2 and takes t2,
      // giving "b of a".
      const Hit& a = hits[0].pos < hits[1].pos ? hits[0] : hits[1];
      const Hit& b = hits[0].pos < hits[1].pos ? hits[1] : hits[0];
      // Comparing addresses works because a and b are references into the vector; as copies they
      // would never equal &hits[0].
      std::string_view ta = &a == &hits[0] ? t1 : t2, tb = &a == &hits[0] ? t2 : t1;
      out.append(text.substr(0, a.pos)).append(ta);
      out.append(text.substr(a.pos + a.len, b.pos - a.pos - a.len)).append(tb);
      out.append(text.substr(b.pos + b.len));
    }
  }
  // Cut so that the result and its terminator fit the kLineMax + 1 bytes that QapMessageReplace
  // writes back.
  if (out.size() > kLineMax) out.resize(kLineMax);
  return out;
}

// The name replacement comes first and needs neither language nor clan. It has to precede the
// marks, since replacing "(R)" would break up the text it looks for. It handles one occurrence and
// ends the call; the mark is handled in calls that don't find the name.
bool replace_extended(std::string& text, std::string_view mark, int character,
                      std::string_view clan, bool english_user) {
  std::size_t p = text.find("Ulvar(R)");
  if (p != std::string::npos) {
    text.replace(p, 8, "Tarvex");
    return true;
  }
  // An empty mark must be refused: it would be found at each position and insert a character every
  // time, so the loop below would not end.
  if (!english_user || !equal_nocase(clan, "EN") || mark.empty()) return false;
  bool any = false;
  std::string with(1, static_cast<char>(character));
  // The search resumes behind the character just inserted, so a replacement is not examined again.
  for (p = text.find(mark); p != std::string::npos; p = text.find(mark, p + 1)) {
    text.replace(p, mark.size(), with);
    any = true;
  }
  return any;
}

// One language's message file: <dir>\lang\<ProductName>_<clan>.qlf, else
// the same under <SupportDir>\lang. 0 found, -1202 missing, -1201 a read
// error.
static int lookup_in(const QapData* ctx, const std::string& clan, const std::string& key,
                     std::string* text) {
  std::string product = field(ctx->ProductName, sizeof ctx->ProductName);
  // The product decides which directory is tried first; <SupportDir> is the second choice for
  // every product.
  std::string dir = product == "TolmERP" ? setup_dir() : field(ctx->CdDir, sizeof ctx->CdDir);
  std::string name = product + "_" + clan + ".qlf";
  std::string contents;
  bool read_error = false;
  if (!read_file(lang_dir(dir) + sys::kSep + name, &contents, &read_error) &&
      !read_file(lang_dir(field(ctx->SupportDir, sizeof ctx->SupportDir)) + sys::kSep + name,
                 &contents, &read_error))
    return QAP_E_NO_KEY;
  // A file that opened but could not be read is reported as such. message_lookup retries in
  // English for QAP_E_NO_KEY alone, so this error ends the lookup.
  if (read_error) return QAP_E_LANG_READ;
  return find_message(contents, key, text) ? 0 : QAP_E_NO_KEY;
}

// Success is told by the return value, not by *error, which can be nonzero although a text was
// found. A language without a message file and one without the key both lead to the English file.
bool message_lookup(const QapData* ctx, const std::string& key, std::string* text, int* error) {
  std::string clan = field(ctx->Clan, sizeof ctx->Clan);
  *error = lookup_in(ctx, clan, key, text);
  // Found through the English fallback, the number of the miss stays.
  if (*error == QAP_E_NO_KEY && clan != "EN" && lookup_in(ctx, "EN", key, text) == 0) {
  } else if (*error != 0) {
    return false;
  }
  // The low ten bits of a Windows language id are the primary language and 0x09 is English, so
  // every regional variant of English passes.
  bool english = (sys::user_lang_id() & 0x3FF) == 0x09;
  // The clan passed is the configured one, so an English text found for another language keeps its
  // written marks.
  replace_extended(*text, "(c)", 169, clan, english);
  replace_extended(*text, "(R)", 174, clan, english);
  return true;
}

}  // namespace qap

using namespace qap;

// The buffer is both input and output: it brings the key and receives the text, so it needs
// kLineMax + 1 bytes however short the key is. On failure it still holds the key.
QAP_API int QapMessageRead(char* buffer, QapData* ctx) {
  if (!buffer || !ctx) return -1;
  std::string key(buffer, strnlen(buffer, kLineMax));
  std::string text;
  int error = 0;
  if (!message_lookup(ctx, key, &text, &error)) {
    ctx->ErrorNr = error;
    return -1;
  }
  // A return of 0 can come with ErrorNr set, when the English text stood in. A direct hit leaves
  // an earlier ErrorNr as it was.
  if (error) ctx->ErrorNr = error;
  copy_to(buffer, kLineMax + 1, text);
  return 0;
}

QAP_API int QapMessageReplace(char* text, const char* text1, const char* text2) {
  if (!text) return 0;
  std::string out = message_replace(std::string_view(text, strnlen(text, kLineMax)),
                                    text1 ? text1 : "", text2 ? text2 : "");
  copy_to(text, kLineMax + 1, out);
  return 0;
}

QAP_API int QapReplaceExtendedChar(char* text, const char* mark, int character, const char* clan) {
  if (!text || !mark) return 0;
  std::string t(text);
  bool english = (sys::user_lang_id() & 0x3FF) == 0x09;
  if (!replace_extended(t, mark, character, clan ? clan : "", english)) return 0;
  // Replacements never lengthen the text: "Tarvex" is shorter than its
  // mark, and a mark is at least one character.
  std::memcpy(text, t.c_str(), t.size() + 1);
  return 1;
}

// The code is matched with the bclan of the entries. An unknown code is no error: it is returned
// as its own description with 0. Failures give -1 without touching ErrorNr here.
QAP_API int QapMessageGetLangDesc(const char* code, char* description, QapData* ctx) {
  if (!ctx || !code) return -1;
  std::string contents, path;
  bool read_error = false;
  if (!read_map(ctx, &contents, &read_error, &path) || read_error) return -1;
  for (const LangEntry& e : map_entries(contents)) {
    if (e.bclan == code) {
      put(description, kOutMax, e.desc);
      return 0;
    }
  }
  put(description, kOutMax, code);
  return 0;
}

// Serves both directions: bclan to clan with an exact comparison, clan to bclan without regard to
// case. An unknown code returns 2 and leaves the output unchanged, apart from the codes for a map
// that can't be opened or read.
static int get_by(const char* code, char* out, std::size_t out_size, QapData* ctx, bool by_bclan) {
  if (!ctx || !code) return -1;
  std::string contents, path;
  bool read_error = false;
  if (!read_map(ctx, &contents, &read_error, &path))
    return fail(ctx, QAP_E_OPEN, path.c_str());
  if (read_error) return fail(ctx, QAP_E_READ, path.c_str());
  for (const LangEntry& e : map_entries(contents)) {
    if (by_bclan ? e.bclan == code : equal_nocase(e.clan, code)) {
      put(out, out_size, by_bclan ? e.clan : e.bclan);
      return 0;
    }
  }
  return 2;
}

// sizeof does not evaluate its operand, so a null ctx does no harm before get_by checks it.
QAP_API int QapMessageGetClan(const char* code, char* out, QapData* ctx) {
  return get_by(code, out, sizeof ctx->Clan, ctx, true);
}

QAP_API int QapMessageGetBClan(const char* code, char* out, QapData* ctx) {
  return get_by(code, out, sizeof ctx->BClan, ctx, false);
}

// The outputs are filled on failure too: when the map can't be read or lacks the user's language,
// they get the English defaults along with -1 and ErrorNr.
QAP_API int QapMessageSetLangDefault(char* clan, char* bclan, char* field4, char* field5,
                                     int* field6, QapData* ctx) {
  if (!ctx) return -1;
  unsigned id = sys::user_lang_id();
  char full[16], primary[8];
  // The id is split into sublanguage and primary language. 0x0409 gives 1 and 9, so the full key
  // is "0109" and the primary key "09".
  std::snprintf(full, sizeof full, "%02x%02x", (id >> 10) & 0x3F, id & 0x3FF);
  std::snprintf(primary, sizeof primary, "%02x", id & 0x3FF);
  std::string contents, path;
  bool read_error = false;
  const LangEntry* hit = nullptr;
  // Declared outside the block because hit points into it until the outputs are written.
  std::vector<LangEntry> entries;
  if (read_map(ctx, &contents, &read_error, &path) && !read_error) {
    entries = map_entries(contents);
    // The full key is tried against all entries before the primary one, so an entry for the exact
    // variant wins even when a general one stands earlier in the map.
    for (const char* key : {full, primary}) {
      for (const LangEntry& e : entries)
        if (equal_nocase(e.key, key)) {
          hit = &e;
          break;
        }
      if (hit) break;
    }
  }
  if (!hit) {
    put(clan, sizeof ctx->Clan, "EN");
    put(bclan, sizeof ctx->BClan, "2");
    put(field4, kOutMax, "");
    put(field5, kOutMax, "");
    if (field6) *field6 = 0;
    ctx->ErrorNr = QAP_E_NO_USER_LANG;
    return -1;
  }
  put(clan, sizeof ctx->Clan, hit->clan);
  put(bclan, sizeof ctx->BClan, hit->bclan);
  put(field4, kOutMax, hit->field4);
  put(field5, kOutMax, hit->field5);
  if (field6) *field6 = hit->field6;
  return 0;
}

// Callers count n up from 1 until the result is 1, the end of the list; -1 means the map could not
// be used. Languages count when their message file exists under <CdDir>\lang, and a clan listed
// twice counts once, with its first entry.
QAP_API int QapMessageGetLang(int n, char* clan, char* description, char* bclan, char* field4,
                              char* field5, int* field6, QapData* ctx) {
  if (!ctx) return -1;
  std::string contents, path;
  bool read_error = false;
  if (!read_map(ctx, &contents, &read_error, &path)) {
    ctx->ErrorNr = QAP_E_NO_MAP;
    return -1;
  }
  if (read_error) {
    ctx->ErrorNr = QAP_E_LANG_READ;
    return -1;
  }
  std::string seen;  // running list of "<code>:" entries
  std::string lang = lang_dir(field(ctx->CdDir, sizeof ctx->CdDir)) + sys::kSep;
  std::string product = field(ctx->ProductName, sizeof ctx->ProductName);
  int counted = 0;
  for (const LangEntry& e : map_entries(contents)) {
    if (!sys::file_exists(lang + product + "_" + e.clan + ".qlf")) continue;
    std::string mark = e.clan + ":";
    bool dup = false;
    // A hit counts only at the start of an entry. With "DEN:" in the list, the mark "EN:" is found
    // at position 1 behind a "D" and is not a duplicate.
    for (std::size_t p = seen.find(mark); p != std::string::npos; p = seen.find(mark, p + 1))
      if (p == 0 || seen[p - 1] == ':') dup = true;
    if (dup) continue;
    seen += mark;
    if (++counted != n) continue;
    put(clan, sizeof ctx->Clan, e.clan);
    put(description, kOutMax, e.desc);
    put(bclan, sizeof ctx->BClan, e.bclan);
    put(field4, kOutMax, e.field4);
    put(field5, kOutMax, e.field5);
    if (field6) *field6 = e.field6;
    return 0;
  }
  ctx->ErrorNr = 1;
  return 1;
}

// The buffer must hold 500 bytes. The text in the user's language is preferred to the English one;
// if neither exists, the error names the former.
QAP_API int QapInfoFilename(char* buffer, QapData* ctx) {
  if (!ctx || !buffer) return -1;
  std::string dir = lang_dir(setup_dir()) + sys::kSep;
  std::string path = dir + "AfterInstall_" + field(ctx->Clan, sizeof ctx->Clan) + ".txt";
  if (!sys::file_exists(path)) {
    std::string en = dir + "AfterInstall_EN.txt";
    if (!sys::file_exists(en)) return fail(ctx, QAP_E_OPEN, path.c_str());
    path = en;
  }
  copy_to(buffer, 500, path);
  return 0;
}

static std::string locale_file(const std::string& dir, const QapData* ctx) {
  return dir + sys::kSep + "xcs_locale" + field(ctx->QorRel, sizeof ctx->QorRel);
}

// With flag 0 the list holds the locales of factor 1, otherwise those of a greater factor, joined
// by colons.
QAP_API int QapReadLocales(char* list, int flag, QapData* ctx) {
  if (!ctx || !list) return -1;
  std::string path =
      locale_file(field(ctx->CdDir, sizeof ctx->CdDir) + sys::kSep + "vm", ctx);
  std::string contents;
  if (!read_file(path, &contents)) {
    // Fetched right after the failed read, before another system call can replace the last error.
    std::string why = sys::last_error_text();
    return fail(ctx, QAP_E_OPEN, path.c_str(), why.c_str(), true, QAP_E_OPEN);
  }
  std::string out;
  for_each_line(contents, kMapLineMax, [&](std::string_view line) {
    std::string name;
    int factor = 1;
    if (!parse_locale_line(line, &name, &factor) || name.empty()) return true;
    if ((flag == 0) != (factor == 1)) return true;
    // The separator is counted from the second name on. A name that doesn't fit is left out and
    // the walk goes on, so a shorter one further down can still be added.
    std::size_t need = out.size() + (out.empty() ? 0 : 1) + name.size();
    if (need > kLineMax) return true;  // the caller's list holds 1024 bytes
    if (!out.empty()) out += ':';
    out += name;
    return true;
  });
  copy_to(list, kLineMax + 1, out);
  return 0;
}

// The answer is 1 whenever nothing better is known: null arguments, no readable locale file or a
// locale not listed. The file on the media comes before the one under QorPath.
QAP_API int QapSearchForMultibyteFactor(const char* locale, QapData* ctx) {
  if (!ctx || !locale) return 1;
  std::string contents;
  if (!read_file(locale_file(field(ctx->CdDir, sizeof ctx->CdDir) + sys::kSep + "vm", ctx),
                 &contents) &&
      !read_file(locale_file(field(ctx->QorPath, sizeof ctx->QorPath) + sys::kSep + "lib", ctx),
                 &contents))
    return 1;
  int result = 1;
  for_each_line(contents, kMapLineMax, [&](std::string_view line) {
    std::string name;
    int factor = 1;
    if (parse_locale_line(line, &name, &factor) && name == locale) {
      result = factor;
      return false;
    }
    return true;
  });
  return result;
}

// Fetches <QorPath>/lib/install/mbfact from the target into LOCAL.
static bool fetch_mbfact(const std::string& local, QapData* ctx) {
  // With an empty QorPath the remote name would begin at the root directory of the target.
  if (text_of(ctx->QorPath).empty()) return false;
  return target::download_ascii(ctx, text_of(ctx->QorPath) + "/lib/install/mbfact", local);
}

// 0 stands for no result, whether the download, the read or the number conversion gave nothing.
QAP_API int QapRetrieveMultibyteFactorFromEnv(QapData* ctx) {
  if (!ctx) return 0;
  std::string local = field(ctx->TmpDir, sizeof ctx->TmpDir) + sys::kSep + "mbfact";
  // A copy left by an earlier run would otherwise be there to be mistaken for the new file.
  sys::remove_file(local);
  if (!fetch_mbfact(local, ctx)) return 0;
  std::string contents;
  bool ok = read_file(local, &contents);
  sys::remove_file(local);
  if (!ok) return 0;
  // Nine characters of the first line are enough for the factor and keep the value within the
  // range of int.
  std::string first = contents.substr(0, contents.find('\n')).substr(0, 9);
  return static_cast<int>(std::strtol(first.c_str(), nullptr, 10));
}
