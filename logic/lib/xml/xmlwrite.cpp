// Writing sibling ranges as XML text: to a caller's buffer, a memory area,
// a stream or any output object, with indentation, escaping, the namespace
// scope and document types.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "al_misc.h"
#include "al_stream.h"
#include "xmlio.h"
#include "xmlobj_int.h"

// The namespace scope: prefix to URI, inherited by children. A key holds
// the stack of its bindings, the newest first; looking up a prefix that is
// not bound raises HashExNotExists.
HashException::~HashException() = default;
HashExNotExists::~HashExNotExists() = default;

namespace {

constexpr int kStackBuffer = 10240;
constexpr long kStaging = 0x8000;
constexpr int kScopeBuckets = 23;  // the first prime not below 20 of 13, 23, 47, 97, ...

// Set at the start of every write() and read by Writer::text(). Null means that node text is
// copied as it is.
XmlConverter g_converter = nullptr;

// A stack of entries, the newest first.
template <typename T>
class List {
 public:
  // The newest entry sits at the end of the vector, so push and pop are cheap and front() reads
  // back(). pop() and front() need a list that is not empty.
  void push(T value) { items_.push_back(value); }
  void pop() { items_.pop_back(); }
  bool empty() const { return items_.empty(); }
  T front() const { return items_.back(); }

 private:
  std::vector<T> items_;
};

struct classNamespace {
  std::string prefix;
  std::string uri;
};

class NamespaceScope {
 public:
  // The URI PREFIX (empty: the default namespace) is bound to.
  const std::string& lookup(const std::string& prefix) const {
    if (const std::string* uri = find(prefix)) return *uri;
    throw HashExNotExists();
  }
  // The same without the condition, for the writer's every element.
  const std::string* find(const std::string& prefix) const {
    // Documents without namespaces end here, before any checksum is computed for the prefix.
    if (all_.empty()) return nullptr;
    for (const Key& k : buckets_[bucket(prefix)])
      if (k.prefix == prefix && !k.stack.empty()) return &k.stack.front()->uri;
    return nullptr;
  }
  bool bound_to(const std::string& prefix, const std::string& uri) const {
    const std::string* bound = find(prefix);
    return bound && *bound == uri;
  }
  void bind(const std::string& prefix, const std::string& uri) {
    // all_ owns each binding for the life of the scope, while the stacks hold plain pointers.
    // Allocating them one by one keeps those pointers valid when the vector grows.
    all_.push_back(std::make_unique<classNamespace>(classNamespace{prefix, uri}));
    key(prefix).stack.push(all_.back().get());
  }
  // Takes off the newest binding and so uncovers the outer one. The prefix must be bound, because
  // the stack is not tested. Its key stays in the bucket with an empty stack, which find() passes
  // over.
  void unbind(const std::string& prefix) { key(prefix).stack.pop(); }

 private:
  struct Key {
    std::string prefix;
    List<classNamespace*> stack;
  };
  static int bucket(const std::string& prefix) {
    std::uint32_t h = prefix.empty() ? 0 : al_crc32(prefix.data(), prefix.size());
    return static_cast<int>(h % kScopeBuckets);
  }
  Key& key(const std::string& prefix) {
    std::vector<Key>& b = buckets_[bucket(prefix)];
    for (Key& k : b)
      if (k.prefix == prefix) return k;
    // Adding a key can move the others in this bucket, so a reference returned earlier must not be
    // kept across calls.
    b.push_back(Key{prefix, {}});
    return b.back();
  }
  std::vector<Key> buckets_[kScopeBuckets];
  std::vector<std::unique_ptr<classNamespace>> all_;
};

// Produces the text in one of two ways. With an output object, bytes gather in a staging area that
// flush() passes on; otherwise they go straight into the caller's buffer. The first error stays in
// error_ and turns later put() calls into no-ops, so callers need not test after each piece.
class Writer {
 public:
  Writer(char* buffer, long size, XmlOutput* output, bool indent)
      : output_(output), indent_(indent) {
    if (output) {
      staging_.resize(kStaging);
      start_ = staging_.data();
      size_ = kStaging;
    } else {
      start_ = buffer;
      size_ = buffer && size > 0 ? size : 0;
    }
  }

  int error() const { return error_; }
  long total() const { return total_; }

  void put(const char* p, long n) {
    if (error_ || n <= 0) return;
    if (!output_) {
      // In a fixed buffer a piece goes in whole or not at all. The result gets no terminating
      // zero, so its length must be taken from total().
      if (n > size_ - used_) {
        error_ = -1;
        return;
      }
      std::memcpy(start_ + used_, p, static_cast<std::size_t>(n));
      used_ += n;
      total_ += n;
      return;
    }
    while (n > 0 && !error_) {
      // A full staging area is emptied before more is copied. Starting empty, 40000 bytes become
      // 32768, a flush, and 7232 that stay staged. If the flush fails, error_ ends the loop after
      // this round.
      if (used_ == size_) flush();
      long take = n < size_ - used_ ? n : size_ - used_;
      std::memcpy(start_ + used_, p, static_cast<std::size_t>(take));
      used_ += take;
      p += take;
      n -= take;
    }
  }
  void put(const char* text) { put(text, static_cast<long>(std::strlen(text))); }
  void put(const std::string& text) { put(text.data(), static_cast<long>(text.size())); }

  void flush() {
    if (!output_ || used_ == 0) return;
    long written = output_->write(start_, used_);
    total_ += used_;
    // A partial write counts as a failure, as the rest is not tried again. A sink that drops bytes
    // on purpose must therefore still return the full length.
    if (written < used_) {
      error_ = -1;
      output_ = nullptr;  // nothing more goes to it
    }
    used_ = 0;
  }

  void newline(int level) {
    if (!indent_) return;
    put("\n", 1);
    for (int i = 0; i < level; ++i) put("\t", 1);
  }
  // A blank, or with indentation a line end and LEVEL tabs.
  void separator(int level) {
    if (indent_)
      newline(level);
    else
      put(" ", 1);
  }

  // TEXT through the converter, as it is or escaped.
  void text(const char* in, bool escape) {
    if (error_) return;
    const std::size_t n = std::strlen(in);
    char stack[kStackBuffer];
    std::vector<char> heap;
    // Allows three output bytes for every input byte plus one. Up to 3413 bytes, which need 10240,
    // the stack buffer is enough; 3414 need 10243 and use the heap.
    std::size_t size = n * 3 + 1;
    char* out = stack;
    if (size > sizeof stack) {
      heap.resize(size);
      out = heap.data();
    } else {
      size = sizeof stack;
    }
    int length;
    if (g_converter) {
      length = g_converter(out, in, static_cast<int>(size));
    } else {
      std::memcpy(out, in, n);
      length = static_cast<int>(n);
    }
    if (length < 0 || static_cast<std::size_t>(length) > size) {
      error_ = -1;
      return;
    }
    if (!escape) {
      put(out, length);
      return;
    }
    auto* p = reinterpret_cast<const unsigned char*>(out);
    // Finds the length of the leading part that holds allowed characters only. That part is still
    // written, and the error is set afterwards, so the output ends just before the first character
    // that XML forbids.
    int end = 0;
    for (int step; end < length; end += step)
      if (!xml_allowed_char(p + end, length - end, &step)) break;
    const bool bad = end < length;
    int run = 0;
    for (int i = 0; i < end; ++i) {
      const char* entity = nullptr;
      switch (out[i]) {
        case '"':
          entity = "&quot;";
          break;
        case '&':
          entity = "&amp;";
          break;
        case '\'':
          entity = "&apos;";
          break;
        case '<':
          entity = "&lt;";
          break;
        case '>':
          entity = "&gt;";
          break;
        default:
          continue;
      }
      // Unchanged characters are written in runs between entities. For a<b the run "a" goes out,
      // then &lt;, and run moves to 2, so that the put after the loop writes "b".
      put(out + run, i - run);
      put(entity);
      run = i + 1;
    }
    put(out + run, end - run);
    // An earlier write error keeps precedence over the forbidden character, because it is the
    // reason why output stopped.
    if (bad && !error_) error_ = -2;
  }

  void node(XmlNode* n, int level, bool in_element) {
    switch (n->kind) {
      case kXmlElement:
        element(n, level);
        break;
      case kXmlDocType:
        doctype(n, level);
        break;
      case kXmlPI:
        newline(level);
        put("<?", 2);
        text(xml_text(n->name), true);
        put(" ?>", 3);
        break;
      default:
        // Text inside an element is escaped. At the top level and within a document type it goes
        // out raw, so markup held in such a node stays markup.
        text(xml_text(n->name), in_element);
    }
  }

 private:
  // Declares PREFIX=URI on the current element and binds it until its end.
  void declare(const std::string& prefix, const std::string& uri, int level,
               std::vector<std::string>& added) {
    separator(level + 1);
    put("xmlns", 5);
    if (!prefix.empty()) {
      put(":", 1);
      text(prefix.c_str(), false);
    }
    put("=\"", 2);
    text(uri.c_str(), true);
    put("\"", 1);
    scope_.bind(prefix, uri);
    // The prefix is recorded for the element's end, where unbind() removes exactly the bindings
    // this element made.
    added.push_back(prefix);
  }

  void qualified(const XmlNamespace* ns, const XmlText& name) {
    if (ns && *xml_text(ns->prefix)) {
      text(xml_text(ns->prefix), false);
      put(":", 1);
    }
    text(xml_text(name), false);
  }

  // Writes the element ROOT with everything below it. The walk keeps the
  // open elements in a list of its own, so a tree of any depth is written
  // in bounded stack.
  void element(XmlNode* root, int level) {
    struct Open {
      XmlNode* n;
      int level;
      std::vector<std::string> added;
    };
    std::vector<Open> open;
    XmlNode* next = root;       // an element to start
    XmlNode* cursor = nullptr;  // the next child of the innermost open element
    int at = level;             // the level of NEXT or CURSOR
    for (;;) {
      if (next) {
        // Collects the prefixes declared by this tag. They move into the open entry when the
        // element has children, and are unbound at once when it has none.
        std::vector<std::string> added;
        start_tag(next, at, added);
        if (next->fchild) {
          put(">", 1);
          open.push_back(Open{next, at, std::move(added)});
          cursor = next->fchild;
          ++at;
        } else {
          if (next->attrs) newline(at);
          put("/>", 2);
          unbind(added);
          if (open.empty()) return;
          cursor = next->rsib;
        }
        next = nullptr;
      }
      // Anything but an element is written here directly. node() would call element() again for an
      // element, so leaving those to the outer loop is what keeps the recursion away.
      while (cursor && !error_ && cursor->kind != kXmlElement) {
        node(cursor, at, true);
        cursor = cursor->rsib;
      }
      // After an error the walk takes no further child and falls through to the closing part,
      // where the puts do nothing and the open entries are removed until the function returns.
      if (cursor && !error_) {
        next = cursor;
        continue;
      }
      // The innermost open element ends.
      Open& o = open.back();
      // After trailing text the end tag follows directly, so no white space is added to the
      // content: <a>x</a> stays on one line. After any other last child it gets a line of its own.
      if (o.n->lchild->kind != kXmlData) newline(o.level);
      put("</", 2);
      qualified(o.n->ns, o.n->name);
      put(">", 1);
      unbind(o.added);
      // The node and its level are copied before pop_back(), which destroys the entry that o
      // refers to.
      XmlNode* closed = o.n;
      at = o.level;
      open.pop_back();
      if (open.empty()) return;
      cursor = closed->rsib;
    }
  }

  void unbind(const std::vector<std::string>& added) {
    for (auto it = added.rbegin(); it != added.rend(); ++it) scope_.unbind(*it);
  }

  // "<" with the name, the namespace declarations and the attributes.
  void start_tag(XmlNode* n, int level, std::vector<std::string>& added) {
    newline(level);
    put("<", 1);
    qualified(n->ns, n->name);
    // The element's own declarations come first and are bound at once. The checks below then find
    // them and do not write the same xmlns twice in one tag.
    for (XmlNamespace* d = n->decls; d; d = d->next)
      declare(xml_text(d->prefix), xml_text(d->uri), level, added);
    if (n->ns) {
      const std::string prefix = xml_text(n->ns->prefix), uri = xml_text(n->ns->uri);
      if (!uri.empty() && !scope_.bound_to(prefix, uri)) declare(prefix, uri, level, added);
    } else if (const std::string* uri = scope_.find(std::string()); uri && !uri->empty()) {
      declare("", "", level, added);
    }
    for (XmlAttr* a = n->attrs; a; a = a->next) {
      // An attribute without a prefix belongs to no namespace in XML, whatever the default is, so
      // only prefixed ones can need a declaration. It is bound when written, and a second
      // attribute with that prefix does not repeat it.
      if (a->ns && *xml_text(a->ns->prefix)) {
        const std::string prefix = xml_text(a->ns->prefix), uri = xml_text(a->ns->uri);
        if (!uri.empty() && !scope_.bound_to(prefix, uri)) declare(prefix, uri, level, added);
      }
      separator(level + 1);
      qualified(a->ns, a->name);
      put("=\"", 2);
      text(xml_text(a->value), true);
      put("\"", 1);
    }
  }

  void doctype(XmlNode* n, int level) {
    put("<!DOCTYPE ", 10);
    text(xml_text(n->name), false);
    const char* url = nullptr;
    const char* public_id = nullptr;
    for (XmlAttr* a = n->attrs; a; a = a->next) {
      // The first attribute of each name wins, and later ones are ignored.
      if (!url && std::strcmp(xml_text(a->name), "NAMEURL") == 0) url = xml_text(a->value);
      if (!public_id && std::strcmp(xml_text(a->name), "NAMEPUBLICID") == 0)
        public_id = xml_text(a->value);
    }
    // The public id is written only together with a URL: p and u give PUBLIC "p" "u", and u alone
    // gives SYSTEM "u". Without a URL neither appears.
    if (url) {
      // The external id is built at its full length.
      std::string id = public_id ? std::string(" PUBLIC \"") + public_id + "\" \"" + url + "\""
                                 : std::string(" SYSTEM \"") + url + "\"";
      text(id.c_str(), false);
    }
    if (n->fchild) {
      put(" [", 2);
      for (XmlNode* c = n->fchild; c && !error_; c = c->rsib) {
        newline(level + 1);
        node(c, level + 1, false);
      }
      newline(level);
      put("]", 1);
    }
    put(">", 1);
  }

  XmlOutput* output_;
  bool indent_;
  std::vector<char> staging_;
  char* start_ = nullptr;
  long size_ = 0;
  long used_ = 0;
  long total_ = 0;
  int error_ = 0;
  NamespaceScope scope_;
};

// Resolves the range as the move family does; false for a bad handle.
bool range(XmlNode** first, XmlNode** last) {
  for (XmlNode* n : {*first, *last})
    if (n && !xml_valid_node(n)) {
      xml_report("xmlWriteTo", n, nullptr);
      return false;
    }
  if (!*first && !*last) return false;
  // An open end is filled in from the siblings: a null first becomes the leftmost one, a null last
  // the rightmost. With both null there is nothing to start from, and the range was refused above.
  if (!*first)
    for (*first = *last; (*first)->lsib;) *first = (*first)->lsib;
  if (!*last)
    for (*last = *first; (*last)->rsib;) *last = (*last)->rsib;
  // Confirms that last can be reached from first by going right. The loop in write() depends on
  // this, as it stops at last and does not test for null.
  for (XmlNode* n = *first; n; n = n->rsib)
    if (n == *last) return true;
  return false;
}

int write(XmlNode* first, XmlNode* last, char* buffer, long size, XmlOutput* output, int indent,
          XmlConverter converter) {
  g_converter = converter;
  if (!range(&first, &last)) return -1;
  try {
    Writer w(buffer, size, output, indent != 0);
    w.put("<?xml version=\"1.0\"?>");
    // With an output object the declaration fits into the staging area, so this result means a
    // caller's buffer of fewer than 21 bytes.
    if (w.error()) return -2;
    for (XmlNode* n = first; !w.error(); n = n->rsib) {
      w.node(n, 0, false);
      if (n == last) break;
    }
    if (indent && !w.error()) w.put("\n", 1);
    // The staged rest must go out before the error and the total are read, since this last write
    // can fail and total() counts output only when it is flushed.
    w.flush();
    // Moves the writer's errors clear of the codes used above: -1, a failed write or conversion,
    // becomes -3, and -2, a forbidden character, becomes -4. Otherwise the result is the number of
    // bytes.
    return w.error() ? w.error() - 2 : static_cast<int>(w.total());
  } catch (const std::bad_alloc&) {
    return -5;
  }
}

}  // namespace

int xmlWriteTo(XmlNode* first, XmlNode* last, const XmlSink& sink, int indent,
               XmlConverter converter) {
  return write(first, last, sink.buffer, sink.size, sink.output, indent, converter);
}

int xmlWriteToBuffer(char* buffer, long size, XmlNode* first, XmlNode* last, int indent) {
  if (!buffer) return -2;
  return write(first, last, buffer, size, nullptr, indent, xmlXcsToUtf8Converter);
}

int xmlWriteToMemory(char* area, long size, XmlNode* first, XmlNode* last, int indent) {
  XmlMemorySink sink(area, size);
  int result = write(first, last, nullptr, 0, &sink, indent, xmlXcsToUtf8Converter);
  // On success this is the size of the whole text, even when the area was smaller. A result above
  // SIZE tells the caller that the text was cut and how much room it needs.
  return result < 0 ? result : static_cast<int>(sink.total());
}

int xmlWriteToOutput(XmlOutput* output, XmlNode* first, XmlNode* last, int indent,
                     XmlConverter converter) {
  if (!output) return -2;
  return write(first, last, nullptr, 0, output, indent, converter);
}

int xmlWriteToStream(STREAM* stream, XmlNode* first, XmlNode* last, int indent,
                     XmlConverter converter) {
  if (!stream) return -2;
  XmlStreamSource output(stream);
  return write(first, last, nullptr, 0, &output, indent, converter);
}
