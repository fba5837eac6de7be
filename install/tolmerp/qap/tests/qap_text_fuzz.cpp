// The log line builder with the filter, the host's placeholder filling,
// the scrambler and the text routines over any bytes. The input is split
// at 0x01 bytes into a message text and its arguments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "qap.h"
#include "qap_int.h"

// Feeds arbitrary bytes through the message, scrambling and text routines, with a trap wherever a
// result breaks its rule, so that the fuzzer records the input. The first part of the input serves
// as message, plain text and path; the next two serve as arguments, the first of them also as key.
// Apart from one context that is built once and kept between runs, the buffers are made anew for
// each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // Empty pieces are kept, so "a", two separators and "b" give three parts. Even empty input gives
  // one part, which makes parts[0] valid below.
  while (true) {
    std::size_t p = all.find('\x01', pos);
    parts.push_back(all.substr(pos, p == std::string::npos ? std::string::npos : p - pos));
    if (p == std::string::npos) break;
    pos = p + 1;
  }
  for (std::string& s : parts) s = s.c_str();  // as the C interface sees them
  std::vector<const char*> args;
  // These pointers borrow from parts, so they are taken after the strings were cut and parts must
  // not change afterwards.
  for (std::size_t i = 1; i < parts.size(); ++i) args.push_back(parts[i].c_str());

  static auto ctx = [] {
    auto d = std::make_unique<QapData>();
    std::memset(d.get(), 0, sizeof *d);
    QapInitInstInfo(d.get());
    qap::copy_to(d->Passwd, "pw");
    qap::copy_to(d->SuperUserPasswd, "%s");
    return d;
  }();
  std::string line = qap::fill_line(-700, parts[0], args.data(), static_cast<int>(args.size()));
  if (line.size() > qap::kLineMax || line.find('\n') != std::string::npos) __builtin_trap();
  qap::mask_secrets(line, ctx.get());
  // This holds even when the input itself spells the password.
  if (line.find("pw") != std::string::npos) __builtin_trap();

  // The host's buffer of 1024 bytes never overflows.
  char buf[1024];
  qap::copy_to(buf, parts[0]);
  const char* t1 = args.size() > 0 ? args[0] : "";
  const char* t2 = args.size() > 1 ? args[1] : "";
  QapMessageReplace(buf, t1, t2);
  if (std::strlen(buf) > 1023) __builtin_trap();

  // Scrambled text comes back; any code decodes without overrun.
  std::string plain = parts[0].substr(0, 300);
  char key[21] = "";
  // A key over 20 characters does not fit with its terminator, so the key then stays empty.
  if (args.size() > 0 && std::strlen(args[0]) <= 20) qap::copy_to(key, args[0]);
  // Scrambled text takes up to three characters for each plain one: 300 characters need 901 bytes
  // with the terminator.
  std::vector<char> code(plain.size() * 3 + 1), back(plain.size() + 1);
  char key2[21];
  // The copy is made before QapEncrypt receives the writable key. Decryption uses the copy, or,
  // when no key was given, the array as QapEncrypt left it.
  std::memcpy(key2, key, sizeof key);
  if (QapEncrypt(plain.c_str(), key, code.data()) == 1) {
    if (QapDecrypt(code.data(), key2[0] ? key2 : key, back.data()) != 1 ||
        plain != back.data())
      __builtin_trap();
  }
  std::vector<char> any(plain.size() / 3 + 2);
  QapDecrypt(plain.c_str(), key, any.data());

  std::string work = parts[0].substr(0, 200);
  std::vector<char> text(work.size() + 1 + 400);
  std::memcpy(text.data(), work.c_str(), work.size() + 1);
  ReplaceString(text.data(), t1, t2 && std::strlen(t2) < 400 ? t2 : "");
  std::vector<char> out(work.size() + 1);
  QapRemoveBetween(work.c_str(), out.data(), '(', ')');
  char small[7];
  QapMBstrcpy(small, work.c_str(), sizeof small);
  qap::trim_blanks(text.data());
  char padded[13];
  // No size is passed, so 13 bytes must suffice for input of up to 200 characters.
  qap::pad_with_underscores(work.c_str(), padded);
  char** list = nullptr;
  int n = qap::split_comma_list(work.c_str(), &list);
  qap::free_parts(list, list ? n : 0);
  char *a, *b, *c;
  qap::split_underscore_parts(work.c_str(), &a, &b, &c);
  char* three[] = {a, b, c};
  // The caller owns the three parts and releases each one.
  for (char* p : three) mal_free(p, "fuzz");
  std::string path = work.substr(0, 499);
  char dir[500], last[500];
  // The parity of the input size picks the flag, so both settings get exercised.
  qap::split_path_last(path.data(), size % 2 == 0, dir, last);
  qap::clear_secrets();
  return 0;
}
