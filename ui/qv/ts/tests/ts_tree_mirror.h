// A stand-in for the native tree in portable tests: it keeps the shape the
// sink's calls build (parents and ordered children), each node's text,
// images and expanded state, and logs the calls. It knows nothing of the
// model's own links, so the two can be compared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "ts_treedata.h"

class TsTreeMirror : public TsTreeSink {
 public:
  struct Node {
    std::uint16_t id = 0;
    std::string text;
    Node* parent = nullptr;
    std::vector<Node*> children;
    bool expanded = false;
    int normal = -1, selected = -1;
  };

  int addImage(std::uint32_t handle) override {
    log.push_back("image " + std::to_string(handle));
    return nextImage++;
  }
  TsObjectRec* menuOf(std::uint32_t) override { return nullptr; }
  void imageListChanged() override { ++imageListSets; }
  void insertItem(TsTreeItem* item, TsTreeItem* parent, TsTreeItem* before) override {
    nodes.emplace_back();
    Node* n = &nodes.back();
    n->id = item->id;
    n->text = item->text;
    n->parent = parent ? node(parent) : nullptr;
    std::vector<Node*>& list = n->parent ? n->parent->children : top;
    auto at = before ? std::find(list.begin(), list.end(), node(before)) : list.end();
    list.insert(at, n);
    item->native = n;
  }
  void setText(TsTreeItem* item) override {
    node(item)->text = item->text;
    log.push_back("text " + std::to_string(item->id));
  }
  void setImages(TsTreeItem* item, int normal, int selected) override {
    node(item)->normal = normal;
    node(item)->selected = selected;
  }
  void expand(TsTreeItem* item, bool on) override {
    node(item)->expanded = on;
    log.push_back(std::string(on ? "expand " : "collapse ") + std::to_string(item->id));
  }
  void remove(TsTreeItem* item) override {
    Node* n = node(item);
    std::vector<Node*>& list = n->parent ? n->parent->children : top;
    list.erase(std::find(list.begin(), list.end(), n));
    log.push_back("remove " + std::to_string(item->id));
  }
  void setRedraw(bool on) override { log.push_back(on ? "redraw on" : "redraw off"); }

  static Node* node(TsTreeItem* item) { return static_cast<Node*>(item->native); }

  // The shape as text: "1(2 3(4)) 5", children in brackets.
  std::string shape() const {
    std::string s;
    // Iterative, as deep chains are among the cases.
    struct Frame {
      const std::vector<Node*>* list;
      std::size_t next;
    };
    std::vector<Frame> stack{{&top, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.list->size()) {
        stack.pop_back();
        if (!stack.empty()) s += ")";
        continue;
      }
      if (f.next) s += " ";
      const Node* n = (*f.list)[f.next++];
      s += std::to_string(n->id);
      if (!n->children.empty()) {
        s += "(";
        stack.push_back({&n->children, 0});
      }
    }
    return s;
  }

  std::vector<Node*> top;
  std::list<Node> nodes;  // removed nodes stay, unreachable
  std::vector<std::string> log;
  int nextImage = 0;
  int imageListSets = 0;
};

// The model's own shape in the same text.
inline std::string tsTreeModelShape(const TsTreeModel& model) {
  std::string s;
  const TsTreeItem* n = model.firstTop();
  bool first = true;
  while (n) {
    if (!first) s += " ";
    first = false;
    s += std::to_string(n->id);
    if (n->firstChild) {
      s += "(";
      n = n->firstChild;
      first = true;
      continue;
    }
    while (n && !n->nextSibling) {
      n = n->parent;
      if (n) s += ")";
    }
    if (n) n = n->nextSibling;
  }
  return s;
}
