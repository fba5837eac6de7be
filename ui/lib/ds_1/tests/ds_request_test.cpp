// The request reader: marker search, header and attribute decoding, the
// refusals and how the stream stays in step after them, the checked sizes,
// take versus get, the received-text conversion and the template copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "proto_fixture.h"

namespace {

using prototest::Bytes;
using prototest::Frame;
using prototest::hex;

constexpr int kGetServer = 12, kCreateObject = 23;  // message types

class DsRequestTest : public prototest::ProtoTest {};

using prototest::show_row;

// A request the reader must find after whatever came before it.
Bytes next_request() { return Frame().request(2, kGetServer, 5, 6, 0).b; }
const char* kNext = "12 5 6 0:\n";

Frame kind1(int count) { return Frame().request(1, kCreateObject, 1, 2, count); }

// A complete request frame as the bytes of a value.
std::string smuggled() {
  const Bytes b = Frame().request(1, kCreateObject, 7, 7, 1).int_attr(DsNx, 666).b;
  return std::string(b.begin(), b.end());
}

struct ReaderCase {
  const char* name;
  Bytes input;
  std::string expect;
  std::vector<std::string> reports;
};

std::vector<ReaderCase> reader_cases() {
  std::vector<ReaderCase> cases;
  auto add = [&](const char* name, Frame f, std::string expect, std::vector<std::string> reports) {
    f.raw(next_request());
    cases.push_back({name, f.b, expect + kNext, reports});
  };
  add("garbage before the marker; 9A alone is no marker",
      Frame()
          .raw({0x11, 0x9A, 0x00, 0x9A, 0x9A})
          .raw(Frame().request(1, kCreateObject, 1, 2, 1).int_attr(DsNx, 7).b)
          .raw({0xEA}),
      "23 1 2 1: 3:7\n", {});
  add("every data type",
      kind1(7)
          .int_attr(DsNx, 0xFFFFFFFF)
          .int_attr(DsNparent, 0x12345678)
          .str_attr(DsNstring, "abc")
          .data_attr(DsNdata, std::string("\x01\x00\x02", 3))
          .shorts_attr(DsNshortArray, {1, -2})
          .longs_attr(DsNlongArray, {-1, 0x7FFFFFFF})
          .longs_attr(DsNpointArray, {3, 4}),
      "23 1 2 7: 3:-1 7:305419896 11:\"abc\" 33:<01 00 02> 42:{1,-2}+ 47:{-1,2147483647}+ "
      "40:{3,4}+\n",
      {});
  add("a header-only request keeps its count and has no rows",
      Frame().request(2, kGetServer, 1, 2, 3), "12 1 2 3:\n", {});
  add("two short values use the pool, the third is allocated",
      kind1(3).str_attr(DsNname, "a").data_attr(DsNdata, "b").str_attr(DsNtitle, "c"),
      "23 1 2 3: 14:\"a\" 33:<62> 15:\"c\"+\n", {});
  add("a string of 5000 bytes keeps 4095 and stays in step",
      kind1(2).str_attr(DsNstring, std::string(5000, 'x')).int_attr(DsNx, 9),
      "23 1 2 2: 11:\"" + std::string(4095, 'x') + "\"+ 3:9\n", {});
  add("negative lengths count as 0",
      kind1(3)
          .u16(DsNdata)
          .u32(static_cast<uint32_t>(-5))
          .u16(DsNlongArray)
          .u32(0x80000000)
          .int_attr(DsNx, 1),
      "23 1 2 3: 33:<> 47:{}+ 3:1\n", {});
  // An unknown id carries no value: the bytes after it are the next
  // attribute, as far as the frame's count goes.
  add("an unknown id has no value; one report a frame",
      kind1(3).u16(400).int_attr(DsNx, 5).u16(0), "23 1 2 3: 3:5\n",
      {"DS_UNKNOWNATTR/4@DsReadAttribute"});
  add("a string after an unknown id is read as a string, the frame in it never as a request",
      kind1(2).u16(400).str_attr(DsNstring, "x" + smuggled()), "23 1 2 2: 11:\"x\x9A\xEA\"\n",
      {"DS_UNKNOWNATTR/4@DsReadAttribute"});
  {
    Frame f = kind1(1000);
    for (int i = 0; i < 1000; ++i) f.u16(400 + i % 100);
    add("a header announcing many unknown ids gives one report", f, "23 1 2 32:\n",
        {"DS_UNKNOWNATTR/4@DsReadAttribute"});
  }
  add("a duplicate is fatal and still read into its own row",
      kind1(2).int_attr(DsNx, 1).int_attr(DsNx, 2), "23 1 2 2: 3:1 3:2\n",
      {"DS_DUPLICATEATTR/4@DsReadAttribute"});
  add("an arg list is refused without reading a value", kind1(2).u16(DsNargList).int_attr(DsNy, 4),
      "23 1 2 2: 4:4\n", {"DS_UNKNOWNDATA/3@DsReadAttribute"});
  {
    Frame f = kind1(1001);
    for (int i = 0; i < 1000; ++i) f.u16(DsNargList);
    add("ids without a wire form are reported once a frame", f.int_attr(DsNy, 4),
        "23 1 2 32: 4:4\n", {"DS_UNKNOWNDATA/3@DsReadAttribute"});
  }
  {
    Frame f = kind1(34);
    for (int i = 0; i < 32; ++i) f.int_attr(i % 2 ? DsNx : DsNy, i);
    f.str_attr(DsNstring, "dropped").longs_attr(DsNlongArray, {1, 2});
    std::string rows;
    for (int i = 0; i < 32; ++i)
      rows += " " + std::to_string(i % 2 ? 3 : 4) + ":" + std::to_string(i);
    std::vector<std::string> reports(31, "DS_DUPLICATEATTR/4@DsReadAttribute");
    reports.insert(reports.end(), "DS_INTERR/3@DsNextRequest");
    reports.erase(reports.begin());  // the first x and the first y are no duplicates
    add("more than 32 attributes: the rest is read and dropped", f, "23 1 2 32:" + rows + "\n",
        reports);
  }
  // A refused value's announced bytes are skipped as far as they arrive:
  // here they take the rest of the input, the next request too, with them.
  {
    const Frame swallowing[] = {kind1(2).u16(DsNdata).u32(0x7FFFFFFF).raw({'z', 'z'}),
                                kind1(1).u16(DsNlongArray).u32(0x40000001).u32(1),
                                kind1(1).u16(DsNshortArray).u32(0x7FFFFFFF)};
    const char* names[] = {"a data length above the cap skips what arrives of the value",
                           "an element count whose size wraps 32 bits is refused",
                           "a short array count beyond the cap is refused"};
    for (int i = 0; i < 3; ++i)
      cases.push_back({names[i],
                       Frame(swallowing[i]).raw(next_request()).b,
                       "-\n",
                       {"DS_CANNOTALLOC/4@DsReadAttribute"}});
  }
  add("an unknown frame kind is reported and not skipped",
      Frame().marker().u16(5).raw(Frame().request(1, kCreateObject, 1, 2, 1).int_attr(DsNx, 1).b),
      "-\n23 1 2 1: 3:1\n", {"DS_UNKNOWNMESSCLASS/3@DsNextRequest"});
  // Input that ends inside a frame: the frame waits for the rest.
  cases.push_back({"a frame cut in its attributes waits", kind1(2).int_attr(DsNx, 1).u16(DsNstring).raw({'a', 'b'}).b,
                   "-\n", {}});
  cases.push_back({"a frame cut in an array waits", kind1(1).u16(DsNshortArray).u32(3).u16(1).b, "-\n", {}});
  return cases;
}

TEST_F(DsRequestTest, ReaderBehaviour) {
  for (const ReaderCase& c : reader_cases()) {
    SCOPED_TRACE(c.name);
    my_reports_.clear();
    feed(c.input);
    std::vector<std::string> reports;
    EXPECT_EQ(read_all(&reports), c.expect);
    EXPECT_EQ(reports, c.reports);
    DsClearRequest();
  }
}

TEST_F(DsRequestTest, CutHeaderAndEmptyInput) {
  feed(Frame().marker().u16(1).u16(kCreateObject).u32(1).b);
  int type;
  int32_t process, object;
  EXPECT_EQ(DsNextRequest(&type, &process, &object), 0);
  EXPECT_EQ(keywords(), std::vector<std::string>{}) << "a cut header waits for the rest";
  // New streams drop what was read of a frame on the old ones.
  feed({});
  EXPECT_EQ(DsNextRequest(&type, &process, &object), 0);
  EXPECT_EQ(my_reports_.at(0).function, "DsReadMessageNumber");
}

// Server input that has nothing for one read at a given offset and goes on
// afterwards, as a connection does between two pieces of a frame.
struct GappedInput {
  Bytes bytes;
  size_t at = 0;
  size_t gap;
  bool gap_done = false;
};
long gapped_read(std::intptr_t handle, void* buffer, long size) {
  auto* in = reinterpret_cast<GappedInput*>(handle);
  if (in->at == in->gap && !in->gap_done) {
    in->gap_done = true;
    return 0;
  }
  size_t n = static_cast<size_t>(size);
  if (!in->gap_done && in->at + n > in->gap) n = in->gap - in->at;
  if (in->at + n > in->bytes.size()) n = in->bytes.size() - in->at;
  std::memcpy(buffer, in->bytes.data() + in->at, n);
  in->at += n;
  return static_cast<long>(n);
}

// A frame whose input pauses part-way is read on from where it paused when
// the rest arrives: nothing of it is lost, nothing in it is taken for a
// frame of its own, and what was reported before the pause is not reported
// again.
TEST_F(DsRequestTest, InputThatPausesInsideAFrame) {
  const Bytes plain = Frame().request(1, kCreateObject, 1, 2, 1).int_attr(DsNx, 7).b;
  const Bytes hiding = kind1(2).data_attr(DsNdata, smuggled()).int_attr(DsNx, 1).b;
  const std::string long_text(5000, 'x');
  const Bytes long_string = kind1(2).str_attr(DsNstring, long_text).int_attr(DsNx, 9).b;
  const Bytes refused = kind1(2).data_attr(DsNmenuData, smuggled()).int_attr(DsNx, 1).b;
  const Bytes unknown_then_duplicate =
      kind1(4).u16(400).int_attr(DsNx, 1).int_attr(DsNx, 2).str_attr(DsNstring, "ab").b;
  const std::string hidden = smuggled();
  const std::string plain_row = "23 1 2 1: 3:7\n";
  const std::string hiding_row =
      "23 1 2 2: 33:<" + hex(Bytes(hidden.begin(), hidden.end())) + "> 3:1\n";
  const struct {
    const char* where;
    const Bytes* frame;
    size_t gap;
    long cap;
    std::string first;  // what the call that meets the pause gives
    std::string rest;
    std::vector<std::string> reports;
  } cases[] = {
      {"between the marker bytes", &plain, 1, 0, "-\n", plain_row, {"DS_NOMESS/3@DsReadMessageNumber"}},
      {"before the frame kind", &plain, 2, 0, "-\n", plain_row, {}},
      {"in the message type", &plain, 5, 0, "-\n", plain_row, {}},
      {"before the process", &plain, 6, 0, "-\n", plain_row, {}},
      {"before an attribute id", &plain, 18, 0, "-\n", plain_row, {}},
      {"in an int value", &plain, 21, 0, "-\n", plain_row, {}},
      {"in a data value holding a frame", &hiding, 18 + 2 + 4, 0, "-\n", hiding_row, {}},
      {"in the surplus of a long string", &long_string, 18 + 2 + 4500, 0, "-\n",
       "23 1 2 2: 11:\"" + std::string(4095, 'x') + "\"+ 3:9\n", {}},
      {"in a refused value holding a frame", &refused, 18 + 2 + 4, 16, "-\n", "-\n",
       {"DS_CANNOTALLOC/4@DsReadAttribute"}},
      {"after an unknown id and a duplicate", &unknown_then_duplicate, 18 + 2 + 6 + 6 + 3, 0, "-\n",
       "23 1 2 4: 3:1 3:2 11:\"ab\"\n",
       {"DS_UNKNOWNATTR/4@DsReadAttribute", "DS_DUPLICATEATTR/4@DsReadAttribute"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    my_reports_.clear();
    const long old_cap = c.cap ? DsSetMaxValueSize(c.cap) : 0;
    GappedInput input;
    input.bytes = Frame().raw(*c.frame).raw(next_request()).b;
    input.gap = c.gap;
    STREAM* in = screate(reinterpret_cast<std::intptr_t>(&input), "r", 0, -1, gapped_read, nullptr,
                         nullptr, nullptr, nullptr);
    ASSERT_NE(in, nullptr);
    DsSetServerStreams(in, out_);
    int type;
    int32_t process, object;
    std::string first = DsNextRequest(&type, &process, &object) ? "request\n" : "-\n";
    EXPECT_EQ(first, c.first);
    std::vector<std::string> reports;
    EXPECT_EQ(read_all(&reports), c.rest + kNext);
    EXPECT_EQ(reports, c.reports);
    if (c.cap) DsSetMaxValueSize(old_cap);
    DsSetServerStreams(in_, out_);
    sclose(in);
  }
}

int g_lost_calls = 0;
void count_lost() { ++g_lost_calls; }

// Where a frame ends cannot be known (a negative attribute count): the
// reader does not look for the next marker inside it; the connection is
// taken as lost, and nothing more is read until the streams are set again.
TEST_F(DsRequestTest, NegativeCountLosesTheConnection) {
  g_lost_calls = 0;
  const DsInputLostHook old = DsSetInputLostHook(count_lost);
  feed(kind1(-1).raw(next_request()).b);
  std::vector<std::string> reports;
  EXPECT_EQ(read_all(&reports), "-\n");
  EXPECT_EQ(reports, std::vector<std::string>{"DS_INTERR/4@DsNextRequest"});
  EXPECT_EQ(g_lost_calls, 1);
  feed(next_request());
  reports.clear();
  EXPECT_EQ(read_all(&reports), kNext) << "new streams are read again";
  DsSetInputLostHook(old);
}

TEST_F(DsRequestTest, SynchroniseIsAnsweredAtOnce) {
  feed(Frame().marker().u16(7).raw(next_request()).b);
  DsSetRequestError(1);
  DsSetRequestTrace(1);
  int type;
  int32_t process, object;
  EXPECT_EQ(DsNextRequest(&type, &process, &object), 0);
  EXPECT_EQ(hex(flushed()), "9A EA 00 07");
  EXPECT_EQ(DsGetRequestError(), 1) << "a synchronise frame keeps the request-error flag";
  EXPECT_EQ(my_traces_, "** Request Error **\n");
  DsSetRequestTrace(0);
  EXPECT_EQ(DsNextRequest(&type, &process, &object), 1);
  EXPECT_EQ(DsGetRequestError(), 0);
  EXPECT_EQ(hex(flushed()), "9A EA 00 07") << "a request writes nothing";
}

TEST_F(DsRequestTest, CapIsASetting) {
  const long old = DsSetMaxValueSize(16);
  feed(kind1(2)
           .data_attr(DsNdata, std::string(16, 'a'))
           .data_attr(DsNmenuData, std::string(17, 'b'))
           .b);
  int type;
  int32_t process, object;
  EXPECT_EQ(DsNextRequest(&type, &process, &object), 0);
  EXPECT_EQ(keywords(), (std::vector<std::string>{"DS_CANNOTALLOC"}));
  DsSetMaxValueSize(old);
  EXPECT_EQ(DsMaxValueSize(), 16L * 1024 * 1024);
}


// Asks for more room than any cap allows.
int greedy_hook(char*, int, int, int* needed) {
  *needed = 0x7FFFFFFF;
  return -2;
}

// A frame hidden in a value that the reader refuses is never taken as a
// request: the refused value is skipped by its announced length, the rest
// of its frame is read, and the frame is given up.
TEST_F(DsRequestTest, NoRequestIsTakenFromARefusedValue) {
  const std::string hidden = smuggled();
  const struct {
    const char* name;
    long cap, budget;
    DsReceivedTextHook hook;
    Bytes input;
  } cases[] = {
      {"data above the cap", 16, 1L << 20, nullptr,
       kind1(2).data_attr(DsNdata, hidden).int_attr(DsNx, 1).b},
      {"an array above the cap", 16, 1L << 20, nullptr,
       kind1(2)
           .u16(DsNshortArray)
           .u32(static_cast<uint32_t>(hidden.size() / 2))
           .raw(Bytes(hidden.begin(), hidden.end()))
           .int_attr(DsNx, 1)
           .b},
      {"a value beyond the frame budget", 1L << 20, 40, nullptr,
       kind1(3)
           .data_attr(DsNdata, std::string(30, 'a'))
           .data_attr(DsNmenuData, hidden)
           .int_attr(DsNx, 1)
           .b},
      {"a value whose conversion wants too much, before a value holding a frame", 1L << 20,
       1L << 20, greedy_hook, kind1(2).data_attr(DsNfieldData, "ab").data_attr(DsNdata, hidden).b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    my_reports_.clear();
    const long old_cap = DsSetMaxValueSize(c.cap);
    const long old_budget = DsSetMaxFrameSize(c.budget);
    DsSetReceivedTextHook(c.hook);
    feed(Frame().raw(c.input).raw(next_request()).b);
    std::vector<std::string> reports;
    EXPECT_EQ(read_all(&reports), std::string("-\n") + kNext);
    EXPECT_EQ(reports, std::vector<std::string>{"DS_CANNOTALLOC/4@DsReadAttribute"});
    DsSetReceivedTextHook(nullptr);
    DsSetMaxValueSize(old_cap);
    DsSetMaxFrameSize(old_budget);
  }
}

TEST_F(DsRequestTest, FrameBudgetIsASetting) {
  EXPECT_EQ(DsMaxFrameSize(), 64L * 1024 * 1024);
  const long old = DsSetMaxFrameSize(100);
  // Each value is under the cap; together they pass the budget. The budget
  // starts afresh with every frame.
  feed(Frame()
           .raw(kind1(2)
                    .data_attr(DsNdata, std::string(60, 'a'))
                    .data_attr(DsNmenuData, std::string(60, 'b'))
                    .b)
           .raw(kind1(1).data_attr(DsNdata, std::string(100, 'c')).b)
           .b);
  std::vector<std::string> reports;
  EXPECT_EQ(read_all(&reports), "-\n23 1 2 1: 33:<" + hex(Bytes(100, 'c')) + ">\n");
  EXPECT_EQ(reports, std::vector<std::string>{"DS_CANNOTALLOC/4@DsReadAttribute"});
  DsSetMaxFrameSize(old);
  EXPECT_EQ(DsMaxFrameSize(), 64L * 1024 * 1024);
}

TEST_F(DsRequestTest, TakeAndGet) {
  feed(kind1(4)
           .longs_attr(DsNlongArray, {1, 2, 3})
           .data_attr(DsNdata, std::string(200, 'd'))
           .str_attr(DsNstring, "s")
           .data_attr(DsNmenuData, "keep")
           .b);
  int type;
  int32_t process, object;
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);

  intptr_t got = 0, taken = 0, text = 0, short_data = 0;
  ASSERT_EQ(DsGetAttribute(DsNdata, &got), 1);
  ASSERT_EQ(DsTakeAttribute(DsNlongArray, &taken), 1);
  ASSERT_EQ(DsTakeAttribute(DsNstring, &text), 1);
  // A short data value sits in the pool; taking it gives a value of the
  // caller's own.
  ASSERT_EQ(DsTakeAttribute(DsNmenuData, &short_data), 1);
  EXPECT_EQ(DsRequestAttributeRow(0)->owned, 0) << "the taker owns the array now";
  EXPECT_EQ(DsRequestAttributeRow(1)->owned, 1) << "get leaves the data with the table";
  EXPECT_EQ(DsRequestAttributeRow(2)->owned, 0) << "a short string lives in the pool";
  EXPECT_EQ(DsRequestAttributeLength(DsNdata), 200);

  // Absent: get clears the out value, take leaves it.
  intptr_t absent = 77;
  EXPECT_EQ(DsGetAttribute(DsNx, &absent), 0);
  EXPECT_EQ(absent, 0);
  absent = 77;
  EXPECT_EQ(DsTakeAttribute(DsNx, &absent), 0);
  EXPECT_EQ(absent, 77);

  // The next request frees what the table owns and fills the pool again;
  // the taken values live on (the sanitizers catch a use after free or a
  // leak here).
  feed(kind1(2).data_attr(DsNdata, "XXXX").str_attr(DsNtitle, "YYYY").b);
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  auto* array = reinterpret_cast<int32_t*>(taken);
  EXPECT_EQ(array[2], 3);
  mal_free(array, "test@taken");
  const auto* kept = reinterpret_cast<const char*>(short_data);
  ASSERT_STREQ(kept, "keep") << "a taken value must not share the pool";
  mal_free(const_cast<char*>(kept), "test@taken");
  EXPECT_EQ(DsFindRequestAttribute(DsNlongArray), -1);
}

// Doubles every byte, so that a text needs twice its room.
int doubling_hook(char* text, int length, int limit, int* needed) {
  if (length * 2 > limit) {
    *needed = length * 2;
    return -2;
  }
  for (int i = length - 1; i >= 0; --i) text[2 * i] = text[2 * i + 1] = text[i];
  text[2 * length] = '\0';
  return length * 2;
}

TEST_F(DsRequestTest, ReceivedTextConversion) {
  DsSetReceivedTextHook(doubling_hook);
  feed(kind1(4)
           .str_attr(DsNstring, "ab")
           .str_attr(DsNname, std::string(3000, 'n'))
           .data_attr(DsNfieldData, "xy")
           .data_attr(DsNdata, "xy")
           .b);
  int type;
  int32_t process, object;
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  DsSetReceivedTextHook(nullptr);
  EXPECT_EQ(show_row(*DsRequestAttributeRow(0)), "11:\"aabb\"");
  EXPECT_EQ(show_row(*DsRequestAttributeRow(1)), "14:\"" + std::string(6000, 'n') + "\"+")
      << "a text beyond the limit is converted in an allocation of the size asked for";
  EXPECT_EQ(show_row(*DsRequestAttributeRow(2)), "327:<78 78 79 79>");
  EXPECT_EQ(show_row(*DsRequestAttributeRow(3)), "33:<78 79>+") << "other data is not converted";
}

// Template rows: copies of a request, merged with a later request, added
// back into a request that names the template.
TEST_F(DsRequestTest, TemplateCopyMergeAndAdd) {
  int type;
  int32_t process, object;
  feed(kind1(4)
           .int_attr(DsNparent, 1)
           .int_attr(DsNobjectType, 12)
           .str_attr(DsNtitle, "t")
           .longs_attr(DsNlongArray, {5})
           .b);
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  DsAttributeEntry* tmpl = nullptr;
  int count = 0;
  ASSERT_EQ(DsCopyRequestAttributes(&tmpl, &count), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(show_row(tmpl[0]), "15:\"t\"+");
  EXPECT_EQ(show_row(tmpl[1]), "47:{5}+");

  feed(kind1(2).str_attr(DsNtitle, "new").int_attr(DsNx, 3).b);
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  ASSERT_EQ(DsMergeRequestIntoAttributes(&tmpl, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(show_row(tmpl[0]), "15:\"new\"+");
  EXPECT_EQ(show_row(tmpl[2]), "3:3");

  feed(kind1(3).int_attr(DsNtemplate, 9).int_attr(DsNx, 4).int_attr(DsNy, 5).b);
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  ASSERT_EQ(DsAddMissingAttributes(tmpl, count), 1);
  std::string rows;
  for (int i = 0; i < DsNumberOfRequestAttributes(); ++i)
    rows += show_row(*DsRequestAttributeRow(i)) + " ";
  EXPECT_EQ(rows, "4:5 3:4 15:\"new\"+ 47:{5}+ ") << "the last row takes the template's place";
  EXPECT_TRUE(DsIsAttributeSet(DsNlongArray));
  DsFreeAttributeArray(tmpl, count);
}

TEST_F(DsRequestTest, TemplatesStayWithin32Rows) {
  std::vector<int> ids;
  for (int id = 1; id < ds_attribute_count && ids.size() < 40; ++id)
    if (DsDataTypeOfAttribute(id) == DS_INT && id != DsNobjectType) ids.push_back(id);
  auto request = [&](size_t from, size_t n) {
    Frame f = kind1(static_cast<int>(n));
    for (size_t i = from; i < from + n; ++i) f.int_attr(ids[i], static_cast<uint32_t>(i));
    return f.b;
  };
  int type;
  int32_t process, object;
  feed(request(0, 20));
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  DsAttributeEntry* tmpl = nullptr;
  int count = 0;
  ASSERT_EQ(DsCopyRequestAttributes(&tmpl, &count), 1);
  feed(request(20, 20));
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  DsMergeRequestIntoAttributes(&tmpl, &count);
  EXPECT_EQ(count, 32);
  EXPECT_TRUE(reported("DS_INTERR", 3));
  my_reports_.clear();

  feed(request(38, 2));
  ASSERT_EQ(DsNextRequest(&type, &process, &object), 1);
  DsAddMissingAttributes(tmpl, count);
  EXPECT_EQ(DsNumberOfRequestAttributes(), 32);
  EXPECT_TRUE(reported("DS_INTERR", 3));
  DsFreeAttributeArray(tmpl, count);
}

}  // namespace
