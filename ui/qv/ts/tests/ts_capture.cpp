/*
 * Collects log messages in a static list shared by all captures, so constructing a second one
 * empties the first one's lines.
 */
#include "ts_capture.h"

#include "al_log.h"

namespace {
int hook(const char* file, int line, const char* function, int flags, const char* text) {
  TsLogCapture::lines().push_back(
      {file ? file : "", line, function ? function : "", flags, text ? text : ""});
  // The line is stored first, so a message logged from inside the callback lands after it.
  if (TsLogCapture::onLine()) TsLogCapture::onLine()();
  return 0;
}
}  // namespace

TsLogCapture::TsLogCapture() {
  lines().clear();
  onLine() = nullptr;
  old_mask_ = log_set_mask(0x41);
  log_set_message_hook(hook);
}

// The collected lines stay readable after destruction, until the next capture clears them.
TsLogCapture::~TsLogCapture() {
  log_set_message_hook(nullptr);
  log_set_mask(old_mask_);
  onLine() = nullptr;
}

std::vector<TsLogLine>& TsLogCapture::lines() {
  static std::vector<TsLogLine> all;
  return all;
}

std::vector<std::string> TsLogCapture::texts() {
  std::vector<std::string> t;
  for (const auto& l : lines()) t.push_back(l.text);
  return t;
}

std::function<void()>& TsLogCapture::onLine() {
  static std::function<void()> f;
  return f;
}
