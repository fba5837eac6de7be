// The toolkit error stream.
#include "ts_error.h"

#include <cstdio>
#include <cstring>

#include "al_log.h"

// Gathers one report at a time in a single shared record and hands it to log_mesg. A report sets
// its context, appends texts and numbers, then flushes; numbers go through the text operator, so
// one length limit covers both. Flushing empties the message but leaves the context in place.
TsErrorStream& TsErrorStream::instance() {
  // Never destroyed: reports made by exit-time destructors still work.
  static TsErrorStream* stream = new TsErrorStream();
  return *stream;
}

void TsErrorStream::setContext(int kind, const char* className, const char* method,
                               const char* sourceFile, int line) {
  if (busy_) return;
  kind_ = kind;
  // Only the pointers are kept, so the strings must outlive the flush; null becomes "" because
  // flush formats them with %s.
  className_ = className ? className : "";
  method_ = method ? method : "";
  sourceFile_ = sourceFile ? sourceFile : "";
  line_ = line;
}

TsErrorStream& TsErrorStream::operator<<(const char* text) {
  if (busy_ || !text) return *this;
  // One byte stays reserved for the terminator: at length 250 the room is 5, so longer text is cut
  // to 5 characters.
  std::size_t room = kMessageSize - 1 - length_;
  std::size_t n = std::strlen(text);
  if (n > room) n = room;
  std::memcpy(message_ + length_, text, n);
  length_ += n;
  message_[length_] = '\0';
  return *this;
}

TsErrorStream& TsErrorStream::operator<<(long value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", value);
  return *this << digits;
}

TsErrorStream& TsErrorStream::operator<<(unsigned long value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lu", value);
  return *this << digits;
}

void TsErrorStream::flush() {
  if (busy_) return;
  // Set before log_mesg, so a sink that reports again cannot alter message_ while it is being
  // read.
  busy_ = true;
  message_[length_] = '\0';
  message_[kMessageSize - 1] = '\0';
  char function[kFunctionSize];
  std::snprintf(function, sizeof function, "%s::%s", className_, method_);
  log_mesg(sourceFile_, line_, function, kind_ == 0 ? 0 : LOG_KW_LOG, "%s", message_);
  length_ = 0;
  message_[0] = '\0';
  busy_ = false;
}

void tsReport(int kind, const char* className, const char* method, const char* sourceFile, int line,
              const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(kind, className, method, sourceFile, line);
  e << text;
  e.flush();
}
