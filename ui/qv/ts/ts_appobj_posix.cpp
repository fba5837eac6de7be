// The application objects' platform needs in the native build: the
// runtime's values for path references and help engines that show
// nothing (the native build has no help engine).
#include <string>

#include "al_envpath.h"
#include "ts_appobj.h"

namespace {

std::u16string fromAscii(const char* text) {
  std::u16string out;
  for (; text && *text; ++text) out += char16_t(static_cast<unsigned char>(*text));
  return out;
}

int noWinHelp(void*, const char16_t*, std::uint32_t, std::uintptr_t) { return 0; }
void* noHtmlHelp(void*, const char16_t*, std::uint32_t, std::uintptr_t) { return nullptr; }
const TsHelpEngineCalls kNoCalls = {noWinHelp, noHtmlHelp};

}  // namespace

TsPathLookup tsRuntimePathLookup() {
  TsPathLookup l;
  l.root = [] { return fromAscii(get_qor_root(0)); };
  l.temporary = [] { return fromAscii(get_qor_tmp_dir()); };
  l.desktop = [] { return std::u16string(); };
  l.environment = [](std::u16string_view name) {
    std::string key;
    for (char16_t c : name) key += c < 0x80 ? char(c) : '?';
    return fromAscii(al_getenv(key.c_str()));
  };
  return l;
}

const TsHelpEngineCalls* tsSystemHelpEngineCalls() { return &kNoCalls; }
