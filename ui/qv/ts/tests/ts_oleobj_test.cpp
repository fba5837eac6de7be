// The automation object's bridge logic over a recording native layer (no
// window, no thread): the call texts handed over at the notification, the
// server's answers copied into the call record, which answer wakes a call,
// the release and the destroy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ts_calldata.h"
#include "ts_callback.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_oleobj.h"

namespace {

// Plays the native layer: counts the wakes and the ends.
struct RecordingLayer : TsOleNativeLayer {
  // windows is a balance, raised by a create and lowered by a destroy, so 0 at the end means that
  // none was left over. signals and ends only count up.
  int windows = 0, signals = 0, ends = 0;
  // Only the addresses of these two serve, as window and thread handles; their values are not
  // read.
  int window = 1, thread = 2;
  void* createNotifyWindow(TsOleObjectRec*) override {
    ++windows;
    return &window;
  }
  void destroyNotifyWindow(void*) override { --windows; }
  void* startAutomationThread(TsOleAutomationRec*) override { return &thread; }
  void signalCall(void* t) override {
    EXPECT_EQ(t, &thread);
    ++signals;
  }
  void endAutomationThread(void*) override { ++ends; }
  void attachClassFactories(void* w) override { attached = w; }
  // Clears the entry only for the window that was attached, so a detach naming another window
  // would leave it set and fail the factory test's last check.
  void detachClassFactories(void* w) override {
    if (attached == w) attached = nullptr;
  }
  void* attached = nullptr;
};

// Handed to both callbacks as client data. Two separate lists let a test see which callback list
// an event went through.
struct Notes {
  std::vector<int> callback, extended;
};

int noteCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  static_cast<Notes*>(client)->callback.push_back(static_cast<TsOleCallData*>(call)->event);
  return 0;
}
int noteExtended(TsObjectRec*, TsPointer client, TsPointer call) {
  const auto* d = static_cast<TsOleCallData*>(call);
  // An event of the automation object fills in nothing but its number, so the other fields must
  // arrive as zero.
  EXPECT_EQ(d->size, 0);
  EXPECT_EQ(d->status, 0);
  EXPECT_EQ(d->subObject, 0);
  static_cast<Notes*>(client)->extended.push_back(d->event);
  return 0;
}

class TsOleAutomationTest : public ::testing::Test {
 protected:
  // Has to come before make(), because the object asks the layer for its window and thread while
  // it is being created.
  void SetUp() override { tsSetOleNativeLayer(&layer); }
  void TearDown() override {
    // The object goes first, while the layer is still installed, since its destroy gives the
    // window back through the layer. A test that destroys the object itself sets a to null
    // beforehand.
    if (a) a->destroy();
    EXPECT_EQ(layer.windows, 0);
    tsSetOleNativeLayer(nullptr);
  }
  void make(bool extended = false) {
    TsArg args[] = {{TsN_extendedEvents, extended ? 1 : 0}};
    a = static_cast<TsOleAutomationRec*>(
        tsCreateObject("auto", &tsOleAutomationClassRec, nullptr, args, 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->callState, nullptr);
    // Both lists get a callback whatever the mode, so an event sent to the wrong one is recorded
    // instead of lost.
    a->addCallback(TsN_callback, new TsFunctionCallback(a, noteCallback, &notes));
    a->addCallback(TsN_extEventCallback, new TsFunctionCallback(a, noteExtended, &notes));
  }
  // The automation thread's half of a call: texts, then the notification.
  void call(const std::u16string& library, const std::u16string& text) {
    a->callState->setDllName(library);
    a->callState->setFunctionCall(text);
    // The notification copies the texts from the call record into the object's own fields, so both
    // must be set before it. The tests use 12 for a call and 11 for its release.
    a->notify(12);
  }
  void answer(const char* text, std::int32_t error) {
    // One setValues carries both the result and the error. It is the naming of TsN_error that
    // completes the call; the text alone would only be stored.
    TsArg args[] = {{TsN_returnString, reinterpret_cast<TsArgVal>(text)}, {TsN_error, error}};
    a->setValues(args, 2);
  }
  RecordingLayer layer;
  Notes notes;
  TsOleAutomationRec* a = nullptr;
};

TEST_F(TsOleAutomationTest, ACallHandsItsTextsOverAndTheAnswerWakesIt) {
  make();
  call(u"orders", u"total(1,'x')");
  EXPECT_EQ(a->reason, 12);
  EXPECT_STREQ(a->dllName, "orders");
  EXPECT_STREQ(a->functionCall, "total(1,'x')");
  // The counted form includes the closing NUL: 12 characters give a count of 13.
  ASSERT_EQ(a->functionCallVoid.count, std::strlen("total(1,'x')") + 1);
  EXPECT_STREQ(static_cast<const char*>(a->functionCallVoid.data), "total(1,'x')");
  EXPECT_EQ(notes.callback, std::vector<int>{12});
  answer("42", 3);
  EXPECT_EQ(layer.signals, 1);
  EXPECT_EQ(a->callState->error(), 3);
  EXPECT_EQ(a->callState->returnString(), "42");
  // The object keeps its own copy of the server's text.
  char given[] = "changed";
  TsArg again[] = {{TsN_returnString, reinterpret_cast<TsArgVal>(given)}};
  a->setValues(again, 1);
  // Changing the caller's buffer after setValues shows whether the object kept the pointer or made
  // a copy.
  given[0] = 'X';
  EXPECT_STREQ(a->returnString, "changed");
  EXPECT_EQ(a->callState->returnString(), "changed");
}

TEST_F(TsOleAutomationTest, OnlyASetValuesNamingErrorWakesTheCaller) {
  make();
  call(u"l", u"f()");
  TsArg results[] = {{TsN_returnString, reinterpret_cast<TsArgVal>("r")}};
  a->setValues(results, 1);
  EXPECT_EQ(layer.signals, 0);
  EXPECT_EQ(a->callState->returnString(), "r");
  // The value is 0 on purpose: what wakes the caller is that the error is named, not that it
  // differs from zero.
  TsArg error[] = {{TsN_error, 0}};
  a->setValues(error, 1);
  EXPECT_EQ(layer.signals, 1);
  // A second answer to the same call wakes nobody.
  a->setValues(error, 1);
  EXPECT_EQ(layer.signals, 1);
}

TEST_F(TsOleAutomationTest, ReturnCallKeepsACopyWithANulAndTheLengthOneLarger) {
  make();
  // count is what the object must hold, one more than the bytes given because of the added NUL.
  // Empty data is the exception: it stays at count 0 with a null pointer.
  struct Case {
    std::string bytes;
    std::uint32_t count;
    std::string read;  // what the automation thread reads: up to the first NUL
  };
  const std::vector<Case> cases = {
      {"abc", 4, "abc"},
      {std::string("a\0b", 3), 4, "a"},
      {"", 0, ""},
      {std::string(1 << 20, 'z'), (1u << 20) + 1, std::string(1 << 20, 'z')},
  };
  for (const Case& c : cases) {
    // The empty case passes a null pointer along with count 0, so the object must not read through
    // it.
    TsCountedData given{static_cast<std::uint32_t>(c.bytes.size()),
                        c.bytes.empty() ? nullptr : const_cast<char*>(c.bytes.data())};
    TsArg args[] = {{TsN_returnCall, reinterpret_cast<TsArgVal>(&given)}, {TsN_error, 0}};
    // No call() came before this, yet the results still have to reach both the object and the call
    // record.
    a->setValues(args, 2);
    ASSERT_EQ(a->returnCall.count, c.count) << c.bytes.size();
    if (c.count) {
      ASSERT_NE(a->returnCall.data, c.bytes.data());
      // Compares by length, not as text, so the byte behind an inner NUL is checked too. For
      // "a\0b" the object holds all three bytes plus a NUL, count 4, while the call record reads
      // just "a".
      EXPECT_EQ(std::memcmp(a->returnCall.data, c.bytes.data(), c.bytes.size()), 0);
      EXPECT_EQ(static_cast<const char*>(a->returnCall.data)[c.bytes.size()], '\0');
    } else {
      EXPECT_EQ(a->returnCall.data, nullptr);
    }
    EXPECT_EQ(a->callState->returnCall(), c.read);
  }
}

TEST_F(TsOleAutomationTest, ExtendedEventsGoToTheirOwnList) {
  make(true);
  call(u"l", u"f()");
  // With extended events on, the ordinary list stays silent: the event is moved to the other list,
  // not sent to both.
  EXPECT_TRUE(notes.callback.empty());
  EXPECT_EQ(notes.extended, std::vector<int>{12});
}

TEST_F(TsOleAutomationTest, TheReleaseEmptiesTheCallTexts) {
  make();
  call(u"l", u"f(1)");
  a->notify(11);
  EXPECT_EQ(a->reason, 11);
  EXPECT_STREQ(a->dllName, "");
  EXPECT_STREQ(a->functionCall, "");
  // An empty text still counts its NUL, hence 1 and not 0.
  EXPECT_EQ(a->functionCallVoid.count, 1u);
  EXPECT_EQ(a->callState->functionCall(), u"");
  // The release is itself reported to the callback, after the call it belongs to.
  EXPECT_EQ(notes.callback, (std::vector<int>{12, 11}));
}

// Call 1 times out; its answer comes only once call 2 has set its texts:
// it is kept (the getters read it) but wakes nobody; call 2's own answer
// then wakes call 2 with its own results.
TEST_F(TsOleAutomationTest, ALateAnswerNeverCompletesTheNextCall) {
  make();
  call(u"l", u"first()");
  const std::uint32_t first = a->callState->callNumber();
  // Sets the second call's texts without notifying yet, which is the gap in which the first call's
  // answer may still arrive.
  a->callState->setDllName(u"l");
  a->callState->setFunctionCall(u"second()");
  answer("late", 1);
  // Were this answer to signal, the second call would wake up with the first one's results.
  EXPECT_EQ(layer.signals, 0);
  EXPECT_EQ(a->callState->returnString(), "late");
  a->notify(12);
  EXPECT_EQ(a->callState->callNumber(), first + 1);
  EXPECT_TRUE(a->callState->callOpen());
  // Overwrites the late values: error 1 and "late" become 2 and "second", and this time the one
  // signal is given.
  answer("second", 2);
  EXPECT_EQ(layer.signals, 1);
  EXPECT_EQ(a->callState->error(), 2);
  EXPECT_EQ(a->callState->returnString(), "second");
}

TEST_F(TsOleAutomationTest, DestroyEndsTheThreadAndLeavesMinusEleven) {
  make();
  call(u"l", u"f()");
  TsOleAutomationRec* object = a;
  // Cleared before the destroy so that TearDown does not destroy the object a second time.
  a = nullptr;
  object->destroy();
  // The thread is ended exactly once, even though the call was never answered.
  EXPECT_EQ(layer.ends, 1);
  EXPECT_EQ(layer.windows, 0);
}

TEST(TsOleClassFactoryTest, AttachesItsWindowReportsRequestsAndDetachesAtDestroy) {
  RecordingLayer layer;
  tsSetOleNativeLayer(&layer);
  TsArg args[] = {{TsN_progId, reinterpret_cast<TsArgVal>("Orders.Session")}};
  auto* f = static_cast<TsOleClassFactoryRec*>(
      tsCreateObject("factory", &tsOleClassFactoryClassRec, nullptr, args, 1));
  ASSERT_NE(f, nullptr);
  // The factory is attached as part of its creation, under the same window handle that the layer
  // gave out.
  EXPECT_EQ(layer.attached, &layer.window);
  EXPECT_STREQ(f->progId, "Orders.Session");
  EXPECT_STREQ(f->classId, "");  // none given: an empty text
  Notes notes;
  f->addCallback(TsN_callback, new TsFunctionCallback(f, noteCallback, &notes));
  f->notify(1);
  EXPECT_EQ(notes.callback, std::vector<int>{1});
  // Must run while the layer is installed: the detach and the window's destroy both go through it,
  // and layer is a local of this test.
  f->destroy();
  EXPECT_EQ(layer.attached, nullptr);
  EXPECT_EQ(layer.windows, 0);
  tsSetOleNativeLayer(nullptr);
}

TEST(TsOleObjectTest, WithoutANativeLayerTheObjectsHaveNoWindowAndNoThread) {
  tsSetOleNativeLayer(nullptr);
  auto* a = static_cast<TsOleAutomationRec*>(
      tsCreateObject("auto", &tsOleAutomationClassRec, nullptr, nullptr, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->notifyWindow, nullptr);
  EXPECT_EQ(a->workerThread, nullptr);
  TsArg args[] = {{TsN_error, 0}};
  a->setValues(args, 1);  // an answer without a call or thread
  // With no thread there is nobody to signal, but the call record exists all the same and takes
  // the answer.
  EXPECT_EQ(a->callState->error(), 0);
  a->destroy();
}

}  // namespace

// The OLE server object's record over a recording native part: owned
// copies of what the server gives, the part told of new names, each
// "oleNotify" named carried out once, and the part ended before the
// record's copies go.
namespace {

// Every request goes into one log, so a single comparison at the end checks the order over the
// record's whole life as well as the number of requests.
struct RecordingServerNative : TsOleServerNative {
  std::vector<std::string> log;
  int part = 3;
  // Remembered from the creation so that endServerPart can look into the record. "end Table" in
  // the log means the name was still there, "end ?" that it had already gone.
  TsOleServerRec* made = nullptr;
  void* makeServerPart(TsOleServerRec* o) override {
    made = o;
    log.push_back("make");
    return &part;
  }
  void serverNamesChanged(void*) override { log.push_back("names"); }
  void serverNotify(void*, int value) override { log.push_back("notify " + std::to_string(value)); }
  void endServerPart(void*) override {
    // The record's copies are still there when the part is ended.
    log.push_back(std::string("end ") + (made && made->shellName ? made->shellName : "?"));
  }
};

}  // namespace

TEST(TsOleServerTest, KeepsCopiesAndHandsNotifiesAndTheEndToItsPart) {
  RecordingServerNative native;
  tsSetOleServerNative(&native);
  char name[] = "Chart";
  char bytes[] = "abc";
  // The count covers the three letters without the NUL, and the record must keep it at 3; nothing
  // is added here as it is for returnCall.
  TsCountedData data{3, bytes};
  TsArg args[] = {{TsN_name, reinterpret_cast<TsArgVal>(name)},
                  {TsN_nativeData, reinterpret_cast<TsArgVal>(&data)}};
  auto* o = static_cast<TsOleServerRec*>(
      tsCreateObject("server", &tsOleServerClassRec, nullptr, args, 2));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->comPart, &native.part);
  name[0] = 'X';
  bytes[0] = 'X';
  EXPECT_STREQ(o->shellName, "Chart");
  ASSERT_EQ(o->nativeData.count, 3u);
  EXPECT_EQ(std::string(static_cast<char*>(o->nativeData.data), 3), "abc");

  char other[] = "Table";
  TsCountedData none{0, nullptr};
  // Names TsN_oleNotify twice in one call: each value must reach the part, in the order given. The
  // new name is told once, and the emptied data adds no log entry of its own.
  TsArg change[] = {{TsN_name, reinterpret_cast<TsArgVal>(other)},
                    {TsN_nativeData, reinterpret_cast<TsArgVal>(&none)},
                    {TsN_oleNotify, 3},
                    {TsN_oleNotify, -7}};
  o->setValues(change, 4);
  other[0] = 'X';
  EXPECT_STREQ(o->shellName, "Table");
  EXPECT_EQ(o->nativeData.count, 0u);
  EXPECT_EQ(o->nativeData.data, nullptr);
  o->destroy();
  // The name given at creation brings no "names" entry; only the later change does. The notifies
  // follow it, and the end comes last.
  EXPECT_EQ(native.log,
            (std::vector<std::string>{"make", "names", "notify 3", "notify -7", "end Table"}));
  tsSetOleServerNative(nullptr);
}

TEST(TsOleServerTest, WithoutANativePartTheRecordStandsAlone) {
  TsArg args[] = {{TsN_oleNotify, 3}};
  auto* o = static_cast<TsOleServerRec*>(
      tsCreateObject("server", &tsOleServerClassRec, nullptr, nullptr, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->comPart, nullptr);
  // With no part to tell, the notify must simply have no effect.
  o->setValues(args, 1);
  o->destroy();
}
