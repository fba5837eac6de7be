// Events: codes, the pools, text expansion from the message catalog, the
// report with its fallback, the reporter's event mode and the event
// configuration; under Wine the report through Tolmmsg.dll in a child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_event.h"
#include "al_log.h"
#include "al_logenv.h"
#include "qortest.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Checks event codes, text expansion, the event and parameter pools, reports and the event filters
// against fixed expected results. Most tests build parameters, hand them to an event and then read
// its text or report it, which also releases both, so a zero in-use count at the end proves that
// nothing leaked. Small seam objects swap in a fake message catalog, event log or configuration
// reader for one scope and take it out again on leaving. The fakes keep their data in globals
// shared by the tests, so a seam has to be alive before the calls that depend on it. On Windows,
// child processes run the paths that use the message library and a real configuration file.
[[maybe_unused]] std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Codes ---------------------------------------------------------------------------

TEST(EventCode, EncodesAndPrintsBack) {
  // A code is the category times 10000 plus the four digits. The category reads its three
  // characters as base 32 digits with '@' as 0 and 'A' as 1, so LIB is 12*1024 + 9*32 + 2 = 12578
  // and LIB9999 is 125789999.
  const struct {
    const char* text;
    long value;
  } cases[] = {
      {"AAA0001", 10570001L},  {"LIB9999", 125789999L}, {"@@@0000", 0L},
      {"ZZZ9999", 274829999L}, {"@A@0042", 320042L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ev_code_value(c.text), c.value) << c.text;
    char back[16];
    EXPECT_STREQ(ev_code_text(c.value, back, sizeof back), c.text);
  }
  // Wrong case, wrong length, '[' (the character just after 'Z') and a letter among the digits are
  // all refused. The error value -1 cannot be mistaken for a code, since the smallest one,
  // @@@0000, is 0.
  for (const char* bad : {"aaa0001", "AAA001", "AAA00012", "AA[0001", "AAA00x1", "", "ABC"})
    EXPECT_EQ(ev_code_value(bad), -1) << bad;
  EXPECT_EQ(ev_code_value(nullptr), -1);
  EXPECT_EQ(ev_category_value("LIB"), 12578);
  EXPECT_EQ(ev_category_value("LI"), -1);
}

// ---- Text expansion -----------------------------------------------------------------------

const char* g_message = nullptr;
// The code is ignored: whatever event is expanded gets the current g_message, and null stands for
// a code without a message.
const char* message_of(long) { return g_message; }

struct MessageSeam {
  MessageSeam() { ev_seam_set_messages(message_of); }
  // Clears the text as well as the hook, so the next seam starts with no message instead of the
  // last one used.
  ~MessageSeam() {
    ev_seam_set_messages(nullptr);
    g_message = nullptr;
  }
};

TEST(EventText, MessagesExpandTheirParameters) {
  MessageSeam seam;
  qortest::unset_env("QOR_EV_UNSET_VARIABLE");
  qortest::set_env("QOR_EV_VARIABLE", "from env");
  const long code = ev_code_value("ABC1234");
  // Both parameters are passed in each case, and those the message does not use are appended after
  // a space, or directly after a closing newline. "$1(-)" counts as a use but prints nothing, so
  // "$1(-)hidden" gives "hidden two". A doubled dollar prints one, and a stray dollar is dropped.
  const struct {
    const char* message;
    const char* expected;
  } cases[] = {
      {"second $2, first $1", "second two, first one"},
      {"only $1", "only one two"},
      {"missing $3", "missing $3? one two"},
      {"cost $$5 $1", "cost $5 one two"},
      {"$1(-)hidden", "hidden two"},
      {"code $0", "code ABC1234 one two"},
      {"[$1(%-5s)]", "[one  ] two"},
      {"var ${QOR_EV_VARIABLE} unset '${QOR_EV_UNSET_VARIABLE}'", "var from env unset '' one two"},
      {"odd $x$", "odd x one two"},
      {"newline\n", "newline\none two"},
      // A format that does not fit the text falls back to the default form.
      {"$1(%d) $2(%s%s)", "one two"},
      {"$1(%999999s)", "one two"},
      {"$1(%n)", "one two"},
      {"${QOR_EV_VARIABLE", "{QOR_EV_VARIABLE one two"},
  };
  for (const auto& c : cases) {
    g_message = c.message;
    // The parameter list ends at a null pointer. The cast matters because the arguments are
    // variadic: a plain 0 would be passed as an int, not as a pointer.
    aEvent* e = ev_new(code, ev_param(EV_PT_TEXT, "one"), ev_param(EV_PT_TEXT, "two"),
                       static_cast<EvParam*>(nullptr));
    // No ev_free follows, because ev_text releases the event and its parameters. The counts after
    // the loop rely on that.
    EXPECT_EQ(std::string(ev_text(e)), c.expected) << c.message;
  }
  qortest::unset_env("QOR_EV_VARIABLE");
  EXPECT_EQ(ev_events_in_use(), 0);
  EXPECT_EQ(ev_params_in_use(), 0);
}

TEST(EventText, ParameterTypesHaveTheirDefaultForms) {
  MessageSeam seam;
  int data = 0;
  // All the parameters are taken from the pool while the table is built, before the first event
  // exists. Each value has to have exactly the C type its type code names, as in -7L for
  // EV_PT_LONG, because a variadic call converts nothing to fit.
  const struct {
    EvParam* param;
    const char* expected;
  } cases[] = {
      {ev_param(EV_PT_DOUBLE, 1.5), "1.500000"},
      {ev_param(EV_PT_LONG, -7L), "-7"},
      {ev_param(EV_PT_ULONG, 4000000000UL), "4000000000"},
      {ev_param(EV_PT_INT, -3), "-3"},
      {ev_param(EV_PT_UINT, 3u), "3"},
      {ev_param(EV_PT_TEXT, static_cast<const char*>(nullptr)), "(NULLSTR)"},
      {ev_param(EV_PT_DATA, static_cast<const void*>(&data)), "Data not implemented"},
      {ev_param(EV_PT_DATA, static_cast<const void*>(nullptr)), "(NULLDATA)"},
      {ev_param_text("%d-%s", 12, "ab"), "12-ab"},
  };
  for (const auto& c : cases) {
    // A null parameter would be read as the end of the list in the call below, and a failed
    // allocation would then look like an event without parameters.
    ASSERT_NE(c.param, nullptr);
    // Code 0 has no message and adds no text of its own, so the result is the parameter's default
    // form alone.
    aEvent* e = ev_new(0L, c.param, static_cast<EvParam*>(nullptr));
    EXPECT_STREQ(ev_text(e), c.expected);
  }
  // Neither the free marker nor an unknown type number yields a parameter, and the count at the
  // end shows that no pool entry is lost by asking.
  EXPECT_EQ(ev_param(EV_PT_FREE), nullptr);
  EXPECT_EQ(ev_param(11, 1), nullptr);

  // Formats that fit the type are used.
  g_message = "$1(%05d) $2(%.2f) $3(%lx)";
  // The formats show in the result: 42 with %05d becomes 00042, 2.0 with %.2f becomes 2.00, and
  // 255 with %lx becomes ff.
  aEvent* e = ev_new(ev_code_value("ABC0001"), ev_param(EV_PT_INT, 42), ev_param(EV_PT_DOUBLE, 2.0),
                     ev_param(EV_PT_LONG, 255L), static_cast<EvParam*>(nullptr));
  EXPECT_STREQ(ev_text(e), "00042 2.00 ff");

  // An event as a parameter gives its text and is released with it.
  g_message = nullptr;
  aEvent* inner = ev_new(0L, ev_param(EV_PT_TEXT, "inner"), static_cast<EvParam*>(nullptr));
  // From here on the inner event belongs to the outer one. The single ev_text call below has to
  // give back two events and two parameters, and freeing the inner one separately would release it
  // twice.
  aEvent* outer = ev_new(0L, ev_param(EV_PT_TEXT, "outer"), ev_param(EV_PT_EVENT, inner),
                         static_cast<EvParam*>(nullptr));
  EXPECT_STREQ(ev_text(outer), "outer inner");
  EXPECT_EQ(ev_events_in_use(), 0);
  EXPECT_EQ(ev_params_in_use(), 0);
}

TEST(EventText, NoMessageGivesTheCodeAndErrorsGiveTheirTexts) {
  MessageSeam seam;
  // The fake catalog returns null here, so the code itself is printed with a fixed notice, and the
  // unused parameter still follows it.
  aEvent* e =
      ev_new(ev_code_value("XYZ0042"), ev_param(EV_PT_INT, 7), static_cast<EvParam*>(nullptr));
  EXPECT_STREQ(ev_text(e), "XYZ0042: Message not found. 7");
  EXPECT_STREQ(ev_text(nullptr), "NULL aEvent");
  EXPECT_STREQ(ev_text(e), "Event already free");  // released by the text above
  aEvent* odd = ev_new(0L, static_cast<EvParam*>(nullptr));
  odd->kind = 5;
  EXPECT_STREQ(ev_text(odd), "Invalid aEvent type 5");
  // The kind is put back before ev_free so that the event is released as an ordinary used one. The
  // count at the end of the test includes it.
  odd->kind = EV_KIND_USED;
  ev_free(odd);
  // An event that holds itself does not loop.
  aEvent* self = ev_new(0L, static_cast<EvParam*>(nullptr));
  // The event becomes its own parameter, so expansion has to stop at a depth limit, and the
  // release must cope with meeting the same event again.
  ev_add_param(self, ev_param(EV_PT_EVENT, self));
  EXPECT_THAT(std::string(ev_text(self)), HasSubstr("(event nested too deeply)"));
  EXPECT_EQ(ev_events_in_use(), 0);
}

TEST(EventText, TheCatalogComesFromTheLanguageTextFile) {
  qortest::TempDir root;
  fs::create_directories(root.path() / "lib" / "textinf");
  // The file of the user's language.
  std::string name = std::string("EV_ABC0") + al_user_env()->language;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any lookup reads it. In the first message only "(%d)" belongs to $2; the outer
  // parentheses and the last percent sign are plain text, which gives "(97%)".
  std::ofstream(root.path() / "lib" / "textinf" / name)
      << "# events of ABC\nABC0001 \"Disk $1 is full ($2(%d)%)\"\nABC0002 \"other\"\n";
  set_qor_root(root.path().string().c_str());
  aEvent* e = ev_new(ev_code_value("ABC0001"), ev_param(EV_PT_TEXT, "C:"), ev_param(EV_PT_INT, 97),
                     static_cast<EvParam*>(nullptr));
  EXPECT_STREQ(ev_text(e), "Disk C: is full (97%)");
  // The category's file exists but has no line for this code, which gives the same notice as a
  // code without any catalog.
  e = ev_new(ev_code_value("ABC0003"), static_cast<EvParam*>(nullptr));
  EXPECT_STREQ(ev_text(e), "ABC0003: Message not found.");
  // Takes back the root, so that later tests do not look for their files under this test's
  // temporary directory.
  set_qor_root(nullptr);
}

// ---- Pools --------------------------------------------------------------------------------

TEST(EventPool, ExhaustionGivesTheMarkerAndNone) {
  std::vector<aEvent*> events;
  for (int i = 0; i < EV_POOL_EVENTS; ++i) {
    events.push_back(ev_new(0L, static_cast<EvParam*>(nullptr)));
    ASSERT_EQ(events.back()->kind, EV_KIND_USED);
  }
  // With the pool empty ev_new still returns an event that can be read, not null. Its kind tells
  // it apart, so callers can pass it on to ev_text without a check of their own.
  aEvent* marker = ev_new(0L, ev_param(EV_PT_INT, 1), static_cast<EvParam*>(nullptr));
  EXPECT_EQ(marker->kind, EV_KIND_NO_FREE);
  EXPECT_EQ(ev_params_in_use(), 0);  // the listed parameter went back
  EXPECT_STREQ(ev_text(marker), "No free aEvent (16 used)");
  // Frees the pool's events but not the marker, which never came from the pool. Without this the
  // ev_new further down would get the marker too.
  for (aEvent* e : events) ev_free(e);

  std::vector<EvParam*> params;
  for (int i = 0; i < EV_POOL_PARAMS; ++i) {
    params.push_back(ev_param(EV_PT_INT, i));
    ASSERT_NE(params.back(), nullptr) << i;
  }
  // Unlike events, parameters have no marker: once the pool is used up, both ways of making one
  // return null.
  EXPECT_EQ(ev_param(EV_PT_INT, 256), nullptr);
  EXPECT_EQ(ev_param_text("x"), nullptr);
  // At most 16 attach; the rest are given back by ev_new.
  aEvent* e = ev_new(0L, static_cast<EvParam*>(nullptr));
  for (int i = 0; i < EV_POOL_PARAMS; ++i) {
    int r = ev_add_param(e, params[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r, i < EV_MAX_PARAMS ? 0 : -1) << i;
  }
  ev_free(e);
  // ev_free gives back only the parameters that were attached. A refused ev_add_param leaves its
  // parameter in use, so the remainder of the pool is still taken here.
  EXPECT_EQ(ev_params_in_use(), EV_POOL_PARAMS - EV_MAX_PARAMS);
  ev_start("event_test");  // empties both pools
  EXPECT_EQ(ev_params_in_use(), 0);
  EXPECT_EQ(ev_events_in_use(), 0);
}

TEST(EventText, CopyNeverWritesPastThePosition) {
  // The position is the size of the room, with the terminator included. At 5 the buffer gets
  // "abcd" and its null byte, at 12 the ten letters fit whole, and at 0 nothing is written, though
  // the event is still released.
  for (std::size_t position : {0u, 1u, 5u, 12u, 64u}) {
    char buffer[80];
    // The filler makes a stray write visible: each byte from the position onward must still be
    // '#'.
    std::memset(buffer, '#', sizeof buffer);
    aEvent* e = ev_new(0L, ev_param(EV_PT_TEXT, "abcdefghij"), static_cast<EvParam*>(nullptr));
    ev_text_copy(position, buffer, e);
    for (std::size_t i = position; i < sizeof buffer; ++i) {
      ASSERT_EQ(buffer[i], '#') << "position " << position << " byte " << i;
    }
    // At position 0 not even a terminator is written, so making a string of the buffer would read
    // past its end.
    if (position > 0) {
      EXPECT_EQ(std::string(buffer), std::string("abcdefghij").substr(0, position - 1));
    }
  }
  EXPECT_EQ(ev_events_in_use(), 0);
}

// ---- Reports ---------------------------------------------------------------------------------

struct Delivery {
  std::string source;
  int type;
  int category;
  unsigned long id;
  std::string text;
};
std::vector<Delivery> g_deliveries;
bool g_report_inside = false;
void record_delivery(const char* source, int type, int category, unsigned long id,
                     const char* text) {
  g_deliveries.push_back({source, type, category, id, text});
  // The outer delivery is stored before the nested report is tried. That report must return 0 and
  // change out from 99 to 0 without coming back here; the flag is still set, so a nested delivery
  // would recurse without end.
  if (g_report_inside) {
    int out = 99;
    aEvent* e = ev_new(0L, ev_param(EV_PT_TEXT, "inner"), static_cast<EvParam*>(nullptr));
    EXPECT_EQ(ev_report(3, e, &out), 0);
    EXPECT_EQ(out, 0);
  }
}

struct EventLogSeam {
  EventLogSeam() {
    g_deliveries.clear();
    // Cleared before the reload, so that no library is found through it and reports go to the
    // recorder instead.
    qortest::unset_env("QOR_BIN");
    ev_seam_reload_library();
    ev_seam_set_event_log(record_delivery);
  }
  ~EventLogSeam() {
    ev_seam_set_event_log(nullptr);
    ev_seam_reload_library();
  }
};

TEST(EventReport, WithoutTheLibraryTheEventLogGetsTheFixedSource) {
  EventLogSeam seam;
  // The types are those of the Windows event log: 4 is information, 2 a warning and 1 an error.
  // Levels 0 and 1 share information, 3 and 4 share error, and a level out of range such as -1
  // counts as an error.
  const struct { int level, type; } cases[] = {{0, 4}, {1, 4}, {2, 2}, {3, 1}, {4, 1}, {-1, 1}};
  for (const auto& c : cases) {
    aEvent* e =
        ev_new(0L, ev_param(EV_PT_TEXT, "line one\n\tline two\n"), static_cast<EvParam*>(nullptr));
    // Starts at a value the report never gives, so the check below proves that the result was
    // written.
    int out = -5;
    EXPECT_EQ(ev_report(c.level, e, &out), 1);
    EXPECT_EQ(out, 1);
    ASSERT_FALSE(g_deliveries.empty());
    const Delivery& d = g_deliveries.back();
    EXPECT_EQ(d.source, "Tarvex Halvane");
    EXPECT_EQ(d.id, 1000u);
    EXPECT_EQ(d.category, 124);
    EXPECT_EQ(d.type, c.type) << c.level;
    EXPECT_EQ(d.text, "line one\n\tline two");  // one trailing newline removed
  }
  // A report from inside a report only releases its event.
  g_report_inside = true;
  aEvent* e = ev_new(0L, ev_param(EV_PT_TEXT, "outer"), static_cast<EvParam*>(nullptr));
  // The result pointer is optional. The delivery checked below must be "outer", because the nested
  // event is released without being recorded.
  ev_report(2, e, nullptr);
  g_report_inside = false;
  EXPECT_EQ(g_deliveries.back().text, "outer");
  EXPECT_EQ(ev_events_in_use(), 0);
  EXPECT_EQ(ev_params_in_use(), 0);
}

TEST(EventReport, LogMessagesInEventModeBecomeEvents) {
  EventLogSeam seam;
  qortest::unset_env("USE_LOGFILE");
  // The mask is shared by the whole process, so the old one is kept and set again at the end.
  int old_mask = log_set_mask(LOG_KW_LOG);
  log_mesg("src/file.cpp", 77, "do_things", LOG_KW_LOG | LOG_KW_WARNING, "disk %s\nfull", "C:");
  ASSERT_EQ(g_deliveries.size(), 1u);
  const Delivery& d = g_deliveries[0];
  EXPECT_EQ(d.type, 2);
  EXPECT_THAT(d.text, HasSubstr("Keyword\t: do_things"));
  EXPECT_THAT(d.text, HasSubstr("file src/file.cpp # 77"));
  EXPECT_THAT(d.text, HasSubstr("Message\t: disk C:\nfull"));
  // The low bits of the mask are the events' destination mode.
  log_set_mask(0x2);
  EXPECT_EQ(evcnf_mode(), 2);
  log_set_mask(0x10);
  EXPECT_EQ(evcnf_mode(), 2);  // 0 is no mode: the last one stays
  log_set_mask(old_mask);
  EXPECT_EQ(ev_events_in_use(), 0);
}

TEST(EventReport, DefaultMailReportsLib9999) {
  EventLogSeam seam;
  // A catalog that knows no code keeps the expected text the same whatever message files the
  // machine has.
  ev_seam_set_messages([](long) -> const char* { return nullptr; });
  log_mail_default();
  ASSERT_EQ(g_deliveries.size(), 1u);
  EXPECT_EQ(g_deliveries[0].text, "LIB9999: Message not found. (default mail message)");
  EXPECT_EQ(g_deliveries[0].type, 1);
  // The exit hook does the same until the mail is marked done.
  log_mail_at_exit(0);
  EXPECT_EQ(g_deliveries.size(), 2u);
  // Once the mail is marked as done the exit hook stays quiet, so the count remains at the two
  // deliveries made before.
  log_mark_mail_done();
  log_mail_at_exit(0);
  EXPECT_EQ(g_deliveries.size(), 2u);
  ev_seam_set_messages(nullptr);
}

// ---- Configuration ---------------------------------------------------------------------------

std::map<std::string, std::string> g_ini;
// A missing key and an empty value both give an empty string, so the configuration code cannot
// tell them apart. A value longer than the room is cut and still terminated, and as nothing is
// returned, a full buffer is the only sign of it.
void ini_reader(const char* section, const char* key, char* out, std::size_t size) {
  auto it = g_ini.find(std::string(section) + "/" + key);
  std::snprintf(out, size, "%s", it == g_ini.end() ? "" : it->second.c_str());
}
std::string g_printed;
void print_to_string(const char* text) { g_printed += text; }

// The reader, the printer and the names have to be in place before evcnf_init and
// evcnf_read_output run, so tests create this object first. The program name is given as
// "reporter12.", while filters match and messages print it as "reporter".
struct ConfigSeam {
  explicit ConfigSeam(std::map<std::string, std::string> ini) {
    g_ini = std::move(ini);
    g_printed.clear();
    evcnf_seam_set_reader(ini_reader);
    evcnf_seam_set_printer(print_to_string);
    evcnf_seam_set_names("reporter12.", "anna");
  }
  ~ConfigSeam() {
    evcnf_seam_set_reader(nullptr);
    evcnf_seam_set_printer(nullptr);
    evcnf_seam_set_names(nullptr, nullptr);
  }
};

TEST(EventConfig, LevelAndDestinationNames) {
  // The second argument of the parser, here 9, is returned for text that is no level; it lies
  // outside 0 to 4, so it cannot pass for a real one. Numbers are brought into range (7 becomes 4,
  // -3 becomes 0), and names may be shortened in either case but not lengthened.
  const struct {
    const char* text;
    int level;
  } cases[] = {{"warn", 2}, {"7", 4}, {"-3", 0},     {"Err", 3}, {"fatal", 4}, {"D", 0},
               {"x", 9},    {"", 9},  {"FATALX", 9}, {"2x", 9},  {" info ", 1}};
  for (const auto& c : cases) EXPECT_EQ(evcnf_parse_level(c.text, 9), c.level) << c.text;
  // The order of the names is the order of the ids, as the loop uses the index as the id.
  const char* names[] = {"null", "default", "defscreen", "deflog",
                         "log",  "screen",  "file",      "command"};
  for (int id = 0; id < 8; ++id) {
    EXPECT_EQ(evcnf_dest_id(names[id]), id);
    EXPECT_STREQ(evcnf_dest_name(id), names[id]);
  }
  EXPECT_EQ(evcnf_dest_id("LOG"), EV_DEST_LOG);
  EXPECT_EQ(evcnf_dest_id("mail"), -1);
  const char* levels[] = {"DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
  for (int l = 0; l < 5; ++l) EXPECT_STREQ(evcnf_level_name(l), levels[l]);
}

TEST(EventConfig, FiltersAreReadAndSelected) {
  // Numbers may have gaps: filter04 is absent and filter05 is still read. Names are compared
  // without regard to case, so "Disks" repeats "disks" and "REPORTER" matches the program, while a
  // leading "!" turns a list into an exclusion.
  ConfigSeam seam({
      {"OUTPUT/filter01", "disks"},
      {"OUTPUT/filter02", "quiet"},
      {"OUTPUT/filter03", "Disks"},
      {"OUTPUT/filter05", "others"},
      {"OUTPUT/filter99", "users"},
      {"disks/prog", "editor, REPORTER"},
      {"disks/level", "warn"},
      {"disks/event", "ABC XYZ0001-XYZ0010;AB1 ABC0001-ABD0002 ABC0005-ABC0002 ABC0001-XX QQQ12"},
      {"disks/dest", "log,screen.log bogus null"},
      {"disks/record1", "first record"},
      {"disks/record3", "third record"},
      {"quiet/level", "7"},
      {"quiet/event", "!ABC"},
      {"quiet/dest", "null"},
      {"others/prog", "!reporter"},
      {"users/user", "bob"},
      {"defaults/record2", "default record"},
  });
  evcnf_init();
  evcnf_read_output();
  // The whole output is compared, so the order of scanning counts as well as the wording. A bad
  // entry is reported and skipped without losing the good ones around it.
  EXPECT_EQ(g_printed,
            "reporter: Now scanning filter [disks]:\n"
            "Found level warn:\n"
            "level warn translated to WARNING\n"
            "include category 'ABC'\n"
            "include event(s) 'XYZ0001-XYZ0010'\n"
            "[disks]: Invalid category 'AB1' skipped.\n"
            "[disks]: 2nd category is ABD, must also be ABC\n"
            "[disks]: 2nd number (2) must be higher than 1th (5)\n"
            "Invalid (to-)event id 'XX' skipped.\n"
            "[disks]: Invalid event id 'QQQ12' skipped.\n"
            "[disks]: Duplicate destination 'log' (skipped)\n"
            "[disks]: Invalid destination 'bogus' (skipped)\n"
            "[disks]: Destination 'null' ignored\n"
            "reporter: Now scanning filter [quiet]:\n"
            "Found level 7:\n"
            "level 7 translated to FATAL\n"
            "exclude category 'ABC'\n"
            "[OUTPUT]-section contains duplicate filter 'Disks'\n"
            "[others] is not applicable for 'reporter'\n"
            "[users] is not applicable for 'anna'\n");
  ASSERT_EQ(evcnf_filter_count(), 2);
  const EvCnfFilter* disks = evcnf_filter(0);
  EXPECT_STREQ(disks->section, "disks");
  EXPECT_EQ(disks->level, 2);
  EXPECT_TRUE(disks->include);
  // Of the seven entries only ABC and XYZ0001-XYZ0010 survive. A bare category is widened to all
  // its numbers, ABC0000 to ABC9999.
  ASSERT_EQ(disks->range_count, 2);
  EXPECT_EQ(disks->ranges[0].from, ev_code_value("ABC0000"));
  EXPECT_EQ(disks->ranges[0].to, ev_code_value("ABC9999"));
  ASSERT_EQ(disks->dest_count, 2);
  EXPECT_EQ(disks->dests[0].id, EV_DEST_LOG);
  EXPECT_EQ(disks->dests[1].id, EV_DEST_SCREEN);
  // The bits repeat the destination list, one bit for each id, so both must be changed together.
  EXPECT_EQ(disks->dest_bits, (1u << EV_DEST_LOG) | (1u << EV_DEST_SCREEN));
  // Records are packed as they are read: record3 follows record1 directly and lands at index 1.
  ASSERT_EQ(disks->record_count, 2);
  EXPECT_STREQ(disks->records[1], "third record");
  const EvCnfFilter* def = evcnf_default_filter();
  EXPECT_EQ(def->level, 2);
  ASSERT_EQ(def->record_count, 1);
  EXPECT_STREQ(def->records[0], "default record");
  EXPECT_EQ(def->dests[0].id, EV_DEST_DEFAULT);

  // A filter takes an event that has at least its level and a code its list admits. A matching
  // filter to null wins over the others: at level 4 XYZ0003 fits [disks] as well as [quiet] and
  // ends with 0, while at level 3 [quiet] does not apply and the result is 1. The default is used
  // only when no filter matched, and it has a level of its own, so DEF0001 at level 1 finds
  // nothing.
  const struct {
    int level;
    const char* code;
    int found;
    const char* printed;
  } cases[] = {
      {2, "ABC0005", 1,
       "Current event ABC0005, level WARNING:\nEvCnfCheck: [disks] included\n"
       "EvCnfCheck: found 1 filter(s)\n"},
      {2, "XYZ0011", 1,
       "Current event XYZ0011, level WARNING:\nEvCnfCheck: [DEFAULT] included\n"
       "EvCnfCheck: found 1 filter(s)\n"},
      {4, "DEF0001", 0,
       "Current event DEF0001, level FATAL:\nEvCnfCheck: [quiet] to NULL!!!\n"
       "EvCnfCheck: found 0 filter(s)\n"},
      {1, "DEF0001", 0, "Current event DEF0001, level INFO:\nEvCnfCheck: found 0 filter(s)\n"},
      {4, "XYZ0003", 0,
       "Current event XYZ0003, level FATAL:\nEvCnfCheck: [disks] included\n"
       "EvCnfCheck: [quiet] to NULL!!!\nEvCnfCheck: found 0 filter(s)\n"},
      {3, "XYZ0003", 1,
       "Current event XYZ0003, level ERROR:\nEvCnfCheck: [disks] included\n"
       "EvCnfCheck: found 1 filter(s)\n"},
  };
  for (const auto& c : cases) {
    g_printed.clear();
    EXPECT_EQ(EvCnfCheck(c.level, ev_code_value(c.code)), c.found) << c.code;
    EXPECT_EQ(g_printed, c.printed) << c.code;
  }
  // evcnf_print shows the filters chosen by the latest check, so this call sets them up. The check
  // prints too, which is why the text is cleared afterwards.
  EvCnfCheck(2, ev_code_value("ABC0001"));
  g_printed.clear();
  evcnf_print("to: ");
  EXPECT_EQ(g_printed, "to: [disks]: log screen\n");
}

// The file's lists and records are held as written or refused, never cut:
// a cut exclude list would send the codes it lost to null.
TEST(EventConfig, LongListsAndRecordsAreNotCut) {
  // Each code takes eight characters with its space, so the lists are 561 and 2401 characters
  // long, and the single "!" in front applies to the whole list.
  for (int codes : {70, 300}) {
    SCOPED_TRACE(codes);
    std::string list = "!";
    for (int i = 1; i <= codes; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "ABC%04d ", i);
      list += code;
    }
    ConfigSeam seam({{"OUTPUT/filter01", "quiet"}, {"quiet/event", list}, {"quiet/dest", "null"}});
    evcnf_init();
    evcnf_read_output();
    ASSERT_EQ(evcnf_filter_count(), 1);
    EXPECT_EQ(evcnf_filter(0)->range_count, codes);
    char last[16], next[16];
    std::snprintf(last, sizeof last, "ABC%04d", codes);
    std::snprintf(next, sizeof next, "ABC%04d", codes + 1);
    // The last code is excluded from [quiet] and so reaches the default. The next one is not in
    // the list, is taken by [quiet] and goes to null, which shows that the list ends exactly where
    // it was written to end.
    EXPECT_EQ(EvCnfCheck(4, ev_code_value(last)), 1) << "excluded: the default";
    EXPECT_EQ(EvCnfCheck(4, ev_code_value(next)), 0) << "to null";
  }
  // A record longer than its 255 characters is refused, not cut.
  ConfigSeam seam({{"OUTPUT/filter01", "recs"},
                   {"recs/record1", std::string(300, 'r')},
                   {"recs/record2", "kept"},
                   {"OUTPUT/filter02", "huge"},
                   {"huge/event", std::string(1 << 20, ' ') + "!ABC0001"},
                   {"huge/dest", "null"},
                   {"OUTPUT/filter03", std::string(70, 'n')}});
  evcnf_init();
  evcnf_read_output();
  ASSERT_EQ(evcnf_filter_count(), 1);
  const EvCnfFilter* recs = evcnf_filter(0);
  ASSERT_EQ(recs->record_count, 1);
  EXPECT_STREQ(recs->records[0], "kept");
  EXPECT_NE(g_printed.find("[recs]: record1 is longer than 255 characters (skipped)\n"),
            std::string::npos)
      << g_printed;
  // A list too long to hold refuses its filter.
  EXPECT_NE(g_printed.find("[huge]: event is longer than"), std::string::npos);
  EXPECT_NE(g_printed.find("[huge] is not used\n"), std::string::npos);
  EXPECT_NE(g_printed.find("filter name 'nnnn"), std::string::npos);
  // Gives 1 only because [huge] was dropped as a whole; its null destination would otherwise have
  // swallowed this event.
  EXPECT_EQ(EvCnfCheck(4, ev_code_value("XYZ0001")), 1);
}

TEST(EventConfig, NoFiltersAndNoDestinationMeanDefault) {
  ConfigSeam seam({{"OUTPUT/filter01", "plain"}, {"plain/event", ""}});
  evcnf_init();
  evcnf_read_output();
  ASSERT_EQ(evcnf_filter_count(), 1);
  const EvCnfFilter* plain = evcnf_filter(0);
  EXPECT_EQ(plain->level, evcnf_default_level());
  ASSERT_EQ(plain->dest_count, 1);
  EXPECT_EQ(plain->dests[0].id, EV_DEST_DEFAULT);
  // A filter with an empty event list sets no limit on codes, so a code named nowhere in the
  // configuration still matches.
  EXPECT_EQ(EvCnfCheck(3, ev_code_value("ANY0001")), 1);
  evcnf_set_mode(5);
  // 0 is not a mode and must not keep the next call from taking effect.
  evcnf_set_mode(0);
  evcnf_set_mode(3);
  EXPECT_EQ(evcnf_mode(), 3);
}

#ifdef _WIN32
// ---- Through Tolmmsg.dll (Windows) --------------------------------------------------------

QORTEST_CHILD(report_through_library) {
  // The library's directory and the journal come from the parent and are set before the first
  // report, as the library is found through QOR_BIN.
  qortest::set_env("QOR_BIN", args.at(0));
  qortest::set_env("TOLMMSG_JOURNAL", args.at(1));
  qortest::unset_env("USE_LOGFILE");
  log_set_progname("qap", LOG_KW_LOG, 0, 1);
  ev_seam_set_messages([](long) -> const char* { return "Tab\there, $1 and\n$2"; });
  aEvent* e = ev_new(ev_code_value("QAP0001"), ev_param(EV_PT_TEXT, "one"), ev_param(EV_PT_INT, 2),
                     static_cast<EvParam*>(nullptr));
  int out = 0;
  // The exit code is all the parent sees of a failure here, so a wrong result becomes 3.
  if (ev_report(2, e, &out) != 1 || out != 1) return 3;
  ev_seam_set_messages(nullptr);
  log_mesg("f.cpp", 5, "fn", LOG_KW_LOG | LOG_KW_INFO, "hello");
  return 0;
}

TEST(EventReport, ThroughTheMessageCatalogLibrary) {
  qortest::TempDir dir;
  fs::path journal = dir.path() / "journal";
  // Wine maps drive Z: to the root of the Unix file system, so the build's path becomes a Windows
  // path by adding the drive and turning the slashes.
  std::string dll_dir = std::string("Z:") + TOLMMSG_DLL_DIR;
  for (char& c : dll_dir)
    if (c == '/') c = '\\';
  ASSERT_EQ(qortest::run_child("report_through_library", {dll_dir, journal.string()}), 0);
  std::string text = read_all(journal);
  const std::string first = "Tab\there, one and\n2";
  // Category 3 (the family of "qap"), type 2 (warning), the text intact.
  const std::string expected = "3 2 19\n" + first + "\n";
  // Has to stop the test on a mismatch, because the substr after it throws when the journal is
  // shorter than the expected entry.
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  std::string rest = text.substr(expected.size());
  // Only category and type are compared for the log message; type 4 is information, from
  // LOG_KW_INFO.
  EXPECT_EQ(rest.substr(0, 4), "3 4 ");
  EXPECT_THAT(rest, HasSubstr("Message\t: hello\n"));
}

QORTEST_CHILD(evconf_file) {
  set_qor_root(args.at(0).c_str());
  // Only the names are replaced here. The reader stays the real one, so the settings come from the
  // file under the root.
  evcnf_seam_set_names("prog", "user");
  evcnf_init();
  evcnf_read_output();
  // Each failing step has its own exit code, so the parent's output tells which one broke: 2 for
  // the filter count, 3 for the level or destination, 4 for the check.
  if (evcnf_filter_count() != 1) return 2;
  const EvCnfFilter* f = evcnf_filter(0);
  if (f->level != 3 || f->dests[0].id != EV_DEST_FILE) return 3;
  return EvCnfCheck(3, ev_code_value("ERR0001")) == 1 ? 0 : 4;
}

TEST(EventConfig, ReadsTheFileUnderLib) {
  qortest::TempDir root;
  fs::create_directories(root.path() / "lib");
  // The temporary stream closes the file at the end of the statement, so it is complete before the
  // child process starts.
  std::ofstream(root.path() / "lib" / "evconf.ini")
      << "[OUTPUT]\r\nfilter01=errors\r\n[errors]\r\nlevel=error\r\nevent=ERR\r\ndest=file\r\n";
  EXPECT_EQ(qortest::run_child("evconf_file", {root.path().string()}), 0);
}
#endif

}  // namespace
