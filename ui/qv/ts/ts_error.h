// The toolkit error stream: one shared record into which a report site
// writes its class, method signature, source file, line, kind and message,
// then flushes it as one line to the runtime's reporter.
//
//   TsErrorStream& e = TsErrorStream::instance();
//   e.setContext(0, "TsObjectRec", "map()", "object", __LINE__);
//   e << "cannot map non-widget" << ...;
//   e.flush();
//
// Kind 0 is an error (every enabled sink), any other kind a warning (the
// log file only). While a flush runs (a sink that reports again), further
// reports are dropped whole: context, text and flush.
#pragma once

#include <cstddef>

class TsErrorStream {
 public:
  enum { kMessageSize = 256, kFunctionSize = 128 };

  static TsErrorStream& instance();

  // Stored only when not busy.
  void setContext(int kind, const char* className, const char* method, const char* sourceFile,
                  int line);
  // Appended only when not busy; the message keeps at most 255 characters.
  TsErrorStream& operator<<(const char* text);
  TsErrorStream& operator<<(long value);
  TsErrorStream& operator<<(unsigned long value);
  TsErrorStream& operator<<(int value) { return *this << static_cast<long>(value); }
  TsErrorStream& operator<<(unsigned value) { return *this << static_cast<unsigned long>(value); }
  // Hands the line to log_mesg as "Class::method" with flags 0 (kind 0) or
  // 1 (other kinds) and empties the message.
  void flush();

  bool busy() const { return busy_; }
  int kind() const { return kind_; }

 private:
  TsErrorStream() = default;
  bool busy_ = false;
  char message_[kMessageSize] = {};
  std::size_t length_ = 0;
  int kind_ = 2;
  const char* className_ = "";
  const char* method_ = "";
  const char* sourceFile_ = "";
  int line_ = 0;
};

// A whole report in one call: context, the texts in order, flush.
void tsReport(int kind, const char* className, const char* method, const char* sourceFile, int line,
              const char* text);
