// The two demo company lists: modelling demo companies with the company
// their data goes into, and demo companies with their package combination.
// Both are kept in the client info file and looked up by the preparation
// of the install description file.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qap_int.h"
#include "qap_vrc.h"

namespace qap::vrc {

namespace {

// Both limits count characters without the terminator. The getters copy with one more, so callers
// need buffers of 50 bytes for a name and 9 for a package combination.
constexpr std::size_t kNameMax = 49;
constexpr std::size_t kPaccMax = 8;

struct MvxComp {
  std::string name;
  int32_t number = 0;
};
struct DemoComp {
  std::string name, pacc;
};

std::vector<MvxComp> g_mvx;
// The count given by the last numMvxComps line read. It serves as the bound for the indexes that
// follow and is independent of the real size of g_mvx.
int64_t g_mvx_announced = 0;
std::vector<DemoComp> g_demo;
int64_t g_demo_announced = 0;

std::string str(const char* s) { return s ? std::string(s) : std::string(); }
// Cuts at the first line end, so that a name holding one cannot start a further line in the info
// file.
std::string_view line_of(std::string_view v) { return v.substr(0, v.find_first_of("\r\n")); }

// The ERROR line -2170 with the index and TEXT, both joined by a comma
// recorded.
int index_error(QapData* ctx, int index, const std::string& text) {
  std::string n = std::to_string(index);
  QapLogfileWrite(QAP_ERROR, QAP_E_INDEX, ctx, n.c_str(), text.c_str(),
                  static_cast<const char*>(nullptr));
  // Index -1 with text "12" is recorded as "-1,12".
  set_error(QAP_E_INDEX, (n + "," + text).c_str(), ctx);
  if (ctx) ctx->ErrorNr = QAP_E_INDEX;
  return -1;
}

// Grows LIST so that INDEX is inside it; false when that is beyond the
// bound or memory ran out (the list keeps its entries).
template <typename T>
bool grow(std::vector<T>& list, int index) {
  // The cast needs an index of 0 or more, which both setters check first. The list never shrinks
  // here.
  if (static_cast<std::size_t>(index) < list.size()) return true;
  if (index >= kMaxEntries) return false;
  try {
    // Slots between the old end and INDEX are filled with blank entries: setting index 3 in an
    // empty list also creates 0, 1 and 2 with empty names.
    list.resize(static_cast<std::size_t>(index) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Splits VALUE at ":" into two non-empty trimmed parts.
bool split_pair(std::string_view value, std::string_view* a, std::string_view* b) {
  value = trim(value);
  // The first colon splits, so a further one stays in the second part. " Demo A : 100 " gives
  // "Demo A" and "100"; both are views into VALUE.
  std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  *a = trim(value.substr(0, colon));
  *b = trim(value.substr(colon + 1));
  return !a->empty() && !b->empty();
}

int64_t announced(std::string_view value) {
  int32_t n = 0;
  // A count that is no decimal number reads as 0.
  return parse_decimal(trim(value), true, &n) ? n : 0;
}

}  // namespace

int read_mvx_comps(std::string_view key, std::string_view value, QapData* ctx) {
  // This line has to come before the entries, as write_mvx_comps puts it, because its count is
  // what index_in_key gets as the bound below.
  if (key.find("numMvxComps") != std::string_view::npos) g_mvx_announced = announced(value);
  // Keys of other settings give 0, so the reader can be handed every line of the info file.
  if (key.find("szMvxComps") == std::string_view::npos) return 0;
  int64_t i = index_in_key(key, "szMvxComps", g_mvx_announced);
  if (i < 0) return 0;
  std::string_view name, number;
  int32_t n = 0;
  // Here the part after the colon must also be a number. A bad line is logged as -1811 and sets
  // ErrorNr, but it is not recorded in the error table.
  if (!split_pair(value, &name, &number) || !parse_decimal(number, true, &n)) {
    std::string v(value);
    return fail(ctx, -1811, v.c_str(), nullptr, false);
  }
  std::string nm(name.substr(0, kNameMax));
  return QapSetMvxComp(static_cast<int>(i), nm.c_str(), n, ctx) == 0 ? 0 : -1;
}

// Works like read_mvx_comps with a count of its own, except that the second part is plain text,
// cut to 8 characters and not parsed.
int read_demo_comps(std::string_view key, std::string_view value, QapData* ctx) {
  if (key.find("numDemoComps") != std::string_view::npos) g_demo_announced = announced(value);
  if (key.find("szDemoComps") == std::string_view::npos) return 0;
  int64_t i = index_in_key(key, "szDemoComps", g_demo_announced);
  if (i < 0) return 0;
  std::string_view name, pacc;
  if (!split_pair(value, &name, &pacc)) {
    std::string v(value);
    return fail(ctx, -1808, v.c_str(), nullptr, false);
  }
  std::string nm(name.substr(0, kNameMax)), pc(pacc.substr(0, kPaccMax));
  return QapSetDemoComp(static_cast<int>(i), nm.c_str(), pc.c_str(), ctx) == 0 ? 0 : -1;
}

// Writes the form read_mvx_comps takes back, for example "numMvxComps=1" and then
// "szMvxComps[0]=Demo A:100". An empty list writes nothing, not even a count of 0.
void write_mvx_comps(std::string* out) {
  if (g_mvx.empty()) return;
  *out += "numMvxComps=" + std::to_string(g_mvx.size()) + "\n";
  for (std::size_t i = 0; i < g_mvx.size(); ++i) {
    *out += "szMvxComps[" + std::to_string(i) + "]=";
    *out += line_of(g_mvx[i].name);
    *out += ":" + std::to_string(g_mvx[i].number) + "\n";
  }
}

void write_demo_comps(std::string* out) {
  if (g_demo.empty()) return;
  *out += "numDemoComps=" + std::to_string(g_demo.size()) + "\n";
  for (std::size_t i = 0; i < g_demo.size(); ++i) {
    *out += "szDemoComps[" + std::to_string(i) + "]=";
    *out += line_of(g_demo[i].name);
    *out += ":";
    *out += line_of(g_demo[i].pacc);
    *out += "\n";
  }
}

void free_demo_lists() {
  // Swapping with an empty temporary gives the memory back, which clear() need not do.
  std::vector<MvxComp>().swap(g_mvx);
  std::vector<DemoComp>().swap(g_demo);
  g_mvx_announced = g_demo_announced = 0;
}

}  // namespace qap::vrc

using namespace qap;
using namespace qap::vrc;

QAP_API int QapSetMvxComp(int index, const char* name, int number, QapData* ctx) {
  if (index < 0) return index_error(ctx, index, std::to_string(number));
  // An index at or above kMaxEntries is reported like exhausted memory, as QAP_E_MEMORY with the
  // number as its text.
  if (!grow(g_mvx, index)) return fail(ctx, QAP_E_MEMORY, std::to_string(number).c_str());
  g_mvx[index].name = str(name).substr(0, kNameMax);
  g_mvx[index].number = number;
  return 0;
}

QAP_API int QapGetMvxComp(int index, char* name, int* number, QapData* ctx) {
  // For a bad index the value in *NUMBER goes into the error text, so the caller must have set it
  // before the call.
  if (index < 0 || static_cast<std::size_t>(index) >= g_mvx.size())
    return index_error(ctx, index, std::to_string(number ? *number : 0));
  if (name) copy_to(name, kNameMax + 1, g_mvx[index].name);
  if (number) *number = g_mvx[index].number;
  return 0;
}

QAP_API int QapGetMvxCompsFromFile(const char* path, QapData* ctx) {
  return read_info_file(path, read_mvx_comps, ctx);
}

// The first entry with exactly this name decides. When there is none the result is 2 and *NUMBER
// stays as it was.
QAP_API int QapGetNoForMvxCompany(const char* name, int* number, QapData*) {
  std::string n = str(name);
  for (const MvxComp& c : g_mvx)
    if (c.name == n) {
      if (number) *number = c.number;
      return 0;
    }
  return 2;
}

QAP_API int QapSetNoForMvxCompany(const char* name, int number, QapData* ctx) {
  // Cut the same way as on storing, so that a long name finds the entry it was saved under.
  std::string n = str(name).substr(0, kNameMax);
  int result = 0;
  bool found = false;
  for (std::size_t i = 0; i < g_mvx.size(); ++i)
    if (g_mvx[i].name == n) {
      found = true;
      // The loop goes on after a match, so each entry of that name gets the number, and the result
      // is that of the last one set.
      result = QapSetMvxComp(static_cast<int>(i), n.c_str(), number, ctx);
    }
  // The index one past the end makes QapSetMvxComp append a new entry.
  if (!found) result = QapSetMvxComp(static_cast<int>(g_mvx.size()), n.c_str(), number, ctx);
  return result;
}

QAP_API int QapGetNumMvxComps() { return static_cast<int>(g_mvx.size()); }

QAP_API int QapFreeMvxComps(QapData*) {
  std::vector<MvxComp>().swap(g_mvx);
  g_mvx_announced = 0;
  return 0;
}

QAP_API int QapRemoveMvxComp(int index, QapData*) {
  // The entries behind the removed one move down by one, so indexes a caller has kept no longer
  // fit. An index outside the list is ignored.
  if (index >= 0 && static_cast<std::size_t>(index) < g_mvx.size())
    g_mvx.erase(g_mvx.begin() + index);
  return 0;
}

QAP_API int QapSetDemoComp(int index, const char* name, const char* pacc, QapData* ctx) {
  if (index < 0) return index_error(ctx, index, str(pacc));
  if (!grow(g_demo, index)) return fail(ctx, QAP_E_MEMORY, str(pacc).c_str());
  // A null name or package combination is stored as an empty string.
  g_demo[index].name = str(name).substr(0, kNameMax);
  g_demo[index].pacc = str(pacc).substr(0, kPaccMax);
  return 0;
}

QAP_API int QapGetDemoComp(int index, char* name, char* pacc, QapData* ctx) {
  // In the error text at most 8 characters of the caller's buffer are read, so it need not be
  // terminated within them.
  if (index < 0 || static_cast<std::size_t>(index) >= g_demo.size())
    return index_error(ctx, index, pacc ? std::string(pacc, strnlen(pacc, kPaccMax)) : "");
  if (name) copy_to(name, kNameMax + 1, g_demo[index].name);
  if (pacc) copy_to(pacc, kPaccMax + 1, g_demo[index].pacc);
  return 0;
}

QAP_API int QapGetDemoCompsFromFile(const char* path, QapData* ctx) {
  return read_info_file(path, read_demo_comps, ctx);
}

QAP_API int QapGetPaccForDemoCompany(const char* name, char* pacc, QapData*) {
  std::string n = str(name);
  // There is no stop at a match, so the last entry of that name wins. The result is 0 even without
  // a match, and the buffer then keeps its contents.
  for (const DemoComp& c : g_demo)
    if (c.name == n && pacc) copy_to(pacc, kPaccMax + 1, c.pacc);
  return 0;
}

QAP_API int QapSetPaccForDemoCompany(const char* name, const char* pacc, QapData* ctx) {
  std::string n = str(name).substr(0, kNameMax);
  bool found = false;
  for (std::size_t i = 0; i < g_demo.size(); ++i)
    if (g_demo[i].name == n) {
      found = true;
      QapSetDemoComp(static_cast<int>(i), n.c_str(), pacc, ctx);
    }
  // An unknown name is appended as a new entry, as in QapSetNoForMvxCompany.
  if (!found) QapSetDemoComp(static_cast<int>(g_demo.size()), n.c_str(), pacc, ctx);
  return 0;
}

QAP_API int QapGetNumDemoComps() { return static_cast<int>(g_demo.size()); }

QAP_API int QapFreeDemoComps(QapData*) {
  std::vector<DemoComp>().swap(g_demo);
  // The announced count is dropped with the list, so the next file starts again from its own count
  // line.
  g_demo_announced = 0;
  return 0;
}

QAP_API int QapRemoveDemoComp(int index, QapData*) {
  // As with QapRemoveMvxComp, later entries move down by one and an index outside the list changes
  // nothing.
  if (index >= 0 && static_cast<std::size_t>(index) < g_demo.size())
    g_demo.erase(g_demo.begin() + index);
  return 0;
}
