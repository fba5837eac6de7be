// The object class table: its checks, its access lists and the attribute
// bitmaps built from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dm_class.h"
#include "dm_object.h"
#include "ds_error.h"
#include "ds_vocab.h"
#include "ts_classes.h"

namespace {

using Strings = std::vector<std::string>;

class DmClassTest : public testing::Test {
 protected:
  static inline Strings* reports_ = nullptr;
  static void sink(int severity, const char* message, const char* report) {
    std::string function(report);
    const std::string head = "** Error in function ";
    if (function.rfind(head, 0) == 0) function = function.substr(head.size());
    function = function.substr(0, function.find('\n'));
    if (reports_) reports_->push_back(function + ": " + message + "/" + std::to_string(severity));
  }
  void SetUp() override {
    reports_ = &reports;
    old_sink_ = DsSetErrorSink(sink);
    old_hook_ = DsSetErrorHook(nullptr);
    DsCheckObjectTypeTable();
    DsCheckAttributeTypeTable();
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

TEST_F(DmClassTest, TheTableBuildsWithoutReports) {
  ASSERT_EQ(DmInitAndCheckObjectClassTable(), 1);
  EXPECT_EQ(dm_class_count, 66);
  ASSERT_EQ(DmInitObjectClassAttributes(), 1);
  EXPECT_EQ(DmClassBitmapLength(), 46);
  EXPECT_EQ(DmInitObjectClassAttributes(), 1);  // once only
  EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
  // The internal widgets have their working storage.
  for (int type : {DsCmwindow, DsCslider}) {
    const DmExtensionRec* x = DmObjectClassTable[type].extension;
    ASSERT_NE(x, nullptr);
    for (int k = 0; k < x->widget_count; ++k) {
      EXPECT_NE(x->widgets[k].args, nullptr);
      EXPECT_NE(x->widgets[k].release_slots, nullptr);
      EXPECT_EQ(x->widgets[k].arg_count, 0);
    }
  }
}

// The number of attributes in each class's access list, and of the
// compound classes' internal widgets, with their argument capacities.
TEST_F(DmClassTest, AccessListsHaveTheirCounts) {
  const struct {
    int type, count;
  } lists[] = {
      {DsCcwindow, 11},         {DsCgwindow, 27},
      {DsCpwindow, 16},         {DsCbarMenu, 10},
      {DsCpopupMenu, 11},       {DsCcolormap, 4},
      {DsCpushButton, 13},      {DsCmenuButton, 13},
      {DsClabel, 13},           {DsCrowColumn, 17},
      {DsCfield, 36},           {DsCscrollbar, 17},
      {DsCframe, 11},           {DsCgc, 13},
      {DsCacceleratorTable, 2}, {DsCscrollWindow, 11},
      {DsCspeedBar, 6},         {DsCcheckBox, 16},
      {DsCfontSet, 13},         {DsCradioBox, 15},
      {DsCradioButton, 14},     {DsCpixmap, 9},
      {DsClistBox, 25},         {DsCcomBox, 23},
      {DsCdDComBox, 23},        {DsCdDListBox, 21},
      {DsCdrawnButton, 11},     {DsCtoolBar, 21},
      {DsCcolorCell, 10},       {DsColeClassFactory, 5},
      {DsColeServer, 11},       {DsColeAutomation, 8},
      {DsCapplication, 14},     {DsCfile, 21},
      {DsChelpViewer, 4},       {DsCgrid, 44},
      {DsCtabFrame, 15},        {DsCstatusBar, 8},
      {DsCtrackbar, 17},        {DsCgraph, 45},
      {DsCclipboard, 8},        {DsCtree, 14},
      {DsCmessageBox, 10},      {DsCbrowseButton, 9},
      {DsCnavigator, 8},        {DsCdateTime, 19},
      {DsCheaderBar, 12},       {DsCmwindow, 0},
      {DsCslider, 0},           {DsCspeedBarButton, 0},
      {DsCtemplate, 0},         {DsCyloClient, 0},
  };
  int rows_with_lists = 0;
  for (const auto& l : lists) {
    SCOPED_TRACE(DsObjectTypeName(l.type));
    EXPECT_EQ(DmObjectClassTable[l.type].resource_count, l.count);
    rows_with_lists += l.count > 0;
  }
  EXPECT_EQ(rows_with_lists, 47);
  const struct {
    int type;
    std::vector<int> counts, capacities;
  } compounds[] = {
      {DsCmwindow, {5, 37, 0, 0, 3, 12}, {10, 38, 25, 25, 25, 25}},
      {DsCslider, {14, 1, 1, 4, 1}, {20, 20, 20, 20, 20}},
  };
  for (const auto& c : compounds) {
    const DmExtensionRec* x = DmObjectClassTable[c.type].extension;
    ASSERT_EQ(x->widget_count, static_cast<int>(c.counts.size()));
    for (int k = 0; k < x->widget_count; ++k) {
      EXPECT_EQ(x->widgets[k].resource_count, c.counts[k]) << k;
      EXPECT_EQ(x->widgets[k].max_args, c.capacities[k]) << k;
    }
  }
}

TEST_F(DmClassTest, RowsAsTheirFlagsSay) {
  const std::vector<int> not_creatable = {0, 1, 8, 9, 10, 13, 17, 21, 36, 37, 40, 47, 58, 61};
  std::vector<int> found;
  for (const DmObjectClassRec& row : DmObjectClassTable) {
    SCOPED_TRACE(row.type);
    if (row.record_size == 0) found.push_back(row.type);
    EXPECT_EQ(row.default_event_mask, row.permitted_event_mask);
    if (row.flags & DM_CLASS_WINDOW) {
      EXPECT_GE(row.record_size, sizeof(DmWindowEntry));
    } else if (row.record_size) {
      EXPECT_GE(row.record_size, sizeof(DmObjectEntry));
    }
    // Every listed attribute is one of the vocabulary's.
    for (int i = 0; i < row.resource_count; ++i)
      EXPECT_NE(DsDataTypeOfAttribute(dm_access_attribute(row.resources[i])), DS_VOID);
  }
  EXPECT_EQ(found, not_creatable);
  // Sub-object procedures for the classes with sub-objects, and no others.
  std::vector<int> with_sub_objects;
  for (const DmObjectClassRec& row : DmObjectClassTable)
    if (row.extension && row.extension->sub_objects) with_sub_objects.push_back(row.type);
  EXPECT_EQ(with_sub_objects, (std::vector<int>{DsCcwindow, DsCgwindow, DsCbarMenu, DsCpopupMenu,
                                                DsCacceleratorTable, DsCspeedBar}));
  EXPECT_EQ(DmObjectClassTable[DsCfield].flags, 0x1435u);
  EXPECT_EQ(DmObjectClassTable[DsCgrid].default_event_mask, 0x24001848u);
  EXPECT_STREQ(DmObjectClassTable[DsClistBox].callback_name, "selectionCallback");
}

// The toolkit classes behind the rows: shared where object types share
// one, none for the objects without widget, shells and widgets as the
// rows' flags say.
TEST_F(DmClassTest, RowsNameTheirToolkitClasses) {
  const auto& t = DmObjectClassTable;
  EXPECT_EQ(t[DsCcheckBox].widget_class, t[DsCradioButton].widget_class);
  EXPECT_EQ(t[DsCpushButton].widget_class, t[DsCspeedBarButton].widget_class);
  EXPECT_EQ(t[DsCrowColumn].widget_class, t[DsCspeedBar].widget_class);
  EXPECT_EQ(t[DsCfield].widget_class, &tsTextClassRec);
  EXPECT_EQ(t[DsCcolorCell].widget_class, &tsPaneClassRec);
  for (const DmObjectClassRec& row : t) {
    SCOPED_TRACE(DsObjectTypeName(row.type));
    TsObjectClassRec* c = row.widget_class;
    const bool creatable = row.record_size != 0;
    if (!creatable || !(row.flags & DM_CLASS_WINDOW) || row.type == DsCslider) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    if (row.flags & DM_CLASS_SHELL) {
      EXPECT_TRUE(c->isSubclassOf(&tsShellClassRec));
    }
    // Managed children are widgets; a character window is drawn by its
    // session base.
    if (!(row.flags & DM_CLASS_CREATE) && row.type != DsCcwindow) {
      EXPECT_TRUE(c->isSubclassOf(&tsWidgetClassRec));
    }
  }
  const DmInternWidget* main = t[DsCmwindow].extension->widgets;
  EXPECT_EQ(main[0].widget_class, nullptr);
  EXPECT_EQ(main[1].widget_class, &tsMFrameClassRec);
  EXPECT_EQ(main[4].widget_class, &tsDAreaClassRec);
  const DmInternWidget* slider = t[DsCslider].extension->widgets;
  EXPECT_EQ(slider[0].widget_class, &tsSliderClassRec);
  EXPECT_EQ(slider[3].widget_class, &tsTrackbarClassRec);
  EXPECT_EQ(slider[1].widget_class, slider[4].widget_class);
}

TEST_F(DmClassTest, CompoundClassesTakeTheirInternalWidgetsAttributes) {
  ASSERT_EQ(DmInitAndCheckObjectClassTable(), 1);
  ASSERT_EQ(DmInitObjectClassAttributes(), 1);
  const DmObjectClassRec& main = DmObjectClassTable[DsCmwindow];
  // The main window has no list of its own; its frame shell takes the title.
  EXPECT_TRUE(DmBitmapHas(main.create_bitmap, DsNtitle));
  EXPECT_TRUE(DmBitmapHas(main.change_bitmap, DsNtitle));
  EXPECT_TRUE(DmBitmapHas(main.get_bitmap, DsNtitle));
  EXPECT_TRUE(DmBitmapHas(main.get_bitmap, DsNwindow));  // the base: get only
  EXPECT_FALSE(DmBitmapHas(main.create_bitmap, DsNwindow));
  EXPECT_TRUE(DmBitmapHas(main.change_bitmap, DsNmoveFocus));  // change only
  EXPECT_FALSE(DmBitmapHas(main.create_bitmap, DsNmoveFocus));
  const DmInternWidget& shell = main.extension->widgets[1];
  EXPECT_TRUE(DmBitmapHas(shell.create_bitmap, DsNtitle));
  EXPECT_EQ(main.extension->widgets[2].create_bitmap, nullptr);  // no list, no bitmaps
  // Three labels of the slider take the font set on create and change; only
  // the first answers it on get, so the merge found nothing twice.
  const DmObjectClassRec& slider = DmObjectClassTable[DsCslider];
  EXPECT_TRUE(DmBitmapHas(slider.create_bitmap, DsNfontSet));
  EXPECT_TRUE(DmBitmapHas(slider.change_bitmap, DsNfontSet));
  EXPECT_TRUE(DmBitmapHas(slider.get_bitmap, DsNfontSet));
  EXPECT_FALSE(DmBitmapHas(slider.extension->widgets[2].get_bitmap, DsNfontSet));
  EXPECT_TRUE(DmBitmapHas(slider.get_bitmap, DsNsliderValue));
  // A plain class by its own list.
  const DmObjectClassRec& field = DmObjectClassTable[DsCfield];
  EXPECT_TRUE(DmBitmapHas(field.create_bitmap, DsNpasswordField));
  EXPECT_FALSE(DmBitmapHas(field.change_bitmap, DsNpasswordField));
  EXPECT_TRUE(DmBitmapHas(field.get_bitmap, DsNsize));
  EXPECT_FALSE(DmBitmapHas(field.create_bitmap, DsNsize));
  EXPECT_FALSE(DmBitmapHas(field.create_bitmap, DsNtitle));
  EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

TEST_F(DmClassTest, ChecksRefuseABrokenTable) {
  // A row out of order.
  std::vector<DmObjectClassRec> rows(DmObjectClassTable, DmObjectClassTable + DM_CLASS_ROWS);
  std::swap(rows[20].type, rows[21].type);
  EXPECT_EQ(DmCheckObjectClassRows(rows.data(), DM_CLASS_ROWS), 0);
  EXPECT_EQ(reports, Strings{"DmInitAndCheckObjectClassTable: internal error\n/3"});
  reports.clear();
  // Internal widgets out of place, or without room for their attributes.
  static constexpr std::uint32_t list[] = {dm_access(DsNx, DM_ACC_CSG),
                                           dm_access(DsNy, DM_ACC_CSG)};
  for (bool wrong_index : {true, false}) {
    DmInternWidget widgets[2] = {};
    widgets[0].index = 0;
    widgets[1].index = wrong_index ? 0 : 1;
    widgets[1].resources = list;
    widgets[1].resource_count = 2;
    widgets[1].max_args = wrong_index ? 2 : 1;
    DmExtensionRec x = {widgets, 2, 0, nullptr};
    DmObjectClassRec row = DmObjectClassTable[DsCslider];
    row.extension = &x;
    EXPECT_EQ(DmInitAndCheckExtensionRec(&row), 0);
    EXPECT_EQ(reports, Strings{"DmInitAndCheckExtensionRec: internal error\n/3"});
    EXPECT_EQ(widgets[0].args, nullptr);  // nothing made for a refused table
    reports.clear();
  }
  // No attribute rows to build bitmaps for.
  const int saved = dm_object_resource_count;
  dm_object_resource_count = 0;
  EXPECT_EQ(DmInitObjectClassAttributes(), 0);
  dm_object_resource_count = saved;
  EXPECT_EQ(reports, Strings{"DmInitObjectClassAttributes: internal error\n/3"});
}

TEST_F(DmClassTest, MasksAndTheirMerge) {
  constexpr int kLength = 46;
  unsigned char create[kLength] = {}, change[kLength] = {}, get[kLength] = {};
  // The same attribute twice for create: reported once, the bit kept; an
  // id beyond the bitmaps is fatal and skipped.
  const std::uint32_t list[] = {dm_access(DsNx, DM_ACC_CG), dm_access(DsNx, DM_ACC_C),
                                dm_access(400, DM_ACC_C), dm_access(DsNy, DM_ACC_S)};
  DmSetResourceMask(list, 4, create, change, get, kLength);
  EXPECT_EQ(reports, (Strings{"DmSetResourceMask: internal error\n/3",
                              "DmSetResourceMask: internal error\n/4"}));
  EXPECT_EQ(create[DsNx / 8], 1 << (DsNx % 8));
  EXPECT_EQ(get[DsNx / 8], 1 << (DsNx % 8));
  EXPECT_EQ(change[DsNy / 8], 1 << (DsNy % 8));
  reports.clear();

  // Overlapping bytes are left out and the first is reported, unless forced.
  unsigned char a[kLength] = {}, b[kLength] = {};
  a[1] = 0x01, a[2] = 0x02, a[3] = 0x04;
  b[1] = 0x01, b[2] = 0x02, b[3] = 0x01;
  DmCombineAttrsFlags(a, b, kLength, 0);
  EXPECT_EQ(reports, Strings{"DmCombineAttrsFlags: internal error\n/3"});
  EXPECT_EQ(b[3], 0x05);
  EXPECT_EQ(b[1], 0x01);
  reports.clear();
  a[1] = 0x80;
  DmCombineAttrsFlags(a, b, kLength, 1);
  EXPECT_EQ(b[1], 0x81);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
