// The file object in the native build: no file system calls and no
// dialogs; every open fails as not supported.
#include "ts_appobj.h"
#include "ts_classes_objects.h"

namespace {

constexpr unsigned long kNotSupported = 50;

class NoFile : public TsRawFile {
 public:
  unsigned long open(const std::u16string&, const TsOpenParams&) override { return kNotSupported; }
  bool isOpen() const override { return false; }
  unsigned long close() override { return 0; }
  unsigned long read(void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return kNotSupported;
  }
  unsigned long write(const void*, std::size_t) override { return kNotSupported; }
  unsigned long seek(std::int64_t, int, std::uint64_t* at) override {
    *at = 0;
    return kNotSupported;
  }
  unsigned long length(std::uint64_t* n) override {
    *n = 0;
    return kNotSupported;
  }
};

}  // namespace

std::unique_ptr<TsRawFile> tsSystemRawFile() { return std::make_unique<NoFile>(); }
unsigned long tsMakeDirectory(const std::u16string&) { return kNotSupported; }
unsigned long tsRemoveDirectory(const std::u16string&) { return kNotSupported; }
unsigned long tsDeleteFile(const std::u16string&) { return kNotSupported; }
unsigned long tsSetCloseAttributes(const std::u16string&, bool, bool) { return kNotSupported; }

Boolean TsFileObjectRec::showDirectoryDialog() {
  reason = 7;
  return 0;
}
Boolean TsFileObjectRec::showFileDialog() {
  reason = 7;
  return 0;
}
