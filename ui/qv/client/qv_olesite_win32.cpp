// The embedded-object part's item: creation by class, from native bytes
// and from a file, the extent in HIMETRIC on the display's device context,
// verbs, host names, data through the client item, drawing, and the
// object's notifications handed to the part.
#include "qv_olesite_win32.h"

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

#include "qv_oleitem_win32.h"
#include "ts_olesite.h"
#include "ts_views.h"
#include "ts_widget.h"

namespace {

// Pixels to HIMETRIC by the pixels per inch of the display device.
SIZEL himetricOnDisplay(int width, int height) {
  int dx = 96, dy = 96;
  if (HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr)) {
    dx = GetDeviceCaps(dc, LOGPIXELSX);
    dy = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
  }
  SIZEL s;
  s.cx = MulDiv(width, 2540, dx > 0 ? dx : 96);
  s.cy = MulDiv(height, 2540, dy > 0 ? dy : 96);
  return s;
}

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

class Item : public TsOleSiteItem, public QvOleSitePart {
 public:
  explicit Item(TsOleSiteGPartRec* part) : part_(part), item_(this) {}
  ~Item() override {
    item_.setPart(nullptr);
    item_.release();
  }

  bool createFromProgId(const char* programId) override {
    const int n = MultiByteToWideChar(CP_ACP, 0, programId, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<wchar_t> id(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, programId, -1, id.data(), n);
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(id.data(), &clsid))) return false;
    return SUCCEEDED(item_.createNew(clsid));
  }
  bool createFromData(const void* bytes, std::size_t length) override {
    return SUCCEEDED(item_.LoadNative(bytes, length));
  }
  bool createFromFile(const std::u16string& fileName) override {
    return SUCCEEDED(item_.createFromFile(wide(fileName).c_str()));
  }
  void run() override { item_.run(); }
  void setExtent(int width, int height) override { item_.setExtent(himetricOnDisplay(width, height)); }
  void doVerb(int verb) override {
    // No site window: the object opens in its own.
    item_.doVerb(verb, nullptr, nullptr);
  }
  void setHostNames(const std::u16string& application, const std::u16string& object) override {
    item_.setHostNames(wide(application).c_str(), wide(object).c_str());
  }
  bool setData(int format, const void* bytes, std::size_t length) override {
    return item_.SetData(format, bytes, length);
  }
  bool getData(int format, void** bytes, std::size_t* length) override {
    return item_.GetData(format, bytes, length);
  }
  void close() override { item_.close(); }
  void draw(void* dc, int x, int y, int width, int height) override {
    if (!dc) return;
    const RECT r{x, y, x + width, y + height};
    item_.draw(static_cast<HDC>(dc), r);
  }
  bool isOpen() override { return item_.isOpen(); }
  void* object() override { return item_.object(); }

  // QvOleSitePart
  long partId() const override { return part_ ? part_->id : 0; }
  void runCallbacks(const QvOleCallData& data) override {
    if (part_) part_->runCallback(static_cast<int>(data.reason));
  }
  void invalidate() override {
    if (part_) part_->invalidate();
  }

 private:
  TsOleSiteGPartRec* part_;
  QvCOleClientItem item_;
};

class Native : public TsOleSiteNative {
 public:
  TsOleSiteItem* makeItem(TsOleSiteGPartRec* part) override { return qvNewOleSiteItem(part); }
  // WINDOW is the toolkit's window: its system handle is asked for.
  void invalidateRect(void* window, int left, int top, int right, int bottom) override {
    HWND hwnd = static_cast<HWND>(TsWindowSystem::instance().handle(window));
    if (!hwnd) return;
    const RECT r{left, top, right, bottom};
    InvalidateRect(hwnd, &r, TRUE);
  }
};

}  // namespace

TsOleSiteItem* qvNewOleSiteItem(TsOleSiteGPartRec* part) { return new Item(part); }

void qvInstallOleSiteNative() {
  static Native native;
  tsSetOleSiteNative(&native);
}
