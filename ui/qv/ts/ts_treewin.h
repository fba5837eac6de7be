// What the tree widget asks of its native tree window (a tree view with an
// image list). The native window layer installs the implementation; WINDOW
// is the window object (its core) as the widget holds it, ITEM a native
// item handle. Without the native window layer (the portable build)
// nothing is created and every call does nothing.
#pragma once

#include <cstdint>
#include <string>

class TsTreeWidgetRec;
struct TsTreeItem;

class TsTreeWindows {
 public:
  virtual ~TsTreeWindows() = default;

  // Makes the tree of WIDGET as child ID of PARENT; null on failure.
  virtual void* createTree(TsTreeWidgetRec* widget, void* parent, std::uint32_t style, int x,
                           int y, int width, int height, int id);
  // Adds the picture of IMAGE (an image handle as the tree data holds it)
  // to *LIST, made on first use with that picture's size; its index, or -1.
  virtual int addImage(void** list, std::uint32_t image);
  virtual void destroyImageList(void* list);
  // LIST becomes the tree's normal image list.
  virtual void setImageList(void* window, void* list);
  // Inserts TEXT with DATA as its item data under PARENT (null: the top),
  // as the last child when LAST, else after AFTER (null: first).
  virtual void* insertItem(void* window, const std::u16string& text, TsTreeItem* data,
                           void* parent, void* after, bool last);
  virtual void setItemText(void* window, void* item, const std::u16string& text);
  virtual void setItemImages(void* window, void* item, int normal, int selected);
  // Expands or collapses ITEM; the tree sends no notification for it.
  virtual void expandItem(void* window, void* item, bool expand);
  // Deletes ITEM with its native descendants.
  virtual void deleteItem(void* window, void* item);
  // ITEM becomes the selection (the caret).
  virtual void selectItem(void* window, void* item);
  virtual void setRedraw(void* window, bool on);

  static TsTreeWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsTreeWindows* windows);
};
