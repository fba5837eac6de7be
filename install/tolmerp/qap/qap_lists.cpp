// The library-wide lists (see qap_lists.h) and their exports.
#include "qap_lists.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "qap_int.h"
#include "qap_vrc.h"

namespace qap::lists {

namespace {

// The flag, not the text, decides whether a selection counts; selected_key answers with an empty
// text while it is false.
struct Slot {
  bool set = false;
  std::string text;
};
Slot g_keys[2];

// One entry of g_ftp, found by its position. Positions skipped by a setter exist too, with empty
// texts and value 0.
struct FtpServer {
  std::string kind, host, user, text3, text4;
  int32_t value = 0;
};
std::vector<FtpServer> g_ftp;
std::vector<QapDBConfigData> g_db;
constexpr std::size_t kListTextMax = QAP_LIST_TEXT_MAX;

// Copies TEXT into a host buffer of kListTextMax bytes.
void copy_out(char* out, const std::string& text) {
  // A null OUT means the host does not want this text, which lets one getter serve callers that
  // ask for fewer fields.
  if (out) copy_to(out, kListTextMax, text);
}

// The ERROR line -2170 with two texts, both joined by a comma recorded.
int index_error(QapData* ctx, const std::string& a, const std::string& b) {
  QapLogfileWrite(QAP_ERROR, QAP_E_INDEX, ctx, a.c_str(), b.c_str(),
                  static_cast<const char*>(nullptr));
  // The log line takes the two texts separately, while the error stack keeps them as one: index -1
  // with host "srv" is recorded as "-1,srv".
  set_error(QAP_E_INDEX, (a + "," + b).c_str(), ctx);
  if (ctx) ctx->ErrorNr = QAP_E_INDEX;
  return -1;
}

int memory_error(QapData* ctx, const char* text) {
  return fail(ctx, QAP_E_MEMORY, text ? text : "");
}

std::string str(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

std::string selected_key(int slot) {
  if (slot < 0 || slot > 1 || !g_keys[slot].set) return {};
  return g_keys[slot].text;
}

// Swapping with an empty temporary releases the storage itself, where clear() could keep the
// capacity. The lists held by vrc go in the same call.
void free_all() {
  for (Slot& s : g_keys) {
    s.set = false;
    std::string().swap(s.text);
  }
  std::vector<FtpServer>().swap(g_ftp);
  std::vector<QapDBConfigData>().swap(g_db);
  vrc::free_vrcs();
  vrc::free_update_vrcs();
  vrc::free_demo_lists();
  vrc::free_headers();
  vrc::free_docs();
}

}  // namespace qap::lists

using namespace qap;
using namespace qap::lists;

QAP_API int QapSetSelectedKeys(int slot, const char* text, QapData* ctx) {
  if (slot < 0 || slot > 1) {
    std::string n = std::to_string(slot), t = str(text);
    QapLogfileWrite(QAP_ERROR, QAP_E_INDEX, ctx, n.c_str(), t.c_str(),
                    static_cast<const char*>(nullptr));
    set_error(QAP_E_INDEX, (n + "," + t).c_str(), ctx);
    if (ctx) ctx->ErrorNr = QAP_E_INDEX;
    return -1;
  }
  // An empty or null text keeps the earlier selection; only freeing clears it. The slot check
  // above comes first, so a bad slot fails even without a text.
  if (!text || !*text) return 0;
  try {
    // The assignment may throw, so the flag follows it: a slot that was unset stays unset when
    // memory runs out.
    g_keys[slot].text = text;
    g_keys[slot].set = true;
  } catch (const std::bad_alloc&) {
    std::string n = std::to_string(slot);
    QapLogfileWrite(QAP_ERROR, QAP_E_MEMORY, ctx, n.c_str(), text,
                    static_cast<const char*>(nullptr));
    set_error(QAP_E_MEMORY, (n + "," + text).c_str(), ctx);
    if (ctx) ctx->ErrorNr = QAP_E_MEMORY;
    return -1;
  }
  return 0;
}

// An unset slot or one outside 0 to 1 gives an empty text and still returns 0; -1 means a null
// buffer.
QAP_API int QapGetSelectedKeys(int slot, char* buffer, QapData* /*ctx*/) {
  if (!buffer) return -1;
  std::string t = selected_key(slot);
  std::memcpy(buffer, t.c_str(), t.size() + 1);
  return 0;
}

QAP_API int QapFreeSelectedKeys(QapData* /*ctx*/) {
  for (int i = 0; i < 2; ++i) {
    g_keys[i].set = false;
    std::string().swap(g_keys[i].text);
  }
  return 0;
}

// Merges into the entry at INDEX: null or empty texts leave the stored ones alone, so an entry can
// be filled over several calls. The list grows as needed: index 2 on an empty list creates entries
// 0 to 2.
QAP_API int QapSetFtpServerEx(int index, const char* kind, const char* host, const char* user,
                              const char* text3, const char* text4, int value, QapData* ctx) {
  if (index < 0) return index_error(ctx, std::to_string(index), str(host));
  const char* concerned = host && *host ? host : kind;
  try {
    if (g_ftp.size() < static_cast<std::size_t>(index) + 1) g_ftp.resize(index + 1);
    FtpServer& e = g_ftp[index];
    if (kind && *kind) e.kind = kind;
    if (host && *host) e.host = host;
    // VALUE belongs to the user and is stored only along with one; without a user the passed
    // number is ignored.
    if (user && *user) {
      e.user = user;
      e.value = value;
    }
    if (text3 && *text3) e.text3 = text3;
    if (text4 && *text4) e.text4 = text4;
  } catch (const std::bad_alloc&) {
    return memory_error(ctx, concerned);
  } catch (const std::length_error&) {
    // resize throws this instead of bad_alloc when the count exceeds what a vector can hold; the
    // host sees the same memory error for both.
    return memory_error(ctx, concerned);
  }
  return 0;
}

// The kind passed on is not empty, so this call also overwrites the kind of an existing entry with
// "FTP".
QAP_API int QapSetFtpServer(int index, const char* host, const char* user, const char* text3,
                            const char* text4, int value, QapData* ctx) {
  return QapSetFtpServerEx(index, "FTP", host, user, text3, text4, value, ctx);
}

QAP_API int QapGetFtpServerEx(int index, char* kind, char* host, char* user, char* text3,
                              char* text4, int* value, QapData* ctx) {
  if (index < 0 || static_cast<std::size_t>(index) >= g_ftp.size()) {
    // Here the host buffer is read, not written: its present content goes into the error text, at
    // most kListTextMax bytes of it.
    std::string n = std::to_string(index), h = host ? std::string(host, strnlen(host, kListTextMax)) : "";
    return index_error(ctx, n, h);
  }
  const FtpServer& e = g_ftp[index];
  copy_out(kind, e.kind);
  copy_out(host, e.host);
  copy_out(user, e.user);
  copy_out(text3, e.text3);
  copy_out(text4, e.text4);
  if (value) *value = e.value;
  return 0;
}

QAP_API int QapGetFtpServer(int index, char* host, char* user, char* text3, char* text4,
                            int* value, QapData* ctx) {
  return QapGetFtpServerEx(index, nullptr, host, user, text3, text4, value, ctx);
}

// Counts skipped positions as well: setting index 2 alone gives 3.
QAP_API int QapGetNumFtpServers() { return static_cast<int>(g_ftp.size()); }

QAP_API int QapFreeFtpServers(QapData* /*ctx*/) {
  std::vector<FtpServer>().swap(g_ftp);
  return 0;
}

// Unlike the FTP setter, this replaces the whole record: a null text empties its field.
QAP_API int QapSetDBConfigData(int a, int b, int c, int d, int e, int f, const char* g,
                               const char* h, const char* i, const char* j, int index,
                               QapData* ctx) {
  if (index < 0) return index_error(ctx, std::to_string(index), "DBConfigData");
  try {
    if (g_db.size() < static_cast<std::size_t>(index) + 1) g_db.resize(index + 1, QapDBConfigData{});
  } catch (const std::exception&) {
    return memory_error(ctx, "DBConfigData");
  }
  // Taken only after the resize, which may move the records and would leave an earlier reference
  // dangling.
  QapDBConfigData& r = g_db[index];
  copy_to(r.TextI, str(i));
  copy_to(r.TextJ, str(j));
  r.ValueF = f;
  copy_to(r.TextH, str(h));
  copy_to(r.TextG, str(g));
  r.ValueE = e;
  r.ValueD = d;
  r.ByteC = c;
  r.ByteA = a;
  r.ByteB = b;
  return 0;
}

QAP_API int QapGetDBConfigData(int index, QapData* ctx, QapDBConfigData* record) {
  // An empty list is no error: 0 comes back for whatever index, with RECORD untouched. Once one
  // record exists, index 1 fails with QAP_E_INDEX.
  if (g_db.empty()) return 0;
  if (index < 0 || static_cast<std::size_t>(index) >= g_db.size()) {
    std::string n = std::to_string(index);
    return index_error(ctx, n, "DBConfigData");
  }
  if (record) *record = g_db[index];
  return 0;
}

QAP_API int QapFreeDBConfigData(QapData* /*ctx*/) {
  std::vector<QapDBConfigData>().swap(g_db);
  return 0;
}
