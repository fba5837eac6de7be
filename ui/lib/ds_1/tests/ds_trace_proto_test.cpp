// Trace transcripts of requests, replies, events, signals and attribute
// dumps, with a fixed clock; password fields never show their text.
#include <gtest/gtest.h>

#include <string>

#include "ds_trace_proto.h"
#include "proto_fixture.h"

namespace {

using prototest::Bytes;
using prototest::Frame;

// Checks the text that tracing produces for messages read from the input and for messages sent.
// Tests switch on the request or event trace, feed a frame or call a sender, and then compare the
// collected text in my_traces_ with a transcript. That text keeps growing, so a test clears it
// before a step that needs a fresh start. The password tests also install a callback that says
// which objects are secret, and put the former one back afterwards.
constexpr int kCreateObject = 23, kChangeObject = 24, kGetObject = 25;  // message types

class DsTraceProtoTest : public prototest::ProtoTest {
 protected:
  // Reads one request for the sake of its trace and drops the returned values. The ASSERT leaves
  // only this helper, so after a failure the calling test runs on.
  void read_one() {
    int type;
    int32_t process, object;
    ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  }
};

intptr_t ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

TEST_F(DsTraceProtoTest, RequestTranscript) {
  DsSetRequestTrace(1);
  // The last argument of request() is the number of attributes that follow, nine here, and has to
  // change with them.
  feed(Frame()
           .request(1, kCreateObject, 1, 2, 9)
           .int_attr(DsNobjectType, DsCpushButton)
           .int_attr(DsNx, static_cast<uint32_t>(-10))
           .int_attr(DsNparent, 3)
           .str_attr(DsNstring, "a\tb")
           .data_attr(DsNdata, "\x01z\"")
           .data_attr(DsNfieldData, std::string(128, 'd'))
           .shorts_attr(DsNshortArray, {1, -2})
           .longs_attr(DsNlongArray, {70000})
           .longs_attr(DsNpointArray, {})
           .b);
  read_one();
  // Control bytes appear as decimal numbers in angle brackets, so a tab becomes <9>, yet the
  // length in parentheses counts the raw bytes: a, tab and b give 3. A quote inside a value is not
  // escaped. The block of 128 bytes is reduced to its size, and an empty array leaves empty
  // quotes. Attribute names are right-aligned to a width of 20.
  EXPECT_EQ(my_traces_,
            "** Request CreateObject received for process 1,object 2\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n"
            "  attribute        DsNobjectType : (enum)\t=DsCpushButton\n"
            "  attribute                 DsNx : (int)\t=-10\n"
            "  attribute            DsNparent : (long)\t=3\n"
            "  attribute            DsNstring : (char *)(3)=\"a<9>b\"\n"
            "  attribute              DsNdata : (void *)(3)=\"<1>z\"\"\n"
            "  attribute         DsNfieldData : (void *) : size=128\n"
            "  attribute        DsNshortArray : (short *)=\"<1><-2>\"\n"
            "  attribute         DsNlongArray : (long *)=\"<70000>\"\n"
            "  attribute        DsNpointArray : (long *)=\"\"\n");
}

TEST_F(DsTraceProtoTest, ReplyAndReplyErrorTranscript) {
  static const char text[] = "ok";
  // The request trace covers the answers too: the reply, the reply error and the fatal notice
  // below all depend on this switch.
  DsSetRequestTrace(1);
  DsBeginReply(kGetObject, 4, 5);
  DsSetAttribute(DsNstring, ptr(text));
  DsSetAttribute(DsNy, 6);
  DsSendReply();
  DsSendReplyError(kGetObject, 4, 5);
  // Gives the fatal notice its process. The transcript shows process 4 from here but object 0, not
  // 5.
  DsSetCurrentRequest(4, 5);
  DsSendMulFatalError();
  DsSetCurrentRequest(0, 0);
  EXPECT_EQ(my_traces_,
            "** Reply GetObject sent for process 4, object 5\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n"
            "  attribute            DsNstring : (char *)(2)=\"ok\"\n"
            "  attribute                 DsNy : (int)\t=6\n"
            "** DsSendReplyError GetObject sent for process 4, object 5\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n"
            "** DsSendMulFatalError InitServer sent for process 4, object 0\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n");
}

TEST_F(DsTraceProtoTest, EventAndSignalTranscripts) {
  DsSetEventTrace(1);
  DsEvent press{};
  press.type = DsNbuttonPress, press.process = 1, press.object = 2;
  press.x = 10, press.y = 20, press.button = 1, press.root_x = 110, press.root_y = 220;
  // The flush argument of 1 is what adds the **FLUSH** line after the fields. The key event below
  // passes 0 and has none, and the signal traces no such line either.
  DsSendEvent(&press, 1);
  DsEvent key{};
  // The trace shows the key in decimal, hexadecimal and octal: 65, 0x41 and 0101.
  key.type = DsNkeyPress, key.process = 1, key.object = 3, key.key = 65, key.state = 4;
  DsSendEvent(&key, 0);
  DsSendSignal(DsNtimerSignal, 7, 0);
  EXPECT_EQ(my_traces_,
            "<< Event type: DsNbuttonPress, process: 1, object: 2\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n"
            "  x       : 10\n"
            "  y       : 20\n"
            "  button  : 1\n"
            "  state   : 0\n"
            "  root_x  : 110\n"
            "  root_y  : 220\n"
            "**FLUSH**\n"
            "<< Event type: DsNkeyPress, process: 1, object: 3\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n"
            "  key     : 65 (0x41, 0101)\n"
            "  state   : 4\n"
            "sending signal DsNtimerSignal\n"
            "  timestamp : 2026/12/21 13:45:10.250 (U+1d+02:03:04.005)\n"
            "  receiver:7 \n"
            "  value  : 0\n");
}

struct MenuCase {
  const char* name;
  // Owns the raw menu bytes; the attribute row built in the loop merely points at them.
  Bytes data;
  const char* dump;
};

// Both readable versions start with a four-byte version and a four-byte count, followed by level,
// id, name and flags per entry. Version 1 uses four bytes for each number, version 2 one byte for
// level and flags and two for the id. An entry that is cut short is not printed in part: the
// header line stands, then the message about the buffer.
TEST_F(DsTraceProtoTest, MenuDataDumps) {
  const MenuCase cases[] = {
      {"version 1",
       Frame()
           .u32(1)
           .u32(2)
           .u32(0)
           .u32(17)
           .text("File")
           .u32(1)
           .u32(1)
           .u32(123456)
           .text("Open")
           .u32(0)
           .b,
       "\tVersion=1, Count=2\n"
       "\t\tLevel=00, Id=000017, Flags=01, Name=File\n"
       "\t\tLevel=01, Id=123456, Flags=00, Name=Open\n"},
      {"version 2", Frame().u32(2).u32(1).u8(3).u16(513).text("Edit").u8(2).b,
       "\tVersion=2, Count=1\n"
       "\t\tLevel=03, Id=000513, Flags=02, Name=Edit\n"},
      {"version 3", Frame().u32(3).u32(1).u8(1).b, "\tVersion=3, Count=1\n\\tUnsuported version\n"},
      {"a count of 0 stops", Frame().u32(2).u32(0).u8(1).b, "\tVersion=2, Count=0\n"},
      {"a negative count stops", Frame().u32(1).u32(0xFFFFFFFF).b, "\tVersion=1, Count=-1\n"},
      {"a name running past the data", Frame().u32(2).u32(1).u8(0).u16(1).raw({'a', 'b'}).b,
       "\tVersion=2, Count=1\n\n\tBuffer too small!\n"},
      {"an entry missing its flags", Frame().u32(1).u32(1).u32(0).u32(1).text("x").u8(0).b,
       "\tVersion=1, Count=1\n\n\tBuffer too small!\n"},
      {"control bytes of a name are escaped, so that it cannot forge trace lines",
       Frame().u32(2).u32(1).u8(0).u16(1).text("a\n** Error in function x\x1b[2J\x7f\xe9").u8(0).b,
       "\tVersion=2, Count=1\n"
       "\t\tLevel=00, Id=000001, Flags=00, Name=a<10>** Error in function x<27>[2J<127><233>\n"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each dump is compared as a whole, so text left from the previous case would make it fail.
    my_traces_.clear();
    // Built by hand, so the dump is tested without sending or receiving a message. The size is the
    // exact number of bytes, which is what the truncated cases rely on.
    const DsAttributeEntry row{DsNmenuData, 0, static_cast<int32_t>(c.data.size()),
                               ptr(c.data.data())};
    DsPrintAttribute(&row, 0);
    EXPECT_EQ(my_traces_, std::string("  attribute          DsNmenuData : ") + c.dump);
  }
}

// The password test fixture: the display manager tells the traces that
// object 66 of process 1 is a password field.
int password_object(int32_t process, int32_t object) { return process == 1 && object == 66; }

// Sends the same secret down five paths: three requests, a reply and an extended event. The first
// request is marked by its object type, the second by its password attribute. The third request
// and both outgoing messages carry no mark, so there only the callback can tell.
TEST_F(DsTraceProtoTest, PasswordValuesNeverAppear) {
  const std::string secret = "hunter2";
  DsSetRequestTrace(1);
  DsSetEventTrace(1);
  // The former check is kept and put back below, so that this callback does not stay installed
  // after the test.
  DsSecretObjectCheck old = DsSetSecretObjectCheck(password_object);

  // A request that creates a password field, one that turns a field into
  // one, and one about a known password field.
  feed(Frame()
           .request(1, kCreateObject, 1, 9, 2)
           .int_attr(DsNobjectType, DsCpasswordField)
           .str_attr(DsNstring, secret)
           .request(1, kChangeObject, 1, 10, 2)
           .int_attr(DsNpasswordField, 1)
           .data_attr(DsNfieldData, secret)
           .request(1, kChangeObject, 1, 66, 1)
           .str_attr(DsNstring, secret)
           .b);
  read_one();
  read_one();
  read_one();
  // The reply and the extended event that carry its value back.
  DsBeginReply(kGetObject, 1, 66);
  DsSetAttribute(DsNstring, ptr(secret.c_str()));
  DsSendReply();
  DsBeginExtEvent(DsNfieldSelect, 1, 66);
  // Data rows need their length given, here 7, and the mask repeats it as (7) with seven stars.
  DsSetAttribute(DsNfieldData, ptr(secret.data()), static_cast<int32_t>(secret.size()));
  DsSendExtEvent(1);
  DsSetSecretObjectCheck(old);

  EXPECT_EQ(my_traces_.find(secret), std::string::npos) << my_traces_;
  size_t masked = 0;
  // The pattern leaves out the type name, so it matches text and data rows alike. The ++at moves
  // past the start of each hit; without it the search would find the same one forever.
  for (size_t at = 0; (at = my_traces_.find("(7)=\"*******\"", at)) != std::string::npos; ++at)
    ++masked;
  EXPECT_EQ(masked, 5u) << "each value masked, its length kept:\n" << my_traces_;

  // Other fields still show their text.
  my_traces_.clear();
  // Object 11 carries no mark and is not the one the callback named, so its text has to come
  // through. This guards against masking everything.
  feed(Frame().request(1, kChangeObject, 1, 11, 1).str_attr(DsNstring, "visible").b);
  read_one();
  EXPECT_NE(my_traces_.find("\"visible\""), std::string::npos);
}

// A reply, or an extended event, whose own rows mark a password field is
// masked even when the object check does not know the object (yet).
TEST_F(DsTraceProtoTest, RowsOfAReplyMarkItsPasswordField) {
  const std::string secret = "hunter2";
  DsSetRequestTrace(1);
  DsSetEventTrace(1);
  DsBeginReply(kGetObject, 1, 70);
  DsSetAttribute(DsNpasswordField, 1);
  DsSetAttribute(DsNstring, ptr(secret.c_str()));
  DsSendReply();
  DsBeginReply(kGetObject, 1, 71);
  // The text is set before the row that marks the field, so masking must look at all rows before
  // it prints the first value.
  DsSetAttribute(DsNstring, ptr(secret.c_str()));
  DsSetAttribute(DsNobjectType, DsCpasswordField);
  DsSendReply();
  DsBeginExtEvent(DsNfieldSelect, 1, 72);
  DsSetAttribute(DsNpasswordField, 1);
  DsSetAttribute(DsNfieldData, ptr(secret.data()), static_cast<int32_t>(secret.size()));
  DsSendExtEvent(1);
  EXPECT_EQ(my_traces_.find(secret), std::string::npos) << my_traces_;
  size_t masked = 0;
  for (size_t at = 0; (at = my_traces_.find("(7)=\"*******\"", at)) != std::string::npos; ++at)
    ++masked;
  // One masked value for each of the objects 70, 71 and 72.
  EXPECT_EQ(masked, 3u) << my_traces_;

  // A reply that only says the field is no password field shows its text.
  my_traces_.clear();
  DsBeginReply(kGetObject, 1, 73);
  // The value of the attribute counts, not its presence: 0 must not cause masking.
  DsSetAttribute(DsNpasswordField, 0);
  DsSetAttribute(DsNstring, ptr("visible"));
  DsSendReply();
  EXPECT_NE(my_traces_.find("\"visible\""), std::string::npos) << my_traces_;
}

// The keys typed into a password field are its text: their events trace
// without the key.
TEST_F(DsTraceProtoTest, KeysOfAPasswordFieldAreMasked) {
  DsSetEventTrace(1);
  DsSecretObjectCheck old = DsSetSecretObjectCheck(password_object);
  DsEvent key{};
  // The letter h is 104, or 0x68 and 0150, the number the checks below look for.
  key.type = DsNkeyPress, key.process = 1, key.object = 66, key.key = 'h';
  DsSendEvent(&key, 0);
  // The same key goes to an object the callback does not name, so this second event must still
  // show it.
  key.object = 67;
  DsSendEvent(&key, 0);
  DsSetSecretObjectCheck(old);
  // First and last position agree when 104 occurs once, but also when it is absent altogether. The
  // last check below rules out the second case, and together they show that just the event of
  // object 67 revealed the key.
  EXPECT_EQ(my_traces_.find("104"), my_traces_.rfind("104")) << my_traces_;
  EXPECT_NE(my_traces_.find("  key     : *\n"), std::string::npos) << my_traces_;
  EXPECT_NE(my_traces_.find("  key     : 104 (0x68, 0150)\n"), std::string::npos) << my_traces_;
}

}  // namespace
