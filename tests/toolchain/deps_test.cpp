// Each outside library is linked and does its basic job in this build.
#include <curl/curl.h>
#include <expat.h>
#include <gtest/gtest.h>
#include <libssh2.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

namespace {

// Tally of one parse. The test passes its address as user data, and expat hands it to each
// handler.
struct Counts {
  int elements = 0;
  int depth = 0;
  int max_depth = 0;
  std::string text;
};

void XMLCALL on_start(void* data, const XML_Char*, const XML_Char**) {
  auto* c = static_cast<Counts*>(data);
  ++c->elements;
  if (++c->depth > c->max_depth) c->max_depth = c->depth;
}
void XMLCALL on_end(void* data, const XML_Char*) { --static_cast<Counts*>(data)->depth; }
// Expat may deliver one stretch of text in several calls, and s has no terminator, so the pieces
// are appended by length.
void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  static_cast<Counts*>(data)->text.append(s, static_cast<size_t>(len));
}

TEST(Deps, ExpatParsesASmallDocument) {
  const char doc[] = "<?xml version=\"1.0\"?><root a=\"1\"><item>x&amp;y</item><item/></root>";
  XML_Parser p = XML_ParserCreate(nullptr);
  ASSERT_NE(p, nullptr);
  Counts c;
  XML_SetUserData(p, &c);
  XML_SetElementHandler(p, on_start, on_end);
  XML_SetCharacterDataHandler(p, on_text);
  // The final 1 marks this as the last piece of input, so expat also checks that the document is
  // complete.
  EXPECT_EQ(XML_Parse(p, doc, static_cast<int>(std::strlen(doc)), 1), XML_STATUS_OK);
  // One root and two items make three elements; the items sit at depth 2, and the closing tags
  // bring the depth back to 0. The entity &amp; arrives decoded as a single character.
  EXPECT_EQ(c.elements, 3);
  EXPECT_EQ(c.max_depth, 2);
  EXPECT_EQ(c.depth, 0);
  EXPECT_EQ(c.text, "x&y");
  XML_ParserFree(p);

  // A malformed document is reported, with its line.
  XML_Parser bad = XML_ParserCreate(nullptr);
  const char broken[] = "<a>\n<b></a>";
  EXPECT_EQ(XML_Parse(bad, broken, static_cast<int>(std::strlen(broken)), 1), XML_STATUS_ERROR);
  EXPECT_EQ(XML_GetErrorCode(bad), XML_ERROR_TAG_MISMATCH);
  EXPECT_EQ(XML_GetCurrentLineNumber(bad), 2u);
  XML_ParserFree(bad);
}

TEST(Deps, OpenSslComputesSha256) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ASSERT_EQ(EVP_Digest("abc", 3, md, &len, EVP_sha256(), nullptr), 1);
  ASSERT_EQ(len, 32u);
  std::string hex;
  for (unsigned i = 0; i < len; ++i) {
    char b[3];
    // Two hex digits and the terminator fill b exactly; the 32 bytes give 64 digits.
    std::snprintf(b, sizeof b, "%02x", md[i]);
    hex += b;
  }
  // The well-known SHA-256 test vector for "abc".
  EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Deps, Libssh2InitialisesAndExits) {
  ASSERT_EQ(libssh2_init(0), 0);
  LIBSSH2_SESSION* s = libssh2_session_init();
  ASSERT_NE(s, nullptr);
  // The session has to be freed before libssh2_exit ends the library's global state.
  EXPECT_EQ(libssh2_session_free(s), 0);
  libssh2_exit();
  // Asking for version 0 sets no minimum, so the version string comes back.
  EXPECT_NE(libssh2_version(0), nullptr);
}

TEST(Deps, CurlSpeaksFtpAndSftp) {
  ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
  CURL* h = curl_easy_init();
  ASSERT_NE(h, nullptr);
  // This only stores the URL. No transfer is performed, so the test needs no server; the protocol
  // list below shows what libcurl supports.
  EXPECT_EQ(curl_easy_setopt(h, CURLOPT_URL, "sftp://127.0.0.1/none"), CURLE_OK);
  curl_easy_cleanup(h);

  bool ftp = false, sftp = false;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // The list ends with a null pointer.
  for (const char* const* p = info->protocols; *p; ++p) {
    ftp = ftp || std::strcmp(*p, "ftp") == 0;
    sftp = sftp || std::strcmp(*p, "sftp") == 0;
  }
  EXPECT_TRUE(ftp);
  EXPECT_TRUE(sftp) << "libcurl was built without libssh2";
  curl_global_cleanup();
}

}  // namespace
