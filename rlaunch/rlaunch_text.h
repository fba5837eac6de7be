// The texts of rlaunch that need no network: the host-key fingerprint, the
// keyboard-interactive prompt rule and the truncating error texts.
#pragma once

#include <cstddef>

constexpr std::size_t RLAUNCH_HASH_SIZE = 20;           // SHA-1
constexpr std::size_t RLAUNCH_FINGERPRINT_LENGTH = 59;  // 20 "%02X" joined by ':'

// The fingerprint text of HASH (RLAUNCH_HASH_SIZE bytes) into OUT (SIZE
// bytes, cut to fit and always terminated when SIZE is above 0).
void rlaunch_fingerprint(const unsigned char* hash, char* out, std::size_t size);

// What a keyboard-interactive prompt asks for: "passw" in any case gives
// the password (also when "user" occurs too), "user" the user name, any
// other prompt nothing. TEXT need not be terminated.
enum RlaunchPromptAnswer : int { RLAUNCH_ANSWER_NONE, RLAUNCH_ANSWER_USER, RLAUNCH_ANSWER_PASSWORD };
RlaunchPromptAnswer rlaunch_prompt_answer(const char* text, std::size_t length);

// Whether the server's method list contains METHOD (a null list offers
// nothing).
bool rlaunch_offers(const char* list, const char* method);

// FORMAT into OUT (SIZE bytes, cut to fit, terminated when SIZE is above
// 0; nothing for a null OUT).
void rlaunch_set_text(char* out, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
