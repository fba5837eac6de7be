// The POSIX platform under qap, for the portable tests and fuzz targets.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "qap_int.h"
#include "qap_sys.h"

namespace qap::sys {

std::string log_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%m/%d/%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  return format_stamp(date, time, static_cast<int>(tm.tm_gmtoff / 60));
}

std::string file_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%d%H%M%S", &tm);
  return out;
}

std::string user_lower() {
  const passwd* pw = getpwuid(getuid());
  std::string name = pw && pw->pw_name ? pw->pw_name : "";
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return name;
}

bool computer_name(std::string* name, unsigned long* error) {
  char buf[256] = "";
  if (gethostname(buf, sizeof buf - 1) != 0) {
    *error = static_cast<unsigned long>(errno);
    return false;
  }
  *name = buf;
  return true;
}

// English (United States) unless QAP_TEST_LANGID names another id, so
// that the portable tests can choose the user's language.
unsigned user_lang_id() {
  const char* v = std::getenv("QAP_TEST_LANGID");
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 16)) : 0x0409;
}

std::string last_error_text() { return std::strerror(errno); }

bool temp_dir(std::string* dir) {
  const char* v = std::getenv("TMP");
  if (!v || !*v) v = std::getenv("TEMP");
  if (!v || !*v) return false;
  *dir = v;
  if (dir->back() != '/') *dir += '/';
  return true;
}

bool is_lead_byte(unsigned char) { return false; }

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int make_dir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  struct stat st{};
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : -1;
}

int create_new(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? 1 : -1;
  close(fd);
  return 0;
}

bool remove_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool set_env(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

bool get_env(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  *value = v;
  return true;
}

void report_error_event(const std::string&) {}

void abort_reset(bool) {}

}  // namespace qap::sys
