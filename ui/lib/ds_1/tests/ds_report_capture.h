// Catches the protocol layer's reports for a test: each report's function
// and message, in order.
#pragma once

#include <string>
#include <vector>

#include "ds_error.h"

class DsReportCapture {
 public:
  DsReportCapture() {
    reports().clear();
    old_sink_ = DsSetErrorSink(sink);
    old_hook_ = DsSetErrorHook(nullptr);
  }
  ~DsReportCapture() {
    DsSetErrorSink(old_sink_);
    DsSetErrorHook(old_hook_);
  }
  DsReportCapture(const DsReportCapture&) = delete;
  DsReportCapture& operator=(const DsReportCapture&) = delete;

  // Messages in order, each as "function: message".
  static std::vector<std::string>& reports() {
    static std::vector<std::string> all;
    return all;
  }

 private:
  static void sink(int, const char* message, const char* report) {
    // The report names the function after "** Error in function ".
    std::string r = report, function;
    const std::string lead = "function ";
    if (auto at = r.find(lead); at != std::string::npos)
      function = r.substr(at + lead.size(), r.find('\n', at) - at - lead.size());
    reports().push_back(function + ": " + message);
  }
  DsErrorSink old_sink_;
  DsErrorHook old_hook_;
};
