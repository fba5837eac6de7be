// The buffered stream's behaviour, seen through a callback fixture that
// records every call.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "al_errtext.h"
#include "al_format.h"
#include "al_trace.h"
#include "stream_fixture.h"

using streamtest::pattern;
using streamtest::Source;

namespace {

TEST(StreamModes, TableRowsAndUnknownModes) {
  struct Row {
    const char* mode;
    int open_flags;
    unsigned long stream_flags;
  };
  const Row rows[] = {
      {"r", 0x404, 0x001},   {"rt", 0x804, 0x101},  {"w", 0x701, 0x002},   {"wt", 0xB01, 0x102},
      {"x", 0x711, 0x002},   {"xt", 0xB11, 0x102},  {"a", 0x509, 0x002},   {"at", 0x909, 0x102},
      {"r+", 0x402, 0x003},  {"rt+", 0x802, 0x103}, {"w+", 0x702, 0x003},  {"wt+", 0xB02, 0x103},
      {"x+", 0x712, 0x003},  {"xt+", 0xB12, 0x103}, {"a+", 0x50A, 0x003},  {"at+", 0x90A, 0x103},
      {"rb", 0x404, 0x001},  {"wb", 0x701, 0x002},  {"xb", 0x711, 0x002},  {"ab", 0x509, 0x002},
      {"rb+", 0x402, 0x003}, {"wb+", 0x702, 0x003}, {"xb+", 0x712, 0x003}, {"ab+", 0x50A, 0x003},
  };
  for (const Row& r : rows) {
    int of = 0;
    unsigned long sf = 0;
    ASSERT_EQ(stream_map_mode(r.mode, &of, &sf), 0) << r.mode;
    EXPECT_EQ(of, r.open_flags) << r.mode;
    EXPECT_EQ(sf, r.stream_flags) << r.mode;
  }
  std::vector<std::string> traces;
  static std::vector<std::string>* sink;
  sink = &traces;
  AlTraceSink old = al_set_debug_trace_sink([](const char* t) { sink->push_back(t); });
  unsigned long old_mask = al_debug_mask();
  al_set_debug_mask(1024);
  Source src;
  for (const char* bad : {"", "q", "rw", "r+b", "tr", "wt+x"}) {
    errno = 0;
    EXPECT_EQ(src.open(bad), nullptr) << bad;
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(EINVAL));
    EXPECT_EQ(sfdopen(0, bad), nullptr) << bad;
    EXPECT_EQ(sopen("whatever", bad, 0), nullptr) << bad;
  }
  al_set_debug_mask(old_mask);
  al_set_debug_trace_sink(old);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces[0], "Map failed of unrecognized stream open type ()\n");
}

#if defined(_WIN32) && !defined(_WIN64)
TEST(StreamRecord, AllFieldsAreThirtyTwoBit) { EXPECT_EQ(sizeof(STREAM), 16u * 4u); }
#endif

TEST(StreamRead, LongReadGoesDirectThenThroughTheBuffer) {
  Source src;
  src.data = pattern(20000);
  STREAM* s = src.open("r");
  std::vector<char> buf(10000);
  ASSERT_EQ(sread(buf.data(), 10000, s), 10000);
  ASSERT_EQ(src.reads.size(), 2u);
  EXPECT_EQ(src.reads[0], 8192);  // straight into the caller's memory
  EXPECT_EQ(src.reads[1], 4096);  // one fill for the 1808 left
  EXPECT_EQ(std::string(buf.data(), 10000), src.data.substr(0, 10000));
  EXPECT_EQ(s->rcnt, 4096 - 1808);
  EXPECT_EQ(stell(s), 10000);
  // The rest of the fill serves the next read without a call.
  ASSERT_EQ(sread(buf.data(), 2288, s), 2288);
  EXPECT_EQ(src.reads.size(), 2u);
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(src.closes, 1);
}

TEST(StreamRead, ShortDataSetsEndOfFile) {
  Source src;
  src.data = pattern(100);
  STREAM* s = src.open("r");
  char buf[300];
  EXPECT_EQ(sread(buf, 300, s), 100);
  EXPECT_TRUE(s->flags & SF_EOF);
  EXPECT_EQ(sgetc(s), -1);
  sclose(s);
}

TEST(StreamRead, UnbufferedReadsUntilComplete) {
  Source src;
  src.data = pattern(50);
  STREAM* s = src.open("r", 0);
  char buf[64];
  EXPECT_EQ(sread(buf, 40, s), 40);
  EXPECT_EQ(src.reads, std::vector<long>{40});
  EXPECT_EQ(sread(buf, 40, s), 10);
  EXPECT_TRUE(s->flags & SF_EOF);
  sclose(s);
}

TEST(StreamUngetc, Rules) {
  Source src;
  src.data = "abcdef";
  STREAM* s = src.open("r");
  EXPECT_EQ(sungetc('x', s), 'x');  // no read data yet: no effect
  EXPECT_EQ(sgetc(s), 'a');
  EXPECT_EQ(sungetc(-1, s), -1);
  EXPECT_EQ(sungetc('z', s), 'z');  // replaces the byte just read
  EXPECT_EQ(sungetc('y', s), -1);   // current position at the buffer's start
  EXPECT_EQ(sgetc(s), 'z');
  EXPECT_EQ(sgetc(s), 'b');
  sclose(s);

  Source un;
  un.data = "ab";
  STREAM* u = un.open("r", 0);
  EXPECT_EQ(sgetc(u), 'a');
  EXPECT_EQ(sungetc('a', u), -1);  // unbuffered: nowhere to keep it
  sclose(u);

  // A full buffer of unread data has no room before it.
  Source full;
  full.data = pattern(8);
  STREAM* f = full.open("r", 4);
  EXPECT_EQ(sgetc(f), static_cast<unsigned char>(full.data[0]));
  EXPECT_EQ(sungetc('q', f), 'q');
  EXPECT_EQ(sungetc('r', f), -1);
  sclose(f);
}

TEST(StreamSeek, TargetsInsideTheBufferMoveOnlyThePointer) {
  Source src;
  src.data = pattern(1000);
  STREAM* s = src.open("r");
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[0]));
  ASSERT_EQ(src.reads.size(), 1u);
  struct Case {
    long offset;
    int whence;
    long expect;
  };
  const Case cases[] = {{500, 0, 500}, {-100, 1, 400}, {10, 1, 410}, {0, 0, 0}, {0, 2, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(sseek(s, c.offset, c.whence), c.expect) << c.offset << "/" << c.whence;
    EXPECT_EQ(stell(s), c.expect);
  }
  EXPECT_TRUE(src.seeks.empty());  // none reached the callback
  EXPECT_EQ(src.reads.size(), 1u);
  // At the end (the short fill said where it is): the next byte is the end.
  EXPECT_EQ(sgetc(s), -1);
  EXPECT_TRUE(s->flags & SF_EOF);
  // Back from the end: an absolute seek of the callback clears the flags.
  EXPECT_EQ(sseek(s, 5, 0), 5);
  EXPECT_EQ(src.seeks, std::vector<long>{5});
  EXPECT_FALSE(s->flags & SF_EOF);
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[5]));
  EXPECT_EQ(sseek(s, 7, 3), -1);
  EXPECT_TRUE(s->flags & SF_ERR);
  sclose(s);

  // A buffer that was filled completely says nothing about the end.
  Source big;
  big.data = pattern(10000);
  STREAM* b = big.open("r");
  sgetc(b);
  EXPECT_EQ(sseek(b, 0, 2), 10000);
  EXPECT_EQ(big.seeks, std::vector<long>{10000});
  EXPECT_EQ(sseek(b, 5000, 0), 5000);
  EXPECT_EQ(sgetc(b), static_cast<unsigned char>(big.data[5000]));
  sclose(b);
}

TEST(StreamSeek, EndAfterReadingPastIt) {
  // A read past the end finds nothing: that says nothing about where the
  // end is.
  Source src;
  src.data = "abc";
  STREAM* s = src.open("r");
  EXPECT_EQ(sseek(s, 10, 0), 10);
  char buf[4];
  EXPECT_EQ(sread(buf, 4, s), 0);
  EXPECT_EQ(sseek(s, 0, 2), 3);
  EXPECT_EQ(stell(s), 3);
  EXPECT_EQ(sclose(s), 0);
}

TEST(StreamSeek, DirectReadsLeaveNoStaleBuffer) {
  // After whole buffers went straight to the caller, a seek just behind the
  // position must not be served from the older bytes still in the buffer.
  Source src;
  src.data = pattern(20);
  STREAM* s = src.open("r", 4);
  sgetc(s);
  char buf[7];
  ASSERT_EQ(sread(buf, 7, s), 7);  // 3 buffered, 4 direct
  EXPECT_EQ(sseek(s, 5, 0), 5);
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[5]));
  sclose(s);
}

TEST(StreamSeek, HandleThatDoesNotStartAtZero) {
  // A wrapped handle already moved into its file: the buffered bytes are
  // those after that place, and so are the positions inside them.
  Source src;
  src.data = pattern(1000);
  src.at = 100;
  STREAM* s = src.open("r");
  EXPECT_EQ(stell(s), 100);
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[100]));
  EXPECT_EQ(sseek(s, 150, 0), 150);
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[150]));
  EXPECT_EQ(sseek(s, 50, 0), 50);  // before the buffered bytes: the callback's
  EXPECT_EQ(src.seeks, std::vector<long>{50});
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[50]));
  EXPECT_EQ(sclose(s), 0);
}

TEST(StreamFlush, DroppedReadAheadKeepsTheLogicalPosition) {
  Source src;
  src.data = "0123456789";
  STREAM* s = src.open("r+");
  EXPECT_EQ(sgetc(s), '0');
  EXPECT_EQ(sflush(s), 0);
  EXPECT_EQ(stell(s), 1);
  EXPECT_EQ(sputc('X', s), 'X');
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(src.data, "0X23456789");
}

TEST(StreamWrite, WriteAfterPartialReadRepositionsFirst) {
  Source src;
  src.data = "0123456789";
  STREAM* s = src.open("r+");
  EXPECT_EQ(sgetc(s), '0');
  EXPECT_EQ(sgetc(s), '1');
  EXPECT_EQ(sputc('X', s), 'X');
  EXPECT_EQ(src.seeks, std::vector<long>{2});
  EXPECT_EQ(stell(s), 3);
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(src.data, "01X3456789");

  Source src2;
  src2.data = "0123456789";
  STREAM* t = src2.open("r+");
  char two[2];
  sread(two, 2, t);
  EXPECT_EQ(swrite("AB", 2, t), 2);
  EXPECT_EQ(sflush(t), 0);
  EXPECT_EQ(src2.data, "01AB456789");
  sclose(t);
}

TEST(StreamWrite, LongWritesBypassTheBuffer) {
  Source src;
  STREAM* s = src.open("w");
  std::string data = pattern(10000);
  EXPECT_EQ(swrite(data.data(), 100, s), 100);
  EXPECT_TRUE(src.writes.empty());
  EXPECT_EQ(swrite(data.data() + 100, 9900, s), 9900);
  // 3996 fill the buffer, which goes out; 4096 go direct; 1808 stay.
  EXPECT_EQ(src.writes, (std::vector<long>{4096, 4096}));
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(src.data, data);
}

TEST(StreamWrite, RefusedWhereNotAllowed) {
  Source src;
  src.data = "abc";
  STREAM* r = src.open("r");
  errno = 0;
  EXPECT_EQ(swrite("x", 1, r), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(al_get_last_error(), 9u);
  EXPECT_TRUE(r->flags & SF_ERR);
  EXPECT_EQ(sputc('x', r), -1);
  EXPECT_EQ(sflush(r), -1);
  sclose(r);

  STREAM* w = src.open("w");
  char c;
  EXPECT_EQ(sread(&c, 1, w), -1);
  EXPECT_EQ(sskip(w, 1), -1);
  EXPECT_EQ(errno, EBADF);
  sset_write_check(w, [](long len, int) { return len < 4 ? 1 : 0; });
  EXPECT_EQ(swrite("abc", 3, w), 3);
  EXPECT_EQ(swrite("abcd", 4, w), -1);
  sclose(w);
}

TEST(StreamReadWrite, NegativeLengthsMoveNothing) {
  // Buffered with read data, buffered with unwritten data, and unbuffered
  // after a read.
  for (int kind = 0; kind < 3; ++kind) {
    Source src;
    src.data = "0123456789";
    STREAM* s = kind == 2 ? src.open("r+", 0) : src.open("r+");
    if (kind == 1) {
      EXPECT_EQ(sputc('A', s), 'A');
    } else {
      EXPECT_EQ(sgetc(s), '0');
    }
    char buf[8] = {};
    errno = 0;
    EXPECT_EQ(sread(buf, -5, s), -1) << kind;
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(swrite(buf, -5, s), -1) << kind;
    EXPECT_EQ(sgetc(s), '1') << kind;
    EXPECT_EQ(sclose(s), 0);
    EXPECT_EQ(src.data, kind == 1 ? "A123456789" : "0123456789");
  }
}

TEST(StreamPut, LineAndCharacterFlushing) {
  Source src;
  STREAM* s = screate(reinterpret_cast<std::intptr_t>(&src), "w", SF_LINE, -1, Source::read,
                      Source::write, Source::seek, Source::close, nullptr);
  sputs("ab", s);
  EXPECT_TRUE(src.writes.empty());
  sputc('\n', s);
  EXPECT_EQ(src.data, "ab\n");
  sclose(s);

  Source each;
  STREAM* e = screate(reinterpret_cast<std::intptr_t>(&each), "w", SF_UNBUF_PUT, -1, Source::read,
                      Source::write, Source::seek, Source::close, nullptr);
  sputc('q', e);
  EXPECT_EQ(each.data, "q");
  sclose(e);
}

TEST(StreamGets, FoldingAndLimits) {
  struct Case {
    const char* input;
    int fold;
    int size;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\rb\n", 1, 80, {"a\rb"}},
      {"a\r\n", 1, 80, {"a"}},
      {"a\r\n", 0, 80, {"a\r"}},
      {"one\ntwo", 0, 80, {"one", "two"}},
      {"\n\nx", 0, 80, {"", "", "x"}},
      {"abcdef\n", 0, 4, {"abc", "def", ""}},  // the newline after a full line ends the next
      {"", 0, 80, {}},
  };
  for (const Case& c : cases) {
    Source src;
    src.data = c.input;
    STREAM* s = src.open("r");
    std::vector<std::string> got;
    char buf[80];
    while (sgets(buf, c.size, s, c.fold)) got.push_back(buf);
    EXPECT_EQ(got, c.lines) << c.input << " fold " << c.fold;
    sclose(s);
  }
}

TEST(StreamText, SgetstrStaysInsideTheCallersBuffer) {
  // A sender's text longer than the buffer: the old unbounded read wrote
  // past its end; now the text is cut and the rest skipped.
  Source src;
  src.data = std::string("0123456789ABCDEFGHIJ") + '\0' + "next" + '\0' + "tail";
  STREAM* s = src.open("r");
  struct {
    char buf[8];
    char guard[8];
  } area;
  std::memset(area.guard, 'G', sizeof area.guard);
  EXPECT_EQ(sgetstr(s, area.buf), 0);
  EXPECT_STREQ(area.buf, "0123456");
  EXPECT_EQ(std::string(area.guard, 8), "GGGGGGGG");
  char next[16];
  EXPECT_EQ(sgetstr_n(s, next, sizeof next), 0);
  EXPECT_STREQ(next, "next");
  EXPECT_EQ(sgetstr_n(s, next, sizeof next), 1);  // end before a NUL
  EXPECT_STREQ(next, "tail");
  sclose(s);
}

TEST(StreamText, PrintfIsCutAt4095) {
  Source src;
  STREAM* s = src.open("w");
  std::string big(5000, 'x');
  EXPECT_EQ(sprintf_stream(s, "%s", big.c_str()), 4095);
  EXPECT_EQ(sprintf_stream(s, "<%d>", 42), 4);
  sclose(s);
  EXPECT_EQ(src.data.size(), 4099u);
  EXPECT_EQ(src.data.substr(4095), "<42>");
}

TEST(StreamIntegers, BigEndianCodecs) {
  Source src;
  STREAM* w = src.open("w");
  sputchar8(0x1FF, w);
  sputshort(-2, w);
  sputlong(0x01020304, w);
  sput64(0x0A0B0C0D0E0F1011LL, w);
  ASSERT_EQ(stream_set_int_width(5), 0);
  sputvar(-3, w);
  ASSERT_EQ(stream_set_int_width(8), 0);
  sputvar(0x1122334455667788LL, w);
  ASSERT_EQ(stream_set_int_width(4), 0);
  sputvar(0x7FFFFFFF, w);
  EXPECT_EQ(stream_set_int_width(6), -1);
  sclose(w);
  const unsigned char want[] = {0xFF, 0xFF, 0xFE, 1,    2,    3,    4,    0x0A, 0x0B, 0x0C, 0x0D,
                                0x0E, 0x0F, 0x10, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0x11, 0x22,
                                0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x7F, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(src.data, std::string(reinterpret_cast<const char*>(want), sizeof want));

  src.at = 0;
  STREAM* r = src.open("r");
  int c8;
  short sh;
  std::int32_t l;
  std::int64_t v64, var;
  EXPECT_EQ(sgetchar8(r, &c8), 0);
  EXPECT_EQ(c8, 0xFF);
  EXPECT_EQ(sgetshort(r, &sh), 0);
  EXPECT_EQ(sh, -2);
  EXPECT_EQ(sgetlong(r, &l), 0);
  EXPECT_EQ(l, 0x01020304);
  EXPECT_EQ(sget64(r, &v64), 0);
  EXPECT_EQ(v64, 0x0A0B0C0D0E0F1011LL);
  stream_set_int_width(5);
  EXPECT_EQ(sgetvar(r, &var), 0);
  EXPECT_EQ(var, -3);
  stream_set_int_width(8);
  EXPECT_EQ(sgetvar(r, &var), 0);
  EXPECT_EQ(var, 0x1122334455667788LL);
  stream_set_int_width(4);
  EXPECT_EQ(sgetvar(r, &var), 0);
  EXPECT_EQ(var, 0x7FFFFFFF);
  EXPECT_EQ(sgetshort(r, &sh), -1);  // no data left
  sclose(r);
}

TEST(StreamSkip, SkipsBuffersBySeeking) {
  Source src;
  src.data = pattern(20000);
  STREAM* s = src.open("r");
  sgetc(s);
  EXPECT_EQ(sskip(s, 10000), 0);
  EXPECT_EQ(stell(s), 10001);
  EXPECT_EQ(sgetc(s), static_cast<unsigned char>(src.data[10001]));
  sclose(s);
}

TEST(StreamFlush, PartialWritesAreRetriedUntilAllIsOut) {
  // A sink that takes 1000 bytes a call: the old flush reported success
  // after the first call and the rest was lost at close.
  Source src;
  src.write_limit = 1000;
  STREAM* s = src.open("w");
  std::string data = pattern(3000);
  ASSERT_EQ(swrite(data.data(), 3000, s), 3000);
  EXPECT_EQ(sflush(s), 0);
  EXPECT_EQ(src.writes, (std::vector<long>{1000, 1000, 1000}));
  // Across a full buffer: the rest of the flush goes before the new bytes.
  std::string more = pattern(9000);
  ASSERT_EQ(swrite(more.data(), 9000, s), -1);  // the direct 4096 come out short
  sclose(s);

  Source ordered;
  ordered.write_limit = 3000;
  STREAM* o = ordered.open("w");
  for (int i = 0; i < 5000; ++i) sputc('a' + i % 26, o);
  EXPECT_EQ(sclose(o), 0);
  std::string want;
  for (int i = 0; i < 5000; ++i) want += static_cast<char>('a' + i % 26);
  EXPECT_EQ(ordered.data, want);
}

TEST(StreamFlush, StalledSinkIsReportedAndKeepsTheRest) {
  Source src;
  src.write_quota = 100;
  STREAM* s = src.open("w");
  std::string data = pattern(300);
  ASSERT_EQ(swrite(data.data(), 300, s), 300);
  EXPECT_EQ(sflush(s), -1);
  EXPECT_TRUE(s->flags & SF_ERR);
  EXPECT_EQ(s->ptr - s->base, 200);  // still there, at the buffer's start
  EXPECT_EQ(std::memcmp(s->base, data.data() + 100, 200), 0);
  src.write_quota = -1;
  EXPECT_EQ(sflush(s), 0);
  EXPECT_EQ(src.data, data);
  EXPECT_EQ(sclose(s), 0);

  Source stuck;
  stuck.write_quota = 10;
  STREAM* t = stuck.open("w");
  swrite(data.data(), 300, t);
  EXPECT_EQ(sclose(t), -1);  // unwritten bytes are not a clean close
  EXPECT_EQ(stuck.closes, 1);

  Source broken;
  broken.write_fails = true;
  STREAM* b = broken.open("w");
  swrite("abc", 3, b);
  EXPECT_EQ(sflush(b), -1);
  EXPECT_EQ(sclose(b), 0);  // the failed bytes were dropped with the report
}

TEST(StreamClose, SecondCloseIsRefused) {
  Source src;
  STREAM* s = src.open("w");
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(sclose(s), -1);
  EXPECT_EQ(src.closes, 1);
  EXPECT_EQ(sclose(nullptr), -1);
}

TEST(StreamBuffers, IdleBuffersAreLent) {
  Source a, b, c;
  a.data = pattern(100);
  STREAM* sa = a.open("r");
  sgetc(sa);  // 99 bytes still unread: not idle
  STREAM* sb = b.open("w");
  sputc('x', sb);
  EXPECT_NE(sb->base, sa->base);
  char rest[99];
  sread(rest, 99, sa);  // all consumed: idle now
  unsigned char* lent = sa->base;
  STREAM* sc = c.open("w");
  sputc('y', sc);
  EXPECT_EQ(sc->base, lent);
  EXPECT_EQ(sa->base, nullptr);
  EXPECT_FALSE(sa->flags & SF_RDATA);
  EXPECT_EQ(sgetc(sa), -1);  // attaches a buffer again when used
  EXPECT_NE(sa->base, nullptr);
  // A buffer of another size is never lent.
  Source d;
  STREAM* sd = d.open("w", 1024);
  sputc('z', sd);
  EXPECT_NE(sd->base, sa->base);
  for (STREAM* s : {sa, sb, sc, sd}) EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(b.data, "x");
  EXPECT_EQ(c.data, "y");
}

TEST(StreamHelpers, SnprintfAndStrnlen) {
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(al_snprintf(buf, 0, "%s", "abc"), 3);
  EXPECT_EQ(buf[0], 'Z');
  EXPECT_EQ(al_snprintf(buf, sizeof buf, "%s", "0123456789"), 10);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(al_strnlen("abcdef", 3), 3u);
  EXPECT_EQ(al_strnlen("ab", 3), 2u);
}

TEST(StreamHelpers, DebugTraceNeedsEveryMaskBitAndKeepsErrno) {
  static std::string seen;
  seen.clear();
  AlTraceSink old = al_set_debug_trace_sink([](const char* t) { seen += t; });
  unsigned long old_mask = al_debug_mask();
  al_set_debug_mask(0x400);
  al_debug_trace(0x400 | 0x80000, "no %d\n", 1);
  EXPECT_EQ(seen, "");
  errno = 33;
  al_set_last_error(33);
  al_debug_trace(0x400, "yes %s\n", std::string(3000, 'y').c_str());
  EXPECT_EQ(seen.size(), 2047u);
  EXPECT_EQ(errno, 33);
  EXPECT_EQ(al_get_last_error(), 33u);
  al_set_debug_mask(old_mask);
  al_set_debug_trace_sink(old);
}

}  // namespace
