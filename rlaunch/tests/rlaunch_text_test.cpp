// The texts of rlaunch: the fingerprint and its truncation, the prompt rule
// of keyboard-interactive logins with the answer routine, the method list
// and the error texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "rlaunch_ssh2_int.h"
#include "rlaunch_text.h"

namespace {

// Runs tables of inputs and expected results through the text helpers, with no server or
// connection needed. The tests share no state, so their order does not matter. Much of the effort
// goes to the edges: buffers of one byte or none, null pointers, prompts bounded by a length and
// very long input. The table loops print the failing case with the message.
TEST(RlaunchText, FingerprintCutToItsBuffer) {
  unsigned char hash[RLAUNCH_HASH_SIZE];
  // The sum passes 255 only at the last byte: 19 * 13 + 10 = 257, which the cast cuts to 01, the
  // last pair of the expected text.
  for (std::size_t i = 0; i < sizeof hash; ++i) hash[i] = static_cast<unsigned char>(i * 13 + 10);
  const std::string whole = "0A:17:24:31:3E:4B:58:65:72:7F:8C:99:A6:B3:C0:CD:DA:E7:F4:01";
  ASSERT_EQ(whole.size(), RLAUNCH_FINGERPRINT_LENGTH);
  struct Case {
    std::size_t size;
    std::string text;
  };
  // The size includes the terminator: 60 just holds the 59 characters, 59 loses the final digit,
  // and 10 keeps three pairs with their colons.
  const Case cases[] = {{60, whole}, {100, whole}, {59, whole.substr(0, 58)},
                        {10, whole.substr(0, 9)}, {1, ""}};
  for (const Case& c : cases) {
    char out[128];
    std::memset(out, '#', sizeof out);
    rlaunch_fingerprint(hash, out, c.size);
    EXPECT_EQ(std::string(out), c.text) << c.size;
    // The '#' fill shows an overrun of even one byte. Sizes in the table must stay below 128 to
    // keep this read inside the array.
    EXPECT_EQ(out[c.size], '#') << "wrote past " << c.size;
  }
  // Size zero leaves no room even for a terminator, so the old text must survive.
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
  // Six bytes cover "Token:" alone; a search that ran on to the terminator would find the password
  // word.
  EXPECT_EQ(rlaunch_prompt_answer(text, 6), RLAUNCH_ANSWER_NONE);
  EXPECT_EQ(rlaunch_prompt_answer(nullptr, 0), RLAUNCH_ANSWER_NONE);
}

TEST(RlaunchText, MethodLists) {
  std::string huge;
  for (int i = 0; i < 20000; ++i) huge += "gssapi-with-mic,";
  struct Case {
    const char* what;
    const char* list;
    bool password, keyboard;
  };
  const Case cases[] = {
      {"both", "publickey,password,keyboard-interactive", true, true},
      {"password only", "publickey,password", true, false},
      {"keyboard-interactive only", "keyboard-interactive", false, true},
      {"neither word", "publickey,hostbased", false, false},
      {"empty", "", false, false},
      {"missing", nullptr, false, false},
      {"huge without either word", huge.c_str(), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rlaunch_offers(c.list, "password"), c.password) << c.what;
    EXPECT_EQ(rlaunch_offers(c.list, "keyboard-interactive"), c.keyboard) << c.what;
  }
  // Appending may move the string and leave the pointer held in the table dangling, so this has to
  // follow the loop.
  huge += "password";
  EXPECT_TRUE(rlaunch_offers(huge.c_str(), "password"));
}

// The answer routine over the server's prompts: each prompt gets the user
// name, the password or nothing, as a fresh copy with its length.
TEST(RlaunchText, KeyboardInteractiveAnswers) {
  // The word sits behind 65536 other bytes, so it is found only when the whole prompt is searched.
  const std::string big_password = std::string(65536, 'x') + "Password:";
  const std::string big_other(65536, 'y');
  struct Case {
    const char* what;
    std::vector<std::string> prompts;
    std::vector<std::string> answers;  // "" for no answer
  };
  std::vector<std::string> fifty_prompts, fifty_answers;
  for (int i = 0; i < 50; ++i) {
    fifty_prompts.push_back(i % 2 ? "Password: " : "Username: ");
    fifty_answers.push_back(i % 2 ? "pw" : "me");
  }
  const Case cases[] = {
      {"no prompt", {}, {}},
      {"one prompt", {"Password: "}, {"pw"}},
      {"user then password", {"Username:", "Password:"}, {"me", "pw"}},
      {"both words in one", {"User password"}, {"pw"}},
      {"neither word", {"Verification code: ", "OTP"}, {"", ""}},
      {"50 prompts", fifty_prompts, fifty_answers},
      {"64 KB prompts", {big_password, big_other}, {"pw", ""}},
  };
  for (const Case& c : cases) {
    // One element more than the prompts: the zeroed spare response reveals a write past the count,
    // and the vectors are not empty when there is no prompt.
    std::vector<LIBSSH2_USERAUTH_KBDINT_PROMPT> prompts(c.prompts.size() + 1);
    std::vector<LIBSSH2_USERAUTH_KBDINT_RESPONSE> responses(c.prompts.size() + 1);
    for (std::size_t i = 0; i < c.prompts.size(); ++i) {
      prompts[i].text = reinterpret_cast<decltype(prompts[i].text)>(
          const_cast<char*>(c.prompts[i].data()));
      prompts[i].length = static_cast<unsigned int>(c.prompts[i].size());
    }
    RlaunchLogin login{"me", "pw"};
    // The routine takes the address of this pointer, the way libssh2 hands a session's abstract
    // pointer to its callbacks.
    void* abstract = &login;
    rlaunch_kbd_answers("", 0, "", 0, static_cast<int>(c.prompts.size()), prompts.data(),
                        responses.data(), &abstract);
    for (std::size_t i = 0; i < c.prompts.size(); ++i) {
      const auto& r = responses[i];
      // The length bounds the answer, not a terminator. A null text reads as "", the table's mark
      // for no answer.
      std::string got = r.text ? std::string(reinterpret_cast<const char*>(r.text), r.length) : "";
      EXPECT_EQ(got, c.answers[i]) << c.what << " #" << i;
      if (r.text) {
        EXPECT_NE(reinterpret_cast<const char*>(r.text), login.password) << "not a copy";
      }
      // The answers are released with free, so the routine has to allocate them with malloc.
      std::free(r.text);
    }
    EXPECT_EQ(responses.back().text, nullptr) << c.what << ": past the count";
  }
}

TEST(RlaunchText, ErrorTextsAreCut) {
  char out[8];
  rlaunch_set_text(out, sizeof out, "user %s, %s", "someone", "denied");
  // Seven characters and the terminator fill the eight bytes.
  EXPECT_STREQ(out, "user so");
  rlaunch_set_text(out, 1, "%s", "x");
  EXPECT_STREQ(out, "");
  rlaunch_set_text(nullptr, 10, "%s", "x");  // no buffer: nothing happens
}

}  // namespace
