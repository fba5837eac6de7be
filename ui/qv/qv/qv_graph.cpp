// The graph window and the chart windows it gives the graph widget.
#include "qv_graph.h"

#include "fw_gdi.h"
#include "ts_classes_views.h"
#include "ts_graph.h"
#include "ts_widgets.h"

LRESULT QvCGraph::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::Window::windowProc(m);
}

void QvCGraph::CopyToClipboard() {
  HWND window = handle();
  if (!window) return;
  RECT r{};
  GetClientRect(window, &r);
  fw::ClientDc client(window);
  if (!client) return;
  HDC dc = client.handle();
  HDC mem = CreateCompatibleDC(dc);
  // Made from the window's DC: a new memory DC holds a one-pixel monochrome bitmap, and a bitmap
  // compatible with it would have no colours.
  HBITMAP bmp = mem ? CreateCompatibleBitmap(dc, r.right, r.bottom) : nullptr;
  if (bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    ckDrawChart(window, mem);
    // The bitmap must be out of the DC before the clipboard takes it over.
    SelectObject(mem, old);
    bool taken = false;
    if (OpenClipboard(window)) {
      // Also makes this window the clipboard's owner, which SetClipboardData needs.
      EmptyClipboard();
      taken = SetClipboardData(CF_BITMAP, bmp) != nullptr;
      CloseClipboard();
    }
    if (!taken) DeleteObject(bmp);  // the clipboard owns it only when it took it
  }
  if (mem) DeleteDC(mem);
}

LRESULT QvCGraph::SendButtonEvent(int kind, int x, int y, int rootX, int rootY, std::uint32_t state,
                                  std::uint32_t button) {
  if (!widget || kind < 1 || kind > 3) return 0;
  tsGraphButtonEvent(static_cast<TsGraphWidgetRec*>(widget), kind, x, y, rootX, rootY, state,
                     button);
  return 0;
}

namespace {
// Liveness is checked on the bare pointer first, since dynamic_cast would read a deleted object.
QvCGraph* graphOf(void* window) {
  auto* core = static_cast<QvCCore*>(window);
  if (!window || !QvCCore::isLive(core)) return nullptr;
  return dynamic_cast<QvCGraph*>(core);
}

class QvGraphWindows : public TsGraphWindows {
 public:
  void* create(TsGraphWidgetRec* widget, void* parent, std::uint32_t style, int id, int x, int y,
               int width, int height) override {
    if (!ckRegisterChartClass()) return nullptr;
    fw::Window* parentWindow = parent ? static_cast<QvCCore*>(parent)->nativeWindow() : nullptr;
    auto* graph = new QvCGraph(widget);
    RECT r{x, y, x + width, y + height};
    if (!graph->create(L"ChartCtrl", L"", style, r, parentWindow, static_cast<UINT>(id))) {
      // Destroying an existing window deletes the object through postNcDestroy; without a window
      // that message never comes.
      if (graph->handle())
        graph->destroyWindow();
      else
        delete graph;
      return nullptr;
    }
    // Goes through QvCCore because callers cast the void pointer back to that base, which lies at
    // another address than the object's start.
    return static_cast<void*>(static_cast<QvCCore*>(graph));
  }
  CkChart* chart(void* window) override {
    QvCGraph* g = graphOf(window);
    return g ? g->chart() : nullptr;
  }
  bool copyToClipboard(void* window) override {
    QvCGraph* g = graphOf(window);
    if (!g) return false;
    g->CopyToClipboard();
    return true;
  }
  void sendButtonEvent(void* window, int kind, int serie, int point, int x, int y,
                       std::uint32_t state, std::uint32_t button) override {
    // For chart events the series and point travel in the x and y arguments, and the mouse
    // position in rootX and rootY.
    if (QvCGraph* g = graphOf(window)) g->SendButtonEvent(kind, serie, point, x, y, state, button);
  }
};
}  // namespace

void qvInstallGraphWindows() {
  // Static, because the installed pointer is used after this function returns.
  static QvGraphWindows windows;
  TsGraphWindows::install(&windows);
}
