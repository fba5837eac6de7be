// The server input loop, the server requests, font sets and graphic
// contexts, through request frames of the test's own encoder, on the real
// toolkit. The loop's work procedures and time-outs run on a small loop of
// the test's own (the loop seam); what the client answers is decoded by the
// test's own decoder.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_stream.h"
#include "dm_class.h"
#include "dm_client.h"
#include "dm_fsobj.h"
#include "dm_gcobj.h"
#include "dm_gpobj.h"
#include "dm_harness.h"
#include "dm_init.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_server.h"
#include "dm_views.h"
#include "dm_wused.h"
#include "ds_langtext.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "qortest.h"
#include "ts_classes.h"
#include "ts_device.h"
#include "ts_display.h"
#include "ts_eventsrc.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_views.h"
#include "ts_widget_classes.h"

#ifdef _WIN32
#include "fw.h"
#endif

namespace dmtest {
namespace {

using Strings = std::vector<std::string>;

// ---- The loop of the test: work procedures at idle, time-outs on demand ----
struct TestLoop {
  struct Work {
    std::intptr_t id;
    DmWorkProc procedure;
    void* data;
  };
  struct TimeOut {
    std::intptr_t id;
    unsigned long ms;
    DmTimeOutProc procedure;
    void* data;
  };
  static inline std::vector<Work> work;
  static inline std::vector<TimeOut> time_outs;
  static inline std::intptr_t next_id = 1;
  static inline int removed_work = 0, removed_time_outs = 0;

  static std::intptr_t add_work(DmWorkProc p, void* d) {
    work.push_back({next_id, p, d});
    return next_id++;
  }
  static void remove_work(std::intptr_t id) {
    for (auto it = work.begin(); it != work.end(); ++it)
      if (it->id == id) {
        work.erase(it);
        ++removed_work;
        return;
      }
  }
  static std::intptr_t add_time_out(unsigned long ms, DmTimeOutProc p, void* d) {
    time_outs.push_back({next_id, ms, p, d});
    return next_id++;
  }
  static void remove_time_out(std::intptr_t id) {
    for (auto it = time_outs.begin(); it != time_outs.end(); ++it)
      if (it->id == id) {
        time_outs.erase(it);
        ++removed_time_outs;
        return;
      }
  }
  // One idle call of each work procedure; those answering true go.
  static int idle() {
    std::vector<Work> now = work;
    int calls = 0;
    for (const Work& w : now) {
      bool linked = false;
      for (const Work& x : work) linked |= x.id == w.id;
      if (!linked) continue;
      ++calls;
      if (w.procedure(w.data))
        for (auto it = work.begin(); it != work.end(); ++it)
          if (it->id == w.id) {
            work.erase(it);
            break;
          }
    }
    return calls;
  }
  // Fires the first pending time-out.
  static void fire() {
    ASSERT_FALSE(time_outs.empty());
    TimeOut t = time_outs.front();
    time_outs.erase(time_outs.begin());
    t.procedure(t.data, t.id);
  }
  static void reset() {
    work.clear();
    time_outs.clear();
    removed_work = removed_time_outs = 0;
  }
};

// ---- The test's own reply decoder ----
enum class Kind { kInt, kString, kShorts };
Kind kind_of(int id) {
  switch (id) {
    case DsNserverVersion:
    case DsNprogId:
    case DsNname:
    case DsNfsTypeface:
    case DsNmnemonic:
    case DsNstring:
      return Kind::kString;
    case DsNshortArray:
      return Kind::kShorts;
    default:
      return Kind::kInt;  // the ints and longs of these tests: four bytes
  }
}

// The client's output, decoded frame by frame.
class Wire {
 public:
  Wire() {
    out_ = screate(reinterpret_cast<std::intptr_t>(&bytes_), "w", 0, -1, nullptr, write, nullptr,
                   nullptr, nullptr);
  }
  ~Wire() {
    if (out_) sclose(out_);
  }
  STREAM* stream() const { return out_; }
  const Bytes& bytes() {
    sflush(out_);
    return bytes_;
  }
  // "reply T p=P o=O: id=value ...", "reply-error T p=P o=O", "event T p=P o=O",
  // "fatal p=P", "signal S p=P".
  Strings frames() {
    const Bytes& b = bytes();
    Strings out;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    std::size_t at = read_;
    while (at + 4 <= b.size()) {
      if (b[at] != 0x9A || b[at + 1] != 0xEA) {
        out.push_back("garbage");
        break;
      }
      const std::uint32_t kind = u16(at + 2);
      at += 4;
      if (at + 10 > b.size() && kind != 8) {
        out.push_back("short frame");
        break;
      }
      const std::string head = kind == 8
                                   ? std::string()
                                   : std::to_string(u16(at)) + " p=" + std::to_string(u32(at + 2)) +
                                         " o=" + std::to_string(u32(at + 6));
      if (kind == 3) {
        std::string line = "reply " + head + ":";
        const std::uint32_t count = u32(at + 10);
        at += 14;
        for (std::uint32_t i = 0; i < count && at + 2 <= b.size(); ++i) {
          const int id = static_cast<int>(u16(at));
          at += 2;
          line += " " + std::to_string(id) + "=";
          switch (kind_of(id)) {
            case Kind::kInt:
              line += std::to_string(static_cast<std::int32_t>(u32(at)));
              at += 4;
              break;
            case Kind::kString: {
              std::string s;
              while (at < b.size() && b[at]) s += static_cast<char>(b[at++]);
              ++at;
              line += "'" + s + "'";
              break;
            }
            case Kind::kShorts: {
              const std::uint32_t n = u32(at);
              at += 4;
              line += "[";
              for (std::uint32_t k = 0; k < n; ++k, at += 2)
                line += (k ? "," : "") + std::to_string(static_cast<std::int16_t>(u16(at)));
              line += "]";
              break;
            }
          }
        }
        out.push_back(line);
      } else if (kind == 4) {
        out.push_back("event " + head);
        at += 10;
      } else if (kind == 5) {
        out.push_back("reply-error " + head);
        at += 14;
      } else if (kind == 6) {
        out.push_back("signal " + std::to_string(u16(at)) + " p=" + std::to_string(u32(at + 2)));
        at += 10;
      } else if (kind == 8) {
        out.push_back("fatal p=" + std::to_string(u32(at)));
        at += 8;
      } else {
        out.push_back("kind " + std::to_string(kind));
        at = b.size();
      }
    }
    read_ = b.size();
    return out;
  }

 private:
  static long write(std::intptr_t handle, const void* data, long length) {
    auto* wire = reinterpret_cast<Bytes*>(handle);
    const auto* p = static_cast<const std::uint8_t*>(data);
    wire->insert(wire->end(), p, p + length);
    return length;
  }
  Bytes bytes_;
  std::size_t read_ = 0;
  STREAM* out_ = nullptr;
};

// Request frames with the attribute forms the harness's encoder lacks.
Bytes data_request(int type, std::uint32_t p, std::uint32_t o, int id, const std::string& data) {
  Bytes b{0x9A, 0xEA, 0, 1};
  auto put16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  put16(static_cast<std::uint32_t>(type));
  put32(p);
  put32(o);
  put32(1);
  put16(static_cast<std::uint32_t>(id));
  put32(static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A start-up record list: name, ",", the length in decimal, ",", the value
// (a text with its NUL); the end mark "<END>,".
std::string startup_records(const std::map<std::string, std::string>& records) {
  std::string s;
  for (const auto& [name, value] : records) {
    s += name + "," + std::to_string(value.size() + 1) + "," + value;
    s += '\0';
  }
  return s + "<END>,";
}

// The generic object requests, as far as these tests need them, until the
// object handlers are part of this build: the class procedures of the
// object's row.
void test_create_object(std::int32_t p, std::int32_t o) {
  intptr_t type = 0;
  DsGetAttribute(DsNobjectType, &type);
  const DmObjectClassRec* row = DmClassOf(static_cast<std::int32_t>(type));
  if (DmProcessEntry* pe = DmFindProcess(p); pe && row && row->create) row->create(pe, o, row);
}
template <int Which>
void test_object_proc(std::int32_t p, std::int32_t o) {
  DmProcessEntry* pe = DmFindProcess(p);
  DmObjectEntry* e = pe ? DmFindObject(pe, o) : nullptr;
  const DmObjectClassRec* row = e ? DmClassOf(e->type) : nullptr;
  if (!row) return;
  DmObjectProc proc = Which == 24 ? row->change : Which == 25 ? row->get : row->query;
  if (proc) proc(pe, e);
}

// A display of two colours over the platform's device.
class MonochromeDevice : public TsGraphicsDevice {
 public:
  TsGraphicsDevice& base = tsPlatformGraphicsDevice();
  int paletteCapability() override { return 0; }
  bool readMetrics(TsDisplayMetrics* out) override {
    base.readMetrics(out);
    out->numColors = 2;
    return true;
  }
  bool paletteGeometry(int* s, int* r) override { return base.paletteGeometry(s, r); }
  void systemPaletteEntries(TsPaletteEntry* e, int c) override { base.systemPaletteEntries(e, c); }
  void* createPalette(const TsPaletteEntry* e, int c) override { return base.createPalette(e, c); }
  void deletePalette(void* p) override { base.deletePalette(p); }
  void setPaletteEntry(void* p, int i, const TsPaletteEntry& e) override {
    base.setPaletteEntry(p, i, e);
  }
  int nearestPaletteIndex(void* p, std::uint32_t c) override {
    return base.nearestPaletteIndex(p, c);
  }
  void animateEntry(void* p, int i, const TsPaletteEntry& e) override {
    base.animateEntry(p, i, e);
  }
  int realizeInWindow(void* p, void* w, bool b) override { return base.realizeInWindow(p, w, b); }
  void selectForDrawing(void* p, void* dc, bool r) override { base.selectForDrawing(p, dc, r); }
  std::uint32_t systemColor(int i) override { return base.systemColor(i); }
  bool chooseColor(std::uint32_t c, std::uint32_t* out) override {
    return base.chooseColor(c, out);
  }
};

struct Message {
  std::int32_t process;
  int severity;
  std::string text;
};

class DmLoopTest : public DmHarness {
 protected:
  static inline std::vector<Message> messages;
  static inline int quits = 0;
  static inline bool refuse_startup = false;
  static inline std::string startup_seen;
  static inline bool readable = false;

  void SetUp() override {
    DmHarness::SetUp();
    TestLoop::reset();
    messages.clear();
    quits = 0;
    refuse_startup = false;
    startup_seen.clear();
    DmClientServices client = *DmClientServicesInForce();
    client.quit = [] { ++quits; };
    client.startup_info = [](const char* data, int length) {
      startup_seen.assign(data, static_cast<std::size_t>(length));
      return !refuse_startup;
    };
    DmSetClientServices(&client);
    DmServerServices server{};
    server.prog_id = "Qor.Client";
    server.own_address = [](char* buffer, int size) {
      std::snprintf(buffer, static_cast<std::size_t>(size), "%s", "127.0.0.1");
      return true;
    };
    server.print_message = [](std::int32_t p, int severity, const char* text) {
      messages.push_back({p, severity, text});
    };
    DmSetServerServices(&server);
    DmLoopOps ops{TestLoop::add_work, TestLoop::remove_work, TestLoop::add_time_out,
                  TestLoop::remove_time_out};
    DmSetLoopOps(&ops);
    // The stream is readable once per feed (one socket read); the bytes
    // then wait in its buffer.
    DmSetInputPoll([] {
      STREAM* in = DsServerInputStream();
      if (!in) return false;
      const bool now = readable || in->rcnt > 0;
      readable = false;
      return now;
    });
    DsSetOldServer(0);
    ASSERT_EQ(DmInit(), 1);
    DsSetServerStreams(nullptr, wire_.stream());
    saved_rows_.assign(std::begin(DmRequestTable), std::end(DmRequestTable));
  }

  void TearDown() override {
    std::copy(saved_rows_.begin(), saved_rows_.end(), DmRequestTable);
    DmClose();
    DsClearRequest();
    DsSetServerStreams(nullptr, nullptr);
    if (in_) sclose(in_);
    in_ = nullptr;
    DmSetInputPoll(nullptr);
    DmSetLoopOps(nullptr);
    DmSetServerServices(nullptr);
    DsSetOldServer(0);
    DmHarness::TearDown();
  }

  // Puts BYTES on the input as one read and runs the input callback.
  void feed(const Bytes& bytes) {
    // A stream of its own for each read, as buffered as a socket's.
    input_.push_back(std::make_unique<Socket>());
    input_.back()->pending = bytes;
    if (in_) sclose(in_);
    in_ = screate(reinterpret_cast<std::intptr_t>(input_.back().get()), "r", 0, -1, Socket::read,
                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(in_, nullptr);
    DsSetServerStreams(in_, wire_.stream());
    readable = true;
    DmServerInputProc();
  }
  void feed(const std::vector<Request>& requests) {
    Bytes all;
    for (const Request& r : requests) {
      Bytes b = r.bytes();
      all.insert(all.end(), b.begin(), b.end());
    }
    feed(all);
  }
  void feed(const Request& r) { feed(std::vector<Request>{r}); }
  // Idle calls until no work procedure is left (bounded).
  void drain() {
    for (int i = 0; i < 1000 && !TestLoop::work.empty(); ++i) TestLoop::idle();
    ASSERT_TRUE(TestLoop::work.empty());
  }
  // Runs the toolkit's work procedures until none is left (bounded).
  void drain_toolkit() {
    for (int i = 0; i < 1000 && TsRunWorkProc(); ++i) {
    }
  }
  void use_test_object_handlers() {
    DmRequestTable[23].handler = test_create_object;
    DmRequestTable[24].handler = test_object_proc<24>;
    DmRequestTable[25].handler = test_object_proc<25>;
    DmRequestTable[26].handler = test_object_proc<26>;
  }
  void init_server() {
    feed(Request(0, 1, 0));
    drain();
    wire_.frames();
  }

  // What one read of the stream hands over: everything that arrived.
  struct Socket {
    Bytes pending;
    static long read(std::intptr_t handle, void* buffer, long size) {
      auto* socket = reinterpret_cast<Socket*>(handle);
      const long n = std::min(size, static_cast<long>(socket->pending.size()));
      std::memcpy(buffer, socket->pending.data(), static_cast<std::size_t>(n));
      socket->pending.erase(socket->pending.begin(), socket->pending.begin() + n);
      return n;
    }
  };
  Wire wire_;
  std::vector<std::unique_ptr<Socket>> input_;
  STREAM* in_ = nullptr;
  std::vector<DmRequestRow> saved_rows_;
};

// ---- Start and the request table ----

TEST_F(DmLoopTest, TableCheckFindsARowOutOfPlace) {
  EXPECT_EQ(DmInitAndCheckTables(), 1);
  std::vector<DmRequestRow> rows(std::begin(DmRequestTable), std::end(DmRequestTable));
  std::swap(rows[12], rows[13]);
  EXPECT_EQ(DmCheckRequestRows(rows.data(), static_cast<int>(rows.size())), 0);
  EXPECT_EQ(reports(), Strings{"DmInitAndCheckTables: Internal error\n/3"});
  // A failing check fails the start.
  std::swap(DmRequestTable[12], DmRequestTable[13]);
  clear_reports();
  EXPECT_EQ(DmInit(), 0);
  std::swap(DmRequestTable[12], DmRequestTable[13]);
  EXPECT_EQ(reports(), Strings{"DmInitAndCheckTables: Internal error\n/3"});
}

TEST_F(DmLoopTest, RequestsWithoutHandlerAreReportedAndDropped) {
  struct Case {
    int type;
    const char* name;
  } cases[] = {
      {4, "ChangeWindow"},          {21, "GetWindow"},
      {33, "FieldInput"},           {42, "YloReply"},
      {5, "DestroyWindow"},         {16, "ChangeMainWindow"},
      {43, "unknown message type"}, {0xFFFF, "unknown message type"},
  };
  for (const Case& c : cases) {
    clear_reports();
    feed(Request(c.type, 7, 9));
    drain();
    const std::string expected = std::string("DmIllegalFunction: illegal request type ") + c.name +
                                 " in process 7, object 9\n/3";
    const Strings r = reports();
    ASSERT_FALSE(r.empty()) << c.type;
    EXPECT_EQ(r.back(), expected) << c.type;
    if (c.type >= 43) {
      EXPECT_EQ(r.size(), 2u) << "the message table's own report";
    }
    EXPECT_TRUE(wire_.frames().empty()) << c.type;
  }
}

TEST_F(DmLoopTest, StartTakesTheTextModeOfTheProtocolCatalog) {
  qortest::TempDir root;
  std::filesystem::create_directories(root.path() / "lib" / "textinf");
  std::ofstream(root.path() / "lib" / "textinf" / "dm0g", std::ios::binary)
      << "DM_INTERR \"interner Fehler\\n\"\n";
  set_qor_root(root.path().string().c_str());
  DsOpenMessageCatalog('g');
  DmClose();
  ASSERT_EQ(DmInit(), 1);
  feed(Request(19, 1, 2).integer(DsNtype, 3));
  EXPECT_EQ(reports(), Strings{"DmChangeServer: interner Fehler\n/3"});
  DsOpenMessageCatalog('n');
  DmOpenMessages('n');
}

// ---- Pacing and timers ----

TEST_F(DmLoopTest, TwoRequestsInOneReadTheSecondAtIdle) {
  feed({create_process(1, "one"), create_process(2, "two")});
  EXPECT_NE(DmFindProcess(1), nullptr);
  EXPECT_EQ(DmFindProcess(2), nullptr) << "one request per pass";
  ASSERT_EQ(TestLoop::work.size(), 1u);
  EXPECT_EQ(DmPendingWorkProc(), TestLoop::work[0].id);
  EXPECT_EQ(TestLoop::idle(), 1);
  EXPECT_NE(DmFindProcess(2), nullptr);
  EXPECT_TRUE(TestLoop::work.empty()) << "removed once the input is used up";
  EXPECT_EQ(DmPendingWorkProc(), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(DmLoopTest, ADueTimerArmsOneTimeOutAndEarlierInputReArmsIt) {
  set_time(0);
  feed({create_process(5, "p5")});
  feed(Request(3, 5, 0).integer(DsNtype, 2).integer(DsNtimerId, 1).integer(DsNinterval, 500));
  ASSERT_EQ(TestLoop::time_outs.size(), 1u);
  EXPECT_EQ(TestLoop::time_outs[0].ms, 500u);
  EXPECT_EQ(DmPendingTimeOut(), TestLoop::time_outs[0].id);
  // Input 200 ms later removes it; the pass arms the rest of the wait.
  set_time(200);
  feed(create_process(6, "p6"));
  EXPECT_EQ(TestLoop::removed_time_outs, 1);
  ASSERT_EQ(TestLoop::time_outs.size(), 1u);
  EXPECT_EQ(TestLoop::time_outs[0].ms, 300u);
  EXPECT_TRUE(wire_.frames().empty());
  // The time-out fires the timer and arms the next interval.
  set_time(500);
  TestLoop::fire();
  EXPECT_EQ(wire_.frames(), Strings{"event 16 p=5 o=1"});
  ASSERT_EQ(TestLoop::time_outs.size(), 1u);
  EXPECT_EQ(TestLoop::time_outs[0].ms, 500u);
  // With input buffered no time-out is armed: the input comes first.
  set_time(600);
  feed({create_process(7, "p7"), create_process(8, "p8")});
  EXPECT_TRUE(TestLoop::time_outs.empty());
  drain();
  ASSERT_EQ(TestLoop::time_outs.size(), 1u);
  EXPECT_EQ(TestLoop::time_outs[0].ms, 400u);
}

// The toolkit's own work-procedure list and time-outs; the system timers
// behind the time-outs are the test's.
struct TestTimers {
  static inline std::vector<std::pair<std::uintptr_t, unsigned long>> running;
  static inline std::uintptr_t next = 100;
  static inline int stopped = 0;
  static std::uintptr_t start(unsigned long interval) {
    running.push_back({next, interval});
    return next++;
  }
  static bool stop(std::uintptr_t timer) {
    for (auto it = running.begin(); it != running.end(); ++it)
      if (it->first == timer) {
        running.erase(it);
        ++stopped;
        return true;
      }
    return false;
  }
};

TEST_F(DmLoopTest, PacingOnTheToolkitsWorkProceduresAndTimeOuts) {
  static const TsTimerBackend backend{TestTimers::start, TestTimers::stop};
  tsSetTimerBackend(&backend);
  TestTimers::running.clear();
  DmSetLoopOps(nullptr);
  while (TsRunWorkProc()) {
  }
  // Two requests in one read: the second from the toolkit's idle step.
  feed({create_process(1, "one"), create_process(2, "two")});
  EXPECT_EQ(DmFindProcess(2), nullptr);
  EXPECT_TRUE(TsRunWorkProc());
  EXPECT_NE(DmFindProcess(2), nullptr);
  EXPECT_FALSE(TsRunWorkProc()) << "the work procedure is gone";
  // A due timer arms one time-out; earlier input removes it and re-arms.
  set_time(0);
  feed(Request(3, 1, 0).integer(DsNtype, 2).integer(DsNtimerId, 4).integer(DsNinterval, 500));
  ASSERT_EQ(TestTimers::running.size(), 1u);
  EXPECT_EQ(TestTimers::running[0].second, 500u);
  set_time(200);
  feed(create_process(3, "three"));
  EXPECT_EQ(TestTimers::stopped, 1);
  ASSERT_EQ(TestTimers::running.size(), 1u);
  EXPECT_EQ(TestTimers::running[0].second, 300u);
  set_time(500);
  tsTimeOutExpired(TestTimers::running[0].first);
  EXPECT_EQ(wire_.frames(), Strings{"event 16 p=1 o=4"});
  ASSERT_EQ(TestTimers::running.size(), 1u) << "the expired timer was stopped";
  EXPECT_EQ(TestTimers::running[0].second, 500u);
  DmClose();
  EXPECT_TRUE(TestTimers::running.empty()) << "the pending time-out went with the close";
  ASSERT_EQ(DmInit(), 1);
  DmLoopOps ops{TestLoop::add_work, TestLoop::remove_work, TestLoop::add_time_out,
                TestLoop::remove_time_out};
  DmSetLoopOps(&ops);
  tsSetTimerBackend(nullptr);
}

#ifdef _WIN32
// The client's message loop: the framework's loop on this thread, the
// toolkit's work procedures run at idle as the client's application runs
// them, its time-outs on Windows timers. The test's steps come as thread
// messages; each step says when the loop may go on to the next one.
class ClientLoop : public fw::UiThread {
 public:
  static constexpr UINT kStep = WM_APP + 17;
  using Step = std::function<void()>;
  // Waits for the next step: the step runs once READY answers true at idle
  // (checked after every message).
  struct Stage {
    std::function<bool()> ready;
    Step step;
  };
  explicit ClientLoop(std::vector<Stage> stages) : stages_(std::move(stages)) {
    bindToCurrentThread();
  }
  bool onIdle(long count) override {
    const bool before = worked_at_idle_probe ? worked_at_idle_probe() : false;
    TsRunWorkProc();
    if (worked_at_idle_probe && !before && worked_at_idle_probe()) handled_at_idle = true;
    advance();
    return fw::UiThread::onIdle(count);
  }
  bool preTranslateMessage(MSG& msg) override {
    if (!msg.hwnd && msg.message == kStep) {
      stages_[next_ - 1].step();
      return true;
    }
    if (!msg.hwnd && msg.message == WM_TIMER) advance();
    return fw::UiThread::preTranslateMessage(msg);
  }
  // Posts the next step once it is ready; quits after the last.
  void advance() {
    if (posted_ != next_) return;  // a step is on its way
    if (next_ == stages_.size()) {
      if (!quit_) PostQuitMessage(0);
      quit_ = true;
      return;
    }
    if (stages_[next_].ready && !stages_[next_].ready()) return;
    ++next_;
    PostThreadMessageW(GetCurrentThreadId(), kStep, 0, 0);
  }
  void start() {
    advance();
    posted_ = next_;
    run();
  }
  // Whether the step that was posted has run.
  void ran() { posted_ = next_; }

  std::function<bool()> worked_at_idle_probe;
  bool handled_at_idle = false;

 private:
  std::vector<Stage> stages_;
  std::size_t next_ = 0, posted_ = 0;
  bool quit_ = false;
};

bool guard_fired = false;
void CALLBACK guard_proc(HWND, UINT, UINT_PTR, DWORD) {
  guard_fired = true;
  PostQuitMessage(1);
}

// Pacing through the client's real Windows message loop: two requests in
// one read, the second handled at idle; a due timer arms one time-out on a
// Windows timer, which fires it; input that comes earlier removes the
// pending time-out and arms the rest of the wait.
TEST_F(DmLoopTest, PacingThroughTheClientsWindowsMessageLoop) {
  const DsTimerClock fake = DsSetTimerClock(nullptr);  // the real clock first
  DmSetLoopOps(nullptr);
  tsSetTimerBackend(nullptr);  // Windows timers
  DsInitTimers();
  while (TsRunWorkProc()) {
  }
  // A guard: the loop ends within seconds whatever happens.
  guard_fired = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 20000, guard_proc);
  ASSERT_NE(guard, 0u);
  ClientLoop* loop = nullptr;
  bool second_absent_after_read = false;
  unsigned long armed = 0, long_wait = 0, rest = 0;
  Strings fired;
  std::vector<ClientLoop::Stage> stages = {
      // Two requests in one read: the input callback handles the first.
      {nullptr,
       [&] {
         loop->ran();
         feed({create_process(1, "one"), create_process(2, "two")});
         second_absent_after_read = DmFindProcess(1) && !DmFindProcess(2);
       }},
      // Once the idle step handled the second: a repeating timer of 30 ms
      // arms one time-out.
      {[&] { return DmFindProcess(2) != nullptr && DmPendingWorkProc() == 0; },
       [&] {
         loop->ran();
         feed(Request(3, 1, 0).integer(DsNtype, 2).integer(DsNtimerId, 4).integer(DsNinterval, 30));
         if (auto* t = reinterpret_cast<TsTimeOutId>(DmPendingTimeOut())) armed = t->interval;
       }},
      // Once the Windows timer fired it: on the test's clock, a timer far
      // away, and input 200 ms before it is due.
      {[&] {
         Strings f = wire_.frames();
         fired.insert(fired.end(), f.begin(), f.end());
         return !fired.empty();
       },
       [&] {
         loop->ran();
         feed(destroy_process(1));
         DsSetTimerClock(fake);
         set_time(1000);
         DsInitTimers();
         feed({create_process(3, "three"), Request(3, 3, 0)
                                               .integer(DsNtype, 2)
                                               .integer(DsNtimerId, 5)
                                               .integer(DsNinterval, 600000)});
         drain_toolkit();
         if (auto* t = reinterpret_cast<TsTimeOutId>(DmPendingTimeOut())) long_wait = t->interval;
       }},
      {nullptr,
       [&] {
         loop->ran();
         set_time(1200);
         feed(create_process(4, "four"));
         drain_toolkit();
         if (auto* t = reinterpret_cast<TsTimeOutId>(DmPendingTimeOut())) rest = t->interval;
       }},
  };
  ClientLoop client(std::move(stages));
  loop = &client;
  client.worked_at_idle_probe = [] { return DmFindProcess(2) != nullptr; };
  wire_.frames();
  client.start();
  KillTimer(nullptr, guard);
  EXPECT_FALSE(guard_fired) << "the loop did not finish its steps";
  EXPECT_TRUE(second_absent_after_read) << "one request per pass";
  EXPECT_TRUE(client.handled_at_idle) << "the second request at idle";
  EXPECT_GT(armed, 0u);
  EXPECT_LE(armed, 30u);
  EXPECT_EQ(fired, Strings{"event 16 p=1 o=4"}) << "the timer's event, from the Windows timer";
  EXPECT_EQ(long_wait, 600000u);
  EXPECT_EQ(rest, 599800u) << "the earlier input re-armed the rest of the wait";
  EXPECT_NE(DmFindProcess(4), nullptr);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  const auto pending = reinterpret_cast<TsTimeOutId>(DmPendingTimeOut());
  DmClose();
  EXPECT_FALSE(pending && TsTimeOut::isPending(pending)) << "the time-out went with the close";
  ASSERT_EQ(DmInit(), 1);
  DmLoopOps ops{TestLoop::add_work, TestLoop::remove_work, TestLoop::add_time_out,
                TestLoop::remove_time_out};
  DmSetLoopOps(&ops);
}
#endif

TEST_F(DmLoopTest, CloseRemovesTheTimeOutAndTheWorkProcedureOnce) {
  // A pending time-out.
  feed(create_process(5, "p5"));
  feed(Request(3, 5, 0).integer(DsNtype, 2).integer(DsNtimerId, 1).integer(DsNinterval, 500));
  ASSERT_NE(DmPendingTimeOut(), 0);
  DmClose();
  EXPECT_EQ(TestLoop::removed_time_outs, 1);
  EXPECT_TRUE(TestLoop::time_outs.empty());
  EXPECT_EQ(DmPendingTimeOut(), 0);
  EXPECT_EQ(DmFindProcess(5), nullptr) << "the process table is gone";
  EXPECT_FALSE(DmIsInitialised());
  // A registered work procedure.
  ASSERT_EQ(DmInit(), 1);
  feed({create_process(6, "p6"), create_process(7, "p7")});
  ASSERT_NE(DmPendingWorkProc(), 0);
  DmClose();
  EXPECT_EQ(TestLoop::removed_work, 1);
  EXPECT_TRUE(TestLoop::work.empty());
  EXPECT_EQ(DmPendingWorkProc(), 0);
  // A second close finds nothing to remove.
  DmClose();
  EXPECT_EQ(TestLoop::removed_work + TestLoop::removed_time_outs, 2);
  ASSERT_EQ(DmInit(), 1);  // for the tear-down
}

// A handler that runs a modal loop: the server input and the idle calls it
// lets through must not read the next request.
TEST_F(DmLoopTest, InputDuringAModalLoopWaitsUntilTheHandlerReturns) {
  static int seen_inside = -1;
  static std::int32_t watched = 2;
  DmRequestTable[33].handler = [](std::int32_t, std::int32_t) {
    DmServerInputProc();  // the socket's message inside the dialog
    TestLoop::idle();     // and the dialog's idle time
    seen_inside = DmFindProcess(watched) != nullptr;
  };
  feed({Request(33, 1, 0), create_process(2, "two")});
  EXPECT_EQ(seen_inside, 0);
  EXPECT_EQ(DmFindProcess(2), nullptr);
  drain();
  EXPECT_NE(DmFindProcess(2), nullptr);
  EXPECT_TRUE(reports().empty());
  // Started from the work procedure as well.
  seen_inside = -1;
  watched = 4;
  feed({create_process(3, "three"), Request(33, 1, 0), create_process(4, "four")});
  drain();
  EXPECT_EQ(seen_inside, 0);
  EXPECT_NE(DmFindProcess(4), nullptr);
  EXPECT_TRUE(reports().empty());
}

TEST_F(DmLoopTest, HostileFramesLeaveTheLoopWorking) {
  // A huge attribute count, a frame cut short, a request for a process
  // that does not exist, texts with format directives.
  Bytes huge = Request(1, 3, 0).bytes();
  huge[14] = huge[15] = huge[16] = huge[17] = 0xFF;
  feed(huge);
  drain();
  Bytes cut = create_process(4, "four").bytes();
  cut.resize(cut.size() - 3);
  feed(cut);
  drain();
  EXPECT_EQ(DmFindProcess(4), nullptr);
  clear_reports();
  feed({Request(28, 99, 5).integer(DsNparent, 1), create_process(5, "%s%n%s")});
  drain();
  EXPECT_EQ(reports(), Strings{"DmCreateSubObject: process 99 not found\n/4"});
  // The huge count reads as negative: fatal, and that input is read no more.
  EXPECT_EQ(wire_.frames(), (Strings{"fatal p=3", "fatal p=99"}));
  ASSERT_NE(DmFindProcess(5), nullptr);
  EXPECT_STREQ(DmFindProcess(5)->name, "%s%n%s");
}

// A fatal report while a request is read (an unknown id, a duplicate)
// reaches the shell as the multiple-fatal-error frame of the request's
// process, as one while it is handled does; the request is still handled,
// and a duplicate's first row is the one its handler finds.
TEST_F(DmLoopTest, FatalReportsWhileReadingReachTheShell) {
  static std::string seen;
  seen.clear();
  DmRequestTable[24].handler = [](std::int32_t, std::int32_t) {
    intptr_t v = 0;
    seen = DsGetAttribute(DsNstring, &v) && v ? reinterpret_cast<const char*>(v) : "-";
  };
  Bytes b = Request(24, 7, 5).text(DsNstring, "dup one").text(DsNstring, "dup two").bytes();
  // An unknown id (400) in front: it has no value.
  b.insert(b.begin() + 18, {0x01, 0x90});
  b[17] = static_cast<std::uint8_t>(b[17] + 1);
  feed(b);
  drain();
  EXPECT_EQ(seen, "dup one");
  EXPECT_EQ(wire_.frames(), (Strings{"fatal p=7", "fatal p=7"}));
}

// ---- Server requests ----

TEST_F(DmLoopTest, InitServerReplyBytes) {
  feed(Request(0, 1, 0));
  drain();
  TsDisplay& d = TsDisplay::instance();
  const TsDisplayValues& v = d.values();
  Bytes expected{0x9A, 0xEA, 0x00, 0x03, 0x00, 0x00, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 6};
  auto put16 = [&](std::uint32_t x) {
    expected.push_back(static_cast<std::uint8_t>(x >> 8));
    expected.push_back(static_cast<std::uint8_t>(x));
  };
  auto put32 = [&](std::uint32_t x) {
    put16(x >> 16);
    put16(x & 0xFFFF);
  };
  auto text = [&](const char* s) { expected.insert(expected.end(), s, s + std::strlen(s) + 1); };
  put16(42);
  put32(8);
  for (std::int32_t x : {v.width, v.height, v.widthMM, v.heightMM, v.numColors, 1006, 4, 0})
    put16(static_cast<std::uint32_t>(x) & 0xFFFF);
  put16(61);
  put32(3);
  put16(62);
  text("9.1a.01");
  put16(210);
  text("Qor.Client");
  put16(50);
  put32(47);
  put16(14);
  text("127.0.0.1");
  EXPECT_EQ(wire_.bytes(), expected);
  // The init process holds the default font set as object 0.
  ASSERT_NE(DmInitServerProcess(), nullptr);
  EXPECT_STREQ(DmInitServerProcess()->name, "init process");
  DmObjectEntry* fs = DmFindObject(DmFindProcess(1), 0);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->type, DsCfontSet);
  EXPECT_EQ(fs->links, 1);
  EXPECT_EQ(DmDefaultFontSet(), fs);
  EXPECT_EQ(DmDefaultGCValues()->font_set_object, DmDefaultFontSet());
  EXPECT_EQ(DmDefaultGCValues()->line_width, 1);
  EXPECT_EQ(DmDefaultGCValues()->display, 1);
  EXPECT_EQ(DmDefaultGCValues()->mask, 0u);
  EXPECT_TRUE(startup_seen.empty()) << "no start-up data, no start-up handler";
  EXPECT_FALSE(DsIsOldServer());
}

TEST_F(DmLoopTest, InitServerOldServerThresholds) {
  struct Case {
    const char* port_set;  // null: no port_set record
    bool old;
  } cases[] = {
      {"6.2a.01", true}, {"6.2a.02", false}, {"6.3", false},   {"5.9z", true},
      {"10.x", false},   {"10.0", false},    {nullptr, false}, {"", false},
  };
  for (const Case& c : cases) {
    DsSetOldServer(0);
    std::map<std::string, std::string> records{{"user", "a"}};
    if (c.port_set) records["port_set"] = c.port_set;
    const std::string data = startup_records(records);
    feed(data_request(0, 1, 0, DsNdata, data));
    drain();
    EXPECT_EQ(DsIsOldServer() != 0, c.old) << (c.port_set ? c.port_set : "(none)");
    EXPECT_EQ(startup_seen, data);
    const Strings f = wire_.frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].rfind("reply 0 p=1 o=0:", 0), 0u) << f[0];
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(DmLoopTest, InitServerRefusedStartUpDataQuits) {
  refuse_startup = true;
  feed(data_request(0, 1, 0, DsNdata, startup_records({{"port_set", "6.3"}})));
  drain();
  EXPECT_EQ(wire_.frames(), Strings{"reply-error 0 p=1 o=0"});
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(DmDefaultFontSet(), nullptr);
}

TEST_F(DmLoopTest, VersionsCompareByMajorThenByteWise) {
  const char* versions[] = {"0.9",     "1.0", "5.9z", "6.1", "6.10", "6.2", "6.2a.01",
                            "6.2a.02", "6.3", "7",    "9.9", "x",    ""};
  auto sign = [](int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; };
  for (const char* a : versions)
    for (const char* b : versions)
      EXPECT_EQ(sign(DmCompareVersions(a, b)), sign(std::strcmp(a, b))) << a << " " << b;
  EXPECT_GT(DmCompareVersions("10.x", "6.2a.02"), 0);
  EXPECT_GT(DmCompareVersions("12.0", "9.9"), 0);
  EXPECT_LT(DmCompareVersions("10.0", "11.0"), 0);
  EXPECT_EQ(DmCompareVersions("010.1", "10.1") != 0, true) << "distinct texts stay distinct";
}

TEST_F(DmLoopTest, ChangeGetServerAndPrintAux) {
  struct Case {
    Request request;
    Strings frames;
    Strings reports;
  } cases[] = {
      {Request(19, 1, 2).integer(DsNtype, 1), {}, {}},
      {Request(19, 1, 2).integer(DsNtype, 2), {}, {}},
      {Request(19, 1, 2).integer(DsNtype, 6), {}, {}},
      {Request(19, 1, 2).integer(DsNtype, 11), {}, {}},
      {Request(19, 1, 2).integer(DsNtype, 5), {"reply 19 p=1 o=2: 59=0"}, {}},
      {Request(19, 1, 2).integer(DsNtype, 7), {"reply-error 19 p=1 o=2"}, {}},
      {Request(19, 1, 2).integer(DsNtype, 3), {}, {"DmChangeServer: internal error\n/3"}},
      {Request(19, 1, 2), {}, {"DmChangeServer: internal error\n/3"}},
      {Request(12, 1, 2).integer(DsNtype, 10), {"reply 12 p=1 o=2:"}, {}},
      {Request(12, 1, 2).integer(DsNtype, 9),
       {"reply-error 12 p=1 o=2"},
       {"DmGetServer: internal error\n/3"}},
      {Request(22, 1, 2), {"reply 22 p=1 o=2: 36=-4"}, {}},
      {Request(22, 1, 2).integer(DsNtype, 1), {"reply 22 p=1 o=2: 36=-4"}, {}},
  };
  for (const Case& c : cases) {
    clear_reports();
    feed(c.request);
    drain();
    EXPECT_EQ(wire_.frames(), c.frames);
    EXPECT_EQ(reports(), c.reports);
  }
}

TEST_F(DmLoopTest, SendMessageAndCloseServer) {
  feed({Request(20, 4, 0).integer(DsNtype, 2).text(DsNstring, "%s%n%x careful"),
        Request(20, 5, 0).integer(DsNtype, 4).text(DsNstring, "line one\nline two"),
        Request(20, 6, 0)});
  drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].process, 4);
  EXPECT_EQ(messages[0].severity, 2);
  EXPECT_EQ(messages[0].text, "%s%n%x careful");
  EXPECT_EQ(messages[1].severity, 4);
  EXPECT_EQ(messages[1].text, "line one\nline two");
  EXPECT_EQ(messages[2].text, "");
  EXPECT_TRUE(wire_.frames().empty());
  feed(Request(10, 1, 0));
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(wire_.frames().empty());
}

// The sub-object procedures a class would have, recorded.
struct SubRecorder {
  static inline Strings calls;
  template <int Op>
  static int proc(DmProcessEntry* p, DmObjectEntry* parent, std::int32_t object) {
    calls.push_back(std::to_string(Op) + " p=" + std::to_string(p->links.key) +
                    " parent=" + std::to_string(parent->id) + " o=" + std::to_string(object));
    return 1;
  }
};

TEST_F(DmLoopTest, SubObjectRequestsGoToTheParentClass) {
  init_server();
  feed(create_process(2, "two"));
  DmProcessEntry* pe = DmFindProcess(2);
  ASSERT_NE(pe, nullptr);
  ASSERT_NE(DmCreateObjectRef(pe, 3, DsCgc, nullptr, nullptr, nullptr), nullptr);
  ASSERT_NE(DmCreateObjectRef(pe, 4, DsCcolormap, nullptr, nullptr, nullptr), nullptr);
  // Colour maps get sub-object procedures for the test.
  static const DmSubObjectProcs procs{SubRecorder::proc<0>, SubRecorder::proc<1>,
                                      SubRecorder::proc<2>, SubRecorder::proc<3>, nullptr};
  static DmExtensionRec extension{};
  extension.sub_objects = &procs;
  DmExtensionRec* saved = DmObjectClassTable[DsCcolormap].extension;
  DmObjectClassTable[DsCcolormap].extension = &extension;
  SubRecorder::calls.clear();
  clear_reports();
  for (int type = 28; type <= 32; ++type) feed(Request(type, 2, 10 + type).integer(DsNparent, 4));
  drain();
  DmObjectClassTable[DsCcolormap].extension = saved;
  EXPECT_EQ(SubRecorder::calls, (Strings{"0 p=2 parent=4 o=38", "1 p=2 parent=4 o=39",
                                         "2 p=2 parent=4 o=40", "3 p=2 parent=4 o=41"}));
  EXPECT_TRUE(reports().empty());
  struct Case {
    Request request;
    const char* report;
  } cases[] = {
      {Request(29, 2, 7), "DmChangeSubObject: no parent for object 7 in process 2\n/4"},
      {Request(30, 2, 7).integer(DsNparent, 55),
       "DmGetSubObject: object 55 in process 2 not found\n/4"},
      {Request(31, 2, 7).integer(DsNparent, 3),
       "DmQuerySubObject: object 3 is of wrong type DsCgc\n/3"},
      {Request(32, 9, 7).integer(DsNparent, 3), "DmDestroySubObject: process 9 not found\n/4"},
  };
  for (const Case& c : cases) {
    clear_reports();
    feed(c.request);
    drain();
    EXPECT_EQ(reports(), Strings{c.report});
  }
  wire_.frames();
}

// ---- Font sets ----

TEST_F(DmLoopTest, FontSetRequests) {
  use_test_object_handlers();
  init_server();
  TsFontSetRec* font = DmDefaultFontSet()->font_set;
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, TsFontSetRec::defaultVariable());
  TsSize abc{0, 0};
  font->textExtent("abc", 0, &abc);
  TsSize empty{0, 0};
  font->textExtent("", 0, &empty);

  // A query of a text's dimensions.
  feed(Request(26, 1, 0).text(DsNstring, "abc"));
  EXPECT_EQ(wire_.frames(), Strings{"reply 26 p=1 o=0: 5=" + std::to_string(abc.cx) +
                                    " 6=" + std::to_string(abc.cy)});
  // A get that asks for a text's dimensions gets the hint and the answer.
  clear_reports();
  feed(Request(25, 1, 0).text(DsNstring, "abc").integer(DsNobjectType, 0));
  EXPECT_EQ(reports(), Strings{"DmSetFontSetValues: Use query.object to get string dimensions in "
                               "stead of get.object\n/3"});
  EXPECT_EQ(wire_.frames(), Strings{"reply 25 p=1 o=0: 5=" + std::to_string(abc.cx) +
                                    " 6=" + std::to_string(abc.cy) + " 67=28"});
  // Font sets cannot be changed.
  clear_reports();
  feed(Request(24, 1, 0).integer(DsNfsHeight, 20));
  EXPECT_EQ(reports(), Strings{"DmChangeFontSetProc: object 0 of class DsCfontSet in process 1 "
                               "cannot be changed\n/4"});
  EXPECT_EQ(wire_.frames(), (Strings{"fatal p=1", "reply-error 24 p=1 o=0"}));
  // A create without a display is answered with a reply error.
  clear_reports();
  feed(Request(23, 1, 5).integer(DsNobjectType, DsCfontSet).integer(DsNfsHeight, 12));
  EXPECT_EQ(reports(), Strings{"DmCreateFontSetProc: display 0 not found\n/4"});
  EXPECT_EQ(wire_.frames(), (Strings{"fatal p=1", "reply-error 23 p=1 o=5"}));
  EXPECT_EQ(DmFindObject(DmFindProcess(1), 5), nullptr);
  // A create with one: the record holds what the font really is.
  clear_reports();
  feed(Request(23, 1, 6)
           .integer(DsNobjectType, DsCfontSet)
           .integer(DsNparent, 1)
           .text(DsNfsTypeface, std::string(40, 'T'))
           .integer(DsNfsHeight, 14));
  auto* fs = static_cast<DmFontSetEntry*>(DmFindObjectOfType(DmFindProcess(1), 6, DsCfontSet));
  ASSERT_NE(fs, nullptr);
  ASSERT_NE(fs->font_set, nullptr);
  EXPECT_NE(fs->font_set, font);
  EXPECT_EQ(fs->values.mask, 0x1u | 0x8u);
  EXPECT_LE(std::strlen(fs->values.typeface), 31u);
  EXPECT_TRUE(reports().empty());
  wire_.frames();
}

// What the request's attributes become, read inside a request.
TEST_F(DmLoopTest, FontSetValuesKeepThirtyOneTypefaceCharacters) {
  static DmFontSetValues values{};
  DmRequestTable[33].handler = [](std::int32_t, std::int32_t) {
    values = DmFontSetValues{};
    DmGetFontSetValues(nullptr, &values);
  };
  feed(Request(33, 1, 0)
           .text(DsNfsTypeface, std::string(40, 'a') + "%n")
           .integer(DsNfsWeight, 2)
           .integer(DsNcodeFeature, 7));
  EXPECT_EQ(std::string(values.typeface), std::string(31, 'a'));
  EXPECT_EQ(values.mask, 0x1u | 0x2u | 0x200u);
  EXPECT_EQ(values.weight, 2);
  EXPECT_EQ(values.code_feature, 7);
}

// ---- Graphic contexts ----

TEST_F(DmLoopTest, GraphicContextValues) {
  use_test_object_handlers();
  init_server();
  TsColorTable& colors = TsColorTable::instance();
  auto color_of = [&](std::uint32_t rgb) {
    return std::to_string(static_cast<std::int32_t>(colors.queryColor(colors.allocColor(rgb))));
  };
  // Without a display nothing is made.
  feed(Request(23, 1, 8).integer(DsNobjectType, DsCgc));
  EXPECT_EQ(reports(), Strings{"DmCreateGCObjectProc: display 0 not found\n/4"});
  EXPECT_EQ(DmFindObject(DmFindProcess(1), 8), nullptr);
  wire_.frames();
  clear_reports();
  // The mask selects; line widths from 32000 become 1; an unknown font
  // set is the default one.
  feed(Request(23, 1, 9)
           .integer(DsNobjectType, DsCgc)
           .integer(DsNparent, 1)
           .integer(DsNgcMask, 0x2 | 0x10 | 0x80)
           .integer(DsNgcForeground, 0x102030)
           .integer(DsNgcBackground, 0x405060)
           .integer(DsNgcLineWidth, 40000)
           .integer(DsNgcFontSet, 77));
  auto* gc = static_cast<DmGCEntry*>(DmFindObjectOfType(DmFindProcess(1), 9, DsCgc));
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(gc->values.mask, 0x2u | 0x10u | 0x80u);
  EXPECT_EQ(gc->values.line_width, 1);
  EXPECT_EQ(gc->values.background, DmDefaultGCValues()->background);
  EXPECT_EQ(gc->values.font_set_object, DmDefaultFontSet());
  EXPECT_EQ(DmDefaultFontSet()->use_count, 1) << "linked to its font set";
  feed(Request(25, 1, 9)
           .integer(DsNgcForeground, 0)
           .integer(DsNgcLineWidth, 0)
           .integer(DsNgcFontSet, 0));
  EXPECT_EQ(wire_.frames(),
            Strings{"reply 25 p=1 o=9: 48=146 144=" + color_of(0x102030) + " 147=1 150=0"});
  // A change to another font set moves the link.
  feed(Request(23, 1, 6).integer(DsNobjectType, DsCfontSet).integer(DsNparent, 1));
  feed(Request(24, 1, 9).integer(DsNgcFontSet, 6).integer(DsNgcLineWidth, 3));
  auto* fs = static_cast<DmFontSetEntry*>(DmFindObject(DmFindProcess(1), 6));
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(gc->values.font_set_object, fs);
  EXPECT_EQ(gc->values.font_set, fs->font_set);
  EXPECT_EQ(gc->values.line_width, 3);
  EXPECT_EQ(fs->use_count, 1);
  EXPECT_EQ(DmDefaultFontSet()->use_count, 0);
  // Taking over a graphic part's values needs the graphics window.
  clear_reports();
  feed(Request(24, 1, 9).integer(DsNobject, 44).integer(DsNpart, 1));
  EXPECT_EQ(reports(), Strings{"DmChangeGCObjectProc: object 44 in process 1 not found\n/4"});
  wire_.frames();
  EXPECT_TRUE(TestLoop::work.empty());
}

// A graphic part that draws with the values the test gives it.
class PaintingPart : public TsGPartRec {
 public:
  using TsGPartRec::TsGPartRec;
  void getGCValues(TsGCRec* gc) override {
    gc->edit(kTsGCForeground).foreground = foreground;
    gc->edit(kTsGCLineWidth).lineWidth = 7;
    if (font) gc->edit(kTsGCFontSet).fontSet = font;
  }
  TsPixel foreground = 0;
  TsFontSetRec* font = nullptr;
};
// A change naming a part of a graphics window takes over what the part
// draws with, then the request's own values; the font-set link moves to the
// font set the window links under the part's id.
TEST_F(DmLoopTest, AGraphicContextTakesOverAPartsValues) {
  use_test_object_handlers();
  init_server();
  DmProcessEntry* pe = DmFindProcess(1);
  TsObjectRec* shell =
      tsCreateShell("widget", &tswtest::shellClass, &tswtest::shellClass, nullptr, 0);
  auto* window =
      static_cast<TestGWinRec*>(tsCreateObject("widget", &testGWinClass, shell, nullptr, 0));
  ASSERT_NE(DmCreateObjectRef(pe, 44, DsCgwindow, window, shell, nullptr), nullptr);
  feed({Request(23, 1, 9).integer(DsNobjectType, DsCgc).integer(DsNparent, 1),
        Request(23, 1, 6).integer(DsNobjectType, DsCfontSet).integer(DsNparent, 1)});
  drain();
  auto* gc = static_cast<DmGCEntry*>(DmFindObjectOfType(pe, 9, DsCgc));
  auto* fs = static_cast<DmFontSetEntry*>(DmFindObject(pe, 6));
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(fs, nullptr);
  PaintingPart* part = window->add(new PaintingPart(3, 5));
  part->foreground = 0x123;
  part->font = fs->font_set;
  PaintingPart* other = window->add(new PaintingPart(4, 5));
  other->foreground = 0x456;
  other->font = DmDefaultFontSet()->font_set;
  DmLinkWhereUsed(fs, DmFindObject(pe, 44), 3);
  clear_reports();
  feed(Request(24, 1, 9).integer(DsNobject, 44).integer(DsNpart, 3).integer(DsNgcLineStyle, 1));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  EXPECT_EQ(gc->values.foreground, 0x123u);
  EXPECT_EQ(gc->values.line_width, 7);
  EXPECT_EQ(gc->values.line_style, 1) << "the request's own values come after";
  EXPECT_EQ(gc->values.font_set_object, fs);
  EXPECT_EQ(gc->values.mask & 0x92u, 0x92u);
  EXPECT_EQ(fs->use_count, 2) << "the window's part and the gc";
  EXPECT_EQ(DmDefaultFontSet()->use_count, 0);
  // A part the window links no font set for: the default one.
  feed(Request(24, 1, 9).integer(DsNobject, 44).integer(DsNpart, 4));
  EXPECT_EQ(gc->values.foreground, 0x456u);
  EXPECT_EQ(gc->values.font_set_object, DmDefaultFontSet());
  EXPECT_EQ(fs->use_count, 1);
  // An unknown part and a missing one change nothing.
  feed(Request(24, 1, 9).integer(DsNobject, 44).integer(DsNpart, 5).integer(DsNgcLineWidth, 9));
  feed(Request(24, 1, 9).integer(DsNobject, 44));
  EXPECT_EQ(reports(), (Strings{"DmChangeGCObjectProc: gpart 5 in process 1 not found\n/4",
                                "DmChangeGCObjectProc: gpart 0 in process 1 not found\n/4"}));
  EXPECT_EQ(gc->values.line_width, 7);
  wire_.frames();
}

// The sub-object argument builder: only the attributes of the sub-object's
// list that the request carries and the list allows in the mode reach
// their handlers; the walk stops when the arguments run out.
TEST_F(DmLoopTest, SubObjectArguments) {
  static const std::uint32_t kAccess[] = {dm_access(DsNname, DM_ACC_CSG),
                                          dm_access(DsNattribute, DM_ACC_CSG),
                                          dm_access(DsNreturnValue, DM_ACC_G)};
  static Strings seen;
  static int capacity = 32;
  static int mode = 1;
  static const DmSubObjectProcs procs = {
      nullptr, [](DmProcessEntry* p, DmObjectEntry*, std::int32_t item) {
        TsArg args[32];
        DmReleaseSlot slots[4];
        int n = 0;
        DmObjectEntry* e = DmFindObject(p, item);
        const int used =
            DmProcessSubObjectArgs(mode, p, e, kAccess, 3, args, &n, capacity, slots, 4);
        seen.clear();
        for (int i = 0; i < n; ++i) {
          std::string v = std::strcmp(args[i].name, "label") == 0
                              ? reinterpret_cast<const char*>(args[i].value)
                              : std::to_string(args[i].value);
          seen.push_back(std::string(args[i].name) + "=" + v);
        }
        seen.push_back("slots=" + std::to_string(used));
        DmFreeReleaseSlots(slots, used);
        return 1;
      }};
  DmExtensionRec* x = DmObjectClassTable[DsCspeedBar].extension;
  ASSERT_NE(x, nullptr);
  const DmSubObjectProcs* old = x->sub_objects;
  x->sub_objects = &procs;
  ASSERT_EQ(DmCheckObjectResourceTable(), 1);
  DmProcessEntry* pe = DmFindProcess(1) ? DmFindProcess(1) : nullptr;
  if (!pe) {
    feed(create_process(1, "one"));
    pe = DmFindProcess(1);
  }
  ASSERT_NE(DmCreateObjectRef(pe, 20, DsCspeedBar, nullptr, nullptr, nullptr), nullptr);
  ASSERT_NE(DmCreateObjectRef(pe, 21, DsCmenuButton, nullptr, nullptr, nullptr), nullptr);
  auto item = [](int type) {
    return Request(type, 1, 21)
        .integer(DsNparent, 20)
        .text(DsNname, "Go")
        .integer(DsNattribute, 1)
        .integer(DsNx, 5)             // not in the list
        .integer(DsNreturnValue, 3);  // allowed on get only
  };
  feed(item(29));
  EXPECT_EQ(seen, (Strings{"label=Go", "sensitive=0", "slots=2"}));
  // Out of room: reported, the walk stops.
  capacity = 6;
  feed(item(29));
  EXPECT_EQ(seen, (Strings{"label=Go", "slots=1"}));
  EXPECT_EQ(reports(), Strings{"DmProcessSubObjectArgs: internal error\n/3"});
  // Modes beyond get do nothing.
  capacity = 32;
  mode = 4;
  feed(item(29));
  EXPECT_EQ(seen, Strings{"slots=0"});
  mode = 1;
  x->sub_objects = old;
}

// The graphic-part constants agree with the toolkit's; a row that does not
// fails the start with "internal error\n".
TEST_F(DmLoopTest, GraphicPartConstants) {
  EXPECT_EQ(DmInitAndCheckGpartConvTypeTable(), 1);
  std::vector<DmGpartConvType> rows(DmGpartConvTypeTable, DmGpartConvTypeTable + 32);
  rows[20].toolkit = 7;
  clear_reports();
  traces();
  EXPECT_EQ(DmCheckGpartConvRows(rows.data(), 32), 0);
  EXPECT_EQ(reports(), Strings{"DmInitAndCheckGpartConvTypeTable: internal error\n/3"});
  EXPECT_EQ(traces(), "DmInitAndCheckGpartConvTypeTable: internal error\n");
}

TEST_F(DmLoopTest, GraphicContextsOnAMonochromeDisplay) {
  static MonochromeDevice device;
  TsDisplay::resetInstance();
  TsColorTable::resetInstance();
  tsSetGraphicsDevice(&device);
  use_test_object_handlers();
  init_server();
  const TsDisplayValues& d = TsDisplay::instance().values();
  ASSERT_TRUE(d.monochrome);
  feed(Request(23, 1, 9)
           .integer(DsNobjectType, DsCgc)
           .integer(DsNparent, 1)
           .integer(DsNgcForeground, 0xFFFFFF)
           .integer(DsNgcBackground, 0)
           .integer(DsNgcFillStyle, 11)
           .integer(DsNgcTextStyle, 0x1));
  auto* gc = static_cast<DmGCEntry*>(DmFindObjectOfType(DmFindProcess(1), 9, DsCgc));
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(gc->values.foreground, d.blackPixel);
  EXPECT_EQ(gc->values.background, d.whitePixel);
  EXPECT_EQ(gc->values.fill_style, 11);
  EXPECT_EQ(gc->values.text_style, 0x11);
  feed(Request(24, 1, 9).integer(DsNgcFillStyle, 3));
  EXPECT_EQ(gc->values.fill_style, 11) << "only 11 is taken";
  feed(Request(24, 1, 9).integer(DsNgcFillColor, 0x00FF00));
  EXPECT_EQ(gc->values.fill_color, d.blackPixel);
  EXPECT_EQ(gc->values.fill_style, 0);
  EXPECT_TRUE(reports().empty());
  DmClose();  // the font sets go before the device does
  ASSERT_EQ(DmInit(), 1);
  tsSetGraphicsDevice(nullptr);
  TsDisplay::resetInstance();
  TsColorTable::resetInstance();
}

}  // namespace
}  // namespace dmtest
