// The senders: exact bytes of every frame kind and event layout, when each
// frame is flushed, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "proto_fixture.h"

namespace {

using prototest::Bytes;
using prototest::Frame;
using prototest::hex;

// Pins down the bytes the Ds senders put on the output stream. A message is begun, given
// attributes row by row and then sent, while a plain event is sent straight from a filled DsEvent.
// The tests compare the hex dump of what was written or flushed with a hand-made frame. Output and
// reports pile up in the shared fixture, so tests with several steps clear them in between. The
// message type constants show up in the frames as 00 17 and 00 19.
constexpr int kCreateObject = 23, kGetObject = 25;  // message types

class DsSendTest : public prototest::ProtoTest {};

intptr_t ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// The 18 bytes are marker 2, frame kind 2, message type 2, process 4, object 4 and row count 4.
// The count is written even when there are no rows.
TEST_F(DsSendTest, EmptyReplyIs18BytesAndWaitsForTheFlush) {
  DsBeginReply(kCreateObject, 1, 2);
  ASSERT_EQ(DsSendReply(), 1);
  EXPECT_TRUE(flushed().empty()) << "a reply leaves with the next flush";
  EXPECT_EQ(hex(written()), "9A EA 00 03 00 17 00 00 00 01 00 00 00 02 00 00 00 00");
  EXPECT_EQ(written().size(), 18u);
}

// Rows go out in the order they were set, each as a two-byte attribute id followed by a value
// whose layout depends on the data type.
TEST_F(DsSendTest, ReplyAttributesByDataType) {
  static const char abc[] = "abc";
  static const char data[] = {1, 0, 2};
  static const int16_t shorts[] = {1, -2};
  static const int32_t longs[] = {0x01020304, -1};
  DsBeginReply(kGetObject, 7, 8);
  DsSetAttribute(DsNstring, ptr(abc));
  DsSetAttribute(DsNtitle, 0);  // a null text is a single NUL
  DsSetAttribute(DsNx, -3);
  DsSetAttribute(DsNdata, ptr(data), 3);
  DsSetAttribute(DsNshortArray, ptr(shorts), 2);
  DsSetAttribute(DsNlongArray, ptr(longs), 2);
  // The array behind the pointer holds two values, but with count -4 none of them is written: the
  // row is just its id and a zero count.
  DsSetAttribute(DsNpointArray, ptr(longs), -4);  // a negative count is written as 0
  ASSERT_EQ(DsSendReply(), 1);
  Frame f;
  // The two 7s differ in meaning: the first is the process, the last is the number of rows set
  // above. Adding a row to this test means raising the last one.
  f.marker().u16(3).u16(kGetObject).u32(7).u32(8).u32(7);
  // Text carries no length and ends at its NUL, while data and arrays are preceded by a four-byte
  // count. That is how the zero byte inside the data row survives.
  f.u16(DsNstring).raw({0x61, 0x62, 0x63, 0x00});
  f.u16(DsNtitle).u8(0);
  f.u16(DsNx).u32(0xFFFFFFFD);
  f.u16(DsNdata).u32(3).raw({1, 0, 2});
  f.u16(DsNshortArray).u32(2).u16(1).u16(0xFFFE);
  f.u16(DsNlongArray).u32(2).u32(0x01020304).u32(0xFFFFFFFF);
  f.u16(DsNpointArray).u32(0);
  EXPECT_EQ(hex(written()), hex(f.b));
  EXPECT_TRUE(my_reports_.empty());
}

// After marker and kind come type 2, process 4 and object 4, then x 2, y 2, button 4, state 4,
// root_x 2 and root_y 2, which makes 26. The last two values, 110 and 220, appear as 6E and DC.
TEST_F(DsSendTest, ButtonPressIs26BytesAfterMarkerAndKind) {
  DsEvent e{};
  e.type = DsNbuttonPress, e.process = 1, e.object = 2;
  e.x = 10, e.y = 20, e.button = 1, e.state = 0, e.root_x = 110, e.root_y = 220;
  ASSERT_EQ(DsSendEvent(&e, 1), 1);
  EXPECT_EQ(hex(flushed()),
            "9A EA 00 04 00 01 00 00 00 01 00 00 00 02 00 0A 00 14 00 00 00 01 00 00 00 00 00 "
            "6E 00 DC");
  EXPECT_EQ(flushed().size(), 4u + 26u);
}

// Every field gets a value of its own, so that the bytes show which fields
// a layout writes, in which order and how wide.
DsEvent numbered(int type) {
  // The values stay below 256, so each field shows as one nonzero byte after its leading zeros.
  // For a key press, 00 00 00 07 00 04 therefore reads as a four-byte key and then a two-byte
  // state.
  DsEvent e{};
  e.type = type, e.process = 0x11, e.object = 0x22;
  e.x = 1, e.y = 2, e.button = 3, e.state = 4, e.root_x = 5, e.root_y = 6, e.key = 7;
  e.column = 8, e.row = 9, e.columns = 10, e.rows = 11, e.width = 12, e.height = 13;
  e.action = 14, e.value = 15, e.control = 16, e.item_id = 17, e.selCount = 18, e.reason = 19;
  e.event = 20, e.size = 21, e.status = 22, e.subobj = 23, e.returnVal = 24, e.exitcode = 25;
  e.left = 26, e.top = 27, e.right = 28, e.bottom = 29, e.selMark = 30;
  return e;
}

struct EventCase {
  int type;
  // Passed to DsSetOldServer before the send, because some layouts depend on it: a menu select
  // gains the state (00 04), while a button select loses the control (00 10).
  int old_server;
  // Empty when the event consists of the header alone.
  const char* body;  // the bytes after type, process and object
};

// The width of a field belongs to the event type, not to the field: button takes four bytes in a
// button release but two in a menu select. The order varies as well: the help event writes row
// before column, the move event column before row.
const EventCase kEventCases[] = {
    {DsNbuttonRelease, 0, "00 01 00 02 00 00 00 03 00 00 00 04 00 05 00 06"},
    {DsNbuttonDPress, 0, "00 01 00 02 00 00 00 03 00 00 00 04 00 05 00 06"},
    {DsNmotionNotify, 0, "00 01 00 02 00 00 00 04 00 05 00 06"},
    {DsNkeyPress, 0, "00 00 00 07 00 04"},
    {DsNmoveWindow, 0, "00 08 00 09 00 01 00 02"},
    {DsNresizeWindow, 0, "00 0A 00 0B 00 0C 00 0D"},
    {DsNmenuSelect, 0, "00 03"},
    {DsNmenuSelect, 1, "00 03 00 04"},
    {DsNtabSelect, 0, "00 03"},
    {DsNtabSelect, 1, "00 03 00 04"},
    {DsNfieldSelect, 0, ""},
    {DsNscrollbarSelect, 0, "00 0E 00 00 00 0F"},
    {DsNsliderSelect, 0, "00 0E 00 00 00 0F"},
    {DsNenterNotify, 0, "00 01 00 02 00 05 00 06"},
    {DsNleaveNotify, 0, "00 01 00 02 00 05 00 06"},
    {DsNsetFocus, 0, ""},
    {DsNtimerEvent, 0, ""},
    {DsNbuttonSelect, 0, "00 03 00 04 00 10"},
    {DsNbuttonSelect, 1, "00 03 00 04"},
    {DsNarmButton, 0, "00 03 00 04 00 10"},
    {DsNdisarmButton, 1, "00 03 00 04"},
    {DsNchangeFocus, 0, "00 00 00 07"},
    {DsNlistBoxSelect, 0, "00 00 00 11 00 00 00 12 00 13"},
    {DsNtreeSelect, 0, "00 00 00 11 00 00 00 12 00 13"},
    {DsNoleEvent, 0, "00 00 00 14 00 00 00 15 00 00 00 16 00 00 00 17"},
    {DsNhelpEvent, 0, "00 00 00 18 00 00 00 09 00 00 00 08 00 00 00 13"},
    {DsNtermination, 0, "00 00 00 13 00 00 00 19"},
    {DsNgridEvent, 0,
     "00 00 00 09 00 00 00 08 00 00 00 0C 00 00 00 0D 00 00 00 1A 00 00 00 1B 00 00 00 1C 00 00 "
     "00 1D 00 1E 00 13"},
    {DsNDLLEvent, 0, ""},
};

TEST_F(DsSendTest, EventLayoutsPerType) {
  for (const EventCase& c : kEventCases) {
    SCOPED_TRACE(testing::Message() << "event " << c.type << " old " << c.old_server);
    // flushed() must hold this case's frame alone, or the comparison below would also see the
    // earlier ones.
    clear_output();
    DsSetOldServer(c.old_server);
    const DsEvent e = numbered(c.type);
    ASSERT_EQ(DsSendEvent(&e, 1), 1);
    char head[64];
    // %02X fills only the low byte of the two-byte type, so this head fits types up to 255. It
    // comes to 41 characters plus the NUL, well inside the buffer.
    std::snprintf(head, sizeof head, "9A EA 00 04 00 %02X 00 00 00 11 00 00 00 22", c.type);
    // The separating space is added only when a body follows; otherwise the expected text would
    // end in a blank that the dump does not have.
    EXPECT_EQ(hex(flushed()), std::string(head) + (*c.body ? " " : "") + c.body);
  }
  EXPECT_TRUE(my_reports_.empty());
}

// The 14 bytes are marker 2, kind 2, type 2, process 4 and object 4. A type without a layout still
// sends these, and it leaves exactly one report.
TEST_F(DsSendTest, UnknownEventTypeWritesOnlyTheHeader) {
  for (int type : {13, 15, 18, 19, 22, 24, 34, 37}) {
    clear_output();
    my_reports_.clear();
    const DsEvent e = numbered(type);
    DsSendEvent(&e, 1);
    EXPECT_EQ(flushed().size(), 14u) << type;
    // Must be an ASSERT, since the next lines index the first report.
    ASSERT_EQ(my_reports_.size(), 1u) << type;
    EXPECT_EQ(my_reports_[0].keyword, "DS_UNKNOWNEVENT");
    EXPECT_EQ(my_reports_[0].function, "DsSendEvent");
  }
}

TEST_F(DsSendTest, SignalsReplyErrorsFatalNoticeAndSynchroniseFlushAtOnce) {
  ASSERT_EQ(DsSendSignal(DsNtimerSignal, 5, 0), 1);
  EXPECT_EQ(hex(flushed()), "9A EA 00 06 00 08 00 00 00 05 00 00 00 00");
  clear_output();
  ASSERT_EQ(DsSendReplyError(kGetObject, 3, 4), 1);
  EXPECT_EQ(hex(flushed()), "9A EA 00 05 00 19 00 00 00 03 00 00 00 04 00 00 00 00");
  clear_output();
  // DsSendMulFatalError takes no arguments: it gets process 9 from the current request. Object 99
  // is not written; the last four bytes are zero.
  DsSetCurrentRequest(9, 99);
  ASSERT_EQ(DsSendMulFatalError(), 1);
  EXPECT_EQ(hex(flushed()), "9A EA 00 08 00 00 00 09 00 00 00 00");
  DsSetCurrentRequest(0, 0);
  clear_output();
  ASSERT_EQ(DsSendSynchronise(), 1);
  EXPECT_EQ(hex(flushed()), "9A EA 00 07");
}

// Unlike a reply, an extended event lets the caller choose: argument 0 leaves the frame for a
// later flush, 1 flushes it at once. The bytes are the same either way.
TEST_F(DsSendTest, ExtendedEventFlushesOnlyWhenAsked) {
  static const char value[] = "42";
  DsBeginExtEvent(DsNfieldSelect, 1, 2);
  // Length 2 leaves out the NUL of the literal, so the row ends in 34 32.
  DsSetAttribute(DsNfieldData, ptr(value), 2);
  ASSERT_EQ(DsSendExtEvent(0), 1);
  EXPECT_TRUE(flushed().empty());
  const std::string frame =
      "9A EA 00 0A 00 08 00 00 00 01 00 00 00 02 00 00 00 01 01 47 00 00 00 02 34 32";
  EXPECT_EQ(hex(written()), frame);
  clear_output();
  DsBeginExtEvent(DsNfieldSelect, 1, 2);
  DsSetAttribute(DsNfieldData, ptr(value), 2);
  ASSERT_EQ(DsSendExtEvent(1), 1);
  EXPECT_EQ(hex(flushed()), frame);
}

TEST_F(DsSendTest, OutgoingTableRefusals) {
  // No message pending.
  EXPECT_EQ(DsSetAttribute(DsNx, 1), 0);
  EXPECT_EQ(keywords(), std::vector<std::string>{"DS_REPLYNOTSET"});
  my_reports_.clear();

  // The 33rd attribute is refused; 32 rows go out.
  std::vector<int> int_ids;
  // Gathers 33 different ids of one simple type, so that the last one is refused for lack of room
  // and not as a duplicate.
  for (int id = 1; id < ds_attribute_count && int_ids.size() < 33; ++id)
    if (DsDataTypeOfAttribute(id) == DS_INT) int_ids.push_back(id);
  // int_ids[32] is read below, so a shorter list has to stop the test here.
  ASSERT_EQ(int_ids.size(), 33u);
  DsBeginReply(kGetObject, 1, 1);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(DsSetAttribute(int_ids[i], i), 1);
  EXPECT_EQ(DsSetAttribute(int_ids[32], 1), 0);
  EXPECT_TRUE(reported("DS_INTERR", 3));
  DsSendReply();
  const Bytes out = written();
  ASSERT_GE(out.size(), 18u);
  // The row count fills bytes 14 to 17, high byte first, so byte 17 alone holds 32. The refused
  // row did not raise it.
  EXPECT_EQ(out[17], 32);
  my_reports_.clear();
  clear_output();

  // A duplicate is fatal but still sent; an arg list keeps only its id.
  DsBeginReply(kGetObject, 1, 1);
  DsSetAttribute(DsNx, 1);
  DsSetAttribute(DsNx, 2);
  DsSetAttribute(DsNargList, 5);
  EXPECT_TRUE(reported("DS_DUPLICATEATTR", 4));
  EXPECT_TRUE(reported("DS_UNKNOWNDATA", 3));
  DsSendReply();
  // The count is 3: both x rows follow in the order they were set, with values 1 and 2, and then
  // the bare id 00 44 with no value after it.
  EXPECT_EQ(hex(written()),
            "9A EA 00 03 00 19 00 00 00 01 00 00 00 01 00 00 00 03 00 03 00 00 00 01 00 03 00 00 "
            "00 02 00 44");
}

TEST_F(DsSendTest, ClosedOutputStream) {
  struct Case {
    // The name expected in the report, not always the function called: DsSendMulFatalError reports
    // as DsSendReplyError.
    const char* function;
    int (*send)();
  };
  const Case cases[] = {
      {"DsSendReply",
       [] {
         DsBeginReply(kGetObject, 1, 1);
         return DsSendReply();
       }},
      {"DsSendExtEvent",
       [] {
         DsBeginExtEvent(DsNfieldSelect, 1, 1);
         return DsSendExtEvent(1);
       }},
      {"DsSendReplyError", [] { return DsSendReplyError(kGetObject, 1, 1); }},
      {"DsSendReplyError", [] { return DsSendMulFatalError(); }},
  };
  // Only the output is taken away; the input stream stays in place.
  DsSetServerStreams(in_, nullptr);
  for (const Case& c : cases) {
    my_reports_.clear();
    EXPECT_EQ(c.send(), 0) << c.function;
    ASSERT_EQ(my_reports_.size(), 1u) << c.function;
    EXPECT_EQ(my_reports_[0].keyword, "DS_NOWRITEMESS");
    EXPECT_EQ(my_reports_[0].function, c.function);
  }
  my_reports_.clear();
  const DsEvent e = numbered(DsNsetFocus);
  EXPECT_EQ(DsSendEvent(&e, 1), 0);
  EXPECT_TRUE(my_reports_.empty()) << "an event to a closed stream is dropped silently";
}

}  // namespace
