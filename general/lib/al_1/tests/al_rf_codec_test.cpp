// The file server's codec on scripted streams: the exact bytes of every
// request, and every reply shape read back with its errno and last error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "al_errtext.h"
#include "al_rf.h"

namespace {

// Request writers run against memory streams opened for output, and the bytes they leave are
// compared whole; reply readers run against memory streams that hold hand-written bytes. Byte
// strings carry an explicit length because zero bytes occur throughout them. Some reply tests look
// at the return value, errno and last error, others at the filled fields and at what remains
// unread, so a reader that consumes too little or too much is noticed. Readers answer through
// their return value and out parameters, and for input they cannot follow, also through the error
// flag of the stream.
std::string S(const char* bytes, std::size_t n) { return std::string(bytes, n); }
// sizeof counts the terminator that ends a literal, hence the minus one; zeros written inside the
// literal stay. It works on literals only, as a pointer would yield the size of the pointer. A hex
// escape takes in all hex digits that follow it, which is why many literals below are split:
// joined, "\x64" and "a/b" would begin with the single escape \x64a.
#define B(lit) S(lit, sizeof(lit) - 1)

// Runs one writer on a fresh memory stream and returns what it wrote. The checks in here do not
// stop the test, so after a failed writer the bytes are still fetched and the caller's comparison
// shows how far it got.
std::string written(const std::function<int(STREAM*)>& put) {
  STREAM* out = smemcreate("w", 64, 64);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(put(out), 0);
  char* start = nullptr;
  long len = 0;
  EXPECT_EQ(smem_buffer(out, &start, &len), 0);
  // The length comes from the stream, since a request holds zero bytes and cannot be measured by
  // its first NUL. A null start is replaced by an empty literal because std::string must not be
  // built from a null pointer. The copy is taken before the stream is closed, so the result does
  // not depend on the stream's buffer.
  std::string r(start ? start : "", static_cast<std::size_t>(len));
  sclose(out);
  return r;
}

// One request: a label for failure messages, the writer call with its arguments bound, and the
// whole output expected from it.
struct RequestCase {
  const char* what;
  std::function<int(STREAM*)> put;
  std::string bytes;
};

// Numbers travel high byte first: a request opens with a two-byte code, handles take two bytes,
// counts and offsets four, so 4088 becomes 00 00 0F F8 and a seek by -2 becomes FF FF FF FE. Texts
// end in a NUL, and a null text is sent as a lone NUL. Opening with 0x301 adds a further short, 01
// B6 (octal 666), that opening with 0 does not have. In readdir the masks 0 and 0xFF both go out
// as 5, while 1 goes out unchanged.
TEST(RfCodec, EveryRequestHasItsExactBytes) {
  // The array is four bytes with its terminator, but the write case passes a length of 3, so no
  // NUL may follow xyz in the request.
  const char data[] = "xyz";
  const RequestCase cases[] = {
      {"open read", [](STREAM* o) { return rf_put_open(o, "a/b", 0); },
       B("\x00\x64"
         "a/b\0"
         "\x00\x00")},
      {"open create", [](STREAM* o) { return rf_put_open(o, "f", 0x301); },
       B("\x00\x64"
         "f\0"
         "\x03\x01"
         "\x01\xB6")},
      {"close", [](STREAM* o) { return rf_put_handle(o, RF_CLOSE, 7); }, B("\x00\x65\x00\x07")},
      {"path with texts", [](STREAM* o) { return rf_put_path_texts(o, 140, "p", "a", nullptr, 3); },
       B("\x00\x8C"
         "p\0a\0\0"
         "\x00\x03")},
      {"read", [](STREAM* o) { return rf_put_read(o, 0x102, 4088); },
       B("\x00\x66\x01\x02\x00\x00\x0F\xF8")},
      {"write", [&](STREAM* o) { return rf_put_write(o, 3, data, 3); },
       B("\x00\x67\x00\x03\x00\x00\x00\x03"
         "xyz")},
      {"seek", [](STREAM* o) { return rf_put_seek(o, 3, -2, 2); },
       B("\x00\x68\x00\x03\xFF\xFF\xFF\xFE\x00\x02")},
      {"access", [](STREAM* o) { return rf_put_path_short(o, RF_ACCESS, "p", 6); },
       B("\x00\x69"
         "p\0"
         "\x00\x06")},
      {"mkdir", [](STREAM* o) { return rf_put_path(o, RF_MKDIR, "d"); },
       B("\x00\x6A"
         "d\0")},
      {"stat", [](STREAM* o) { return rf_put_path(o, RF_STAT, "s"); },
       B("\x00\x6B"
         "s\0")},
      {"fstat", [](STREAM* o) { return rf_put_handle(o, RF_FSTAT, 1); }, B("\x00\x6C\x00\x01")},
      {"remove", [](STREAM* o) { return rf_put_path(o, RF_REMOVE, "r"); },
       B("\x00\x6D"
         "r\0")},
      {"lock file", [](STREAM* o) { return rf_put_lock(o, RF_LOCK_FILE, 2, 4, 0, 0); },
       B("\x00\x6F\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00")},
      {"lock range", [](STREAM* o) { return rf_put_lock(o, RF_LOCK_RANGE, 2, 1, 16, 256); },
       B("\x00\x70\x00\x02\x00\x01\x00\x00\x00\x10\x00\x00\x01\x00")},
      {"lock test", [](STREAM* o) { return rf_put_lock(o, RF_LOCK_TEST, 2, 1, 0, 1); },
       B("\x00\x71\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01")},
      {"chmod", [](STREAM* o) { return rf_put_path_short(o, RF_CHMOD, "m", 0644); },
       B("\x00\x73"
         "m\0"
         "\x01\xA4")},
      {"move", [](STREAM* o) { return rf_put_two_paths(o, RF_MOVE, "a", "b"); },
       B("\x00\x74"
         "a\0"
         "b\0")},
      {"rmdir", [](STREAM* o) { return rf_put_path(o, RF_RMDIR, "d"); },
       B("\x00\x75"
         "d\0")},
      {"two texts", [](STREAM* o) { return rf_put_two_texts(o, "p", "t1", nullptr, 9); },
       B("\x00\x77"
         "p\0"
         "t1\0"
         "\0"
         "\x00\x09")},
      {"opendir", [](STREAM* o) { return rf_put_path(o, RF_OPENDIR, "d"); },
       B("\x00\x78"
         "d\0")},
      {"opendir limited",
       [](STREAM* o) { return rf_put_path_long(o, RF_OPENDIR_LIMITED, "d", 100); },
       B("\x00\x79"
         "d\0"
         "\x00\x00\x00\x64")},
      {"readdir no mask", [](STREAM* o) { return rf_put_readdir(o, 4, 0); },
       B("\x00\x7A\x00\x04\x00\x05")},
      {"readdir masked", [](STREAM* o) { return rf_put_readdir(o, 4, 0xFF); },
       B("\x00\x7A\x00\x04\x00\x05")},
      {"readdir files", [](STREAM* o) { return rf_put_readdir(o, 4, 1); },
       B("\x00\x7A\x00\x04\x00\x01")},
      {"rewinddir", [](STREAM* o) { return rf_put_handle(o, RF_REWINDDIR, 4); },
       B("\x00\x7B\x00\x04")},
      {"closedir", [](STREAM* o) { return rf_put_handle(o, RF_CLOSEDIR, 4); },
       B("\x00\x7C\x00\x04")},
      {"driveinfo", [](STREAM* o) { return rf_put_path(o, RF_DRIVEINFO, "C:/"); },
       B("\x00\x7D"
         "C:/\0")},
      {"copy", [](STREAM* o) { return rf_put_two_paths(o, RF_COPY, "a", "b"); },
       B("\x00\x7E"
         "a\0"
         "b\0")},
      {"end", [](STREAM* o) { return rf_put_end(o); }, B("\x00\x7F")},
      {"lstat", [](STREAM* o) { return rf_put_path(o, RF_LSTAT, "l"); },
       B("\x00\x82"
         "l\0")},
      {"utime", [](STREAM* o) { return rf_put_utime(o, "u", 0x100000002LL, 3); },
       B("\x00\x83"
         "u\0"
         "\x00\x00\x00\x01\x00\x00\x00\x02"
         "\x00\x00\x00\x00\x00\x00\x00\x03")},
      {"two numbers", [](STREAM* o) { return rf_put_two_numbers(o, "p", 1, -1); },
       B("\x00\x84"
         "p\0"
         "\x00\x00\x00\x01\xFF\xFF\xFF\xFF")},
  };
  // Each case gets its own stream through written(), so a failing writer cannot disturb the cases
  // after it.
  for (const auto& c : cases) EXPECT_EQ(written(c.put), c.bytes) << c.what;
}

// Two ways to fail: the stream has no room, or the argument is refused although the stream has
// room.
TEST(RfCodec, RequestsOnAFailedStreamFail) {
  // The request would need 18 bytes, two for the code, 15 for the path and one for its NUL, and
  // the buffer holds 3. The writer has to pass the stream's failure on as -1.
  char buf[3];
  STREAM* out = smemopen(buf, sizeof buf, "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(rf_put_path(out, RF_STAT, "too long a path"), -1);
  sclose(out);
  STREAM* o2 = smemcreate("w", 16, 16);
  // A negative length must be refused with EINVAL, not turned into a huge unsigned count.
  EXPECT_EQ(rf_put_write(o2, 1, "x", -1), -1);
  EXPECT_EQ(errno, EINVAL);
  sclose(o2);
}

// Reads REPLY with READ; RESULT and, on failure, ERRNO (also the last
// error) are what it must give.
struct ReplyCase {
  const char* what;
  std::string reply;
  std::function<int(STREAM*)> read;
  int result;
  // Compared only when the result is negative; successful cases carry 0 here as a filler.
  int err;
};

// A status is a short in which 0 means success and another value is the errno, read unsigned: FF
// FE gives 0xFFFE, not -2. Input that ends too early gives EIO, a count that is negative or above
// the amount asked for gives EPROTO, and a text too long for its buffer gives ENAMETOOLONG. An
// open reply has no leading status; its path comes first, then the errno, then the handle. The
// readdir reader returns 1 for an entry and 0 for the empty name that ends the listing.
TEST(RfCodec, RepliesGiveTheirValuesErrnoAndLastError) {
  // The buffers are small on purpose. Eight bytes hold "/r/x" but not the ten that "/abcdefgh"
  // takes with its NUL.
  char path[8];
  int handle = -1;
  std::int32_t count = -1;
  char data[4];
  // Six bytes hold "f.txt" and its NUL exactly, so the readdir entry also tests the limit;
  // "VOLUME1" needs eight and is overlong.
  char name[6];
  int type = -1;
  std::int32_t size = -1, mode = -1;
  std::uint32_t serial = 0;
  int value = -1;
  const ReplyCase cases[] = {
      {"status ok", B("\x00\x00"), rf_get_status, 0, 0},
      {"status error", B("\x00\x0D"), rf_get_status, -1, EACCES},
      {"status large errno", B("\xFF\xFE"), rf_get_status, -1, 0xFFFE},
      {"status empty", B(""), rf_get_status, -1, EIO},
      {"status one byte", B("\x00"), rf_get_status, -1, EIO},
      {"open",
       B("/r/x\0"
         "\x00\x00\x00\x05"),
       [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, 0, 0},
      {"open error",
       B("\0"
         "\x00\x02\x00\x00"),
       [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, -1, ENOENT},
      {"open path overlong",
       B("/abcdefgh\0"
         "\x00\x00\x00\x05"),
       [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, -1, ENAMETOOLONG},
      {"open path unended", B("/abc"),
       [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, -1, EIO},
      {"open no handle", B("/a\0\x00\x00\x00"),
       [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, -1, EIO},
      {"read",
       B("\x00\x00\x00\x00\x00\x03"
         "abc"),
       [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, 0, 0},
      {"read more than asked",
       B("\x00\x00\x00\x00\x00\x05"
         "abcde"),
       [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, -1, EPROTO},
      {"read negative count", B("\x00\x00\xFF\xFF\xFF\xFF"),
       [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, -1, EPROTO},
      {"read short data",
       B("\x00\x00\x00\x00\x00\x03"
         "ab"),
       [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, -1, EIO},
      {"read error", B("\x00\x09"), [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, -1,
       EBADF},
      {"write", B("\x00\x00\x00\x00\x00\x02"),
       [&](STREAM* i) { return rf_get_write(i, 2, &count); }, 0, 0},
      {"write more than asked", B("\x00\x00\x00\x00\x00\x03"),
       [&](STREAM* i) { return rf_get_write(i, 2, &count); }, -1, EPROTO},
      {"write error", B("\x00\x1C"), [&](STREAM* i) { return rf_get_write(i, 2, &count); }, -1,
       ENOSPC},
      {"seek", B("\x00\x00\x00\x00\x10\x00"), [&](STREAM* i) { return rf_get_seek(i, &count); }, 0,
       0},
      {"seek short", B("\x00\x00\x00\x10"), [&](STREAM* i) { return rf_get_seek(i, &count); }, -1,
       EIO},
      {"short value", B("\x00\x00\x80\x01"), [&](STREAM* i) { return rf_get_short(i, &value); }, 0,
       0},
      {"short value error", B("\x00\x14"), [&](STREAM* i) { return rf_get_short(i, &value); }, -1,
       ENOTDIR},
      {"readdir entry",
       B("f.txt\0"
         "\x00\x01\x00\x00\x00\x09\x00\x00\x01\xA4"),
       [&](STREAM* i) { return rf_get_readdir(i, name, sizeof name, &type, &size, &mode); }, 1, 0},
      {"readdir end", B("\0"),
       [&](STREAM* i) { return rf_get_readdir(i, name, sizeof name, &type, &size, &mode); }, 0, 0},
      {"readdir overlong",
       B("longer.txt\0"
         "\x00\x01\x00\x00\x00\x09\x00\x00\x01\xA4"),
       [&](STREAM* i) { return rf_get_readdir(i, name, sizeof name, &type, &size, &mode); }, -1,
       ENAMETOOLONG},
      {"readdir short numbers",
       B("f\0"
         "\x00\x01\x00"),
       [&](STREAM* i) { return rf_get_readdir(i, name, sizeof name, &type, &size, &mode); }, -1,
       EIO},
      {"driveinfo",
       B("\x00\x00"
         "VOL\0"
         "\x00\x03\xDE\xAD\xBE\xEF"),
       [&](STREAM* i) { return rf_get_driveinfo(i, name, sizeof name, &type, &serial); }, 0, 0},
      {"driveinfo overlong",
       B("\x00\x00"
         "VOLUME1\0"
         "\x00\x03\xDE\xAD\xBE\xEF"),
       [&](STREAM* i) { return rf_get_driveinfo(i, name, sizeof name, &type, &serial); }, -1,
       ENAMETOOLONG},
      {"driveinfo error", B("\x00\x13"),
       [&](STREAM* i) { return rf_get_driveinfo(i, name, sizeof name, &type, &serial); }, -1,
       ENODEV},
  };
  for (const auto& c : cases) {
    // The case is const, while the stream is opened on a plain char pointer, so each run works on
    // its own writable copy. The copy must outlive the stream, which is closed before the loop
    // body ends.
    std::string copy = c.reply;
    // The empty reply is passed as a null pointer with length 0, and opening that must still
    // succeed for the reader to meet the end of input.
    STREAM* in = smemopen(copy.empty() ? nullptr : &copy[0], static_cast<long>(copy.size()), "r");
    ASSERT_NE(in, nullptr) << c.what;
    // Both error values are cleared before each read, so a value left by the preceding case cannot
    // pass for this one's.
    errno = 0;
    al_set_last_error(0);
    EXPECT_EQ(c.read(in), c.result) << c.what;
    // A successful call may leave errno at anything, so the error values are checked after
    // failures only.
    if (c.result < 0) {
      EXPECT_EQ(errno, c.err) << c.what;
      EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(c.err)) << c.what;
    }
    sclose(in);
  }
}

// Feeds the bytes to one reader, stores its return value in *result and returns what it left
// unread. Tests append an "N" as the start of a next reply: getting exactly "N" back proves that
// the reader stopped at the right byte.
std::string fed(const std::string& bytes, const std::function<int(STREAM*)>& read, int* result) {
  std::string copy = bytes;
  STREAM* in = smemopen(&copy[0], static_cast<long>(copy.size()), "r");
  *result = read(in);
  // What the reader left: after an overlong text it must still stand at
  // the next reply.
  std::string rest;
  // An int, because the end is signalled by a negative value that has to be told apart from a byte
  // before the narrowing to char.
  int c;
  while ((c = sgetc(in)) >= 0) rest += static_cast<char>(c);
  sclose(in);
  return rest;
}

// Where the table above checks results and errors, this one checks the values delivered and the
// position after the reply.
TEST(RfCodec, RepliesFillTheirFieldsAndStayInStep) {
  char path[8];
  int handle = -1, r = 0;
  EXPECT_EQ(fed(
                B("/r/x\0"
                  "\x00\x00\x00\x05"
                  "N"),
                [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, &r),
            "N");
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(path, "/r/x");
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(fed(
                B("/abcdefgh\0"
                  "\x00\x00\x00\x05"
                  "N"),
                [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, &r),
            "N");
  // The overlong path fails the call, but the rest of its text and both numbers after it are
  // consumed, or the leftover would not be just "N". The path is left empty, not cut short, so no
  // caller can use a truncated name.
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(path, "");

  char name[RF_NAME_MAX];
  int type = 0;
  std::int32_t size = 0, mode = 0;
  EXPECT_EQ(
      fed(
          B("f.txt\0"
            "\x00\x01\x00\x00\x00\x09\x00\x00\x01\xA4"
            "N"),
          [&](STREAM* i) { return rf_get_readdir(i, name, sizeof name, &type, &size, &mode); }, &r),
      "N");
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(name, "f.txt");
  EXPECT_EQ(type, 1);
  EXPECT_EQ(size, 9);
  // The mode arrives as 00 00 01 A4, which is octal 644.
  EXPECT_EQ(mode, 0644);

  char data[4] = {};
  std::int32_t count = 0;
  // Four bytes are asked for and three arrive, which is a valid short read. The reader has to go
  // by the count in the reply: taking four bytes would swallow the "N".
  EXPECT_EQ(fed(
                B("\x00\x00\x00\x00\x00\x03"
                  "abcN"),
                [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, &r),
            "N");
  EXPECT_EQ(count, 3);
  // Built with a length, as the reader delivers raw data and a count, not a terminated text.
  EXPECT_EQ(std::string(data, 3), "abc");

  char vol[16];
  std::uint32_t serial = 0;
  fed(
      B("\x00\x00"
        "VOL\0"
        "\x00\x03\xDE\xAD\xBE\xEF"),
      [&](STREAM* i) { return rf_get_driveinfo(i, vol, sizeof vol, &type, &serial); }, &r);
  EXPECT_STREQ(vol, "VOL");
  EXPECT_EQ(type, 3);
  // The top bit of the serial is set, so the comparison is unsigned.
  EXPECT_EQ(serial, 0xDEADBEEFu);
}

// Replies that cannot be read in step: the reader stops at once and marks
// the input failed, so that its session takes no further request.
TEST(RfCodec, RepliesOutOfStepMarkTheInputFailed) {
  char path[8];
  int handle = -1;
  std::int32_t count = 0;
  char data[4];
  char name[16];
  int type = 0;
  std::int32_t size = 0, mode = 0;
  const std::string endless(70000, 'n');  // no NUL within the drain bound
  // The first path does end, but only after 70000 characters; EPROTO in place of ENAMETOOLONG
  // shows that the reader gave up before reaching that NUL. The count 7F FF FF FF comes with no
  // data behind it, and EPROTO in place of EIO shows that it is refused before any data is read.
  const ReplyCase cases[] = {
      {"path without end", endless + std::string("\0\x00\x00\x00\x01", 5),
       [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, -1, EPROTO},
      {"entry without end", endless,
       [&](STREAM* i) { return rf_get_readdir(i, name, sizeof name, &type, &size, &mode); }, -1,
       EPROTO},
      {"count above the ask", B("\x00\x00\x7F\xFF\xFF\xFF"),
       [&](STREAM* i) { return rf_get_read(i, data, 4, &count); }, -1, EPROTO},
      {"written above the ask", B("\x00\x00\x00\x00\x00\x09"),
       [&](STREAM* i) { return rf_get_write(i, 4, &count); }, -1, EPROTO},
  };
  for (const ReplyCase& c : cases) {
    std::string copy = c.reply;
    STREAM* in = smemopen(&copy[0], static_cast<long>(copy.size()), "r");
    EXPECT_EQ(c.read(in), -1) << c.what;
    EXPECT_EQ(errno, c.err) << c.what;
    // The flag on the stream, not just the return value, is what tells later users of the input
    // that its position is no longer known.
    EXPECT_TRUE(in->flags & SF_ERR) << c.what;
    sclose(in);
  }
  // An overlong path on a file the server opened still gives its handle,
  // for the caller to close.
  int r = 0;
  // Reset, so that the 5 checked below can only come from this call.
  handle = -1;
  fed(
      B("/abcdefgh\0"
        "\x00\x00\x00\x05"),
      [&](STREAM* i) { return rf_get_open(i, path, sizeof path, &handle); }, &r);
  EXPECT_EQ(r, -1);
  // A caller must therefore look at the handle even after -1, or the open file on the server would
  // stay open.
  EXPECT_EQ(handle, 5);
}

TEST(RfCodec, StatRecordFieldsInOrder) {
  // Each field has a different value, so swapped fields show up, and the unused four bytes are all
  // ones, so a reader that fails to skip them gets a wrong link count. After the status the record
  // takes 40 bytes: shorts for mode and links, four bytes for each of the rest.
  const std::string reply =
      B("\x00\x00"
        "\x81\xA4"          // mode
        "\x00\x00\x00\x2A"  // inode
        "\x00\x00\x00\x03"  // device
        "\xFF\xFF\xFF\xFF"  // unused
        "\x00\x02"          // links
        "\x00\x00\x03\xE8"  // user
        "\x00\x00\x00\x64"  // group
        "\x00\x01\x00\x00"  // size
        "\x5F\x5E\x10\x00"  // access
        "\x5F\x5E\x10\x01"  // modification
        "\xF0\x00\x00\x00"  // change: above 2^31, read unsigned
        "N");
  al_stat_t st;
  int r = -1;
  EXPECT_EQ(fed(
                reply, [&](STREAM* i) { return rf_get_stat(i, &st); }, &r),
            "N");
  ASSERT_EQ(r, 0);
  // The types of these fields differ between platforms, so values are cast to a common type, and
  // mode and inode are compared in their low 16 bits. 0x81A4 is a regular file with permissions
  // 644.
  EXPECT_EQ(static_cast<long long>(st.st_mode & 0xFFFF), 0x81A4);
  EXPECT_EQ(static_cast<long long>(st.st_ino & 0xFFFF), 0x2A);
  EXPECT_EQ(static_cast<unsigned>(st.st_dev), 3u);
  EXPECT_EQ(static_cast<long long>(st.st_nlink), 2);
  EXPECT_EQ(static_cast<long long>(st.st_size), 0x10000);
  EXPECT_EQ(static_cast<long long>(st.st_atime), 0x5F5E1000LL);
  EXPECT_EQ(static_cast<long long>(st.st_mtime), 0x5F5E1001LL);
  // Read as a signed 32-bit number this time would come out negative.
  EXPECT_EQ(static_cast<long long>(st.st_ctime), 0xF0000000LL);

  // The record breaks off after the mode: the reader uses up what there is and fails with EIO.
  EXPECT_EQ(fed(
                B("\x00\x00\x81\xA4"), [&](STREAM* i) { return rf_get_stat(i, &st); }, &r),
            "");
  EXPECT_EQ(r, -1);
  // fed() drains and closes the stream after the read, so errno has to survive both for this check
  // to hold.
  EXPECT_EQ(errno, EIO);
  // An error status stands alone with no record behind it, so the reader must stop after two bytes
  // and report the errno, not EIO.
  fed(
      B("\x00\x02"), [&](STREAM* i) { return rf_get_stat(i, &st); }, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
