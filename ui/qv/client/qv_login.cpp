// The login dialog's values.
#include "qv_login.h"

#include <cstring>

#include "tolm_crypt.h"

// Turns the start-up settings into the login dialog's user text and writes the user's entries
// back. The write-back checks all lengths before it changes a setting, then encodes the password
// and wipes the plain text on both the refused and the accepted path.
void qvWipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

std::string qvLoginUserText(const QvStartupSettings& s) {
  if (s.domain[0]) return std::string(s.domain) + "\\" + s.userName;
  return s.userName;
}

bool qvLoginWriteBack(QvStartupSettings* s, const std::string& host, const std::string& user,
                      std::string& password, std::string* problem) {
  std::string domain, name = user;
  const std::size_t slash = user.find('\\');
  // Without a backslash the domain stays empty and clears the stored one; "a\b\c" gives domain "a"
  // and name "b\c".
  if (slash != std::string::npos) {
    domain = user.substr(0, slash);
    name = user.substr(slash + 1);
  }
  const struct {
    const std::string& value;
    std::size_t room;
    const char* what;
  } fields[] = {{host, sizeof s->hostName, "host name"},
                {domain, sizeof s->domain, "domain"},
                {name, sizeof s->userName, "user name"}};
  for (const auto& f : fields) {
    // The terminator needs a place, so a text as long as the buffer is already refused.
    if (f.value.size() < f.room) continue;
    if (problem)
      *problem = std::string("The ") + f.what + " is too long (at most " +
                 std::to_string(f.room - 1) + " characters)";
    qvWipe(password);
    return false;
  }
  qvCopySetting(s->hostName, host.c_str());
  qvCopySetting(s->domain, domain.c_str());
  qvCopySetting(s->userName, name.c_str());
  qvCopySetting(s->serverUser, s->userName);

  char work[65];
  qvCopySetting(work, password.c_str());
  qvWipe(password);
  s->password[0] = '\0';
  if (const CryptMethod* m = crypt_find_method("$1C$")) {
    const int n = m->encode(work, s->password + 4, 253, m->encode_key());
    // The prefix is written only after the encoding succeeded; a negative result leaves an empty
    // password setting.
    if (n >= 0)
      std::memcpy(s->password, "$1C$", 4);
    else
      s->password[0] = '\0';
  } else {
    crypt_legacy_encode(work, s->password);
  }
  volatile char* w = work;
  for (std::size_t i = 0; i < sizeof work; ++i) w[i] = 0;
  return true;
}
