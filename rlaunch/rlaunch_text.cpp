/*
 * Formats the fingerprint and the error texts, and classifies prompts and method lists by
 * substring search.
 */
#include "rlaunch_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void rlaunch_fingerprint(const unsigned char* hash, char* out, std::size_t size) {
  if (size == 0) return;
  // The text is built whole first, so a short OUT gets a prefix of it: 20 pairs of digits plus 19
  // colons are the 59 characters.
  char text[RLAUNCH_FINGERPRINT_LENGTH + 1];
  char* at = text;
  for (std::size_t i = 0; i < RLAUNCH_HASH_SIZE; ++i) {
    if (i > 0) *at++ = ':';
    // Size 3 holds two digits and a terminator, which the next colon overwrites.
    std::snprintf(at, 3, "%02X", hash[i]);
    at += 2;
  }
  std::snprintf(out, size, "%s", text);
}

namespace {

bool contains_word(const char* text, std::size_t length, const char* word) {
  std::size_t n = std::strlen(word);
  // TEXT may lack a terminator, so LENGTH bounds the search; a text shorter than WORD is never
  // compared. WORD must be lower case.
  for (std::size_t at = 0; at + n <= length; ++at) {
    std::size_t i = 0;
    while (i < n && std::tolower(static_cast<unsigned char>(text[at + i])) == word[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

}  // namespace

RlaunchPromptAnswer rlaunch_prompt_answer(const char* text, std::size_t length) {
  if (!text) return RLAUNCH_ANSWER_NONE;
  if (contains_word(text, length, "passw")) return RLAUNCH_ANSWER_PASSWORD;
  if (contains_word(text, length, "user")) return RLAUNCH_ANSWER_USER;
  return RLAUNCH_ANSWER_NONE;
}

bool rlaunch_offers(const char* list, const char* method) {
  return list && std::strstr(list, method) != nullptr;
}

void rlaunch_set_text(char* out, int size, const char* format, ...) {
  if (!out || size <= 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, static_cast<std::size_t>(size), format, args);
  va_end(args);
}
