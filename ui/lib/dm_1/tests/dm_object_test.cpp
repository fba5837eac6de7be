// Processes, object entries and where-used links through request frames.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "dm_class.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_wused.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_trace.h"
#include "ds_trace_proto.h"
#include "ds_vocab.h"
#include "ts_widget_classes.h"

namespace dmtest {
namespace {

using Strings = std::vector<std::string>;

// Records the order in which entries reach their class's destroy
// procedure, and what their process's table still held at that moment.
struct DestroyRecorder {
  // The record is static because a destroy procedure receives just the entry and has no place for
  // a pointer to the recorder. Recorders therefore share one record, and constructing a new one
  // discards what the last one saw.
  static inline std::vector<std::int32_t> order;
  static inline std::vector<std::size_t> table_sizes;
  static inline std::int32_t watched_process = 0;
  // Stands in for the class's own destroy procedure and does not call the saved one, so that
  // procedure does not run while a recorder is in scope.
  static void proc(DmObjectEntry* e) {
    order.push_back(e->id);
    // Looked up by id on each call, because the process entry may already be gone when a held
    // widget is finally destroyed. A size of 0 can thus mean an empty table or no process.
    DmProcessEntry* p = DmFindProcess(watched_process);
    table_sizes.push_back(p ? static_cast<std::size_t>(p->objects.count) : 0);
  }
  // Saves each listed class's procedure and puts proc in its place. The types must be distinct:
  // for a type given twice the second save would read proc itself, and the destructor, restoring
  // front to back, would leave proc installed.
  explicit DestroyRecorder(std::initializer_list<int> types, std::int32_t process = 1)
      : types_(types) {
    order.clear();
    table_sizes.clear();
    watched_process = process;
    for (int t : types_) {
      saved_.push_back(DmObjectClassTable[t].destroy);
      DmObjectClassTable[t].destroy = proc;
    }
  }
  // Puts the procedures back by index, types_[i] pairing with saved_[i]. The class table is
  // global, so without this later tests would go on recording.
  ~DestroyRecorder() {
    for (std::size_t i = 0; i < types_.size(); ++i)
      DmObjectClassTable[types_[i]].destroy = saved_[i];
  }
  std::vector<int> types_;
  std::vector<DmDestroyProc> saved_;
};

// Starts with no process of its own, unlike DmObjectTest, so each test creates the ones it needs.
class DmProcessTest : public DmHarness {};

TEST_F(DmProcessTest, CreateKeepsSixteenCharactersOfTheName) {
  // The first name has 20 characters, of which a to p are kept. The bare request for process 3
  // carries no name attribute at all, and it still makes an entry, with an empty name.
  send({create_process(1, "abcdefghijklmnopqrst"), create_process(2, ""), Request(1, 3, 0)});
  ASSERT_NE(DmFindProcess(1), nullptr);
  EXPECT_STREQ(DmFindProcess(1)->name, "abcdefghijklmnop");
  EXPECT_STREQ(DmFindProcess(2)->name, "");
  ASSERT_NE(DmFindProcess(3), nullptr);
  EXPECT_STREQ(DmFindProcess(3)->name, "");
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(frames().empty());  // no replies
}

TEST_F(DmProcessTest, ChangeProcessSetsAndKillsTimersByType) {
  send(create_process(5, "p5"));
  // Builds the request that sets or kills a timer of process 5, depending on the type. The
  // attributes travel as unsigned 32-bit values, hence the casts.
  auto change = [](int type, int id, int interval) {
    return Request(3, 5, 0)
        .integer(DsNtype, static_cast<std::uint32_t>(type))
        .integer(DsNtimerId, static_cast<std::uint32_t>(id))
        .integer(DsNinterval, static_cast<std::uint32_t>(interval));
  };
  // One row per timer type that can be set. The signal frames do not show the timer id, while the
  // event frames carry it as the object number, here 7.
  struct Case {
    int type;
    const char* fired;  // the frame after the interval, or "" for none
  } cases[] = {
      {1, "signal 8 p=5 v=0"},  // repeating signal
      {2, "event 16 p=5 o=7"},  // repeating event
      {7, "signal 8 p=5 v=0"},  // one signal
      {8, "event 16 p=5 o=7"},  // one event
  };
  // The clock runs on across the cases, 200 per case: the first timer fires at 100 and is checked
  // again at 200, the second fires at 300, and the last check is at 800.
  std::uint64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    send(change(c.type, 7, 100));
    EXPECT_TRUE(frames().empty());
    set_time(t += 100);
    DsCheckTimers();
    // Reading the frames also empties them, which is why the check after the kill can expect none
    // without clearing anything.
    EXPECT_EQ(frames(), Strings{c.fired});
    // Kill what is left: types 4 (the signalling timer) and 5 (by id).
    send(change(c.type == 1 || c.type == 7 ? 4 : 5, 7, 0));
    clear_reports();  // a one-shot timer is gone already: reported as unknown
    set_time(t += 100);
    // A second full interval passes after the kill. A repeating timer that had survived would fire
    // here.
    DsCheckTimers();
    EXPECT_TRUE(frames().empty());
  }
  // The repeating timers went by the kill request, the one-shot timers by firing.
  EXPECT_EQ(DsActiveTimers(), 0);
  // Types outside the handled set are reported at level 3 and must not leave a timer behind, which
  // the count after the loop confirms.
  for (int type : {3, 6, 0}) {
    send(change(type, 8, 100));
    EXPECT_EQ(reports(), Strings{"DmChangeProcess: internal error\n/3"}) << type;
    clear_reports();
  }
  EXPECT_EQ(DsActiveTimers(), 0);
}

TEST_F(DmProcessTest, DestroyRemovesTheTimersAndAnUnknownProcessIsFatal) {
  send({create_process(5, "p5"),
        Request(3, 5, 0).integer(DsNtype, 2).integer(DsNtimerId, 1).integer(DsNinterval, 50)});
  // The repeating timer with interval 50 is still running and no request kills it, so removing the
  // process has to. By time 1000 it would have been due many times.
  send(destroy_process(5));
  EXPECT_EQ(DmFindProcess(5), nullptr);
  EXPECT_EQ(DsActiveTimers(), 0);
  set_time(1000);
  DsCheckTimers();
  EXPECT_TRUE(frames().empty());
  EXPECT_TRUE(reports().empty());

  // A level 4 report is accompanied by a fatal frame to the process named in the request, even
  // though that process no longer exists.
  send(destroy_process(5));
  EXPECT_EQ(reports(), Strings{"DmDestroyProcessEntry: process 5 not found\n/4"});
  EXPECT_EQ(frames(), Strings{"fatal p=5"});
}

// A second CreateProcess for a process id shadows the first; destroying
// the id twice removes both, with their objects.
TEST_F(DmProcessTest, ASecondEntryForOneIdIsRemovedToo) {
  // Taken before anything is created, so the comparison at the end covers the objects of both
  // entries.
  const std::size_t live = tsLiveObjectCount();
  // Object 1 is created under each of the two entries without a clash, since each entry has its
  // own object table.
  send({create_process(4, "first"), create_object(4, 1, DsCmwindow),
        create_object(4, 2, DsCpushButton, 1), create_process(4, "second"),
        create_object(4, 1, DsCmwindow), create_object(4, 3, DsCpixmap)});
  // The first destroy takes the newer entry with its objects 1 and 3, the second the older entry
  // with objects 1 and 2. Neither may report an unknown process.
  send({destroy_process(4), destroy_process(4)});
  EXPECT_EQ(DmFindProcess(4), nullptr);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  send(destroy_process(4));
  EXPECT_EQ(reports(), Strings{"DmDestroyProcessEntry: process 4 not found\n/4"});
  EXPECT_EQ(tsLiveObjectCount(), live);
  // The memory comparisons in these tests are made after the input has been closed, so keep this
  // order.
  close_input();
  EXPECT_EQ(mem_usage(), usage_at_start_);
}

// What the shell may send that makes no sense: objects of processes that do
// not exist, ids it never created, negative and huge numbers.
TEST_F(DmProcessTest, NonsenseFromTheShellIsReportedAndLosesNothing) {
  // The type 0x7FFFFFFF comes back in the report as 2147483647, and -5 keeps its sign. The timer
  // type 0xFFFFFFFF falls under the internal error.
  send({create_process(1, std::string(5000, 'x')), create_object(1, 1, DsCmwindow),
        create_object(1, 2, -5), create_object(1, 3, 0x7FFFFFFF), destroy_object(1, 99),
        destroy_object(7, 1), Request(3, 1, 0).integer(DsNtype, 0xFFFFFFFF)});
  EXPECT_STREQ(DmFindProcess(1)->name, "xxxxxxxxxxxxxxxx");
  EXPECT_EQ(reports(),
            (Strings{"DmCreateObject: object 2 is of unknown type -5\n/4",
                     "DmCreateObject: object 3 is of unknown type 2147483647\n/4",
                     "harness: object 99 in process 1 not found\n/4",
                     "harness: process 7 not found\n/4", "DmChangeProcess: internal error\n/3"}));
  // Five reports but four frames: the level 3 report of the timer request sends no fatal frame.
  // The last frame goes to process 7, which was never created.
  EXPECT_EQ(frames(), (Strings{"fatal p=1", "fatal p=1", "fatal p=1", "fatal p=7"}));
  // Process 1 outlives the fatal frames sent to it and is still removed by an ordinary request.
  send(destroy_process(1));
  close_input();
  EXPECT_EQ(mem_usage(), usage_at_start_);
}

// Gives each test two processes, 1 and 2, so that an object can be linked from one into the other.
// Tests end with expect_nothing_left, which compares against the state before the processes were
// made.
class DmObjectTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    // Counted after the harness is up and before the processes exist, so whatever the harness
    // itself keeps alive is not taken for a leak.
    live_at_start_ = tsLiveObjectCount();
    send({create_process(1, "one"), create_process(2, "two")});
  }
  DmObjectEntry* find(std::int32_t p, std::int32_t o) { return DmFindObject(DmFindProcess(p), o); }
  // Everything gone: no toolkit object, no allocation left over.
  void expect_nothing_left() {
    // Skips processes the test has already destroyed, because destroying an unknown one adds a
    // report and a fatal frame.
    for (std::uint32_t p : {1u, 2u})
      if (DmFindProcess(static_cast<std::int32_t>(p))) send(destroy_process(p));
    EXPECT_EQ(tsLiveObjectCount(), live_at_start_);
    close_input();
    EXPECT_EQ(mem_usage(), usage_at_start_);
  }
  std::size_t live_at_start_ = 0;
};

TEST_F(DmObjectTest, EntriesStartAsTheirClassSays) {
  send({create_object(1, 1, DsCmwindow), create_object(1, 2, DsCpushButton, 1),
        create_object(1, 3, DsCpixmap), create_object(1, 4, DsCfontSet),
        create_object(1, 5, DsCspeedBarButton, 1), create_object(1, 6, DsCfile, 1),
        create_object(1, 7, DsCpopupMenu, 1), create_object(1, 8, DsCtree, 1)});
  struct Case {
    int id, flags;
    std::uint32_t mask;
  } cases[] = {{1, 0x07, 0x20001828}, {2, 0x07, 0x20009808}, {3, 0x83, 0},
               {4, 0x83, 0},          {5, 0x17, 0x8000},     {6, 0x07, 0},
               {7, 0x87, 0x20000040}, {8, 0x07, 0x60001848}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DmObjectEntry* e = find(1, c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, c.flags);
    EXPECT_EQ(e->event_mask, c.mask);
    // A new entry has one link, the reference held by the process that created it.
    EXPECT_EQ(e->links, 1);
  }
  auto* main = DmWindow(find(1, 1));
  // A main window is its own main window, and the objects below it point to it.
  EXPECT_EQ(main->main_window, main);
  EXPECT_EQ(DmWindow(find(1, 2))->main_window, main);
  EXPECT_EQ(DmWindow(find(1, 2))->owner, main);
  EXPECT_EQ(DmWindow(find(1, 6))->main_window, nullptr);  // non-visual
  EXPECT_NE(DmWindow(find(1, 7))->class_word, nullptr);   // item tables
  EXPECT_NE(DmWindow(find(1, 8))->process_word, 0);
  // The possible descendant comes first and the possible ancestor second, so swapping the
  // arguments turns the answer round.
  EXPECT_TRUE(DmIsAncestorObject(find(1, 2), main));
  EXPECT_FALSE(DmIsAncestorObject(main, find(1, 2)));
  EXPECT_TRUE(reports().empty());

  // A pseudo window takes the process group of its main window.
  static_cast<DmMainWindowEntry*>(find(1, 1))->process_group = 42;
  // The process group must be set before this request, because the pseudo window's process word is
  // expected to hold 42 as soon as it has been created.
  send(create_object(1, 9, DsCpwindow, 1));
  auto* pseudo = DmWindow(find(1, 9));
  EXPECT_EQ(pseudo->pseudo_window, pseudo);
  EXPECT_EQ(pseudo->process_word, 42);
  // The pseudo window points to itself, and the label created inside it inherits that pointer.
  send(create_object(1, 10, DsClabel, 9));
  EXPECT_EQ(DmWindow(find(1, 10))->pseudo_window, pseudo);

  send(create_object(1, 11, 66));
  EXPECT_EQ(reports(), Strings{"DmCreateObject: object 11 is of unknown type 66\n/4"});
  EXPECT_EQ(frames(), Strings{"fatal p=1"});

  send(destroy_process(1));
  send(destroy_process(2));
  expect_nothing_left();
}

TEST_F(DmObjectTest, LinkCountsAcrossTwoProcesses) {
  // The create gives one link and the first LinkObject a second. Repeating the link from process 2
  // leaves the count at 2, since a process holds one reference to an object.
  send({create_object(1, 10, DsCpushButton), link_object(2, 10, 1), link_object(2, 10, 1)});
  DmObjectEntry* e = find(1, 10);
  ASSERT_NE(e, nullptr);
  // Both tables lead to the same entry, not to a copy, so either process sees the same count and
  // widget.
  EXPECT_EQ(find(2, 10), e);
  EXPECT_EQ(e->links, 2);  // the second LinkObject found it seen already
  // Kept from here on, because the widget cannot be looked up through process 1 once its reference
  // is gone.
  TsObjectRec* widget = widget_of(1, 10);
  ASSERT_NE(widget, nullptr);

  send(destroy_object(1, 10));  // only process 1's reference goes
  EXPECT_EQ(find(1, 10), nullptr);
  EXPECT_EQ(find(2, 10), e);
  EXPECT_EQ(e->links, 1);
  EXPECT_TRUE(tsObjectIsLive(widget));

  // This drops the last reference, and the widget goes with it.
  send(destroy_object(2, 10));
  EXPECT_FALSE(tsObjectIsLive(widget));
  EXPECT_EQ(find(2, 10), nullptr);

  send(link_object(2, 11, 1));
  EXPECT_EQ(reports(), Strings{"harness: object 11 in process 1 not found\n/4"});
  send({destroy_process(1), destroy_process(2)});
  expect_nothing_left();
}

TEST_F(DmObjectTest, DestroyByRequestTakesOneObjectAndAParentTakesItsChildrenFirst) {
  // Lists the class of each object created below, so that no destroy goes unrecorded.
  DestroyRecorder recorder({DsCmwindow, DsCrowColumn, DsClabel, DsCpushButton});
  // The tree is main window 1 with row-column 3 and button 2, and row-column 3 with labels 4 and
  // 5.
  send({create_object(1, 1, DsCmwindow), create_object(1, 3, DsCrowColumn, 1),
        create_object(1, 2, DsCpushButton, 1), create_object(1, 4, DsClabel, 3),
        create_object(1, 5, DsClabel, 3)});
  send(destroy_object(1, 5));
  EXPECT_EQ(DestroyRecorder::order, std::vector<std::int32_t>{5});
  EXPECT_EQ(DmFindProcess(1)->objects.count, 4);

  // The recorder is still installed, so the entry of label 5 is cleared by hand to leave just the
  // second destroy in the record.
  DestroyRecorder::order.clear();
  DestroyRecorder::table_sizes.clear();
  send(destroy_object(1, 1));
  // Each child's reference left the table before its parent's: the label
  // before the row-column, both children before the main window.
  const auto& order = DestroyRecorder::order;
  // Must stop the test on failure: pos gives the end position for an id that is missing, and the
  // comparisons after it would then mean nothing.
  ASSERT_EQ(order.size(), 4u);
  auto pos = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  EXPECT_LT(pos(4), pos(3));
  EXPECT_LT(pos(3), pos(1));
  EXPECT_LT(pos(2), pos(1));
  // The table held four objects. The first destroy procedure already sees 3 and the last sees 0,
  // so a reference leaves the table before the entry's procedure runs.
  EXPECT_EQ(DestroyRecorder::table_sizes, (std::vector<std::size_t>{3, 2, 1, 0}));
  EXPECT_EQ(DmFindProcess(1)->objects.count, 0);
  EXPECT_TRUE(reports().empty());
  send({destroy_process(1), destroy_process(2)});
  expect_nothing_left();
}

// Process removal with widget trees whose children come before and after
// their parents in the object table, objects without widgets, and an
// object that another process sees too; once with the toolkit's destroy
// phase running at once, once held (as inside a callback run), when the
// widgets go only after the references were released.
TEST_F(DmObjectTest, ProcessRemovalDestroysEachWidgetOnceAndLeaksNothing) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "destroy phase held" : "destroy phase at once");
    // Made anew in each pass, which also clears the record of the pass before.
    DestroyRecorder recorder({DsCmwindow, DsCrowColumn, DsClabel, DsCpushButton, DsCpixmap}, 1);
    // The first pass uses the process from SetUp. That pass destroys it, so the second one has to
    // create it again.
    if (!DmFindProcess(1)) send(create_process(1, "one"));
    // With 101 buckets, 108 shares bucket 7 with object 7, 151 shares bucket 50 with object 50,
    // and 150 falls into bucket 49. The removal thus meets children both before and after their
    // parents.
    send({create_object(1, 50, DsCmwindow), create_object(1, 7, DsCrowColumn, 50),
          create_object(1, 150, DsClabel, 7), create_object(1, 57, DsClabel, 7),
          create_object(1, 108, DsCpushButton, 50), create_object(1, 9, DsCpixmap),
          create_object(1, 151, DsCpushButton, 7), link_object(2, 151, 1)});
    ASSERT_EQ(DmFindProcess(1)->objects.count, 7);
    TsObjectRec* shared = widget_of(1, 151);
    if (held) tsHoldDestroy();
    send(destroy_process(1));
    if (held) {
      // While the destroy phase is held the process entry is already gone, so the destroy work
      // done on release cannot rely on finding it.
      EXPECT_EQ(DmFindProcess(1), nullptr);
      tsReleaseDestroy();
    }
    // Sorted in a copy because the order is not the point here: each of the seven ids must appear
    // exactly once. A second destroy would add an element and a leaked entry would drop one.
    std::vector<std::int32_t> order = DestroyRecorder::order;
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::int32_t>{7, 9, 50, 57, 108, 150, 151}));
    EXPECT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
    // The object process 2 sees went with its parent widget; its entry went
    // when process 2's reference went in the destroy callback.
    EXPECT_FALSE(tsObjectIsLive(shared));
    EXPECT_EQ(find(2, 151), nullptr);
    EXPECT_EQ(DmFindProcess(2)->objects.count, 0);
    EXPECT_EQ(tsLiveObjectCount(), live_at_start_);
  }
  send(destroy_process(2));
  expect_nothing_left();
}

TEST_F(DmObjectTest, ObjectsSeenByTwoProcessesSurviveTheRemovalOfOne) {
  // Process 2 links the main window and the pixmap but not the button. Here the shared widget is
  // the top of the tree, so no parent's removal takes it along.
  send({create_object(1, 1, DsCmwindow), create_object(1, 2, DsCpushButton, 1),
        create_object(1, 3, DsCpixmap), link_object(2, 1, 1), link_object(2, 3, 1)});
  TsObjectRec* shell = widget_of(1, 1);
  send(destroy_process(1));
  EXPECT_TRUE(tsObjectIsLive(shell));
  EXPECT_EQ(find(2, 1)->links, 1);
  EXPECT_EQ(find(2, 3)->links, 1);
  // The surviving main window does not bring its button into process 2's table, as process 2 never
  // linked it.
  EXPECT_EQ(find(2, 2), nullptr);
  send(destroy_process(2));
  EXPECT_FALSE(tsObjectIsLive(shell));
  EXPECT_TRUE(reports().empty());
  expect_nothing_left();
}

TEST_F(DmObjectTest, ClosingTheTableRemovesEveryProcess) {
  // Leaves something of each kind behind: a widget tree, an object shared by both processes, one
  // without a parent in process 2, and a running repeating timer.
  send({create_object(1, 1, DsCmwindow), create_object(1, 2, DsCpushButton, 1),
        link_object(2, 2, 1), create_object(2, 3, DsCfontSet),
        Request(3, 1, 0).integer(DsNtype, 1).integer(DsNtimerId, 1).integer(DsNinterval, 10)});
  DmCloseProcessTable();
  EXPECT_EQ(DsActiveTimers(), 0);
  EXPECT_TRUE(reports().empty());
  // The table has to be open again because expect_nothing_left looks up both processes.
  ASSERT_EQ(DmOpenProcessTable(), 1);
  expect_nothing_left();
}

TEST_F(DmObjectTest, FocusGoesBackToTheMainWindow) {
  send({create_object(1, 1, DsCmwindow), create_object(1, 2, DsCfield, 1)});
  auto* main = static_cast<DmMainWindowEntry*>(find(1, 1));
  // Set directly on the entry, without a request. If destroying the field did not clear it, the
  // main window would keep a pointer to an entry that is gone.
  main->focus_object = find(1, 2);
  send(destroy_object(1, 2));
  EXPECT_EQ(main->focus_object, nullptr);
  send(destroy_process(1));
  expect_nothing_left();
}

TEST_F(DmObjectTest, UpdatingTheWidgetsOfAnEntry) {
  send(create_object(1, 1, DsCmwindow));
  DmProcessEntry* p = DmFindProcess(1);
  TsObjectRec* shell = widget_of(1, 1);
  // Makes a reference and entry without going through a create request, so the entry has no widget
  // yet and one can be attached by hand.
  DmObjectRef* bare = DmCreateObjectRef(p, 2, DsCpushButton, nullptr, nullptr, find(1, 1));
  TsObjectRec* button = tsCreateObject("widget", &tswtest::boxClass, shell, nullptr, 0);
  // The second argument is the widget the entry is expected to hold now, the third the one it
  // shall hold. The call returns 1 on success and 0, with a level 3 report, when the expectation
  // is wrong.
  EXPECT_EQ(DmUpdateObjectEntry(bare, nullptr, button), 1);
  EXPECT_EQ(DmWindow(bare->entry)->widget.get(), button);
  EXPECT_EQ(DmUpdateObjectEntry(bare, button, button), 1);  // the same again: no second callback
  // The entry holds the button, not the shell, so the change is refused and the button stays.
  EXPECT_EQ(DmUpdateObjectEntry(bare, shell, nullptr), 0);  // another widget
  DmObjectRef* pixmap = DmCreateObjectRef(p, 3, DsCpixmap, nullptr, nullptr, nullptr);
  EXPECT_EQ(DmUpdateObjectEntry(pixmap, button, nullptr), 0);  // not a window object
  EXPECT_EQ(reports(),
            (Strings{"DmUpdateObjectEntry: object 2 in process 1 cannot be changed\n/3",
                     "DmUpdateObjectEntry: object 3 in process 1 cannot be changed\n/3"}));
  clear_reports();
  DmObjectEntry* item = DmCreateObject(4, DsCspeedBarButton, find(1, 1));
  // The same call succeeds once. Repeated, it no longer fits the entry's state and is refused with
  // an internal error.
  EXPECT_EQ(DmUpdateWObject(item, button, nullptr), 1);
  EXPECT_EQ(DmUpdateWObject(item, button, nullptr), 0);
  EXPECT_EQ(reports(), Strings{"_DmUpdateWObject: internal error\n/3"});
  // This entry was made by DmCreateObject without naming a process, and the test removes it itself
  // instead of by request.
  DmDestroyObject(item);
  // Destroying the object destroys the widget attached above, although the test had created that
  // widget itself.
  send(destroy_object(1, 2));
  EXPECT_FALSE(tsObjectIsLive(button));
  send(destroy_process(1));
  expect_nothing_left();
}

TEST_F(DmObjectTest, DumpLines) {
  send({create_object(1, 1, DsCmwindow), create_object(1, 102, DsCpushButton, 1),
        create_object(1, 3, DsCpixmap), link_object(2, 3, 1)});
  // Reading the traces empties them, so the dump below is compared without the lines of the
  // requests before it.
  traces();
  DmDumpObjectTable(DmFindProcess(1));
  char expected[512];
  // The dump prints widget addresses with %x, so the expected value is the pointer cut down to an
  // unsigned int.
  auto word = [&](int id) {
    return static_cast<unsigned>(
        reinterpret_cast<std::uintptr_t>(widget_of(1, static_cast<std::uint32_t>(id))));
  };
  // Buckets of 101: 1 and 102 share bucket 1 (the newer first), then 3.
  std::snprintf(expected, sizeof expected,
                "\tcore=[id=   102,type=  DsCpushButton,links= 1],window=[widget=%x root=%x]\n"
                "\tcore=[id=     1,type=     DsCmwindow,links= 1],window=[widget=%x root=%x]\n"
                "\tcore=[id=     3,type=      DsCpixmap,links= 2]\n",
                word(102), word(102), word(1), word(1));
  EXPECT_EQ(traces(), expected);
  // A reference with a key but no entry: the dump has to print the key without following the null
  // entry pointer.
  DmObjectRef empty{};
  empty.links.key = 77;
  DmDumpObjectRef(&empty);
  EXPECT_EQ(traces(), "object entry =77 contains no object\n");
  send({destroy_process(1), destroy_process(2)});
  expect_nothing_left();
}

TEST_F(DmObjectTest, TracesMaskTheTextOfPasswordFields) {
  // Setting a check returns the previous one, and that is how the test reads it. This briefly
  // removes the installed check, so it is put back right after the comparison.
  DsSecretObjectCheck installed = DsSetSecretObjectCheck(nullptr);
  EXPECT_EQ(installed, &DmIsSecretObject);
  DsSetSecretObjectCheck(installed);
  send({create_object(1, 1, DsCmwindow), create_object(1, 2, DsCfield, 1),
        Request(23, 1, 3)
            .integer(DsNobjectType, DsCfield)
            .integer(DsNparent, 1)
            .integer(DsNpasswordField, 1)});
  EXPECT_EQ(DmIsSecretObject(1, 2), 0);
  EXPECT_EQ(DmIsSecretObject(1, 3), 1);
  EXPECT_EQ(DmIsSecretObject(1, 1), 0);
  // An unknown process answers 0, just like an ordinary object.
  EXPECT_EQ(DmIsSecretObject(9, 3), 0);
  traces();
  // Tracing is on just for the two change requests, so the create requests do not appear in the
  // text.
  DsSetRequestTrace(1);
  send(
      {Request(24, 1, 2).text(DsNstring, "visible"), Request(24, 1, 3).text(DsNstring, "hunter2")});
  DsSetRequestTrace(0);
  const std::string t = traces();
  // Finding the ordinary field's text shows that tracing worked. Without that, the missing
  // password below would prove nothing.
  EXPECT_NE(t.find("visible"), std::string::npos) << t;
  EXPECT_EQ(t.find("hunter2"), std::string::npos) << t;
  send(destroy_process(1));
  expect_nothing_left();
}

// ---- Where-used links ----

class DmWhereUsedTest : public DmObjectTest {};

TEST_F(DmWhereUsedTest, CountingAndPendingDestroy) {
  send({create_object(1, 20, DsCpixmap), create_object(1, 21, DsCmwindow),
        create_object(1, 22, DsCdrawnButton, 21), create_object(1, 23, DsCfontSet),
        create_object(1, 24, DsCfield, 21)});
  // The pointers are kept because the pixmap is examined after its id has left the process table.
  DmObjectEntry *pixmap = find(1, 20), *button = find(1, 22), *fonts = find(1, 23),
                *field = find(1, 24);
  // The button shows the pixmap as its image (0) and as its invert image
  // (1); linking the same use twice counts it twice in one link.
  DmLinkWhereUsed(pixmap, button, 0);
  DmLinkWhereUsed(pixmap, button, 1);
  DmLinkWhereUsed(pixmap, button, 1);
  // There are two links, one per resource, but three uses: one for resource 0 and two for resource
  // 1.
  EXPECT_EQ(DmWhereUsedCount(), 2);
  EXPECT_EQ(pixmap->use_count, 3);
  EXPECT_TRUE(pixmap->flags & DM_OBJ_IN_USE);
  EXPECT_EQ(DmWhereUsedOwner(button, 1), pixmap);
  EXPECT_EQ(DmWhereUsedOwnerId(button, 0), 20);
  EXPECT_EQ(DmWhereUsedOwnerId(button, 2), 0);
  DmUnlinkWhereUsed(button, 1);  // the whole link
  // Both uses of resource 1 go with the single unlink, 3 - 2 = 1.
  EXPECT_EQ(pixmap->use_count, 1);

  // A font set loses one use per release.
  DmLinkWhereUsed(fonts, field, 0);
  DmLinkWhereUsed(fonts, field, 0);
  DmUnlinkWhereUsed(field, 0);
  EXPECT_EQ(fonts->use_count, 1);

  // A pixmap in use survives DestroyObject until its last user goes.
  DestroyRecorder recorder({DsCpixmap});
  send(destroy_object(1, 20));
  EXPECT_EQ(find(1, 20), nullptr);
  // The entry can still be read here because the button's remaining use keeps it alive. The
  // request removed the table's reference and marked the entry as pending.
  EXPECT_TRUE(pixmap->flags & DM_OBJ_PENDING);
  EXPECT_TRUE(DestroyRecorder::order.empty());
  send(destroy_object(1, 22));  // the button releases its links as it goes
  // The recorder watches the pixmap class alone, so the button's own destroy does not show up
  // beside the 20.
  EXPECT_EQ(DestroyRecorder::order, std::vector<std::int32_t>{20});
  EXPECT_EQ(DmWhereUsedCount(), 1);

  // Owners that cannot be shared are refused.
  DmLinkWhereUsed(field, fonts, 0);
  EXPECT_EQ(reports(), Strings{"DmIncrement: internal error\n/3"});
  // The refused link leaves the count as it was, with the font set's link to the field the only
  // one remaining.
  EXPECT_EQ(DmWhereUsedCount(), 1);
  send(destroy_process(1));
  EXPECT_EQ(DmWhereUsedCount(), 0);
  send(destroy_process(2));
  expect_nothing_left();
}

TEST_F(DmWhereUsedTest, BothTreesInTheirOrderAsGoldenText) {
  send({create_object(1, 30, DsCpixmap), create_object(1, 31, DsCpixmap),
        create_object(1, 5, DsCmwindow), create_object(1, 40, DsCdrawnButton, 5),
        create_object(1, 41, DsCdrawnButton, 5)});
  DmObjectEntry *p30 = find(1, 30), *p31 = find(1, 31), *b40 = find(1, 40), *b41 = find(1, 41);
  // The links are made out of order on purpose of the dump: owner 31 comes first and user 41
  // before user 40, while both trees must print sorted.
  DmLinkWhereUsed(p31, b40, 0);
  DmLinkWhereUsed(p30, b41, 1);
  DmLinkWhereUsed(p30, b40, 1);
  DmLinkWhereUsed(p30, b40, 1);
  traces();
  DmDumpWhereUsed();
  // Node addresses differ from run to run, so they are replaced before the comparison. In
  // "links=2(3)" the 2 counts the uses in that link and the 3 those of the owner altogether.
  const std::string dump = std::regex_replace(traces(), std::regex("node=[0-9a-f]+"), "node=N");
  EXPECT_EQ(dump,
            "owner table\n"
            "node=N owner=[object= 30 type=DsCpixmap links=2(3)] user=[object=40 "
            "type=DsCdrawnButton,resource=1]\n"
            "node=N owner=[object= 30 type=DsCpixmap links=1(3)] user=[object=41 "
            "type=DsCdrawnButton,resource=1]\n"
            "node=N owner=[object= 31 type=DsCpixmap links=1(1)] user=[object=40 "
            "type=DsCdrawnButton,resource=0]\n"
            "\n\n"
            "user tree\n"
            "node=N user=[object=40 type=DsCdrawnButton,resource=0] owner=[object= 31 "
            "type=DsCpixmap links=1(1)]\n"
            "node=N user=[object=40 type=DsCdrawnButton,resource=1] owner=[object= 30 "
            "type=DsCpixmap links=2(3)]\n"
            "node=N user=[object=41 type=DsCdrawnButton,resource=1] owner=[object= 30 "
            "type=DsCpixmap links=1(3)]\n"
            "\n\n");
  // Every user of an owner, then the release of all of them.
  std::vector<std::int32_t> users;
  // The callback gets one call per link, not per use, so button 40 appears once although it is
  // linked twice. The lambda captures nothing and receives the vector through the untyped
  // argument.
  DmReleaseOwnerLinks(
      p30,
      [](DmWhereUsedLink* l, void* a) {
        static_cast<std::vector<std::int32_t>*>(a)->push_back(l->user->id);
      },
      &users);
  EXPECT_EQ(users, (std::vector<std::int32_t>{40, 41}));
  EXPECT_EQ(p30->use_count, 0);
  EXPECT_FALSE(p30->flags & DM_OBJ_IN_USE);
  // Button 40 still has its link to pixmap 31, which releasing the links of pixmap 30 did not
  // touch.
  DmUnlinkAllWhereUsed(b40);
  EXPECT_EQ(DmWhereUsedCount(), 0);
  EXPECT_EQ(p31->use_count, 0);
  send({destroy_process(1), destroy_process(2)});
  expect_nothing_left();
}

}  // namespace
}  // namespace dmtest
