// Tree data decoding and the merge into the tree's item model. Every walk
// over the item tree is iterative: the server can send chains of any depth.
#include "ts_treedata.h"

#include <cstring>

#include "ts_error.h"

namespace {
// Decodes the server's tree buffer and keeps an item model that a native tree mirrors through a
// sink. merge() checks the header, stores the image sets and then links the items; applyCommands()
// expands, collapses or deletes items found by id. The maps and vectors own the records, while the
// parent, child and sibling pointers only borrow them. Image sets have to be read before items,
// since an item looks up its set when it arrives. realize() replays a model that was filled
// without a sink.
constexpr const char* kClass = "TsTreeWidgetRec";
constexpr const char* kMethod = "readTreeData()";
constexpr const char* kFile = "tree";

std::uint32_t be32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}
std::uint16_t be16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

// An image or menu handle: the display manager wrote it there in the
// client's own byte order.
std::uint32_t handleAt(const unsigned char* at) {
  // Copying the bytes keeps the machine's own order, unlike be32(), and avoids a misaligned read,
  // since a handle can sit at any offset.
  std::uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void report(int line, const char* text) { tsReport(0, kClass, kMethod, kFile, line, text); }
}  // namespace

TsTreeItem* TsTreeModel::find(std::uint32_t id) const {
  // The mask lets a sign-extended id from a command list match: -1 becomes 0xFFFF, the key 65535.
  auto it = items_.find(static_cast<std::uint16_t>(id & 0xFFFF));
  return it == items_.end() ? nullptr : it->second.get();
}

TsTreeImageSet* TsTreeModel::findSet(std::uint16_t id) const {
  for (const auto& s : sets_)
    if (s->id == id) return s.get();
  return nullptr;
}

TsTreeDataStatus TsTreeModel::merge(const void* data, std::size_t length, TsTreeSink* sink) {
  // Null with length 0 is an empty update, not an error. It returns before the refresh step, so
  // pendingRefresh keeps waiting for a later merge.
  if (!data && length == 0) return TsTreeDataStatus::kOk;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes || length < tstree::kHeaderSize) {
    report(__LINE__, "Tree data format error");
    return TsTreeDataStatus::kFormatError;
  }
  const std::uint32_t version = be32(bytes);
  if (version != 1 && version != 2) {
    report(__LINE__, "Tree data version error");
    return TsTreeDataStatus::kVersionError;
  }
  TsTreeDataStatus status = TsTreeDataStatus::kOk;
  const auto setCount = static_cast<std::int32_t>(be32(bytes + 4));
  const std::uint32_t itemCount = be32(bytes + 8);
  const std::size_t setSize = tstree::imageSetSize(version);
  std::size_t pos = tstree::kHeaderSize;

  // The counts are only walked, each step checked against the end.
  std::uint32_t sets = setCount > 0 ? static_cast<std::uint32_t>(setCount) : 0;
  for (std::uint32_t k = 0; k < sets; ++k) {
    // pos never exceeds length, so this unsigned subtraction cannot wrap.
    if (length - pos < setSize) {
      status = TsTreeDataStatus::kFormatError;
      break;
    }
    readImageSet(bytes + pos, version, sink);
    pos += setSize;
  }
  // Sent once after the sets and before any item is inserted with their indexes, even when the set
  // loop stopped early.
  if (sink && !sets_.empty()) sink->imageListChanged();

  for (std::uint32_t k = 0; status == TsTreeDataStatus::kOk && k < itemCount; ++k) {
    const std::size_t left = length - pos;
    // The search skips the type byte and stops at the end of the data, so an unterminated text
    // gives null instead of reading on.
    const void* nul = left > 1 ? std::memchr(bytes + pos + 1, 0, left - 1) : nullptr;
    if (!nul) {
      status = TsTreeDataStatus::kFormatError;
      break;
    }
    const auto textEnd = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes);
    // Seven bytes are the NUL and three 16-bit ids. With the text "AB" and pos 12, textEnd is 15,
    // the ids fill 16 to 21 and the next item starts at 22.
    if (length - textEnd < 7) {
      status = TsTreeDataStatus::kFormatError;
      break;
    }
    const int type = bytes[pos];
    // An unknown type is only reported: the item is still merged and the status stays kOk.
    if (type > 3) {
      TsErrorStream& e = TsErrorStream::instance();
      e.setContext(0, kClass, kMethod, kFile, __LINE__);
      e << "Illegal tree item type in DsNtreeData: " << type;
      e.flush();
    }
    std::string text(reinterpret_cast<const char*>(bytes + pos + 1), textEnd - pos - 1);
    const unsigned char* ids = bytes + textEnd + 1;
    addItem(type, std::move(text), be16(ids), be16(ids + 2), be16(ids + 4), sink);
    pos = textEnd + 7;
  }
  if (status == TsTreeDataStatus::kFormatError) report(__LINE__, "Tree data format error");

  // An item the user expanded shows the children this data brought.
  if (TsTreeItem* item = pendingRefresh) {
    // Cleared with or without a sink, so one request gives at most one refresh.
    pendingRefresh = nullptr;
    if (sink) {
      sink->setRedraw(false);
      // Collapsing first makes the second call a real change, and the item ends expanded whatever
      // its flag was. Redraw is off so that the step in between is not shown.
      expandItem(item, false, sink);
      expandItem(item, true, sink);
      sink->setRedraw(true);
    }
  }
  return status;
}

void TsTreeModel::readImageSet(const unsigned char* at, std::uint32_t version,
                               TsTreeSink* sink) {
  const std::uint16_t id = be16(at);
  // A known id is overwritten in place because items hold raw pointers to the set. The vector
  // stores unique_ptrs for the same reason: growing it does not move the sets.
  TsTreeImageSet* set = findSet(id);
  const bool known = set != nullptr;
  if (!known) {
    sets_.push_back(std::make_unique<TsTreeImageSet>());
    set = sets_.back().get();
    set->id = id;
    set->version = version;
  }
  for (int i = 0; i < 4; ++i) {
    // The id takes bytes 0 and 1, so i = 3 reads bytes 14 to 17 and the version 2 menu handle
    // follows at 18.
    set->images[i] = handleAt(at + 2 + 4 * i);
    // Without a sink the handle is kept and the index stays -1 until realize() adds the image.
    set->indexes[i] = set->images[i] && sink ? sink->addImage(set->images[i]) : -1;
  }
  // A known set keeps its popup menu.
  if (!known && version == 2) {
    const std::uint32_t menu = handleAt(at + 18);
    if (menu && sink) set->menu.reset(sink->menuOf(menu));
  }
}

void TsTreeModel::addItem(int type, std::string text, std::uint16_t setId, std::uint16_t id,
                          std::uint16_t refId, TsTreeSink* sink) {
  // Id 0 means none, here and for the reference; an id that is not found ends as null in the same
  // way.
  TsTreeImageSet* set = setId ? findSet(setId) : nullptr;
  TsTreeItem* ref = refId ? find(refId) : nullptr;
  if (TsTreeItem* old = find(id)) {
    // An update keeps the item's place and parent.
    if (old->text != text) {
      old->text = std::move(text);
      if (sink) sink->setText(old);
    }
    if (old->imageSet != set) {
      old->imageSet = set;
      updateImages(old, sink);
    }
    return;
  }
  auto owned = std::make_unique<TsTreeItem>();
  TsTreeItem* item = owned.get();
  // Types 1 and 3 are nodes. An illegal type is read as a plain item that
  // is no leaf: only items of type 0 are ever activated.
  item->node = (type & 1) != 0 || type > 3;
  item->id = id;
  item->text = std::move(text);
  item->imageSet = set;
  // The map takes ownership, but the object itself stays where it is, so item remains valid here
  // and after a rehash.
  items_.emplace(id, std::move(owned));
  TsTreeItem* parent = ref;
  TsTreeItem* before = nullptr;
  // With A and B under P, a type 2 item referring to B gets parent P and goes between A and B.
  // Without a known reference both pointers are null, and it is appended at the top level.
  if (type == 2 || type == 3) {
    parent = ref ? ref->parent : nullptr;
    before = ref;
  }
  link(item, parent, before);
  // insertItem() sets item->native, so the images can only be sent after it.
  if (sink) sink->insertItem(item, parent, before);
  updateImages(item, sink);
}

// Splices item in front of before, or at the end when before is null. first and last are
// references to the parent's ends or the model's own, so one body serves both levels. before must
// already be a child of parent.
void TsTreeModel::link(TsTreeItem* item, TsTreeItem* parent, TsTreeItem* before) {
  TsTreeItem*& first = parent ? parent->firstChild : firstTop_;
  TsTreeItem*& last = parent ? parent->lastChild : lastTop_;
  item->parent = parent;
  item->nextSibling = before;
  item->prevSibling = before ? before->prevSibling : last;
  if (item->prevSibling)
    item->prevSibling->nextSibling = item;
  else
    first = item;
  if (before)
    before->prevSibling = item;
  else
    last = item;
}

void TsTreeModel::unlink(TsTreeItem* item) {
  TsTreeItem* parent = item->parent;
  TsTreeItem*& first = parent ? parent->firstChild : firstTop_;
  TsTreeItem*& last = parent ? parent->lastChild : lastTop_;
  if (item->prevSibling)
    item->prevSibling->nextSibling = item->nextSibling;
  else
    first = item->nextSibling;
  if (item->nextSibling)
    item->nextSibling->prevSibling = item->prevSibling;
  else
    last = item->prevSibling;
  // The child links are left alone, since removeItem() still walks the subtree through them.
  item->parent = item->prevSibling = item->nextSibling = nullptr;
}

void TsTreeModel::updateImages(TsTreeItem* item, TsTreeSink* sink) const {
  if (!sink || !item) return;
  const TsTreeImageSet* s = item->imageSet;
  if (!s) {
    sink->setImages(item, -1, -1);
    return;
  }
  const int normal = s->indexes[0], selected = s->indexes[1];
  const int open = s->indexes[2], openSelected = s->indexes[3];
  if (item->expanded) {
    // Missing images fall back: with indexes {4, 5, -1, -1} an expanded item shows 4, and 5 when
    // selected; with {4, -1, -1, -1} it shows 4 in both cases.
    sink->setImages(item, open >= 0 ? open : normal,
                    openSelected >= 0 ? openSelected : selected >= 0 ? selected : normal);
  } else {
    sink->setImages(item, normal, selected >= 0 ? selected : normal);
  }
}

void TsTreeModel::setExpanded(TsTreeItem* item, bool expanded, TsTreeSink* sink) {
  if (!item || item->expanded == expanded) return;
  item->expanded = expanded;
  updateImages(item, sink);
}

void TsTreeModel::expandItem(TsTreeItem* item, bool expand, TsTreeSink* sink) {
  if (!item) return;
  // The native call is made even when the flag already matches; only the image update depends on a
  // change.
  if (sink) sink->expand(item, expand);
  setExpanded(item, expand, sink);
}

void TsTreeModel::expandBranch(TsTreeItem* root, bool expand, TsTreeSink* sink) {
  if (!root) return;
  // Post-order over the subtree by the parent links: no stack.
  TsTreeItem* n = root;
  while (n->firstChild) n = n->firstChild;
  for (;;) {
    // Children come before their parent. If R has children A and B, and A has child C, the walk
    // visits C, A, B, R but acts only on A and R.
    if (n->firstChild) expandItem(n, expand, sink);
    // Tested before the sibling step, so the walk never strays to the root's own siblings.
    if (n == root) break;
    if (n->nextSibling) {
      n = n->nextSibling;
      while (n->firstChild) n = n->firstChild;
    } else {
      n = n->parent;
    }
  }
}

void TsTreeModel::expandDescendants(TsTreeItem* item, bool expand, TsTreeSink* sink) {
  if (!item) return;
  for (TsTreeItem* c = item->firstChild; c; c = c->nextSibling) expandBranch(c, expand, sink);
}

void TsTreeModel::removeItem(TsTreeItem* item, TsTreeSink* sink) {
  if (!item) return;
  if (sink) sink->remove(item);
  unlink(item);
  // Pre-order over the subtree, collected before anything is freed.
  std::vector<std::uint16_t> gone;
  TsTreeItem* n = item;
  for (;;) {
    gone.push_back(n->id);
    // Otherwise the next merge would refresh a freed item.
    if (n == pendingRefresh) pendingRefresh = nullptr;
    if (n->firstChild) {
      n = n->firstChild;
      continue;
    }
    while (n != item && !n->nextSibling) n = n->parent;
    if (n == item) break;
    n = n->nextSibling;
  }
  for (std::uint16_t id : gone) items_.erase(id);
}

void TsTreeModel::applyCommands(const std::int32_t* values, std::size_t count, std::int32_t mode,
                                TsTreeSink* sink) {
  if (!values) return;
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    // Looked up afresh for each pair, because an earlier delete may have freed the item; its id is
    // then simply skipped.
    TsTreeItem* item = find(static_cast<std::uint32_t>(values[i]));
    if (!item) continue;
    switch (values[i + 1]) {
      case tstree::kExpand:
        expandItem(item, true, sink);
        break;
      case tstree::kCollapse:
        if (mode == 1) expandDescendants(item, false, sink);
        expandItem(item, false, sink);
        break;
      case tstree::kDelete:
        removeItem(item, sink);
        break;
      case tstree::kExpandBranch:
        // expandDescendants() passes over childless items, but the item named by the command is
        // expanded whether or not it has children.
        expandDescendants(item, true, sink);
        expandItem(item, true, sink);
        break;
      default:
        break;
    }
  }
}

void TsTreeModel::forgetMenu(const TsObjectRec* menu) {
  if (!menu) return;
  // Several sets can share one menu, so the loop does not stop at the first match.
  for (auto& s : sets_)
    if (s->menu.refersTo(menu)) s->menu.reset();
}

void TsTreeModel::realize(TsTreeSink* sink) {
  if (!sink) return;
  for (auto& set : sets_)
    for (int i = 0; i < 4; ++i) set->indexes[i] = set->images[i] ? sink->addImage(set->images[i]) : -1;
  if (!sets_.empty()) sink->imageListChanged();
  // Pre-order, each item the last child so far: the order is kept.
  TsTreeItem* n = firstTop_;
  while (n) {
    // The flag has to match the new, collapsed native item before updateImages() chooses by it.
    n->expanded = false;
    // Parents are visited before their children, so the parent's native handle exists by now.
    sink->insertItem(n, n->parent, nullptr);
    updateImages(n, sink);
    if (n->firstChild) {
      n = n->firstChild;
      continue;
    }
    while (n && !n->nextSibling) n = n->parent;
    if (n) n = n->nextSibling;
  }
}
