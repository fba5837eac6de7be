// The rich-text field's portable decisions: which links it opens, and its
// record-link texts.
#include <gtest/gtest.h>

#include <string>

#include "qv_richtext.h"

namespace {
std::u16string u16(std::string_view s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

TEST(QvLinkSchemes, SettingText) {
  struct Case {
    const char* setting;
    std::vector<std::string> schemes;
  } cases[] = {
      {kQvDefaultLinkSchemes, {"http", "https", "mailto"}},
      {"HTTPS,,Mailto;  news\tftp", {"https", "mailto", "news", "ftp"}},
      {"", {}},
      {"   ", {}},
      // Never local programs or files: "file", drive letters; names that
      // are no scheme are left out, repeats count once.
      {"file FILE c C: http:// 1http h-t.t+p http http", {"h-t.t+p", "http"}},
  };
  for (const auto& c : cases) EXPECT_EQ(qvParseLinkSchemes(c.setting), c.schemes) << c.setting;
}

TEST(QvLinkSchemes, AllowAndDeny) {
  const auto defaults = qvParseLinkSchemes(kQvDefaultLinkSchemes);
  const auto withFile = qvParseLinkSchemes("http file c news");
  struct Case {
    std::u16string link;
    bool allowed;
  } cases[] = {
      {u"http://example.com/a?b=c", true},
      {u"https://example.com", true},
      {u"HTTP://EXAMPLE.COM", true},  // schemes compare without case
      {u"HtTpS://x", true},
      {u"mailto:someone@example.com", true},
      {u"MAILTO:x@y", true},
      {u"mailto", false},   // no colon: a name of a local program
      {u"mailto:", false},  // nothing after it
      {u"file:///C:/Windows/system32/calc.exe", false},
      {u"FILE://host/share/x.exe", false},
      {u"javascript:alert(1)", false},
      {u"vbscript:x", false},
      {u"ms-settings:", false},
      {u" http://example.com", false},  // leading space
      {u"\thttp://example.com", false},
      {u"http://exa mple.com", false},
      {u"http://example.com\" -x", false},
      {u"\\\\host\\share\\x.exe", false},
      {u"C:\\x.exe", false},
      {u"c:/x.exe", false},
      {u"calc.exe", false},
      {u"http:example.com", false},  // a web link names its host
      {u"http://", false},
      {u"http:///etc/passwd", false},
      {u"http:\\\\host\\x", false},
      {u":http://x", false},
      {u"", false},
      {std::u16string(u"http://a\0.exe", 13), false},  // embedded NUL
      {u"http://a\r\nb", false},
      {u"http://a\x7F", false},
      {u"ht\x00E9p://x", false},  // not a scheme
  };
  for (const auto& c : cases) {
    std::string shown(c.link.begin(), c.link.end());
    EXPECT_EQ(qvLinkAllowed(c.link, defaults), c.allowed) << shown;
  }
  // A listed "file" or drive letter still opens nothing; other listed
  // schemes do, the unlisted defaults do not.
  EXPECT_FALSE(qvLinkAllowed(u"file:///x", withFile));
  EXPECT_FALSE(qvLinkAllowed(u"c:x", withFile));
  EXPECT_TRUE(qvLinkAllowed(u"news:comp.lang", withFile));
  EXPECT_FALSE(qvLinkAllowed(u"mailto:x@y", withFile));
  EXPECT_FALSE(qvLinkAllowed(u"http://x", {}));

  // Very long links: up to the bound, not beyond.
  std::u16string longLink = u"https://example.com/";
  longLink.resize(kQvMaxLinkLength, u'a');
  EXPECT_TRUE(qvLinkAllowed(longLink, defaults));
  longLink.push_back(u'a');
  EXPECT_FALSE(qvLinkAllowed(longLink, defaults));
  EXPECT_FALSE(qvLinkAllowed(std::u16string(1 << 20, u'h'), defaults));
}

TEST(QvRecordLink, Escaping) {
  EXPECT_EQ(qvEscapeLinkValue(u"a/b=c"), u"a%2Fb%3Dc");
  EXPECT_EQ(qvEscapeLinkValue(u"%&*/=?|"), u"%25%26%2A%2F%3D%3F%7C");
  EXPECT_EQ(qvEscapeLinkValue(u"plain text #1"), u"plain text #1");
  EXPECT_EQ(qvEscapeLinkValue(u""), u"");
  EXPECT_EQ(qvEscapeLinkValue(u"%25"), u"%2525");  // escaping twice stays visible
}

TEST(QvRecordLink, Modes) {
  struct Case {
    int mode;
    const char* host;
    const char* names;
    const char* text;
    std::int32_t type, first;
    bool password;
    bool ok;
    const char* result;
  } cases[] = {
      // Mode 0: host/before/after/value.
      {0, "host", "table.field", "a/b=c", -1, 0, false, true, "host/table/field/a%2Fb%3Dc"},
      {0, "host", "table.field.x", "v", -1, 0, false, true, "host/table/field.x/v"},
      {0, "", "table.field", "v", -1, 0, false, false, ""},
      {0, "host", "tablefield", "v", -1, 0, false, false, ""},
      {0, "host", ".field", "v", -1, 0, false, false, ""},
      {0, "host", "table.", "v", -1, 0, false, false, ""},
      {0, "host", "", "v", -1, 0, false, true, ""},
      // Mode 1 by field type.
      {1, "h", "t.f", "12", 2, 42, false, true, "t.f=42"},
      {1, "h", "t.f", "12", 3, -7, false, true, "t.f=-7"},
      {1, "h", "t.f", "12", 2, 0, false, true, ""},
      {1, "h", "t.f", "", 2, 42, false, true, "t.f=''"},
      {1, "h", "t.f", "a=b", 1, 0, false, true, "t.f=a%3Db"},
      {1, "h", "t.f", "x", 0, 0, false, true, "t.f='x'"},
      {1, "h", "t.f", "x", -1, 0, false, true, "t.f='x'"},
      {1, "h", "", "x", 1, 0, false, true, ""},
      // Mode 2 and others.
      {2, "h", "t.f", "a|b", -1, 0, false, true, "a%7Cb"},
      {3, "h", "t.f", "x", -1, 0, false, false, ""},
      {-1, "h", "t.f", "x", -1, 0, false, false, ""},
      // A password field gives out nothing in any mode.
      {0, "host", "t.f", "secret", -1, 0, true, false, ""},
      {2, "host", "t.f", "secret", -1, 0, true, false, ""},
  };
  for (const auto& c : cases) {
    std::u16string host = u16(c.host), names = u16(c.names), text = u16(c.text);
    QvRichLinkInput in{host, names, text, c.type, c.first, c.password};
    std::u16string out = u"stale";
    EXPECT_EQ(qvRichLinkText(c.mode, in, &out), c.ok) << c.mode << " " << c.names << " " << c.text;
    EXPECT_EQ(out, u16(c.result)) << c.mode << " " << c.names << " " << c.text;
  }
}

TEST(QvRecordLink, ClipboardText) {
  EXPECT_EQ(qvRecordLinkClipText(u"host/table/field/x", 7), u"cvtp://host/table/field/x?compnr=7");
  EXPECT_EQ(qvRecordLinkClipText(u"h/t/f/", -1), u"cvtp://h/t/f/?compnr=-1");
}
