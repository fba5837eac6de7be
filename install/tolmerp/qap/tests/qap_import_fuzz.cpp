// The import's file readers and name splits over any bytes: the first
// byte picks the reader, the rest is the file or the name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qap_import.h"

using namespace qap::imp;

// Each branch states limits that must hold for any input and traps when one is broken, which the
// fuzzer records as a crash. The selector is taken modulo 9, so a first byte of 11 runs case 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view rest = all.substr(1);
  std::string out;
  int value = 0;
  switch (static_cast<unsigned char>(all[0]) % 9) {
    case 0:
      // A found directory is never empty. Its length may exceed the input's because variables are
      // replaced by /srv/qor, hence the loose factor of eight.
      if (tools_dir_from_pacc_file(rest, "/srv/qor", &out) &&
          (out.empty() || out.size() > rest.size() * 8))
        __builtin_trap();
      break;
    case 1:
      if (user_pacc(rest, &out) && out.size() > rest.size()) __builtin_trap();
      out = set_unix_user(rest, "qor");
      // A replaced line becomes "unixuser:qor" and a line feed, 13 characters, so 14 for each
      // input byte plus 14 leaves room.
      if (out.size() > rest.size() * 14 + 14) __builtin_trap();
      break;
    case 2: {
      LtsName n = split_lts_name(rest);
      if (n.lang.size() > 5 || n.vrc.size() > 12 || (!n.vrc.empty() && n.vrc.back() == '_'))
        __builtin_trap();
      break;
    }
    case 3: {
      SolutionParts p = split_solution_name(rest);
      for (const std::string& s : p.part)
        if (s.size() > 4 || s.find_first_of("_ ") != std::string::npos) __builtin_trap();
      break;
    }
    case 4: {
      int a = iex1287_state(rest), b = iex1288_state(rest);
      if ((a != 0 && a != 3 && a != -1) || (b != 0 && b != -1)) __builtin_trap();
      // Called only to see that it returns; the number itself is not checked.
      leading_decimal(rest, &value);
      if (first_line(rest, 25).size() > 25) __builtin_trap();
      break;
    }
    case 5: {
      std::string v = shell_version(rest);
      if (!v.empty() && v != "6.1" && v != "7.1") __builtin_trap();
      Release r = release_of_version(rest);
      if (r.qor_rel != "6.1" && r.qor_rel != "6.2") __builtin_trap();
      break;
    }
    case 6:
      // An accepted scan-list name never climbs out or names a root.
      if (pmc_name_ok(rest) &&
          (rest.size() > 50 || rest.find(':') != std::string_view::npos || rest[0] == '/' ||
           rest[0] == '\\' || rest == ".." || rest.substr(0, 3) == "../" ||
           rest.substr(0, 3) == "..\\"))
        __builtin_trap();
      break;
    case 7:
      if (pacc_name_ok(rest) && (rest.find_first_of("/\\:") != std::string_view::npos ||
                                 rest.find("..") != std::string_view::npos))
        __builtin_trap();
      if (help_file_vrc(rest).size() > 12) __builtin_trap();
      // Neither text may hit, even when the line starts with it: one is empty and the other has 14
      // characters, more than the 12 a VRC may have.
      if (pvrc_line_hit(rest, "") || (pvrc_line_hit(rest, "ABCDEFGHIJKLMN"))) __builtin_trap();
      // The length's parity picks the remote flag, so both ways are reached without a second
      // selector byte.
      if (tools_version_of_dir(rest, rest.size() % 2).size() > rest.size()) __builtin_trap();
      break;
    default:
      // These have no stated limit; the calls only look for crashes and bad memory access.
      tools_object_dir(rest);
      tools_companion(rest);
      tools_version(rest);
      short_user_name(rest);
      break;
  }
  return 0;
}
