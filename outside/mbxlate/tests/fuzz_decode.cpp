// Fuzz target over one decoder of the converter library (chosen when it is
// built: FUZZ_UTF8, FUZZ_UTF16, FUZZ_UTF16BYTES, FUZZ_NATIVE, FUZZ_XCS).
// The first input byte picks the capacity, the character limit and, where
// it matters, the mode and converter; the rest is the text. The output
// buffer is exactly as large as the capacity, so AddressSanitizer catches
// every write past it, and the counts must stay within what was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mbxlate_api.h"

namespace {

int unicode_on() { return 1; }

const char* const kConverters[] = {"CP1252", "CP932", "CP936", "CP950", "ISO88598", "UTF8"};

template <class In, class Out>
void run(int (*f)(const In*, Out*, MbxlateControl*), const uint8_t* data, size_t size, int capacity,
         int limit, unsigned flags) {
  std::vector<In> in(size / sizeof(In));
  if (!in.empty()) std::memcpy(in.data(), data, in.size() * sizeof(In));
  std::vector<Out> out(static_cast<size_t>(capacity));
  MbxlateControl ctl = {static_cast<int>(in.size()), limit, capacity, flags, 0, 0};
  int result = f(in.data(), out.data(), &ctl);
  if (result < -3 || ctl.capacity < 0 || ctl.capacity > capacity || ctl.consumed < 0 ||
      ctl.consumed > static_cast<int>(in.size()) || ctl.converted > ctl.consumed ||
      (limit >= 0 && ctl.converted > limit) || (result >= 0 && result != ctl.capacity))
    std::abort();
}

// Converts the whole text with F into a string; false when it fails.
template <class In, class Out>
bool whole(int (*f)(const In*, Out*, MbxlateControl*), const In* in, int n,
           std::basic_string<Out>* out, unsigned flags) {
  out->assign(static_cast<size_t>(n) * 4 + 4, Out{});
  MbxlateControl ctl = {n, -1, static_cast<int>(out->size()), flags, 0, 0};
  int result = f(in, out->data(), &ctl);
  out->resize(static_cast<size_t>(ctl.capacity));
  return result >= 0;
}

// The direct conversion and the one through UTF-16 must agree whenever both
// succeed: the direct one has loops of its own for the busiest characters.
// The UTF-16 leg ends at no NUL: a NUL there is a character of the text (the
// C0 80 of modified UTF-8), the input's own NUL has ended the first leg.
[[maybe_unused]] void compare_paths(const uint8_t* data, size_t size, bool from_xcs,
                                    unsigned flags) {
  const char* text = reinterpret_cast<const char*>(data);
  const int n = static_cast<int>(size);
  const unsigned leg_flags = flags & ~static_cast<unsigned>(MBXLATE_STOP_AT_NUL);
  std::string direct, indirect;
  std::u16string utf16;
  bool ok;
  if (from_xcs)
    ok = whole(mbxlate::MbxlateXcsToUtf8, text, n, &direct, flags) &&
         whole(mbxlate::MbxlateXcsToUtf16, text, n, &utf16, flags) &&
         whole(mbxlate::MbxlateUtf16ToUtf8, utf16.data(), static_cast<int>(utf16.size()), &indirect,
               leg_flags);
  else
    ok = whole(mbxlate::MbxlateUtf8ToXcs, text, n, &direct, flags) &&
         whole(mbxlate::MbxlateUtf8ToUtf16, text, n, &utf16, flags) &&
         whole(mbxlate::MbxlateUtf16ToXcs, utf16.data(), static_cast<int>(utf16.size()), &indirect,
               leg_flags);
  if (ok && direct != indirect) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  const int capacity = (pick & 0x0F) * 7;
  const int limit = (pick & 0x10) != 0 ? (pick >> 5) : -1;
  const unsigned flags = (pick & 0x80) != 0 ? MBXLATE_STOP_AT_NUL | MBXLATE_MODIFIED_UTF8 : 0;
  mbxlate::XcsSetUtftModeHandler((pick & 0x20) != 0 ? unicode_on : nullptr);
  mbxlate::XcsSetCurrentConverterIndex(mbxlate::XcsFindConverter(
      kConverters[(pick >> 2) % (sizeof kConverters / sizeof *kConverters)]));
  ++data;
  --size;
#if defined(FUZZ_UTF8)
  run(mbxlate::MbxlateUtf8ToXcs, data, size, capacity, limit, flags);
  run(mbxlate::MbxlateUtf8ToUtf16, data, size, capacity, limit, flags);
  compare_paths(data, size, false, flags);
#elif defined(FUZZ_UTF16)
  run(mbxlate::MbxlateUtf16ToXcs, data, size, capacity, limit, flags);
  run(mbxlate::MbxlateUtf16ToUtf8, data, size, capacity, limit, flags);
#elif defined(FUZZ_UTF16BYTES)
  run(mbxlate::MbxlateUtf16BytesToXcs, data, size, capacity, limit, flags);
  run(mbxlate::MbxlateUtf16BytesToNative, data, size, capacity, limit, flags);
#elif defined(FUZZ_NATIVE)
  run(mbxlate::MbxlateNativeToXcs, data, size, capacity, limit, flags);
  run(mbxlate::MbxlateNativeToUtf16, data, size, capacity, limit, flags);
  std::vector<char> text(data, data + size);
  if (!text.empty() && mbxlate::XcsCleanNative(text.data(), static_cast<int>(text.size())) < 0)
    std::abort();
#elif defined(FUZZ_XCS)
  run(mbxlate::MbxlateXcsToUtf8, data, size, capacity, limit, flags);
  run(mbxlate::MbxlateXcsToNative, data, size, capacity, limit, flags);
  run(mbxlate::MbxlateXcsToUtf16Bytes, data, size, capacity, limit, flags);
  compare_paths(data, size, true, flags);
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  XcsIterator it;
  mbxlate::XcsIteratorXcsToUtf16_Initialize(&it, text.data(), static_cast<int>(size));
  for (size_t steps = 0; mbxlate::XcsIteratorXcsToUtf16_HasNext(&it); ++steps)
    if (steps > 2 * size + 2 || mbxlate::XcsIteratorXcsToUtf16_SkipCurrent(&it) != 1) std::abort();
#endif
  return 0;
}
