// Helpers of the converter library's tests: the text mode and converter of
// one test, and conversions into std::string.
#pragma once

#include <cstring>
#include <string>

#include "mbxlate_api.h"

namespace mbxtest {

inline int unicode_mode_on() { return 1; }

// Sets the text mode and the current converter for one scope.
class Mode {
 public:
  Mode(bool unicode, const char* converter = "ISO88591") {
    previous_handler_ = mbxlate::XcsSetUtftModeHandler(unicode ? unicode_mode_on : nullptr);
    previous_converter_ =
        mbxlate::XcsSetCurrentConverterIndex(mbxlate::XcsFindConverter(converter));
  }
  ~Mode() {
    mbxlate::XcsSetUtftModeHandler(previous_handler_);
    mbxlate::XcsSetCurrentConverterIndex(previous_converter_);
  }

 private:
  XcsUtftModeHandler previous_handler_;
  int previous_converter_;
};

// A conversion's outcome: result, output and the control record after it.
struct Outcome {
  int result;
  std::string out;  // the produced units as bytes
  MbxlateControl ctl;
};

template <class In, class Out>
Outcome convert(int (*f)(const In*, Out*, MbxlateControl*), const std::basic_string<In>& in,
                int capacity = 256, int limit = -1, unsigned flags = 0) {
  Outcome o{};
  Out buffer[300];
  std::memset(buffer, 0x55, sizeof buffer);
  o.ctl = {static_cast<int>(in.size()), limit, capacity, flags, 0, 0};
  o.result = f(in.data(), buffer, &o.ctl);
  if (o.ctl.capacity >= 0 && o.ctl.capacity <= 256)
    o.out.assign(reinterpret_cast<const char*>(buffer), o.ctl.capacity * sizeof(Out));
  return o;
}

inline std::string bytes(std::initializer_list<unsigned> list) {
  std::string s;
  for (unsigned b : list) s += static_cast<char>(b);
  return s;
}

}  // namespace mbxtest
