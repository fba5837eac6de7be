// The display manager in-process: request frames made by the test's own
// encoder go into a memory input stream, the requests are read and handed
// to the handlers, and what the client says back is collected from the
// output stream and decoded by the test's own decoder. The widgets are the
// real toolkit's objects.
//
// Until the server input loop exists, the harness dispatches the requests
// itself, with the least it needs: the process requests go to their
// handlers; CreateObject, DestroyObject and LinkObject are done here with
// the object-entry operations (a window object gets a composite widget of
// the toolkit tests' box class under its parent's widget, or a shell
// without parent), and the protocol timers fire after each request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "al_stream.h"
#include "ts_object.h"

namespace dmtest {

using Bytes = std::vector<std::uint8_t>;

// What base group 1 holds, for the leak checks: its freeable blocks and its
// permanent bytes. Its bytes in use would also count the rest of a block
// taken whole from a slightly larger free block, so they depend on where
// earlier tests left free blocks.
struct MemUsage {
  long blocks;
  long permanent;
  bool operator==(const MemUsage& o) const {
    return blocks == o.blocks && permanent == o.permanent;
  }
};
inline std::ostream& operator<<(std::ostream& os, const MemUsage& u) {
  return os << u.blocks << " blocks, " << u.permanent << " permanent bytes";
}
MemUsage mem_usage();

// Request frames from the wire layout alone, big-endian.
class Request {
 public:
  Request(int type, std::uint32_t process, std::uint32_t object)
      : type_(type), process_(process), object_(object) {}
  Request& integer(int id, std::uint32_t value);
  Request& text(int id, const std::string& value);
  // A data value (length, bytes) and a long array (count, 32-bit values).
  Request& data(int id, const Bytes& value);
  Request& longs(int id, const std::vector<std::int32_t>& values);
  Bytes bytes() const;

 private:
  int type_;
  std::uint32_t process_, object_;
  int count_ = 0;
  Bytes attributes_;
};

struct Report {
  int severity;
  std::string function, message;
};

class DmHarness : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Queues frames and handles every request they hold.
  void send(const std::vector<Request>& requests);
  void send(const Request& request) { send(std::vector<Request>{request}); }
  // The frames the client sent since the last call, one line each:
  // "event TYPE p=P o=O", "signal S p=P v=V", "fatal p=P", "reply-error T p=P o=O".
  std::vector<std::string> frames();
  // Reports so far as "function: message" (severity after a slash).
  std::vector<std::string> reports() const;
  void clear_reports() { reports_.clear(); }
  // Closes the input stream of the last send (its buffer is the
  // allocator's) and drops the request read last.
  void close_input();
  // The traces written since the last call.
  std::string traces();

  // Requests by name.
  static Request create_process(std::uint32_t p, const std::string& name);
  static Request destroy_process(std::uint32_t p);
  static Request create_object(std::uint32_t p, std::uint32_t o, int type,
                               std::uint32_t parent = 0);
  static Request destroy_object(std::uint32_t p, std::uint32_t o);
  static Request link_object(std::uint32_t p, std::uint32_t o, std::uint32_t from);

  // The widget of object O of process P, or null.
  TsObjectRec* widget_of(std::uint32_t p, std::uint32_t o);

  // The protocol timers' clock, in milliseconds.
  static void set_time(std::uint64_t ms);

  // The class of the shells made for window objects without parent (a
  // class of the toolkit tests' own unless a test sets its own, one with a
  // real window).
  static inline TsObjectClassRec* shell_class_ = nullptr;

  // When set, the object requests (create, change, get, query, destroy,
  // link) go to the display manager's own request handlers instead of the
  // harness's stand-ins.
  static inline bool window_objects_ = false;
  // Every byte the client sent since the start of the test.
  const Bytes& wire();

  MemUsage usage_at_start_{};
  static DmHarness* current_;

 private:
  void handle(int type, std::int32_t process, std::int32_t object);
  static void error_sink(int severity, const char* message, const char* report);
  static void output_sink(const char* text);

  Bytes input_, wire_;
  std::size_t read_ = 0;
  STREAM* in_ = nullptr;
  STREAM* out_ = nullptr;
  std::vector<Report> reports_;
  std::string traces_;
};

}  // namespace dmtest
