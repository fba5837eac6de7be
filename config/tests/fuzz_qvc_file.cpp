// Fuzz target: the password forms of the configuration file and the read
// of a whole file through the in-memory profile, then a save and a second
// read of what was saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qvc_file.h"
#include "qvc_memprofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  QvcFakePlatform p;
  p.instance_names = {"Env1"};
  p.storage = {{"Env1", "C:\\cfg"}};
  QvcConfig c;
  QvcPolicy policy;
  policy.machine = data[0] & 1;
  qvc_construct(&c, policy, QvcPolicy{}, QvcFont{u"Tahoma", 80000, 400, false, 1});
  switch (data[0] % 4) {
    case 0:
    case 1: {
      static const char* kForms[] = {"passwordx", "password64", "password"};
      std::string encoded;
      qvc_decode_password_from_file(kForms[(data[0] >> 1) % 3], input, &p, &encoded);
      std::string plain;
      qvc_decode_password(input, 64, &plain);
      break;
    }
    default: {
      p.mem.files["C:\\cfg\\in.qvc"] = input;
      std::u16string in = u"C:\\cfg\\in.qvc", out = u"C:\\cfg\\out.qvc";
      if (qvc_load(&c, &p, &in)) {
        c.data_font_set = data[0] & 8;
        if (qvc_save(&c, &p, &out)) {
          QvcConfig again;
          qvc_construct(&again, policy, QvcPolicy{}, QvcFont{u"Tahoma", 80000, 400, false, 1});
          qvc_load(&again, &p, &out);
        }
      }
      break;
    }
  }
  return 0;
}
