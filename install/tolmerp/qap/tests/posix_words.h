// A small POSIX shell word splitter for the tests of the remote commands:
// blanks separate words, ";" stands alone, single quotes keep everything
// up to the next single quote, a backslash outside quotes keeps the next
// character. Anything else the shell would read specially ($, `, ", *, a
// line feed outside quotes) makes the split fail, so a command that lets
// the shell expand or split a value is caught.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qap_test {

inline std::optional<std::vector<std::string>> posix_words(std::string_view cmd) {
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false;
  for (std::size_t i = 0; i < cmd.size(); ++i) {
    char c = cmd[i];
    if (c == '\'') {
      std::size_t e = cmd.find('\'', i + 1);
      if (e == std::string_view::npos) return std::nullopt;
      cur.append(cmd.substr(i + 1, e - i - 1));
      in_word = true;
      i = e;
    } else if (c == '\\') {
      if (i + 1 >= cmd.size() || cmd[i + 1] == '\n') return std::nullopt;
      cur += cmd[++i];
      in_word = true;
    } else if (c == ' ') {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
    } else if (c == ';') {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
      words.push_back(";");
    } else if (std::string_view("$`\"*?[]<>|&()#~\n\t{}!=").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(cur);
  return words;
}

}  // namespace qap_test
