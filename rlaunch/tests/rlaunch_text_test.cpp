// The texts of rlaunch: the fingerprint and its truncation, the prompt rule
// of keyboard-interactive logins, the method list and the error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rlaunch_text.h"

namespace {

TEST(RlaunchText, FingerprintCutToItsBuffer) {
  unsigned char hash[RLAUNCH_HASH_SIZE];
  for (std::size_t i = 0; i < sizeof hash; ++i) hash[i] = static_cast<unsigned char>(i * 13 + 10);
  const std::string whole = "0A:17:24:31:3E:4B:58:65:72:7F:8C:99:A6:B3:C0:CD:DA:E7:F4:01";
  ASSERT_EQ(whole.size(), RLAUNCH_FINGERPRINT_LENGTH);
  struct Case {
    std::size_t size;
    std::string text;
  };
  const Case cases[] = {{60, whole}, {100, whole}, {59, whole.substr(0, 58)},
                        {10, whole.substr(0, 9)}, {1, ""}};
  for (const Case& c : cases) {
    char out[128];
    std::memset(out, '#', sizeof out);
    rlaunch_fingerprint(hash, out, c.size);
    EXPECT_EQ(std::string(out), c.text) << c.size;
    EXPECT_EQ(out[c.size], '#') << "wrote past " << c.size;
  }
  char untouched[2] = "x";
  rlaunch_fingerprint(hash, untouched, 0);
  EXPECT_STREQ(untouched, "x");
}

TEST(RlaunchText, PromptAnswers) {
  struct Case {
    std::string prompt;
    RlaunchPromptAnswer answer;
  };
  const Case cases[] = {
      {"Username: ", RLAUNCH_ANSWER_USER},
      {"USER name", RLAUNCH_ANSWER_USER},
      {"Password: ", RLAUNCH_ANSWER_PASSWORD},
      {"qorkbd's PASSWORD:", RLAUNCH_ANSWER_PASSWORD},
      {"user password", RLAUNCH_ANSWER_PASSWORD},  // the password wins
      {"Verification code: ", RLAUNCH_ANSWER_NONE},
      {"pass", RLAUNCH_ANSWER_NONE},
      {"use", RLAUNCH_ANSWER_NONE},
      {"", RLAUNCH_ANSWER_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rlaunch_prompt_answer(c.prompt.data(), c.prompt.size()), c.answer) << c.prompt;
  // Only the prompt's own bytes count: the text need not end there.
  const char text[] = "Token:Password";
  EXPECT_EQ(rlaunch_prompt_answer(text, 6), RLAUNCH_ANSWER_NONE);
  EXPECT_EQ(rlaunch_prompt_answer(nullptr, 0), RLAUNCH_ANSWER_NONE);
}

TEST(RlaunchText, MethodLists) {
  EXPECT_TRUE(rlaunch_offers("publickey,password", "password"));
  EXPECT_TRUE(rlaunch_offers("keyboard-interactive", "keyboard-interactive"));
  EXPECT_FALSE(rlaunch_offers("publickey", "password"));
  EXPECT_FALSE(rlaunch_offers(nullptr, "password"));
}

TEST(RlaunchText, ErrorTextsAreCut) {
  char out[8];
  rlaunch_set_text(out, sizeof out, "user %s, %s", "someone", "denied");
  EXPECT_STREQ(out, "user so");
  rlaunch_set_text(out, 1, "%s", "x");
  EXPECT_STREQ(out, "");
  rlaunch_set_text(nullptr, 10, "%s", "x");  // no buffer: nothing happens
}

}  // namespace
