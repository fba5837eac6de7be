// The client's codec against the fake shell's: each side decodes what the
// other encodes, over a table of frames. The shell's codec is run through
// its command line (one frame a line, JSON one way and hex the other).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "proto_fixture.h"
#include "qortest.h"

namespace {

using prototest::Bytes;

// Runs the shell's codec command ARGS over LINES; its output lines.
std::vector<std::string> peer(const std::string& args, const std::vector<std::string>& lines) {
  qortest::TempDir dir;
  // The command's input and output go through files in a directory of this call's own, so the
  // child process needs only shell redirection.
  const auto in = dir.path() / "in.txt", out = dir.path() / "out.txt";
  {
    // The inner scope closes the stream, which writes its buffer out, before the command opens the
    // same file; without it the shell could read a cut or empty input.
    std::ofstream f(in);
    for (const std::string& l : lines) f << l << "\n";
  }
  // The paths are quoted, so a space in them does no harm. ARGS stays unquoted on purpose: "decode
  // --old-server" has to reach the script as two arguments.
  const std::string command = std::string("\"") + QOR_PYTHON + "\" \"" + QOR_PEER_DIR +
                              "/dspeer.py\" " + args + " < \"" + in.string() + "\" > \"" +
                              out.string() + "\"";
  const int status = std::system(command.c_str());
  // ASSERT_EQ works only in functions returning void, so a failed command is recorded here and the
  // run goes on; callers check the number of returned lines before they index into them.
  EXPECT_EQ(status, 0) << command;
  std::vector<std::string> result;
  std::ifstream f(out);
  for (std::string l; std::getline(f, l);) result.push_back(l);
  return result;
}

// Two lower-case digits a byte, high half first: 0xE9 gives digits[14] and digits[9], "e9". The
// case matters where the result is compared with literal text such as "9aea0007".
std::string lower_hex(const Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) s += digits[c >> 4], s += digits[c & 15];
  return s;
}

Bytes from_hex(const std::string& h) {
  Bytes b;
  // The bound i + 1 stops before an incomplete pair, so a single trailing digit is ignored and an
  // empty string gives no bytes.
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

// DsSetAttribute takes numbers and addresses through the same integer parameter; this is the cast
// for the addresses.
intptr_t ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// One row of a table: what the client sends and the exact JSON line expected for it. A plain
// function pointer is enough because the senders capture nothing, and nothing is sent until a test
// calls it.
struct ClientFrame {
  void (*send)();
  const char* json;  // the shell's decoding
};

const char kText[] = "abc", kAccent[] = "caf\xE9";
// The zero byte shows that the value goes by its given length and not by a terminator. '\xFF' is a
// char literal because a plain 0xFF in braces would be a narrowing error where char is signed.
const char kData[] = {1, 0, '\xFF'};
const int16_t kShorts[] = {1, -2};
// 70000 does not fit in 16 bits, so a long array sent with short elements would come back changed.
const int32_t kLongs[] = {-1, 70000};

// Fills the fields of all event types at once; the type decides which of them reach the wire.
// Pairs such as column and row (3 and 5) or width and height (640 and 480) differ, so a swap shows
// in the JSON, and the negative y and value check the sign.
DsEvent event(int type) {
  DsEvent e{};
  e.type = type, e.process = 1, e.object = 2;
  e.x = 10, e.y = -20, e.button = 1, e.state = 4, e.root_x = 110, e.root_y = 220, e.key = 65;
  e.column = 3, e.row = 5, e.columns = 80, e.rows = 24, e.width = 640, e.height = 480;
  e.action = 2, e.value = -7, e.control = 1, e.item_id = 9, e.selCount = 2, e.reason = 3;
  e.event = 11, e.size = 12, e.status = 13, e.subobj = 14, e.returnVal = 15, e.exitcode = 16;
  e.left = 17, e.top = 18, e.right = 19, e.bottom = 20, e.selMark = 21;
  return e;
}

// A macro rather than a function with a parameter: the type is written into the lambda's body, so
// the lambda captures nothing and still converts to the pointer in ClientFrame.
#define SEND_EVENT(type)           \
  [] {                             \
    const DsEvent e = event(type); \
    DsSendEvent(&e, 1);            \
  }

const ClientFrame kClientFrames[] = {
    {[] { DsBeginReply(23, 1, 2), DsSendReply(); },
     R"({"kind":3,"type":23,"process":1,"object":2,"attrs":[]})"},
    {[] {
       // A null string is expected back as "", and the negative object id keeps its sign. The
       // length argument counts bytes for data (3 gives 0100ff) but elements for arrays (2 gives
       // [1,-2]).
       DsBeginReply(25, 7, -8);
       DsSetAttribute(DsNx, -3), DsSetAttribute(DsNparent, 7);
       DsSetAttribute(DsNstring, ptr(kText)), DsSetAttribute(DsNtitle, 0);
       DsSetAttribute(DsNname, ptr(kAccent));
       DsSetAttribute(DsNdata, ptr(kData), 3), DsSetAttribute(DsNshortArray, ptr(kShorts), 2);
       DsSetAttribute(DsNlongArray, ptr(kLongs), 2), DsSetAttribute(DsNpointArray, ptr(kLongs), 2);
       DsSendReply();
     },
     R"({"kind":3,"type":25,"process":7,"object":-8,"attrs":[[3,-3],[7,7],[11,"abc"],[15,""],)"
     R"([14,"caf\u00e9"],[33,"0100ff"],[42,[1,-2]],[47,[-1,70000]],[40,[-1,70000]]]})"},
    {[] { DsSendReplyError(25, 3, 4); }, R"({"kind":5,"type":25,"process":3,"object":4})"},
    {[] { DsSetCurrentRequest(9, 1), DsSendMulFatalError(), DsSetCurrentRequest(0, 0); },
     R"({"kind":8,"process":9,"object":0})"},
    {[] { DsSendSignal(DsNtimerSignal, 5, -1); }, R"({"kind":6,"type":8,"process":5,"value":-1})"},
    {[] { DsSendSynchronise(); }, R"({"kind":7})"},
    {[] {
       // Field data is binary to the shell, so the three letters come back as the hex 616263 and
       // not as "abc"; the length 3 leaves out the terminator.
       DsBeginExtEvent(DsNfieldSelect, 1, 2);
       DsSetAttribute(DsNfieldData, ptr(kText), 3);
       DsSendExtEvent(1);
     },
     R"({"kind":10,"type":8,"process":1,"object":2,"attrs":[[327,"616263"]]})"},
    {SEND_EVENT(DsNbuttonPress),
     R"({"kind":4,"type":1,"process":1,"object":2,"fields":{"x":10,"y":-20,"button":1,"state":4,"root_x":110,"root_y":220}})"},
    {SEND_EVENT(DsNmotionNotify),
     R"({"kind":4,"type":3,"process":1,"object":2,"fields":{"x":10,"y":-20,"state":4,"root_x":110,"root_y":220}})"},
    {SEND_EVENT(DsNkeyPress),
     R"({"kind":4,"type":4,"process":1,"object":2,"fields":{"key":65,"state":4}})"},
    {SEND_EVENT(DsNmoveWindow),
     R"({"kind":4,"type":5,"process":1,"object":2,"fields":{"column":3,"row":5,"x":10,"y":-20}})"},
    {SEND_EVENT(DsNresizeWindow),
     R"({"kind":4,"type":6,"process":1,"object":2,"fields":{"columns":80,"rows":24,"width":640,"height":480}})"},
    {SEND_EVENT(DsNmenuSelect),
     R"({"kind":4,"type":7,"process":1,"object":2,"fields":{"button":1}})"},
    {SEND_EVENT(DsNscrollbarSelect),
     R"({"kind":4,"type":9,"process":1,"object":2,"fields":{"action":2,"value":-7}})"},
    {SEND_EVENT(DsNleaveNotify),
     R"({"kind":4,"type":11,"process":1,"object":2,"fields":{"x":10,"y":-20,"root_x":110,"root_y":220}})"},
    {SEND_EVENT(DsNtimerEvent), R"({"kind":4,"type":16,"process":1,"object":2,"fields":{}})"},
    {SEND_EVENT(DsNbuttonSelect),
     R"({"kind":4,"type":17,"process":1,"object":2,"fields":{"button":1,"state":4,"control":1}})"},
    {SEND_EVENT(DsNchangeFocus),
     R"({"kind":4,"type":20,"process":1,"object":2,"fields":{"key":65}})"},
    {SEND_EVENT(DsNlistBoxSelect),
     R"({"kind":4,"type":23,"process":1,"object":2,"fields":{"item_id":9,"selCount":2,"reason":3}})"},
    {SEND_EVENT(DsNoleEvent),
     R"({"kind":4,"type":27,"process":1,"object":2,"fields":{"event":11,"size":12,"status":13,"subobject":14}})"},
    {SEND_EVENT(DsNtermination),
     R"({"kind":4,"type":28,"process":1,"object":2,"fields":{"reason":3,"exitcode":16}})"},
    {SEND_EVENT(DsNgridEvent),
     R"({"kind":4,"type":29,"process":1,"object":2,"fields":{"row":5,"column":3,"width":640,"height":480,"left":17,"top":18,"right":19,"bottom":20,"selMark":21,"reason":3}})"},
    {SEND_EVENT(DsNhelpEvent),
     R"({"kind":4,"type":32,"process":1,"object":2,"fields":{"returnVal":15,"row":5,"column":3,"reason":3}})"},
};

// The layouts that change for an old server.
const ClientFrame kOldServerFrames[] = {
    {SEND_EVENT(DsNtabSelect),
     R"({"kind":4,"type":31,"process":1,"object":2,"fields":{"button":1,"state":4}})"},
    {SEND_EVENT(DsNarmButton),
     R"({"kind":4,"type":25,"process":1,"object":2,"fields":{"button":1,"state":4}})"},
};

class DsPeerTest : public prototest::ProtoTest {
 protected:
  // Sends each frame into an emptied output, collects the bytes as one hex line, and decodes all
  // lines in a single run of the script. Line i of the result belongs to frame i.
  void client_to_shell(const ClientFrame* frames, size_t n, const std::string& args) {
    std::vector<std::string> lines, expected;
    for (size_t i = 0; i < n; ++i) {
      clear_output();
      frames[i].send();
      lines.push_back(lower_hex(written()));
      expected.push_back(frames[i].json);
    }
    const std::vector<std::string> decoded = peer(args, lines);
    // The loop below indexes DECODED by frame number, so a short output must end the helper here.
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(decoded[i], expected[i]) << lines[i];
  }
};

TEST_F(DsPeerTest, ShellDecodesWhatTheClientSends) {
  client_to_shell(kClientFrames, std::size(kClientFrames), "decode");
  EXPECT_TRUE(my_reports_.empty());
  // Both sides must change layout together: the client through this setting, the shell through its
  // option. The frames of the first table are therefore sent before it.
  DsSetOldServer(1);
  client_to_shell(kOldServerFrames, std::size(kOldServerFrames), "decode --old-server");
}

// EXPECT reads as type, process, object and count, then id:value rows: "24 1 2 2: 33:<> 4:4" is a
// request of type 24 with two attributes, id 33 with empty data and id 4 with value 4. A trailing
// + marks an allocated value, and "-" stands for no request.
struct ShellFrame {
  const char* json;    // what the shell encodes
  const char* expect;  // the client's reading (see read_all)
  std::vector<std::string> reports;
};

TEST_F(DsPeerTest, ClientDecodesWhatTheShellSends) {
  // 34 attributes against a table of 32 rows. The string is a named local because ShellFrame keeps
  // only a pointer to its text.
  const std::string over32 = [] {
    std::string attrs;
    for (int i = 0; i < 34; ++i)
      attrs += std::string(i ? "," : "") + "[\"DsNx\"," + std::to_string(i) + "]";
    return R"({"kind":"request","type":"ChangeObject","process":1,"object":2,"attrs":[)" + attrs +
           "]}";
  }();
  std::string rows32;
  for (int i = 0; i < 32; ++i) rows32 += " 3:" + std::to_string(i);
  const std::string over32_expect = "24 1 2 32:" + rows32 + "\n";
  // All 34 attributes have the same id, so of the 32 stored rows each but the first is a
  // duplicate: 31 reports. The two that find no row give a single DS_INTERR together.
  std::vector<std::string> over32_reports(31, "DS_DUPLICATEATTR/4@DsReadAttribute");
  over32_reports.push_back("DS_INTERR/3@DsNextRequest");

  // Some rows announce a count that does not match their value. -5 counts as 0, and the next
  // attribute is still read. 1073741825 elements of 4 bytes are 2^32 + 4 bytes, which would wrap
  // to 4 in 32 bits, so the value must be refused. The raw bytes 0190 are the id 400, which is
  // unknown and carries no value.
  const std::vector<ShellFrame> frames = {
      {R"({"kind":"request","type":"CreateObject","process":1,"object":2,"attrs":[["DsNobjectType",12],["DsNx",-10],["DsNparent",3],["DsNstring","a\tb\u00e9"],["DsNdata","01ff"],["DsNshortArray",[1,-2]],["DsNlongArray",[70000]],["DsNpointArray",[1,2]]]})",
       "23 1 2 8: 67:12 3:-10 7:3 11:\"a\tb\xE9\" 33:<01 FF> 42:{1,-2}+ 47:{70000}+ 40:{1,2}+\n",
       {}},
      {R"({"kind":"request_noattr","type":"GetServer","process":1,"object":0,"count":3})",
       "12 1 0 3:\n",
       {}},
      {R"({"kind":"request","type":"ChangeObject","process":1,"object":2,"prefix":"009a11","attrs":[["DsNdata","",{"count":-5}],["DsNy",4]]})",
       "24 1 2 2: 33:<> 4:4\n",
       {}},
      {R"({"kind":"request","type":"ChangeObject","process":1,"object":2,"attrs":[["raw","0190"],["DsNx",5]]})",
       "24 1 2 2: 3:5\n",
       {"DS_UNKNOWNATTR/4@DsReadAttribute"}},
      {over32.c_str(), over32_expect.c_str(), over32_reports},
      {R"({"kind":"request","type":"ChangeObject","process":1,"object":2,"attrs":[["DsNlongArray",[1],{"count":1073741825}]]})",
       "-\n",
       {"DS_CANNOTALLOC/4@DsReadAttribute"}},
      {R"({"kind":"sync"})", "-\n", {}},
  };
  std::vector<std::string> lines;
  for (const ShellFrame& f : frames) lines.push_back(f.json);
  const std::vector<std::string> encoded = peer("encode", lines);
  ASSERT_EQ(encoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i].json);
    // Reports and output are emptied for each frame, so that what one frame causes is not counted
    // for the next.
    my_reports_.clear();
    clear_output();
    // The next frame is a marker the reader must find after this one.
    Bytes input = from_hex(encoded[i]);
    feed(input);
    std::vector<std::string> reports;
    EXPECT_EQ(read_all(&reports), frames[i].expect);
    EXPECT_EQ(reports, frames[i].reports);
    // A synchronise frame yields no request but is answered at once: the marker 9AEA followed by
    // kind 7.
    if (std::string(frames[i].json).find("sync") != std::string::npos)
      EXPECT_EQ(lower_hex(flushed()), "9aea0007");
  }
}

// A request the shell encodes, sent as the bytes of a data value above the
// cap, is never read as a request of its own.
TEST_F(DsPeerTest, ARequestInsideARefusedValueIsNotTaken) {
  const std::vector<std::string> inner = peer(
      "encode",
      {R"({"kind":"request","type":"CreateObject","process":7,"object":7,"attrs":[["DsNx",666]]})"});
  ASSERT_EQ(inner.size(), 1u);
  // The encoded request is 24 bytes long, so the doubled value has 48, well above the cap of 16
  // set below. Each copy starts with a genuine marker that a reader searching inside the value
  // would find.
  std::string twice = inner[0];
  twice += inner[0];
  const std::vector<std::string> outer = peer(
      "encode",
      {R"({"kind":"request","type":"ChangeObject","process":1,"object":2,"attrs":[["DsNdata",")" +
           twice + R"("],["DsNy",4]]})",
       R"({"kind":"request_noattr","type":"GetServer","process":1,"object":0,"count":0})"});
  ASSERT_EQ(outer.size(), 2u);
  const long old = DsSetMaxValueSize(16);
  Bytes input = from_hex(outer[0]);
  const Bytes next = from_hex(outer[1]);
  // Both frames arrive as one input, so the second is found only if the refused value is skipped
  // by exactly its announced length and the DsNy after it is read as well.
  input.insert(input.end(), next.begin(), next.end());
  feed(input);
  std::vector<std::string> reports;
  // The frame with the refused value is given up as a whole, hence "-"; the next result is the
  // GetServer request, with no trace of type 23 or process 7.
  EXPECT_EQ(read_all(&reports), "-\n12 1 0 0:\n");
  EXPECT_EQ(reports, std::vector<std::string>{"DS_CANNOTALLOC/4@DsReadAttribute"});
  // The cap is a setting outside the fixture object, so the earlier value is put back for the
  // tests that follow.
  DsSetMaxValueSize(old);
}

}  // namespace
