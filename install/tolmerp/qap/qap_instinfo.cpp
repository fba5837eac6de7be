// The install description file (see qap_instinfo.h): fixed-column lines of
// a 9-character key, a colon and columns of values, with blanks written as
// underscores on the media.
#include "qap_instinfo.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "qap_dba.h"
#include "qap_int.h"
#include "qap_sys.h"

namespace qap::instinfo {

namespace {

// The first limit is for lines that are searched for single values, the second for lines that load
// keeps and passes on to the server file.
constexpr std::size_t kReadLine = 254, kLoadLine = 1023;

// Columns AT..AT+WIDTH of LINE, shorter (or empty) where the line ends.
std::string_view field(std::string_view line, std::size_t at, std::size_t width) {
  // The test is needed because substr throws when the start lies beyond the end of the text.
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

// Matches a prefix only, so "*user" finds "*user____:" as well. A line shorter than the key does
// not match, and neither does a cleared line.
bool starts(std::string_view line, std::string_view key) {
  return line.substr(0, key.size()) == key;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string blanks(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c == '_') c = ' ';
  return t;
}
std::string first_line(std::string_view v) {
  return std::string(v.substr(0, v.find_first_of("\r\n")));
}

// Pads to three digits: 7 gives "update/install.007", and 0 gives "update/install.000".
std::string numbered(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "update/install.%03d", n);
  return name;
}

std::string media_path(const QapData* ctx, const std::string& rel) {
  std::string p = text_of(ctx->CdDir) + sys::kSep;
  for (char c : rel) p += c == '/' ? sys::kSep : c;
  return p;
}

// The number of the update file that PaccSel selects: the position of its
// first "T" among the first 50 characters, counted from 1 (0: none).
int selected_update(const QapData* ctx) {
  // A PaccSel of "FFT" gives 3 and so leads to update/install.003.
  for (int i = 0; i < 50 && ctx->PaccSel[i]; ++i)
    if (ctx->PaccSel[i] == 'T') return i + 1;
  return 0;
}

// Runs FN over the lines of CONTENTS cut to LIMIT; false when FN stops.
template <typename Fn>
bool each_line(const std::string& contents, std::size_t limit, Fn&& fn) {
  bool go = true;
  for_each_line(contents, limit, [&](std::string_view l) { return go = fn(l); });
  return go;
}

// Reads the system's last error, so it has to be called directly after the open that failed,
// before another call can replace that error.
int open_error(QapData* ctx, const std::string& path) {
  return fail(ctx, -700, path.c_str(), sys::last_error_text().c_str());
}

// The 12-character installation user name from User.
std::string padded_user(const QapData* ctx) {
  // Twelve columns and the terminator. The padded form can be compared directly with the 12
  // columns of a "*user" line.
  char out[13];
  std::string u = first_line(text_of(ctx->User));
  pad_with_underscores(u.c_str(), out);
  return out;
}

// Compares all 8 columns after the 10 characters of "*pacc____:", padding included. Lines cleared
// by an earlier step no longer count, and the callers rely on this.
bool any_pacc_with(const Lines& lines, std::string_view pacc) {
  for (const std::string& l : lines)
    if (starts(l, "*pacc") && field(l, 10, 8) == pacc) return true;
  return false;
}

// Writes TEXT into LINE at AT, the line extended with underscores first
// where it is shorter.
void put(std::string* line, std::size_t at, std::string_view text) {
  if (line->size() < at + text.size()) line->resize(at + text.size(), '_');
  line->replace(at, text.size(), text);
}

// The working package combination as 8 columns.
std::string pacc8(std::string_view pacc) {
  // Cuts to 8 characters and fills up with underscores, so "AB" becomes "AB______".
  std::string p(pacc.substr(0, 8));
  p.resize(8, '_');
  return p;
}

}  // namespace

// The returned function answers 1 with the contents, 0 when there is no such file, and -1 when
// reading failed. It keeps the ctx pointer, so ctx must outlive it. A directory of that name
// counts as no file.
Media disk_media(const QapData* ctx) {
  return [ctx](const std::string& rel, std::string* contents) {
    std::string p = media_path(ctx, rel);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return 0;
    bool error = false;
    if (!read_file(p, contents, &error)) return 0;
    return error ? -1 : 1;
  };
}

// Finds the line number n, counted from 1, that starts with key and cuts its values out by column.
// Widths include a terminator, so a width of 9 gives 8 characters. Returns 0 when found and 1 when
// there are fewer such lines; errors go through fail.
int read_value(const Media& media, int n, std::string_view key, int width, std::string* value,
               int width2, std::string* value2, QapData* ctx) {
  std::string contents;
  int got = media("install.info", &contents);
  bool update = got == 0;
  if (update) got = media("update/install.info", &contents);
  if (got == 0) {
    std::string p = media_path(ctx, "install.info");
    return fail(ctx, -700, p.c_str());
  }
  // On media that have only the update directory, "*pacc" lines are looked up in the numbered
  // files instead of install.info, and the value handed back is the number of the file, not text
  // from the line.
  bool pacc = update && key == "*pacc";
  int file = 1;
  if (pacc) {
    got = media(numbered(file), &contents);
    if (got == 0) return fail(ctx, -700, media_path(ctx, numbered(file)).c_str());
  }
  if (got < 0) return fail(ctx, -704, media_path(ctx, "install.info").c_str());
  int count = 0;
  std::string line;
  for (;;) {
    // The walk stops at the wanted line, so a walk that ran to its end means not found. The count
    // is kept from file to file: with two matches in file 001, n = 3 is the first match in file
    // 002.
    bool found = !each_line(contents, kReadLine, [&](std::string_view l) {
      if (!starts(l, key) || ++count < n) return true;
      line.assign(l);
      return false;
    });
    if (found) break;
    // Counting goes on over the numbered update files.
    // Numbered files go up to 999, the last that "%03d" names.
    if (pacc && n > count && file < 999) {
      got = media(numbered(file + 1), &contents);
      if (got < 0) return fail(ctx, -704, media_path(ctx, numbered(file + 1)).c_str());
      // A missing next file ends the search, so the numbering must have no gaps.
      if (got > 0) {
        ++file;
        continue;
      }
    }
    // Running out of lines is logged nowhere here, which lets a caller raise n until 1 comes back.
    ctx->ErrorNr = 1;
    return 1;
  }
  std::string v;
  if (width >= 1) {
    std::size_t w = static_cast<std::size_t>(width) - 1;
    if (pacc) {
      char num[16];
      std::snprintf(num, sizeof num, "%03d", file);
      v = std::string(num).substr(0, w);
    } else {
      // "*img_locale" has 11 characters instead of 9, so with its colon the value begins in column
      // 12.
      std::size_t at = key == "*img_locale" ? 12 : 10;
      std::string_view f = field(line, at, w);
      // Values from the update file keep their underscores; only those from the plain install.info
      // have them turned into blanks.
      v = rtrim(update ? std::string(f) : blanks(f));
    }
  }
  if (value) *value = v;
  if (width2 > 0 && value2) {
    // The second value follows the first: with a width of 9 the first takes columns 10 to 17 and
    // the second begins at 18. It stays empty when the line has nothing beyond the first.
    std::size_t rest = line.size() > 10 ? line.size() - 10 : 0;
    value2->clear();
    if (v.size() < rest && width >= 1)
      *value2 = rtrim(blanks(
          field(line, static_cast<std::size_t>(width) + 9, static_cast<std::size_t>(width2) - 1)));
  }
  return 0;
}

// Reads one description file into lines. For a demo run it first gathers the "*demotbls" values
// from install.info, then loads the numbered update file, whatever the update argument says, and
// puts those values at the end.
int load(const Media& media, bool demo, bool update, Lines* lines, QapData* ctx) {
  std::vector<std::string> demotbls;
  if (demo) {
    // The "*demotbls" values as the value reader gives them (width 1024),
    // in one pass over the file.
    std::string contents;
    int got = media("install.info", &contents);
    bool upd = got == 0;
    if (upd) got = media("update/install.info", &contents);
    if (got > 0)
      each_line(contents, kReadLine, [&](std::string_view l) {
        if (starts(l, "*demotbls")) {
          std::string_view f = field(l, 10, 1023);
          demotbls.push_back(rtrim(upd ? std::string(f) : blanks(f)));
        }
        return true;
      });
    update = true;
  }
  // Without a "T" in PaccSel the number is 0, so update/install.000 is asked for.
  std::string rel = update ? numbered(selected_update(ctx)) : "install.info";
  std::string contents;
  int got = media(rel, &contents);
  if (got == 0) return open_error(ctx, media_path(ctx, rel));
  if (got < 0) return fail(ctx, -704, media_path(ctx, rel).c_str());
  try {
    lines->clear();
    for_each_line(contents, kLoadLine, [&](std::string_view l) {
      lines->emplace_back(l);
      return true;
    });
    // The key and its colon take 10 characters, so the value starts in column 10 again, as in the
    // lines from the media.
    for (const std::string& v : demotbls) lines->push_back("*demotbls:" + v);
  } catch (const std::bad_alloc&) {
    std::string size = std::to_string(contents.size());
    QapLogfileWrite(QAP_ERROR, -903, ctx, size.c_str(), static_cast<const char*>(nullptr));
    ctx->ErrorNr = -901;
    return -1;
  }
  return 0;
}

// Replaces the media's "*pacc" lines by those QapGetPacc lists, and pairs each of these with every
// "line." entry. Two combinations and three lines add 2 + 6 = 8 entries. Old lines are emptied,
// not erased, and server_text leaves empty ones out.
int add_env_pacc_lines(Lines* lines, QapData* ctx) {
  for (std::string& l : *lines)
    if (starts(l, "*pacc")) l.clear();
  // The names are copies, because the lines appended below can move the strings in the vector and
  // leave views into them dangling.
  std::vector<std::string> names;
  for (const std::string& l : *lines)
    if (starts(l, "line.")) names.emplace_back(field(l, 10, 12));
  try {
    for (int n = 1;; ++n) {
      char comb[9] = "", desc[31] = "";
      int r = QapGetPacc(n, 1, comb, desc, ctx);
      if (r == 1) break;
      // A list that cannot be had is a failure, not an empty list.
      if (r != 0) {
        ctx->ErrorNr = -901;
        return -1;
      }
      char text[64];
      // The combination fills columns 10 to 17, the description 18 to 47, and the closing 1 stands
      // in column 48.
      std::snprintf(text, sizeof text, "*pacc____:%-8s%-30s1", comb, desc);
      lines->push_back(text);
      for (const std::string& name : names) {
        // Puts the name in columns 18 to 29, where filter looks for it.
        std::snprintf(text, sizeof text, "%s:%-8s%-12s", "*plcomb__", comb, name.c_str());
        lines->push_back(text);
      }
    }
  } catch (const std::bad_alloc&) {
    QapLogfileWrite(QAP_ERROR, -903, ctx, "0", static_cast<const char*>(nullptr));
    ctx->ErrorNr = -901;
    return -1;
  }
  return 0;
}

// Clears deselected "*pacc" lines, then the "*plcomb__" lines whose combination is gone, then the
// "line." entries that no remaining "*plcomb__" names. Each pass depends on what the one before
// cleared, so their order must stay.
void filter(Lines* lines, const QapData* ctx) {
  std::size_t k = 0;
  std::size_t sel = strnlen(ctx->PaccSel, sizeof ctx->PaccSel);
  for (std::string& l : *lines)
    if (starts(l, "*pacc")) {
      // The letters belong to the "*pacc" lines in file order: "TF" keeps the first and clears the
      // second. Only an "F" clears, so lines beyond the end of PaccSel are kept. The position
      // advances for cleared lines too.
      if (k < sel && ctx->PaccSel[k] == 'F') l.clear();
      ++k;
    }
  for (std::string& l : *lines)
    if (starts(l, "*plcomb__") && !any_pacc_with(*lines, field(l, 10, 8))) l.clear();
  for (std::string& l : *lines) {
    if (!starts(l, "line.")) continue;
    std::string_view name = field(l, 10, 12);
    bool kept = false;
    for (const std::string& p : *lines)
      if (starts(p, "*plcomb__") && field(p, 18, 12) == name) kept = true;
    if (!kept) l.clear();
  }
  for (std::string& l : *lines) {
    if (!starts(l, "*user")) continue;
    // The names below are compared with their padding, as the field is the full 12 columns wide.
    std::string_view user = field(l, 10, 12);
    if ((ctx->OSType == 3 && user == "tolm________") ||
        (ctx->OSType == 1 && (user == "kyt_________" || user == "root________")))
      l.clear();
  }
}

// Works on the 30 description columns, 13 to 42: underscores become blanks and runs of blanks
// inside the text shrink to one. "A__B" becomes "A B" with one more blank at the end, so the total
// length does not change.
void clean_descriptions(Lines* lines) {
  for (std::string& l : *lines) {
    // The line must reach column 42, since the loops index up to there without a further test.
    if (!starts(l, "*comp____:") || l.size() <= 42) continue;
    for (std::size_t i = 13; i <= 42; ++i)
      if (l[i] == '_') l[i] = ' ';
    auto rest_blank = [&](std::size_t from) {
      for (std::size_t j = from; j <= 42; ++j)
        if (l[j] != ' ') return false;
      return true;
    };
    // Removing a blank and inserting one at column 42 keeps the combination in column 43 in its
    // place. The rest_blank test ends the loop at the trailing blanks, which would otherwise be
    // shifted round without end.
    for (std::size_t i = 13; i <= 40; ++i)
      while (l[i] == ' ' && l[i + 1] == ' ' && !rest_blank(i + 1)) {
        l.erase(i + 1, 1);
        l.insert(42, 1, ' ');
      }
  }
}

// Puts in the company number and repairs combinations that no longer have a "*pacc" line. It
// returns the working combination, which server_text uses for the installation user, so it has to
// run after filter.
std::string fix_company_lines(Lines* lines, std::string_view demo_model, const QapData* ctx) {
  int number = 0;
  std::string model(demo_model);
  // If the lookup fails the number is 0, and the XXX marks stay in the lines.
  if (QapGetNoForMvxCompany(model.c_str(), &number, nullptr) != 0) number = 0;
  std::string pacc = "________";
  for (const std::string& l : *lines)
    if (starts(l, "*pacc")) {
      pacc = pacc8(field(l, 10, 8));
      break;
    }
  char num[16];
  std::snprintf(num, sizeof num, "%03d", number);
  for (std::string& l : *lines) {
    // The company number has three columns here, so with 1000 or more the "*comp" lines are left
    // entirely unchanged, their combination included.
    if (starts(l, "*comp") && number < 1000) {
      if (field(l, 10, 3) == "XXX" && number > 0) {
        l.replace(10, 3, num);
        // A second mark further right in the line gets the number too; with 7 both become "007".
        std::size_t next = l.find("XXX", 13);
        if (next != std::string::npos) l.replace(next, 3, num);
      }
      if (!any_pacc_with(*lines, field(l, 43, 8))) {
        char demo[9] = "";
        std::string status = text_of(ctx->IUStatus);
        // When a demo combination is found it replaces the working one for the rest of the walk,
        // so later lines and the returned value take it over as well.
        QapGetPaccForDemoCompany(status.c_str(), demo, nullptr);
        if (demo[0]) pacc = pacc8(demo);
        put(&l, 43, pacc);
      }
    } else if (starts(l, "*demmodel")) {
      // The number takes as many columns as it has digits (at least 3),
      // the rest of the line moving right.
      if (field(l, 10, 3) == "XXX" && number > 0) l.replace(10, 3, num);
    } else if (starts(l, "*user")) {
      // In a user line the combination starts in column 55: 10 for the key, 12 for the name, 3
      // digits and 30 for the description.
      if (!any_pacc_with(*lines, field(l, 55, 8))) put(&l, 55, pacc);
      std::string user = first_line(text_of(ctx->User));
      // Clears the installation user's line from the media; server_text then writes its own. An
      // empty name is excluded because it would match any user line.
      if (!user.empty() && starts(field(l, 10, 12), user.substr(0, 12))) l.clear();
    }
  }
  return pacc;
}

// Only a TolmVersion of 1 gets this line. The start of DbType decides, so any text beginning with
// "ora" gives "ora_"; a type that fits none of the four adds nothing.
void add_dbprefix(Lines* lines, const QapData* ctx) {
  if (ctx->TolmVersion != 1) return;
  std::string db = text_of(ctx->DbType);
  static constexpr struct {
    const char* start;
    const char* line;
  } kPrefixes[] = {{"ora", "*dbprefix:ora_"},
                   {"msql", "*dbprefix:msql"},
                   {"inf", "*dbprefix:inf_"},
                   {"db2", "*dbprefix:db2_"}};
  for (const auto& p : kPrefixes)
    if (starts(db, p.start)) {
      lines->push_back(p.line);
      return;
    }
}

namespace {
// Holds one source for the whole process, empty until it is set. Being a local static, it is built
// at the first call and does not depend on the order of static initialisation.
std::function<bool(std::string_view, std::string*)>& db_source() {
  static std::function<bool(std::string_view, std::string*)> source;
  return source;
}
}  // namespace

void set_db_parameter_source(std::function<bool(std::string_view, std::string*)> source) {
  db_source() = std::move(source);
}

// A global record of the database parameter file the administration
// steps fetched (QapDbaFindValue's lookup).
bool db_parameter(const QapData* ctx, std::string_view name, std::string* value) {
  // A source that has been set decides alone: if it answers false, the file is not consulted.
  // Setting an empty function brings the file lookup back.
  if (db_source()) return db_source()(name, value);
  std::string contents;
  if (!ctx || !read_file(text_of(ctx->SupportDir) + sys::kSep + "DbaGetParameters.dat", &contents))
    return false;
  return dba::find_value(contents, text_of(ctx->DbType), 0, 0, 0, 0, name, value);
}

// An unset variable gives an empty text; otherwise the first line is taken, cut to 44 characters.
std::string date_value() {
  std::string v;
  if (!get_env("QAP_INSTALL_DATE_VALUE", &v)) return {};
  return first_line(v).substr(0, 44);
}

// Builds the server file: the silent mark, the remaining lines, the installation user if no line
// names it, then the settings from ctx and the database parameters. Lines emptied by the earlier
// steps are dropped here.
std::string server_text(const Lines& lines, std::string_view pacc, const QapData* ctx) {
  std::string out;
  if (ctx->InstallMode == 2) out += "*silent:1\n";
  std::string user = padded_user(ctx);
  std::string p(first_line(pacc));
  std::string inst = "*user____:" + user + "000Installation user_____________" + p + "1\n";
  bool named = false;
  if (lines.empty()) {
    out += inst;
    named = true;
  }
  for (const std::string& raw : lines) {
    std::string l = first_line(raw);
    if (raw.empty() || raw[0] == '\0') continue;
    // On OSType 5 a line containing "root" is replaced as a whole by a qsecofr user line with the
    // working combination.
    if (ctx->OSType == 5 && l.find("root") != std::string::npos)
      l = "*user____:qsecofr_____000Qsecofr_______________________" + p + "1";
    if (starts(l, "*user") && starts(field(l, 10, 12), user)) named = true;
    out += l + "\n";
  }
  if (!named) out += inst;
  out += "*max_proc:" + std::to_string(ctx->NProc) + "\n";
  out += "*update__:" + std::to_string(ctx->ApplSetInstalled) + "\n";
  if (ctx->ApplSetInstalled != 0) {
    std::string st = text_of(ctx->IUStatus);
    // Written only when ApplSetInstalled is not 0: the two statuses named here give 0, any other
    // gives 1.
    out += std::string("*fullupd_:") +
           (st == "ERP_TOLM5_UPD" || st == "ERP_TOLM4_UPD" ? "0" : "1") + "\n";
  }
  out += "*langinst:" + first_line(text_of(ctx->Clan)) + "\n";
  out += "*langdefa:EN\n";
  std::string v;
  // The Unicode lines are written only if the database reports support; a parameter that cannot be
  // found just leaves its line out.
  if (db_parameter(ctx, "UNICODE_SUPPORTED", &v) && v == "TRUE") {
    if (db_parameter(ctx, "UNICODE_ENABLED", &v))
      out += std::string("*unicode_:") + (v == "TRUE" ? "1" : "0") + "\n";
    if (db_parameter(ctx, "ZERO_WIDTH_FACTOR", &v)) out += "*zerowidt:" + first_line(v) + "\n";
  }
  if (ctx->TolmVersion < 3) {
    out += "*date____:" + date_value() + "\n";
    out += "*qap_____:1\n";
  }
  return out;
}

// For example, TolmVersion 2 on OSType 1 goes to lib/install, while version 3, or any other
// OSType, goes to tmp/dictionary.
std::string upload_dir(const QapData* ctx) {
  std::string root = text_of(ctx->QorPath);
  if (ctx->TolmVersion == 3 || ctx->OSType != 1) return root + "/tmp/dictionary";
  return root + "/lib/install";
}

}  // namespace qap::instinfo

using namespace qap;
using namespace qap::instinfo;

// The widths are the sizes of the caller's buffers. Even with a width below 1, value must have
// room for one byte. The buffers are written only when the line was found.
QAP_API int QapReadInstallInfo(int n, const char* key, int width, char* value, int width2,
                               char* value2, QapData* ctx) {
  if (!ctx || !key) return -1;
  std::string v, v2;
  int r = read_value(disk_media(ctx), n, key, width, &v, width2, &v2, ctx);
  if (r != 0) return r;
  if (value) copy_to(value, static_cast<std::size_t>(width < 1 ? 1 : width), v);
  if (value2 && width2 > 0) copy_to(value2, static_cast<std::size_t>(width2), v2);
  return 0;
}

namespace qap::instinfo {

// Writes the server copy to <SupportDir>\install.info and uploads it.
int write_and_upload(const Lines& lines, std::string_view pacc, QapData* ctx) {
  std::string path = text_of(ctx->SupportDir) + sys::kSep + "install.info";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return open_error(ctx, path);
  std::string text = server_text(lines, pacc, ctx);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  if (!ok) {
    std::fclose(f);
    return fail(ctx, -704, path.c_str());
  }
  if (std::fclose(f) != 0) return fail(ctx, -701, path.c_str());
  // An empty QorPath counts as a failed transfer, because upload_dir would then name a directory
  // at the root.
  if (!ctx->QorPath[0] ||
      QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                         text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), path.c_str(),
                         upload_dir(ctx).c_str(), "install.info", 'A', 0664, ctx) != 0) {
    ctx->ErrorNr = -901;
    return -1;
  }
  return 0;
}

// The whole preparation over MEDIA (QapPrepareInstallInfo).
int prepare(const Media& media, int* tools, bool keep_all, bool demo, bool update,
            std::string_view demo_model, QapData* ctx) {
  Lines lines;
  if (load(media, demo, update, &lines, ctx) != 0) return -1;
  if (ctx->Maintenance == 1) {
    bool env = false;
    for (const std::string& l : lines)
      if (l.compare(0, 11, "*env_pacc:1") == 0) env = true;
    if (env && add_env_pacc_lines(&lines, ctx) != 0) return -1;
  }
  clean_descriptions(&lines);
  // A demo or update run, or one asked to keep everything, uses its lines without this selection.
  if (!keep_all && !demo && !update) filter(&lines, ctx);
  std::string pacc = fix_company_lines(&lines, demo_model, ctx);
  add_dbprefix(&lines, ctx);
  if (write_and_upload(lines, pacc, ctx) != 0) return -1;
  // Set only after a successful upload, so on failure the caller's value is unchanged. A
  // "line.0000" entry cleared by filter does not count.
  if (tools) {
    *tools = 0;
    for (const std::string& l : lines)
      if (l.compare(0, 9, "line.0000") == 0) *tools = 1;
  }
  return 0;
}

}  // namespace qap::instinfo

QAP_API int QapPrepareInstallInfo(int* tools, int keep_all, int demo, int update,
                                  const char* demo_model, QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapPrepareInstallInfo");
  // A null model becomes an empty text, since a string_view must not be made from a null pointer.
  return prepare(disk_media(ctx), tools, keep_all != 0, demo != 0, update != 0,
                 demo_model ? demo_model : "", ctx);
}
