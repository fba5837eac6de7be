// Reading any language text file stays within its buffers; a replacement
// the runtime keeps has the conversions of its default, widths and
// precisions included, so formatting with it is bounded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "al_env.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_textinf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root = [] {
    log_set_mask(0);
    unsetenv("AL_TEXT_LANG");
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz_textinf_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "lib" / "textinf");
    set_root_candidate(dir.string().c_str());
    set_qor_root(dir.string().c_str());
    altext_init();
    return dir;
  }();
  for (const char* name : {"altext0z", "fz0z"}) {
    FILE* f = std::fopen((root / "lib" / "textinf" / name).string().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  hashtext(
      "fz", 'z',
      [](const char* key, const char* text, void*) {
        if (!key || !text) std::abort();
        return 0;
      },
      nullptr);
  altext_load('z');
  static const char* const keys[] = {"AL_CANTOPEN",  "AL_UNEXEOL",   "AL_BADSETNO",   "AL_DISCARD",
                                     "AL_IDENTICAL", "AL_OVERLAP",   "AL_UNEXPEOF",   "AL_EMPTYSTR",
                                     "AL_UNKENT",    "AL_RESNOTFND", "AL_BADRESTYPE", "AL_VRCN",
                                     "AL_MAXVRC",    "AL_MAXRES"};
  for (const char* key : keys) {
    const AltextEntry* entry = altext_find(key);
    if (!entry || textinf_same_conversions(entry->default_text, *entry->text) != 1) std::abort();
  }
  // The texts the runtime formats with: bounded, whatever the file held.
  char out[256];
  std::snprintf(out, sizeof out, AL_CANTOPEN, "name", 2);
  std::snprintf(out, sizeof out, AL_UNEXEOL, 3, "file");
  std::snprintf(out, sizeof out, AL_DISCARD, "kind", "text");
  std::snprintf(out, sizeof out, AL_MAXRES, 5);
  // What this input read is let go, so that every input ends with the
  // memory it began with and the leak check stays on.
  altext_restore_defaults();
  return 0;
}
