/*
 * Keeps one process-wide list of what the error callback hears; entering a capture scope empties
 * it, so a nested scope also wipes the outer scope's reports.
 */
#include "xcs_test_util.h"

namespace xcstest {

std::vector<Report>& reports() {
  static std::vector<Report> all;
  return all;
}

int capture(int severity, const char* text) {
  reports().push_back({severity, text});
  return 0;
}

CaptureErrors::CaptureErrors() : previous_(xcs_set_error_callback(capture)) { reports().clear(); }

// The list keeps its entries until the next scope opens.
CaptureErrors::~CaptureErrors() { xcs_set_error_callback(previous_); }

bool CaptureErrors::saw(const std::string& text) const {
  for (const Report& r : reports())
    if (r.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace xcstest
