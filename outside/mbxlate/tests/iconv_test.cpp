// The single-byte code tables against the C library's iconv, derived here
// afresh: each byte to its character and each character of the basic plane
// back to its byte.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "mbx_sbcs_names.h"
#include "mbx_test_util.h"

using mbxtest::Mode;

namespace {

// Converts IN with CD; the output, or nothing when iconv refuses.
bool iconv_one(iconv_t cd, const char* in, size_t in_size, std::string* out) {
  char buffer[16];
  char* ip = const_cast<char*>(in);
  char* op = buffer;
  size_t il = in_size, ol = sizeof buffer;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1))
    return false;
  out->assign(buffer, sizeof buffer - ol);
  return true;
}

TEST(MbxlateIconv, SingleByteTablesAgree) {
  for (const auto& name : mbxlate::kSbcsIconvNames) {
    SCOPED_TRACE(name.name);
    Mode mode(false, name.name);
    ASSERT_STREQ(mbxlate::XcsGetCurrentConverterName(), name.name);
    iconv_t to_unicode = iconv_open("UTF-16LE", name.iconv_name);
    iconv_t from_unicode = iconv_open(name.iconv_name, "UTF-16LE");
    ASSERT_NE(to_unicode, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(from_unicode, reinterpret_cast<iconv_t>(-1));
    int mismatches = 0;
    for (int b = 1; b < 0x100; ++b) {
      const char in[2] = {static_cast<char>(b), 0};
      std::string expected;
      bool defined = iconv_one(to_unicode, in, 1, &expected);
      char16_t ours[4];
      MbxlateControl ctl = {1, -1, 4, 0, 0, 0};
      int result = mbxlate::MbxlateNativeToUtf16(in, ours, &ctl);
      if (defined) {
        if (result != 1 || std::string(reinterpret_cast<char*>(ours), 2) != expected) ++mismatches;
      } else if (result != -3) {
        ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << "bytes to characters";
    mismatches = 0;
    for (uint32_t cp = 1; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const char16_t in[2] = {static_cast<char16_t>(cp), 0};
      std::string expected;
      // Only single-byte answers that decode back to the character: iconv
      // may also compose a character from a letter and a combining mark, or
      // write a canonically equivalent character's byte (U+0341 as the
      // byte of U+0301 in CP1258), which a converter that keeps characters
      // as they are does not.
      std::string back;
      bool defined = iconv_one(from_unicode, reinterpret_cast<const char*>(in), 2, &expected) &&
                     expected.size() == 1 && iconv_one(to_unicode, expected.data(), 1, &back) &&
                     back == std::string(reinterpret_cast<const char*>(in), 2);
      char ours[4];
      MbxlateControl ctl = {1, -1, 4, 0, 0, 0};
      int result = mbxlate::MbxlateUtf16ToNative(in, ours, &ctl);
      if (defined ? (result != 1 || ours[0] != expected[0]) : result != -3) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "characters to bytes";
    iconv_close(to_unicode);
    iconv_close(from_unicode);
  }
}

}  // namespace
