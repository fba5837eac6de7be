// The legacy form: the text, escaped and padded with backslashes to 31
// characters, shifted character by character by a seeded sequence, behind
// one character that carries the seed. All 32 characters are printable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "crypt_internal.h"
#include "tolm_crypt.h"

#ifdef _WIN32
#include <process.h>
#define qor_getpid _getpid
#else
#include <unistd.h>
#define qor_getpid getpid
#endif

namespace {

constexpr int kLength = 32;
constexpr int kBody = kLength - 1;
constexpr int kFirst = 33;  // printable range 33..126
constexpr int kSpan = 94;
constexpr int kValues = 93;  // the sequence gives 0..92

// The legacy sequence, started afresh from the seed for every text so that
// a seed always gives the same values. Each text has a generator of its
// own: encoding takes no lock, and a shared one would let two threads
// interleave their sequences and write texts that never decode.
class Sequence {
 public:
  explicit Sequence(int seed) : state_(0x9E3779B9u ^ (static_cast<unsigned>(seed) * 0x01000193u)) {}
  int next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % kValues);
  }

 private:
  unsigned state_;
};

// A character the escaped text carries as ">" "<" value "}": control
// characters, space and DEL as always, bytes above 127 (which the shift
// would carry out of the printable range) and a ">" that starts "><"
// (which the decoder would take for an escape).
bool needs_escape(const unsigned char* s) {
  return s[0] <= 32 || s[0] >= 127 || (s[0] == '>' && s[1] == '<');
}

}  // namespace

int crypt_legacy_encode_seeded(const char* plain, char* out, int seed) {
  char body[kBody + 1];
  int n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(plain ? plain : "");
  for (; *p; ++p) {
    char piece[8];
    int len;
    if (needs_escape(p)) {
      len = std::snprintf(piece, sizeof piece, "%c%c%d%c", 62, 60, *p, 125);
    } else if (*p == '\\' && p[1] == '\0') {
      // A closing backslash would vanish with the padding.
      len = std::snprintf(piece, sizeof piece, "%c%c%d%c", 62, 60, 92, 125);
    } else {
      piece[0] = static_cast<char>(*p);
      len = 1;
    }
    if (n + len >= kLength) {
      crypt_wipe(body, sizeof body);
      return -1;
    }
    std::memcpy(body + n, piece, static_cast<size_t>(len));
    n += len;
  }
  while (n < kBody) body[n++] = '\\';

  out[0] = static_cast<char>(seed + kFirst);
  Sequence sequence(seed);
  for (int i = 0; i < kBody; ++i) {
    int c = sequence.next();
    int d = static_cast<unsigned char>(body[i]);
    out[i + 1] = static_cast<char>(c + d < 127 ? c + d : c + d - kSpan);
  }
  out[kLength] = '\0';
  crypt_wipe(body, sizeof body);
  return kLength;
}

int crypt_legacy_encode(const char* plain, char* out) {
  int seed =
      static_cast<int>(std::time(nullptr) % 10) + std::abs(static_cast<int>(qor_getpid()) % 10) * 9;
  return crypt_legacy_encode_seeded(plain, out, seed);
}

int crypt_legacy_decode(const char* text, char* out, int out_size) {
  if (!text || std::strlen(text) != kLength || !out || out_size <= kBody - 1) return -1;
  char body[kBody + 1];
  Sequence sequence(static_cast<unsigned char>(text[0]) - kFirst);
  for (int i = 0; i < kBody; ++i) {
    int c = sequence.next();
    int ch = static_cast<unsigned char>(text[i + 1]);
    body[i] = static_cast<char>(ch - c > 32 ? ch - c : ch - c + kSpan);
  }
  int n = kBody;
  while (n > 0 && body[n - 1] == '\\') --n;
  body[n] = '\0';

  // Undo the escapes; a "><" without a number and "}" stays as it is.
  int o = 0;
  for (int i = 0; i < n;) {
    if (o >= out_size - 1) {  // never a silently shortened password, nor a part of one
      crypt_wipe(out, static_cast<size_t>(o));
      out[0] = '\0';
      crypt_wipe(body, sizeof body);
      return -1;
    }
    if (body[i] == '>' && body[i + 1] == '<') {
      int j = i + 2, value = 0, digits = 0;
      while (j < n && body[j] >= '0' && body[j] <= '9' && digits < 3)
        value = value * 10 + (body[j++] - '0'), ++digits;
      if (digits && j < n && body[j] == '}' && value <= 255) {
        out[o++] = static_cast<char>(value);
        i = j + 1;
        continue;
      }
    }
    out[o++] = body[i++];
  }
  out[o] = '\0';
  crypt_wipe(body, sizeof body);
  return o;
}
