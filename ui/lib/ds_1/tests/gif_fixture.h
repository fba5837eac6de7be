// Reading the GIF fixtures of the tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<unsigned char> read_gif_fixture(const std::string& name) {
  std::string path = std::string(QOR_GIF_FIXTURES) + "/" + name;
  std::vector<unsigned char> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}
