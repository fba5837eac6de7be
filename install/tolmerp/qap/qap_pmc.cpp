// Solution headers: the XML documents the host parses, the header records
// built from them, the header embedded in a solution file, and two small
// media files: the installable-unit description and the result file an
// installer step leaves behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "al_stream.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qap_vrc.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace qap::vrc {

namespace {

// One parsed document and the context its nodes belong to. QapCreateXMLDocument appends it to
// g_docs, QapFillPMCStructures finds it again by name and hands its nodes to fill_header, which
// copies what it needs into a Header, so the document may be deleted afterwards. There is no
// destructor: drop() must run before an entry leaves the list, or nodes and context leak.
struct Doc {
  XmlNode* nodes = nullptr;
  XmlContext* context = nullptr;
  std::string name;  // empty: none
};
// Growing or erasing moves the entries, so a Doc pointer or reference holds only until the next
// document is created or deleted.
std::vector<Doc> g_docs;

// Longest attribute name without its NUL, and the buffer size for a value, of which at most 1023
// bytes are read.
constexpr int kAttrName = 51, kAttrValue = 1024;
// 18 characters long; extract_header derives the offsets of the length and the data from this
// size.
constexpr std::string_view kMarker = "F 8Pmcversion file";

// The nodes go first because deleting them still needs their context; the reset entry can then be
// dropped again without harm.
void drop(Doc& d) {
  if (d.nodes) xmlDeleteList(d.nodes, d.context);
  if (d.context) DeleteContext(d.context);
  d = Doc{};
}

// Null pointers from the C interface become empty strings, so the code behind it needs no null
// checks.
std::string str(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// Swapping with an empty vector gives back the list's own memory too, which clear() would keep.
void free_docs() {
  for (Doc& d : g_docs) drop(d);
  std::vector<Doc>().swap(g_docs);
}

// Pre-order search for the element NAME from NODE over its subtree and its
// following siblings: 0 (FOUND set when there is one) or -1.
int find_element(const char* name, XmlNode* node, XmlNode** found, QapData* ctx) {
  // A null NODE skips the loop and gives 0 with FOUND untouched, so callers set their result
  // pointer to null first and test it afterwards.
  for (; node; node = xmlGetRSib(node)) {
    // Names are compared for nodes of type 2 alone; the children of other nodes are still searched
    // below.
    if (xmlGetType(node) == 2) {
      const char* n = xmlGetNameValue(node);
      if (!n) return fail(ctx, -2150, name, nullptr, false);
      if (std::strcmp(n, name) == 0) {
        *found = node;
        return 0;
      }
    }
    // The subtree comes before the next sibling, which makes the result the first match in
    // document order.
    if (XmlNode* child = xmlGetFChild(node)) {
      XmlNode* hit = nullptr;
      // A return of 0 covers both "found" and "not there"; HIT tells them apart.
      if (find_element(name, child, &hit, ctx) != 0) return -1;
      if (hit) {
        *found = hit;
        return 0;
      }
    }
  }
  return 0;
}

// The value of the attribute NAME of ELEMENT cut to WIDTH bytes, or OUT
// untouched when there is none: 0 or -1.
int get_attribute(XmlNode* element, const char* name, std::string* out, std::size_t width,
                  QapData* ctx) {
  int count = xmlGetNumAttributes(element);
  // Attribute indexes of the XML library run from 1 to COUNT inclusive.
  for (int i = 1; i <= count; ++i) {
    char attr[kAttrName + 1];
    if (xmlGetAttributeNameValueCopy(element, i, attr, sizeof attr) != 0)
      return fail(ctx, -2151, name, nullptr, false);
    if (std::strcmp(attr, name) != 0) continue;
    const char* v = xmlGetAttributeValue(element, attr);
    if (!v) return fail(ctx, -2152, name, nullptr, false);
    // The value is cut twice: first to 1023 bytes, then to the field's width. With WIDTH 2 the
    // value "1234" gives "12".
    std::string_view value(v, strnlen(v, kAttrValue - 1));
    out->assign(value.substr(0, width));
    return 0;
  }
  // A missing attribute is no error. OUT keeps what it held, so a string reused between elements
  // must be emptied by the caller.
  return 0;
}

}  // namespace qap::vrc

using namespace qap;
using namespace qap::vrc;

namespace {

// Unnamed entries cannot be looked up, which hides documents whose opening or parsing failed.
// Among equal names the oldest entry wins.
Doc* find_doc(const std::string& name) {
  if (name.empty()) return nullptr;
  for (Doc& d : g_docs)
    if (d.name == name) return &d;
  return nullptr;
}

// The attributes of ELEMENT into the fields named in order.
struct Attr {
  // Neither pointer is owned; FIELD must outlive the read_attrs call that fills it.
  const char* name;
  std::string* field;
  std::size_t width;
};
// Stops at the first failing attribute; fields read before it keep their new values.
int read_attrs(XmlNode* element, std::initializer_list<Attr> attrs, QapData* ctx) {
  for (const Attr& a : attrs)
    if (get_attribute(element, a.name, a.field, a.width, ctx) != 0) return -1;
  return 0;
}

// Equal to kAttrValue - 1, so a field of this width takes all that get_attribute reads.
constexpr std::size_t kText = 1023;

}  // namespace

// Adds a document to the list. Mode "r" parses the file, "wt+" just creates or empties it and
// leaves the nodes null. An empty name or another mode gives 0 with an unnamed entry that holds a
// context but cannot be found by name; free_docs() releases it.
QAP_API int QapCreateXMLDocument(const char* name, const char* mode, QapData* ctx) {
  std::string n = str(name), m = str(mode);
  try {
    g_docs.emplace_back();
  } catch (const std::bad_alloc&) {
    return fail(ctx, QAP_E_MEMORY, n.c_str());
  }
  Doc& d = g_docs.back();
  d.context = CreateContextNamed("qap");
  if (!d.context) return fail(ctx, QAP_E_MEMORY, n.c_str());
  if (n.empty() || (m != "r" && m != "wt+")) return 0;
  STREAM* s = sopen(n.c_str(), m == "r" ? "rb" : "wt+", 0);
  if (!s) return fail(ctx, -2154, n.c_str());
  if (m == "r") {
    char error[XML_PARSE_ERROR_MAX] = "";
    XmlStreamSource source(s);
    // SOURCE reads through the stream, so the stream may be closed only after the parser has
    // returned.
    d.nodes = xmlParseSourceConv(&source, error, d.context, nullptr);
    sclose(s);
    if (!d.nodes) return fail(ctx, -2153, n.c_str(), error);
  } else {
    sclose(s);
  }
  // Set last: an entry gets its name once the file was opened and, for "r", parsed. On the
  // failures above it stays unnamed until free_docs().
  d.name = n;
  return 0;
}

QAP_API int QapDeleteXMLDocument(const char* name, QapData*) {
  std::string n = str(name);
  for (std::size_t i = 0; i < g_docs.size(); ++i)
    if (!g_docs[i].name.empty() && g_docs[i].name == n) {
      // drop() before erase(), since erasing an entry frees neither nodes nor context. The loop
      // ends after one removal, so a second document of the same name stays; an unknown name gives
      // 0 as well.
      drop(g_docs[i]);
      g_docs.erase(g_docs.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return 0;
}

QAP_API int QapFreeXMLDocs(QapData*) {
  free_docs();
  return 0;
}

// An unknown document name passes a null tree on, which fill_header answers with 0 and no new
// header.
QAP_API int QapFillPMCStructures(const char* name, const char* vrc, const char* bundle,
                                 const char* pmc_key, QapData* ctx) {
  Doc* d = find_doc(str(name));
  return fill_header(d ? d->nodes : nullptr, str(vrc), str(bundle), str(pmc_key), ctx);
}

// Collects everything in the local H and hands it over in the last statement, so a failure on the
// way adds no half-filled header. A tree without PMC_VERSION is no error: 0, nothing added.
int qap::vrc::fill_header(XmlNode* top, const std::string& vrc, const std::string& bundle,
                          const std::string& pmc_key, QapData* ctx) {
  XmlNode* pmc = nullptr;
  if (find_element("PMC_VERSION", top, &pmc, ctx) != 0) return fail(ctx, -1924, "PMC_VERSION");
  if (!pmc) return 0;
  Header h;
  // The widths leave room for the NUL in the callers' buffers: QapGetVRCForSolutionVersion copies
  // the vrc into 13 bytes, QapGetBundleForBaseVRC the bundle into 51.
  h.vrc = vrc.substr(0, 12);
  h.bundle = bundle.substr(0, 50);
  h.pmc_key = pmc_key.substr(0, 30);
  if (read_attrs(pmc,
                 {{"version", &h.version, 2},
                  {"message", &h.message, kText},
                  {"solution", &h.solution, kText},
                  {"type", &h.type, 1},
                  {"newbasevrc", &h.newbasevrc, 1}},
                 ctx) != 0)
    return -1;
  XmlNode* vrcs = nullptr;
  if (find_element("VRCS", top, &vrcs, ctx) != 0) return -1;
  // VRCS is optional; without it the header is added with these fields and the package list empty.
  if (vrcs) {
    std::string vers, rele, cust;
    if (read_attrs(vrcs,
                   {{"basevrcs", &h.basevrcs, kText},
                    {"superbasevrcs", &h.superbasevrcs, kText},
                    {"pcflag", &h.pcflag, 1},
                    {"packcomb", &h.packcomb, 8},
                    {"paccdesc", &h.paccdesc, 30},
                    {"updateVers", &vers, kText},
                    {"updateRele", &rele, kText},
                    {"updateCust", &cust, kText}},
                   ctx) != 0)
      return -1;
    // "7", "10" and "2" give "7_10_2"; without updateCust the result is "7_10". Without updateVers
    // the field stays empty, whatever the other two hold.
    if (!vers.empty()) h.update_vrc = vers + "_" + rele + (cust.empty() ? "" : "_" + cust);
    XmlNode *packs = nullptr, *pack = nullptr;
    if (find_element("PACKAGES", top, &packs, ctx) != 0) return -1;
    if (packs && find_element("PACKAGE", packs, &pack, ctx) != 0) return -1;
    // Starts at the first PACKAGE found and goes on through its right siblings.
    for (XmlNode* p = packs ? pack : nullptr; p; p = xmlGetRSib(p)) {
      // Declared inside the loop on purpose: get_attribute leaves a string untouched when the
      // attribute is missing, so a string kept across rounds would carry the previous package's
      // value over.
      std::string pn, pd, ps;
      if (read_attrs(p, {{"name", &pn, 2}, {"description", &pd, 30}, {"superbasevrc", &ps, 12}},
                     ctx) != 0)
        return -1;
      QapPackage rec{};
      copy_to(rec.name, pn);
      copy_to(rec.description, pd);
      copy_to(rec.superbasevrc, ps);
      try {
        h.packages.push_back(rec);
      } catch (const std::bad_alloc&) {
        return fail(ctx, QAP_E_MEMORY, "PMCHeader");
      }
    }
  }
  return add_header(std::move(h), ctx);
}

namespace qap::vrc {

// Copies the header embedded in a solution file from READ to WRITE (see
// qap_vrc.h): 0 (*WRITTEN the bytes copied, 0 without a marker), -1 a
// malformed length or a header that runs past the file, -2 a failed write.
int extract_header(const std::function<long(char*, long)>& read,
                   const std::function<bool(const char*, std::size_t)>& write, std::size_t* written,
                   bool* read_error) {
  *written = 0;
  // READ is asked for at most this many bytes at a time; 0 from it means the end, a negative value
  // an error.
  char chunk[255];
  std::string tail;
  bool found = false;
  for (;;) {
    long n = read(chunk, sizeof chunk);
    if (n < 0) {
      *read_error = true;
      // While the marker is still being looked for, a read error is noted and then treated like
      // the end of the file: the result is 0 with nothing written.
      n = 0;
    }
    if (n == 0) return 0;
    std::string_view c(chunk, static_cast<std::size_t>(n));
    // The marker is looked for before the chunk's first NUL, but the tail below is taken from the
    // raw chunk, so NULs after the marker are kept and the offsets stay right.
    c = c.substr(0, c.find('\0'));
    std::size_t p = c.find(kMarker);
    if (p == std::string_view::npos) continue;
    tail.assign(chunk + p + kMarker.size(), static_cast<std::size_t>(n) - p - kMarker.size());
    found = true;
    break;
  }
  // The length's 10 characters and the start of the data may lie in the
  // chunks that follow.
  constexpr std::size_t kLenAt = 30 - kMarker.size(), kDataAt = 40 - kMarker.size();
  // Both offsets count from the end of the 18-character marker: the length field starts at 30 - 18
  // = 12, the data at 40 - 18 = 22. At least 22 characters must be there before the length can be
  // cut out.
  while (found && tail.size() < kDataAt) {
    long n = read(chunk, sizeof chunk);
    if (n <= 0) return -1;
    tail.append(chunk, static_cast<std::size_t>(n));
  }
  // Leading zeros are stripped but one digit is kept: "0000000120" becomes "120" and "0000000000"
  // becomes "0".
  std::string_view len = trim(std::string_view(tail).substr(kLenAt, 10));
  while (len.size() > 1 && len.front() == '0') len.remove_prefix(1);
  int32_t total = 0;
  if (len.empty() || !parse_decimal(len, false, &total) || total < 0) return -1;
  std::size_t rest = static_cast<std::size_t>(total);
  std::string_view data = std::string_view(tail).substr(kDataAt);
  // The bytes already read may reach past the header; they are cut to its length. With a length of
  // 120 and 200 bytes at hand, 120 are written and the loop below does not run.
  data = data.substr(0, rest);
  if (!data.empty() && !write(data.data(), data.size())) return -2;
  *written = data.size();
  rest -= data.size();
  while (rest > 0) {
    // Asks for no more than is missing, so what follows the header in the file is not copied.
    long n = read(chunk, static_cast<long>(rest < sizeof chunk ? rest : sizeof chunk));
    if (n < 0) {
      *read_error = true;
      continue;
    }
    // The file ended before the announced length was reached.
    if (n == 0) return -1;
    if (!write(chunk, static_cast<std::size_t>(n))) return -2;
    *written += static_cast<std::size_t>(n);
    rest -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A single name for a file or a directory below the support directories:
// no separator of either kind and not "." or "..".
bool plain_name(std::string_view name) {
  // An empty name passes; the caller below tests the file name for that itself and accepts an
  // empty SUBDIR.
  return name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

}  // namespace qap::vrc

// Writes the header embedded in DIR/SUBDIR/FILE to TmpDir/SUBDIR/FILE.xml. FILE is input and
// output: it is set to the empty string, with result 0, when no header bytes were written. On a
// failure the partial output is removed and FILE keeps its name.
QAP_API int QapExtractF8FromHeader(const char* dir, const char* subdir, char* file, QapData* ctx) {
  if (!ctx || !file) return -1;
  std::string d = str(dir), sub = str(subdir), name = str(file);
  std::string src = d + sys::kSep + sub + sys::kSep + name;
  std::string out_dir = text_of(ctx->TmpDir) + sys::kSep + sub;
  std::string out = out_dir + sys::kSep + name + ".xml";
  // The names come from the media's listing: they must stay below TmpDir.
  if (!plain_name(sub) || !plain_name(name) || name.empty()) return fail(ctx, -700, src.c_str());
  // Opened before the directory is made, so a missing source leaves no empty directory behind.
  std::FILE* in = std::fopen(src.c_str(), "rb");
  if (!in) return fail(ctx, -700, src.c_str());
  if (sys::make_dir(out_dir) < 0) {
    std::fclose(in);
    return fail(ctx, -1004, out_dir.c_str());
  }
  std::FILE* o = std::fopen(out.c_str(), "wb");
  if (!o) {
    std::fclose(in);
    return fail(ctx, -700, out.c_str());
  }
  std::size_t written = 0;
  bool read_error = false;
  int rc = extract_header(
      [&](char* buf, long size) -> long {
        std::size_t n = std::fread(buf, 1, static_cast<std::size_t>(size), in);
        if (n == 0 && std::ferror(in)) {
          std::clearerr(in);
          return std::feof(in) ? 0 : -1;
        }
        return static_cast<long>(n);
      },
      [&](const char* buf, std::size_t n) { return std::fwrite(buf, 1, n, o) == n; }, &written,
      &read_error);
  if (read_error) set_error(-507, out.c_str(), ctx);
  bool closed = std::fclose(in) == 0;
  // fclose(o) stands left of the && so that it runs even if closing the input failed. Its result
  // counts because buffered data may reach the disk only here.
  closed = std::fclose(o) == 0 && closed;
  if (rc != 0 || !closed) {
    sys::remove_file(out);
    // -2 is a failed write, -1 a bad length or a header cut short; what remains is a failed close.
    if (rc == -2) {
      set_error(-507, out.c_str(), ctx);
      ctx->ErrorNr = -507;
      return -1;
    }
    if (rc == -1) return fail(ctx, -507, out.c_str(), src.c_str(), false);
    return fail(ctx, -701, out.c_str());
  }
  // Reached both without a marker and with a header of length 0.
  if (written == 0) {
    sys::remove_file(out);
    file[0] = 0;
  }
  return 0;
}

// Parses the file in a context of its own, outside g_docs, and frees all of it before returning. A
// file that cannot be opened or parsed, a missing element and a blank description all give -1 with
// TEXT empty.
QAP_API int QapGetDescFromPMCHeader(const char* dir, const char* subdir, const char* file,
                                    char* text, QapData* ctx) {
  if (!text) return -1;
  text[0] = 0;
  std::string path = str(dir) + sys::kSep + str(subdir) + sys::kSep + str(file);
  STREAM* s = sopen(path.c_str(), "rb", 0);
  if (!s) return -1;
  XmlContext* c = CreateContextNamed("qap");
  if (!c) {
    sclose(s);
    return fail(ctx, QAP_E_MEMORY, path.c_str());
  }
  char error[XML_PARSE_ERROR_MAX] = "";
  XmlStreamSource source(s);
  XmlNode* nodes = xmlParseSourceConv(&source, error, c, nullptr);
  sclose(s);
  // "PMC_VERSION" searched as the header filler searches it, so that the
  // description comes from the element the header is built from.
  std::string desc;
  XmlNode* pmc = nullptr;
  if (find_element("PMC_VERSION", nodes, &pmc, ctx) == 0 && pmc)
    get_attribute(pmc, "description", &desc, kText, ctx);
  // DESC is a copy, so the tree can go before the text is used; again nodes before context.
  if (nodes) xmlDeleteList(nodes, c);
  DeleteContext(c);
  while (!desc.empty() && desc.back() == ' ') desc.pop_back();
  copy_to(text, QAP_VRC_TEXT_MAX, desc);
  return desc.empty() ? -1 : 0;
}

// A check of the index, which counts from 0; no header data is handed out.
QAP_API int QapGetPMCHeader(int index, void*, QapData* ctx) {
  if (index >= 0 && static_cast<std::size_t>(index) < headers().size()) return 0;
  std::string n = std::to_string(index);
  QapLogfileWrite(QAP_ERROR, QAP_E_INDEX, ctx, n.c_str(), "PMCHeader",
                  static_cast<const char*>(nullptr));
  set_error(QAP_E_INDEX, (n + ",PMCHeader").c_str(), ctx);
  if (ctx) ctx->ErrorNr = QAP_E_INDEX;
  return -1;
}

QAP_API int QapGetNumPMCHeaders() { return static_cast<int>(headers().size()); }

QAP_API int QapFreePMCHeaders(QapData*) {
  free_headers();
  return 0;
}

QAP_API int QapFreePMCHeader(const char* pmc_key, QapData*) {
  remove_headers(str(pmc_key));
  return 0;
}

// Versions compare as numbers, so "10" beats "9". With equal versions the first header wins, as
// the comparison is strict. Without a version above 0 the result is 0 and TEXT stays untouched.
QAP_API int QapFindHighestPMCVersion(char* text, QapData*) {
  int best = 0;
  for (const Header& h : headers()) {
    int v = std::atoi(h.version.c_str());
    if (v > best) {
      best = v;
      if (text) copy_to(text, QAP_VRC_TEXT_MAX, h.solution);
    }
  }
  return best;
}

// Gives 1 when found and 0 when not. The loop runs on after a match, so the last matching header
// decides.
QAP_API int QapGetVRCForSolutionVersion(const char* bundle, const char* version, char* vrc,
                                        QapData*) {
  std::string b = str(bundle), v = str(version);
  int result = 0;
  for (const Header& h : headers())
    if (h.version == v && h.bundle == b) {
      if (vrc) copy_to(vrc, 13, h.vrc);
      result = 1;
    }
  return result;
}

// Gives 0 when found and 2 when not. A header with the right vrc but without base VRCs is passed
// over, and the search goes on.
QAP_API int QapGetBundleForBaseVRC(const char* vrc, char* text, QapData*) {
  std::string v = str(vrc);
  for (const Header& h : headers())
    if (h.vrc == v && !h.basevrcs.empty()) {
      if (text) copy_to(text, 51, h.bundle);
      return 0;
    }
  return 2;
}

QAP_API int QapGetBaseVRCSetForBaseVRC(const char* vrc, char* text, QapData*) {
  std::string v = str(vrc);
  for (const Header& h : headers())
    if (h.vrc == v && !h.basevrcs.empty()) {
      if (text) copy_to(text, QAP_VRC_TEXT_MAX, h.basevrcs);
      return 0;
    }
  return 2;
}

namespace qap::vrc {

// "0", "0\n" and "0\r\n" pass; an empty line, "00" and " 0" do not.
bool finish_ok(std::string_view head) {
  std::string_view line = head.substr(0, head.find('\n'));
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line == "0";
}

int read_installable_unit(std::string_view contents, QapInstallableUnit* rec, QapData* ctx) {
  // The pointers lead straight into REC, so storing a value needs no further mapping from key to
  // field.
  struct Key {
    const char* key;
    char* field;
    std::size_t width;
  } keys[] = {
      {"key", rec->key, sizeof rec->key},
      {"name", rec->name, sizeof rec->name},
      {"version", rec->version, sizeof rec->version},
      {"build", rec->build, sizeof rec->build},
      {"type", rec->type, sizeof rec->type},
      {"setuptype", rec->setuptype, sizeof rec->setuptype},
      {"pmc_version", rec->pmc_version, sizeof rec->pmc_version},
      {"secureftprexecaware", rec->secureftprexecaware, sizeof rec->secureftprexecaware},
  };
  auto lower = [](std::string_view t) {
    std::string s(t);
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  // Tabs turn into blanks before trimming, so tabs at either end go too; those inside a value stay
  // as blanks.
  auto clean = [](std::string_view t) {
    std::string s(t);
    for (char& ch : s)
      if (ch == '\t') ch = ' ';
    return std::string(trim(s));
  };
  bool in_section = false, done = false;
  int result = 0;
  for_each_line(contents, 499, [&](std::string_view line) {
    if (!in_section) {
      // The heading may stand anywhere in its line and in any case. The line itself is consumed,
      // so entries start with the next one.
      in_section = lower(line).find("[installableunit]") != std::string::npos;
      return true;
    }
    // An empty line ends the section as well as the next heading does; returning false stops the
    // walk over the lines.
    if (line.empty() || line.front() == '[') {
      done = true;
      return false;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      std::string l(line);
      result = fail(ctx, -900, l.c_str(), nullptr, false);
      return false;
    }
    // Split at the first "=": "name=a=b" gives the key "name" and the value "a=b".
    std::string key = lower(clean(line.substr(0, eq))), value = clean(line.substr(eq + 1));
    // A number in the record, not text, hence handled outside the table: any nonzero number is
    // stored as 1, text without a leading number as 0.
    if (key == "configurableglobaldir") {
      rec->ConfigurableGlobalDir = std::atoi(value.c_str()) != 0 ? 1 : 0;
      return true;
    }
    for (const Key& k : keys)
      if (key == k.key) {
        // Clears what an earlier line with the same key left, so a shorter later value has no
        // remains of the longer one behind it.
        std::memset(k.field, 0, k.width);
        copy_to(k.field, k.width, value);
      }
    return true;
  });
  (void)done;
  return result;
}

}  // namespace qap::vrc

QAP_API int QapReadInstallableUnitInfo(char* dir, QapData* ctx, QapInstallableUnit* record) {
  if (!dir || !record) return -1;
  std::string path = str(dir) + sys::kSep + "InstallableUnit.Info";
  std::string contents;
  if (!read_file(path, &contents)) return fail(ctx, -700, path.c_str());
  // Cleared only after the file was read: if that fails, the record keeps its contents. Keys
  // missing from the file end up as zeros.
  std::memset(record, 0, sizeof *record);
  if (read_installable_unit(contents, record, ctx) != 0) return -1;
  std::size_t n = std::strlen(dir);
  // Changes the caller's buffer: one trailing separator is removed, so record->path is stored
  // without it.
  if (n > 0 && (dir[n - 1] == '\\' || dir[n - 1] == '/')) dir[n - 1] = 0;
  copy_to(record->path, sizeof record->path, dir);
  return 0;
}

QAP_API int QapHandleFinishFile(const char* path, QapData* ctx) {
  std::string p = str(path);
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return fail(ctx, -700, p.c_str(), sys::last_error_text().c_str());
  // The first line, zero bytes and all: 1023 bytes are enough to tell.
  char head[1024];
  std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The file is read in binary mode, so a "\r" may precede the line feed; finish_ok strips it.
  return finish_ok(std::string_view(head, n)) ? 0 : -1;
}
