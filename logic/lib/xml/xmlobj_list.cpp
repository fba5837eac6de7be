// Sibling ranges: deleting, moving, duplicating and comparing them; the
// data-element rewrite and the XML character checks.
#include <cstring>
#include <vector>

#include "xmlio.h"
#include "xmlobj_int.h"

namespace {

bool has_children(const XmlNode* n) { return (n->kind & 0x8) != 0; }

// Frees N alone (its children are gone).
void free_node(XmlContext* c, XmlNode* n) {
  for (XmlAttr* a = n->attrs; a;) {
    XmlAttr* next = a->next;
    xml_ns_unref(c, a->ns);
    xml_text_release(c, &a->name, true);
    xml_text_release(c, &a->value, true);
    xml_attr_give(c, a);
    a = next;
  }
  n->attrs = nullptr;
  n->fchild = n->lchild = nullptr;
  xml_ns_unref(c, n->ns);
  n->ns = nullptr;
  for (XmlNamespace* d = n->decls; d;) {
    XmlNamespace* next = d->next;
    d->next = nullptr;
    xml_ns_unref(c, d);
    d = next;
  }
  n->decls = nullptr;
  xml_text_release(c, &n->name, true);
  xml_trace("DeleteList", n, c);
  xml_node_give(c, n);
}

// Frees ROOT and everything below it, children before their parent,
// without recursion: a tree of any depth needs no more stack.
void delete_node(XmlContext* c, XmlNode* root) {
  XmlNode* n = root;
  for (;;) {
    while (n->fchild) n = n->fchild;
    XmlNode* next = nullptr;
    if (n != root) {
      XmlNode* parent = n->parent;
      parent->fchild = n->rsib;
      if (!parent->fchild) parent->lchild = nullptr;
      next = n->rsib ? n->rsib : parent;
    }
    free_node(c, n);
    if (!next) return;
    n = next;
  }
}

// Cuts FIRST..LAST out of its place; the range keeps its own links.
void cut(XmlNode* first, XmlNode* last) {
  XmlNode* parent = first->parent;
  if (first->lsib)
    first->lsib->rsib = last->rsib;
  else if (parent)
    parent->fchild = last->rsib;
  if (last->rsib)
    last->rsib->lsib = first->lsib;
  else if (parent)
    parent->lchild = first->lsib;
  first->lsib = last->rsib = nullptr;
}

// Links the cut range FIRST..LAST between LEFT and RIGHT under PARENT.
void link(XmlNode* first, XmlNode* last, XmlNode* parent, XmlNode* left, XmlNode* right) {
  for (XmlNode* n = first;; n = n->rsib) {
    n->parent = parent;
    if (n == last) break;
  }
  first->lsib = left;
  last->rsib = right;
  if (left)
    left->rsib = first;
  else if (parent)
    parent->fchild = first;
  if (right)
    right->lsib = last;
  else if (parent)
    parent->lchild = last;
}

// Resolves a range: null first is the first sibling of last, null last the
// end of first's chain; false for bad handles or a range that is none.
bool resolve(XmlNode** first, XmlNode** last, const char* call) {
  if (*first && !xml_valid_node(*first)) {
    xml_report(call, *first, nullptr);
    return false;
  }
  if (*last && !xml_valid_node(*last)) {
    xml_report(call, *last, nullptr);
    return false;
  }
  if (!*first && !*last) return false;
  if (!*first) {
    XmlNode* f = *last;
    while (f->lsib) f = f->lsib;
    *first = f;
  }
  if (!*last) {
    XmlNode* l = *first;
    while (l->rsib) l = l->rsib;
    *last = l;
  }
  // LAST must be FIRST or one of its right siblings.
  for (XmlNode* n = *first; n; n = n->rsib)
    if (n == *last) return true;
  return false;
}

bool in_range(const XmlNode* node, XmlNode* first, XmlNode* last) {
  for (XmlNode* n = first;; n = n->rsib) {
    if (n == node) return true;
    if (n == last) return false;
  }
}

// Where placement CODE puts a range for TARGET: parent, left and right
// neighbours. False when the target does not allow it.
bool place(int code, XmlNode* target, XmlNode** parent, XmlNode** left, XmlNode** right) {
  switch (code) {
    case 1:
      *parent = target->parent, *left = target->lsib, *right = target;
      return true;
    case 2:
      *parent = target->parent, *left = target, *right = target->rsib;
      return true;
    case 3: {
      XmlNode* end = target;
      while (end->rsib) end = end->rsib;
      *parent = target->parent, *left = end, *right = nullptr;
      return true;
    }
    case 5:
      if (!has_children(target)) return false;
      *parent = target, *left = nullptr, *right = target->fchild;
      return true;
    case 6:
      if (!has_children(target)) return false;
      *parent = target, *left = target->lchild, *right = nullptr;
      return true;
    default:
      return false;
  }
}

XmlNode* move(int code, XmlNode* first, XmlNode* last, XmlNode* target, const char* call) {
  if (!resolve(&first, &last, call)) return nullptr;
  if (code == 4) {
    if (target) return nullptr;
    cut(first, last);
    for (XmlNode* n = first;; n = n->rsib) {
      n->parent = nullptr;
      if (n == last) break;
    }
    return first;
  }
  if (!target || !xml_valid_node(target)) {
    if (target) xml_report(call, target, nullptr);
    return nullptr;
  }
  // Never into the range itself or below it.
  for (XmlNode* t = target; t; t = t->parent)
    if (in_range(t, first, last)) return nullptr;
  XmlNode *parent, *left, *right;
  if (!place(code, target, &parent, &left, &right)) return nullptr;
  cut(first, last);
  // The neighbours may have changed with the cut (a neighbour of the range).
  if (!place(code, target, &parent, &left, &right)) return nullptr;
  link(first, last, parent, left, right);
  return first;
}

XmlNamespace* copy_namespace(XmlContext* c, XmlNode* copy, const XmlNamespace* source) {
  if (!source) return nullptr;
  const char* uri = xml_text(source->uri);
  if (XmlNamespace* found = xmlFindNamespace(copy, uri, c)) return found;
  return xmlNewNamespace(copy, xml_text(source->prefix), uri, c);
}

// A copy of N alone (its name, declarations, namespace and attributes)
// as the last child of PARENT; null when it cannot be made.
XmlNode* copy_one(XmlContext* c, XmlNode* n, XmlNode* parent) {
  XmlNode* copy = xml_new_node(c, parent, n->kind, xml_text(n->name), -1,
                               n->kind == kXmlElement   ? "NewElement"
                               : n->kind == kXmlDocType ? "NewDTD"
                               : n->kind == kXmlPI      ? "NewPI"
                                                        : "NewData");
  if (!copy || n->kind != kXmlElement) return copy;
  bool ok = true;
  for (XmlNamespace* d = n->decls; d && ok; d = d->next)
    ok = xmlNewNamespace(copy, xml_text(d->prefix), xml_text(d->uri), c) != nullptr;
  if (ok && n->ns) {
    XmlNamespace* ns = copy_namespace(c, copy, n->ns);
    ok = ns && xmlSetNamespace(copy, ns, c) == 0;
  }
  XmlAttr** at = &copy->attrs;
  for (XmlAttr* a = n->attrs; a && ok; a = a->next) {
    XmlAttr* b = xml_attr_take(c);
    ok = b && xml_text_set(c, &b->name, xml_text(a->name), -1) &&
         xml_text_set(c, &b->value, xml_text(a->value), -1);
    if (b) {
      *at = b;
      at = &b->next;
    }
    if (ok && a->ns) {
      b->ns = copy_namespace(c, copy, a->ns);
      if (b->ns)
        ++b->ns->refs;
      else
        ok = false;
    }
  }
  if (!ok) {
    xml_delete_range(c, copy, true);
    return nullptr;
  }
  return copy;
}

// A deep copy of ROOT (detached); null when a node cannot be made. The
// walk goes down and up through the parent links of both trees, so a tree
// of any depth is copied in bounded stack. Only elements have their
// children copied.
XmlNode* copy_node(XmlContext* c, XmlNode* root, XmlNode* parent) {
  XmlNode* top = copy_one(c, root, parent);
  if (!top) return nullptr;
  XmlNode *from = root, *to = top;
  for (;;) {
    if (from->kind == kXmlElement && from->fchild) {
      from = from->fchild;
      to = copy_one(c, from, to);
    } else {
      while (from != root && !from->rsib) {
        from = from->parent;
        to = to->parent;
      }
      if (from == root) return top;
      from = from->rsib;
      to = copy_one(c, from, to->parent);
    }
    if (!to) {
      xml_delete_range(c, top, true);
      return nullptr;
    }
  }
}

XmlNode* duplicate(int code, XmlNode* first, XmlNode* last, XmlNode* target, XmlContext* c,
                   const char* call) {
  if (!c || !resolve(&first, &last, call)) return nullptr;
  if (code == 4 ? target != nullptr : !target) return nullptr;
  if (target && !xml_valid_node(target)) {
    xml_report(call, target, c);
    return nullptr;
  }
  XmlNode *parent = nullptr, *left = nullptr, *right = nullptr;
  if (code != 4 && !place(code, target, &parent, &left, &right)) return nullptr;
  // Copy the whole range detached first, so that a failure leaves the tree
  // as it was and a target inside the range is no trouble.
  XmlNode *head = nullptr, *tail = nullptr;
  for (XmlNode* n = first;; n = n->rsib) {
    XmlNode* copy = copy_node(c, n, nullptr);
    if (!copy) {
      if (head) xml_delete_range(c, head, false);
      return nullptr;
    }
    if (tail) {
      tail->rsib = copy;
      copy->lsib = tail;
    } else {
      head = copy;
    }
    tail = copy;
    if (n == last) break;
  }
  if (code != 4) {
    place(code, target, &parent, &left, &right);
    link(head, tail, parent, left, right);
  }
  return head;
}

// Compares the ranges A..END_A and B..END_B and, down to DEPTH levels,
// their children: 0 alike, 1 different, -1 a bad handle. The walk goes
// down and up through the parent links, so any depth needs bounded stack.
int compare(XmlNode* a, XmlNode* b, XmlNode* end_a, XmlNode* end_b, int depth, int flags) {
  int level = 0;  // below the ranges given
  for (;;) {
    if (!xml_valid_node(a) || !xml_valid_node(b)) {
      if (a && !xml_valid_node(a)) xml_report("xmlListCmp", a, nullptr);
      if (b && !xml_valid_node(b)) xml_report("xmlListCmp", b, nullptr);
      return -1;
    }
    if (a->kind != b->kind) return 1;
    if (a->kind == kXmlElement) {
      if (std::strcmp(xml_text(a->name), xml_text(b->name)) != 0) return 1;
      if (!(flags & XML_CMP_NO_ATTRIBUTES)) {
        XmlAttr *x = a->attrs, *y = b->attrs;
        for (; x && y; x = x->next, y = y->next)
          if (std::strcmp(xml_text(x->name), xml_text(y->name)) != 0 ||
              std::strcmp(xml_text(x->value), xml_text(y->value)) != 0)
            return 1;
        if (x || y) return 1;
      }
      if (!(flags & XML_CMP_NO_CHILDREN) && depth - level >= 2) {
        if (!a->fchild != !b->fchild) return 1;
        if (a->fchild) {
          a = a->fchild;
          b = b->fchild;
          ++level;
          continue;
        }
      }
    } else if (!(flags & XML_CMP_NO_TEXT) &&
               std::strcmp(xml_text(a->name), xml_text(b->name)) != 0) {
      return 1;
    }
    // On to the next pair; a level whose ranges end together is alike and
    // the walk goes on after its parents.
    for (;;) {
      const bool done_a = a == (level ? a->parent->lchild : end_a);
      const bool done_b = b == (level ? b->parent->lchild : end_b);
      if (done_a != done_b) return 1;
      XmlNode* next_a = done_a ? nullptr : a->rsib;
      XmlNode* next_b = done_b ? nullptr : b->rsib;
      if (!next_a != !next_b) return 1;
      if (next_a) {
        a = next_a;
        b = next_b;
        break;
      }
      if (level == 0) return 0;
      --level;
      a = a->parent;
      b = b->parent;
    }
  }
}

}  // namespace

bool xml_allowed_char(const unsigned char* p, int left, int* length) {
  *length = 1;
  const unsigned char b = p[0];
  auto cont = [&](int i) { return i < left && p[i] >= 0x80 && p[i] <= 0xBF; };
  if (b < 0x80) return b >= 0x20 || b == '\t' || b == '\n' || b == '\r';
  if (b < 0xC0 || b > 0xF7) return false;
  int n = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  for (int i = 1; i < n; ++i)
    if (!cont(i)) return false;
  if (n == 3 && b == 0xED && p[1] >= 0xA0) return false;
  if (n == 3 && b == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return false;
  *length = n;
  return true;
}

namespace {

// TEXT as UTF-8 into OUT through the writer's converter; false when the
// conversion fails (QUIET: without any report).
bool to_utf8(const char* text, std::vector<char>& out, bool quiet) {
  out.assign(std::strlen(text) * 3 + 1, '\0');
  xml_set_quiet_conversion(quiet);
  int n = xmlXcsToUtf8Converter(out.data(), text, static_cast<int>(out.size()));
  xml_set_quiet_conversion(false);
  if (n < 0 || static_cast<std::size_t>(n) >= out.size()) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace

void xml_unlink(XmlNode* n) { cut(n, n); }

void xml_delete_range(XmlContext* c, XmlNode* n, bool only_one) {
  XmlNode* last = n;
  if (!only_one)
    while (last->rsib) last = last->rsib;
  cut(n, last);
  for (XmlNode* x = n; x;) {
    XmlNode* next = x == last ? nullptr : x->rsib;
    delete_node(c, x);
    x = next;
  }
}

int xmlDeleteList(XmlNode* node, XmlContext* context) {
  if (!xml_valid_node(node)) {
    xml_report("xmlDeleteList", node, context);
    return -1;
  }
  if (!context) return -1;
  xml_delete_range(context, node, false);
  return 0;
}

XmlNode* xmlMoveListBefore(XmlNode* f, XmlNode* l, XmlNode* t) {
  return move(1, f, l, t, "xmlMoveListBefore");
}
XmlNode* xmlMoveListAfter(XmlNode* f, XmlNode* l, XmlNode* t) {
  return move(2, f, l, t, "xmlMoveListAfter");
}
XmlNode* xmlMoveListToEnd(XmlNode* f, XmlNode* l, XmlNode* t) {
  return move(3, f, l, t, "xmlMoveListToEnd");
}
XmlNode* xmlMoveListDetach(XmlNode* f, XmlNode* l, XmlNode* t) {
  return move(4, f, l, t, "xmlMoveListDetach");
}
XmlNode* xmlMoveListToFirstChild(XmlNode* f, XmlNode* l, XmlNode* t) {
  return move(5, f, l, t, "xmlMoveListToFirstChild");
}
XmlNode* xmlMoveListToLastChild(XmlNode* f, XmlNode* l, XmlNode* t) {
  return move(6, f, l, t, "xmlMoveListToLastChild");
}
XmlNode* xmlDuplicateListBefore(XmlNode* f, XmlNode* l, XmlNode* t, XmlContext* c) {
  return duplicate(1, f, l, t, c, "xmlDuplicateListBefore");
}
XmlNode* xmlDuplicateListAfter(XmlNode* f, XmlNode* l, XmlNode* t, XmlContext* c) {
  return duplicate(2, f, l, t, c, "xmlDuplicateListAfter");
}
XmlNode* xmlDuplicateListToEnd(XmlNode* f, XmlNode* l, XmlNode* t, XmlContext* c) {
  return duplicate(3, f, l, t, c, "xmlDuplicateListToEnd");
}
XmlNode* xmlDuplicateList(XmlNode* f, XmlNode* l, XmlNode* t, XmlContext* c) {
  return duplicate(4, f, l, t, c, "xmlDuplicateList");
}
XmlNode* xmlDuplicateListToFirstChild(XmlNode* f, XmlNode* l, XmlNode* t, XmlContext* c) {
  return duplicate(5, f, l, t, c, "xmlDuplicateListToFirstChild");
}
XmlNode* xmlDuplicateListToLastChild(XmlNode* f, XmlNode* l, XmlNode* t, XmlContext* c) {
  return duplicate(6, f, l, t, c, "xmlDuplicateListToLastChild");
}

int xmlListCmp(XmlNode* first1, XmlNode* last1, XmlNode* first2, XmlNode* last2, int depth,
               int flags) {
  if (!resolve(&first1, &last1, "xmlListCmp") || !resolve(&first2, &last2, "xmlListCmp")) return -1;
  return compare(first1, first2, last1, last2, depth <= 0 ? 99999 : depth, flags);
}

int xmlRewriteDataElement(XmlNode* element, const char* uri, const char* name, const char* text,
                          XmlContext* context) {
  if (!xml_valid_node(element)) {
    xml_report("xmlRewriteDataElement", element, context);
    return -1;
  }
  if (!context || !name || !text || !has_children(element)) return -1;
  bool matched = false;
  for (XmlNode* c = element->fchild; c; c = c->rsib) {
    if (c->kind != kXmlElement || std::strcmp(xml_text(c->name), name) != 0) continue;
    if (uri && !(c->ns && std::strcmp(xml_text(c->ns->uri), uri) == 0)) continue;
    matched = true;
    XmlNode* data = nullptr;
    for (XmlNode* k = c->fchild; k;) {
      XmlNode* next = k->rsib;
      if (!data && k->kind == kXmlData) {
        data = k;
        if (xmlSetData(k, text, context) != 0) return -2;
      } else {
        xml_delete_range(context, k, true);
      }
      k = next;
    }
    if (!data && !xmlNewData(c, text, context)) return -2;
  }
  if (matched) return 0;
  XmlNamespace* ns = nullptr;
  if (uri) {
    ns = xmlFindNamespace(element, uri, context);
    if (!ns) return -1;
    return xmlNewDataElementNs(element, ns, name, text, context) ? 0 : -2;
  }
  return xmlNewDataElement(element, name, text, context) ? 0 : -2;
}

int xmlReplaceInvalidChars(char* text, char replacement) {
  if (!text) return -1;
  std::vector<char> utf8;
  if (!to_utf8(text, utf8, false)) return -1;
  std::vector<char> out;
  out.reserve(utf8.size() + 1);
  int replaced = 0;
  auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const int n = static_cast<int>(utf8.size());
  for (int i = 0; i < n;) {
    int length;
    if (xml_allowed_char(p + i, n - i, &length)) {
      out.insert(out.end(), utf8.begin() + i, utf8.begin() + i + length);
    } else {
      out.push_back(replacement);
      ++replaced;
    }
    i += length;
  }
  if (!replaced) return 0;
  out.push_back('\0');
  // Back into the caller's text through the parser's converter: the result
  // is never longer than the text.
  const std::size_t room = std::strlen(text) + 1;
  std::vector<char> xcs(room, '\0');
  int got = xmlUtf8ToXcsConverter(xcs.data(), out.data(), static_cast<int>(room));
  if (got < 0 || static_cast<std::size_t>(got) >= room) return -1;
  std::memcpy(text, xcs.data(), static_cast<std::size_t>(got));
  text[got] = '\0';
  return replaced;
}

int xmlIsValidXmlText(const char* text) {
  if (!text) return 0;
  std::vector<char> utf8;
  if (!to_utf8(text, utf8, true)) return 0;
  auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const int n = static_cast<int>(utf8.size());
  for (int i = 0; i < n;) {
    int length;
    if (!xml_allowed_char(p + i, n - i, &length)) return 0;
    i += length;
  }
  return 1;
}
