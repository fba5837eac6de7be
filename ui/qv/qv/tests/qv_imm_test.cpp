// Input-method placement with Wine's imm32 and its input contexts: the
// composition forms read back from the window's context, a window without a
// context, and the successful no-op when the library is absent.
#include <windows.h>

#include <imm.h>

#include <gtest/gtest.h>

#include <cwchar>

#include "qv_imm.h"

namespace {

class Window {
 public:
  Window() {
    // Not shown: an activated window waits for the display's window
    // manager, which the test display lacks, when it is destroyed.
    hwnd_ = CreateWindowExW(0, L"STATIC", L"imm", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~Window() { DestroyWindow(hwnd_); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

LOGFONTW testFont() {
  LOGFONTW f{};
  f.lfHeight = -17;
  f.lfWeight = FW_BOLD;
  f.lfCharSet = DEFAULT_CHARSET;
  wcscpy(f.lfFaceName, L"Courier New");
  return f;
}

TEST(QvImm, WithoutTheLibraryEveryCallSucceedsAndDoesNothing) {
  Window w;
  QvCIMM imm(L"qv_no_such_imm32.dll");
  EXPECT_FALSE(imm.usable());
  const LOGFONTW font = testFont();
  for (HWND h : {w.get(), static_cast<HWND>(nullptr)}) {
    EXPECT_EQ(imm.SetCompositionWindow(h, POINT{5, 6}), 1);
    EXPECT_EQ(imm.ResetCompositionWindow(h), 1);
    EXPECT_EQ(imm.SetCompositionRect(h, RECT{1, 2, 3, 4}), 1);
    EXPECT_EQ(imm.SetCompositionFont(h, font), 1);
  }
  // A library without the four functions is not usable either.
  QvCIMM other(L"version.dll");
  EXPECT_FALSE(other.usable());
  EXPECT_EQ(other.ResetCompositionWindow(w.get()), 1);
}

TEST(QvImm, FormsArriveInTheWindowsInputContext) {
  Window w;
  QvCIMM imm;
  ASSERT_TRUE(imm.usable());
  HIMC context = ImmGetContext(w.get());
  if (!context) GTEST_SKIP() << "Wine gave the window no input context";

  COMPOSITIONFORM form{};
  EXPECT_NE(imm.SetCompositionWindow(w.get(), POINT{24, 48}), 0);
  ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_POINT));
  EXPECT_EQ(form.ptCurrentPos.x, 24);
  EXPECT_EQ(form.ptCurrentPos.y, 48);

  EXPECT_NE(imm.SetCompositionRect(w.get(), RECT{8, 16, 120, 40}), 0);
  ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_RECT));
  EXPECT_EQ(form.rcArea.left, 8);
  EXPECT_EQ(form.rcArea.top, 16);
  EXPECT_EQ(form.rcArea.right, 120);
  EXPECT_EQ(form.rcArea.bottom, 40);
  // The position is the area's top left.
  EXPECT_EQ(form.ptCurrentPos.x, 8);
  EXPECT_EQ(form.ptCurrentPos.y, 16);

  EXPECT_NE(imm.ResetCompositionWindow(w.get()), 0);
  ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_DEFAULT));

  const LOGFONTW font = testFont();
  EXPECT_NE(imm.SetCompositionFont(w.get(), font), 0);
  LOGFONTW back{};
  ASSERT_TRUE(ImmGetCompositionFontW(context, &back));
  EXPECT_EQ(back.lfHeight, -17);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_STREQ(back.lfFaceName, L"Courier New");
  ImmReleaseContext(w.get(), context);

  // A window whose context was taken away: 0, nothing set.
  Window bare;
  HIMC previous = ImmAssociateContext(bare.get(), nullptr);
  ASSERT_EQ(ImmGetContext(bare.get()), nullptr);
  EXPECT_EQ(imm.SetCompositionWindow(bare.get(), POINT{1, 1}), 0);
  EXPECT_EQ(imm.ResetCompositionWindow(bare.get()), 0);
  EXPECT_EQ(imm.SetCompositionRect(bare.get(), RECT{1, 1, 2, 2}), 0);
  EXPECT_EQ(imm.SetCompositionFont(bare.get(), font), 0);
  ImmAssociateContext(bare.get(), previous);
}

}  // namespace
