// The install context's defaults, the library-wide state beside it (the
// error stack, the setup directory, the local computer name) and the small
// file helpers the steps share.
#include <cstdio>
#include <cstring>
#include <string>

#include "al_alloc.h"
#include "qap_int.h"
#include "qap_lists.h"
#include "qap_sys.h"

// QAP_STR expands its argument before QAP_STR2 quotes it, so the tag ends in the line number and
// not in the word __LINE__.
#define QAP_STR2(x) #x
#define QAP_STR(x) QAP_STR2(x)
#define QAP_TAG __FILE__ "@" QAP_STR(__LINE__)

namespace qap {
namespace {

struct ErrorEntry {
  int number;
  int length;
  char* text;
};

// One entry per recorded number, in order of first recording. g_error_count entries are in use and
// g_error_capacity are allocated; the table and its texts come from the mal_ allocator, so
// free_errors must release both.
ErrorEntry* g_errors = nullptr;
int g_error_count = 0;
int g_error_capacity = 0;

std::string g_setup_dir;
std::string g_computer;
bool g_have_computer = false;

// The view need not end in a null byte, so the terminator is added here. The caller owns the block
// and releases it with mal_free; null means that the allocation failed.
char* dup_text(std::string_view text) {
  char* p = static_cast<char*>(
      mal_malloc(static_cast<long>(text.size() + 1), QAP_TAG, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!p) return nullptr;
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

}  // namespace

int set_error(int number, const char* text, QapData* ctx) {
  if (!text || !*text) return 0;
  // Recorded texts are shown and logged by the host: no secret in them.
  std::string masked(text);
  // Masking runs before the cut to kErrTextMax, so it sees the whole text and not one in which the
  // limit has split a secret.
  mask_secrets(masked, ctx);
  std::string_view t(masked);
  if (t.size() > kErrTextMax) t = t.substr(0, kErrTextMax);
  for (int i = 0; i < g_error_count; ++i) {
    if (g_errors[i].number != number) continue;
    // The new copy is made before the old text is freed, so the entry never points at released
    // memory.
    char* copy = dup_text(t);
    if (!copy) break;
    mal_free(g_errors[i].text, QAP_TAG);
    g_errors[i].text = copy;
    g_errors[i].length = static_cast<int>(t.size());
    return 0;
  }
  bool ok = true;
  if (ok && g_error_count == g_error_capacity) {
    // Capacity runs 16, 32, 64 and so on. The new pointer is kept apart until it is known to be
    // good, so a failed realloc leaves the table and its entries in place.
    int cap = g_error_capacity ? g_error_capacity * 2 : 16;
    void* grown = mal_realloc(g_errors, static_cast<long>(cap * sizeof(ErrorEntry)), QAP_TAG);
    if (grown) {
      g_errors = static_cast<ErrorEntry*>(grown);
      g_error_capacity = cap;
    } else {
      ok = false;
    }
  }
  char* copy = ok ? dup_text(t) : nullptr;
  if (!copy) {
    // Out of memory: the number itself becomes the text of -2171.
    char num[16];
    std::snprintf(num, sizeof num, "%d", number);
    QapLogfileWrite(QAP_ERROR, QAP_E_MEMORY, ctx, num, static_cast<const char*>(nullptr));
    // The check on the number ends the recursion: a failure while recording QAP_E_MEMORY itself
    // does not try to record it again.
    if (number != QAP_E_MEMORY) set_error(QAP_E_MEMORY, num, ctx);
    if (ctx) ctx->ErrorNr = QAP_E_MEMORY;
    return -1;
  }
  g_errors[g_error_count++] = {number, static_cast<int>(t.size()), copy};
  return 0;
}

// The pointer belongs to the table. It is good until the same number is recorded again or
// free_errors runs.
const char* find_error(int number) {
  for (int i = 0; i < g_error_count; ++i)
    if (g_errors[i].number == number) return g_errors[i].text;
  return nullptr;
}

int error_count() { return g_error_count; }

void free_errors() {
  for (int i = 0; i < g_error_count; ++i) mal_free(g_errors[i].text, QAP_TAG);
  mal_free(g_errors, QAP_TAG);
  g_errors = nullptr;
  g_error_count = g_error_capacity = 0;
}

int fail(QapData* ctx, int number, const char* text1, const char* text2, bool record,
         int result) {
  QapLogfileWrite(QAP_ERROR, number, ctx, text1, text2, static_cast<const char*>(nullptr));
  if (record && text1) set_error(number, text1, ctx);
  // Set last, so NUMBER replaces the QAP_E_MEMORY that set_error may have left in ErrorNr.
  if (ctx) ctx->ErrorNr = number;
  return result;
}

// SIZE is the whole buffer with its terminator: size 5 and "abcdefg" store "abcd". A size of 0
// writes nothing.
void copy_to(char* dst, std::size_t size, std::string_view text) {
  if (!size) return;
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

// The result only tells whether the file could be opened. After a read error it is still true, OUT
// holds what was read so far and *READ_ERROR is set; when the open fails, OUT keeps its old
// contents.
bool read_file(const std::string& path, std::string* out, bool* read_error) {
  if (read_error) *read_error = false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  if (std::ferror(f) && read_error) *read_error = true;
  std::fclose(f);
  return true;
}

bool append_file(const std::string& path, std::string_view text) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may reach the disk only at the close, so a failed fclose counts as a failed
  // write.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool get_env(const char* name, std::string* value) { return sys::get_env(name, value); }

const std::string& setup_dir() { return g_setup_dir; }

}  // namespace qap

using namespace qap;

QAP_API int QapInitQapData(QapData* /*ctx*/) {
  free_errors();
  lists::free_all();
  sys::abort_reset(false);
  return 0;
}

QAP_API int QapFreeQapData(QapData* ctx) {
  if (!ctx) return 0;
  free_errors();
  lists::free_all();
  clear_secrets();
  sys::abort_reset(true);
  return 0;
}

QAP_API int QapInitInstInfo(QapData* ctx) {
  if (!ctx) return -1;
  // What the host keeps across runs survives the reset.
  int32_t appl_set = ctx->ApplSet;
  char global[sizeof ctx->GlobalPath];
  char kept[sizeof ctx->Reserved160];
  std::memcpy(global, ctx->GlobalPath, sizeof global);
  std::memcpy(kept, ctx->Reserved160, sizeof kept);
  // Everything becomes 0 here, so the kept fields must be saved before this line, and the fields
  // whose default is not 0 must be set after it.
  std::memset(ctx, 0, sizeof *ctx);
  ctx->ApplSet = appl_set;
  std::memcpy(ctx->GlobalPath, global, sizeof global);
  std::memcpy(ctx->Reserved160, kept, sizeof kept);
  ctx->SecureFtpRexec = 1;
  ctx->Location = -1;
  ctx->NProc = 1;
  ctx->PreRegerApps = -1;
  ctx->TolmVersion = -1;
  ctx->PreRegerPortingSet = -1;
  ctx->SetupType = -1;
  ctx->ASMLogin.Location = -1;
  ctx->ASMLogin.SecureFtpRexec = 1;
  return 0;
}

QAP_API int QapGetError(int number, char* buffer, QapData* /*ctx*/) {
  const char* text = find_error(number);
  // The buffer must hold kErrTextMax + 1 bytes. For an unknown number it is left as it was, and
  // the result is 0 either way.
  if (text && buffer) std::memcpy(buffer, text, std::strlen(text) + 1);
  return 0;
}

QAP_API int QapFreeErrors(QapData* /*ctx*/) {
  free_errors();
  return 0;
}

namespace {
// The first non-empty path wins and later calls just return it. One trailing separator is dropped,
// so "/cd/setup/" is kept as "/cd/setup", while a lone "/" stays.
const char* set_setup_dir(const char* path) {
  if (g_setup_dir.empty() && path && *path) {
    std::string p(path);
    if (p.size() > 499) p.resize(499);
    if (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    g_setup_dir = p;
  }
  return g_setup_dir.c_str();
}
}  // namespace

QAP_API const char* QapSetupDir(const char* path) { return set_setup_dir(path); }
QAP_API const char* QapSetSetupDir(const char* path) { return set_setup_dir(path); }

// Gives 1 for the local name, 0 for another one and -1 when the computer name cannot be read. The
// flag is set only on success, so a failed lookup is tried again at the next call.
QAP_API int QapIsLocalHost(const char* name, QapData* ctx) {
  if (!g_have_computer) {
    unsigned long error = 0;
    if (!sys::computer_name(&g_computer, &error)) {
      char num[16];
      std::snprintf(num, sizeof num, "%lu", error);
      QapLogfileWrite(QAP_ERROR, QAP_E_COMPUTERNAME, ctx, num, static_cast<const char*>(nullptr));
      return -1;
    }
    g_have_computer = true;
  }
  if (!name) return 0;
  std::string_view a(name), b(g_computer);
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded, 'A' (65) to 'a' (97). "SRV1" equals "srv1", but
    // "srv1.example" already fails the length test above.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return 0;
  }
  return 1;
}
