// The tree data the server sends a tree widget, and the item model it is
// merged into. Portable: the native tree is reached through TsTreeSink.
//
// The data, big-endian: version (1 or 2), the number of image sets
// (signed, a negative number gives none), the number of items, then the
// image sets (id 16-bit, four 32-bit image handles: normal, selected,
// expanded, expanded and selected; in version 2 a 32-bit popup-menu
// handle; the handles in the client's own byte order, as the display
// manager put them in place of the server's ids), then the items (type 8-bit, text XCS NUL-terminated, image-set
// id, item id, reference id, each 16-bit). Types: 0 leaf, 1 node, 2 leaf
// and 3 node inserted before the reference item; for 0 and 1 the reference
// is the parent (0 or unknown: top level).
//
// Reading is bounded by the data: the counts are limited by what the bytes
// can hold before anything is allocated, and an image set or item that
// does not fit whole (a text without its NUL inside the data) ends the
// reading with "Tree data format error"; what was merged before stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ts_object.h"

namespace tstree {
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kItemFixedSize = 8;  // type, NUL, three ids
inline constexpr std::size_t imageSetSize(std::uint32_t version) { return version == 2 ? 22 : 18; }
// Item event reasons and the mask bit of each.
enum Reason : int { kActivated = 0, kExpanded = 1, kCollapsed = 2, kSelected = 3 };
inline constexpr std::int32_t reasonBit(int reason) { return 1 << reason; }
// Commands of the command list.
enum Command : std::int32_t { kExpand = 1, kCollapse = 2, kDelete = 3, kExpandBranch = 4 };
// 16-bit item ids widened with their sign.
inline constexpr std::int32_t widenId(std::uint16_t id) { return static_cast<std::int16_t>(id); }
}  // namespace tstree

struct TsTreeImageSet {
  std::uint16_t id = 0;
  std::uint32_t images[4] = {};  // the handles as the data holds them
  int indexes[4] = {-1, -1, -1, -1};
  TsObjectRef menu;  // the popup menu, a live reference (empty: none)
  std::uint32_t version = 1;
};

struct TsTreeItem {
  bool node = false;
  std::uint16_t id = 0;
  std::string text;  // XCS, without its NUL
  TsTreeItem* parent = nullptr;
  TsTreeImageSet* imageSet = nullptr;
  bool expanded = false;
  void* native = nullptr;  // the native item handle
  // The model's own copy of the native tree's shape.
  TsTreeItem* firstChild = nullptr;
  TsTreeItem* lastChild = nullptr;
  TsTreeItem* prevSibling = nullptr;
  TsTreeItem* nextSibling = nullptr;
};

// The native tree, as the model drives it. The model calls it only for
// items it holds.
class TsTreeSink {
 public:
  virtual ~TsTreeSink() = default;
  // The index of HANDLE's image in the image list, -1 for none.
  virtual int addImage(std::uint32_t handle) = 0;
  // The popup menu behind HANDLE when it is a live menu (null otherwise).
  virtual TsObjectRec* menuOf(std::uint32_t handle) = 0;
  // The image list has new images: the tree shows it.
  virtual void imageListChanged() {}
  // Inserts ITEM under PARENT (null: top level), before BEFORE (null: as
  // the last child), and sets ITEM->native.
  virtual void insertItem(TsTreeItem* item, TsTreeItem* parent, TsTreeItem* before) = 0;
  virtual void setText(TsTreeItem* item) = 0;
  virtual void setImages(TsTreeItem* item, int normal, int selected) = 0;
  // Expands or collapses the native item (no notification comes back).
  virtual void expand(TsTreeItem* item, bool expand) = 0;
  // Removes the native item with its native descendants.
  virtual void remove(TsTreeItem* item) = 0;
  virtual void setRedraw(bool on) = 0;
};

// What one merge found wrong, besides what it merged.
enum class TsTreeDataStatus { kOk, kFormatError, kVersionError };

class TsTreeModel {
 public:
  TsTreeModel() = default;
  TsTreeModel(const TsTreeModel&) = delete;
  TsTreeModel& operator=(const TsTreeModel&) = delete;

  // Merges the LENGTH bytes at DATA. Reports through the toolkit error
  // stream ("Tree data format error", "Tree data version error", "Illegal
  // tree item type in DsNtreeData: N") and answers the status. SINK null:
  // the model alone changes (no window yet).
  TsTreeDataStatus merge(const void* data, std::size_t length, TsTreeSink* sink);
  // Applies COUNT 32-bit values as (id, command) pairs; an odd last value
  // is ignored. MODE 1: a collapse collapses the whole branch.
  void applyCommands(const std::int32_t* values, std::size_t count, std::int32_t mode,
                     TsTreeSink* sink);

  // The item whose id has these low 16 bits, or null.
  TsTreeItem* find(std::uint32_t id) const;
  std::size_t size() const { return items_.size(); }
  TsTreeItem* firstTop() const { return firstTop_; }
  const std::vector<std::unique_ptr<TsTreeImageSet>>& imageSets() const { return sets_; }

  // Expands or collapses ITEM natively, sets its flag and, when it changed,
  // its images.
  void expandItem(TsTreeItem* item, bool expand, TsTreeSink* sink);
  // The native tree changed ITEM's expanded state itself.
  void setExpanded(TsTreeItem* item, bool expanded, TsTreeSink* sink);
  // Every descendant branch of ITEM, depth first, then ITEM itself when it
  // has children (a childless item is left alone).
  void expandBranch(TsTreeItem* item, bool expand, TsTreeSink* sink);
  // expandBranch for each child of ITEM (ITEM itself is left alone).
  void expandDescendants(TsTreeItem* item, bool expand, TsTreeSink* sink);
  // Removes ITEM with its descendants (native first).
  void removeItem(TsTreeItem* item, TsTreeSink* sink);
  // The images ITEM shows now, by its set and expanded flag.
  void updateImages(TsTreeItem* item, TsTreeSink* sink) const;
  // Puts what the model holds into a native tree that has none of it yet
  // (the window was made after data arrived): the image sets' images, then
  // every item in order, collapsed.
  void realize(TsTreeSink* sink);
  // Every image set whose popup menu is MENU loses it.
  void forgetMenu(const TsObjectRec* menu);

  // The item the user expanded last: refreshed after the next merge.
  TsTreeItem* pendingRefresh = nullptr;

 private:
  TsTreeImageSet* findSet(std::uint16_t id) const;
  void readImageSet(const unsigned char* at, std::uint32_t version, TsTreeSink* sink);
  void addItem(int type, std::string text, std::uint16_t setId, std::uint16_t id,
               std::uint16_t refId, TsTreeSink* sink);
  void link(TsTreeItem* item, TsTreeItem* parent, TsTreeItem* before);
  void unlink(TsTreeItem* item);

  std::unordered_map<std::uint16_t, std::unique_ptr<TsTreeItem>> items_;
  std::vector<std::unique_ptr<TsTreeImageSet>> sets_;
  TsTreeItem* firstTop_ = nullptr;
  TsTreeItem* lastTop_ = nullptr;
};
