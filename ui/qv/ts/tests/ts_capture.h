// Catches what the toolkit hands to the runtime's reporter: each log_mesg
// call's source file, line, function text, effective flags and text. The
// reporter's enabled mask is the log and the host callback while a capture
// lives, so an error arrives with flags 0x41 and a warning with 0x01.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TsLogLine {
  std::string file;
  int line;
  std::string function;
  int flags;
  std::string text;
};

class TsLogCapture {
 public:
  TsLogCapture();
  ~TsLogCapture();
  TsLogCapture(const TsLogCapture&) = delete;
  TsLogCapture& operator=(const TsLogCapture&) = delete;

  static std::vector<TsLogLine>& lines();
  // Texts only, in order.
  static std::vector<std::string> texts();
  // Run inside the reporter for each line (to report again from a sink).
  static std::function<void()>& onLine();

  static constexpr int kErrorFlags = 0x41;
  static constexpr int kWarningFlags = 0x01;

 private:
  int old_mask_;
};
