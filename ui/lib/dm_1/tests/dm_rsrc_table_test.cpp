// The attribute resource table: its check, and the cross-checks against
// the class table's access lists and the vocabulary's data types.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dm_class.h"
#include "dm_rsrc.h"
#include "ds_error.h"
#include "ds_vocab.h"

namespace {

using Strings = std::vector<std::string>;

class DmResourceTableTest : public testing::Test {
 protected:
  static inline Strings* reports_ = nullptr;
  static void sink(int severity, const char* message, const char*) {
    if (reports_) reports_->push_back(std::string(message) + "/" + std::to_string(severity));
  }
  void SetUp() override {
    reports_ = &reports;
    old_sink_ = DsSetErrorSink(sink);
    old_hook_ = DsSetErrorHook(nullptr);
    DsCheckObjectTypeTable();
    DsCheckAttributeTypeTable();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
  }
  void TearDown() override {
    DsSetErrorSink(old_sink_);
    DsSetErrorHook(old_hook_);
    reports_ = nullptr;
  }
  Strings reports;
  DsErrorSink old_sink_ = nullptr;
  DsErrorHook old_hook_ = nullptr;
};

TEST_F(DmResourceTableTest, RowsHoldTheirIdsAndAMismatchIsReported) {
  EXPECT_EQ(dm_object_resource_count, 368);
  EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
  std::vector<DmResourceRow> rows(DmObjectResourceTable, DmObjectResourceTable + 368);
  rows[17].id = 18;
  EXPECT_EQ(DmCheckResourceRows(rows.data(), 368), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "error in resource 17\n/3");
}

TEST_F(DmResourceTableTest, ResourceNamesFollowTheAttributeNames) {
  struct Case {
    int id;
    const char* resource;
  } cases[] = {
      {DsNx, "x"},
      {DsNstring, "string"},
      {DsNname, "label"},
      {DsNjustify, "justification"},
      {DsNmapped, "mappedWhenManaged"},
      {DsNset, "boxIsChecked"},
      {DsNresizable, "resizeable"},
      {DsNtabSelected, "selected"},
      {DsNchildPosX, "childXPos"},
      {DsNshadowType, "shadowStyle"},
      {DsNinferiorPointerCursor, "cursorShape"},
      {DsNsuperiorPointerCursor, "superCursorShape"},
      {DsNscrollBarPlacement, "scrollbarPlacement"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(DmObjectResourceTable[c.id].resource, c.resource) << c.id;
}

// Every attribute that an access list allows in a mode has a handler for
// that mode, and every default-on-create resource a default handler.
TEST_F(DmResourceTableTest, AccessListsHaveHandlers) {
  ASSERT_EQ(DmInitAndCheckObjectClassTable(), 1);
  // Attributes that the access lists allow but that other procedures read
  // before or instead of the table: templates (the request handlers), the
  // menus' insert-data arguments and the graphics windows' reference part
  // (their change procedures), a main window's root position and display
  // (its compound procedures).
  const std::set<std::string> elsewhere = {
      "DsNtemplate create (DsCpwindow)",     "DsNtemplate change (DsCpwindow)",
      "DsNfunction change (DsCbarMenu)",     "DsNfunction change (DsCpopupMenu)",
      "DsNrefSubObject change (DsCgwindow)", "DsNrootX create (DsCmwindow)",
      "DsNrootX change (DsCmwindow)",        "DsNrootY create (DsCmwindow)",
      "DsNrootY change (DsCmwindow)",        "DsNdisplay create (DsCmwindow)",
      "DsNdisplay change (DsCmwindow)",      "DsNdisplay get (DsCmwindow)",
  };
  std::set<std::string> missing;
  auto check = [&](const std::uint32_t* list, int n, const char* where) {
    for (int k = 0; k < n; ++k) {
      const int id = dm_access_attribute(list[k]);
      const std::uint32_t bits = dm_access_bits(list[k]);
      const DmResourceRow& r = DmObjectResourceTable[id];
      auto need = [&](bool ok, const char* mode) {
        const std::string what = std::string(DsAttributeName(id)) + " " + mode + " (" + where + ")";
        if (!ok && !elsewhere.count(what))
          missing.insert(std::string(DsAttributeName(id)) + " " + mode + " (" + where + ")");
      };
      need(!(bits & DM_ACC_C) || r.create, "create");
      need(!(bits & DM_ACC_S) || r.change, "change");
      need(!(bits & DM_ACC_G) || r.get, "get");
    }
  };
  // The table serves the window objects; the other classes (font sets,
  // graphic contexts, pixmaps, colour maps, templates) read their own
  // attributes.
  for (const DmObjectClassRec& row : DmObjectClassTable) {
    if (!(row.flags & DM_CLASS_WINDOW)) continue;
    const char* name = DsObjectTypeName(row.type);
    if (row.resources) check(row.resources, row.resource_count, name);
    if (row.extension && row.extension->widgets)
      for (int k = 0; k < row.extension->widget_count; ++k) {
        const DmInternWidget& w = row.extension->widgets[k];
        if (w.resources) check(w.resources, w.resource_count, name);
      }
  }
  std::string all;
  for (const std::string& m : missing) all += m + "\n";
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing:\n" << all;
}

TEST_F(DmResourceTableTest, RowsWithHandlersAndTheirDataTypes) {
  int with_handler = 0;
  for (const DmResourceRow& r : DmObjectResourceTable) {
    if (r.create || r.change || r.get || r.query || r.defaults) ++with_handler;
  }
  EXPECT_EQ(with_handler, 276);
  // Only DsNdisplay has a query handler.
  for (const DmResourceRow& r : DmObjectResourceTable)
    EXPECT_EQ(r.query != nullptr, r.id == DsNdisplay) << r.id;
}

}  // namespace
