// The test-tool bridge's window, shared block and requests.
#include "qv_testbridge_win32.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "qv_grid_win32.h"
#include "xcscstring.h"

namespace {

// Serves requests that arrive as one registered window message: the first parameter picks the
// request, the second names the target window, and arguments and replies share the same block, so
// a reply overwrites the arguments. The window procedure handles 18, 19 and 20 itself and passes
// the other accepted codes to request(), which finds the grid before it looks at the code.
// QvStartTestBridge has to map the block first; until then the procedure leaves every message to
// the default handling. Results pass through answer(), which keeps the latest one for a later
// request 19.
char* g_block = nullptr;
HWND g_window = nullptr;
// Holds the latest result given through answer(), or -1 when there is none to fetch: it is set to
// -1 before a new request runs and again once request 19 has read it.
LONG g_last = -1;

// The handle comes from outside, so it must exist and belong to this process before any window
// object is looked up for it. Null and dead handles answer false.
bool ownWindow(HWND w) {
  DWORD pid = 0;
  return w && IsWindow(w) && GetWindowThreadProcessId(w, &pid) && pid == GetCurrentProcessId();
}

// INDEX counts 4-byte slots, so index 1 reads bytes 4 to 7. Copying the bytes avoids reading an
// integer through a char pointer.
std::int32_t getInt(int index) {
  std::int32_t v;
  std::memcpy(&v, g_block + 4 * index, 4);
  return v;
}
void putInt(int index, std::int32_t v) { std::memcpy(g_block + 4 * index, &v, 4); }
void putPair(std::int32_t a, std::int32_t b) {
  putInt(0, a);
  putInt(1, b);
}

// A text of the block starting at OFFSET: up to its NUL, never past the
// block (a missing NUL ends the text at the block's end).
std::string blockText(std::size_t offset, std::size_t limit) {
  std::size_t end = offset;
  // With offset 8 and limit 256 the scan ends at byte 264 at the latest, even when no NUL was
  // found.
  std::size_t stop = std::min<std::size_t>(kQvBridgeBlockSize, offset + limit);
  while (end < stop && g_block[end]) ++end;
  // The text is copied out, so a reply written to the block later does not change it.
  return std::string(g_block + offset, end - offset);
}

std::u16string fromLocale(const std::string& text) {
  // The first call only measures. The length is passed explicitly, so no NUL is counted in the
  // result; an empty text or a failed conversion gives an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring w(std::size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), w.data(), n);
  return {w.begin(), w.end()};
}

// TEXT into the block in the locale's multibyte form, cut at its size.
void putText(const std::u16string& text) {
  XcsCString s(text);
  // A conversion error goes to stderr only. Nothing is returned, so the caller still answers its
  // usual result.
  if (s.GetString(g_block, kQvBridgeBlockSize) == -3)
    std::fprintf(stderr, "%s: error in conversion of string, characters are not available in the "
                 "current locale\n", "QvTestBridgeWindowProc");
}

std::u16string decimal(long v) {
  std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

// The text of the selected tab of the first tab control above WINDOW.
std::u16string tabName(HWND window) {
  // The walk starts at the parent, so WINDOW itself is not considered. The nearest tab control
  // decides: if it has no selected tab, the name is empty and no outer tab control is tried.
  for (HWND w = GetParent(window); w; w = GetParent(w)) {
    wchar_t cls[64] = L"";
    GetClassNameW(w, cls, 64);
    if (lstrcmpiW(cls, WC_TABCONTROLW) != 0) continue;
    int at = TabCtrl_GetCurSel(w);
    wchar_t text[512] = L"";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 512;
    if (at < 0 || !TabCtrl_GetItem(w, at, &item)) return {};
    std::wstring t(text);
    return {t.begin(), t.end()};
  }
  return {};
}

// Cell address of the block, checked against the grid's counts.
bool cellOf(QvCGrid* g, GkIndex* row, GkIndex* column) {
  *row = getInt(0);
  *column = getInt(1);
  // Both ends are included: with 10 rows, 0 to 10 pass and 11 fails. The outputs are set even when
  // the answer is false.
  return *row >= 0 && *column >= 0 && *row <= g->rowCount() && *column <= g->colCount();
}

// The sum of the sizes before INDEX and half its own; false beyond the
// walk's bound (a position past a million lines is not walked).
bool centreOf(QvCGrid* g, bool rows, GkIndex index, long* out) {
  // The sum takes one size call for each line, so the bound of 1,048,576 keeps a huge index from
  // holding up the window's thread.
  if (index > (1 << 20)) return false;
  long sum = 0;
  // With sizes 20, 30 and 40, index 2 gives 20 + 30 + 40 / 2 = 70.
  for (GkIndex i = 0; i < index; ++i) sum += rows ? g->rowHeight(i) : g->colWidth(i);
  *out = sum + (rows ? g->rowHeight(index) : g->colWidth(index)) / 2;
  return true;
}

// Return results through here, otherwise request 19 would not see them. Only 18 and 19 bypass it,
// so that they leave no result of their own behind.
LRESULT answer(LRESULT result) {
  g_last = static_cast<LONG>(result);
  return result;
}

// Needs a mapped block, which the window procedure has checked. A target without a grid answers 0
// whatever the code is.
LRESULT request(WPARAM code, HWND target) {
  QvCGrid* g = nullptr;
  if (!QvFindGrid(target, &g)) return answer(0);
  GkIndex r = 0, c = 0;
  switch (code) {
    case 0:
      // The answer is 1 even when no tab was found; the text is then empty.
      putText(tabName(g->handle()));
      return answer(1);
    case 1: {
      std::string name = blockText(0, kQvBridgeBlockSize);
      bool refused = false;
      std::u16string dump = qvGridDumpText(*g, &refused);
      // This check comes before the file is opened, because CREATE_ALWAYS empties an existing
      // file: a refused dump leaves the old one untouched.
      if (refused || name.empty()) return answer(0);
      std::u16string wideName = fromLocale(name);
      HANDLE f = CreateFileW(reinterpret_cast<const wchar_t*>(wideName.c_str()), GENERIC_WRITE, 0,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (f == INVALID_HANDLE_VALUE) return answer(0);
      XcsCString s(dump);
      // Room for four bytes for each UTF-16 unit and a closing NUL: a dump of 100 units gets 401
      // bytes.
      std::string bytes(dump.size() * 4 + 1, '\0');
      s.GetString(bytes.data(), bytes.size());
      // Cuts the unused zero bytes off, so that only the converted text reaches the file.
      bytes.resize(std::strlen(bytes.c_str()));
      DWORD done = 0;
      WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
      CloseHandle(f);
      return answer(1);
    }
    case 2:
      if (!cellOf(g, &r, &c)) return answer(0);
      return answer(g->setCurrentCell(r, c, kGkMakeCurrent) ? 1 : 0);
    case 3:
      // Without a current cell the block keeps its contents, so the pair counts only when the
      // answer is 1.
      if (!g->currentCell(&r, &c)) return answer(0);
      putPair(r, c);
      return answer(1);
    case 4:
      putPair(g->rowCount(), g->colCount());
      return answer(1);
    case 5: {
      r = getInt(0);
      c = getInt(1);
      GkStyle s;
      // The row and column take the first 8 bytes, so the new value starts at byte 8 and has at
      // most 256 bytes.
      s.value = fromLocale(blockText(8, 256));
      bool ok = g->applyStyle(GkRange::cells(r, c, r, c), s);
      // Paints any pending update before the reply, so a tool that looks at the screen next does
      // not find the old picture.
      UpdateWindow(g->handle());
      return answer(ok ? 1 : 0);
    }
    case 6:
      if (!cellOf(g, &r, &c)) return answer(0);
      putText(g->valueOf(r, c));
      return answer(1);
    case 7: {
      long x = 0, y = 0;
      // The column gives the horizontal centre and the row the vertical one. Either index beyond
      // the walk's bound makes the request answer 0.
      if (!cellOf(g, &r, &c) || !centreOf(g, false, c, &x) || !centreOf(g, true, r, &y))
        return answer(0);
      RECT w{};
      GetWindowRect(g->handle(), &w);
      // The offsets are added to the window's screen origin: a window at (100, 50) with offsets 70
      // and 30 gives (170, 80).
      putPair(std::int32_t(x + w.left), std::int32_t(y + w.top));
      return answer(1);
    }
    case 9: {
      // A miss also answers 1; the pair -1, -1 in the block is what tells it from a hit.
      GkHit hit = g->hitTest(getInt(0), getInt(1));
      if (hit.kind == kGkHitCell)
        putPair(hit.row, hit.column);
      else
        putPair(-1, -1);
      return answer(1);
    }
    case 10: {
      if (!cellOf(g, &r, &c)) return answer(0);
      GkStyle s = g->composeStyle(r, c);
      // The style's own control id wins, and the grid's default stands in when the style sets
      // none. An id that is not in the list, or has an empty name there, ends in 0.
      std::uint32_t id = s.control.value_or(g->defaultControl());
      for (const auto& [cid, name] : g->controlList()) {
        if (cid != id || name.empty()) continue;
        XcsCString t(name);
        char text[64];
        t.GetString(text, sizeof text);
        std::memcpy(g_block, text, sizeof text);
        return answer(1);
      }
      return answer(0);
    }
    case 11: {
      std::string t = blockText(0, 32);
      char* end = nullptr;
      long row = std::strtol(t.c_str(), &end, 10);
      // The row arrives as decimal text. No leading number leaves the end pointer at the start and
      // is refused; "12abc" still selects row 12. Row 0 is refused too, unlike in cellOf.
      if (end == t.c_str() || row < 1 || row > g->rowCount()) return answer(0);
      // Selects from column 1 to the last column, the shape that request 12 accepts as a whole
      // row.
      g->selectRange(GkRange::cells(GkIndex(row), 1, GkIndex(row), g->colCount()));
      return answer(1);
    }
    case 12:
      for (const GkRange& s : g->selection()) {
        if (s.kind != kGkRows && s.kind != kGkTable && s.kind != kGkCells) continue;
        // A block of cells counts as rows only at full width: with 5 columns, 1 to 5 counts and 1
        // to 4 does not.
        if (s.kind == kGkCells && (s.left != 1 || s.right != g->colCount())) continue;
        // Only the first fitting range is reported, by its top row: rows 3 to 7 give "#3", and a
        // whole table gives "#1".
        putText(u"#" + decimal(s.kind == kGkTable ? 1 : s.top));
        return answer(1);
      }
      return answer(0);
    case 13: {
      if (!cellOf(g, &r, &c)) return answer(0);
      GkRect rect = g->cellRect(r, c);
      putInt(0, rect.left);
      putInt(1, rect.top);
      putInt(2, rect.right);
      putInt(3, rect.bottom);
      return answer(1);
    }
    case 14: {
      if (!cellOf(g, &r, &c)) return answer(0);
      GkStyle s = g->composeStyle(r, c);
      GkControl* control = g->controlFor(s);
      // This is the text as the cell's control shows it, where request 6 gives the grid's value.
      // Without a control the style's value is used, or an empty text.
      putText(control ? control->displayText(s) : s.value.value_or(u""));
      return answer(1);
    }
    case 15: {
      if (!cellOf(g, &r, &c)) return answer(0);
      GkStyle s = g->composeStyle(r, c);
      GkColor colour = s.interior.value_or(GkColor::sys(COLOR_WINDOW));
      // A system colour holds an index that must be resolved to its present colour; another colour
      // keeps its low 24 bits, so 0x02123456 gives 0x123456.
      putInt(0, std::int32_t(colour.system ? GetSysColor(int(colour.value)) : colour.value & 0xFFFFFF));
      return answer(1);
    }
    case 16:
      putPair(g->topRow(), g->leftCol());
      return answer(1);
    case 17:
      if (!cellOf(g, &r, &c)) return answer(0);
      g->scrollIntoView(r, c);
      return answer(1);
    default:
      return answer(0);
  }
}

}  // namespace

bool QvTestBridgeEnabled() {
  char value[8] = "";
  DWORD n = GetEnvironmentVariableA("QV_TEST_BRIDGE", value, sizeof value);
  // The call returns the length without the NUL, so only the exact value "1" passes: "10" gives 2
  // and an unset variable gives 0.
  return n == 1 && value[0] == '1';
}

UINT QvTestBridgeMessage() {
  // Windows gives the same number to every process that registers the same name, which is how the
  // tool and this window agree on it. A failure gives 0, and the static keeps that too.
  static UINT message = RegisterWindowMessageW(kQvBridgeMessageName);
  return message;
}

HWND QvTestBridgeWindow() { return g_window; }

bool QvFindGrid(HWND window, QvCGrid** grid) {
  *grid = nullptr;
  if (!ownWindow(window)) return false;
  if (auto* g = dynamic_cast<QvCGrid*>(fw::Window::fromHandle(window))) {
    *grid = g;
    return true;
  }
  // The window is no grid itself, so its direct child with the grid's id is tried, and it must be
  // a grid object as well.
  HWND child = GetDlgItem(window, kQvGridControlId);
  if (auto* g = child ? dynamic_cast<QvCGrid*>(fw::Window::fromHandle(child)) : nullptr) {
    *grid = g;
    return true;
  }
  return false;
}

LRESULT CALLBACK QvTestBridgeWindowProc(HWND window, UINT message, WPARAM code, LPARAM target) {
  if (message != QvTestBridgeMessage() || !g_block) return DefWindowProcW(window, message, code, target);
  // Code 8 and codes above 20 get the default handling and leave the kept result alone.
  if (code == 8 || code > 20) return DefWindowProcW(window, message, code, target);
  // An exception must not escape into the system code that called this procedure, so any failure
  // becomes the answer 0.
  try {
    HWND t = reinterpret_cast<HWND>(target);
    switch (code) {
      case 18: {
        QvCGrid* g = nullptr;
        // Returned without answer(), so asking whether a window has a grid does not disturb a
        // result still to be fetched.
        return QvFindGrid(t, &g) ? 1 : 0;
      }
      case 19: {
        // Reading takes the result away: a second 19 in a row returns -1.
        LONG last = g_last;
        g_last = -1;
        return last;
      }
      case 20: {
        g_last = -1;
        // Only the windows this layer made carry a text in their user
        // data (the widget's name).
        if (!ownWindow(t) || !dynamic_cast<QvCCore*>(fw::Window::fromHandle(t))) return answer(0);
        const char* text = reinterpret_cast<const char*>(GetWindowLongPtrW(t, GWLP_USERDATA));
        if (!text) return answer(0);
        // At most 4095 bytes are taken, which leaves the block's last byte for the NUL.
        std::size_t n = strnlen(text, kQvBridgeBlockSize - 1);
        std::memcpy(g_block, text, n);
        g_block[n] = '\0';
        return answer(1);
      }
      default:
        g_last = -1;
        return request(code, t);
    }
  } catch (...) {
    return answer(0);
  }
}

bool QvStartTestBridge() {
  // -1 means not tried, 0 failed and 1 running. It becomes 0 before the first step, so each early
  // return below is remembered as a failure.
  static int started = -1;
  if (started >= 0) return started == 1;
  started = 0;
  // With no file behind it, the mapping is backed by the paging file. After a successful start
  // this code keeps both mapping and view open, since the window procedure goes on using them.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      kQvBridgeBlockSize, kQvBridgeMappingName);
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kQvBridgeBlockSize);
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = QvTestBridgeWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOWFRAME + 1);
  wc.lpszClassName = kQvBridgeClassName;
  if (!RegisterClassW(&wc)) {
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return false;
  }
  wchar_t title[64];
  // The process id makes the title differ between running processes: process 1234 gets
  // "tahalich_st_1234".
  std::swprintf(title, 64, L"%ls_%lu", L"tahalich_st", static_cast<unsigned long>(GetCurrentProcessId()));
  // Set before the window exists, so the procedure has its block by the time a request can reach
  // it.
  g_block = static_cast<char*>(view);
  HWND w = CreateWindowW(kQvBridgeClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                         nullptr, wc.hInstance, nullptr);
  if (!w || !QvTestBridgeMessage()) {
    // Undone in reverse order: the class cannot be unregistered while its window exists, and the
    // pointer is cleared before the view it points into goes away.
    if (w) DestroyWindow(w);
    UnregisterClassW(kQvBridgeClassName, wc.hInstance);
    g_block = nullptr;
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return false;
  }
  g_window = w;
  started = 1;
  return true;
}
