// Shared inside the password encoder.
#pragma once

#include <cstddef>
#include <string>

// The key text of key INDEX (0 to 5).
const char* crypt_key(int index);
// Where the environment's key file is, or empty when there is no root.
std::string crypt_key_file_path();
// Clears a copy of a password or key before its buffer goes out of scope;
// the volatile stores are not dropped as dead ones.
inline void crypt_wipe(void* p, size_t n) {
  volatile unsigned char* v = static_cast<unsigned char*>(p);
  while (n--) *v++ = 0;
}
