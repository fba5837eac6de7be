// Rectangle objects: a position, a size, a border width and a managed
// state, managing and unmanaging, and the geometry negotiation between a
// child and its parent's geometry manager.
#pragma once

#include <cstdint>

#include "ts_object.h"

// A geometry request or reply.
struct TsWidgetGeometry {
  enum : std::uint32_t {
    kX = 0x01,
    kY = 0x02,
    kWidth = 0x04,
    kHeight = 0x08,
    kBorderWidth = 0x10,
    kSibling = 0x20,
    kStackMode = 0x40,
    kQueryOnly = 0x80,
  };
  std::uint32_t requestMode = 0;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0, borderWidth = 0;
  TsObjectRec* sibling = nullptr;
  std::int32_t stackMode = 5;  // 5: do not change
};

// Geometry results.
enum : int { kTsGeometryYes = 0, kTsGeometryNo = 1, kTsGeometryAlmost = 2, kTsGeometryDone = 3 };

// How many compromises set values takes from a parent before it gives up
// (treats the next answer as No): a parent that keeps offering Almost
// cannot hold the caller in a loop.
inline constexpr int kTsGeometryMaxRounds = 4;

class TsRectObjRec : public TsObjectRec {
 public:
  TsRectObjRec(const char* name, TsObjectClassRec* objectClass, TsObjectRec* parent)
      : TsObjectRec(name, objectClass, parent) {}
  TsRectObjRec(const TsRectObjRec&) = default;
  TS_OBJECT_CLONE(TsRectObjRec)

  // ---- Operations this class adds, in slot order ----
  virtual void configure(int x, int y, unsigned width, unsigned height, unsigned borderWidth);
  virtual void setValuesAlmost(TsObjectRec* current, TsWidgetGeometry* request,
                               TsWidgetGeometry* reply);
  virtual void resize();
  virtual int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred);
  virtual int parentGeometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                    TsWidgetGeometry* reply);
  virtual void updateWindowGeometry();
  virtual void realizeIfParentRealized();
  virtual void mapIfParentRealized();
  virtual void unmapIfRealized();
  virtual void afterUnmanage();

  // ---- Object operations with their rectangle behaviour ----
  bool isManaged() const override { return managed != 0; }
  void manageChild() override;
  void unmanageChild() override;
  void setPosition(int x, int y) override;
  void setSize(unsigned width, unsigned height, unsigned borderWidth) override;
  void afterSetValues(TsObjectRec* current, Boolean redisplay) override;
  int topQueryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  int makeGeometryRequest(const TsWidgetGeometry* request, TsWidgetGeometry* reply) override;

  std::int32_t x = 0, y = 0;                             // resources
  std::uint32_t width = 0, height = 0, borderWidth = 0;  // resources
  Boolean managed = 0;
};

class TsRectObjClassRec : public TsObjectClassRec {
 public:
  using TsObjectClassRec::TsObjectClassRec;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new TsRectObjRec(name, this, parent);
  }
};

// "TsRectObjClassRec", subclass of tsObjectClass.
extern TsRectObjClassRec tsRectObjClassRec;
