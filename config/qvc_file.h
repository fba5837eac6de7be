// The configuration file (.qvc), portable.
//
// A profile (INI) file of five sections: ApplicationServer, Remote, NLS,
// Font, Automation. The product reads and writes it only through the
// system's profile functions; QvcPlatform stands for those and the other
// system services the file operations need (qvc_platform_win32.cpp on
// Windows, an in-memory stand-in in the portable tests and the fuzz
// target). Texts in the file are in the local code page.
//
// Reading is strict where the old reader cut: a value that fills its read
// buffer makes the whole load fail, never a cut host, user, password or
// command; a failed load leaves the object at its defaults and writes
// nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qvc_rules.h"

// One key of the file: section, key, the reader's default and buffer.
struct QvcKey {
  const char* section;
  const char* key;
  const char* reader_default;
  unsigned buffer;
};
// Every key the reader and the writer touch, in the writer's order (the
// data font's keys last before the Automation section, then the keys only
// read: password64 and password).
extern const QvcKey kQvcKeys[];
extern const size_t kQvcKeyCount;
const QvcKey* qvc_key(const char* section, const char* key);

class QvcProfile {
 public:
  virtual ~QvcProfile() = default;
  enum class Read { kOk, kTooLong };
  // KEY of SECTION in FILE into OUT with a buffer of SIZE bytes, DEFAULT
  // when there is none. kTooLong when the value fills the buffer.
  virtual Read get(const std::string& file, const char* section, const char* key, const char* def,
                   unsigned size, std::string* out) = 0;
  virtual bool put(const std::string& file, const char* section, const char* key,
                   const std::string& value) = 0;
};

class QvcPlatform {
 public:
  virtual ~QvcPlatform() = default;
  virtual QvcProfile* profile() = 0;
  virtual QvcHost* host() = 0;
  // The current Windows user name in the local code page.
  virtual bool current_user(std::string* out) = 0;
  virtual int pixels_per_inch() = 0;
  virtual bool file_exists(const std::string& file) = 0;
  // Copies FROM to TO; fails when TO exists.
  virtual bool copy_new(const std::string& from, const std::string& to) = 0;
  virtual bool remove_file(const std::string& file) = 0;
  // Known configuration directories: the instances (subkeys of the user's
  // SOFTWARE\Tolm) in enumeration order and the values that name their
  // directories.
  virtual std::vector<std::string> instances() = 0;
  virtual bool storage_path(const std::string& instance, std::string* out) = 0;
  virtual bool qor_u(const std::string& instance, std::string* out) = 0;
  virtual bool common_documents(std::string* out) = 0;
  virtual bool app_data(std::string* out) = 0;
  // Whether the machine's Configuration key of INSTANCE has USE_QVC_DLL.
  virtual bool use_qvc_dll(const std::string& instance) = 0;
  // The per-file automation class: decides and (un)registers it.
  virtual bool check_client_class(QvcConfig* c, const std::string& file) = 0;
  virtual void register_client_class(QvcConfig* c, const std::string& file) = 0;
  virtual void unregister_client_class(const std::string& clsid, const std::string& class_name,
                                       const std::string& file) = 0;
};

// The directories a file may lie in to count as stored in a known place,
// with the instance each belongs to, in the order they are tried.
struct QvcKnownDir {
  std::string instance;
  std::string dir;
};
std::vector<QvcKnownDir> qvc_known_directories(QvcPlatform* p);
// The instance of a known directory that holds FILE; false when none does.
bool qvc_find_instance_of_file(QvcPlatform* p, const std::string& file, std::string* instance);
bool qvc_use_configuration_library(QvcPlatform* p, const std::string& file);

// The password forms of the file. Encode: the passwordx value for the
// stored Password, bound to the bound-user name or the current user;
// empty when there is none. Decode: the Password (encoded form) from the
// value of KEY ("passwordx", "password64" or "password"); false when it
// is empty, does not decode or belongs to another account.
std::string qvc_encode_password_for_file(const QvcConfig& c, QvcPlatform* p);
bool qvc_decode_password_from_file(const std::string& key, const std::string& value, QvcPlatform* p,
                                   std::string* encoded);

// Reads every key of FILE into C; false when a value is too long for its
// buffer (C is then unchanged).
bool qvc_read_file(QvcConfig* c, QvcPlatform* p, const std::string& file);
// Writes every key; false as soon as one write fails.
bool qvc_write_file(QvcConfig* c, QvcPlatform* p, const std::string& file);

// The file operations; each answers the success flag of the methods.
bool qvc_load(QvcConfig* c, QvcPlatform* p, QvcText name);
bool qvc_save(QvcConfig* c, QvcPlatform* p, QvcText name);
bool qvc_rename(QvcConfig* c, QvcPlatform* p, QvcText old_name, QvcText new_name);
bool qvc_delete(QvcConfig* c, QvcPlatform* p, QvcText name);
