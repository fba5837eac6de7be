// The set-up the installer library's tests share: a fresh installer context
// over a temporary folder, freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qortest.h"

namespace qaptest {

class ContextTest : public ::testing::Test {
 protected:
  std::unique_ptr<QapData> ctx_ = std::make_unique<QapData>();
  qortest::TempDir dir_;
  void SetUp() override {
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitQapData(ctx_.get());
    QapInitInstInfo(ctx_.get());
    qap::copy_to(ctx_->ProductName, "Qor");
  }
  void TearDown() override { QapFreeQapData(ctx_.get()); }
  QapData* c() { return ctx_.get(); }
  std::string path(const std::string& name) { return dir_.path().string() + qap::sys::kSep + name; }
};

}  // namespace qaptest
