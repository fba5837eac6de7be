// The exports of Mbxlate.dll: plain C functions over the library's code,
// named by mbxlate.def. No C++ exception leaves the library: nothing the
// functions call throws (the lazily built tables allocate without throwing).
#include "mbxlate_api.h"

extern "C" {
#define MBX_EXPORT(ret, name, params, args) \
  ret name params { return mbxlate::name args; }
MBXLATE_FUNCTIONS(MBX_EXPORT)
#undef MBX_EXPORT
}
