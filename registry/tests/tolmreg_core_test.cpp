// The registration library's portable rules: the service id mapping (an
// off-by-one here starts the wrong service), the status codes, the names
// accepted for an environment's key and the last-error store's bounds.
#include <gtest/gtest.h>

#include <string>

#include "tolmreg_core.h"

TEST(TolmRegCore, ServiceIdsMapToTheServiceUtilitiesRows) {
  const struct {
    int id, svckit;
  } cases[] = {{1, 1}, {3, 4}, {4, 3}, {0, 0}, {2, 0}, {5, 0}, {6, 0}, {-1, 0}, {0x7fffffff, 0}};
  for (const auto& c : cases) EXPECT_EQ(treg_svckit_id(c.id), c.svckit) << c.id;
}

TEST(TolmRegCore, StatusCodesOfQueries) {
  const struct {
    unsigned long error, state;
    int code;
    TregStatusKind kind;
  } cases[] = {
      {0, 1, 1, TREG_STATUS_MAPPED},     {0, 3, 2, TREG_STATUS_MAPPED},
      {0, 4, 3, TREG_STATUS_MAPPED},     {0, 2, 4, TREG_STATUS_MAPPED},
      {1060, 0, 5, TREG_STATUS_MISSING}, {1060, 4, 5, TREG_STATUS_MISSING},
      {5, 4, -1, TREG_STATUS_ERROR},     {1066, 0, -1, TREG_STATUS_ERROR},
      // No error and no state: the service's name could not be formed.
      {0, 0, -1, TREG_STATUS_UNFORMED},  {0, 5, 5, TREG_STATUS_UNHANDLED},
      {0, 7, 5, TREG_STATUS_UNHANDLED},  {0, 0xffffffffUL, 5, TREG_STATUS_UNHANDLED},
  };
  for (const auto& c : cases) {
    TregStatusKind kind;
    EXPECT_EQ(treg_status_code(c.error, c.state, &kind), c.code) << c.error << "/" << c.state;
    EXPECT_EQ(kind, c.kind) << c.error << "/" << c.state;
  }
  // Only stopped and stopping count as down; start and stop act on the others.
  EXPECT_TRUE(treg_state_down(1));
  EXPECT_TRUE(treg_state_down(3));
  EXPECT_FALSE(treg_state_down(2));
  EXPECT_FALSE(treg_state_down(4));
  EXPECT_FALSE(treg_state_known(0));
  EXPECT_FALSE(treg_state_known(5));
}

TEST(TolmRegCore, EnvironmentKeyNames) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"e1", true},
      {std::string(255, 'n'), true},
      {std::string(256, 'n'), false},
      {std::string(259, 'n'), false},
      {std::string(300, 'n'), false},
      {"", false},
      {"a\\Environment", false},
      {"\\", false},
      {"..\\Services", false},
      // ".." names a key of its own: the registry has no parent step.
      {"..", true},
  };
  for (const auto& c : cases) EXPECT_EQ(treg_env_name_ok(c.name.c_str()), c.ok) << c.name;
  EXPECT_FALSE(treg_env_name_ok(nullptr));
}

TEST(TolmRegCore, LastErrorTextIsBoundedAndAlwaysTerminated) {
  const std::string huge(2000, 'x');
  treg_set_error("QOR with name %s already exists!", huge.c_str());
  EXPECT_EQ(std::string(treg_error()).size(), static_cast<std::size_t>(TREG_ERROR_MAX));
  char small[10];
  EXPECT_EQ(treg_copy_error(small, sizeof small), small);
  EXPECT_EQ(std::string(small), "QOR with ");
  char one[1] = {'z'};
  treg_copy_error(one, 1);
  EXPECT_EQ(one[0], '\0');
  char untouched[2] = {'u', 'v'};
  treg_copy_error(untouched, 0);
  EXPECT_EQ(untouched[0], 'u');
  // A marker inside a value is not a format.
  treg_set_error("Specified QOR %s does not exist!", "%s%n%d");
  EXPECT_STREQ(treg_error(), "Specified QOR %s%n%d does not exist!");
  treg_clear_error();
  char buffer[64] = "old";
  EXPECT_STREQ(treg_copy_error(buffer, sizeof buffer), "");
}
