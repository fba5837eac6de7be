// Helpers of the XCS tests: byte strings written as escapes, and a capture
// of what the layer reports through its error callback.
#pragma once

#include <string>
#include <vector>

#include "xcs.h"

namespace xcstest {

// The reports the callback heard: (severity, text).
struct Report {
  int severity;
  std::string text;
};
std::vector<Report>& reports();
int capture(int severity, const char* text);

// Installs the capturing callback for the scope and clears the reports.
class CaptureErrors {
 public:
  CaptureErrors();
  ~CaptureErrors();
  CaptureErrors(const CaptureErrors&) = delete;
  CaptureErrors& operator=(const CaptureErrors&) = delete;
  const std::vector<Report>& all() const { return reports(); }
  // Whether some report's text contains TEXT.
  bool saw(const std::string& text) const;

 private:
  XcsErrorCallback previous_;
};

}  // namespace xcstest
