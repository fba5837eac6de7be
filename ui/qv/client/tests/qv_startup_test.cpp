// The client's portable start-up: server arguments, command line, the
// settings without configuration file, the server's start-up data, the
// retry budget and the state machine driven through a scripted host.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "al_str.h"
#include "qv_startup.h"

#ifdef _WIN32
#include <windows.h>

#include "qortest.h"
#endif

namespace {

// The first four entries are the fixed head that the first test below checks one by one, so the
// join starts at index 4. The bar keeps word limits visible: "a|b c" is two words, "a|b|c" is
// three. An argc of 4 gives an empty string.
std::string joined(const QvServerArguments& a) {
  std::string s;
  for (int i = 4; i < a.argc; ++i) s += (i > 4 ? "|" : "") + std::string(a.argv[i]);
  return s;
}

// A record text of NAME/VALUE pairs (values with their NUL), then the end.
std::string records(const std::vector<std::pair<std::string, std::string>>& values) {
  // The buffer gets its full size up front because the writers below are given a position but no
  // limit. The records of one call must therefore stay within 4096 bytes together, end record
  // included.
  std::string out(4096, '\0');
  char* p = out.data();
  // The returned pointer is the place behind the record just written, so the pairs end up back to
  // back in the order given.
  for (const auto& [name, value] : values) p = rec_put_text(name.c_str(), value.c_str(), p);
  p = rec_put(nullptr, nullptr, p, 0);
  // The text is cut to the bytes written, with the end record still inside. The callers pass this
  // size on to qvReadStartupInfo, so the unused zeros must not count as data.
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace

// The rows pin the word rules. A quote after blank or text starts a new word (x"y z" gives x and y
// z), but after KEY= it stays in the same word. An unquoted --skip is dropped while a quoted
// "--kept" stays. The first of the embedding and automation switches sets its flag and is replaced
// by one fixed word; a second one stays as plain text and sets nothing.
TEST(QvServerArguments, WordsQuotesAndSwitches) {
  struct Case {
    const char* command;
    const char* words;
    bool embedded, automation, serverWindow;
    // Null where the row makes no statement about the buffer afterwards. Otherwise this is the
    // edited text: removing /no_sfw from " a /no_sfw b" leaves both of its blanks, so " a  b" has
    // two.
    const char* commandAfter;
  } cases[] = {
      {" a b\tc", "a|b|c", false, false, true, " a b\tc"},
      {" KEY=\"a b\" x", "KEY=a b|x", false, false, true, nullptr},
      {" \"a b\"c d", "a b|c|d", false, false, true, nullptr},
      {" x\"y z\"", "x|y z", false, false, true, nullptr},
      {" --skip \"--kept\" y", "--kept|y", false, false, true, nullptr},
      {" -Embedding", "rovizodezuda", true, false, true, nullptr},
      {" /Automation -embedding", "rovizodezuda|-embedding", false, true, true, nullptr},
      {" a /no_sfw b", "a|b", false, false, false, " a  b"},
      {" -no_sfw", "", false, false, false, " "},
      {" \"open", "open", false, false, true, nullptr},
      {"", "", false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    // The call edits the text in place, so it works on a writable copy and c.command stays as
    // given for the automation question further down. A new row must fit in 63 characters, or
    // snprintf cuts it.
    char command[64];
    std::snprintf(command, sizeof command, "%s", c.command);
    QvServerArguments a;
    qvBuildServerArguments(command, sizeof command, "shell1", &a);
    // This one is an ASSERT because argv[0] to argv[3] are read next; a shorter vector must end
    // the test before that.
    ASSERT_GE(a.argc, 4);
    EXPECT_STREQ(a.argv[0], "qv");
    EXPECT_STREQ(a.argv[1], "--");
    EXPECT_STREQ(a.argv[2], "-set");
    EXPECT_STREQ(a.argv[3], "QORSHELL_TAG=shell1");
    // As with the argv of main, a null pointer follows the last word, so the array needs one entry
    // more than argc.
    EXPECT_EQ(a.argv[static_cast<std::size_t>(a.argc)], nullptr);
    EXPECT_EQ(joined(a), c.words) << c.command;
    EXPECT_EQ(a.embedded, c.embedded) << c.command;
    EXPECT_EQ(a.automation, c.automation) << c.command;
    // The same answer before the arguments are built, from the command as given.
    EXPECT_EQ(qvCommandAsksAutomation(c.command), c.automation) << c.command;
    EXPECT_EQ(a.serverWindow, c.serverWindow) << c.command;
    if (c.commandAfter) {
      EXPECT_STREQ(command, c.commandAfter);
    }
  }
}

// The switch is removed with the whole rest kept, however long the text.
TEST(QvServerArguments, NoSfwKeepsTheWholeCommand) {
  // The command is 8 characters of switch and blank plus 1500 of text, well inside the 2048 byte
  // buffer, so a lost character can come only from the removal itself. The blank behind the switch
  // is kept.
  std::string tail(1500, 'x');
  char command[2048];
  std::snprintf(command, sizeof command, "/no_sfw %s", tail.c_str());
  QvServerArguments a;
  qvBuildServerArguments(command, sizeof command, "", &a);
  EXPECT_EQ(std::string(command), " " + tail);
  EXPECT_EQ(joined(a), tail);
  char reg[2048];
  std::snprintf(reg, sizeof reg, "%s /reg y", tail.c_str());
  // The switch goes but the blanks on both sides stay, hence two blanks before y. The second call
  // finds nothing more to take and answers false.
  EXPECT_TRUE(qvTakeSwitch(reg, sizeof reg, "/reg"));
  EXPECT_EQ(std::string(reg), tail + "  y");
  EXPECT_FALSE(qvTakeSwitch(reg, sizeof reg, "/reg"));
}

// The switches are words of their own: inside a longer word they stay.
TEST(QvServerArguments, SwitchesAreWholeWords) {
  // A match counts only between blanks, tabs or the ends of the text. One call takes every
  // occurrence, so "x /debug\t/debug y" becomes "x \t y" with its separators kept. A longer word
  // that starts with the switch does not stop the search: in "/regx /reg" the second word still
  // goes.
  const struct {
    const char* command;
    const char* switchText;
    bool taken;
    const char* after;
  } cases[] = {
      {"/debugger x", "/debug", false, "/debugger x"},
      {"-file c:\\tmp/reg/a.ini", "/reg", false, "-file c:\\tmp/reg/a.ini"},
      {"a/no_sfw", "/no_sfw", false, "a/no_sfw"},
      {"/reg", "/reg", true, ""},
      {"x /debug\t/debug y", "/debug", true, "x \t y"},
      {"/regx /reg", "/reg", true, "/regx "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.command);
    EXPECT_EQ(qvTakeSwitch(buffer, sizeof buffer, c.switchText), c.taken);
    EXPECT_STREQ(buffer, c.after);
    // The overload for std::string must give the same answer and the same remaining text as the
    // one for a sized buffer, so both run on the same row.
    std::string text = c.command;
    EXPECT_EQ(qvTakeSwitch(text, c.switchText), c.taken);
    EXPECT_EQ(text, c.after);
  }
  // Neither word is the exact switch: one has text before it, the other an x behind it. Both reach
  // the server as words and the server window stays on.
  char command[64] = " a/no_sfw -no_sfwx b";
  QvServerArguments a;
  qvBuildServerArguments(command, sizeof command, "", &a);
  EXPECT_TRUE(a.serverWindow);
  EXPECT_EQ(joined(a), "a/no_sfw|-no_sfwx|b");
}

// qvParseArguments takes what it understands out of the command and leaves the blanks. In the
// first row -config, -user, its value and the file go, and the three blanks between them remain.
// The result is 1002 when -config is present and 1003 otherwise. With -noqvc no file is taken, so
// my.qvc stays in the rest for the server.
TEST(QvCommandLine, Switches) {
  struct Case {
    const char* command;
    int state;
    const char* file;
    const char* user;
    const char* giveaway;
    bool noqvc;
    const char* rest;
  } cases[] = {
      {"-config -user dom\\joe x.qvc", 1002, "x.qvc", "dom\\joe", "", false, "   "},
      {"/CONFIG /New a", 1002, "", "", "", false, "  a"},
      {"-user \"j d\" z", 1003, "", "j d", "", false, "  z"},
      {"-giveaway=\"bob.b\" -config", 1002, "", "", "bob.b", false, " "},
      {"-noqvc my.qvc", 1003, "", "", "", true, " my.qvc"},
      {"\"c:\\a b\\y.qvc\" k", 1003, "c:\\a b\\y.qvc", "", "", false, " k"},
      {"-user", 1003, "", "", "", false, ""},
      // Only whole words go: the user "a" leaves the other words alone.
      {"-user a xab a", 1003, "", "a", "", false, "  xab "},
      // An unbalanced quote runs to the end of the text.
      {"-user \"j d x.qvc", 1003, "", "j d x.qvc", "", false, " "},
      {"\"c:\\a b.qvc -config", 1003, "c:\\a b.qvc -config", "", "", false, ""},
      // The dotted word is the file; the switch words before it stay read.
      {"-config KEY=1.5 rest", 1002, "KEY=1.5", "", "", false, "  rest"},
  };
  for (const Case& c : cases) {
    // A fresh line per row matters as much as the fresh text: fields that a row does not set are
    // compared with their initial values.
    std::string command = c.command;
    QvCommandLine line;
    EXPECT_EQ(qvParseArguments(command, &line), c.state) << c.command;
    EXPECT_EQ(line.configFile, c.file) << c.command;
    EXPECT_EQ(line.user, c.user) << c.command;
    EXPECT_EQ(line.giveaway, c.giveaway) << c.command;
    EXPECT_EQ(line.noqvc, c.noqvc) << c.command;
    EXPECT_EQ(command, c.rest) << c.command;
  }
}

namespace {
// Shared by the tests of this file and read through fakeGetenv. A name that is absent gives null,
// while a name set to "" gives an empty string, so the two cases can be told apart. The returned
// pointer is valid only until the map is assigned again.
std::map<std::string, std::string> g_env;
const char* fakeGetenv(const char* name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}
}  // namespace

TEST(QvNoQvc, EnvironmentOverridesAndLoginOff) {
  // The empty fontName132 is deliberate input: it counts as no override, and Fixedsys is expected
  // below. The height given for font 80 is taken as written, whereas font 132 has none and gets a
  // computed one.
  g_env = {{"DS_AS", "srv!qorshell"}, {"QOR_USER", "joe"},     {"LOCALE", "HEBREW"},
           {"RightToLeft", "true"},   {"fontHeight80", "-20"}, {"fontName132", ""}};
  QvCommandLine line;
  line.noqvc = true;
  // The part before the backslash becomes the domain and the part behind it the user name.
  // QOR_USER fills the separate serverUser and does not replace ann.
  line.user = "dom\\ann";
  QvStartupSettings s{};
  std::string error;
  // The rest of the command line is stored behind one blank, so "a b" is expected as " a b". The
  // same settings object serves all the calls of this test, so the later checks also show that old
  // values are replaced.
  ASSERT_TRUE(qvApplyDefaultConfiguration(&s, line, 1003, "a b", 96, fakeGetenv, &error));
  EXPECT_STREQ(s.appServer, "srv!qorshell");
  EXPECT_STREQ(s.serverUser, "joe");
  EXPECT_STREQ(s.userName, "ann");
  EXPECT_STREQ(s.domain, "dom");
  EXPECT_STREQ(s.locale, "HEBREW");
  EXPECT_STREQ(s.rightToLeft, "true");
  EXPECT_STREQ(s.loginDialog, "NO");
  EXPECT_STREQ(s.command, " a b");
  EXPECT_STREQ(s.port, "512");
  EXPECT_STREQ(s.protocol, "EXEC");
  EXPECT_STREQ(s.font80.height, "-20");
  EXPECT_STREQ(s.font132.height, "-12");  // 9 points at 96 pixels per inch
  EXPECT_STREQ(s.font132.name, "Fixedsys");
  EXPECT_STREQ(s.fontData.name, "");

  // A DS_AS that does not fit is refused, never cut to another host.
  g_env = {{"DS_AS", std::string(79, 'h') + "!x"}};
  EXPECT_FALSE(qvApplyDefaultConfiguration(&s, line, 1003, "", 96, fakeGetenv, &error));
  EXPECT_NE(error.find("DS_AS"), std::string::npos);
  // 79 characters and the NUL fill the 80 byte buffer exactly. The value also has no "!", which is
  // no reason to refuse it.
  g_env = {{"DS_AS", std::string(79, 'h')}};
  EXPECT_TRUE(qvApplyDefaultConfiguration(&s, line, 1003, "", 96, fakeGetenv, &error));

  // Without noqvc the application server is host!shell, refused when long.
  QvCommandLine plain;
  g_env.clear();
  ASSERT_TRUE(qvApplyDefaultConfiguration(&s, plain, 1003, "", 96, fakeGetenv, &error));
  EXPECT_STREQ(s.appServer, "!qorshell");
  EXPECT_STREQ(s.loginDialog, "YES");
  // 75 characters, the "!" and the 8 of qorshell make 84, more than the 79 that fit. The earlier
  // "!qorshell" must not survive the refusal, so the buffer is expected empty rather than
  // unchanged.
  qvCopySetting(s.hostName, std::string(75, 'h').c_str());
  EXPECT_FALSE(qvSetApplicationServer(&s));
  EXPECT_STREQ(s.appServer, "");

  // The giveaway user only in the configure state.
  QvCommandLine give;
  // Both names are set on purpose: state 1002 prefers the giveaway user and gives it the fixed
  // domain, state 1003 ignores it and takes the user. The second call must also clear the domain
  // left by the first, since "other" brings none.
  give.giveaway = "guest";
  give.user = "other";
  qvApplyDefaultConfiguration(&s, give, 1002, "", 96, fakeGetenv, &error);
  EXPECT_STREQ(s.userName, "guest");
  EXPECT_STREQ(s.domain, kQvGiveawayDomain);
  qvApplyDefaultConfiguration(&s, give, 1003, "", 96, fakeGetenv, &error);
  EXPECT_STREQ(s.userName, "other");
  EXPECT_STREQ(s.domain, "");
}

// Every value that does not fit its buffer is refused with a message that
// names it: cut, it would name another user, locale, font or argument.
TEST(QvNoQvc, ValuesThatDoNotFitAreRefused) {
  QvStartupSettings s{};
  // The size is that of the buffer with its NUL, so size - 1 characters are the longest that fit.
  // For DS_AS that is 79 accepted and 80 refused. The function pointer picks the field in which
  // the accepted value must turn up.
  struct Variable {
    const char* name;
    const char* (*buffer)(const QvStartupSettings&);
    std::size_t size;
  } variables[] = {
      {"DS_AS", [](const QvStartupSettings& v) -> const char* { return v.appServer; }, 80},
      {"QOR_USER", [](const QvStartupSettings& v) -> const char* { return v.serverUser; }, 321},
      {"LOCALE", [](const QvStartupSettings& v) -> const char* { return v.locale; }, 40},
      {"RightToLeft", [](const QvStartupSettings& v) -> const char* { return v.rightToLeft; }, 40},
      {"fontName80", [](const QvStartupSettings& v) -> const char* { return v.font80.name; }, 40},
      {"fontHeight80", [](const QvStartupSettings& v) -> const char* { return v.font80.height; },
       10},
      {"fontWeight80", [](const QvStartupSettings& v) -> const char* { return v.font80.weight; },
       40},
      {"fontName132", [](const QvStartupSettings& v) -> const char* { return v.font132.name; }, 40},
      {"fontHeight132", [](const QvStartupSettings& v) -> const char* { return v.font132.height; },
       10},
      {"fontWeight132", [](const QvStartupSettings& v) -> const char* { return v.font132.weight; },
       40},
  };
  QvCommandLine line;
  line.noqvc = true;
  for (const Variable& v : variables) {
    // Digits suit the height and weight entries as well as the names. The value is compared as
    // text, so a height such as 777777777 must arrive without any conversion.
    const std::string fits(v.size - 1, '7');
    g_env = {{v.name, fits}};
    std::string error;
    EXPECT_TRUE(qvApplyDefaultConfiguration(&s, line, 1003, "", 96, fakeGetenv, &error)) << v.name;
    EXPECT_EQ(v.buffer(s), fits) << v.name;
    g_env = {{v.name, fits + "7"}};
    EXPECT_FALSE(qvApplyDefaultConfiguration(&s, line, 1003, "", 96, fakeGetenv, &error)) << v.name;
    EXPECT_EQ(error, std::string("The value of ") + v.name + " is too long");
  }
  // The map still holds the last value that was one character too long. Left in place, it would
  // make the noqvc half of the cases below fail for the wrong reason.
  g_env.clear();

  // The command text (a blank, then the rest of the command line) and the
  // user names of the command line, in both modes.
  struct Case {
    const char* name;
    std::string rest, user, giveaway;
    int state;
    bool ok;
  } cases[] = {
      {"command that fits", std::string(2046, 'c'), "", "", 1003, true},
      {"command one too long", std::string(2047, 'c'), "", "", 1003, false},
      {"user that fits", "", std::string(320, 'u'), "", 1003, true},
      {"user one too long", "", std::string(321, 'u'), "", 1003, false},
      {"domain that fits", "", std::string(39, 'd') + "\\joe", "", 1003, true},
      {"domain one too long", "", std::string(40, 'd') + "\\joe", "", 1003, false},
      {"user behind a domain too long", "", "d\\" + std::string(321, 'u'), "", 1003, false},
      {"giveaway that fits", "", "", std::string(320, 'g'), 1002, true},
      {"giveaway one too long", "", "", std::string(321, 'g'), 1002, false},
      {"giveaway unused outside configure", "", "", std::string(321, 'g'), 1003, true},
  };
  for (const Case& c : cases) {
    // The length rules must not depend on where the settings come from, so each row runs with and
    // without noqvc and expects the same answer.
    for (bool noqvc : {false, true}) {
      QvCommandLine l;
      l.noqvc = noqvc;
      l.user = c.user;
      l.giveaway = c.giveaway;
      std::string error;
      EXPECT_EQ(qvApplyDefaultConfiguration(&s, l, c.state, c.rest, 96, fakeGetenv, &error), c.ok)
          << c.name;
      if (c.ok) {
        EXPECT_EQ(s.command, " " + c.rest) << c.name;
      } else {
        EXPECT_NE(error.find("too long"), std::string::npos) << c.name;
      }
    }
  }
}

// The height is points times pixels per inch over 72, rounded to the nearest pixel and made
// negative: 9 * 120 / 72 = 15 gives -15. The rows at 10 and 11 points round down and up, so plain
// truncation would fail the last one.
TEST(QvNoQvc, FontHeights) {
  EXPECT_EQ(qvFontHeightPixels(9, 96), -12);
  EXPECT_EQ(qvFontHeightPixels(9, 120), -15);
  EXPECT_EQ(qvFontHeightPixels(10, 96), -13);  // 13.33
  EXPECT_EQ(qvFontHeightPixels(11, 96), -15);  // 14.67
}

// The configuration object's values into the start-up settings.
QvConfigurationValues sampleValues() {
  QvConfigurationValues v;
  v.serverEnv = "/qor";
  v.serverShell = "qorshell";
  v.command = "tolm";
  v.protocol = "EXEC";
  v.hostName = "srv";
  v.userName = "anne";
  v.password = "$1C$abc";
  v.loginDialog = "YES";
  v.port = 512;
  v.locale = "ISO";
  v.rtlReading = "no";
  v.className = "Tolm.Application.x";
  v.classId = "{00000000-5000-11ce-AAA8-00608C50C597}";
  // The size has four implied decimals, so 90000 is 9 points. The two flags are bold and then
  // italic, which the checks on font80.weight and font132.italic rely on.
  v.font80 = {"Courier New", 90000, true, false};
  v.font132 = {"Lucida Console", 80000, false, true};
  v.fontData = {"Arial", 100000, false, false};
  v.hasFontData = true;
  return v;
}

TEST(QvApplyConfiguration, CopiesConvertsAndRefuses) {
  QvStartupSettings s{};
  std::string error;
  // The flag behind "rest" is stored as defaultConfig. The one behind 96 leaves out the
  // application server when true; here it is false, so "srv", "!" and "qorshell" are joined. The
  // command is the configured "tolm", a blank and the rest.
  ASSERT_TRUE(qvApplyConfiguration(&s, "C:\\c\\x.qvc", sampleValues(), "rest", true, 96, false,
                                   fakeGetenv, &error))
      << error;
  EXPECT_STREQ(s.configFile, "C:\\c\\x.qvc");
  EXPECT_STREQ(s.command, "tolm rest");
  EXPECT_STREQ(s.port, "512");
  EXPECT_STREQ(s.rightToLeft, "false");
  // Without an environment value for it, the server user is the user name of the configuration.
  EXPECT_STREQ(s.serverUser, "anne");
  EXPECT_STREQ(s.appServer, "srv!qorshell");
  EXPECT_EQ(s.defaultConfig, 1);
  EXPECT_STREQ(s.font80.height, "-12");  // 9 points at 96 pixels an inch
  EXPECT_STREQ(s.font80.weight, "bold");
  EXPECT_STREQ(s.font80.italic, "NO");
  EXPECT_STREQ(s.font132.height, "-11");  // 10.67
  EXPECT_STREQ(s.font132.italic, "YES");
  EXPECT_STREQ(s.fontData.name, "Arial");
  EXPECT_STREQ(s.fontData.height, "-13");

  // RTLReading "YES" in any case; an older object without a data font.
  for (const char* yes : {"YES", "yes", "yEs"}) {
    QvConfigurationValues v = sampleValues();
    v.rtlReading = yes;
    // The settings object still holds Arial from the call above, so the empty name checked below
    // shows that a missing data font clears the field and does not merely leave it alone.
    v.hasFontData = false;
    ASSERT_TRUE(qvApplyConfiguration(&s, "f", v, "", false, 96, false, fakeGetenv, &error));
    EXPECT_STREQ(s.rightToLeft, "true") << yes;
    EXPECT_STREQ(s.fontData.name, "") << yes;
  }
  // Only the whole word counts as yes. A longer word, its first letter and an empty value all give
  // "false".
  for (const char* no : {"YESS", "Y", ""}) {
    QvConfigurationValues v = sampleValues();
    v.rtlReading = no;
    ASSERT_TRUE(qvApplyConfiguration(&s, "f", v, "", false, 96, false, fakeGetenv, &error));
    EXPECT_STREQ(s.rightToLeft, "false") << no;
  }

  // A value that does not fit its buffer is refused, named, never cut.
  struct Case {
    const char* name;
    std::string QvConfigurationValues::*field;
    std::size_t fits;  // the longest value its buffer takes
  } cases[] = {
      {"ServerQOR", &QvConfigurationValues::serverEnv, 127},
      {"Qorshell", &QvConfigurationValues::serverShell, 127},
      {"Protocol", &QvConfigurationValues::protocol, 9},
      {"Hostname", &QvConfigurationValues::hostName, 1025},
      {"Domain", &QvConfigurationValues::domain, 39},
      {"Username", &QvConfigurationValues::userName, 320},
      {"Password", &QvConfigurationValues::password, 256},
      {"LoginDialog", &QvConfigurationValues::loginDialog, 9},
      {"Locale", &QvConfigurationValues::locale, 39},
      {"ClassName", &QvConfigurationValues::className, 79},
      {"CLSID", &QvConfigurationValues::classId, 79},
  };
  // (Without the application server, which host and shell share.)
  for (const Case& c : cases) {
    QvConfigurationValues v = sampleValues();
    v.*c.field = std::string(c.fits, 'a');
    // The text of the row before would otherwise be printed if this acceptance fails without a
    // message of its own.
    error.clear();
    // The true skips joining host and shell. A host of 1025 characters fits its own buffer but
    // could never fit the 80 bytes of the application server, and the row would then test the
    // wrong limit.
    EXPECT_TRUE(qvApplyConfiguration(&s, "f", v, "", false, 96, true, fakeGetenv, &error))
        << c.name << ": " << error;
    v.*c.field = std::string(c.fits + 1, 'a');
    EXPECT_FALSE(qvApplyConfiguration(&s, "f", v, "", false, 96, true, fakeGetenv, &error))
        << c.name;
    EXPECT_EQ(error, std::string("The configuration value ") + c.name + " is too long");
  }
  QvConfigurationValues v = sampleValues();
  // The message names the font as a whole, Font80, and not the name field inside it.
  v.font80.name = std::string(40, 'f');
  EXPECT_FALSE(qvApplyConfiguration(&s, "f", v, "", false, 96, false, fakeGetenv, &error));
  EXPECT_EQ(error, "The configuration value Font80 is too long");
  v = sampleValues();
  // "tolm", the blank and 2043 characters make 2048, which leaves no room for the NUL; 2042 would
  // be the longest rest here. The configured command and the rest share one limit.
  EXPECT_FALSE(qvApplyConfiguration(&s, "f", v, std::string(2043, 'r'), false, 96, false,
                                    fakeGetenv, &error));
  EXPECT_EQ(error, "The configuration value Command is too long");
  // The path is a parameter and not one of the configuration values, so it has a message of its
  // own. 128 characters are already too many.
  EXPECT_FALSE(qvApplyConfiguration(&s, std::string(128, 'p'), v, "", false, 96, false,
                                    fakeGetenv, &error));
  EXPECT_EQ(error, "The path of the configuration file is too long");
  // Host and shell that fit their own buffers but not the application server.
  v.hostName = std::string(71, 'h');  // 71 + "!" + 8 = 80 bytes and no room for the NUL
  EXPECT_FALSE(qvApplyConfiguration(&s, "f", v, "", false, 96, false, fakeGetenv, &error));
}

TEST(QvApplyConfiguration, CurrencyFontHeights) {
  struct Case {
    // The size in ten-thousandths of a point. The height is size / 10000 * ppi / 72, rounded and
    // negated: 75000 is 7.5 points, and 7.5 * 96 / 72 is exactly 10. Zero stays zero.
    std::int64_t size;
    int ppi;
    int height;
  } cases[] = {
      {90000, 96, -12},   // 9 points
      {90000, 120, -15},
      {100000, 96, -13},  // 13.33
      {110000, 96, -15},  // 14.67
      {75000, 96, -10},   // 7.5 points: exactly 10
      {0, 96, 0},
      // The high 32 bits count in whole points over 72.
      {(static_cast<std::int64_t>(1) << 32) + 90000, 96, -13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qvCurrencyFontHeight(c.size, c.ppi), c.height) << c.size << " at " << c.ppi;
}

// The server is accepted from porting set 6.2 on. Without ttversion the tools version follows from
// the set: 0 for 6.2, 5 for 7.2, 10 for 7.3 and 15 from 7.4 up. A ttversion record takes
// precedence, and one too large for an int is held at 2147483647. A port_set of 100 characters is
// treated like a missing one, hence the message about an old qorshell.
TEST(QvStartupInfo, PortingSetsAndValues) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> values;
    bool accepted;
    const char* refusal;
    int toolsVersion;
  } cases[] = {
      {{}, false, "This QV is not compatible with an old qorshell", 0},
      {{{"port_set", "5.9"}},
       false,
       "This QV is not compatible with the qorshell of portingset 5.9",
       0},
      {{{"port_set", "6.1b"}},
       false,
       "This QV is not compatible with the qorshell of portingset 6.1b",
       0},
      {{{"port_set", "6"}},
       false,
       "This QV is not compatible with the qorshell of portingset 6",
       0},
      {{{"port_set", "6.2a.02"}}, true, "", 0},
      {{{"port_set", "7.2"}}, true, "", 5},
      {{{"port_set", "7.3"}}, true, "", 10},
      {{{"port_set", "7.4"}}, true, "", 15},
      {{{"port_set", "9.0"}}, true, "", 15},
      {{{"port_set", "7.2"}, {"ttversion", "12"}}, true, "", 12},
      {{{"port_set", "7.2"}, {"ttversion", "99999999999999"}}, true, "", 2147483647},
      {{{"port_set", std::string(100, '7')}},
       false,
       "This QV is not compatible with an old qorshell",
       0},
  };
  for (const Case& c : cases) {
    const std::string data = records(c.values);
    QvStartupInfo info = qvReadStartupInfo(data.data(), data.size());
    EXPECT_EQ(info.accepted, c.accepted) << data;
    EXPECT_EQ(info.refusal, c.refusal) << data;
    // The tools version has a meaning only for an accepted server, so the zeros in the refused
    // rows are placeholders and are not compared.
    if (c.accepted) {
      EXPECT_EQ(info.toolsVersion, c.toolsVersion) << data;
    }
  }
}

TEST(QvStartupInfo, SettingsOfTheServer) {
  std::string data = records({{"toptierhost", "srv1"},
                              {"port_set", "7.4"},
                              {"tssmode", "utf-t"},
                              {"charset", "HEBREW"},
                              {"zerowidth", "2"},
                              {"lang", "heb"},
                              {"server_date", "1"}});
  QvStartupInfo info = qvReadStartupInfo(data.data(), data.size());
  ASSERT_TRUE(info.accepted);
  EXPECT_TRUE(info.hasHost);
  EXPECT_EQ(info.host, "srv1");
  EXPECT_EQ(info.xcsMode, 2);
  EXPECT_TRUE(info.hasCharset);
  EXPECT_EQ(info.charset, "HEBREW");
  EXPECT_EQ(info.zeroWidth, 2);
  EXPECT_TRUE(info.serverDate);
  // The language decides before the setting: "heb" reads right to left although the setting says
  // "false". For "en", further down, the setting decides, and "ar" needs none at all.
  EXPECT_TRUE(qvReadingOrderRightToLeft(info.lang.c_str(), "false"));

  // A character set too long for the locale buffer is refused, not cut.
  data = records({{"port_set", "7.4"}, {"charset", std::string(40, 'c')}, {"tssmode", "x"}});
  info = qvReadStartupInfo(data.data(), data.size());
  ASSERT_TRUE(info.accepted);
  EXPECT_FALSE(info.hasCharset);
  EXPECT_EQ(info.xcsMode, 1);
  EXPECT_FALSE(info.hasHost);
  EXPECT_FALSE(info.serverDate);
  EXPECT_FALSE(qvReadingOrderRightToLeft("en", "false"));
  EXPECT_TRUE(qvReadingOrderRightToLeft("en", "true"));
  EXPECT_TRUE(qvReadingOrderRightToLeft("ar", nullptr));
}

// A number between 600 and 6000, both ends excluded, gives itself plus 1000: 601 becomes 1601 and
// 5999 becomes 6999. Anything else falls back to 1600: unset, not a number, negative, too large
// for an int, or outside the range.
TEST(QvRetries, Budget) {
  struct Case {
    const char* value;
    int budget;
  } cases[] = {{nullptr, 1600}, {"100", 1600},  {"7000", 1600},
               {"601", 1601},   {"5999", 6999}, {"6000", 1600},
               {"-5", 1600},    {"x", 1600},    {"99999999999999", 1600}};
  for (const Case& c : cases)
    EXPECT_EQ(qvRetryBudget(c.value), c.budget) << (c.value ? c.value : "(unset)");
}

// ---- The state machine --------------------------------------------------------------------

namespace {

// The kind is read only after a failure. By the rows below, 1 is a configuration error, 2 a
// refused login, 3 the host and 4 the shell or something else; they lead to warnings 163 to 166 in
// that order.
struct Outcome {
  bool ok;
  int kind;
};

// Plays the user and the world from scripts and writes what happened.
class ScriptedHost : public QvStartupHost {
 public:
  // 1003 goes on to connect, 1002 opens the properties and 2 cancels.
  std::deque<int> login;        // login dialog results
  std::deque<Outcome> connect;  // connect results
  bool propertiesChanged = false;
  bool saveAnswer = true;
  bool saveResult = true;
  bool toolkit = true;
  bool messageWindow = true;
  bool perUserInstall = false;
  bool automation = false;
  int kind = 0;
  std::string log;

  // The entries are joined by single blanks into one line, so a test compares the whole order of
  // calls with one string. An extra, missing or moved call changes it.
  void note(const std::string& s) { log += (log.empty() ? "" : " ") + s; }
  int runLoginDialog() override {
    // A script that has run out answers 2, the cancel result. The machine then ends instead of
    // asking for ever when it loops more often than the row expects.
    int r = login.empty() ? 2 : login.front();
    if (!login.empty()) login.pop_front();
    note("login=" + std::to_string(r));
    return r;
  }
  bool showProperties() override {
    note("properties");
    return propertiesChanged;
  }
  void applyConfiguration() override { note("apply"); }
  bool perUser() override { return perUserInstall; }
  bool ask(int id) override {
    note("ask" + std::to_string(id));
    return saveAnswer;
  }
  void warn(int id) override { note("warn" + std::to_string(id)); }
  void error(int id) override { note("error" + std::to_string(id)); }
  bool saveConfiguration() override {
    note("save");
    return saveResult;
  }
  // This call and a few others, such as freeServerArguments and setLoginDialogOpen, leave no
  // entry. The expected logs therefore say nothing about when or how often they happen.
  bool toolkitStart() override { return toolkit; }
  std::string windowsUserName() override { return "winuser"; }
  void buildServerArguments() override { note("args"); }
  bool startedForAutomation() override { return automation; }
  void showLogo() override { note("logo"); }
  void hideLogo() override { note("hide"); }
  bool connectToServer() override {
    // Without a scripted result the connection fails with kind 3, which ends the start-up at once;
    // kind 2 could lead back to the login dialog.
    Outcome o = connect.empty() ? Outcome{false, 3} : connect.front();
    if (!connect.empty()) connect.pop_front();
    // Kept for lastFailureKind, through which the machine learns why the attempt failed.
    kind = o.kind;
    note(o.ok ? "connect" : "fail" + std::to_string(o.kind));
    return o.ok;
  }
  int lastFailureKind() override { return kind; }
  void freeServerArguments() override {}
  void cleanupSockets() override { note("cleanup"); }
  bool hasMessageWindow() override { return messageWindow; }
  void raiseMessageWindow() override { note("raise"); }
  void modalMessageLoop() override { note("modal"); }
  void releaseConfiguration() override { note("release"); }
  void setLoginDialogOpen(bool) override {}
};

}  // namespace

// A refused login returns to the dialog until the third attempt, and only if the dialog is in use;
// the other failures end at once. Choosing 1002 in the dialog costs no attempt. After a failure
// the sockets are cleaned up before the final message, which is error160 with a modal loop if
// there is a message window and error161 without one. Cancelling ends with no message.
TEST(QvStartupMachine, AttemptsAndOutcomes) {
  struct Case {
    const char* name;
    int state;
    const char* loginDialog;
    std::deque<int> login;
    std::deque<Outcome> connect;
    // The first four set up the host in this order; connected is the expected result of
    // qvRunStartup.
    bool toolkit, messageWindow, changed, perUser, connected;
    const char* log;
  } cases[] = {
      {"connects at once",
       1003,
       "NO",
       {},
       {{true, 0}},
       true,
       true,
       false,
       false,
       true,
       "args logo connect release"},
      {"three wrong passwords",
       1003,
       "YES",
       {1003, 1003, 1003},
       {{false, 2}, {false, 2}, {false, 2}},
       true,
       true,
       false,
       false,
       false,
       "login=1003 args logo fail2 hide warn164 login=1003 args logo fail2 hide warn164 "
       "login=1003 args logo fail2 hide warn164 cleanup raise error160 modal release"},
      {"second password right",
       1003,
       "YES",
       {1003, 1003},
       {{false, 2}, {true, 0}},
       true,
       true,
       false,
       false,
       true,
       "login=1003 args logo fail2 hide warn164 login=1003 args logo connect release"},
      {"configure uses no attempt",
       1003,
       "YES",
       {1002, 1002, 1002, 1003, 1003, 1003},
       {{false, 2}, {false, 2}, {false, 2}},
       true,
       false,
       false,
       false,
       false,
       "login=1002 properties login=1002 properties login=1002 properties login=1003 args logo "
       "fail2 hide warn164 login=1003 args logo fail2 hide warn164 login=1003 args logo fail2 "
       "hide warn164 cleanup raise error161 release"},
      {"host failure ends at once",
       1003,
       "YES",
       {1003},
       {{false, 3}},
       true,
       true,
       false,
       false,
       false,
       "login=1003 args logo fail3 hide warn165 cleanup raise error160 modal release"},
      {"login failure without dialog ends",
       1003,
       "NO",
       {},
       {{false, 2}},
       true,
       false,
       false,
       false,
       false,
       "args logo fail2 hide warn164 cleanup raise error161 release"},
      {"shell and other failures",
       1003,
       "NO",
       {},
       {{false, 4}},
       true,
       false,
       false,
       false,
       false,
       "args logo fail4 hide warn166 cleanup raise error161 release"},
      {"configuration error",
       1003,
       "NO",
       {},
       {{false, 1}},
       true,
       false,
       false,
       false,
       false,
       "args logo fail1 hide warn163 cleanup raise error161 release"},
      {"cancel in the dialog",
       1003,
       "YES",
       {2},
       {},
       true,
       true,
       false,
       false,
       false,
       "login=2 cleanup release"},
      {"toolkit start fails",
       1003,
       "NO",
       {},
       {},
       false,
       true,
       false,
       false,
       false,
       "error170 cleanup release"},
      {"configure first, changed and saved",
       1002,
       "NO",
       {},
       {{true, 0}},
       true,
       true,
       true,
       false,
       true,
       "properties apply ask183 save args logo connect release"},
      {"per-user installation is not asked",
       1002,
       "NO",
       {},
       {{true, 0}},
       true,
       true,
       true,
       true,
       true,
       "properties apply args logo connect release"},
  };
  for (const Case& c : cases) {
    ScriptedHost host;
    host.login = c.login;
    host.connect = c.connect;
    host.toolkit = c.toolkit;
    host.messageWindow = c.messageWindow;
    host.propertiesChanged = c.changed;
    host.perUserInstall = c.perUser;
    // The settings start zeroed, so the user name is empty. That is what makes the Windows user
    // name appear after a successful start.
    QvStartupSettings s{};
    qvCopySetting(s.loginDialog, c.loginDialog);
    EXPECT_EQ(qvRunStartup(c.state, &s, host), c.connected) << c.name;
    EXPECT_EQ(host.log, c.log) << c.name;
    if (c.connected) {
      EXPECT_STREQ(s.userName, "winuser") << c.name;
    }
  }
}

// A failed save reports error184 but does not stop the start. Started for automation, the machine
// shows no logo, so the log goes from args straight to connect. A user name that is already set is
// not replaced by the Windows one.
TEST(QvStartupMachine, SaveFailureAndAutomation) {
  ScriptedHost host;
  host.propertiesChanged = true;
  host.saveResult = false;
  host.automation = true;
  host.connect = {{true, 0}};
  QvStartupSettings s{};
  qvCopySetting(s.userName, "kept");
  EXPECT_TRUE(qvRunStartup(1002, &s, host));
  EXPECT_EQ(host.log, "properties apply ask183 save error184 args connect release");
  EXPECT_STREQ(s.userName, "kept");
}

// A relative name is placed under the storage directory, or under config in the third argument
// when there is no storage. A name that starts with a backslash or has a drive letter is returned
// as it is, even "d:x.qvc". Names of fewer than two characters give an empty result, while "ab" is
// just long enough.
TEST(QvConfigurationFile, ResolvedAgainstStorageOrQorU) {
  struct Case {
    const char* name;
    const char* storage;
    const char* path;
  } cases[] = {
      {"x.qvc", "C:\\store", "C:\\store\\x.qvc"},
      {"x.qvc", "", "C:\\qor\\u\\config\\x.qvc"},
      {"sub\\x.qvc", "C:\\store", "C:\\store\\sub\\x.qvc"},
      {"\\\\srv\\share\\x.qvc", "C:\\store", "\\\\srv\\share\\x.qvc"},
      {"\\x.qvc", "C:\\store", "\\x.qvc"},
      {"d:x.qvc", "C:\\store", "d:x.qvc"},
      {"D:\\a\\x.qvc", "", "D:\\a\\x.qvc"},
      {"x", "C:\\store", ""},
      {"", "C:\\store", ""},
      {"ab", "", "C:\\qor\\u\\config\\ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qvResolveConfigurationFile(c.name, c.storage, "C:\\qor\\u"), c.path) << c.name;
}

TEST(QvConfigurationFile, DefaultFileChain) {
  // The function takes pointers so that a missing value (null) differs from one that exists but is
  // empty. The difference matters for the first argument only: null moves on to the second, empty
  // does not.
  const std::string reg = "reg.qvc", empty, ini = "ini.qvc";
  EXPECT_EQ(qvDefaultConfigurationFile(&reg, &ini), "reg.qvc");
  // A registry value that exists but is empty ends at the built-in name
  // without the qv.ini entry.
  EXPECT_EQ(qvDefaultConfigurationFile(&empty, &ini), "default.qvc");
  EXPECT_EQ(qvDefaultConfigurationFile(nullptr, &ini), "ini.qvc");
  EXPECT_EQ(qvDefaultConfigurationFile(nullptr, &empty), "default.qvc");
  EXPECT_EQ(qvDefaultConfigurationFile(nullptr, nullptr), "default.qvc");
}

#ifdef _WIN32
// The chain on the user's registry and a qv.ini under Wine.
TEST(QvConfigurationFile, DefaultFileChainOnTheRegistry) {
  // The name becomes part of the registry key, so the test has a key of its own under the user's
  // hive and can delete it without touching other settings.
  const std::string env = "QvDefaultFileTest";
  const std::string key = "SOFTWARE\\Tolm\\" + env;
  qortest::TempDir dir;
  std::string root = dir.path().string();
  for (char& ch : root)
    if (ch == '/') ch = '\\';
  // WritePrivateProfileStringA creates the file when needed but not its directory, so lib must
  // exist before the rows run.
  CreateDirectoryA((root + "\\lib").c_str(), nullptr);
  const std::string ini = root + "\\lib\\qv.ini";
  struct Case {
    const char* what;
    const char* registry;  // null: no "Default" value
    const char* ini;       // null: no qv.ini
    std::string file;
  } cases[] = {
      {"registry first", "reg.qvc", "ini.qvc", "reg.qvc"},
      {"an empty registry value skips qv.ini", "", "ini.qvc", "default.qvc"},
      {"qv.ini without a registry value", nullptr, "ini.qvc", "ini.qvc"},
      {"an empty qv.ini entry", nullptr, "", "default.qvc"},
      {"neither", nullptr, nullptr, "default.qvc"},
      {"a registry value over 260 characters counts as unreadable",
       "C:\\x\\yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy.qvc",
       "ini.qvc", "ini.qvc"},
      {"kept as written, not joined with a path", "Sub\\My File.qvc", nullptr,
       "Sub\\My File.qvc"},
  };
  for (const Case& c : cases) {
    // Each row starts with no key and no file, or a value from the row before would answer for it.
    // The results are ignored because on the first row there may be nothing to delete.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    DeleteFileA(ini.c_str());
    if (c.registry) {
      // RegSetKeyValueA creates the Configuration key if it is missing. The size includes the NUL,
      // so the empty string is stored as a value of one byte and still counts as present.
      ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, (key + "\\Configuration").c_str(), "Default",
                                REG_SZ, c.registry, static_cast<DWORD>(strlen(c.registry) + 1)),
                ERROR_SUCCESS);
    }
    // A null entry writes nothing, so the file stays absent; an empty one creates the file with an
    // entry that has no text. Both are expected to end at default.qvc.
    if (c.ini) WritePrivateProfileStringA("Defaults", "Dconfiguration", c.ini, ini.c_str());
    EXPECT_EQ(qvGetDefaultConfigurationFile(env, root), c.file) << c.what;
  }
  // The registry outlives the process, so the key of the last row is removed here as well.
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}
#endif
