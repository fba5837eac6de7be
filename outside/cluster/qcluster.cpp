// qcluster.dll: the failover-cluster layer over a scenario file (see
// qcluster_api.h). One cluster state per process, loaded when the first
// cluster handle opens and written back after every change; every call
// goes into the journal.
#include "qcluster_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Simulates a cluster in memory: tab-separated scenario lines are loaded into one shared State,
// handle calls read and change it, and changes are written back to the same path. An exported call
// typically takes the lock, checks its handle, lets forced() supply a scripted answer, and
// otherwise does the work, saves and journals the result. Online and offline requests may stay
// pending, and later state reads count them down. A cluster handle has to be open first, since the
// state lives only as long as one is.
const DWORD kNoMoreItems = 259, kMoreData = 234, kPending = 997, kExists = 183;
const DWORD kNotFound = 5078, kTypeInUse = 5068, kDepExists = 5003, kStored = 5024;
const DWORD kResourceOnline = 5019, kNotEmpty = 145, kNoGroup = 5013, kNoResource = 5007;
const DWORD kNoNode = 5042, kInvalidState = 5023, kNoCluster = 1722;

// A rule that makes online and offline requests for this name finish later. The polls are state
// reads until it settles, a negative number never settles, and fails selects the failed state at
// the end.
struct Pending {
  std::wstring name;
  int polls;
  bool fails;
};
// A scripted result that replaces the normal work of a call. The name is compared without regard
// to case, and "*" stands for every name.
struct Answer {
  std::string call;
  std::wstring name;
  DWORD code;
  int times;  // 0: always
};
// Ready-made bytes that a control call returns for this code and name in place of an answer built
// from the state.
struct Raw {
  DWORD control;
  std::wstring name;
  std::vector<BYTE> bytes;
};
struct Node {
  std::wstring name;
  DWORD state;
};
// A group is deleted by setting gone, not by erasing it, because handles and Resource::group refer
// to it by index.
struct Group {
  std::wstring name;
  DWORD state;
  std::wstring owner;
  bool gone = false;
  DWORD target = 0;
  int polls = 0;  // state reads left while pending; -1 for ever
  bool fails = false;
  bool pending = false;
};
struct Resource {
  std::wstring name, type;
  int group;  // index into groups
  DWORD state;
  std::wstring owner;
  std::vector<std::pair<std::wstring, std::wstring>> props;
  std::vector<std::wstring> partitions;
  // Indices into State::resources, so renaming a resource needs no change here.
  std::vector<int> deps;
  bool gone = false;
  DWORD target = 0;
  int polls = 0;
  bool fails = false;
  bool pending = false;
};
struct Type {
  std::wstring name, display, dll;
  DWORD looks, is;
  bool gone = false;
};
struct Available {
  std::wstring signature, device;
};

// Everything read from the scenario. Groups and resources are only ever appended, never erased,
// since handles, dependencies and by_name hold their indices; whoever walks these vectors has to
// skip entries marked gone.
struct State {
  std::wstring cluster;
  std::vector<std::wstring> extra;  // lines kept as they are (local, ...)
  std::vector<Node> nodes;
  std::vector<Group> groups;
  std::vector<Resource> resources;
  std::vector<Type> types;
  std::vector<Available> available;
  std::vector<Answer> answers;
  std::vector<Pending> pendings;
  std::vector<Raw> raws;
  // Resources by their name without regard to case (scenarios hold
  // thousands of them).
  std::unordered_map<std::wstring, int> by_name;
};

// Gives the upper-case key for by_name. Lookups, inserts and erases must all go through it, or
// "Disk" and "DISK" would become two entries.
std::wstring folded(const std::wstring& name) {
  std::wstring f = name;
  if (!f.empty()) CharUpperBuffW(&f[0], static_cast<DWORD>(f.size()));
  return f;
}

// The one way to append a resource, so that the vector and the name index stay in step. If a name
// comes again, the index points to the later resource.
void add_resource(State* st, const Resource& r) {
  st->resources.push_back(r);
  st->by_name[folded(r.name)] = static_cast<int>(st->resources.size() - 1);
}

}  // namespace

// What a QCHANDLE points to. For nodes, groups and resources, index is a position in the state's
// vector; an enumeration instead carries its own copy of the kinds and names in items. The caller
// owns the object and frees it with QcClose.
struct QcObject {
  int kind;  // 0 cluster, 1 node, 2 group, 3 resource, 4 enumeration
  int index;
  std::vector<std::pair<DWORD, std::wstring>> items;
};

namespace {

// Guards the state, the open count and the journal. The helpers in these namespaces don't take it
// themselves but rely on the exported function holding it.
CRITICAL_SECTION g_lock;
std::unique_ptr<State> g_state;
// Counts open cluster handles: the state is loaded when it leaves 0 and dropped when it returns
// there.
int g_open_clusters = 0;

// Holds the lock for the enclosing scope, so that each early return releases it.
struct Locked {
  Locked() { EnterCriticalSection(&g_lock); }
  ~Locked() { LeaveCriticalSection(&g_lock); }
};

std::string setting(const char* name) {
  char buf[1024];
  const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  // When the value doesn't fit, Windows returns the size it needs, which is not below the buffer
  // size. Such a value counts as unset, as does an empty one.
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  // The first call only measures, the second converts. The length is passed explicitly, so no
  // terminator is counted and w has exactly n characters.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                      nullptr);
  return s;
}

std::wstring text(const WCHAR* s) { return s ? std::wstring(s) : std::wstring(); }

bool same(const std::wstring& a, const std::wstring& b) {
  // An ordinal comparison that ignores case and doesn't depend on the user's locale.
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

void journal(const std::string& line) {
  const std::string path = setting("QCLUSTER_JOURNAL");
  if (path.empty()) return;
  // The file is opened for append and closed again for each line, so lines are on file in call
  // order, and other processes may read or write it meanwhile. A failure to open it is ignored and
  // doesn't change the call's result.
  HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::string l = line + "\n";
  DWORD done;
  WriteFile(f, l.data(), static_cast<DWORD>(l.size()), &done, nullptr);
  CloseHandle(f);
}

// Journals one call and returns rc unchanged, so a caller can end with return logged(...). A call
// with one argument gives the call, the argument and "= 0", separated by tabs; the second argument
// is left out when empty.
DWORD logged(const std::string& call, const std::wstring& a, const std::wstring& b, DWORD rc) {
  std::string line = call + "\t" + utf8(a);
  if (!b.empty()) line += "\t" + utf8(b);
  journal(line + "\t= " + std::to_string(rc));
  return rc;
}

// Splits at tabs and keeps empty fields: "a", tab, tab, "b" gives "a", "" and "b". The result has
// at least one element.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return f;
}

// Base 0 accepts decimal and 0x forms, and reads a leading 0 as octal. Empty text gives 0.
DWORD number(const std::string& s) { return static_cast<DWORD>(std::strtoul(s.c_str(), nullptr, 0)); }

// Finds a live group by its name, ignoring case, or returns -1. Deleted groups are skipped, so
// their names can be used again.
int group_index(State& st, const std::wstring& name) {
  for (std::size_t i = 0; i < st.groups.size(); ++i)
    if (!st.groups[i].gone && same(st.groups[i].name, name)) return static_cast<int>(i);
  return -1;
}
int resource_index(State& st, const std::wstring& name) {
  const auto it = st.by_name.find(folded(name));
  // The gone check backs up the index: an entry that still led to a deleted resource would count
  // as absent.
  if (it == st.by_name.end() || st.resources[it->second].gone) return -1;
  return it->second;
}

// Fills the state from the file, one record a line, the kind in the first field. Order matters: a
// property, partition or dependency is attached only if the resources it names have been read
// before, and is dropped otherwise. save() writes its lines in an order that meets this.
bool load(State* st, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string all;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  std::fclose(f);
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) nl = all.size();
    std::string line = all.substr(pos, nl - pos);
    pos = nl + 1;
    // Accepts files with Windows line ends, which the binary mode leaves in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    auto f = fields(line);
    // Padding to seven fields lets the branches below read fields a short line lacks; they come
    // out as empty text or 0.
    f.resize(7);
    const std::string& k = f[0];
    if (k == "cluster") {
      st->cluster = wide(f[1]);
    } else if (k == "node") {
      st->nodes.push_back({wide(f[1]), number(f[2])});
    } else if (k == "group") {
      Group g;
      g.name = wide(f[1]);
      g.state = number(f[2]);
      g.owner = wide(f[3]);
      st->groups.push_back(g);
    } else if (k == "resource") {
      Resource r;
      r.name = wide(f[1]);
      r.type = wide(f[2]);
      r.group = group_index(*st, wide(f[3]));
      if (r.group < 0) {  // a group named only here comes into being
        Group g;
        g.name = wide(f[3]);
        g.state = QC_GROUP_ONLINE;
        st->groups.push_back(g);
        r.group = static_cast<int>(st->groups.size() - 1);
      }
      r.state = number(f[4]);
      // A resource without an owner of its own starts with that of its group.
      r.owner = f[5].empty() ? st->groups[r.group].owner : wide(f[5]);
      add_resource(st, r);
    } else if (k == "prop" || k == "partition" || k == "dependency") {
      const int r = resource_index(*st, wide(f[1]));
      if (r < 0) continue;
      if (k == "prop") st->resources[r].props.push_back({wide(f[2]), wide(f[3])});
      if (k == "partition") st->resources[r].partitions.push_back(wide(f[2]));
      if (k == "dependency") {
        const int on = resource_index(*st, wide(f[2]));
        if (on >= 0) st->resources[r].deps.push_back(on);
      }
    } else if (k == "type") {
      st->types.push_back({wide(f[1]), wide(f[2]), wide(f[3]), number(f[4]), number(f[5])});
    } else if (k == "available") {
      st->available.push_back({wide(f[1]), wide(f[2])});
    } else if (k == "answer") {
      st->answers.push_back({f[1], wide(f[2]), number(f[3]), static_cast<int>(number(f[4]))});
    } else if (k == "pending") {
      st->pendings.push_back({wide(f[1]), std::atoi(f[2].c_str()), f[3] == "failed"});
    } else if (k == "raw") {
      Raw r{number(f[1]), wide(f[2]), {}};
      // Two hex digits make a byte: "0aff" gives 0x0a and 0xff. A single digit left at the end is
      // ignored.
      for (std::size_t i = 0; i + 1 < f[3].size(); i += 2)
        r.bytes.push_back(static_cast<BYTE>(std::strtoul(f[3].substr(i, 2).c_str(), nullptr, 16)));
      st->raws.push_back(r);
    } else {
      // Lines of other kinds are kept and written back by save(), directly after the cluster line.
      st->extra.push_back(wide(line));
    }
  }
  // A scenario is accepted only if it names its cluster.
  return !st->cluster.empty();
}

// Writes the live part of the state back as a scenario that load() can read. Deleted entries are
// left out, so the indices after the next load can differ from those now in use. Without a path or
// a state it does nothing.
void save() {
  const std::string path = setting("QCLUSTER_SCENARIO");
  if (path.empty() || !g_state) return;
  State& st = *g_state;
  std::string out = "cluster\t" + utf8(st.cluster) + "\n";
  for (const auto& e : st.extra) out += utf8(e) + "\n";
  for (const auto& n : st.nodes) out += "node\t" + utf8(n.name) + "\t" + std::to_string(n.state) + "\n";
  for (const auto& g : st.groups)
    if (!g.gone)
      out += "group\t" + utf8(g.name) + "\t" + std::to_string(g.state) + "\t" + utf8(g.owner) + "\n";
  for (const auto& t : st.types)
    if (!t.gone)
      out += "type\t" + utf8(t.name) + "\t" + utf8(t.display) + "\t" + utf8(t.dll) + "\t" +
             std::to_string(t.looks) + "\t" + std::to_string(t.is) + "\n";
  for (const auto& r : st.resources)
    if (!r.gone)
      out += "resource\t" + utf8(r.name) + "\t" + utf8(r.type) + "\t" +
             utf8(st.groups[r.group].name) + "\t" + std::to_string(r.state) + "\t" +
             utf8(r.owner) + "\n";
  // A second pass over the resources, since a dependency may name one further down: all resource
  // lines have to be in the text before the first dependency line.
  for (const auto& r : st.resources) {
    if (r.gone) continue;
    for (const auto& p : r.props)
      out += "prop\t" + utf8(r.name) + "\t" + utf8(p.first) + "\t" + utf8(p.second) + "\n";
    for (const auto& p : r.partitions) out += "partition\t" + utf8(r.name) + "\t" + utf8(p) + "\n";
    for (int d : r.deps)
      if (!st.resources[d].gone)
        out += "dependency\t" + utf8(r.name) + "\t" + utf8(st.resources[d].name) + "\n";
  }
  for (const auto& a : st.available)
    out += "available\t" + utf8(a.signature) + "\t" + utf8(a.device) + "\n";
  for (const auto& a : st.answers)
    out += "answer\t" + a.call + "\t" + utf8(a.name) + "\t" + std::to_string(a.code) + "\t" +
           std::to_string(a.times) + "\n";
  for (const auto& p : st.pendings)
    out += "pending\t" + utf8(p.name) + "\t" + std::to_string(p.polls) + "\t" +
           (p.fails ? "failed" : "ok") + "\n";
  for (const auto& r : st.raws) {
    out += "raw\t" + std::to_string(r.control) + "\t" + utf8(r.name) + "\t";
    char hex[3];
    for (BYTE b : r.bytes) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      out += hex;
    }
    out += "\n";
  }
  // The text goes to a side file that replaces the scenario only after it was written and closed
  // in full, so a failed write leaves the old scenario as it was.
  const std::string tmp = path + ".new";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok) return;
  MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A forced answer for CALL on NAME, used up when it has a count.
bool forced(const char* call, const std::wstring& name, DWORD* code) {
  auto& answers = g_state->answers;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    Answer& a = answers[i];
    // The first entry that matches wins, so a "*" entry placed early hides later ones for the same
    // call.
    if (a.call != call || !(a.name == L"*" || same(a.name, name))) continue;
    *code = a.code;
    // A count of 2 serves two calls: it drops to 1, then to 0, and the entry is erased. An entry
    // that starts at 0 is never used up.
    if (a.times > 0 && --a.times == 0) answers.erase(answers.begin() + static_cast<long>(i));
    // Saved at once, so that the remaining count also holds after the state is loaded again.
    save();
    return true;
  }
  // *code is left untouched when nothing matches; some callers preset it with their ordinary
  // error.
  return false;
}

// The pointer leads into the state's vector, which is filled only by load(), so it holds until the
// state is dropped.
const Pending* pending_of(const std::wstring& name) {
  for (const auto& p : g_state->pendings)
    if (same(p.name, name)) return &p;
  return nullptr;
}

QcObject* make(int kind, int index) { return new QcObject{kind, index, {}}; }

// True if the handle is of the wanted kind, a state is loaded, and the group or resource has not
// been deleted. Several handles may refer to one object, and deleting it through one makes the
// others fail here.
bool valid(QCHANDLE h, int kind) {
  if (!h || h->kind != kind || !g_state) return false;
  if (kind == 2) return !g_state->groups[h->index].gone;
  if (kind == 3) return !g_state->resources[h->index].gone;
  return true;
}

// Copies a name with its terminator. *chars is the buffer's size on entry and the length without
// the terminator on return: a name of 5 characters needs room for 6, and a smaller or null buffer
// gets 5 back with kMoreData. A null chars means that the caller doesn't want the name.
DWORD copy_name(const std::wstring& name, WCHAR* out, DWORD* chars) {
  if (!chars) return 0;
  const DWORD need = static_cast<DWORD>(name.size());
  if (!out || *chars <= need) {
    *chars = need;
    return kMoreData;
  }
  std::memcpy(out, name.c_str(), (need + 1) * sizeof(WCHAR));
  *chars = need;
  return 0;
}

void put32(std::vector<BYTE>* b, DWORD v) {
  // Lowest byte first: 0x00050002 is stored as 02 00 05 00.
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<BYTE>(v >> (8 * i)));
}
// Appends one entry: syntax, length, data, then zeros up to a multiple of 4. The length excludes
// the padding: the text "ab" takes 6 bytes with its terminator, is recorded as 6 and fills 8. The
// lists are built from such whole entries, so each one starts aligned.
void put_entry(std::vector<BYTE>* b, DWORD syntax, const std::vector<BYTE>& d) {
  put32(b, syntax);
  put32(b, static_cast<DWORD>(d.size()));
  b->insert(b->end(), d.begin(), d.end());
  while (b->size() % 4) b->push_back(0);
}
std::vector<BYTE> text_bytes(const std::wstring& s) {
  // The range runs one character past the text to take in the terminator, which the readers of
  // these lists expect.
  std::vector<BYTE> b(reinterpret_cast<const BYTE*>(s.c_str()),
                      reinterpret_cast<const BYTE*>(s.c_str() + s.size() + 1));
  return b;
}
// Storage data: a disk signature, then one entry (flags, device) per partition.
void put_disk(std::vector<BYTE>* b, DWORD signature, const std::vector<std::wstring>& parts) {
  std::vector<BYTE> sig;
  put32(&sig, signature);
  put_entry(b, 0x00050002, sig);
  for (const auto& p : parts) {
    // Four zero bytes stand for the partition's flags, ahead of its device name.
    std::vector<BYTE> d(4, 0);
    const auto t = text_bytes(p);
    d.insert(d.end(), t.begin(), t.end());
    put_entry(b, 0x000B0001, d);
  }
}

// Hands out a finished answer. The full size is reported before the buffer is checked, so a call
// with a null buffer works as a size query: it gets kMoreData and the size to allocate. Nothing is
// copied in part.
DWORD answer_bytes(const std::vector<BYTE>& bytes, void* out, DWORD out_size, DWORD* returned) {
  DWORD dummy;
  if (!returned) returned = &dummy;
  *returned = static_cast<DWORD>(bytes.size());
  if (!out || out_size < bytes.size()) return kMoreData;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return 0;
}

// Finds prepared bytes by control code and name. Unlike in forced(), "*" is no wildcard here.
const Raw* raw_of(DWORD control, const std::wstring& name) {
  for (const auto& r : g_state->raws)
    if (r.control == control && same(r.name, name)) return &r;
  return nullptr;
}

// Starts a state change of an object with its pending rule.
template <class T>
DWORD change(T* o, DWORD target, DWORD pending_state) {
  const Pending* p = pending_of(o->name);
  // Without a pending rule for the name, the change is complete at once and the call reports
  // success.
  if (!p) {
    o->state = target;
    o->pending = false;
    return 0;
  }
  o->pending = true;
  o->target = target;
  o->polls = p->polls;
  o->fails = p->fails;
  // The object shows the pending state until poll() has counted the reads down and put in target
  // or the failed state.
  o->state = pending_state;
  return kPending;
}

// Counts one state read of a pending object. With 2 polls the first read still reports pending,
// and the second reaches 0 and already sees the final state; 0 and 1 both settle at the first
// read.
template <class T>
void poll(T* o, DWORD failed) {
  if (!o->pending) return;
  // A negative count leaves the object pending for good, which lets a caller's timeout be tried.
  if (o->polls < 0) return;
  if (o->polls > 0) --o->polls;
  if (o->polls == 0) {
    o->state = o->fails ? failed : o->target;
    o->pending = false;
  }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // The lock has to exist before the first exported call, since each of them enters it.
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
  return TRUE;
}

// Opens the cluster and loads the scenario if no other cluster handle is open; further handles
// share the state in memory and don't read the file again. A null or empty name takes whichever
// cluster the scenario describes.
QCLUSTER_API QCHANDLE QcOpenCluster(const WCHAR* name) {
  Locked l;
  if (!g_open_clusters) {
    auto st = std::make_unique<State>();
    const std::string path = setting("QCLUSTER_SCENARIO");
    if (path.empty() || !load(st.get(), path)) {
      logged("OpenCluster", text(name), L"", kNoCluster);
      SetLastError(kNoCluster);
      return nullptr;
    }
    g_state = std::move(st);
  }
  if (name && *name && !same(name, g_state->cluster)) {
    logged("OpenCluster", text(name), L"", kNoCluster);
    // A state loaded just for this refused open is dropped again, while one that other handles use
    // stays.
    if (!g_open_clusters) g_state.reset();
    SetLastError(kNoCluster);
    return nullptr;
  }
  ++g_open_clusters;
  logged("OpenCluster", text(name), L"", 0);
  return make(0, 0);
}

QCLUSTER_API BOOL QcClose(QCHANDLE h) {
  Locked l;
  if (!h) return FALSE;
  // Closing the last cluster handle drops the state, and the next open reads the file afresh.
  // Handles of other kinds don't keep it alive: after that, valid() refuses them.
  if (h->kind == 0 && --g_open_clusters == 0) g_state.reset();
  delete h;
  return TRUE;
}

// Collects the names of the chosen kinds into the handle, in the order nodes, groups, resources,
// types. It is a snapshot: later changes show only in a new enumeration. The journal gets the
// number of items in place of a result code.
QCLUSTER_API QCHANDLE QcOpenEnum(QCHANDLE cluster, DWORD kinds) {
  Locked l;
  if (!valid(cluster, 0)) return nullptr;
  QcObject* e = make(4, 0);
  State& st = *g_state;
  if (kinds & QC_ENUM_NODE)
    for (const auto& n : st.nodes) e->items.push_back({QC_ENUM_NODE, n.name});
  if (kinds & QC_ENUM_GROUP)
    for (const auto& g : st.groups)
      if (!g.gone) e->items.push_back({QC_ENUM_GROUP, g.name});
  if (kinds & QC_ENUM_RESOURCE)
    for (const auto& r : st.resources)
      if (!r.gone) e->items.push_back({QC_ENUM_RESOURCE, r.name});
  if (kinds & QC_ENUM_TYPE)
    for (const auto& t : st.types)
      if (!t.gone) e->items.push_back({QC_ENUM_TYPE, t.name});
  logged("OpenEnum", std::to_wstring(kinds), L"", static_cast<DWORD>(e->items.size()));
  return e;
}

// Lists the live resources of one group, matched by the group's index, so a rename of the group
// has no effect on it.
QCLUSTER_API QCHANDLE QcOpenGroupEnum(QCHANDLE group) {
  Locked l;
  if (!valid(group, 2)) return nullptr;
  QcObject* e = make(4, 0);
  for (const auto& r : g_state->resources)
    if (!r.gone && r.group == group->index) e->items.push_back({QC_ENUM_RESOURCE, r.name});
  logged("OpenGroupEnum", g_state->groups[group->index].name, L"",
         static_cast<DWORD>(e->items.size()));
  return e;
}

// Lists the live resources of a type, ignoring case. An unknown type gives an empty enumeration,
// not an error.
QCLUSTER_API QCHANDLE QcOpenTypeEnum(QCHANDLE cluster, const WCHAR* type) {
  Locked l;
  if (!valid(cluster, 0)) return nullptr;
  QcObject* e = make(4, 0);
  for (const auto& r : g_state->resources)
    if (!r.gone && same(r.type, text(type))) e->items.push_back({QC_ENUM_RESOURCE, r.name});
  logged("OpenTypeEnum", text(type), L"", static_cast<DWORD>(e->items.size()));
  return e;
}

QCLUSTER_API DWORD QcEnumCount(QCHANDLE e) {
  Locked l;
  // A null handle or one of another kind counts as empty.
  return e && e->kind == 4 ? static_cast<DWORD>(e->items.size()) : 0;
}

QCLUSTER_API DWORD QcEnumItem(QCHANDLE e, DWORD index, DWORD* kind, WCHAR* name, DWORD* chars) {
  Locked l;
  if (!e || e->kind != 4 || !chars) return ERROR_INVALID_PARAMETER;
  // Callers can raise the index from 0 until this answer; it also comes at once for an empty list.
  if (index >= e->items.size()) return kNoMoreItems;
  if (kind) *kind = e->items[index].first;
  // A forced 234 stands for an object renamed to a longer name between
  // the caller's size query and its read.
  DWORD code;
  if (forced("EnumItem", e->items[index].second, &code)) {
    // The reported length is 100 more than the real one, so a caller that retries has to allocate
    // by this value and not by its earlier query.
    if (code == kMoreData) *chars = static_cast<DWORD>(e->items[index].second.size() + 100);
    return code;
  }
  return copy_name(e->items[index].second, name, chars);
}

QCLUSTER_API QCHANDLE QcOpenNode(QCHANDLE cluster, const WCHAR* name) {
  Locked l;
  if (!valid(cluster, 0)) return nullptr;
  for (std::size_t i = 0; i < g_state->nodes.size(); ++i)
    if (same(g_state->nodes[i].name, text(name))) {
      logged("OpenNode", text(name), L"", 0);
      return make(1, static_cast<int>(i));
    }
  logged("OpenNode", text(name), L"", kNoNode);
  SetLastError(kNoNode);
  return nullptr;
}

QCLUSTER_API DWORD QcNodeState(QCHANDLE node) {
  Locked l;
  // All bits set is the failure value, and the reason of a forced failure is in the last error.
  if (!valid(node, 1)) return static_cast<DWORD>(-1);
  const Node& n = g_state->nodes[node->index];
  DWORD code;
  if (forced("NodeState", n.name, &code)) {
    SetLastError(code);
    return static_cast<DWORD>(-1);
  }
  return n.state;
}

// Creates a group, or opens the one that already has the name; the journal tells the two apart by
// "opened" and "created". A new group is offline and belongs to the first node, or to nobody if
// the scenario has no nodes.
QCLUSTER_API QCHANDLE QcCreateGroup(QCHANDLE cluster, const WCHAR* name) {
  Locked l;
  if (!valid(cluster, 0) || !name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD code;
  if (forced("CreateGroup", name, &code)) {
    logged("CreateGroup", name, L"", code);
    SetLastError(code);
    return nullptr;
  }
  int i = group_index(*g_state, name);
  if (i >= 0) {
    logged("CreateGroup", name, L"opened", 0);
    return make(2, i);
  }
  Group g;
  g.name = name;
  g.state = QC_GROUP_OFFLINE;
  g.owner = g_state->nodes.empty() ? L"" : g_state->nodes[0].name;
  g_state->groups.push_back(g);
  save();
  logged("CreateGroup", name, L"created", 0);
  return make(2, static_cast<int>(g_state->groups.size() - 1));
}

QCLUSTER_API QCHANDLE QcOpenGroup(QCHANDLE cluster, const WCHAR* name) {
  Locked l;
  if (!valid(cluster, 0)) return nullptr;
  // The ordinary error stays in code unless a forced answer replaces it.
  DWORD code = kNoGroup;
  const int i = forced("OpenGroup", text(name), &code) ? -1 : group_index(*g_state, text(name));
  logged("OpenGroup", text(name), L"", i < 0 ? code : 0);
  if (i < 0) {
    SetLastError(code);
    return nullptr;
  }
  return make(2, i);
}

QCLUSTER_API DWORD QcDeleteGroup(QCHANDLE group) {
  Locked l;
  if (!valid(group, 2)) return ERROR_INVALID_HANDLE;
  Group& g = g_state->groups[group->index];
  DWORD code;
  if (forced("DeleteGroup", g.name, &code)) return logged("DeleteGroup", g.name, L"", code);
  // A group that still has live resources is refused, so no live resource is left pointing to a
  // deleted group.
  for (const auto& r : g_state->resources)
    if (!r.gone && r.group == group->index) return logged("DeleteGroup", g.name, L"", kNotEmpty);
  g.gone = true;
  save();
  return logged("DeleteGroup", g.name, L"", 0);
}

QCLUSTER_API DWORD QcRenameGroup(QCHANDLE group, const WCHAR* name) {
  Locked l;
  if (!valid(group, 2) || !name || !*name) return ERROR_INVALID_PARAMETER;
  Group& g = g_state->groups[group->index];
  const std::wstring old = g.name;
  DWORD code;
  if (forced("RenameGroup", old, &code)) return logged("RenameGroup", old, name, code);
  const int other = group_index(*g_state, name);
  // A match with the group itself is allowed, which makes a rename that only changes the case
  // possible.
  if (other >= 0 && other != group->index) return logged("RenameGroup", old, name, kExists);
  g.name = name;
  save();
  return logged("RenameGroup", old, name, 0);
}

namespace {

// Shared by the online and offline calls; the caller holds the lock.
DWORD group_change(QCHANDLE group, bool online) {
  if (!valid(group, 2)) return ERROR_INVALID_HANDLE;
  Group& g = g_state->groups[group->index];
  const char* call = online ? "OnlineGroup" : "OfflineGroup";
  DWORD code;
  if (forced(call, g.name, &code)) {
    // A forced kPending starts a real transition, which settles on the second state read. The
    // group's resources keep their states in that case.
    if (code == kPending) {
      g.pending = true;
      g.target = online ? QC_GROUP_ONLINE : QC_GROUP_OFFLINE;
      g.polls = 2;
      g.fails = false;
      g.state = QC_GROUP_PENDING;
      save();
    }
    return logged(call, g.name, L"", code);
  }
  code = change(&g, online ? QC_GROUP_ONLINE : QC_GROUP_OFFLINE, QC_GROUP_PENDING);
  // The group's resources take their final state at once, even when a pending rule delays the
  // group itself.
  for (auto& r : g_state->resources)
    if (!r.gone && r.group == group->index) r.state = online ? QC_RES_ONLINE : QC_RES_OFFLINE;
  save();
  return logged(call, g.name, L"", code);
}

DWORD resource_change(QCHANDLE res, bool online) {
  if (!valid(res, 3)) return ERROR_INVALID_HANDLE;
  Resource& r = g_state->resources[res->index];
  const char* call = online ? "OnlineResource" : "OfflineResource";
  DWORD code;
  if (forced(call, r.name, &code)) {
    if (code == kPending) {
      const Pending* p = pending_of(r.name);
      r.pending = true;
      r.target = online ? QC_RES_ONLINE : QC_RES_OFFLINE;
      // The name's own pending rule sets the pace of a forced kPending; without one it takes 2
      // reads and succeeds.
      r.polls = p ? p->polls : 2;
      r.fails = p && p->fails;
      r.state = online ? QC_RES_ONLINE_PENDING : QC_RES_OFFLINE_PENDING;
      save();
    }
    return logged(call, r.name, L"", code);
  }
  code = change(&r, online ? QC_RES_ONLINE : QC_RES_OFFLINE,
                online ? QC_RES_ONLINE_PENDING : QC_RES_OFFLINE_PENDING);
  save();
  return logged(call, r.name, L"", code);
}

}  // namespace

QCLUSTER_API DWORD QcOnlineGroup(QCHANDLE group) {
  Locked l;
  return group_change(group, true);
}

QCLUSTER_API DWORD QcOfflineGroup(QCHANDLE group) {
  Locked l;
  return group_change(group, false);
}

// Returns the group's state, after counting this read towards a pending change, and optionally its
// owner node. The count comes before the name is copied, so a call whose buffer is too short uses
// up a read as well.
QCLUSTER_API DWORD QcGroupState(QCHANDLE group, WCHAR* node, DWORD* chars) {
  Locked l;
  if (!valid(group, 2)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  Group& g = g_state->groups[group->index];
  DWORD code;
  if (forced("GroupState", g.name, &code)) {
    SetLastError(code);
    return static_cast<DWORD>(-1);
  }
  poll(&g, QC_GROUP_FAILED);
  if (g.pending || g.polls == 0) save();
  if (chars && copy_name(g.owner, node, chars) != 0) {
    SetLastError(kMoreData);
    return static_cast<DWORD>(-1);
  }
  return g.state;
}

QCLUSTER_API QCHANDLE QcCreateResource(QCHANDLE group, const WCHAR* name, const WCHAR* type,
                                       DWORD flags) {
  Locked l;
  if (!valid(group, 2) || !name || !*name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD code;
  if (forced("CreateResource", name, &code)) {
    logged("CreateResource", name, type, code);
    SetLastError(code);
    return nullptr;
  }
  bool type_known = false;
  for (const auto& t : g_state->types)
    if (!t.gone && same(t.name, type)) type_known = true;
  // The type must exist and the name must be free. If both conditions fail, the unknown type is
  // what gets reported.
  if (!type_known || resource_index(*g_state, name) >= 0) {
    code = type_known ? kExists : kNotFound;
    logged("CreateResource", name, type, code);
    SetLastError(code);
    return nullptr;
  }
  Resource r;
  r.name = name;
  r.type = type;
  r.group = group->index;
  r.state = QC_RES_OFFLINE;
  // New resources start offline on the node of their group.
  r.owner = g_state->groups[group->index].owner;
  add_resource(g_state.get(), r);
  save();
  // The flags are only journalled; they have no effect on the resource.
  logged("CreateResource", name, std::wstring(type) + L"\t" + std::to_wstring(flags), 0);
  return make(3, static_cast<int>(g_state->resources.size() - 1));
}

QCLUSTER_API QCHANDLE QcOpenResource(QCHANDLE cluster, const WCHAR* name) {
  Locked l;
  if (!valid(cluster, 0)) return nullptr;
  DWORD code = kNoResource;
  const int i =
      forced("OpenResource", text(name), &code) ? -1 : resource_index(*g_state, text(name));
  // Only failed opens are journalled here; a successful one leaves no line.
  if (i < 0) {
    logged("OpenResource", text(name), L"", code);
    SetLastError(code);
    return nullptr;
  }
  return make(3, i);
}

QCLUSTER_API DWORD QcDeleteResource(QCHANDLE res) {
  Locked l;
  if (!valid(res, 3)) return ERROR_INVALID_HANDLE;
  Resource& r = g_state->resources[res->index];
  DWORD code;
  if (forced("DeleteResource", r.name, &code)) return logged("DeleteResource", r.name, L"", code);
  // An online resource has to be taken offline first. Other states, pending ones included, don't
  // block the deletion.
  if (r.state == QC_RES_ONLINE) return logged("DeleteResource", r.name, L"", kResourceOnline);
  r.gone = true;
  g_state->by_name.erase(folded(r.name));
  for (auto& o : g_state->resources)
    for (std::size_t i = 0; i < o.deps.size(); ++i)
      if (o.deps[i] == res->index) o.deps.erase(o.deps.begin() + static_cast<long>(i--));
  save();
  return logged("DeleteResource", r.name, L"", 0);
}

QCLUSTER_API DWORD QcRenameResource(QCHANDLE res, const WCHAR* name) {
  Locked l;
  if (!valid(res, 3) || !name || !*name) return ERROR_INVALID_PARAMETER;
  Resource& r = g_state->resources[res->index];
  const std::wstring old = r.name;
  DWORD code;
  if (forced("RenameResource", old, &code)) return logged("RenameResource", old, name, code);
  const int other = resource_index(*g_state, name);
  if (other >= 0 && other != res->index) return logged("RenameResource", old, name, kExists);
  // The old key has to go before the new one is set. For a change of case only, "Disk" to "DISK",
  // both keys are the same, and the other order would erase the new entry.
  g_state->by_name.erase(folded(old));
  r.name = name;
  g_state->by_name[folded(r.name)] = res->index;
  save();
  return logged("RenameResource", old, name, 0);
}

QCLUSTER_API DWORD QcMoveResource(QCHANDLE res, QCHANDLE group) {
  Locked l;
  if (!valid(res, 3) || !valid(group, 2)) return ERROR_INVALID_HANDLE;
  Resource& r = g_state->resources[res->index];
  const std::wstring to = g_state->groups[group->index].name;
  DWORD code;
  if (forced("MoveResource", r.name, &code)) return logged("MoveResource", r.name, to, code);
  r.group = group->index;
  // The resource moves to the node that owns its new group.
  r.owner = g_state->groups[group->index].owner;
  save();
  return logged("MoveResource", r.name, to, 0);
}

QCLUSTER_API DWORD QcAddDependency(QCHANDLE res, QCHANDLE on) {
  Locked l;
  if (!valid(res, 3) || !valid(on, 3)) return ERROR_INVALID_HANDLE;
  Resource& r = g_state->resources[res->index];
  const std::wstring other = g_state->resources[on->index].name;
  DWORD code;
  if (forced("AddDependency", r.name, &code)) return logged("AddDependency", r.name, other, code);
  for (int d : r.deps)
    if (d == on->index) return logged("AddDependency", r.name, other, kDepExists);
  // Dependencies may only be made within one group. The check for a duplicate comes first, so an
  // existing dependency is always reported as such.
  if (g_state->resources[on->index].group != r.group)
    return logged("AddDependency", r.name, other, kInvalidState);
  r.deps.push_back(on->index);
  save();
  return logged("AddDependency", r.name, other, 0);
}

QCLUSTER_API DWORD QcOnlineResource(QCHANDLE res) {
  Locked l;
  return resource_change(res, true);
}

QCLUSTER_API DWORD QcOfflineResource(QCHANDLE res) {
  Locked l;
  return resource_change(res, false);
}

// Returns the resource's state and, where asked for, its node and group names. If the node name
// doesn't fit, the group name isn't tried, so its length is not filled in on that call.
QCLUSTER_API DWORD QcResourceState(QCHANDLE res, WCHAR* node, DWORD* node_chars, WCHAR* group,
                                   DWORD* group_chars) {
  Locked l;
  if (!valid(res, 3)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  Resource& r = g_state->resources[res->index];
  DWORD code;
  if (forced("ResourceState", r.name, &code)) {
    SetLastError(code);
    return static_cast<DWORD>(-1);
  }
  // Noted before poll(), which clears the flag on the read that settles the change; testing it
  // afterwards would miss saving the final state.
  const bool was = r.pending;
  poll(&r, QC_RES_FAILED);
  if (was) save();
  if ((node_chars && copy_name(r.owner, node, node_chars) != 0) ||
      (group_chars && copy_name(g_state->groups[r.group].name, group, group_chars) != 0)) {
    SetLastError(kMoreData);
    return static_cast<DWORD>(-1);
  }
  return r.state;
}

QCLUSTER_API DWORD QcResourceControl(QCHANDLE res, DWORD code, const void* in, DWORD in_size,
                                     void* out, DWORD out_size, DWORD* returned) {
  Locked l;
  if (!valid(res, 3)) return ERROR_INVALID_HANDLE;
  Resource& r = g_state->resources[res->index];
  DWORD forced_code;
  // The control code is part of the scripted name, so a scenario can force one control and leave
  // the others alone.
  const std::string call = "ResourceControl" + std::to_string(code);
  // A forced "properties stored" answer of a write still stores them.
  bool stored_answer = false;
  if (forced(call.c_str(), r.name, &forced_code)) {
    if (code != QC_CTL_SET_PRIVATE_PROPS || forced_code != kStored)
      return logged(call, r.name, L"", forced_code);
    stored_answer = true;
  }
  // Prepared bytes come before any built answer, for a write as well: with them, the properties
  // sent are not stored.
  if (const Raw* raw = raw_of(code, r.name)) return answer_bytes(raw->bytes, out, out_size, returned);
  std::vector<BYTE> bytes;
  switch (code) {
    case QC_CTL_GET_TYPE:
      bytes = text_bytes(r.type);
      break;
    case QC_CTL_GET_PRIVATE_PROPS:
      // The list is a count, then for each property a name entry, a value entry and two zero words
      // as its end mark. QC_CTL_SET_PRIVATE_PROPS reads the same form.
      put32(&bytes, static_cast<DWORD>(r.props.size()));
      for (const auto& p : r.props) {
        put_entry(&bytes, 0x00040003, text_bytes(p.first));
        put_entry(&bytes, 0x00010003, text_bytes(p.second));
        put32(&bytes, 0);
        put32(&bytes, 0);
      }
      break;
    case QC_CTL_SET_PRIVATE_PROPS: {
      // Takes the text properties of a list (count, name, text value, end
      // mark per property); a list it cannot read is refused.
      const BYTE* p = static_cast<const BYTE*>(in);
      DWORD left = in_size;
      // Takes the next 32-bit word if 4 bytes are left. The copy through memcpy needs no aligned
      // input.
      auto get = [&](DWORD* v) {
        if (left < 4) return false;
        std::memcpy(v, p, 4);
        p += 4;
        left -= 4;
        return true;
      };
      auto text_entry = [&](DWORD want, std::wstring* s) {
        DWORD syntax, len;
        if (!get(&syntax) || !get(&len) || syntax != want || len > left || len % 2) return false;
        // "ab" with its terminator has len 6 and takes 8 bytes here. Both len and the padded size
        // must fit in what is left before anything is read.
        const DWORD padded = (len + 3) & ~3u;
        if (padded > left || len < 2) return false;
        s->assign(reinterpret_cast<const WCHAR*>(p), len / 2);
        // The text must end in a terminator, which is then removed from the string.
        if (s->back() != 0) return false;
        s->pop_back();
        p += padded;
        left -= padded;
        return true;
      };
      DWORD count;
      if (!p || !get(&count) || count > 1000) return logged(call, r.name, L"", ERROR_INVALID_DATA);
      // All properties are gathered before the first is applied, so a list that turns out broken
      // halfway leaves the resource unchanged.
      std::vector<std::pair<std::wstring, std::wstring>> got;
      for (DWORD i = 0; i < count; ++i) {
        std::wstring n, v;
        DWORD end, end_len;
        if (!text_entry(0x00040003, &n) || !text_entry(0x00010003, &v) || !get(&end) || end != 0 ||
            !get(&end_len))
          return logged(call, r.name, L"", ERROR_INVALID_DATA);
        got.push_back({n, v});
      }
      for (const auto& g : got) {
        bool set = false;
        for (auto& p2 : r.props)
          if (same(p2.first, g.first)) p2.second = g.second, set = true;
        if (!set) r.props.push_back(g);
      }
      save();
      std::wstring what;
      for (const auto& g : got) what += g.first + L"=" + g.second + L";";
      // The whole "or" is the condition of the choice: kStored for a forced answer or an online
      // resource, 0 otherwise. The properties are saved in both cases.
      return logged(call, r.name, what, stored_answer || r.state == QC_RES_ONLINE ? kStored : 0);
    }
    case QC_CTL_GET_STORAGE:
      if (!same(r.type, L"Physical Disk")) return ERROR_INVALID_FUNCTION;
      // The disk signature is the resource's index plus one, so the first resource gets 1 and none
      // gets 0.
      put_disk(&bytes, static_cast<DWORD>(res->index + 1), r.partitions);
      put32(&bytes, 0);
      put32(&bytes, 0);
      break;
    default:
      return ERROR_INVALID_FUNCTION;
  }
  return answer_bytes(bytes, out, out_size, returned);
}

QCLUSTER_API DWORD QcCreateResourceType(QCHANDLE cluster, const WCHAR* name, const WCHAR* display,
                                        const WCHAR* dll, DWORD looks, DWORD is) {
  Locked l;
  if (!valid(cluster, 0) || !name || !*name) return ERROR_INVALID_PARAMETER;
  DWORD code;
  const std::wstring args = text(display) + L"\t" + text(dll) + L"\t" + std::to_wstring(looks) +
                            L"\t" + std::to_wstring(is);
  if (forced("CreateResourceType", name, &code)) return logged("CreateResourceType", name, args, code);
  // Only live types block the name, so a deleted type can be created again.
  for (const auto& t : g_state->types)
    if (!t.gone && same(t.name, name)) return logged("CreateResourceType", name, args, kExists);
  g_state->types.push_back({name, text(display), text(dll), looks, is});
  save();
  return logged("CreateResourceType", name, args, 0);
}

QCLUSTER_API DWORD QcDeleteResourceType(QCHANDLE cluster, const WCHAR* name) {
  Locked l;
  if (!valid(cluster, 0)) return ERROR_INVALID_HANDLE;
  DWORD code;
  if (forced("DeleteResourceType", text(name), &code))
    return logged("DeleteResourceType", text(name), L"", code);
  // Use is checked before existence: a type named only by resources, without a type line of its
  // own, gives kTypeInUse and not kNotFound.
  for (const auto& r : g_state->resources)
    if (!r.gone && same(r.type, text(name)))
      return logged("DeleteResourceType", text(name), L"", kTypeInUse);
  for (auto& t : g_state->types)
    if (!t.gone && same(t.name, text(name))) {
      t.gone = true;
      save();
      return logged("DeleteResourceType", text(name), L"", 0);
    }
  return logged("DeleteResourceType", text(name), L"", kNotFound);
}

QCLUSTER_API DWORD QcResourceTypeControl(QCHANDLE cluster, const WCHAR* type, DWORD code,
                                         const void*, DWORD, void* out, DWORD out_size,
                                         DWORD* returned) {
  Locked l;
  if (!valid(cluster, 0)) return ERROR_INVALID_HANDLE;
  DWORD forced_code;
  const std::string call = "ResourceTypeControl" + std::to_string(code);
  if (forced(call.c_str(), text(type), &forced_code)) return logged(call, text(type), L"", forced_code);
  if (const Raw* raw = raw_of(code, text(type))) return answer_bytes(raw->bytes, out, out_size, returned);
  // Available disks are offered only for the physical disk type; other codes and types are refused
  // unless a forced or prepared answer was found above.
  if (code != QC_CTL_TYPE_AVAILABLE_DISKS || !same(text(type), L"Physical Disk"))
    return ERROR_INVALID_FUNCTION;
  // One disk per signature, its partitions in the scenario's order.
  std::vector<BYTE> bytes;
  std::vector<std::wstring> seen;
  for (const auto& a : g_state->available) {
    bool done = false;
    // Signatures are compared as text, so "1" and "0x1" would be listed as two disks although they
    // convert to the same number.
    for (const auto& s : seen) done = done || s == a.signature;
    if (done) continue;
    seen.push_back(a.signature);
    std::vector<std::wstring> parts;
    // Goes through the whole list, so partitions need not stand together: lines S1 a, S2 b, S1 c
    // give S1 with a and c, then S2 with b.
    for (const auto& b : g_state->available)
      if (b.signature == a.signature) parts.push_back(b.device);
    put_disk(&bytes, static_cast<DWORD>(std::wcstoul(a.signature.c_str(), nullptr, 0)), parts);
  }
  // Two zero words end the list; with no disks available they are the whole answer.
  put32(&bytes, 0);
  put32(&bytes, 0);
  return answer_bytes(bytes, out, out_size, returned);
}
