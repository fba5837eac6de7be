// Shared inside the password encoder.
#pragma once

#include <string>

// The key text of key INDEX (0 to 5).
const char* crypt_key(int index);
// Where the environment's key file is, or empty when there is no root.
std::string crypt_key_file_path();
