// The data languages of the environment (lib/data_langs): the base
// language, the available ones and the further ones, with the current
// language and the replacement codes shown instead of a language's own.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_abort_quiet.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "al_user.h"

namespace {

// Parses the language list into one global table and answers lookups by index or code. Reading the
// file hands its text to the parser, which collects the entries locally and replaces the table
// only when the whole text is accepted. The table is ordered base, available, further, so index 0
// is the base language. Codes are kept in a normalised form of five characters, and lookups
// normalise their argument the same way. Before a successful load the counts are -1, which the
// range checks treat as an empty list.
struct DataLang {
  char replacement[6];
  char code[6];
  char status;
};
// Holds because the struct has only char members, 6 + 6 + 1 bytes, and so needs no padding.
static_assert(sizeof(DataLang) == 13);

struct Langs {
  DataLang list[AL_DATALANG_MAX];
  int count = -1;  // base and available languages
  int total = -1;  // all of them
  int current = -1;
};
Langs g;

const char kUnd[] = "und  ";

// Reads five characters of both codes without looking for a NUL, so both must be normalised or at
// least that long.
bool same_code(const char* a, const char* b) {
  for (int i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void set_error(AlDataLangError* error, bool fatal, const char* format, const char* a,
               const char* b = nullptr) {
  if (!error) return;
  error->fatal = fatal;
  if (b)
    std::snprintf(error->text, sizeof error->text, format, a, b);
  else
    std::snprintf(error->text, sizeof error->text, format, a);
}

}  // namespace

// Lower case before an underscore, upper case after it, padded with blanks to five characters:
// "EN_us" becomes "en_US" and "de" becomes "de" with three blanks. A null code gives five blanks.
// OUT needs 6 bytes.
void al_datalang_normalise(const char* code, char* out) {
  bool after = false;
  int n = 0;
  for (; code && code[n] && n < 5; ++n) {
    char c = code[n];
    if (c == '_') after = true;
    out[n] = static_cast<char>(after ? std::toupper(static_cast<unsigned char>(c))
                                     : std::tolower(static_cast<unsigned char>(c)));
  }
  for (; n < 5; ++n) out[n] = ' ';
  out[5] = '\0';
}

void al_data_langs_reset() { g = Langs(); }

int al_parse_data_langs(const char* text, size_t length, AlDataLangError* error) {
  DataLang base{}, avail[AL_DATALANG_MAX], further[AL_DATALANG_MAX];
  int n_avail = 0, n_further = 0, total = 0;
  bool have_base = false;
  int number = 0;
  size_t pos = 0;
  AlDataLangError skipped{};
  bool any_skipped = false;
  while (pos < length) {
    size_t end = pos;
    while (end < length && text[end] != '\n') ++end;
    std::string line(text + pos, end - pos);
    pos = end + 1;
    // Blank and comment lines count too, so the number in an error message is the line's place in
    // the text.
    ++number;
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (i >= line.size() || line[i] == '#') continue;
    // lllll:s
    size_t colon = line.find(':', i);
    // One to five characters, the colon and exactly one status character must make up the rest of
    // the line. For "  en_US:b", i is 2, the colon is at 7 and the size is 9. An embedded NUL is
    // refused, since the code is passed on as a C string.
    bool valid = colon != std::string::npos && colon > i && colon - i <= 5 &&
                 colon + 2 == line.size() && line.find('\0') == std::string::npos;
    for (size_t k = i; valid && k < colon; ++k) {
      unsigned char c = static_cast<unsigned char>(line[k]);
      if (!std::isalpha(c) && c != '_' && c != ' ') valid = false;
    }
    if (valid && line.find_first_not_of(' ', i) == colon) valid = false;  // blanks only
    if (!valid) {
      if (error) {
        error->fatal = true;
        std::snprintf(error->text, sizeof error->text,
                      "Invalid line in data_langs (format=lllll:s) line# %d:[%s]", number,
                      line.c_str());
      }
      return -1;
    }
    DataLang lang{};
    al_datalang_normalise(line.substr(i, colon - i).c_str(), lang.code);
    std::memset(lang.replacement, 0, sizeof lang.replacement);
    lang.status = line[colon + 1];
    if (std::strcmp(lang.code, kUnd) == 0) {
      set_error(error, true, "Data Language '%s' not allowed", lang.code);
      return -1;
    }
    // An unknown status drops only its own line: each one is logged, and the first is kept to be
    // returned as a non-fatal error.
    if (lang.status != 'b' && lang.status != 'a' && lang.status != '+' && lang.status != '-') {
      if (!any_skipped) {
        char status[2] = {lang.status, '\0'};
        set_error(&skipped, false, "Invalid status %s at language %s in data_langs", status,
                  lang.code);
        any_skipped = true;
      }
      char status_text[2] = {lang.status, '\0'};
      log_mesg(__FILE__, __LINE__, "user", 0, "Invalid status %s at language %s in data_langs",
               status_text, lang.code);
      continue;
    }
    auto known = [&](const char* code) {
      if (have_base && same_code(base.code, code)) return true;
      for (int k = 0; k < n_avail; ++k)
        if (same_code(avail[k].code, code)) return true;
      for (int k = 0; k < n_further; ++k)
        if (same_code(further[k].code, code)) return true;
      return false;
    };
    // Tested before the duplicate check, so a base language listed twice is reported as a second
    // base.
    if (lang.status == 'b' && have_base) {
      if (error) {
        error->fatal = true;
        std::snprintf(error->text, sizeof error->text,
                      "Multiple base data languages defined in data_langs");
      }
      return -1;
    }
    if (known(lang.code)) {
      set_error(error, true, "duplicate data language [%s]", lang.code);
      return -1;
    }
    // One limit for all three groups together, which keeps each local array and the final list
    // within bounds.
    if (total >= AL_DATALANG_MAX) {
      set_error(error, true, "Too many data languages in data_langs (at most %s)", "63");
      return -1;
    }
    ++total;
    if (lang.status == 'b') {
      base = lang;
      have_base = true;
    } else if (lang.status == 'a') {
      avail[n_avail++] = lang;
    } else {
      further[n_further++] = lang;
    }
  }
  if (!have_base) {
    if (error) {
      error->fatal = true;
      std::snprintf(error->text, sizeof error->text, "no base data language defined");
    }
    return -1;
  }
  // All checks have passed by now; a return with -1 above leaves the previous table in force.
  // Replacement codes set earlier are lost here.
  g = Langs();
  int k = 0;
  g.list[k++] = base;
  for (int i = 0; i < n_avail; ++i) g.list[k++] = avail[i];
  // With one base, two available and one further language, count is 3 and total is 4.
  g.count = k;
  for (int i = 0; i < n_further; ++i) g.list[k++] = further[i];
  g.total = k;
  g.current = 0;
  // A result of 0 can still carry a non-fatal error text about a skipped line.
  if (error) *error = any_skipped ? skipped : AlDataLangError{};
  return 0;
}

void al_read_data_langs() {
  STREAM* s = open_qor_file_mode("%s", "r", QOR_FILE_TENANT, "lib/data_langs");
  if (!s) {
    // A missing file is no error; the table just goes back to its unloaded state.
    g = Langs();
    return;
  }
  std::string text;
  char buffer[4096];
  for (long n; (n = sread(buffer, sizeof buffer, s)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > (1u << 20)) break;  // far more than 63 languages
  }
  sclose(s);
  AlDataLangError error{};
  if (al_parse_data_langs(text.data(), text.size(), &error) != 0) {
    log_mesg(__FILE__, __LINE__, "user", 0, "%s", error.text);
    al_platform_abort();
  }
}

// An iterator: start with *INDEX at 0 and call until the result is no longer 1. It gives 0 past
// the end and -1 when no list is loaded.
int data_lang_next(int* index, char* code_out, char* status_out) {
  if (g.total < 0) return -1;
  if (!index || *index < 0 || *index >= g.total) return 0;
  const DataLang& l = g.list[*index];
  if (code_out) std::memcpy(code_out, l.code, 6);
  if (status_out) *status_out = l.status;
  ++*index;
  return 1;
}

int data_lang_count() { return g.count; }
int data_lang_total() { return g.total; }
int data_lang_current() { return g.current; }
const char* data_lang_current_code() { return data_lang_code(g.current); }
const char* data_lang_base_code() { return data_lang_code(g.total > 0 ? 0 : -1); }

const char* data_lang_code(int index) {
  if (index == AL_DATALANG_UND) return kUnd;
  if (index < 0 || index >= g.total) return "<erroneous language index>";
  return g.list[index].code;
}

const char* data_lang_display_code(int index) {
  if (index >= 0 && index < g.total && g.list[index].replacement[0])
    return g.list[index].replacement;
  return data_lang_code(index);
}

void data_lang_set_replacement(int index, const char* code) {
  if (index < 0 || index >= g.total) return;
  // A null or empty code removes the replacement, so the display code is the language's own again.
  if (!code || !*code) {
    g.list[index].replacement[0] = '\0';
    return;
  }
  al_datalang_normalise(code, g.list[index].replacement);
}

int data_lang_index(const char* code) {
  if (!code) return -1;
  char normal[6];
  al_datalang_normalise(code, normal);
  if (std::strcmp(normal, kUnd) == 0) return AL_DATALANG_UND;
  for (int i = 0; i < g.total; ++i)
    if (same_code(g.list[i].code, normal)) return i;
  return -1;
}

// Accepts only languages of the list; otherwise it returns 0 and the current one stays.
int data_lang_select(const char* code) {
  int index = data_lang_index(code);
  if (index < 0 || index >= g.total) return 0;
  g.current = index;
  return 1;
}

// Unlike selection by code, this takes AL_DATALANG_UND as well; other indexes outside the list are
// ignored.
void data_lang_set_current(int index) {
  if (index == AL_DATALANG_UND || (index >= 0 && index < g.total)) g.current = index;
}
