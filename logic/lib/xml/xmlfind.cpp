// Finding nodes: by element name and by compiled paths.
#include "xmlfind.h"

#include "xml_client.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "xmlobj_int.h"

namespace {

// ---- Compiled paths ------------------------------------------------------------------------

enum : int {
  kStepRight = 2,
  kStepLeft = 3,
  kStepFChild = 4,
  kStepLChild = 5,
  kStepParent = 6,
  kStepElement = 65,
  kStepDescendant = 199,
  kStepLevel = 200,
  kStepAncestor = 201,
};
constexpr int kCarriesTest = 0x40;  // the step has an element test
constexpr int kOperator = 0x80;     // the step takes the following test as its own

constexpr int kTextSpace = 2048;
constexpr int kMaxSteps = 64;
constexpr int kMaxTests = 64;
constexpr int kMaxElementName = 255;
constexpr int kMaxAttributeName = 1023;

struct AttrTest {
  const char* name;   // null: any attribute
  const char* value;  // null: presence only
  AttrTest* next;
};

struct Step {
  int kind;
  const char* name;  // null: any element
  AttrTest* tests;
  Step* next;
};

// The fixed work areas of one compilation.
struct Compiled {
  char text[kTextSpace];
  int text_used = 0;
  Step steps[kMaxSteps];
  int n_steps = 0;
  AttrTest tests[kMaxTests];
  int n_tests = 0;
  bool failed = false;
  Step* first = nullptr;
  Step* last = nullptr;
  Step* waiting = nullptr;  // an operator step still waiting for its test

  // LENGTH bytes of S into the text space; null (and failed) when full.
  const char* store(const char* s, int length) {
    if (length + 1 > kTextSpace - text_used) {
      failed = true;
      return nullptr;
    }
    char* out = text + text_used;
    std::memcpy(out, s, static_cast<std::size_t>(length));
    out[length] = '\0';
    text_used += length + 1;
    return out;
  }
  Step* add_step(int kind) {
    if (failed) return nullptr;
    if ((kind & kCarriesTest) && last && (last->kind & kCarriesTest)) {
      if (!add_step(kStepFChild)) return nullptr;
    }
    if (n_steps == kMaxSteps) {
      failed = true;
      return nullptr;
    }
    Step* s = &steps[n_steps++];
    *s = Step{kind, nullptr, nullptr, nullptr};
    (last ? last->next : first) = s;
    last = s;
    waiting = (kind & kOperator) ? s : nullptr;
    return s;
  }
  void add_test(Step* step, const char* name, int name_length, const char* value,
                int value_length) {
    if (failed) return;
    if (n_tests == kMaxTests || name_length > kMaxAttributeName) {
      failed = true;
      return;
    }
    AttrTest* t = &tests[n_tests++];
    t->name = name_length > 0 ? store(name, name_length) : nullptr;
    t->value = value ? store(value, value_length) : nullptr;
    t->next = nullptr;
    AttrTest** end = &step->tests;
    while (*end) end = &(*end)->next;
    *end = t;
  }
};

bool ends_name(char c) { return c == '\0' || c == ' ' || c == '=' || c == '>'; }

// Reads the element test after "<" at P into STEP; returns the position
// after the closing ">" (or the end of the path).
const char* compile_test(Compiled& cp, Step* step, const char* p) {
  const char* name = p;
  while (!ends_name(*p)) ++p;
  int name_length = static_cast<int>(p - name);
  if (*p != '=') {
    if (name_length > kMaxElementName) {
      cp.failed = true;
      return p;
    }
    if (name_length > 0) step->name = cp.store(name, name_length);
    name_length = 0;  // the attribute tests follow
  }
  // NAME..NAME_LENGTH is now the pending attribute name (maybe empty).
  bool pending = *p == '=';
  while (!cp.failed && *p && *p != '>') {
    if (*p == ' ') {
      if (pending) cp.add_test(step, name, name_length, nullptr, 0);
      pending = false;
      ++p;
      continue;
    }
    if (!pending) {
      name = p;
      while (!ends_name(*p)) ++p;
      name_length = static_cast<int>(p - name);
      pending = true;
      continue;
    }
    if (*p == '=') {
      ++p;
      if (*p != '"') {
        // A name with "=" but no quoted value only asks for the attribute.
        cp.add_test(step, name, name_length, nullptr, 0);
        pending = false;
        continue;
      }
      const char* value = ++p;
      while (*p && *p != '"') ++p;
      cp.add_test(step, name, name_length, value, static_cast<int>(p - value));
      pending = false;
      if (*p == '"') ++p;
      continue;
    }
    ++p;  // not reached: names stop only at the characters above
  }
  if (pending) cp.add_test(step, name, name_length, nullptr, 0);
  return *p == '>' ? p + 1 : p;
}

struct Word {
  const char* text;
  int length;
  int kind;
};
constexpr Word kWords[] = {{"right", 5, kStepRight},
                           {"left", 4, kStepLeft},
                           {"fChild", 6, kStepFChild},
                           {"lChild", 6, kStepLChild},
                           {"parent", 6, kStepParent}};

// Compiles PATH into CP; false when the path is empty or does not fit.
bool compile(Compiled& cp, const char* path) {
  if (!path) return false;
  const char* p = path;
  while (*p && !cp.failed) {
    const char c = *p;
    if (c == '<') {
      Step* step = cp.waiting;
      cp.waiting = nullptr;
      if (!step) step = cp.add_step(kStepElement);
      if (!step) break;
      p = compile_test(cp, step, p + 1);
      continue;
    }
    if (c == '?' || c == '-' || c == '^') {
      cp.add_step(c == '?' ? kStepDescendant : c == '-' ? kStepLevel : kStepAncestor);
      ++p;
      continue;
    }
    bool word = false;
    for (const Word& w : kWords) {
      if (std::strncmp(p, w.text, static_cast<std::size_t>(w.length)) != 0) continue;
      const char after = p[w.length];
      if (after != '\0' && after != '.' && after != '<') continue;
      cp.add_step(w.kind);
      p += w.length;
      word = true;
      break;
    }
    if (!word) ++p;
  }
  return !cp.failed && cp.first != nullptr;
}

// ---- Namespace lists -----------------------------------------------------------------------

struct NsEntry {
  std::string prefix;
  std::string uri;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads TEXT into LIST; on a syntax error reports it with the offset just
// past the offending character and returns false.
bool parse_namespaces(const char* text, std::vector<NsEntry>& list) {
  const char* p = text;
  auto fail = [&]() {
    if (XmlTraceCallback trace = xml_trace_callback())
      trace(0, "*** error ***, Syntax error in namespace list '%s', offset %d\n", text,
            static_cast<int>(p - text) + 1);
    list.clear();
    return false;
  };
  while (is_blank(*p)) ++p;
  if (!*p) return true;  // an empty list names no prefix
  for (;;) {
    while (is_blank(*p)) ++p;
    const char* prefix = p;
    while (*p && *p != '=' && *p != '"' && *p != ',') ++p;
    if (*p != '=') return fail();
    const char* end = p;
    while (end > prefix && is_blank(end[-1])) --end;
    NsEntry entry{std::string(prefix, end), std::string()};
    ++p;
    while (is_blank(*p)) ++p;
    if (*p != '"') return fail();
    for (++p;; ++p) {
      if (!*p) return fail();
      if (*p == '"') {
        if (p[1] != '"') break;
        ++p;
      }
      entry.uri += *p;
    }
    ++p;
    list.push_back(std::move(entry));
    while (is_blank(*p)) ++p;
    if (!*p) return true;
    if (*p != ',') return fail();
    ++p;
  }
}

// ---- Matching ------------------------------------------------------------------------------

bool is_element(const XmlNode* n) { return n->kind == kXmlElement; }

bool name_is(const XmlNode* n, const char* name) {
  return std::strcmp(xml_text(n->name), name) == 0;
}

bool uri_is(const XmlNode* n, const char* uri) {
  return n->ns && std::strcmp(xml_text(n->ns->uri), uri) == 0;
}

struct Search {
  explicit Search(bool collecting) : collect(collecting) {}
  const Compiled* path = nullptr;
  const std::vector<NsEntry>* namespaces = nullptr;  // null: names compared as they are
  bool collect;
  XmlContext* context = nullptr;
  XmlNode* result = nullptr;  // the result tree, made with the first match
  int matches = 0;
  bool out_of_memory = false;
  XmlNode* found = nullptr;
  // The states (step, first node of the range) already searched: a state
  // searched again reaches nothing new, so each match is listed once and
  // the work stays bounded by the steps times the nodes.
  std::unordered_set<std::uint64_t> seen;

  bool done() const { return found || out_of_memory; }

  bool names_match(const Step* s, const XmlNode* n) const {
    if (!s->name) return true;
    if (namespaces) {
      if (const char* colon = std::strchr(s->name, ':')) {
        const std::string prefix(s->name, colon);
        for (const NsEntry& e : *namespaces)
          if (e.prefix == prefix) return name_is(n, colon + 1) && uri_is(n, e.uri.c_str());
        return false;
      }
    }
    return name_is(n, s->name);
  }

  bool passes(const Step* s, const XmlNode* n) const {
    if (!is_element(n) || !names_match(s, n)) return false;
    for (const AttrTest* t = s->tests; t; t = t->next) {
      bool holds = false;
      for (const XmlAttr* a = n->attrs; a; a = a->next) {
        if (t->name && std::strcmp(xml_text(a->name), t->name) != 0) continue;
        if (!t->value) {
          holds = true;  // the attribute (or, without a name, any attribute) is there
        } else {
          holds = std::strcmp(xml_text(a->value), t->value) == 0;
          if (t->name) break;  // the first attribute of the name decides
        }
        if (holds) break;
      }
      if (!holds) return false;
    }
    return true;
  }

  void record(XmlNode* n) {
    if (!collect) {
      found = n;
      return;
    }
    if (!result) {
      result = xmlNewElement(nullptr, "Enumeration", context);
      if (!result || xmlSetAttribute(result, "TYPE", "InMemory XmlNodes", context) != 0) {
        out_of_memory = true;
        return;
      }
    }
    char name[16], id[24];
    std::snprintf(name, sizeof name, "e%d", matches);
    std::snprintf(id, sizeof id, "%ld", xmlNodeHashId(n, nullptr));
    if (!xmlNewDataElement(result, name, id, context))
      out_of_memory = true;
    else
      ++matches;
  }

  // The step S (null: the end of the path) over FIRST..LAST.
  void run(const Step* s, XmlNode* first, XmlNode* last) {
    if (done() || !first) return;
    if (!last) {
      // The end of the path counts as one step more.
      const std::uint64_t step = s ? static_cast<std::uint64_t>(s - path->steps) : kMaxSteps;
      const std::uint64_t key =
          (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(first)) << 7) | step;
      if (!seen.insert(key).second) return;
    }
    if (!s) {
      record(first);
      return;
    }
    const Step* next = s->next;
    auto in_range = [&](XmlNode* n, XmlNode*& cursor) { cursor = (n == last) ? nullptr : n->rsib; };
    XmlNode* cursor = nullptr;
    switch (s->kind) {
      case kStepElement:
        for (XmlNode* n = first; n && !done(); n = cursor) {
          in_range(n, cursor);
          if (passes(s, n)) run(next, n, nullptr);
        }
        break;
      case kStepRight:
      case kStepLeft:
        for (XmlNode* n = first; n && !done(); n = cursor) {
          in_range(n, cursor);
          XmlNode* to = s->kind == kStepRight ? n->rsib : n->lsib;
          if (to) run(next, to, nullptr);
        }
        break;
      case kStepFChild:
        if ((first->kind & 0x8) && first->fchild) run(next, first->fchild, nullptr);
        break;
      case kStepLChild:
        for (XmlNode* n = first; n && !done(); n = cursor) {
          in_range(n, cursor);
          if (is_element(n) && n->lchild) run(next, n->lchild, nullptr);
        }
        break;
      case kStepParent:
        for (XmlNode* n = first; n && !done(); n = cursor) {
          in_range(n, cursor);
          if (n->parent) run(next, n->parent, nullptr);
        }
        break;
      case kStepDescendant:
        for (XmlNode* top = first; top && !done(); top = cursor) {
          in_range(top, cursor);
          for (XmlNode* n = top; n && !done(); n = xml_next_in(n, top))
            if (passes(s, n)) run(next, n, nullptr);
        }
        break;
      case kStepLevel:
        level(s, first, last);
        break;
      case kStepAncestor:
        for (XmlNode* n = first; n && !done(); n = n->parent)
          if (passes(s, n)) run(next, n, nullptr);
        break;
      default:
        break;
    }
  }

  // Every element of the list FIRST..LAST that passes, in order.
  void level_list(const Step* s, XmlNode* first, XmlNode* last) {
    XmlNode* cursor = nullptr;
    for (XmlNode* n = first; n && !done(); n = cursor) {
      cursor = (n == last) ? nullptr : n->rsib;
      if (passes(s, n)) run(s->next, n, nullptr);
    }
  }

  // The level search: the list, then the same over the children of each of
  // its elements in order. The lists are walked through the parent links
  // rather than by recursion, so deep trees need no stack.
  void level(const Step* s, XmlNode* first, XmlNode* last) {
    level_list(s, first, last);
    XmlNode* n = first;
    int depth = 0;
    while (n && !done()) {
      if (is_element(n) && n->fchild) {
        level_list(s, n->fchild, nullptr);
        n = n->fchild;
        ++depth;
        continue;
      }
      // The next element of the list of N, else back up to the parent's.
      for (;;) {
        if (depth == 0) {
          n = (n == last) ? nullptr : n->rsib;
          break;
        }
        if (n->rsib) {
          n = n->rsib;
          break;
        }
        n = n->parent;
        --depth;
      }
    }
  }
};

// Runs PATH over FIRST..LAST; false when the path does not compile or the
// namespace list is wrong (*NS_ERROR set for the latter).
bool search(Search& s, const char* path, const char* namespaces, XmlNode* first, XmlNode* last,
            bool* ns_error) {
  std::vector<NsEntry> list;
  if (namespaces && !parse_namespaces(namespaces, list)) {
    *ns_error = true;
    return false;
  }
  Compiled cp;
  if (!compile(cp, path)) return false;
  s.path = &cp;
  s.namespaces = namespaces ? &list : nullptr;
  s.run(cp.first, first, last);
  s.path = nullptr;
  s.namespaces = nullptr;
  return true;
}

// A range FIRST..LAST with a null first taken from the first sibling of
// LAST; false (reported under CALL) for a bad handle.
bool range_of(XmlNode*& first, XmlNode* last, const char* call) {
  if (last && !xml_valid_node(last)) {
    xml_report(call, last, nullptr);
    return false;
  }
  if (!first) {
    if (!last) return false;
    first = last;
    while (first->lsib) first = first->lsib;
  } else if (!xml_valid_node(first)) {
    xml_report(call, first, nullptr);
    return false;
  }
  return true;
}

XmlNode* first_match(XmlNode* first, XmlNode* last, const char* path, const char* namespaces,
                     const char* call) {
  if (!range_of(first, last, call)) return nullptr;
  Search s(false);
  bool ns_error = false;
  search(s, path, namespaces, first, last, &ns_error);
  return s.found;
}

XmlNode* collect_matches(XmlNode* first, XmlNode* last, const char* path, const char* namespaces,
                         XmlContext* context, const char* call) {
  if (!range_of(first, last, call)) return nullptr;
  Search s(true);
  s.context = context;
  bool ns_error = false;
  search(s, path, namespaces, first, last, &ns_error);
  if (ns_error) return nullptr;
  if (!s.result && !s.out_of_memory) {
    // Nothing reached (or the path did not compile): an empty result tree.
    s.result = xmlNewElement(nullptr, "Enumeration", context);
    if (s.result && xmlSetAttribute(s.result, "TYPE", "InMemory XmlNodes", context) != 0)
      s.out_of_memory = true;
  }
  if (s.out_of_memory) {
    if (s.result) xmlDeleteList(s.result, context);
    return nullptr;
  }
  return s.result;
}

// ---- Result trees of the name searches -----------------------------------------------------

// Adds the entry "e<COUNT>" with N's id under LIST, making LIST (an
// "Enumeration" of TYPE under PARENT) first when needed; false when out of
// memory.
bool add_entry(XmlNode*& list, XmlNode* parent, const char* type, int count, XmlNode* n,
               XmlContext* context) {
  if (!list) {
    list = xmlNewElement(parent, "Enumeration", context);
    if (!list || xmlSetAttribute(list, "TYPE", type, context) != 0) return false;
  }
  char name[16], id[24];
  std::snprintf(name, sizeof name, "e%d", count);
  std::snprintf(id, sizeof id, "%ld", xmlNodeHashId(n, nullptr));
  return xmlNewDataElement(list, name, id, context) != nullptr;
}

// Deletes the partial result tree ROOT (of a failed search); null.
XmlNode* drop(XmlNode* root, XmlContext* context) {
  if (root) xmlDeleteList(root, context);
  return nullptr;
}

}  // namespace

XmlNode* xmlFindFirst(XmlNode* node, const char* name) {
  if (!xml_valid_node(node)) {
    if (node) xml_report("xmlFindFirst", node, nullptr);
    return nullptr;
  }
  if (!name) return nullptr;
  for (XmlNode* n = node; n; n = xml_next_in(n, node))
    if (is_element(n) && name_is(n, name)) return n;
  return nullptr;
}

XmlNode* xmlFindFirstInList(XmlNode* first, XmlNode* last, const char* name) {
  if (!range_of(first, last, "xmlFindFirstInList") || !name) return nullptr;
  XmlNode* cursor = nullptr;
  for (XmlNode* top = first; top; top = cursor) {
    cursor = (top == last) ? nullptr : top->rsib;
    for (XmlNode* n = top; n; n = xml_next_in(n, top))
      if (is_element(n) && name_is(n, name)) return n;
  }
  return nullptr;
}

XmlNode* xmlFindFirstMatch(XmlNode* node, const char* path) {
  if (!node) return nullptr;
  return first_match(node, node, path, nullptr, "xmlFindFirstMatch");
}

XmlNode* xmlFindFirstMatchInList(XmlNode* first, XmlNode* last, const char* path,
                                 const char* namespaces) {
  return first_match(first, last, path, namespaces, "xmlFindFirstMatchInList");
}

XmlNode* xml_find_first_match(XmlNode* first, XmlNode* last, const char* path,
                              const char* namespaces) {
  return first_match(first, last, path, namespaces, "xml_find_first_match");
}

XmlNode* xmlFindMatch(const char* path, XmlNode* node, XmlContext* context) {
  if (!node) return nullptr;
  return collect_matches(node, node, path, nullptr, context, "xmlFindMatch");
}

XmlNode* xmlFindMatchInList(XmlNode* first, XmlNode* last, const char* path, const char* namespaces,
                            XmlContext* context) {
  return collect_matches(first, last, path, namespaces, context, "xmlFindMatchInList");
}

XmlNode* xmlFindNodes(const char* uri, XmlNode* node, const char* name, int maximum, int* count,
                      XmlContext* context) {
  if (count) *count = 0;
  if (!xml_valid_node(node)) {
    if (node) xml_report("xmlFindNodes", node, nullptr);
    return nullptr;
  }
  if (!name) return nullptr;
  XmlNode* result = nullptr;
  int found = 0;
  for (XmlNode* n = node; n && (maximum <= 0 || found < maximum); n = xml_next_in(n, node)) {
    if (!is_element(n) || !name_is(n, name) || (uri && !uri_is(n, uri))) continue;
    if (!add_entry(result, nullptr, "InMemory XmlNodes", found, n, context))
      return drop(result, context);
    ++found;
  }
  if (count) *count = found;
  return result;
}

XmlNode* xmlFindSetOfSiblingNodes(XmlNode* first, const char* name, int maximum, int* count,
                                  XmlContext* context) {
  if (count) *count = 0;
  if (!xml_valid_node(first)) {
    if (first) xml_report("xmlFindSetOfSiblingNodes", first, nullptr);
    return nullptr;
  }
  if (!name) return nullptr;
  XmlNode* result = nullptr;
  int found = 0;
  auto full = [&]() { return maximum > 0 && found >= maximum; };
  // One sibling list: its group under the result; false when out of memory.
  auto group = [&](XmlNode* list, int depth) {
    XmlNode* entries = nullptr;
    int in_group = 0;
    for (XmlNode* n = list; n && !full(); n = n->rsib) {
      if (!is_element(n) || !name_is(n, name)) continue;
      if (!entries) {
        if (!result) {
          result = xmlNewElement(nullptr, "Enumeration", context);
          if (!result || xmlSetAttribute(result, "TYPE", "Enumeration", context) != 0) return false;
        }
        char label[16];
        std::snprintf(label, sizeof label, "e%d", depth);
        XmlNode* holder = xmlNewElement(result, label, context);
        if (!holder) return false;
        if (!add_entry(entries, holder, "InMemory XmlNodeId", in_group, n, context)) return false;
      } else if (!add_entry(entries, nullptr, "InMemory XmlNodeId", in_group, n, context)) {
        return false;
      }
      ++in_group;
      ++found;
    }
    return true;
  };
  // The lists in the order of the level search, walked through the parent
  // links: a list, then the children of each of its elements.
  if (!group(first, 0)) return drop(result, context);
  XmlNode* n = first;
  int depth = 0;
  while (n && !full()) {
    if (is_element(n) && n->fchild) {
      if (!group(n->fchild, depth + 1)) return drop(result, context);
      n = n->fchild;
      ++depth;
      continue;
    }
    for (;;) {
      if (n->rsib) {
        n = n->rsib;
        break;
      }
      if (depth == 0) {
        n = nullptr;
        break;
      }
      n = n->parent;
      --depth;
    }
  }
  if (count) *count = found;
  return result;
}
