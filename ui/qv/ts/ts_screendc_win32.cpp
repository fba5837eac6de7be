// The thread's measuring context: the one device context that fonts are
// read and text measured on, for every layer of the client.
#include "ts_screendc_win32.h"

namespace {
// Deleted when the thread ends.
class MeasuringDc {
 public:
  MeasuringDc() : dc_(CreateCompatibleDC(nullptr)) {}
  ~MeasuringDc() {
    if (dc_) DeleteDC(dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};
}  // namespace

HDC tsMeasuringDc() {
  thread_local MeasuringDc dc;
  return dc.get();
}
