// The navigator widget over recording navigator windows: the three
// properties, the empty host or user name reported (and what is then left
// unset), the creation failure, and the control's events.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_navigator.h"

namespace {

// Stands in for the native control. The address of a member serves as the non-null window handle,
// and each property is noted with its number in the order it was set.
struct RecordingWindows : TsNavigatorWindows {
  bool fail = false;
  int window = 1;
  int controlId = 0;
  std::vector<std::pair<int, std::u16string>> puts;
  void* create(TsWidgetRec*, void*, int, int, int, int, int id) override {
    // Noted before the failure is decided, so the id is known for a refused creation as well.
    controlId = id;
    return fail ? nullptr : &window;
  }
  bool setProperty(void*, int dispid, const std::u16string& value) override {
    puts.emplace_back(dispid, value);
    return true;
  }
};

class TsNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override { TsNavigatorWindows::install(&windows); }
  // The widget goes while the recorder is still installed, and the recorder is taken out before it
  // dies with the fixture. The session outlives a test, so it is emptied for the next one.
  void TearDown() override {
    if (n) n->destroy();
    TsNavigatorWindows::install(nullptr);
    tsSetNavigatorSession(u"", u"");
  }
  // Made without a display (whose colour reports are not the widget's),
  // then the window's two steps with the reports caught.
  std::vector<std::string> make() {
    // Kept in the fixture so that TearDown can destroy it; a second call needs the first widget
    // destroyed beforehand, or its pointer is lost.
    n = static_cast<TsNavigatorWidgetRec*>(
        tsCreateObject("nav", &tsNavigatorWidgetClassRec, nullptr, nullptr, 0));
    if (!n) return {"no widget"};
    TsLogCapture capture;
    n->createWindow(nullptr);
    n->windowCreated();
    return TsLogCapture::texts();
  }
  RecordingWindows windows;
  TsNavigatorWidgetRec* n = nullptr;
};

TEST_F(TsNavigatorTest, SetsTheToolbarAddressTheUserAndTheModeOrReportsWhatIsMissing) {
  using Puts = std::vector<std::pair<int, std::u16string>>;
  // The puts are compared in order: address, user, mode. An empty host stops before anything is
  // set, while an empty user leaves the address already set but no mode.
  struct Case {
    std::u16string host, user;
    Puts puts;
    std::vector<std::string> reports;
  };
  const std::vector<Case> cases = {
      {u"orders.example", u"anna",
       {{1, u"http://orders.example/toolbar.hrdc"}, {5, u"anna"}, {3, u"Desktop"}},
       {}},
      {u"", u"anna", {}, {"Cannot retrieve hostname; hostname is empty."}},
      {u"h", u"", {{1, u"http://h/toolbar.hrdc"}}, {"Cannot retrieve username; username is empty."}},
  };
  for (const Case& c : cases) {
    tsSetNavigatorSession(c.host, c.user);
    windows.puts.clear();
    EXPECT_EQ(make(), c.reports);
    EXPECT_EQ(windows.controlId, 1001);
    EXPECT_EQ(windows.puts, c.puts);
    n->destroy();
    // Cleared so that TearDown does not destroy the last case's widget a second time.
    n = nullptr;
  }
}

TEST_F(TsNavigatorTest, ACreationFailureIsReportedAndNothingIsSet) {
  tsSetNavigatorSession(u"h", u"u");
  windows.fail = true;
  // The second window step still runs after the failed creation, yet it adds no report and sets no
  // property.
  EXPECT_EQ(make(), std::vector<std::string>{"Create window failed for widget \"nav\" of widget "
                                             "class \"TsNavigatorWidgetClassRec\""});
  EXPECT_TRUE(windows.puts.empty());
}

// Reads the widget's fields from inside the callback, which shows that they are filled in before
// the callbacks run.
int noteEvent(TsObjectRec* w, TsPointer client, TsPointer call) {
  auto* n = static_cast<TsNavigatorWidgetRec*>(w);
  static_cast<std::vector<std::string>*>(client)->push_back(
      std::to_string(n->company) + "|" + n->session + "|" + n->query + "|" +
      std::to_string(reinterpret_cast<std::intptr_t>(call)));
  return 0;
}

TEST_F(TsNavigatorTest, EventsCarryTheSignExtendedCodeAndReplaceTheTexts) {
  tsSetNavigatorSession(u"h", u"u");
  make();
  std::vector<std::string> events;
  n->addCallback(TsN_callback, new TsFunctionCallback(n, noteEvent, &events));
  // 0xFFFE as a signed 16-bit code is -2; widened without its sign it would read 65534.
  n->navigatorEvent(static_cast<std::int16_t>(0xFFFE), u"S1", u"Q1");
  const std::u16string longText(5000, u'x');
  // The empty text must replace "S1" and not leave it standing, and the long one must arrive
  // whole.
  n->navigatorEvent(7, u"", longText);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "-2|S1|Q1|1");
  EXPECT_EQ(events[1], "7||" + std::string(5000, 'x') + "|1");
  EXPECT_EQ(n->company, 7);
}

}  // namespace
