// The text-mode converters against a whole-text reference under random
// read splits, and the quoter and command builders against the test's word
// splitter: the words come back as given. The input is the text; its first
// bytes also choose the read sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "posix_words.h"
#include "qap_cmd.h"

namespace {

// Each CR LF pair becomes LF, read left to right over the whole text.
std::string ref_upload(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    out += in[i];
  }
  return out;
}

// A CR before every LF that has none.
std::string ref_download(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
    out += in[i];
  }
  return out;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // Read sizes from the bytes themselves (0 to 7), so that every boundary
  // the engine could choose is tried, empty reads among them.
  std::vector<std::size_t> splits;
  for (std::size_t pos = 0, k = 0; pos < text.size(); ++k) {
    std::size_t n = static_cast<unsigned char>(text[k % text.size()]) % 8;
    if (n > text.size() - pos) n = text.size() - pos;
    splits.push_back(n);
    pos += n;
    if (splits.size() > 4 * text.size() + 8) {  // too many empty reads
      splits.push_back(text.size() - pos);
      break;
    }
  }

  qap::cmd::CrLfToLf up;
  qap::cmd::LfToCrLf down;
  std::string got_up, got_down;
  std::size_t pos = 0;
  for (std::size_t n : splits) {
    std::vector<char> a(n + 1), b(2 * n + 1);
    std::size_t m = up.convert(text.data() + pos, n, a.data());
    check(m <= n + 1);
    got_up.append(a.data(), m);
    m = down.convert(text.data() + pos, n, b.data());
    check(m <= 2 * n);
    got_down.append(b.data(), m);
    pos += n;
  }
  char last[1];
  got_up.append(last, up.finish(last));
  check(got_up == ref_upload(text));
  check(got_down == ref_download(text));

  // The text split at 0x01 into names: each command's words come back.
  std::vector<std::string> names(1);
  for (char c : text) {
    if (c == '\x01')
      names.emplace_back();
    else
      names.back() += c;
  }
  const std::string& a = names[0];
  const std::string& b = names.size() > 1 ? names[1] : names[0];
  auto words = qap_test::posix_words(qap::cmd::shell_quote(a));
  check(words && *words == std::vector<std::string>{a});
  std::string pa = qap::cmd::remote_path("/d", a), pb = qap::cmd::remote_path("/d", b);
  words = qap_test::posix_words(qap::cmd::mv("/d", a, b));
  check(words && *words == std::vector<std::string>{"mv", "--", pa, pb});
  words = qap_test::posix_words(qap::cmd::ls_d("/d", a));
  check(words && *words == std::vector<std::string>{"ls", "-d", "--", pa});
  words = qap_test::posix_words(qap::cmd::mkdir_chmod(a, 0775));
  std::string p = qap::cmd::remote_path(a, "");
  check(words && *words == std::vector<std::string>{"mkdir", "-p", "--", p, ";", "chmod", "775", "--", p});
  if (auto r = qap::cmd::rm_r(a)) {
    check(!qap::cmd::unsafe_to_remove(p));
    words = qap_test::posix_words(*r);
    check(words && *words == std::vector<std::string>{"rm", "-r", "--", p});
  } else {
    check(qap::cmd::unsafe_to_remove(p));
  }

  // A URL never holds a byte that would end or change its path.
  std::string url = qap::cmd::transfer_url(true, "h", a, b);
  for (std::size_t i = 9; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    check(c > ' ' && c < 127 && c != '?' && c != '#' && c != ';');
  }
  return 0;
}
