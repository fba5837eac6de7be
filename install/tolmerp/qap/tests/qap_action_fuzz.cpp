// The readers of the server actions' files and the info file over any
// bytes: the first byte picks the reader, the rest is a file's contents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "qap.h"
#include "qap_action.h"
#include "qap_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view rest = all.substr(1);
  switch (static_cast<unsigned char>(all[0]) % 5) {
    case 0: {
      qap::action::ErrReader r([](const std::string& t) {
        if (t.size() > qap::action::kLineMax) __builtin_trap();
      });
      qap::action::read_err(rest, &r);
      if (r.text().size() > qap::action::kLineMax) __builtin_trap();
      if (r.have_number() && r.number() == 0) __builtin_trap();
      break;
    }
    case 1: {
      std::string p = qap::action::build_prefix(rest, "/q");
      if (p.find("${QOR}") != std::string::npos) __builtin_trap();
      // The cap holds for the prefix as it goes on the command line, a long
      // base path replacing every "${QOR}".
      if (qap::action::build_prefix(rest, "${QOR}").size() >= qap::action::kPrefixCap ||
          qap::action::build_prefix(rest, std::string(300, 'q')).size() >= qap::action::kPrefixCap)
        __builtin_trap();
      break;
    }
    case 2: {
      for (const std::string& e : qap::action::portingset_entries(rest)) {
        if (e.size() > qap::action::kLineMax || e.find('\n') != std::string::npos) __builtin_trap();
        std::string a, t;
        qap::action::split_entry(e, &a, &t);
      }
      qap::action::applfiles_entries(rest);
      std::string name;
      qap::action::global_archive_name(rest, &name);
      break;
    }
    case 3: {
      std::string a, b;
      qap::action::parse_pacc_line(rest, &a, &b);
      if (a.size() > 8 || b.size() > 30) __builtin_trap();
      qap::action::parse_comppacc_line(rest, &a, &b);
      break;
    }
    default: {
      static QapData ctx;
      std::memset(&ctx, 0, sizeof ctx);
      QapInitInstInfo(&ctx);
      qap::info::read(rest, &ctx);
      // Every text field stays terminated within its capacity.
      if (ctx.QorPath[sizeof ctx.QorPath - 1] || ctx.QorRel[sizeof ctx.QorRel - 1] ||
          ctx.ASMLogin.QorPath[sizeof ctx.ASMLogin.QorPath - 1])
        __builtin_trap();
      std::string text = qap::info::write(ctx, rest.substr(0, 64));
      QapData again;
      std::memset(&again, 0, sizeof again);
      QapInitInstInfo(&again);
      qap::info::read(text, &again);
      if (std::strncmp(again.QorPath, ctx.QorPath, sizeof ctx.QorPath) != 0 &&
          std::strchr(ctx.QorPath, '\r') == nullptr && std::strchr(ctx.QorPath, '\n') == nullptr)
        __builtin_trap();
      break;
    }
  }
  return 0;
}
