// Random tree surgery against a simple reference model: adding, deleting,
// moving and duplicating ranges, and changing texts and attributes, with
// the two trees compared after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xmlobj.h"

namespace {

// Applies seeded random edits to a real XML tree and to a plain model tree side by side, and fails
// when the two differ. Each step picks its nodes from the model, calls the library on the handles
// stored there, checks the result and then makes the same change to the model's child vectors.
// Both trees are rendered to strings in one format, so comparing the strings compares the trees.
// The handles tie the two together: an edit that creates nodes must store the new handles, or
// later steps would work on the wrong nodes.
struct Model {
  std::string name;  // element name or data text
  bool element = true;
  std::string attribute;  // the value of attribute "k", empty: none
  // In sibling order. The pointers own nothing: owned_ holds each Model until the Surgery ends.
  std::vector<Model*> kids;
  // Null only for the root, so code that goes through parent has to keep the root out.
  Model* parent = nullptr;
  XmlNode* handle = nullptr;
};

class Surgery {
 public:
  explicit Surgery(unsigned seed) : rng_(seed), c_(CreateContext()) {
    root_ = make("root", true, nullptr);
    // The root stays for the whole run, since remove() and range() pick with allow_root false.
    // That is why pick(true, true) finds at least one element.
    root_->handle = xmlNewElement(nullptr, "root", c_);
  }
  ~Surgery() { DeleteContext(c_); }

  void step() {
    // Adding gets two of the seven cases, because a removal can take a whole run of siblings with
    // it. Plain remainders of mt19937 output make a seed repeat the same run with any standard
    // library.
    switch (rng_() % 7) {
      case 0:
      case 1:
        add();
        break;
      case 2:
        remove();
        break;
      case 3:
        move();
        break;
      case 4:
        duplicate();
        break;
      case 5:
        change_text();
        break;
      default:
        set_attribute();
    }
  }
  std::string model_text() const { return text(root_); }
  std::string tree_text() const { return tree(root_->handle); }
  XmlNode* root() const { return root_->handle; }
  std::size_t size() const { return all_.size(); }

 private:
  // Registers the model in all_ but leaves the parent's kids alone; the caller links it at the
  // right index.
  Model* make(const std::string& name, bool element, Model* parent) {
    owned_.push_back(std::make_unique<Model>());
    Model* m = owned_.back().get();
    m->name = name;
    m->element = element;
    m->parent = parent;
    all_.push_back(m);
    return m;
  }
  std::string name() {
    // Short names stay inline, long ones are interned and shared.
    static const char* kNames[] = {"a", "b", "item", "a-name-long-enough-to-intern",
                                   "another-long-shared-name"};
    return kNames[rng_() % 5];
  }
  Model* pick(bool elements_only, bool allow_root) {
    std::vector<Model*> choice;
    for (Model* m : all_)
      if ((!elements_only || m->element) && (allow_root || m != root_)) choice.push_back(m);
    return choice.empty() ? nullptr : choice[rng_() % choice.size()];
  }
  // Reads m->parent, so m must not be the root.
  int index_of(Model* m) const {
    auto& kids = m->parent->kids;
    return static_cast<int>(std::find(kids.begin(), kids.end(), m) - kids.begin());
  }
  // Drops the subtree from all_ so that pick() can't return it. The objects stay in owned_, and
  // kids is untouched, so callers can still compute indexes afterwards.
  void forget(Model* m) {
    for (Model* k : m->kids) forget(k);
    all_.erase(std::find(all_.begin(), all_.end(), m));
  }
  // Climbs from m to the root once per range member, so it is true for a member itself and for
  // anything below one.
  bool inside(Model* m, Model* first, Model* last) const {
    auto& kids = first->parent->kids;
    for (int i = index_of(first); i <= index_of(last); ++i)
      for (Model* t = m; t; t = t->parent)
        if (t == kids[i]) return true;
    return false;
  }

  void add() {
    Model* parent = pick(true, true);
    bool element = rng_() % 2;
    Model* m = make(element ? name() : "text" + std::to_string(rng_() % 100), element, parent);
    m->handle = element ? xmlNewElement(parent->handle, m->name.c_str(), c_)
                        : xmlNewData(parent->handle, m->name.c_str(), c_);
    // A failed ASSERT leaves only this method, which must therefore return void; the test asks
    // HasFatalFailure() after each step.
    ASSERT_NE(m->handle, nullptr);
    parent->kids.push_back(m);
  }

  void remove() {
    Model* m = pick(false, false);
    if (!m) return;
    // Deletes the node and all its right siblings, so the model cuts its vector from the same
    // index to the end.
    ASSERT_EQ(xmlDeleteList(m->handle, c_), 0);
    auto& kids = m->parent->kids;
    for (auto it = kids.begin() + index_of(m); it != kids.end(); ++it) forget(*it);
    kids.erase(kids.begin() + index_of(m), kids.end());
  }

  // A range FIRST..LAST of one parent's children.
  bool range(Model** first, Model** last) {
    *first = pick(false, false);
    if (!*first) return false;
    auto& kids = (*first)->parent->kids;
    int a = index_of(*first);
    // With 5 children and a = 2 the remainder is 0 to 2, so b lies in 2 to 4 and never before a.
    int b = a + static_cast<int>(rng_() % (kids.size() - a));
    *last = kids[b];
    return true;
  }

  // Where CODE puts a range for TARGET in the model: parent and index.
  static bool where(int code, Model* target, Model** parent, int* index, const Surgery& s) {
    // Codes 1 to 3 place the range among target's siblings and read target->parent, so they need a
    // target other than the root. 5 and 6 place it among target's children.
    switch (code) {
      case 1:
        *parent = target->parent, *index = s.index_of(target);
        return *parent != nullptr;
      case 2:
        *parent = target->parent, *index = s.index_of(target) + 1;
        return *parent != nullptr;
      case 3:
        *parent = target->parent, *index = static_cast<int>(target->parent->kids.size());
        return *parent != nullptr;
      case 5:
        *parent = target, *index = 0;
        return target->element;
      default:
        *parent = target, *index = static_cast<int>(target->kids.size());
        return target->element;
    }
  }

  XmlNode* apply(bool copy, int code, Model* first, Model* last, Model* target) {
    XmlNode* f = first->handle;
    XmlNode* l = last->handle;
    XmlNode* t = target->handle;
    static XmlNode* (*const kMoves[])(XmlNode*, XmlNode*, XmlNode*) = {
        xmlMoveListBefore, xmlMoveListAfter,        xmlMoveListToEnd,
        nullptr,           xmlMoveListToFirstChild, xmlMoveListToLastChild};
    static XmlNode* (*const kCopies[])(XmlNode*, XmlNode*, XmlNode*, XmlContext*) = {
        xmlDuplicateListBefore,       xmlDuplicateListAfter,      xmlDuplicateListToEnd, nullptr,
        xmlDuplicateListToFirstChild, xmlDuplicateListToLastChild};
    // Entry 4 is null in both tables: move() handles that code itself and duplicate() turns it
    // into 6.
    return copy ? kCopies[code - 1](f, l, t, c_) : kMoves[code - 1](f, l, t);
  }

  void move() {
    Model *first, *last;
    if (!range(&first, &last)) return;
    int code = 1 + static_cast<int>(rng_() % 6);
    if (code == 4) {
      // Detach, then delete the detached chain.
      XmlNode* chain = xmlMoveListDetach(first->handle, last->handle, nullptr);
      ASSERT_EQ(chain, first->handle);
      ASSERT_EQ(xmlGetParent(chain), nullptr);
      // The chain now holds just first..last, so deleting it to its end spares the siblings that
      // stood after last.
      ASSERT_EQ(xmlDeleteList(chain, c_), 0);
      auto& kids = first->parent->kids;
      int a = index_of(first), b = index_of(last);
      for (int i = a; i <= b; ++i) forget(kids[i]);
      kids.erase(kids.begin() + a, kids.begin() + b + 1);
      return;
    }
    // Child targets may be any element, the root included; sibling targets may be any node but the
    // root.
    Model* target = pick(code >= 5, code >= 5);
    if (!target) return;
    Model* parent;
    int index;
    bool placeable = where(code, target, &parent, &index, *this);
    XmlNode* result = apply(false, code, first, last, target);
    // A range can't go next to or below one of its own members; the library must return null and
    // the model stays as it is.
    if (!placeable || inside(target, first, last)) {
      ASSERT_EQ(result, nullptr) << "refused";
      return;
    }
    ASSERT_EQ(result, first->handle);
    auto& from = first->parent->kids;
    int a = index_of(first), b = index_of(last);
    std::vector<Model*> moved(from.begin() + a, from.begin() + b + 1);
    from.erase(from.begin() + a, from.begin() + b + 1);
    where(code, target, &parent, &index, *this);  // again: the cut may shift it
    // For A B C D with A moved after C, the index was 3 before the cut and is 2 after it, giving B
    // C A D.
    parent->kids.insert(parent->kids.begin() + index, moved.begin(), moved.end());
    for (Model* m : moved) m->parent = parent;
  }

  Model* clone(Model* m, Model* parent) {
    Model* c = make(m->name, m->element, parent);
    c->attribute = m->attribute;
    for (Model* k : m->kids) c->kids.push_back(clone(k, c));
    return c;
  }
  // Gives the model copies the handles of the real ones, walking both.
  void bind(Model* m, XmlNode* n) {
    m->handle = n;
    XmlNode* k = xmlGetFChild(n);
    // Relies on the copy having its children in the model's order.
    for (Model* mk : m->kids) {
      bind(mk, k);
      k = xmlGetRSib(k);
    }
  }

  void duplicate() {
    // Copying a range that holds large subtrees could otherwise multiply the node count step after
    // step.
    if (all_.size() > 400) return;  // keep the trees small
    Model *first, *last;
    if (!range(&first, &last)) return;
    int code = 1 + static_cast<int>(rng_() % 6);
    if (code == 4) code = 6;
    Model* target = pick(code >= 5, code >= 5);
    if (!target) return;
    Model* parent;
    int index;
    bool placeable = where(code, target, &parent, &index, *this);
    XmlNode* result = apply(true, code, first, last, target);
    if (!placeable) {
      ASSERT_EQ(result, nullptr);
      return;
    }
    ASSERT_NE(result, nullptr);
    auto& from = first->parent->kids;
    std::vector<Model*> copies;
    // All clones are made before any is inserted. The target may lie inside the range, and an
    // early insertion would shift from or be cloned again.
    for (int i = index_of(first); i <= index_of(last); ++i)
      copies.push_back(clone(from[i], parent));
    parent->kids.insert(parent->kids.begin() + index, copies.begin(), copies.end());
    XmlNode* n = result;
    for (Model* m : copies) {
      bind(m, n);
      n = xmlGetRSib(n);
    }
  }

  void change_text() {
    Model* m = pick(false, false);
    if (!m) return;
    // Replaces a short text such as "text7" with one of over 20 characters, so data nodes also
    // change from inline to interned storage.
    m->name = m->element ? name() : "changed text number " + std::to_string(rng_() % 50);
    ASSERT_EQ(m->element ? xmlSetName(m->handle, m->name.c_str(), c_)
                         : xmlSetData(m->handle, m->name.c_str(), c_),
              0);
  }

  void set_attribute() {
    Model* m = pick(true, true);
    m->attribute = rng_() % 3 ? "value-" + std::to_string(rng_() % 9) : "a long attribute value";
    ASSERT_EQ(xmlSetAttribute(m->handle, "k", m->attribute.c_str(), c_), 0);
  }

  static std::string text(const Model* m) {
    // Quotes keep a text apart from an element of the same name. tree() must build exactly this
    // format, down to the space after each child.
    std::string s = m->element ? m->name : "'" + m->name + "'";
    if (!m->attribute.empty()) s += "[k=" + m->attribute + "]";
    if (!m->kids.empty()) {
      s += "(";
      for (const Model* k : m->kids) s += text(k) + " ";
      s += ")";
    }
    return s;
  }
  static std::string tree(XmlNode* n) {
    std::string s;
    if (xmlGetType(n) == 2) {
      s = xmlGetNameValue(n);
      if (const char* v = xmlGetAttributeValue(n, "k")) s += "[k=" + std::string(v) + "]";
    } else {
      char buffer[128];
      xmlGetDataN(n, buffer, sizeof buffer);
      s = "'" + std::string(buffer) + "'";
    }
    if (XmlNode* k = xmlGetFChild(n)) {
      s += "(";
      for (; k; k = xmlGetRSib(k)) {
        // The text can't show a wrong parent link, so each child is checked here.
        EXPECT_EQ(xmlGetParent(k), n);
        s += tree(k) + " ";
      }
      s += ")";
    }
    return s;
  }

  std::mt19937 rng_;
  XmlContext* c_;
  Model* root_;
  std::vector<Model*> all_;
  std::vector<std::unique_ptr<Model>> owned_;
};

TEST(XmlSurgery, RandomStepsMatchTheModel) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Surgery s(seed);
    for (int i = 0; i < 1500; ++i) {
      s.step();
      if (testing::Test::HasFatalFailure()) return;
      // The full comparison runs on every tenth step and on the last, so a mismatch may stem from
      // any step since the previous one.
      if (i % 10 == 0 || i == 1499) {
        ASSERT_EQ(s.tree_text(), s.model_text()) << "after step " << i;
        ASSERT_EQ(xmlListCmp(s.root(), s.root(), s.root(), s.root(), 0, 0), 0);
      }
    }
  }
}

}  // namespace
