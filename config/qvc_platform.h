// The configuration file's platform on Windows: the system's profile
// functions, the user name, the screen's resolution, files, and the
// registry values that name the known configuration directories.
#pragma once

#include "qvc_file.h"

// Texts of the thread's local code page; a character it cannot hold makes
// the conversion fail rather than turn into another character.
class QvcWin32Host : public QvcHost {
 public:
  bool to_local(std::u16string_view text, std::string* out) override;
  std::u16string from_local(std::string_view text) override;
};

class QvcWin32Platform : public QvcPlatform {
 public:
  QvcProfile* profile() override;
  QvcHost* host() override { return &host_; }
  bool current_user(std::string* out) override;
  int pixels_per_inch() override;
  bool file_exists(const std::string& file) override;
  bool copy_new(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& file) override;
  std::vector<std::string> instances() override;
  bool storage_path(const std::string& instance, std::string* out) override;
  bool qor_u(const std::string& instance, std::string* out) override;
  bool common_documents(std::string* out) override;
  bool app_data(std::string* out) override;
  bool use_qvc_dll(const std::string& instance) override;
  // No per-file class here: the COM object's platform names its own steps.
  bool check_client_class(QvcConfig*, const std::string&) override { return false; }
  void register_client_class(QvcConfig*, const std::string&) override {}
  void unregister_client_class(const std::string&, const std::string&,
                               const std::string&) override {}

 private:
  QvcWin32Host host_;
};

// One platform for the process (the file functions keep no state).
QvcPlatform* qvc_system_platform();
