// The parameter file reader, the uname parser with its rule language, the
// porting set readers of disk.info and the login output parsers over any
// bytes: the first byte picks the database type's length and a number,
// the rest is the text every reader gets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qap_asm.h"
#include "qap_dba.h"
#include "qap_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  unsigned pick = static_cast<unsigned char>(all[0]);
  std::string_view rest = all.substr(1);
  std::string_view type = rest.substr(0, pick % 5 < rest.size() ? pick % 5 : rest.size());

  std::string value;
  qap::dba::find_value(rest, type, 0, 0, 0, 0, "ERROR_CODE", &value);
  if (value.size() > 1023) __builtin_trap();
  qap::dba::count_parameters(rest, type, 1, 2);
  int32_t index = static_cast<int32_t>(pick) - 128;
  qap::dba::next_index(rest, type, 0, 0, &index);
  qap::dba::Evaluation e = qap::dba::evaluate(rest, type, 4 << (pick % 4));
  if (e.result < -2 || e.result > 0) __builtin_trap();
  std::string dir, name;
  if (qap::dba::split_path(rest, &dir, &name) &&
      (name.empty() || name == ".." || name.find_first_of("/\\") != std::string::npos))
    __builtin_trap();

  std::string system, ptype, pieces;
  int r = qap::platform::parse_uname(rest, &system, &ptype);
  if ((r != 0 && r != -200) || ptype.size() > 127) __builtin_trap();
  if (qap::platform::uname_text(rest).size() > 159) __builtin_trap();
  // The rule language: the text's first line is the rule, the rest the output.
  std::size_t lf = rest.find('\n');
  if (lf != std::string_view::npos)
    qap::platform::apply_rule(rest.substr(lf + 1), rest.substr(0, lf), &pieces);
  for (const auto& items : qap::platform::portingset_items(rest))
    if (items.empty()) __builtin_trap();
  qap::platform::switch_type(rest, std::string(type));
  std::string item;
  qap::platform::nth_platform(rest, static_cast<int>(pick % 7), type, &item);

  std::string shell = qap::asmcfg::shell_of(rest);
  qap::asmcfg::accepted_shell(shell);
  std::string group = qap::asmcfg::group_of(rest);
  if (group.size() > 8) __builtin_trap();
  return 0;
}
