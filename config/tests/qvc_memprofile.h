// Test stand-ins for the configuration file's platform: a profile held in
// memory (parsed from and written back to INI text as the system's profile
// functions read it) and a platform whose answers a test sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qvc_file.h"

// Single-byte local code page: characters up to U+00FF are bytes.
class QvcLatin1Host : public QvcHost {
 public:
  bool to_local(std::u16string_view text, std::string* out) override;
  std::u16string from_local(std::string_view text) override;
};

class QvcMemProfile : public QvcProfile {
 public:
  // The files, by name: their INI text.
  std::map<std::string, std::string> files;
  int puts = 0;
  int fail_put_after = -1;  // the put that fails (0 the first), -1 none

  Read get(const std::string& file, const char* section, const char* key, const char* def,
           unsigned size, std::string* out) override;
  bool put(const std::string& file, const char* section, const char* key,
           const std::string& value) override;
  // The value as stored (no buffer), or null when missing.
  const std::string* find(const std::string& file, const char* section, const char* key);
};

class QvcFakePlatform : public QvcPlatform {
 public:
  QvcMemProfile mem;
  QvcLatin1Host latin1;
  std::string user = "joe";
  bool has_user = true;
  int ppi = 96;
  std::vector<std::string> instance_names;
  std::map<std::string, std::string> storage, qor_u_values;
  std::string docs, appdata;
  std::map<std::string, bool> use_dll;
  bool check_answer = false;
  std::vector<std::string> unregistered;

  QvcProfile* profile() override { return &mem; }
  QvcHost* host() override { return &latin1; }
  bool current_user(std::string* out) override {
    *out = user;
    return has_user;
  }
  int pixels_per_inch() override { return ppi; }
  bool file_exists(const std::string& f) override { return mem.files.count(f) != 0; }
  bool copy_new(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& f) override { return mem.files.erase(f) != 0; }
  std::vector<std::string> instances() override { return instance_names; }
  bool storage_path(const std::string& i, std::string* out) override;
  bool qor_u(const std::string& i, std::string* out) override;
  bool common_documents(std::string* out) override {
    *out = docs;
    return !docs.empty();
  }
  bool app_data(std::string* out) override {
    *out = appdata;
    return !appdata.empty();
  }
  bool use_qvc_dll(const std::string& i) override { return use_dll[i]; }
  bool check_client_class(QvcConfig*, const std::string&) override { return check_answer; }
  void register_client_class(QvcConfig*, const std::string&) override {}
  void unregister_client_class(const std::string& clsid, const std::string& name,
                               const std::string&) override {
    unregistered.push_back(name + " " + clsid);
  }
};
