// The readers of the media and info files over any bytes: the first byte
// picks the reader, the rest is the file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "qap.h"
#include "qap_instinfo.h"
#include "qap_int.h"
#include "qap_vrc.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

// A trap, unlike assert, stays active in builds with NDEBUG, and the fuzzer reports it as a crash
// with the input that led to it.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The install description reader and the preparation steps over the
// bytes as install.info, or as an update image when the first byte is odd.
void install_info(std::string_view file, bool update, QapData* ctx) {
  std::string text(file);
  // Gives 1 with the bytes, or 0 for a file the media lacks. Without update only install.info is
  // there; with it install.info is missing and any other name yields the bytes.
  qap::instinfo::Media media = [&](const std::string& rel, std::string* contents) {
    bool base = rel == "install.info";
    if (base == update) {
      if (update && rel.rfind("update/install.", 0) == 0) {
        *contents = text;
        return 1;
      }
      return 0;
    }
    *contents = text;
    return 1;
  };
  for (const char* key : {"*pacc", "*comp", "*img_locale", "line.", "*demotbls"}) {
    std::string v, v2;
    int r = qap::instinfo::read_value(media, 1, key, 40, &v, 31, &v2, ctx);
    check(r == 0 || r == 1 || r == -1);
    // The sizes passed count the terminating NUL, so 40 and 31 leave at most 39 and 30 characters.
    check(v.size() <= 39 && v2.size() <= 30);
  }
  // The selection comes from the input too, so the filter below meets arbitrary choices.
  qap::copy_to(ctx->PaccSel, text.substr(0, 50));
  qap::instinfo::Lines lines;
  // Refusing arbitrary bytes is a valid outcome; the steps below need loaded lines.
  if (qap::instinfo::load(media, true, update, &lines, ctx) != 0) return;
  qap::instinfo::clean_descriptions(&lines);
  // After the cleaning, columns 13 to 42 of a longer company line hold no underscore. A line with
  // none from 13 on passes too, as npos is larger than 43.
  for (const std::string& l : lines)
    if (l.rfind("*comp____:", 0) == 0 && l.size() > 42) check(l.find('_', 13) >= 43);
  qap::instinfo::filter(&lines, ctx);
  std::string pacc = qap::instinfo::fix_company_lines(&lines, "M", ctx);
  check(pacc.size() == 8);
  std::string out = qap::instinfo::server_text(lines, pacc, ctx);
  // A NUL in the output is accepted only when the input brought one.
  check(out.find('\0') == std::string::npos || text.find('\0') != std::string::npos);
}

// Splits at the first "=", so a value may hold more of them, and skips lines without one. Each
// pair goes to all three readers, so each also meets keys meant for the others.
void read_lists(std::string_view file, QapData* ctx) {
  qap::for_each_line(file, 1023, [&](std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    qap::vrc::read_vrcs(line.substr(0, eq), line.substr(eq + 1), ctx);
    qap::vrc::read_mvx_comps(line.substr(0, eq), line.substr(eq + 1), ctx);
    qap::vrc::read_demo_comps(line.substr(0, eq), line.substr(eq + 1), ctx);
    return true;
  });
}

void info_lists(std::string_view file, QapData* ctx) {
  read_lists(file, ctx);
  check(QapGetNumPMCKeys() <= 6);
  // What is written reads back, and its entry lines are lines of the table.
  std::string once;
  qap::vrc::write_vrcs(&once);
  qap::vrc::write_mvx_comps(&once);
  qap::vrc::write_demo_comps(&once);
  // The lists are emptied before the second read, so the count checked after it comes from the
  // written text alone.
  QapFreeVRCs(ctx);
  QapFreeMvxComps(ctx);
  QapFreeDemoComps(ctx);
  read_lists(once, ctx);
  check(QapGetNumPMCKeys() <= 6);
}

void header(std::string_view text, QapData* ctx) {
  XmlContext* c = CreateContext();
  if (!c) return;
  char error[XML_PARSE_ERROR_MAX] = "";
  XmlNode* nodes =
      xmlParseBufferConv(text.data(), static_cast<int>(text.size()), error, c, nullptr);
  // The emptiness test guards back(), which is undefined on an empty list.
  if (nodes && qap::vrc::fill_header(nodes, "V", "B", "K", ctx) == 0 &&
      !qap::vrc::headers().empty()) {
    const qap::vrc::Header& h = qap::vrc::headers().back();
    check(h.version.size() <= 2 && h.packcomb.size() <= 8 && h.solution.size() <= 1023);
    // The indexed bytes are where the terminator of a completely filled field must be.
    for (const QapPackage& p : h.packages)
      check(!p.name[2] && !p.description[30] && !p.superbasevrc[12]);
  }
  // The nodes are deleted through their context, so they go before it.
  if (nodes) xmlDeleteList(nodes, c);
  DeleteContext(c);
}

void embedded(std::string_view file) {
  std::size_t at = 0, written = 0;
  std::string out;
  bool read_error = false;
  int r = qap::vrc::extract_header(
      [&](char* buf, long size) -> long {
        // The minimum keeps the position within the file; at its end n is 0, which tells the
        // reader there is no more.
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), file.size() - at);
        std::memcpy(buf, file.data() + at, n);
        at += n;
        return static_cast<long>(n);
      },
      [&](const char* buf, std::size_t n) {
        out.append(buf, n);
        return true;
      },
      &written, &read_error);
  check(r == 0 || r == -1);
  // The reported count must match the bytes handed to the writer, and an extracted part cannot be
  // longer than its source.
  check(out.size() == written && written <= file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view rest = all.substr(1);
  auto ctx = std::make_unique<QapData>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  QapInitInstInfo(ctx.get());
  qap::copy_to(ctx->User, "inst");
  ctx->OSType = 5;
  // The remainder picks the reader: byte 8 gives 1, the update image, and byte 6 gives the
  // default.
  switch (static_cast<unsigned char>(all[0]) % 7) {
    case 0:
      install_info(rest, false, ctx.get());
      break;
    case 1:
      install_info(rest, true, ctx.get());
      break;
    case 2:
      info_lists(rest, ctx.get());
      break;
    case 3:
      header(rest, ctx.get());
      break;
    case 4:
      embedded(rest);
      break;
    case 5: {
      QapInstallableUnit rec;
      // Zeroed first, so the checks on the last bytes see a terminator unless the reader wrote
      // there, and path must still be empty afterwards.
      std::memset(&rec, 0, sizeof rec);
      qap::vrc::read_installable_unit(rest, &rec, ctx.get());
      check(!rec.key[49] && !rec.name[79] && !rec.version[14] && !rec.path[0]);
      break;
    }
    default:
      qap::vrc::finish_ok(rest);
      break;
  }
  // The cases break instead of returning, so the context's contents are released after every input
  // that got one.
  QapFreeQapData(ctx.get());
  return 0;
}
