// The database administration parameters: reading and adding records of
// the parameter file, sending the changes, starting an administration
// action and evaluating its results, and the two server configuration
// files the database dialogs edit (qor_vars and the storage parameter
// file), each fetched with a default copy kept on the server.
#include "qap_dba.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "qap_int.h"
#include "qap_local.h"
#include "qap_sys.h"
#include "qap_target.h"

namespace qap::dba {

namespace {

// The three bytes that would upset the record format: the field separator and both line end
// characters. The explicit length belongs to the view, which does not rely on a terminator.
bool has_break(std::string_view text) {
  return text.find_first_of(std::string_view("\x01\n\r", 3)) != std::string_view::npos;
}

}  // namespace

// The text fields of the record are views into LINE, so they are good only as long as the text
// behind it. *RECORD is written only when the whole line has parsed.
bool parse_record(std::string_view line, Record* record) {
  std::size_t lf = line.find('\n');
  if (lf != std::string_view::npos) line = line.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view fields[7];
  std::size_t n = 0, pos = 0;
  for (;;) {
    std::size_t sep = line.find(kSep, pos);
    // Tested before the store, which keeps the index inside the seven elements of the array. It
    // also means that a value cannot hold the separator itself.
    if (n == 7) return false;  // an eighth field
    fields[n++] = line.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
    if (sep == std::string_view::npos) break;
    pos = sep + 1;
  }
  // Writing | for the separator, "ora|0|0|1|0|NAME" has six fields and gives an empty value, while
  // "ora|0|0|1|NAME" has five and is rejected.
  if (n < 6) return false;
  Record r;
  r.type = fields[0];
  if (!parse_decimal(fields[1], false, &r.group) || !parse_decimal(fields[2], false, &r.subgroup) ||
      !parse_decimal(fields[3], false, &r.index) || !parse_decimal(fields[4], false, &r.subindex))
    return false;
  r.name = fields[5];
  if (n == 7) r.value = fields[6];
  *record = r;
  return true;
}

void scan(std::string_view contents, std::string_view type,
          const std::function<void(const Record&)>& fn, const std::function<void()>& pump) {
  for_each_line(contents, kLineMax, [&](std::string_view line) {
    Record r;
    if (parse_record(line, &r) && r.type == type) fn(r);
    // Called for lines of other types and for malformed ones too, so a long stretch without a
    // match does not hold up the pump.
    if (pump) pump();
    return true;
  });
}

bool find_value(std::string_view contents, std::string_view type, int32_t group, int32_t subgroup,
                int32_t index, int32_t subindex, std::string_view name, std::string* value,
                const std::function<void()>& pump) {
  bool found = false;
  value->clear();
  scan(
      contents, type,
      [&](const Record& r) {
        if (r.group == group && r.subgroup == subgroup && r.index == index &&
            r.subindex == subindex && r.name == name) {
          // The scan does not stop at a match, because changes are appended and not written in
          // place: the last matching record holds the current value. The text is copied, since the
          // view ends with the contents.
          value->assign(r.value);
          found = true;
        }
      },
      pump);
  return found;
}

int count_parameters(std::string_view contents, std::string_view type, int32_t group,
                     int32_t subgroup, const std::function<void()>& pump) {
  int count = 0;
  scan(
      contents, type,
      [&](const Record& r) {
        // Records are counted, not distinct indexes, so a second NAME record for the same index
        // counts again.
        if (r.group == group && r.subgroup == subgroup && r.subindex == 0 && equal_nocase(r.name, "NAME"))
          ++count;
      },
      pump);
  return count;
}

bool next_index(std::string_view contents, std::string_view type, int32_t group, int32_t subgroup,
                int32_t* index, const std::function<void()>& pump) {
  bool found = false;
  int32_t next = *index;
  scan(
      contents, type,
      [&](const Record& r) {
        // The first larger index in file order is taken, not the smallest: with records 3, 7, 5
        // and *INDEX 3 the result is 7. *INDEX itself must stay unchanged during the scan, since
        // each record is compared with it.
        if (!found && r.group == group && r.subgroup == subgroup && r.index > *index) {
          next = r.index;
          found = true;
        }
      },
      pump);
  if (found) *index = next;
  return found;
}

bool record_line(std::string_view type, int32_t group, int32_t subgroup, int32_t index,
                 int32_t subindex, std::string_view name, std::string_view value, std::string* full,
                 std::string* change) {
  // Checked before either output is touched, so a refused record leaves FULL and CHANGE as they
  // were.
  if (has_break(type) || has_break(name) || has_break(value)) return false;
  std::string nums;
  for (int32_t v : {group, subgroup, index, subindex}) nums += std::to_string(v) + kSep;
  // With | for the separator, type "ora", numbers 1, 0, 2, 0, name "NAME" and value "x" give the
  // full line "ora|1|0|2|0|NAME|x" and the change line "1|0|2|0|NAME|x".
  std::string tail = nums + std::string(name) + kSep + std::string(value) + "\n";
  if (full) *full = std::string(type) + kSep + tail;
  if (change) *change = tail;
  return true;
}

namespace {

// A decimal code of the server; anything else (or a value whose negation
// does not fit) reads as 0, as the server's own conversion would give.
int code_of(std::string_view text) {
  int32_t v = 0;
  // The callers negate the result, and the negation of INT32_MIN would overflow an int.
  if (!parse_decimal(text, true, &v) || v == INT32_MIN) return 0;
  return v;
}

}  // namespace

// After the pass the outcome is built in three stages: the message, the log records, then the
// error code. Each may overwrite error_nr and result, so the code has the last word, while the
// warnings pile up in that order.
Evaluation evaluate(std::string_view contents, std::string_view type, int action_type,
                    const std::function<void()>& pump) {
  // One pass collects the global records the evaluation asks for (the
  // later record of a name winning), so that a file of many log records
  // is read once, not once per record.
  std::string message, code;
  bool have_message = false, have_code = false;
  std::map<int32_t, std::string> log_records;
  scan(
      contents, type,
      [&](const Record& r) {
        // Global records have group, subgroup and sub-index 0. The index is left out of this test
        // because it numbers the log records.
        if (r.group || r.subgroup || r.subindex) return;
        if (r.index == 0 && r.name == "ERROR_MESSAGE") {
          message.assign(r.value);
          have_message = true;
        } else if (r.index == 0 && r.name == "ERROR_CODE") {
          code.assign(r.value);
          have_code = true;
        } else if (r.index >= 1 && r.name == "ERROR_LOG_RECORD") {
          // Keyed by index, so the loop below can take the records in number order even when the
          // file holds them in another one.
          log_records[r.index].assign(r.value);
        }
      },
      pump);
  Evaluation e;
  if (have_message && !message.empty()) {
    // A message that is a number stands for a message of its own: "45" gives message number -45
    // and a warning without text. Other text, such as "disk full", is passed on as the text of
    // warning -1311.
    int v = code_of(message);
    if (v != 0) {
      e.message_number = -v;
      e.warnings.push_back({-v, {}, false});
    } else {
      e.message_text = message;
      e.warnings.push_back({-1311, message, true});
    }
    e.error_nr = -1300;
    e.result = -1;
  }
  // k = 1, 2, ... as long as the record exists.
  for (int32_t k = 1;; ++k) {
    auto it = log_records.find(k);
    // The first gap ends the walk: with records 1, 2 and 4, record 4 is not reported.
    if (it == log_records.end()) break;
    // An empty record still counts as present and sets the error result below, but it adds no
    // warning and does not replace the last log record.
    if (!it->second.empty()) {
      e.log_record = it->second;
      e.warnings.push_back({-1311, it->second, true});
    }
    e.error_nr = -1300;
    e.result = -1;
    // Leaves before ++k could overflow.
    if (k == INT32_MAX) break;
  }
  // ERROR_CODE is looked at for these four action types only. For other types the message and the
  // log records alone decide the result.
  bool evaluated = action_type == 4 || action_type == 8 || action_type == 16 || action_type == 32;
  if (evaluated && have_code && !code.empty()) {
    int c = code_of(code);
    e.warnings.push_back({-c, {}, false});
    // A code of 5123 becomes ErrorNr -5123 with result -2, and 1300 becomes -1300 with result -1.
    // Any other code, say 42, is also logged as text and gets the ErrorNr of the action type:
    // -1301 for 4, -1303 for 32, -1302 for 8 and 16.
    if (c >= 5000 && c <= 5999) {
      e.error_nr = -c;
      e.result = -2;
    } else if (c == 1300) {
      e.error_nr = -1300;
      e.result = -1;
    } else {
      e.warnings.push_back({-1311, code, true});
      e.error_nr = action_type == 4 ? -1301 : action_type == 32 ? -1303 : -1302;
      e.result = -2;
    }
  }
  return e;
}

std::string database_dir(std::string_view db_type) {
  // substr cuts at the end of a short type, so "or" simply fails to match and nothing is read past
  // its end.
  auto starts = [&](std::string_view p) { return db_type.substr(0, p.size()) == p; };
  if (starts("ora")) return "ora";
  if (starts("msql")) return "msql";
  if (starts("inf")) return "informix";
  if (starts("db2")) return "db2";
  return {};
}

bool split_path(std::string_view path, std::string* dir, std::string* name) {
  std::size_t sep = path.find_last_of("/\\");
  // "/a/b.cfg" splits into "/a" and "b.cfg". Both kinds of slash count whatever the server's
  // system is, so the name never holds a separator.
  if (sep == std::string_view::npos || sep == 0) return false;
  std::string_view n = path.substr(sep + 1);
  if (n.empty() || n == "." || n == "..") return false;
  dir->assign(path.substr(0, sep));
  name->assign(n);
  return true;
}

}  // namespace qap::dba

// ---- the exported steps

using namespace qap;

namespace {

// A null of type const char*, which ends the list of texts in the QapLogfileWrite calls below.
const char* const kNone = nullptr;

std::string support_path(const QapData* ctx, const std::string& name) {
  return text_of(ctx->SupportDir) + sys::kSep + name;
}
std::string params_path(const QapData* ctx) { return support_path(ctx, "DbaGetParameters.dat"); }
// A path on the server, built with "/" whatever OSType says, unlike the local paths from
// support_path.
std::string adm_xml(const QapData* ctx) {
  return text_of(ctx->QorPath) + "/lib/install/" + text_of(ctx->DbType) + "_adm.xml";
}

// The parameter file's contents; empty when it cannot be read.
std::string read_params(const QapData* ctx) {
  std::string contents;
  if (!read_file(params_path(ctx), &contents)) contents.clear();
  return contents;
}

// Handed to the scans as their callback, so that local::serve runs after each line of a long
// parameter file.
void pump() { local::serve(); }

// Unlike fail, this neither logs nor records anything; it only sets ErrorNr and gives the -1 to
// return.
int failed(QapData* ctx, int error_nr) {
  ctx->ErrorNr = error_nr;
  return -1;
}

// Appends LINE to PATH: 0, or -1 with the ERROR line and ErrorNr the
// parameter file steps give.
int append_record(QapData* ctx, const std::string& path, const std::string& line) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return fail(ctx, -700, path.c_str(), sys::last_error_text().c_str());
  bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  if (!written) {
    // The reason is fetched before fclose, which could replace the last error with its own.
    std::string why = sys::last_error_text();
    std::fclose(f);
    QapLogfileWrite(QAP_ERROR, -702, ctx, path.c_str(), why.c_str(), kNone);
    // A failed write is logged as -702 but leaves ErrorNr at -1300, whereas a failed open (-700)
    // or close (-701) goes through fail and puts its own number there.
    return failed(ctx, -1300);
  }
  if (std::fclose(f) != 0) return fail(ctx, -701, path.c_str(), sys::last_error_text().c_str());
  return 0;
}

// dir and name locate the file on the server, and local is its copy in the support directory. The
// default_ fields are filled only when server_file is asked for the defaults.
struct ServerFile {
  std::string dir, name, local, default_dir, default_name;
};

// The server path of KIND split into its parts (with the defaults when
// asked): 0, or -1 with the ERROR line and ErrorNr -1300. -2 for an
// unknown kind (nothing written yet).
int server_file(QapData* ctx, const std::string& kind, bool defaults, ServerFile* f) {
  std::string path;
  int error;
  if (kind == "qor_vars") {
    path = ctx->OSType == 1 ? text_of(ctx->QorPath) + "\\lib\\qor_vars"
                            : text_of(ctx->QorPath) + "/lib/qor_vars";
    error = -1352;
  } else if (kind == "storage_param") {
    // The path of the storage file is itself a value in the parameter file, so that file must
    // already be in the support directory when this kind is asked for.
    std::string contents = read_params(ctx);
    if (!dba::find_value(contents, text_of(ctx->DbType), 0, 0, 0, 0, "STORAGE_FILE_NAME", &path,
                         pump) ||
        path.empty()) {
      QapLogfileWrite(QAP_ERROR, -1309, ctx, "STORAGE_FILE_NAME", kNone);
      return failed(ctx, -1300);
    }
    error = -1310;
  } else {
    return -2;
  }
  if (!dba::split_path(path, &f->dir, &f->name)) {
    QapLogfileWrite(QAP_ERROR, error, ctx, path.c_str(), kNone);
    return failed(ctx, -1300);
  }
  // The name comes from split_path, so it holds no separator and is neither "." nor "..", and the
  // copy stays inside the support directory.
  f->local = support_path(ctx, f->name);
  if (defaults) {
    f->default_dir = text_of(ctx->QorPath) + "/lib/install";
    // The option set is part of the name, so each set has a default of its own: "store.cfg" with
    // DbOptionSet 2 gives "store.cfg.default.2".
    f->default_name = f->name + ".default." + std::to_string(ctx->DbOptionSet);
  }
  return 0;
}

// Fetches the server file to its local copy: 0 or -1 (ErrorNr -1300).
int fetch(QapData* ctx, const ServerFile& f) {
  if (QapDirOrFilePresent(f.dir.c_str(), f.name.c_str(), ctx) != 1) return failed(ctx, -1300);
  if (QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                           text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), f.dir.c_str(),
                           f.name.c_str(), f.local.c_str(), 'A', ctx) != 0)
    return failed(ctx, -1300);
  return 0;
}

int get_config(const char* trace_name, QapData* ctx, const ServerFile& f, char* out) {
  QapDebug(QAP_DBG_ENTRY, __FILE__, __LINE__, trace_name, ctx);
  if (fetch(ctx, f) != 0) return -1;
  // The default is uploaded only when the server has none yet. Later calls therefore keep the
  // first one, even after the file itself has been edited.
  if (QapDirOrFilePresent(f.default_dir.c_str(), f.default_name.c_str(), ctx) != 1 &&
      !target::upload_ascii(ctx, f.local, f.default_dir, f.default_name, 0664))
    return failed(ctx, -1300);
  // The caller's buffer must hold 500 bytes; a longer path is cut to 499 and the terminator.
  if (out) copy_to(out, 500, f.local);
  return 0;
}

int unknown_kind(QapData* ctx, const std::string& kind, int error_nr) {
  QapLogfileWrite(QAP_ERROR, -1350, ctx, kind.c_str(), kNone);
  // Only a caller that also wants -1350 as ErrorNr gets the kind recorded: QapPutConfigFile does,
  // QapGetConfigFile only logs it.
  if (error_nr == -1350) set_error(-1350, kind.c_str(), ctx);
  return failed(ctx, error_nr);
}

}  // namespace

QAP_API int QapDbaFindValue(int group, int subgroup, int index, int subindex, const char* name,
                            char* value, QapData* ctx) {
  // Emptied before the first test, so each way of returning 2 leaves an empty string. A non-null
  // buffer must hold 1024 bytes.
  if (value) value[0] = '\0';
  if (!ctx || !name) return 2;
  std::string v;
  if (!dba::find_value(read_params(ctx), text_of(ctx->DbType), group, subgroup, index, subindex,
                       name, &v, pump))
    return 2;
  if (value) copy_to(value, 1024, v);
  return 0;
}

QAP_API int QapDbaCountParameter(int group, int subgroup, QapData* ctx) {
  if (!ctx) return 0;
  // The file is read afresh on each call, so values just appended are seen. An unreadable file
  // counts as 0 parameters.
  return dba::count_parameters(read_params(ctx), text_of(ctx->DbType), group, subgroup, pump);
}

QAP_API int QapDbaFindNextIndex(int group, int subgroup, int* index, QapData* ctx) {
  if (!ctx || !index) return 2;
  // The search works on a copy, so *INDEX changes only on success. A caller can pass each result
  // back in to walk through a group until 2 is returned.
  int32_t i = *index;
  if (!dba::next_index(read_params(ctx), text_of(ctx->DbType), group, subgroup, &i, pump)) return 2;
  *index = i;
  return 0;
}

QAP_API int QapDbaAddModifyValue(int group, int subgroup, int index, int subindex,
                                 const char* name, const char* value, int send, QapData* ctx) {
  if (!ctx) return -1;
  std::string full, change;
  std::string n = name ? name : "", v = value ? value : "";
  // Both lines are built and checked before anything is written, so a name or value with a
  // separator or line break leaves both files unchanged.
  if (!dba::record_line(text_of(ctx->DbType), group, subgroup, index, subindex, n, v, &full,
                        &change)) {
    QapLogfileWrite(QAP_ERROR, -1300, ctx, n.c_str(), kNone);
    return failed(ctx, -1300);
  }
  // A change is appended, never written over the old record, which works because find_value takes
  // the last match. The parameter file comes first; if the second append fails, it already holds
  // the new value.
  if (append_record(ctx, params_path(ctx), full) != 0) return -1;
  if (send && append_record(ctx, support_path(ctx, "DbaPutParameters.dat"), change) != 0) return -1;
  return 0;
}

QAP_API int QapDbaPutParameters(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapDbaPutParameters");
  std::string local = support_path(ctx, "DbaPutParameters.dat");
  std::string tmp = text_of(ctx->QorPath) + "/lib/install/vm/tmp";
  if (!target::upload_ascii(ctx, local, tmp, "DbaPutParameters.dat", 0664))
    return failed(ctx, -1300);
  // Removed only after the upload has succeeded, so a failed upload keeps the collected changes
  // for the next call. Once it is gone, QapDbaAddModifyValue starts a new change file.
  sys::remove_file(local);
  std::string args = tmp + "/DbaPutParameters.dat" + dba::kSep + adm_xml(ctx);
  if (QapRexecDLLEx2("DbaPutParameters", args.c_str(), 0, 0, 0, 1, "", "", ctx) < 0) {
    QapLogfileWrite(QAP_ERROR, -1300, ctx, "DbaPutParameters", kNone);
    return failed(ctx, -1300);
  }
  return 0;
}

QAP_API int QapDbaStartAction(int type, int* message_number, char* message_text, char* log_record,
                              QapData* ctx) {
  if (message_number) *message_number = 0;
  if (message_text) message_text[0] = '\0';
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapDbaStartAction");
  // Only type 16 needs the database's directory below lib. It is created when missing, and a type
  // for which database_dir gives no name skips the step.
  if (type == 16) {
    std::string name = dba::database_dir(text_of(ctx->DbType));
    if (!name.empty()) {
      std::string lib = text_of(ctx->QorPath) + "/lib";
      if (QapDirOrFilePresent(lib.c_str(), name.c_str(), ctx) != 1) {
        std::string path = lib + "/" + name;
        if (QapCreateDir(path.c_str(), 0775, ctx) != 0)
          return fail(ctx, -913, path.c_str());
      }
    }
  }
  std::string args = text_of(ctx->DbType) + dba::kSep + std::to_string(type) + dba::kSep +
                     adm_xml(ctx) + dba::kSep + text_of(ctx->Environment);
  // The remote call is given the parameter file as its output path, and the evaluation below reads
  // that same file. A negative result therefore returns first, before any contents are evaluated.
  std::string out = params_path(ctx);
  int r = QapRexecDLLEx2("DbaStartAction", args.c_str(), 0, 0, 0, 1, out.c_str(), "Install", ctx);
  if (r < 0) return r;
  dba::Evaluation e = dba::evaluate(read_params(ctx), text_of(ctx->DbType), type, pump);
  for (const dba::Warning& w : e.warnings) {
    if (w.has_text)
      QapLogfileWrite(QAP_WARNING, w.number, ctx, w.text.c_str(), kNone);
    else
      QapLogfileWrite(QAP_WARNING, w.number, ctx, kNone);
  }
  if (message_number) *message_number = e.message_number;
  if (message_text) copy_to(message_text, 1024, e.message_text);
  // Unlike the message text, the log record buffer is left alone when there is no record.
  if (log_record && !e.log_record.empty()) copy_to(log_record, 1024, e.log_record);
  // An action without errors leaves the ErrorNr of an earlier step in place.
  if (e.error_nr) ctx->ErrorNr = e.error_nr;
  return e.result;
}

QAP_API int QapGetConfigFile(const char* kind, char* path, QapData* ctx) {
  if (!ctx) return -1;
  std::string k = kind ? kind : "";
  ServerFile f;
  int r = server_file(ctx, k, true, &f);
  // server_file has logged nothing for an unknown kind, so the line is written here. For its other
  // failures it has already logged and set ErrorNr.
  if (r == -2) return unknown_kind(ctx, k, -1300);
  if (r != 0) return -1;
  return get_config(k == "qor_vars" ? "QapGetQORVarsFile started" : "QapDbaGetStorageFile started",
                    ctx, f, path);
}

QAP_API int QapGetConfigFileDefault(const char* kind, char* path, QapData* ctx) {
  if (!ctx) return -1;
  std::string k = kind ? kind : "";
  // All other kinds, unknown ones included, are left to QapGetConfigFile.
  if (k != "storage_param") return QapGetConfigFile(kind, path, ctx);
  QAP_TRACE(ctx, "QapDbaGetStorageFileDefault");
  ServerFile f;
  if (server_file(ctx, k, true, &f) != 0) return -1;
  if (fetch(ctx, f) != 0) return -1;
  if (!target::upload_ascii(ctx, f.local, f.dir, f.name, 0664)) return failed(ctx, -1300);
  if (path) copy_to(path, 500, f.local);
  return 0;
}

QAP_API int QapPutConfigFile(const char* kind, QapData* ctx) {
  if (!ctx) return -1;
  std::string k = kind ? kind : "";
  // Sends the local copy back under its server name. That copy must already be in the support
  // directory, as QapGetConfigFile leaves it; the default names play no part here.
  ServerFile f;
  int r = server_file(ctx, k, false, &f);
  if (r == -2) return unknown_kind(ctx, k, -1350);
  if (r != 0) return -1;
  if (k == "qor_vars")
    QAP_TRACE(ctx, "QapPutQORVarsFile");
  else
    QAP_TRACE(ctx, "QapDbaPutStorageFile");
  if (!target::upload_ascii(ctx, f.local, f.dir, f.name, 0664)) return failed(ctx, -1300);
  return 0;
}

QAP_API int QapRemoveQORVarsFile(QapData* ctx) {
  if (!ctx) return -1;
  std::string lib = ctx->OSType == 1 ? text_of(ctx->QorPath) + "\\lib" : text_of(ctx->QorPath) + "/lib";
  // A file that is not there counts as removed; only a failed delete gives -1.
  if (QapDirOrFilePresent(lib.c_str(), "qor_vars", ctx) == 1 &&
      QapDeleteFile(lib.c_str(), "qor_vars", ctx) != 0)
    return -1;
  return 0;
}

QAP_API int QapDbmsFileExist(const char* db_type, QapData* ctx) {
  if (!ctx || !db_type) return -1;
  // For "ora" this is "ora_adm6.2" when OSType is 3 and "ora_adm.exe" otherwise.
  std::string program = std::string(db_type) + (ctx->OSType == 3 ? "_adm6.2" : "_adm.exe");
  // The type names a file of the porting set directory, never a path.
  if (program.find_first_of("/\\") != std::string::npos) return -1;
  char dir[500] = "";
  if (QapGetCdVmPortDir(dir, ctx) != 0) return -1;
  if (!dir[0]) return failed(ctx, -900);
  return QapIsFile(local::join(dir, program).c_str()) ? 0 : -1;
}
