// The menu bar and popup menu records.
#pragma once

#include "ts_classes_base.h"

class TsMenuData;
class TsMFrameWidgetRec;
// A menu of the server: the menu bar of a main frame (frame mode), the bar
// of a pseudo window (bar mode), or (TsPopupMenuRec) a popup menu that
// other widgets show. The blob is its one state; the native menu is built
// again from it after every change (ts_barmenu.cpp).
class TsBarMenuRec : public TsWidgetRec, public TsBarMenuOps {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsBarMenuRec(const TsBarMenuRec&) = default;
  TS_OBJECT_CLONE(TsBarMenuRec)

  // ---- Widget operations ----
  void realize() override;
  bool isRealized() const override;
  void map() override;
  void unmap() override {}
  bool takesTabFocus() override { return false; }
  void lower() override {}
  void raise() override {}
  void createWindow(void* parentWindow) override;
  void callMenuCallback(int value) override { callCallback(value); }
  void callMenuHelp(int value) override { runHelpCallbacks(value); }

  // ---- The server's menu changes ----
  void applyItemStates(const std::int32_t* pairs, int pairCount, Boolean byIndex) override;
  void insertMenuData(const void* data, int length, int position, int where,
                      int byIndex) override;
  void* nativeMenu() override { return menuHandle; }

  // ---- Operations this class adds ----
  virtual void setOwner(TsMFrameWidgetRec* frame);
  virtual void clearOwner();
  // Destroys the native menu and builds it again (realized menus only).
  virtual void refresh();
  // The chosen command VALUE (command id - 0x8000): pending changes are
  // committed, queued type-ahead discarded, then "callback" runs.
  void callCallback(int value);
  // "helpEvent" with VALUE, 0x3000 and above given as 0.
  void runHelpCallbacks(int value);
  // After a change of the blob: at once, or when the owner's menu loop ends.
  void requestRefresh();
  // Opens the top-level menu of access key KEY (bar mode with a window).
  bool openByMnemonic(char16_t key);
  // The "menuData" resource shows the blob as it is now.
  void syncResource();
  TsMFrameWidgetRec* ownerFrame() const;

  TsCountedData menuData = {};
  TsCallbackList callback = nullptr;
  TsLongArray cmdStateList = {};
  TsMenuData* blob = nullptr;  // owned
  void* menuHandle = nullptr;  // the native menu, owned
  TsObjectRef owner;
  Boolean barMode = 0;
};
class TsBarMenuClassRec : public TsClassRecOf<TsBarMenuRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsBarMenuClassRec tsBarMenuClassRec;

class TsPopupMenuRec : public TsBarMenuRec {
 public:
  using TsBarMenuRec::TsBarMenuRec;
  TsPopupMenuRec(const TsPopupMenuRec&) = default;
  TS_OBJECT_CLONE(TsPopupMenuRec)

  void realize() override;
  void map() override {}
  void createWindow(void*) override {}
  void clearOwner() override {}
  void refresh() override;
};
class TsPopupMenuClassRec : public TsClassRecOf<TsPopupMenuRec, TsBarMenuClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsPopupMenuClassRec tsPopupMenuClassRec;
