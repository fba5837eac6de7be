// The application objects' portable logic: path references with their
// bound, open modes, bare names, dialog results, the launcher's command
// lines, the help command table and failure text, and picture rows with
// their compacted palettes read back through the GIF decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ds_gif.h"
#include "ts_appobj.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_eventsrc.h"
#include "ts_names.h"

namespace {

// Builds a lookup with fixed answers for the three built-in references, so results don't depend on
// the machine. A name missing from the map yields an empty string, which is how "${UNKNOWN}\rest"
// comes out as "\rest".
TsPathLookup lookupOf(std::map<std::u16string, std::u16string> env) {
  TsPathLookup l;
  l.root = [] { return std::u16string(u"C:\\qor"); };
  l.temporary = [] { return std::u16string(u"C:\\tmp"); };
  l.desktop = [] { return std::u16string(u"C:\\Users\\me\\Desktop"); };
  // The map is captured by copy because env ends when this function returns, while the lookup is
  // used afterwards.
  l.environment = [env](std::u16string_view name) {
    auto it = env.find(std::u16string(name));
    return it == env.end() ? std::u16string() : it->second;
  };
  return l;
}

TEST(TsExpandPath, ReferencesRepeatsSlashesAndTheBound) {
  // Substituted text is scanned again: "${NEST}" becomes "${QOR}/sub" and then "C:\qor\sub". The
  // looping entries stress the bound in different ways: SELF grows by one character a round, PING
  // and PONG swap at constant length, and TWICE doubles its references.
  const TsPathLookup lookup = lookupOf({{u"HOME", u"D:/home"},
                                        {u"qor", u"lower"},
                                        {u"SELF", u"a${SELF}"},
                                        {u"PING", u"${PONG}"},
                                        {u"PONG", u"${PING}"},
                                        {u"NEST", u"${QOR}/sub"},
                                        {u"TWICE", u"${TWICE}${TWICE}"}});
  struct Case {
    std::u16string in;
    // When true, forward slashes become backslashes in the whole result, including those that came
    // from a value: "D:/home" plus "/x" gives "D:\home\x".
    bool slashes;
    std::u16string out;
    bool stopped;
  } cases[] = {
      {u"${QOR}\\bin", true, u"C:\\qor\\bin", false},
      {u"${QOR_TMP}\\a.txt", true, u"C:\\tmp\\a.txt", false},
      {u"${DESKTOP}/folder/file.txt", true, u"C:\\Users\\me\\Desktop\\folder\\file.txt", false},
      {u"${HOME}/x", true, u"D:\\home\\x", false},
      {u"${HOME}/x", false, u"D:/home/x", false},
      // Names compare case-sensitively: "qor" is an environment name.
      {u"${qor}", true, u"lower", false},
      {u"${UNKNOWN}\\rest", true, u"\\rest", false},
      {u"${QOR}+${QOR}+${QOR_TMP}", true, u"C:\\qor+C:\\qor+C:\\tmp", false},
      {u"${NEST}", true, u"C:\\qor\\sub", false},
      {u"no reference", true, u"no reference", false},
      {u"${unclosed", true, u"${unclosed", false},
      {u"}${", true, u"}${", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so an expansion that never writes the flag
    // fails the check. The loop cases below start from false for the same reason.
    bool stopped = true;
    EXPECT_EQ(tsExpandPath(c.in, lookup, c.slashes, &stopped), c.out);
    EXPECT_EQ(stopped, c.stopped);
  }
  // A value holding its own reference, directly or through another, ends
  // with the text as it stands and a report.
  for (const char16_t* loop : {u"${SELF}", u"${PING}", u"${TWICE}"}) {
    bool stopped = false;
    const std::u16string out = tsExpandPath(loop, lookup, true, &stopped);
    EXPECT_TRUE(stopped);
    // The length limit has to hold for TWICE too, whose text would otherwise double each round,
    // and an unresolved reference must still be visible in what is returned.
    EXPECT_LE(out.size(), kTsExpandMaxLength);
    EXPECT_NE(out.find(u"${"), std::u16string::npos);
  }
  // A 10,000-character name and value expand in one round.
  const std::u16string longName(10000, u'N');
  // The bound must not cut off a single long value: 10,000 characters have to come through whole,
  // with no report of a stop.
  const TsPathLookup big = lookupOf({{longName, std::u16string(10000, u'v')}});
  bool stopped = true;
  EXPECT_EQ(tsExpandPath(u"${" + longName + u"}", big, true, &stopped),
            std::u16string(10000, u'v'));
  EXPECT_FALSE(stopped);
}

TEST(TsFileObject, CreateModeToOpenParameters) {
  // These are the bits Win32 names GENERIC_READ and GENERIC_WRITE.
  constexpr std::uint32_t R = 0x80000000, W = 0x40000000;
  // The low two bits choose the access, with 3 falling back to read. 0x10, 0x20 and 0x30 give
  // share 0, 1 and 2, while 0x40 and 0x70 give 3 like 0. 0x80 clears inherit. 0x1000 gives
  // disposition 2, or 4 together with 0x2000, which alone changes nothing. 0x4000 sets buffered
  // and text, 0x8000 only buffered, and 0x8000 wins when both are set, as the last row shows.
  struct Case {
    std::uint32_t mode;
    std::uint32_t access, share, disposition;
    bool inherit, buffered, text;
  } cases[] = {
      {0x0, R, 3, 3, true, false, false},     {0x1, W, 3, 3, true, false, false},
      {0x2, R | W, 3, 3, true, false, false}, {0x3, R, 3, 3, true, false, false},
      {0x10, R, 0, 3, true, false, false},    {0x20, R, 1, 3, true, false, false},
      {0x30, R, 2, 3, true, false, false},    {0x40, R, 3, 3, true, false, false},
      {0x70, R, 3, 3, true, false, false},    {0x80, R, 3, 3, false, false, false},
      {0x1001, W, 3, 2, true, false, false},  {0x3001, W, 3, 4, true, false, false},
      {0x2000, R, 3, 3, true, false, false},  {0x4002, R | W, 3, 3, true, true, true},
      {0x8000, R, 3, 3, true, true, false},   {0xFFFFFFFF, R, 3, 4, false, true, false},
  };
  for (const Case& c : cases) {
    const TsOpenParams p = tsOpenParams(c.mode);
    // The mode is printed in decimal on failure, so 0x1001 appears as 4097.
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(p.access, c.access);
    EXPECT_EQ(p.share, c.share);
    EXPECT_EQ(p.disposition, c.disposition);
    EXPECT_EQ(p.inherit, c.inherit);
    EXPECT_EQ(p.buffered, c.buffered);
    EXPECT_EQ(p.text, c.text);
  }
}

// A name without either kind of slash gets the temporary directory's reference in front, unless it
// begins with "${QOR". That test looks at the leading text only, so "${QORX}" is kept as well,
// while "${HOME}x" is prefixed. The reference is added as text and still has to be expanded before
// the name is a path.
TEST(TsFileObject, BareNamesLiveInTheTemporaryDirectory) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"report.txt", "${QOR_TMP}\\report.txt"},
      {"", "${QOR_TMP}\\"},
      {"..", "${QOR_TMP}\\.."},
      {"a\\b.txt", "a\\b.txt"},
      {"a/b.txt", "a/b.txt"},
      {"${QOR_TMP}x", "${QOR_TMP}x"},
      {"${QORX}", "${QORX}"},
      {"${HOME}x", "${QOR_TMP}\\${HOME}x"},
  };
  for (const Case& c : cases) EXPECT_EQ(tsFileObjectName(c.in), c.out) << c.in;
}

TEST(TsFileObject, DialogFlagsAndPreset) {
  // The outgoing flags lose bit 0x80000, and the incoming ones lose the bits 0xE0: 0x802E4 becomes
  // 0x80204. A preset name is cut to one character less than kTsDialogNameChars.
  EXPECT_EQ(tsDialogFlagsOut(0x80204), 0x204u);
  EXPECT_EQ(tsDialogFlagsIn(0x802E4), 0x80204u);
  EXPECT_EQ(tsDialogPreset(std::u16string(5000, u'x')).size(), kTsDialogNameChars - 1);
  EXPECT_EQ(tsDialogPreset(u"short"), u"short");
}

// Keeps the low byte of each character, so it is right for ASCII text only. It serves both as the
// failure message text and as the converter passed to tsBuildStringArray.
std::string ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += char(c);
  return out;
}

TEST(TsFileObject, DialogResults) {
  // The buffer goes in with its full size, so embedded NULs count as content. The offset is the
  // index where the file name starts, as in 7 for "C:\dir\one.txt".
  auto parse = [](std::u16string buffer, std::size_t offset, bool multi, TsDialogResult* r) {
    return tsParseDialogResult(buffer.data(), buffer.size(), offset, multi, r);
  };
  // One result is reused for the following parses, so a successful parse must replace the old
  // folder and paths: three paths after the first, exactly one after the second.
  TsDialogResult r;
  // Three files of one folder.
  ASSERT_TRUE(parse(std::u16string(u"C:\\dir\0a\0bb\0c\0\0", 16), 0, true, &r));
  // The literal needs its explicit length of 16, since the string would otherwise end at the first
  // NUL. The text before that NUL is the folder, and each later name is joined to it with a
  // backslash.
  EXPECT_EQ(r.folder, u"C:\\dir");
  EXPECT_EQ(r.paths, (std::vector<std::u16string>{u"C:\\dir\\a", u"C:\\dir\\bb", u"C:\\dir\\c"}));
  std::string array;
  EXPECT_TRUE(tsBuildStringArray(r, ascii, &array));
  // The array holds bare names without the folder, each closed by one NUL: 2 + 3 + 2 = 7 bytes,
  // with no additional terminator counted.
  EXPECT_EQ(array, std::string("a\0bb\0c\0", 7));
  // Multiple selection with one file: the buffer holds its full path.
  ASSERT_TRUE(parse(std::u16string(u"C:\\dir\\one.txt\0\0", 16), 7, true, &r));
  EXPECT_EQ(r.folder, u"C:\\dir");
  EXPECT_EQ(r.paths, std::vector<std::u16string>{u"C:\\dir\\one.txt"});
  EXPECT_TRUE(tsBuildStringArray(r, ascii, &array));
  EXPECT_EQ(array, std::string("one.txt\0", 8));
  // A file in a drive's root keeps no trailing backslash in the folder.
  ASSERT_TRUE(parse(std::u16string(u"C:\\x.txt\0", 9), 3, false, &r));
  EXPECT_EQ(r.folder, u"C:");
  // A result without its final NUL ends at the buffer's end.
  ASSERT_TRUE(parse(std::u16string(u"C:\\d\0p\0q", 8), 0, true, &r));
  EXPECT_EQ(r.paths, (std::vector<std::u16string>{u"C:\\d\\p", u"C:\\d\\q"}));
  ASSERT_TRUE(parse(u"C:\\nonul", 3, false, &r));
  EXPECT_EQ(r.paths, std::vector<std::u16string>{u"C:\\nonul"});
  // An empty buffer names nothing.
  EXPECT_FALSE(parse(std::u16string(2, u'\0'), 0, true, &r));
  EXPECT_FALSE(tsParseDialogResult(nullptr, 0, 0, true, &r));
  // Four-byte characters are stepped over whole; a cut one stops the scan.
  TsDialogResult two{u"C:", {u"C:\\a", u"C:\\b"}};
  // Puts a four-byte character, 0x9B and three newline bytes, after the first byte. The expected
  // array holds it once, so the names are converted as one joined text and not one by one.
  // Newlines between names become NULs, but those inside the character must survive.
  auto withMarker = [](const std::u16string& t) {
    std::string s = ascii(t);
    return s.substr(0, 1) + std::string("\x9B\n\n\n", 4) + s.substr(1);
  };
  EXPECT_TRUE(tsBuildStringArray(two, withMarker, &array));
  EXPECT_EQ(array, std::string("a\x9B\n\n\n\0b\0", 8));
  // Ignores its input and returns text whose last character starts with 0x9B but has one byte left
  // instead of three. The build then returns false and still hands over the names finished before
  // it, "a" and "b", as four bytes.
  auto cut = [](const std::u16string&) { return std::string("a\nb\n\x9B\n", 6); };
  EXPECT_FALSE(tsBuildStringArray(two, cut, &array));
  EXPECT_EQ(array, std::string("a\0b\0", 4));
}

TEST(TsApplet, SplitCommandLine) {
  const std::set<std::u16string> files = {u"C:\\Program Files\\app.exe", u"C:\\tool",
                                          u"C:\\has space dir"};
  // Stands in for the file system, so the split depends only on the set above. It holds that set
  // by reference, which is fine while both live in this test.
  auto exists = [&](const std::u16string& p) { return files.count(p) != 0; };
  struct Case {
    // A path with spaces is kept together when it exists: "C:\Program Files\app.exe" is in the
    // set, so the split falls before "-x". Otherwise the first space outside quotes divides the
    // line. Quotes stay in the program, an unclosed quote takes in the rest of the line, and a
    // space in first position does not split.
    std::u16string in, program, parameters;
  } cases[] = {
      {u"prog arg", u"prog", u"arg"},
      {u"prog a b", u"prog", u"a b"},
      {u"C:\\Program Files\\app.exe -x y", u"C:\\Program Files\\app.exe", u"-x y"},
      {u"C:\\tool x", u"C:\\tool", u"x"},
      {u"C:\\has space dir", u"C:\\has space dir", u""},
      {u"\"C:\\a b\\p.exe\" arg", u"\"C:\\a b\\p.exe\"", u"arg"},
      {u"\"odd quote arg", u"\"odd quote arg", u""},
      {u"a\"b c\"d e", u"a\"b c\"d", u"e"},
      {u" leading", u" leading", u""},
      {u"single", u"single", u""},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    const TsCommandSplit s = tsSplitCommandLine(c.in, exists);
    EXPECT_EQ(s.program, c.program) << ascii(c.in);
    EXPECT_EQ(s.parameters, c.parameters) << ascii(c.in);
  }
}

TEST(TsApplet, PathsAndWebDocuments) {
  // The scheme is matched without regard to case but needs both slashes, so "file:/x" passes
  // through unchanged.
  EXPECT_EQ(tsStripFileScheme(u"FILE://C:\\x.exe"), u"C:\\x.exe");
  EXPECT_EQ(tsStripFileScheme(u"file:/x"), u"file:/x");
  EXPECT_TRUE(tsIsAbsolutePath(u"C:\\x"));
  EXPECT_TRUE(tsIsAbsolutePath(u"\\\\host\\share"));
  EXPECT_FALSE(tsIsAbsolutePath(u"x\\y"));
  EXPECT_FALSE(tsIsAbsolutePath(u""));
  struct Case {
    std::u16string program;
    bool web;
    std::u16string parameter;
  } cases[] = {
      {u"C:\\My Docs\\page.HTM", true, u"\"file://C:/My Docs/page.HTM\""},
      {u"www.example.org/a b", true, u"\"www.example.org/a b\""},
      {u"HTTP://host/x", true, u"\"HTTP://host/x\""},
      {u"notes.txt", false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tsIsWebDocument(c.program), c.web) << ascii(c.program);
    if (c.web) {
      EXPECT_EQ(tsWebParameter(c.program), c.parameter);
    }
  }
  EXPECT_EQ(tsDirectCommandLine(u"C:\\a b\\h.exe", u"first second"),
            u"\"C:\\a b\\h.exe\" first second");
  // A program already in quotes is not quoted again, and empty parameters leave no trailing space.
  EXPECT_EQ(tsDirectCommandLine(u"\"h.exe\"", u""), u"\"h.exe\"");
  EXPECT_EQ(tsStartFailureText("app", "", "open", 2),
            "Couldn't create process. AppName=app, CommandLine=, Verb=open, Error=2");
}

TEST(TsApplet, DocumentCommandLines) {
  TsAssociation a;
  // Picks the program by the document's ending alone and ignores the folder. An empty answer means
  // no association, in which case the file itself becomes the program, as "no.assoc" does.
  a.associated = [](const std::u16string& folder, const std::u16string& file) -> std::u16string {
    if (file.ends_with(u".doc")) return u"C:\\Office\\WINWORD.EXE";
    if (file.ends_with(u".msg")) return u"C:\\Office\\outlook.exe";
    if (file.ends_with(u".txt")) return u"C:\\Windows\\notepad.exe";
    if (file.ends_with(u".bat")) return u"C:\\x.bat";
    (void)folder;
    return u"";
  };
  // Takes the text after the last backslash. Without a backslash, npos + 1 wraps to 0 and the
  // whole name is returned.
  a.longName = [](const std::u16string& exe) { return exe.substr(exe.rfind(u'\\') + 1); };
  a.exists = [](const std::u16string& p) { return p.find(u"missing") == std::u16string::npos; };
  struct Case {
    // The associated program comes first, then the parameters, then the quoted document.
    // WINWORD.EXE gets "/w" before the document, a document that does not exist is left off, and
    // outlook.exe makes the call fail. When the association is a batch file, the document itself
    // is started instead.
    std::u16string program, parameters;
    bool ok;
    std::u16string line;
  } cases[] = {
      {u"C:\\My Docs\\letter.doc", u"", true,
       u"\"C:\\Office\\WINWORD.EXE\" /w \"C:\\My Docs\\letter.doc\""},
      {u"C:\\d\\a.txt", u"-p", true, u"\"C:\\Windows\\notepad.exe\" -p \"C:\\d\\a.txt\""},
      {u"C:\\d\\missing.txt", u"", true, u"\"C:\\Windows\\notepad.exe\""},
      {u"C:\\Windows\\notepad.exe", u"x", true, u"\"C:\\Windows\\notepad.exe\" x"},
      {u"C:\\mail\\m.msg", u"", false, u""},
      {u"C:\\d\\run.bat", u"", true, u"\"C:\\d\\run.bat\""},
      {u"C:\\d\\no.assoc", u"p", true, u"\"C:\\d\\no.assoc\" p"},
  };
  for (const Case& c : cases) {
    std::u16string line;
    EXPECT_EQ(tsDocumentCommandLine(u"", c.program, c.parameters, a, &line), c.ok)
        << ascii(c.program);
    // The line is compared only on success, so its content after a refusal is not fixed by this
    // test.
    if (c.ok) {
      EXPECT_EQ(line, c.line) << ascii(c.program);
    }
  }
}

TEST(TsHelp, CommandTableAndFailureText) {
  // The engine changes at 128: 127 still goes to WinHelp and 128 to HTML Help. Types without a
  // command of their own get command 0 on either side, up to the largest 32-bit value.
  struct Case {
    std::uint32_t type;
    TsHelpEngine engine;
    std::uint32_t command;
  } cases[] = {
      {0, TsHelpEngine::kWinHelp, 0x0B},        {1, TsHelpEngine::kWinHelp, 1},
      {2, TsHelpEngine::kWinHelp, 8},           {3, TsHelpEngine::kWinHelp, 2},
      {4, TsHelpEngine::kWinHelp, 5},           {5, TsHelpEngine::kWinHelp, 5},
      {6, TsHelpEngine::kWinHelp, 0},           {127, TsHelpEngine::kWinHelp, 0},
      {128, TsHelpEngine::kHtmlHelp, 0},        {129, TsHelpEngine::kHtmlHelp, 0x0F},
      {130, TsHelpEngine::kHtmlHelp, 0},        {200, TsHelpEngine::kHtmlHelp, 0},
      {0xFFFFFFFF, TsHelpEngine::kHtmlHelp, 0},
  };
  for (const Case& c : cases) {
    const TsHelpCommand h = tsHelpCommand(c.type);
    EXPECT_EQ(h.engine, c.engine) << c.type;
    EXPECT_EQ(h.command, c.command) << c.type;
  }
  // The current WinHelp user: finder, context and set contents take it,
  // quit clears it, the others leave it.
  for (std::uint32_t command : {0x0Bu, 1u, 5u}) EXPECT_TRUE(tsHelpTakesUser(command));
  for (std::uint32_t command : {0u, 2u, 8u}) EXPECT_FALSE(tsHelpTakesUser(command));
  EXPECT_TRUE(tsHelpQuits(2));
  EXPECT_FALSE(tsHelpQuits(1));
  // Type 200 has no entry of its own, so its command is 0, which the text spells HH_DISPLAY_TOPIC.
  EXPECT_EQ(tsHtmlHelpFailureText("${QOR}\\h.chm", tsHelpCommand(200).command, 42),
            "HtmlHelp returned zero. Filename: \"${QOR}\\h.chm\". Command: HH_DISPLAY_TOPIC. "
            "Context: 42. Are these arguments correct? Is Html Help correctly installed?");
  // Unknown commands are printed in hexadecimal with at least two digits: 3 becomes 0x03 and
  // 0x1234 stays as it is.
  struct Name {
    std::uint32_t command;
    const char* name;
  } names[] = {{14, "HH_DISPLAY_TEXT_POPUP"},  {15, "HH_HELP_CONTEXT"},
               {16, "HH_TP_HELP_CONTEXTMENU"}, {17, "HH_TP_HELP_WM_HELP"},
               {3, "unknown value 0x03"},      {0x1234, "unknown value 0x1234"}};
  for (const Name& n : names) {
    EXPECT_NE(
        tsHtmlHelpFailureText("f", n.command, 0).find(std::string("Command: ") + n.name + ". "),
        std::string::npos)
        << n.name;
  }
}

// A colour table entry: blue, green, red, reserved.
void putColour(std::vector<std::uint8_t>* table, std::uint32_t rgb) {
  // Each push keeps one byte, so 0x010203 is stored as 03 02 01 00.
  table->push_back(rgb & 0xFF);
  table->push_back((rgb >> 8) & 0xFF);
  table->push_back((rgb >> 16) & 0xFF);
  table->push_back(0);
}

// Encodes PICTURE as GIF and decodes it again.
void roundTrip(const TsIndexedPicture& picture, std::vector<std::uint8_t>* pixels,
               std::vector<std::uint32_t>* colours) {
  // The ASSERT macros leave only this helper, not the calling test, which then goes on to compare
  // the vectors as they stand.
  std::size_t bytes = 0;
  ASSERT_TRUE(tsGifBufferSize(picture.pixels.size(), picture.colours.size(), 1u << 30, &bytes));
  std::vector<unsigned char> gif(bytes);
  // Carries the buffer's capacity into the encoder and the encoded length out, which the decoder
  // then uses as its input size.
  long length = long(gif.size());
  ASSERT_EQ(DsEncodeGif8(picture.pixels.data(), int(picture.colours.size()), picture.colours.data(),
                         picture.width, picture.height, gif.data(), &length),
            1);
  ASSERT_GT(length, 0);
  // The 0xEE fill makes a pixel the decoder never wrote show up as a mismatch, since no picture
  // here uses that index.
  pixels->assign(picture.pixels.size(), 0xEE);
  colours->assign(256, 0);
  int transparent = 0;
  ASSERT_EQ(DsDecodeGif(gif.data(), length, 0, colours->data(), 256, pixels->data(),
                        long(pixels->size()), &transparent),
            1);
}

TEST(TsClipboardPicture, RowsAndPalettesThroughGif) {
  // 1 bit, 10 x 2, rows bottom-up padded to 4 bytes, MSB first.
  {
    std::vector<std::uint8_t> table;
    putColour(&table, 0x000000);
    putColour(&table, 0xFFFFFF);
    const std::uint8_t bits[] = {0x00, 0x40, 0, 0,   // bottom row: pixel 9 set
                                 0x80, 0x00, 0, 0};  // top row: pixel 0 set
    TsIndexedPicture p;
    ASSERT_EQ(tsDibToIndexed(bits, sizeof bits, 10, 2, 1, 0, table.data(), 2, &p), kTsClipOk);
    // Pixels come out one byte each, top row first. Pixel 0 of the top row lands at index 0, and
    // pixel 9 of the bottom row, bit 0x40 of its second byte, at 1 * 10 + 9 = 19.
    std::vector<std::uint8_t> expect(20, 0);
    expect[0] = 1;
    expect[19] = 1;
    EXPECT_EQ(p.pixels, expect);
    EXPECT_EQ(p.colours, (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
    std::vector<std::uint8_t> px;
    std::vector<std::uint32_t> cs;
    roundTrip(p, &px, &cs);
    EXPECT_EQ(px, expect);
    EXPECT_EQ(cs[1], 0xFFFFFFu);
  }
  // 4 bits, 3 x 1, high nibble first.
  {
    std::vector<std::uint8_t> table;
    for (int i = 0; i < 16; ++i) putColour(&table, 0x111111u * i);
    // The nibbles F, 3 and 7 are the three pixels; the rest is padding. Unlike the 8-bit case
    // below, the palette keeps all 16 entries although only three are used.
    const std::uint8_t bits[] = {0xF3, 0x70, 0, 0};
    TsIndexedPicture p;
    ASSERT_EQ(tsDibToIndexed(bits, sizeof bits, 3, 1, 4, 0, table.data(), 16, &p), kTsClipOk);
    EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{15, 3, 7}));
    ASSERT_EQ(p.colours.size(), 16u);
    EXPECT_EQ(p.colours[15], 0xFFFFFFu);
  }
  // 8 bits using three values: the colours in order of first use from the
  // top row, renumbered from 0.
  {
    std::vector<std::uint8_t> table;
    // The multiples are distinct, so a wrong renumbering shows in the colours. The three used
    // ones, 9, 77 and 200, fit in 24 bits and pass through putColour unchanged.
    for (int i = 0; i < 256; ++i) putColour(&table, 0x010203u * i);
    const std::uint8_t bits[] = {9,  9,   200, 0,   // bottom row
                                 77, 200, 77,  0};  // top row
    TsIndexedPicture p;
    ASSERT_EQ(tsDibToIndexed(bits, sizeof bits, 3, 2, 8, 0, table.data(), 256, &p), kTsClipOk);
    // The top row 77, 200, 77 becomes 0, 1, 0. The bottom row 9, 9, 200 then adds 9 as index 2 and
    // gives 2, 2, 1, and its padding byte adds no colour.
    EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{0, 1, 0, 2, 2, 1}));
    EXPECT_EQ(p.colours,
              (std::vector<std::uint32_t>{0x010203u * 77, 0x010203u * 200, 0x010203u * 9}));
    std::vector<std::uint8_t> px;
    std::vector<std::uint32_t> cs;
    roundTrip(p, &px, &cs);
    EXPECT_EQ(px, p.pixels);
    EXPECT_EQ(std::vector<std::uint32_t>(cs.begin(), cs.begin() + 3), p.colours);
  }
  // A top-down picture (negative height) reads its rows in order.
  {
    std::vector<std::uint8_t> table;
    putColour(&table, 0);
    putColour(&table, 0xFF);
    // Two rows of four bytes with one pixel each. Read bottom-up like the pictures above, the
    // result would be 0, 1 instead of 1, 0.
    const std::uint8_t bits[] = {0x80, 0, 0, 0, 0x00, 0, 0, 0};
    TsIndexedPicture p;
    ASSERT_EQ(tsDibToIndexed(bits, sizeof bits, 1, -2, 1, 0, table.data(), 2, &p), kTsClipOk);
    EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{1, 0}));
  }
}

TEST(TsClipboardPicture, BadPictures) {
  const std::uint8_t bits[16] = {};
  const std::uint8_t table[8] = {};
  TsIndexedPicture p;
  // The block holds 16 bytes: 4 x 4 at 8 bits needs exactly that, and 4 x 5 needs 20. The huge
  // sizes would wrap in 32-bit arithmetic, so the size check must not be fooled by a small
  // product. Zero width or height is refused too.
  struct Case {
    int width, height, depth, compression;
    std::size_t length;
    int result;
  } cases[] = {
      {2, 2, 8, 1, 16, kTsClipNoFormat},   // compressed
      {2, 2, 16, 0, 16, kTsClipBadDepth},  // odd depth
      {2, 2, 2, 0, 16, kTsClipBadDepth},
      {65535, 65535, 8, 0, 16, kTsClipNoFormat},  // more than the block holds
      {0x7FFFFFFF, 0x7FFFFFFF, 1, 0, 16, kTsClipNoFormat},
      {4, 5, 8, 0, 16, kTsClipNoFormat},  // one row short
      {0, 2, 8, 0, 16, kTsClipNoFormat},
      {2, 0, 8, 0, 16, kTsClipNoFormat},
      {4, 4, 8, 0, 16, kTsClipOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        tsDibToIndexed(bits, c.length, c.width, c.height, c.depth, c.compression, table, 2, &p),
        c.result)
        << c.width << "x" << c.height << " depth " << c.depth;
  }
  // A table shorter than its depth: missing entries are black.
  ASSERT_EQ(tsDibToIndexed(bits, 16, 4, 4, 4, 0, table, 2, &p), kTsClipOk);
  // The count follows from the depth, 2 to the power 4, and not from the two entries the table
  // supplies.
  EXPECT_EQ(p.colours.size(), 16u);
  // Planes times bits is rounded up to 1, 4, 8 or 24: 2 bits become 4, 16 become 24 and 2 x 4
  // gives 8. Above that, 32 comes down to 24, and 0 is treated as 1.
  struct Depth {
    int planes, bits, depth;
  } depths[] = {{1, 1, 1},   {1, 2, 4},   {1, 4, 4},   {2, 4, 8}, {1, 8, 8},
                {1, 16, 24}, {1, 24, 24}, {1, 32, 24}, {0, 0, 1}};
  for (const Depth& d : depths) EXPECT_EQ(tsPictureDepth(d.planes, d.bits), d.depth);
  std::size_t bytes = 0;
  // Where size_t has 32 bits either answer is accepted, since the size may not fit. The next two
  // calls must be refused: the first overflows even with the largest limit, the second exceeds its
  // limit of 1 << 30.
  EXPECT_TRUE(tsGifBufferSize(65535ull * 65535ull, 256, ~0ull, &bytes) || sizeof(std::size_t) < 8);
  EXPECT_FALSE(tsGifBufferSize(~0ull / 2, 256, ~0ull, &bytes));
  EXPECT_FALSE(tsGifBufferSize(65535ull * 65535ull, 256, 1u << 30, &bytes));
  EXPECT_TRUE(tsGifBufferSize(10, 2, 1u << 30, &bytes));
  EXPECT_EQ(bytes, 36u + kTsGifFixedBytes);
}

// ---- The clipboard object's held text and commands ----
TsClipboardObjectRec* makeClipboard() {
  return static_cast<TsClipboardObjectRec*>(
      tsCreateObject("clip", &tsClipboardObjectClassRec, nullptr, nullptr, 0));
}
void setData(TsObjectRec* o, const char* name, TsCountedData value) {
  // The argument carries the address of this function's own copy, which is gone after the return,
  // so the object has to take what it needs during setValues. An integer, as in setInt, travels in
  // the argument itself.
  TsArg args[] = {{name, reinterpret_cast<TsArgVal>(&value)}};
  o->setValues(args, 1);
}
void setInt(TsObjectRec* o, const char* name, std::int32_t value) {
  TsArg args[] = {{name, TsArgVal(value)}};
  o->setValues(args, 1);
}

TEST(TsClipboardObject, TextPiecesDiscardsAndAPutWithoutText) {
  TsClipboardObjectRec* c = makeClipboard();
  EXPECT_EQ(c->error, kTsClipNone);
  // Two pieces are held as one text of the summed length; the caller's
  // bytes stay the caller's.
  char first[] = {'H', 'e', 'l'}, second[] = {'l', 'o', '!', '!'};
  setData(c, TsN_fieldData, {3, first});
  EXPECT_NE(c->fieldData.data, static_cast<void*>(first));
  setData(c, TsN_fieldData, {4, second});
  ASSERT_EQ(c->fieldData.count, 7u);
  // Neither piece ends in a NUL, so this comparison also requires the object to keep a terminator
  // after the 7 counted bytes.
  EXPECT_STREQ(static_cast<const char*>(c->fieldData.data), "Hello!!");
  EXPECT_EQ(c->size, 7u);
  EXPECT_EQ(c->error, kTsClipOk);
  TsCountedData read = {};
  TsArg get[] = {{TsN_fieldData, reinterpret_cast<TsArgVal>(&read)}};
  c->getValues(get, 1);
  EXPECT_EQ(read.count, 7u);
  // Reading hands out the object's own pointer, not a copy, so the caller must not free it or use
  // it after the text changes.
  EXPECT_EQ(read.data, c->fieldData.data);
  // An empty value drops the text.
  setData(c, TsN_fieldData, {0, nullptr});
  EXPECT_EQ(c->fieldData.data, nullptr);
  // Action 4 discards text and picture.
  setData(c, TsN_fieldData, {3, first});
  setInt(c, TsN_action, 4);
  EXPECT_EQ(c->fieldData.data, nullptr);
  EXPECT_EQ(c->size, 0u);
  EXPECT_EQ(c->error, kTsClipNone);
  // A put without text reports and ends with action and format 0.
  TsLogCapture capture;
  // Format and action arrive in one call, and both must read 0 afterwards even though the put
  // failed.
  TsArg put[] = {{TsN_format, 3}, {TsN_action, 5}};
  c->setValues(put, 2);
  EXPECT_EQ(c->action, 0);
  EXPECT_EQ(c->format, 0);
  EXPECT_EQ(TsLogCapture::texts(),
            std::vector<std::string>{"Attribute DsNfieldData must contain a value"});
  // Discarding the picture is a one-shot command.
  setInt(c, TsN_clipDataType, 2);
  EXPECT_EQ(c->clipDataType, 0u);
  EXPECT_EQ(c->data.data, nullptr);
  c->destroy();
}

// ---- The help object through recorded engine calls ----
namespace help {

struct Call {
  bool html;
  std::u16string file;  // "(none)" for a null file
  std::uint32_t command;
  std::uintptr_t data;
};
// The recorders are plain functions without a state of their own, so what they note and answer
// lives in these globals, which SetUp resets before each test.
std::vector<Call> calls;
bool htmlAnswers = true;

// A null file is recorded as "(none)", which lets a test tell it from an empty name. The window
// argument is not recorded.
int winHelp(void*, const char16_t* file, std::uint32_t command, std::uintptr_t data) {
  calls.push_back({false, file ? file : u"(none)", command, data});
  return 1;
}
void* htmlHelp(void*, const char16_t* file, std::uint32_t command, std::uintptr_t data) {
  calls.push_back({true, file ? file : u"(none)", command, data});
  // The 1 only has to be non-null and is never dereferenced; null plays the failed call.
  return htmlAnswers ? reinterpret_cast<void*>(1) : nullptr;
}
const TsHelpEngineCalls kRecorded = {winHelp, htmlHelp};

class TsHelpObject : public ::testing::Test {
 protected:
  // The help object shows nothing without a main window, so a made-up handle is installed; only
  // the recorders receive it. The previous window is kept so TearDown can put it back.
  void SetUp() override {
    calls.clear();
    htmlAnswers = true;
    oldWindow_ = TsThreadSynchronizer::mainWindow();
    TsThreadSynchronizer::setMainWindow(reinterpret_cast<void*>(0x1234));
    tsSetHelpEngineCalls(&kRecorded);
  }
  void TearDown() override {
    tsSetHelpEngineCalls(nullptr);
    TsThreadSynchronizer::setMainWindow(oldWindow_);
  }
  // Creation already shows the help when a file and a window are there, so a call is recorded
  // before the test sets anything.
  static TsObjectRec* make(const char* file, Cardinal type, Cardinal context) {
    TsArg args[] = {{TsN_fileName, reinterpret_cast<TsArgVal>(file)},
                    {TsN_helpType, TsArgVal(type)},
                    {TsN_context, TsArgVal(context)}};
    return tsCreateObject("help", &tsHelpObjectClassRec, nullptr, args, 3);
  }
  void* oldWindow_ = nullptr;
};

TEST_F(TsHelpObject, ShowsQuitsAndTracksTheWinHelpUser) {
  // A context opens the topic; destroying the object quits WinHelp.
  TsObjectRec* a = make("${QOR_TMP}/a.hlp", 1, 42);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].html);
  EXPECT_EQ(calls[0].command, 1u);
  EXPECT_EQ(calls[0].data, 42u);
  EXPECT_EQ(calls[0].file.find(u"${"), std::u16string::npos);      // expanded
  EXPECT_NE(calls[0].file.find(u"/a.hlp"), std::u16string::npos);  // slashes kept
  EXPECT_EQ(tsCurrentWinHelpUser(), static_cast<void*>(a));
  a->destroy();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].command, 2u);
  EXPECT_EQ(calls[1].file, u"(none)");
  EXPECT_EQ(tsCurrentWinHelpUser(), nullptr);

  // A quit clears the user, so destroy sends no second quit.
  calls.clear();
  TsObjectRec* b = make("b.hlp", 0, 0);
  TsArg quit[] = {{TsN_helpType, 3}};
  b->setValues(quit, 1);
  EXPECT_EQ(tsCurrentWinHelpUser(), nullptr);
  b->destroy();
  // One call to open and one from the quit that was set; the destroy adds none because the user
  // was already cleared.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, 0x0Bu);
  EXPECT_EQ(calls[1].command, 2u);

  // Another object's use takes the user over: the first one's destroy
  // leaves WinHelp alone.
  calls.clear();
  TsObjectRec* c = make("c.hlp", 4, 0);
  TsObjectRec* d = make("d.hlp", 1, 7);
  c->destroy();
  // Both calls are the two openings. By then d is the current user, so c's destroy sends no quit.
  EXPECT_EQ(calls.size(), 2u);
  d->destroy();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].command, 2u);

  // An unchanged set shows nothing again; a new context does.
  calls.clear();
  TsObjectRec* e = make("e.hlp", 2, 1);
  // Sets the value the object already has, so the count stays at the one call made on creation.
  TsArg same[] = {{TsN_context, 1}};
  e->setValues(same, 1);
  EXPECT_EQ(calls.size(), 1u);
  TsArg next[] = {{TsN_context, 9}};
  e->setValues(next, 1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].command, 8u);
  EXPECT_EQ(calls[1].data, 9u);
  e->destroy();  // a popup does not make it the user
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TsHelpObject, EmptyNamesAndHtmlHelpFailures) {
  // No file, or no main window: nothing is shown, whatever else is set.
  TsObjectRec* none = make(nullptr, 1, 5);
  TsObjectRec* empty = make("", 129, 5);
  EXPECT_TRUE(calls.empty());
  TsThreadSynchronizer::setMainWindow(nullptr);
  TsObjectRec* windowless = make("x.hlp", 1, 5);
  EXPECT_TRUE(calls.empty());
  TsThreadSynchronizer::setMainWindow(reinterpret_cast<void*>(0x1234));
  for (TsObjectRec* o : {none, empty, windowless}) o->destroy();

  // HTML Help that answers 0 reports the held, unexpanded name.
  htmlAnswers = false;
  TsLogCapture capture;
  TsObjectRec* h = make("${QOR}\\h.chm", 200, 3);
  // The list was not cleared after the three objects above were destroyed, so a count of 1 also
  // proves that none of them sent a quit.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].html);
  EXPECT_EQ(calls[0].command, 0u);
  // Changing only the type counts as a change and shows the help again, with the file and context
  // still held from creation.
  TsArg context[] = {{TsN_helpType, 129}};
  h->setValues(context, 1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].command, 0x0Fu);
  const std::vector<std::string> texts = TsLogCapture::texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Filename: \"${QOR}\\h.chm\". Command: HH_DISPLAY_TOPIC. Context: 3."),
            std::string::npos)
      << texts[0];
  EXPECT_NE(texts[1].find("Command: HH_HELP_CONTEXT."), std::string::npos) << texts[1];
  h->destroy();  // HTML Help never makes a WinHelp user
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace help

}  // namespace
