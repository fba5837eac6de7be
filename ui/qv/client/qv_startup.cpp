// The client's start-up, portable part.
#include "qv_startup.h"

#include <cerrno>
#include <climits>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_str.h"

namespace {

// Turns the command line, the configuration values, the environment and the server's start-up data
// into the settings the client starts with, and runs the loop that logs in and connects. Parsing
// cuts the words it understands out of the command text; the settings functions append the rest
// they are given to the command. Settings live in fixed character buffers, and a configuration
// value that does not fit is refused with a message naming it. Both ways of filling them end in
// qvFinishConfiguration, which applies environment overrides or joins host and shell. Dialogs,
// sockets and messages are reached through QvStartupHost, so the connect loop itself holds only
// the order of steps.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A to Z, whatever the locale. The sizes must agree, so "configure" does not match
// "config".
bool equalsNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool startsNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Takes at most one quote off each end, and each end on its own, so an unpaired quote goes too.
// The second empty test covers a text that was a single quote.
std::string stripQuotes(std::string s) {
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Removes every occurrence of WORD that stands as a word of its own: a
// short user name must not cut letters out of the other arguments.
void removeAll(std::string& text, const std::string& word) {
  // An empty word could be found at the same place without end, since erasing it removes nothing.
  if (word.empty()) return;
  std::size_t at = text.find(word);
  while (at != std::string::npos) {
    const std::size_t end = at + word.size();
    const bool whole =
        (at == 0 || isBlank(text[at - 1])) && (end == text.size() || isBlank(text[end]));
    if (whole) {
      text.erase(at, word.size());
      // The search goes on from the same position because the text behind has moved up. The blanks
      // on both sides stay: "a /new b" becomes "a", two blanks and "b".
      at = text.find(word, at);
    } else {
      at = text.find(word, at + 1);
    }
  }
}

// Words at blanks and tabs; a double-quoted stretch belongs to its word.
std::vector<std::string> splitWords(const std::string& text) {
  // Quotes stay in the words, so that removeAll can find the same text in the command again;
  // stripQuotes takes them off later. The text /user "A B" x gives three words: /user, "A B" with
  // its quotes, and x. A quote that is never closed runs to the end of the text.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string w;
    bool quoted = false;
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '"') quoted = !quoted;
      w += text[i++];
    }
    words.push_back(w);
  }
  return words;
}

// A number as the C library's atoi reads it, held within int.
int leadingNumber(const char* text) {
  if (!text) return 0;
  errno = 0;
  long v = std::strtol(text, nullptr, 10);
  // Text without a leading number gives 0, and "12ab" gives 12. These limits matter where long is
  // wider than int; without them the cast would change the value.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

// One object for the whole process, zeroed on first use, so text settings start out empty.
QvStartupSettings& qvStartupSettings() {
  static QvStartupSettings settings{};
  return settings;
}

// Cuts what does not fit and ends the buffer with NUL: "abcdef" in 4 bytes becomes "abc". Callers
// that must not cut check the length first. A null value counts as empty, and a null buffer or
// size 0 is left alone.
void qvCopySetting(char* buffer, std::size_t size, const char* value) {
  if (!buffer || size == 0) return;
  if (!value) value = "";
  std::size_t n = std::strlen(value);
  if (n >= size) n = size - 1;
  std::memcpy(buffer, value, n);
  buffer[n] = '\0';
}

// ---- Command line ------------------------------------------------------------------------

int qvParseArguments(std::string& command, QvCommandLine* out) {
  int state = kQvStateConnect;
  out->configFile.clear();
  // The words are split off once, before anything is removed, so the loop is not disturbed while
  // command shrinks. Removal goes by text, so a word that occurs twice disappears in both places.
  const std::vector<std::string> words = splitWords(command);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool consumed = false;
    if (!w.empty() && (w[0] == '-' || w[0] == '/')) {
      const std::string rest = w.substr(1);
      if (equalsNoCase(rest, "config")) {
        removeAll(command, w);
        state = kQvStateConfigure;
        consumed = true;
      } else if (equalsNoCase(rest, "new")) {
        // Accepted and removed from the command, with no other effect on the result.
        removeAll(command, w);
        consumed = true;
      } else if (equalsNoCase(rest, "user")) {
        removeAll(command, w);
        consumed = true;
        // The next word is the user name whatever it looks like, even with a leading dash; the
        // extra step of i keeps it from being read as a switch or a file. As the last word, the
        // switch leaves the user unchanged.
        if (i + 1 < words.size()) {
          removeAll(command, words[i + 1]);
          out->user = stripQuotes(words[i + 1]);
          ++i;
        }
      } else if (equalsNoCase(rest, "noqvc")) {
        removeAll(command, w);
        out->noqvc = true;
        // Drops a file name found earlier, while the noqvc test below blocks later ones, so the
        // position of the switch does not matter.
        out->configFile.clear();
        consumed = true;
      } else if (startsNoCase(rest, "giveaway=")) {
        // The 9 is the length of "giveaway=", so /giveaway="guest.one" gives guest.one.
        out->giveaway = stripQuotes(rest.substr(9));
        removeAll(command, w);
        consumed = true;
      }
    }
    // A word of a switch is never a file name (a giveaway name may hold a
    // dot).
    if (!consumed && !out->noqvc && w.find('.') != std::string::npos) {
      // A word with a dot counts as the file even if it starts with a dash or slash, unless it was
      // consumed above. Each one is cut from the command, and the last one wins.
      out->configFile = stripQuotes(w);
      removeAll(command, w);
    }
  }
  return state;
}

// Compares case exactly, unlike qvParseArguments, and removes each occurrence that stands between
// blanks or at an end of the text. Looking for /no_sfw leaves /no_sfwx alone.
bool qvTakeSwitch(std::string& command, const char* switchText) {
  const std::size_t n = std::strlen(switchText);
  if (n == 0) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  bool taken = false;
  std::size_t from = 0;
  while ((from = command.find(switchText, from)) != std::string::npos) {
    const bool starts = from == 0 || blank(command[from - 1]);
    const bool ends = from + n == command.size() || blank(command[from + n]);
    if (starts && ends) {
      command.erase(from, n);
      taken = true;
    } else {
      ++from;
    }
  }
  return taken;
}

bool qvTakeSwitch(char* command, std::size_t size, const char* switchText) {
  if (!command || size == 0) return false;
  // Forces an end within the buffer before it is read as a string; a text that filled the buffer
  // without a NUL loses its last character.
  command[size - 1] = '\0';
  std::string text = command;
  if (!qvTakeSwitch(text, switchText)) return false;
  // Erasing only shortens the text, so it still fits with its NUL. Without a match this line is
  // not reached and the text is not rewritten.
  std::memcpy(command, text.c_str(), text.size() + 1);
  return true;
}

// ---- Where the configuration file is ---------------------------------------------------------

std::string qvResolveConfigurationFile(const std::string& name, const std::string& storagePath,
                                       const std::string& qorU) {
  // Shorter names give an empty result, which also makes the look at name[1] below valid.
  if (name.size() < 2) return std::string();
  // A leading backslash or a colon in second place, as in C:\x.qvc, marks a path that is used as
  // it stands. A bare x.qvc goes under storagePath or, if that is empty, under the config
  // directory of qorU.
  if (name[0] == '\\' || name[1] == ':') return name;
  if (!storagePath.empty()) return storagePath + "\\" + name;
  return qorU + "\\config\\" + name;
}

// A registry value that is present wins even when it is empty: the result is then default.qvc and
// ini is not consulted.
std::string qvDefaultConfigurationFile(const std::string* registry, const std::string* ini) {
  std::string name;
  if (registry)
    name = *registry;
  else if (ini)
    name = *ini;
  return name.empty() ? std::string("default.qvc") : name;
}

// ---- The mode without configuration file ---------------------------------------------------

int qvFontHeightPixels(int points, int ppi) {
  // MulDiv rounds half away from zero.
  const long long num = static_cast<long long>(points) * ppi;
  // Half the divisor is added before the truncating division. For 11 points at 96 ppi, 1056 plus
  // 36 is 1092, and divided by 72 that gives 15, returned as -15.
  const long long q = (num >= 0 ? num + 36 : num - 36) / 72;
  // A negative height is the Windows way to ask for the character height instead of the cell
  // height.
  return -static_cast<int>(q);
}

// Joins the two as in host1!qorshell, so hostName and serverShell must be set before.
bool qvSetApplicationServer(QvStartupSettings* s) {
  const int n =
      std::snprintf(s->appServer, sizeof s->appServer, "%s!%s", s->hostName, s->serverShell);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof s->appServer) {
    // The cut text would name a different server or shell, so nothing of it is kept.
    s->appServer[0] = '\0';
    return false;
  }
  return true;
}

// With noqvc the environment replaces single settings and the login dialog is switched off; host
// and shell are then not joined, and appServer comes from DS_AS or keeps its earlier value.
// Without noqvc only the joining is done.
bool qvFinishConfiguration(QvStartupSettings* s, bool noqvc, QvGetenv getenv,
                           std::string* error) {
  const auto tooLong = [error](const std::string& what) {
    if (error) *error = what + " is too long";
    return false;
  };
  if (noqvc) {
    struct Override {
      const char* name;
      char* buffer;
      std::size_t size;
    } overrides[] = {
        {"DS_AS", s->appServer, sizeof s->appServer},
        {"QOR_USER", s->serverUser, sizeof s->serverUser},
        {"LOCALE", s->locale, sizeof s->locale},
        {"RightToLeft", s->rightToLeft, sizeof s->rightToLeft},
        {"fontName80", s->font80.name, sizeof s->font80.name},
        {"fontHeight80", s->font80.height, sizeof s->font80.height},
        {"fontWeight80", s->font80.weight, sizeof s->font80.weight},
        {"fontName132", s->font132.name, sizeof s->font132.name},
        {"fontHeight132", s->font132.height, sizeof s->font132.height},
        {"fontWeight132", s->font132.weight, sizeof s->font132.weight},
    };
    for (const Override& o : overrides) {
      const char* v = getenv ? getenv(o.name) : nullptr;
      // An unset or empty variable leaves the setting as it was, and a null getenv leaves all of
      // them.
      if (!v || !*v) continue;
      // A length equal to the size is too long as well, because the NUL needs a byte. Overrides
      // earlier in the table stay applied when a later one fails.
      if (std::strlen(v) >= o.size) return tooLong(std::string("The value of ") + o.name);
      qvCopySetting(o.buffer, o.size, v);
    }
    qvCopySetting(s->loginDialog, "NO");
    return true;
  }
  if (!qvSetApplicationServer(s)) {
    if (error) *error = "The host name and server shell are too long for the application server";
    return false;
  }
  return true;
}

// Fills the settings without a configuration object. It stops at the first value that does not
// fit, so after a false result they are only partly filled and must not be used.
bool qvApplyDefaultConfiguration(QvStartupSettings* s, const QvCommandLine& line, int startState,
                                 const std::string& commandRest, int ppi, QvGetenv getenv,
                                 std::string* error) {
  // A value cut to its buffer would name another argument, user, locale or
  // font: what does not fit is refused.
  const auto tooLong = [error](const std::string& what) {
    if (error) *error = what + " is too long";
    return false;
  };
  // The configuration object's defaults.
  qvCopySetting(s->serverEnv, "");
  qvCopySetting(s->serverShell, "qorshell");
  // The blank in front matters when this text is split by qvBuildServerArguments, which takes a
  // quote as an opening quote only past index 0.
  const std::string command = " " + commandRest;
  if (command.size() >= sizeof s->command) return tooLong("The command line");
  qvCopySetting(s->command, command.c_str());
  qvCopySetting(s->protocol, "EXEC");
  qvCopySetting(s->hostName, "");
  s->domain[0] = s->userName[0] = s->password[0] = '\0';
  // The user of the command line, or the giveaway user in the configure state.
  if (startState == kQvStateConfigure && !line.giveaway.empty()) {
    if (line.giveaway.size() >= sizeof s->userName) return tooLong("The giveaway user name");
    qvCopySetting(s->userName, line.giveaway.c_str());
    qvCopySetting(s->domain, kQvGiveawayDomain);
  } else if (!line.user.empty()) {
    // Splits at the first backslash: DOM\guest gives the domain DOM and the user guest. Without a
    // backslash the domain stays empty.
    const std::size_t slash = line.user.find('\\');
    const std::string domain = slash == std::string::npos ? "" : line.user.substr(0, slash);
    const std::string user = slash == std::string::npos ? line.user : line.user.substr(slash + 1);
    if (domain.size() >= sizeof s->domain || user.size() >= sizeof s->userName)
      return tooLong("The user name of the command line");
    qvCopySetting(s->domain, domain.c_str());
    qvCopySetting(s->userName, user.c_str());
  }
  qvCopySetting(s->loginDialog, "YES");
  std::snprintf(s->port, sizeof s->port, "%d", 512);
  qvCopySetting(s->locale, "ISO");
  qvCopySetting(s->rightToLeft, "false");
  qvCopySetting(s->className, "Tolm.Application");
  qvCopySetting(s->classId, "{00000000-5000-11ce-AAA8-00608C50C597}");
  char height[16];
  // At 96 ppi the 9 points become "-12", and both fonts share this height.
  std::snprintf(height, sizeof height, "%d", qvFontHeightPixels(9, ppi));
  for (QvFontSettings* f : {&s->font80, &s->font132}) {
    qvCopySetting(f->name, "Fixedsys");
    qvCopySetting(f->width, "0");
    qvCopySetting(f->height, height);
    qvCopySetting(f->weight, "normal");
    qvCopySetting(f->italic, "NO");
  }
  // No data font without a configuration object.
  s->fontData = QvFontSettings{};
  // Copied before the last step, in which QOR_USER may replace serverUser while userName keeps its
  // value.
  qvCopySetting(s->serverUser, s->userName);

  return qvFinishConfiguration(s, line.noqvc, getenv, error);
}

// The size counts ten-thousandths of a point, hence the divisor 720000, which is 72 times 10000.
// For 9.75 points at 96 ppi, 97500 times 96 is 9360000; with half the divisor added and the
// division truncated that gives 13, returned as -13. For such sizes the upper 32 bits are zero and
// add nothing.
int qvCurrencyFontHeight(std::int64_t size, int ppi) {
  // MulDiv's rounding: half away from zero.
  const auto mulDiv = [](long long a, long long b, long long c) {
    const long long n = a * b;
    return (n >= 0 ? n + c / 2 : n - c / 2) / c;
  };
  const auto u = static_cast<std::uint64_t>(size);
  const long long low = static_cast<long long>(u & 0xFFFFFFFFu);
  const long long high = static_cast<std::int32_t>(u >> 32);
  const long long pixels = mulDiv(low, ppi, 720000) + mulDiv(high, ppi, 72);
  return -static_cast<int>(pixels);
}

bool qvApplyConfiguration(QvStartupSettings* s, const std::string& file,
                          const QvConfigurationValues& v, const std::string& commandRest,
                          bool isDefault, int ppi, bool noqvc, QvGetenv getenv,
                          std::string* error) {
  // Each value goes whole into its buffer or the start-up stops naming it:
  // a value cut to its buffer would name another host, user or argument.
  bool ok = true;
  // After the first failure put does nothing more, so the message names the first value that did
  // not fit. It captures ok and error by reference, which lets the calls below follow each other
  // without a test.
  const auto put = [&](char* buffer, std::size_t size, const std::string& value,
                       const char* name) {
    if (!ok) return;
    // A NUL inside the value is refused too, because the copy as a C string would end there and
    // cut it.
    if (value.size() >= size || value.find('\0') != std::string::npos) {
      // A name beginning with "The " is a complete phrase already. Any other is put behind a fixed
      // phrase, as in "The configuration value Hostname is too long".
      if (error)
        *error = (std::strncmp(name, "The ", 4) == 0 ? std::string(name)
                                                     : std::string("The configuration value ") + name) +
                 " is too long";
      ok = false;
      return;
    }
    qvCopySetting(buffer, size, value.c_str());
  };
  put(s->configFile, sizeof s->configFile, file, "The path of the configuration file");
  put(s->serverEnv, sizeof s->serverEnv, v.serverEnv, "ServerQOR");
  put(s->serverShell, sizeof s->serverShell, v.serverShell, "Qorshell");
  put(s->command, sizeof s->command, v.command + " " + commandRest, "Command");
  put(s->protocol, sizeof s->protocol, v.protocol, "Protocol");
  put(s->hostName, sizeof s->hostName, v.hostName, "Hostname");
  put(s->domain, sizeof s->domain, v.domain, "Domain");
  put(s->userName, sizeof s->userName, v.userName, "Username");
  put(s->password, sizeof s->password, v.password, "Password");
  put(s->loginDialog, sizeof s->loginDialog, v.loginDialog, "LoginDialog");
  // Only the low 16 bits count as the port: 66048 would be written as "512".
  std::snprintf(s->port, sizeof s->port, "%d", static_cast<int>(v.port & 0xFFFFu));
  put(s->locale, sizeof s->locale, v.locale, "Locale");
  // Only the three letters "yes", in any mix of case, turn this on; "y" or "true" gives "false".
  const bool rtl = v.rtlReading.size() == 3 && std::toupper(static_cast<unsigned char>(v.rtlReading[0])) == 'Y' &&
                   std::toupper(static_cast<unsigned char>(v.rtlReading[1])) == 'E' &&
                   std::toupper(static_cast<unsigned char>(v.rtlReading[2])) == 'S';
  qvCopySetting(s->rightToLeft, rtl ? "true" : "false");
  put(s->className, sizeof s->className, v.className, "ClassName");
  put(s->classId, sizeof s->classId, v.classId, "CLSID");
  s->defaultConfig = isDefault ? 1 : 0;
  // Only the name comes in as text of unknown length and needs put; the other fields are short
  // texts made here.
  const auto font = [&](QvFontSettings* f, const QvFontValues& from, const char* name) {
    put(f->name, sizeof f->name, from.name, name);
    qvCopySetting(f->width, "0");
    std::snprintf(f->height, sizeof f->height, "%d", qvCurrencyFontHeight(from.size, ppi));
    qvCopySetting(f->weight, from.bold ? "bold" : "normal");
    qvCopySetting(f->italic, from.italic ? "YES" : "NO");
  };
  font(&s->font80, v.font80, "Font80");
  font(&s->font132, v.font132, "Font132");
  if (v.hasFontData) {
    font(&s->fontData, v.fontData, "FontData");
  } else {
    // An older configuration object: no data font.
    s->fontData.name[0] = '\0';
  }
  // The one place where a refused value stops the function, before anything is derived from the
  // settings.
  if (!ok) return false;
  qvCopySetting(s->serverUser, s->userName);
  return qvFinishConfiguration(s, noqvc, getenv, error);
}

// ---- Server arguments -----------------------------------------------------------------------

void qvBuildServerArguments(char* command, std::size_t size, const char* shell,
                            QvServerArguments* out) {
  *out = QvServerArguments{};
  // Done before the text is split, so that the switch found does not become a server argument. It
  // is cut out of the caller's buffer, which the caller sees changed.
  if (qvTakeSwitch(command, size, "/no_sfw") || qvTakeSwitch(command, size, "-no_sfw"))
    out->serverWindow = false;
  // These four words come before the user's own, which is why the scan for switches below starts
  // at index 4.
  out->words = {"qv", "--", "-set", std::string("QORSHELL_TAG=") + (shell ? shell : "")};

  const std::string text = command ? command : "";
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    std::string word;
    bool quotedWord = false;
    // A quote at index 0 does not open a quoted word and is kept as an ordinary character. A pair
    // of quotes with nothing between them still yields an empty argument, as the tests below spare
    // quoted words.
    if (text[i] == '"' && i > 0) {
      // A quoted word: up to the closing quote; what follows starts anew.
      quotedWord = true;
      ++i;
      while (i < n && text[i] != '"') word += text[i++];
      if (i < n) ++i;
    } else {
      while (i < n && text[i] != ' ' && text[i] != '\t') {
        // A quote behind an equals sign continues the word, blanks included: after a blank,
        // name="a b"c gives the words "name=a b" and "c". Behind another character it ends the
        // word, so ab"cd" gives "ab" and "cd".
        if (text[i] == '"' && i > 0) {
          if (text[i - 1] != '=') break;  // a new word starts at the quote
          ++i;
          while (i < n && text[i] != '"') word += text[i++];
          if (i < n) ++i;
          break;  // text behind the closing quote starts a new word
        }
        word += text[i++];
      }
    }
    // An unquoted word that starts with two dashes is dropped; the same word in quotes is kept.
    if (!quotedWord && word.compare(0, 2, "--") == 0) continue;
    if (!quotedWord && word.empty()) continue;
    out->words.push_back(word);
  }
  for (std::size_t k = 4; k < out->words.size(); ++k) {
    std::string& w = out->words[k];
    if (w.size() < 2 || (w[0] != '-' && w[0] != '/')) continue;
    const std::string rest = w.substr(1);
    // Case must match exactly, unlike in qvParseArguments. The word is replaced in its place and
    // not removed, so the positions of the other arguments stay the same.
    if (rest == "Embedding") {
      out->embedded = true;
      w = kQvServerProgram;
    } else if (rest == "Automation") {
      out->automation = true;
      w = kQvServerProgram;
    }
  }
  // The pointers lead into the strings of words, so this comes after the last change to them.
  // Adding or changing a word afterwards could leave a pointer dangling.
  for (std::string& w : out->words) out->argv.push_back(w.data());
  // The closing null that argv needs is not counted in argc.
  out->argv.push_back(nullptr);
  out->argc = static_cast<int>(out->words.size());
}

// ---- Start-up data of the server ------------------------------------------------------------

namespace {
// The value of NAME as text, or false when missing, empty or too big for a
// buffer of SIZE bytes with its NUL.
bool keyval(const char* data, std::size_t length, const char* name, std::string* value,
            std::size_t size) {
  std::vector<char> buffer(size, '\0');
  int n = 0;
  // On failure value keeps its old content. Callers that share one string between several names
  // must test the result before they use it.
  if (!al_keyval_get(name, data, length, buffer.data(), buffer.size(), &n)) return false;
  *value = buffer.data();
  return true;
}
}  // namespace

// The early returns leave a reason in refusal and the later fields at their defaults; accepted is
// set only at the end. A caller must test it before relying on the rest.
QvStartupInfo qvReadStartupInfo(const char* data, std::size_t length) {
  QvStartupInfo info;
  std::string v;
  info.hasHost = keyval(data, length, "toptierhost", &info.host, 1026);
  std::string portSet;
  if (!keyval(data, length, "port_set", &portSet, 64)) {
    info.refusal = "This QV is not compatible with an old qorshell";
    return info;
  }
  const char first = portSet[0];
  const char third = portSet.size() > 2 ? portSet[2] : '\0';
  // Compares the first and third characters as digits: "6.1" is refused and "6.2" passes. A bare
  // "6" is refused too, since the missing third character counts as NUL.
  if (first <= '5' || (first == '6' && third <= '1')) {
    info.refusal = "This QV is not compatible with the qorshell of portingset " + portSet;
    return info;
  }
  // A version sent by the server wins. Without it the port set decides: "7.2" gives 5, "7.3" gives
  // 10, "7.4" and first digits from 8 up give 15, and the accepted sets that begin with 6 give 0.
  if (keyval(data, length, "ttversion", &v, 64)) {
    info.toolsVersion = leadingNumber(v.c_str());
  } else if (first == '7') {
    info.toolsVersion = third > '3' ? 15 : third == '3' ? 10 : 5;
  } else if (first >= '8') {
    info.toolsVersion = 15;
  } else {
    info.toolsVersion = 0;
  }
  // Only the exact text "utf-t" gives 2; a missing or different value gives 1.
  info.xcsMode = (keyval(data, length, "tssmode", &v, 64) && v == "utf-t") ? 2 : 1;
  info.hasCharset = keyval(data, length, "charset", &info.charset, 40);
  if (keyval(data, length, "zerowidth", &v, 64)) {
    // Tells a width of 0 sent by the server from no width at all.
    info.hasZeroWidth = true;
    info.zeroWidth = leadingNumber(v.c_str());
  }
  keyval(data, length, "lang", &info.lang, 64);
  info.serverDate = keyval(data, length, "server_date", &v, 64) && v == "1";
  info.accepted = true;
  return info;
}

// The first letter of lang is enough, so "he" and "ar" give true. Otherwise the setting decides,
// and it must be exactly "true", the text that qvApplyConfiguration writes.
bool qvReadingOrderRightToLeft(const char* lang, const char* rightToLeft) {
  if (lang && (lang[0] == 'h' || lang[0] == 'a')) return true;
  return rightToLeft && std::strcmp(rightToLeft, "true") == 0;
}

// ---- Receive retries ------------------------------------------------------------------------

int qvMaxRetriesValue(const char* value) { return value ? leadingNumber(value) : 0; }

// The value counts only between 601 and 5999: unset, 600 or 6000 all give 1600, while 2000 gives
// 3000. The added 1000 roughly covers the tries that SocketData::recv makes before it begins to
// pause.
int qvRetryBudget(const char* value) {
  int base = 600;
  const int v = qvMaxRetriesValue(value);
  if (v < 6000 && v > base) base = v;
  return base + 1000;
}

// ---- The start-up state machine -------------------------------------------------------------

bool qvRunStartup(int state, QvStartupSettings* s, QvStartupHost& host) {
  int attempts = kQvConnectAttempts;
  bool connected = false;
  bool connectFailed = false;
  bool failed = false;
  while (attempts > 0 && !failed) {
    // The dialog's answer becomes the next state, so it can lead to the configure step, to a
    // connection or out of the loop. It is shown again before each further try.
    if (state != kQvStateConfigure && std::strcmp(s->loginDialog, "YES") == 0) {
      host.setLoginDialogOpen(true);
      state = host.runLoginDialog();
      host.setLoginDialogOpen(false);
    }
    if (state == kQvStateConfigure) {
      if (host.showProperties()) {
        host.applyConfiguration();
        // The order of the tests matters: the question is asked only for settings that are not per
        // user, the save runs only after a yes, and only a failed save is reported.
        if (!host.perUser() && host.ask(kQvStrSaveAsk) && !host.saveConfiguration())
          host.error(kQvStrSaveFailed);
      }
      // Configuring uses up no attempt. Going back to the top lets the login dialog appear if the
      // new settings ask for it.
      state = kQvStateConnect;
      continue;
    }
    // Any other state ends the loop without a try; connectFailed stays false, so no error box
    // follows.
    if (state != kQvStateConnect) break;
    if (!host.toolkitStart()) {
      host.error(kQvStrInitFailed);
      failed = true;
      break;
    }
    // Only a blank name is filled in, and serverUser is then overwritten along with it. This must
    // happen before the server arguments are built and the connection is tried.
    if (s->userName[0] == '\0') {
      const std::string user = host.windowsUserName();
      qvCopySetting(s->userName, user.c_str());
      qvCopySetting(s->serverUser, user.c_str());
    }
    host.buildServerArguments();
    if (!host.startedForAutomation()) host.showLogo();
    if (host.connectToServer()) {
      connected = true;
      // Ends the loop once the arguments have been freed below; connected, not the count, tells
      // success from failure.
      attempts = 0;
    } else {
      connectFailed = true;
      host.hideLogo();
      const int kind = host.lastFailureKind();
      host.warn(kind == 2   ? kQvStrCannotLogin
                : kind == 3 ? kQvStrCannotConnectHost
                : kind == 4 ? kQvStrCannotConnectShell
                            : kQvStrSysConfig);
      // Only a refused login with the dialog switched on earns another try, since the user can
      // then enter something else. Each other failure ends the loop at once.
      if (kind == 2 && std::strcmp(s->loginDialog, "YES") == 0)
        --attempts;
      else
        attempts = 0;
    }
    // Reached after success and failure alike, so the arguments built in each round are freed
    // before the next.
    host.freeServerArguments();
  }
  if (!connected) {
    host.cleanupSockets();
    // A cancelled login or a failed toolkit start skips this part; the sockets are cleaned up in
    // those cases too.
    if (connectFailed) {
      host.raiseMessageWindow();
      const bool window = host.hasMessageWindow();
      host.error(window ? kQvStrError : kQvStrErrorNoWindow);
      if (window) host.modalMessageLoop();
    }
  }
  // Runs on each way out of the loop, so the settings must hold whatever is needed from the
  // configuration later.
  host.releaseConfiguration();
  return connected;
}

// Uses the same builder as the real start, so quoting and switches are read by the same rules. The
// shell tag is left empty because only the automation flag is used.
bool qvCommandAsksAutomation(const char* command) {
  // A copy: the builder removes "/no_sfw" from what it reads.
  std::string copy = command ? command : "";
  std::vector<char> buffer(copy.begin(), copy.end());
  buffer.push_back('\0');
  QvServerArguments arguments;
  qvBuildServerArguments(buffer.data(), buffer.size(), "", &arguments);
  return arguments.automation;
}
