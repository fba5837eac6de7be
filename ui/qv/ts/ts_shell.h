// What the shells need beside their records: the keyboard type-ahead
// buffer every shell carries, and what a shell asks of its frame window
// beyond the plain widget window (TsShellWindows, installed by the native
// window layer; without it nothing is created and every question has the
// empty answer, so the shells' arithmetic runs in the portable build too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TsWidgetRec;

// One queued window message (the fields of a Windows MSG record).
struct TsQueuedMessage {
  void* window = nullptr;  // the system's handle of the window it was sent to
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::uint32_t time = 0;
  std::int32_t x = 0, y = 0;
};

inline constexpr std::uint32_t kTsMsgKeyDown = 0x0100, kTsMsgKeyUp = 0x0101, kTsMsgChar = 0x0102;

// The keys the user types while the server moves the focus: queued while
// active, replayed into the field that then takes the focus.
class TsTypeAheadBuffer {
 public:
  // Offers MESSAGE: while active a key-down or character is queued and
  // taken, a key-up taken without being queued; anything else is not taken.
  bool queue(const TsQueuedMessage& message);
  // Replays into WINDOW (a widget's window object; null: buffering only
  // switches off): while active, switches off, then sends the queued
  // messages from the front through SEND: key-downs all, characters unless
  // Tab or Enter; the replay stops after a key-down of Tab or Enter. Each
  // played message leaves the queue; those after the stop stay. SEND
  // answers whether the replay may go on: its handling may destroy the
  // target or the shell that holds this buffer, and after a false answer
  // the buffer is not touched again.
  template <typename Send>
  void replay(void* window, Send&& send) {
    if (!window) {
      active = false;
      return;
    }
    if (!active) return;
    active = false;
    std::vector<TsQueuedMessage> queued;
    queued.swap(messages);
    std::size_t next = 0;
    while (next < queued.size()) {
      const TsQueuedMessage m = queued[next++];
      bool stop = false;
      if (m.message == kTsMsgKeyDown) {
        if (!send(window, m)) return;
        stop = m.wParam == 9 || m.wParam == 13;
      } else if (m.message == kTsMsgChar && m.wParam != 9 && m.wParam != 13) {
        if (!send(window, m)) return;
      }
      if (stop) break;
    }
    // What the sends queued meanwhile comes after the rest.
    messages.insert(messages.begin(), queued.begin() + static_cast<std::ptrdiff_t>(next),
                    queued.end());
  }
  // Switches buffering off and forgets every queued message.
  void discard() {
    active = false;
    messages.clear();
  }

  bool active = false;
  std::vector<TsQueuedMessage> messages;
};

// A dimension of a shell or of its children as the shells compute with it:
// the server's 32-bit value, capped so that sums of a few of them (a size
// with its insets, a saved size with a difference) cannot overflow.
inline constexpr int kTsShellDimensionMax = 1 << 24;
inline int tsShellDimension(std::uint32_t v) {
  return v > static_cast<std::uint32_t>(kTsShellDimensionMax) ? kTsShellDimensionMax
                                                              : static_cast<int>(v);
}

// The width of a frame's non-client border on each side.
struct TsInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TsInsets&) const = default;
};
struct TsRectangle {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The window styles of a shell's frame.
namespace tsstyle {
inline constexpr std::uint32_t kPopup = 0x80000000, kClipSiblings = 0x04000000,
                               kClipChildren = 0x02000000, kCaption = 0x00C00000,
                               kBorder = 0x00800000, kSysMenu = 0x00080000,
                               kThickFrame = 0x00040000, kMinimizeBox = 0x00020000,
                               kMaximizeBox = 0x00010000, kModalFrame = 0x00000080;
inline constexpr std::uint32_t kExDlgModalFrame = 0x00000001, kExContextHelp = 0x00000400,
                               kExLayoutRtl = 0x00400000;
inline constexpr std::uint32_t kShellWithParent = 0x86C80000, kShellWithoutParent = 0x06C80000;
}  // namespace tsstyle

// The styles of a shell's frame: with or without a PARENT window, MODAL,
// a DIALOG (with its HELPBUTTON), RESIZEABLE, in right-to-left order.
struct TsShellFrameStyle {
  std::uint32_t style, exStyle;
  bool operator==(const TsShellFrameStyle&) const = default;
};
TsShellFrameStyle tsShellFrameStyle(bool parent, bool modal, bool dialog, bool helpButton,
                                    bool resizeable, bool rightToLeft);

class TsShellWindows {
 public:
  enum class Show { kRestore, kMinimize, kMaximize };
  virtual ~TsShellWindows() = default;

  // The frame window of SHELL: a top-level frame window owned by OWNER (a
  // shell's window object; null: none), with the styles, window TEXT, the
  // position (0x80000000: the system chooses) and the outer size. DEPENDENT
  // (a shell's window object, may be null) keeps the new frame in its list
  // of dependent frames. Null on failure.
  virtual void* createFrame(TsWidgetRec* shell, void* owner, void* dependentOf,
                            std::uint32_t exStyle, std::uint32_t style, const std::u16string& text,
                            int x, int y, int width, int height);
  // The insets a frame of these styles has (AdjustWindowRectEx).
  virtual TsInsets insetsFor(std::uint32_t style, std::uint32_t exStyle, bool menu);
  // The insets of WINDOW now: its styles and menu; with a menu the top one
  // is measured, so that a menu bar wrapped over several lines counts.
  virtual TsInsets currentInsets(void* window);
  // The window's rectangle on the screen, and its client size.
  virtual TsRectangle windowRect(void* window);
  virtual TsRectangle clientRect(void* window);
  // Lays out the frame's bars and view now.
  virtual void layoutFrame(void* window);
  // The client y where the frame's own bars start: below the bars its
  // window docks at the top, 0 when it docks none there.
  virtual int barsTop(void* window);
  // Moves and sizes WINDOW (outer size) without z-order change or
  // activation, its frame recomputed.
  virtual void placeWindow(void* window, int x, int y, int width, int height);
  virtual void showWindow(void* window, Show how);
  virtual void hideWindow(void* window);
  virtual bool isMinimized(void* window);
  // A dialog's frame: the program's dialog icon, and the system menu
  // without its restore, size, (unless KEEPMINIMIZE) minimize, maximize
  // and task-list commands, and without close unless KEEPCLOSE.
  virtual void trimDialogMenu(void* window, bool keepMinimize, bool keepClose);
  virtual bool isEnabled(void* window);
  virtual void enable(void* window, bool on);
  virtual void activate(void* window);
  // Top of the z-order, restored when MINIMIZED; with FOREGROUND the
  // foreground window (the thread input joined for the call).
  virtual void raise(void* window, bool restore, bool foreground);
  // The work area of the monitor nearest to WINDOW.
  virtual TsRectangle workArea(void* window);
  // Installs MENU (a native menu; null: none) as WINDOW's menu.
  virtual void setMenu(void* window, void* menu);
  // Context-help mode: at once when WINDOW is active, else at its next
  // activation.
  virtual void startHelpMode(void* window);
  // Sends a replayed message to WINDOW (a widget's window object).
  virtual void sendMessage(void* window, const TsQueuedMessage& message);

  // The application's flags the shells read: right-to-left reading order
  // and whether a shell may make itself the foreground window.
  bool rightToLeft = false;
  bool foregroundAllowed = true;

  static TsShellWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsShellWindows* windows);
};
