// The vocabulary tables: counts and ids, the names that other modules and
// the shell rely on, the lookups' fallbacks and their reports, and the
// start-up checks on the real tables and on a broken copy.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ds_error.h"
#include "ds_vocab_tables.h"

namespace {

std::vector<std::string> g_keywords;
void hook(const char*, int, const char* keyword, int, const char*) {
  g_keywords.push_back(keyword);
}
void quiet(int, const char*, const char*) {}

class DsVocab : public testing::Test {
 protected:
  void SetUp() override {
    g_keywords.clear();
    old_hook_ = DsSetErrorHook(hook);
    old_sink_ = DsSetErrorSink(quiet);
  }
  void TearDown() override {
    DsSetErrorHook(old_hook_);
    DsSetErrorSink(old_sink_);
  }
  DsErrorHook old_hook_;
  DsErrorSink old_sink_;
};

TEST_F(DsVocab, ChecksPassOnTheRealTables) {
  EXPECT_EQ(DsCheckMessageTypeTable(), 1);
  EXPECT_EQ(DsCheckAttributeTypeTable(), 1);
  EXPECT_EQ(DsCheckObjectTypeTable(), 1);
  EXPECT_EQ(DsCheckEventMaskTable(), 1);
  EXPECT_TRUE(g_keywords.empty());
  EXPECT_EQ(ds_message_count, 43);
  EXPECT_EQ(ds_object_count, 66);
  EXPECT_EQ(ds_attribute_count, 368);
  EXPECT_EQ(DsNumberOfEventTypes(), 38);
}

TEST_F(DsVocab, ACheckFailsOnARowOutOfOrder) {
  std::vector<DsAttributeRow> copy(ds_vocab::kAttributeTypes, ds_vocab::kAttributeTypes + 368);
  std::swap(copy[200], copy[201]);
  EXPECT_EQ(ds_vocab::check_rows(copy.data(), 368, "DsCheckAttributeTypeTable"), 0);
  ASSERT_EQ(g_keywords.size(), 1u);
  EXPECT_EQ(g_keywords[0], "DS_INTERR");
  std::vector<DsNameRow> messages(ds_vocab::kMessageTypes, ds_vocab::kMessageTypes + 43);
  messages[42].id = 41;
  EXPECT_EQ(ds_vocab::check_rows(messages.data(), 43, "DsCheckMessageTypeTable"), 0);
}

TEST_F(DsVocab, NamesAreUniqueAndWellFormed) {
  struct Table {
    const DsNameRow* rows;
    int n;
    const char* prefix;
  } tables[] = {{ds_vocab::kObjectTypes, 66, "DsC"},
                {ds_vocab::kSignals, 11, "DsN"},
                {ds_vocab::kGraphicPartTypes, 13, "DsCgp"}};
  for (const auto& t : tables) {
    std::set<std::string> seen;
    for (int i = 0; i < t.n; ++i) {
      EXPECT_EQ(std::string(t.rows[i].name).rfind(t.prefix, 0), 0u) << t.rows[i].name;
      EXPECT_TRUE(seen.insert(t.rows[i].name).second) << t.rows[i].name;
    }
  }
  std::set<std::string> attrs;
  for (const auto& row : ds_vocab::kAttributeTypes)
    EXPECT_TRUE(attrs.insert(row.name).second) << row.name;
  // Data types 0 and 7 occur in no row; 9 only in DsNargList.
  for (const auto& row : ds_vocab::kAttributeTypes) {
    EXPECT_NE(row.type, DS_VOID) << row.name;
    EXPECT_NE(row.type, DS_STRARRAY) << row.name;
    EXPECT_EQ(row.type == DS_ARGLIST, row.id == DsNargList) << row.name;
  }
}

TEST_F(DsVocab, Lookups) {
  struct Case {
    const char* got;
    const char* want;
  } cases[] = {
      {DsMessageName(0), "InitServer"},
      {DsMessageName(23), "CreateObject"},
      {DsMessageName(42), "YloReply"},
      {DsObjectTypeName(1), "DsCshellWindow"},
      {DsObjectTypeName(37), "DsCpasswordField"},
      {DsObjectTypeName(65), "DsCheaderBar"},
      {DsAttributeName(1), "DsNforeground"},
      {DsAttributeName(262), "DsNpasswordField"},
      {DsAttributeName(367), "DsNdbFieldValue"},
      {DsEventTypeName(0), "unknown event type 0"},
      {DsEventTypeName(8), "DsNfieldSelect"},
      {DsEventTypeName(19), "DsNprocess"},
      {DsEventTypeName(37), "DsNchannelEvent"},
      {DsEventMaskName(13), "DsNnoEventMask"},
      {DsEventMaskName(34), "DsNioEventMask"},
      {DsSignalName(0), "DsNmess"},
      {DsSignalName(10), "DsNuserSignal"},
      {DsSubObjectTypeName(4, 12), "DsCgpHeader"},
      {DsSubObjectTypeName(4, 13), "unknown subobject type"},
      {DsSubObjectTypeName(33, 1), "DsClistBoxItem"},
      {DsSubObjectTypeName(7, 36), "DsCmenuCheckBox"},
      {DsSubObjectTypeName(23, 1), "DsCaccelerator"},
      {DsSubObjectTypeName(25, 26), "DsCspeedBarButton"},
      {DsSubObjectTypeName(6, 12), "unknown subobject type"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.got, c.want);
  EXPECT_TRUE(g_keywords.empty()) << "valid lookups report nothing";
  EXPECT_EQ(DsDataTypeOfAttribute(DsNpointArray), DS_POINTARRAY);
  EXPECT_EQ(DsDataTypeOfAttribute(DsNargList), DS_ARGLIST);
  EXPECT_EQ(DsDataTypeOfAttribute(DsNdata), DS_DATA);
  EXPECT_EQ(DsDataTypeOfAttribute(DsNgeometry), DS_SHORTARRAY);
  EXPECT_EQ(DsEventMaskOfType(13), 0u);
  EXPECT_EQ(DsEventMaskOfType(34), 0x20000u);
  EXPECT_EQ(DsEventMaskOfType(35), 0x80000000u);
  // No event's mask is 0x10000, and no two selectable events share a bit.
  uint32_t seen = 0;
  for (int i = 0; i < 38; ++i) {
    uint32_t m = DsEventMaskOfType(i);
    EXPECT_EQ(seen & m, 0u) << i;
    seen |= m;
  }
  EXPECT_EQ(seen & 0x10000u, 0u);
}

TEST_F(DsVocab, OutOfRangeLookupsReportAndFallBack) {
  struct Case {
    const char* got;
    const char* want;
    const char* keyword;
  } cases[] = {
      {DsMessageName(43), "unknown message type", "DS_MESSTBLECORRUPT"},
      {DsMessageName(-1), "unknown message type", "DS_MESSTBLECORRUPT"},
      {DsObjectTypeName(0), "unknown object type", "DS_UNKNOWNOBJ"},
      {DsObjectTypeName(66), "unknown object type", "DS_UNKNOWNOBJ"},
      {DsAttributeName(0), "unknown attribute type", "DS_UNKNOWNATTR"},
      {DsAttributeName(368), "unknown attribute type", "DS_UNKNOWNATTR"},
      {DsEventTypeName(38), "unknown event type", "DS_EVTTABLECORRUPT"},
      {DsEventMaskName(-1), "unknown event mask", "DS_EVTTABLECORRUPT"},
      {DsSignalName(11), "unknown signal type", "DS_SIGTABLECORRUPT"},
  };
  ASSERT_EQ(g_keywords.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(cases[i].got, cases[i].want);
    EXPECT_EQ(g_keywords[i], cases[i].keyword) << cases[i].want;
  }
  EXPECT_EQ(DsDataTypeOfAttribute(0), DS_VOID);
  EXPECT_EQ(DsEventMaskOfType(99), 0u);
}

}  // namespace
