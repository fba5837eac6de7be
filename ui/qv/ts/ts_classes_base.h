// The class record template that every instance record's class type
// is made with, and the forward names the families share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ts_cmdstrings.h"
#include "ts_datetext.h"
#include "ts_textcalc.h"
#include "ts_composite.h"
#include "ts_layout.h"
#include "ts_shell.h"
#include "ts_views.h"

struct TsFontSetRec;
class TsGCRec;
class CkChart;
class CGraphSerieManager;
class TsGraphAxis;

// A class record type over BASE whose records create REC objects.
template <typename Rec, typename Base>
class TsClassRecOf : public Base {
 public:
  using Base::Base;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new Rec(name, this, parent);
  }
};
