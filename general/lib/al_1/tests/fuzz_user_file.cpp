// The parsers of the user environment on any input: a user file through the
// runtime's rows and their conversion functions (compauth, termauth,
// exec_perms, the version paths, utc40), lib/data_langs, and lib/datecurr
// with lookups of keys taken from the input. The first byte picks the
// parser; nothing may read or write outside its buffers, and the derived
// values stay in their ranges.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "al_log.h"
#include "al_resource.h"
#include "al_user.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    log_set_mask(0);  // the reports go nowhere
    res_set_program_name("fuzz");
    res_register_table(g_runtime_resources);
    res_register_table(g_user_resources);
    return (std::filesystem::temp_directory_path() /
            ("fuzz_user_file_" + std::to_string(getpid()) + ".txt"))
        .string();
  }();
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: {
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return 0;
      std::fwrite(text, 1, length, f);
      std::fclose(f);
      res_load_file(("@" + path).c_str(), nullptr, 0, 0);
      if (al_exec_perms() < 0 || al_exec_perms() > 15) std::abort();
      int term = al_termauth();
      if (term != 0 && term != 1) std::abort();
      for (int c = -1; c <= 1000; c += 37) al_company_allowed(c);
      if (al_vrc_path_count() > al_vrc_path_capacity()) std::abort();
      if (al_date_width() != 4 && al_date_width() != 5) std::abort();
      al_check_high_ascii_strict_mode();
      break;
    }
    case 1: {
      AlDataLangError error{};
      al_data_langs_reset();
      if (al_parse_data_langs(text, length, &error) == 0) {
        if (data_lang_count() < 1 || data_lang_total() > AL_DATALANG_MAX) std::abort();
        int index = 0;
        char code[6], status;
        while (data_lang_next(&index, code, &status) == 1)
          if (data_lang_index(code) != index - 1) std::abort();
      } else if (!error.fatal || !error.text[0]) {
        std::abort();
      }
      break;
    }
    default: {
      if (al_datecurr_set_text(text, length) != 0) return 0;
      // Keys from the input's own fields.
      std::string keys(text, length);
      char out[AL_FORMAT_FIELD_MAX];
      for (size_t p = 0, n = 0; p < keys.size() && n < 16; ++n) {
        size_t bar = keys.find('|', p);
        std::string key = keys.substr(p, bar == std::string::npos ? std::string::npos : bar - p);
        for (int type : {1, 3, 5, 7, 9, 2})
          for (int entry = -1; entry < 4; ++entry) {
            get_format_entry(type, entry, key.c_str(), out);
            if (strnlen(out, sizeof out) == sizeof out) std::abort();
          }
        if (bar == std::string::npos) break;
        p = bar + 1;
      }
      char code[AL_FORMAT_FIELD_MAX];
      get_currency_format(1, 0, nullptr, code, out);
      al_force_point(out);
      al_datecurr_reset();
      break;
    }
  }
  return 0;
}
