// The theme binding: the system's library, every fallback without one,
// and a library that lacks one entry.
#include <gtest/gtest.h>

#include "qv_theme.h"

namespace {
// Installs MODULE for a scope and puts the previous one back.
class ModuleScope {
 public:
  // setModule returns the module it replaces, and the destructor puts that one back, so scopes may
  // nest and an ASSERT that leaves a test early still restores the binding.
  explicit ModuleScope(HMODULE m) : previous_(QvTheme::setModule(m)) {}
  ~ModuleScope() { QvTheme::setModule(previous_); }
  // A copy would restore the previous module a second time, possibly after another scope had
  // installed its own.
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  HMODULE previous_;
};
}  // namespace

TEST(QvTheme, TheSystemLibraryIsLoadedFromTheSystemFolder) {
  HMODULE m = QvTheme::module();
  ASSERT_NE(m, nullptr);
  wchar_t path[MAX_PATH], folder[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(m, path, MAX_PATH), 0u);
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // GetSystemDirectoryW returns the length without the terminator, so the first n characters of
  // the module's path are compared with the folder. Case is ignored, since Windows paths may
  // differ in it.
  EXPECT_EQ(_wcsnicmp(path, folder, n), 0) << path;
}

TEST(QvTheme, WithoutTheLibraryEveryCallFallsBack) {
  ModuleScope none(nullptr);
  // Not a real theme handle. With no library installed there is nothing to pass it on to, and a
  // non-null value shows that the fallback does not depend on a null handle.
  HTHEME t = reinterpret_cast<HTHEME>(1);
  HDC dc = nullptr;
  RECT r{};
  SIZE sz{};
  TEXTMETRICW tm{};
  HRGN rgn = nullptr;
  WORD code = 0;
  COLORREF color = 0;
  int value = 0;
  BOOL flag = 0;
  POINT pt{};
  LOGFONTW lf{};
  MARGINS margins{};
  INTLIST list{};
  PROPERTYORIGIN origin{};
  wchar_t buffer[8];
  EXPECT_EQ(QvTheme::OpenThemeData(nullptr, L"BUTTON"), nullptr);
  EXPECT_EQ(QvTheme::GetWindowTheme(nullptr), nullptr);
  // The fallback colour is white, whichever system colour is asked for.
  EXPECT_EQ(QvTheme::GetThemeSysColor(t, COLOR_WINDOW), 0xFFFFFFu);
  EXPECT_EQ(QvTheme::GetThemeSysColorBrush(t, COLOR_WINDOW), nullptr);
  EXPECT_EQ(QvTheme::GetThemeSysSize(t, 0), 0);
  EXPECT_EQ(QvTheme::GetThemeAppProperties(), 0u);
  for (BOOL b : {QvTheme::IsThemePartDefined(t, 1, 1),
                 QvTheme::IsThemeBackgroundPartiallyTransparent(t, 1, 1),
                 QvTheme::GetThemeSysBool(t, 0), QvTheme::IsThemeActive(), QvTheme::IsAppThemed(),
                 QvTheme::IsThemeDialogTextureEnabled(nullptr)})
    EXPECT_EQ(b, FALSE);
  // Returns nothing, so the check is only that the call comes back without a library.
  QvTheme::SetThemeAppProperties(3);
  // Each of these entries reports its outcome as an HRESULT, and without a library that must be
  // E_FAIL. Success would tell a caller that the output variables had been filled.
  HRESULT failures[] = {
      QvTheme::CloseThemeData(t),
      QvTheme::DrawThemeBackground(t, dc, 1, 1, &r, nullptr),
      QvTheme::DrawThemeText(t, dc, 1, 1, L"x", 1, 0, 0, &r),
      QvTheme::GetThemeBackgroundContentRect(t, dc, 1, 1, &r, &r),
      QvTheme::GetThemeBackgroundExtent(t, dc, 1, 1, &r, &r),
      QvTheme::GetThemePartSize(t, dc, 1, 1, &r, TS_TRUE, &sz),
      QvTheme::GetThemeTextExtent(t, dc, 1, 1, L"x", 1, 0, &r, &r),
      QvTheme::GetThemeTextMetrics(t, dc, 1, 1, &tm),
      QvTheme::GetThemeBackgroundRegion(t, dc, 1, 1, &r, &rgn),
      QvTheme::HitTestThemeBackground(t, dc, 1, 1, 0, &r, nullptr, pt, &code),
      QvTheme::DrawThemeEdge(t, dc, 1, 1, &r, 0, 0, &r),
      QvTheme::DrawThemeIcon(t, dc, 1, 1, &r, nullptr, 0),
      QvTheme::GetThemeColor(t, 1, 1, 1, &color),
      QvTheme::GetThemeMetric(t, dc, 1, 1, 1, &value),
      QvTheme::GetThemeString(t, 1, 1, 1, buffer, 8),
      QvTheme::GetThemeBool(t, 1, 1, 1, &flag),
      QvTheme::GetThemeInt(t, 1, 1, 1, &value),
      QvTheme::GetThemeEnumValue(t, 1, 1, 1, &value),
      QvTheme::GetThemePosition(t, 1, 1, 1, &pt),
      QvTheme::GetThemeFont(t, dc, 1, 1, 1, &lf),
      QvTheme::GetThemeRect(t, 1, 1, 1, &r),
      QvTheme::GetThemeMargins(t, dc, 1, 1, 1, &r, &margins),
      QvTheme::GetThemeIntList(t, 1, 1, 1, &list),
      QvTheme::GetThemePropertyOrigin(t, 1, 1, 1, &origin),
      QvTheme::SetWindowTheme(nullptr, L"a", L"b"),
      QvTheme::GetThemeFilename(t, 1, 1, 1, buffer, 8),
      QvTheme::GetThemeSysFont(t, 0, &lf),
      QvTheme::GetThemeSysString(t, 0, buffer, 8),
      QvTheme::GetThemeSysInt(t, 0, &value),
      QvTheme::EnableThemeDialogTexture(nullptr, 0),
      QvTheme::GetCurrentThemeName(buffer, 8, buffer, 8, buffer, 8),
      QvTheme::GetThemeDocumentationProperty(L"a", L"b", buffer, 8),
      QvTheme::DrawThemeParentBackground(nullptr, dc, &r),
      QvTheme::EnableTheming(TRUE),
  };
  for (HRESULT h : failures) EXPECT_EQ(h, E_FAIL);
}

TEST(QvTheme, ALibraryWithoutOneEntry) {
  HMODULE stub = LoadLibraryW(L"qv_theme_stub.dll");
  ASSERT_NE(stub, nullptr);
  {
    // The inner block ends before FreeLibrary, so the previous module is back in place before the
    // stub is unloaded.
    ModuleScope scope(stub);
    EXPECT_TRUE(QvTheme::IsAppThemed());
    HTHEME t = QvTheme::OpenThemeData(nullptr, L"BUTTON");
    // The stub returns this made-up handle, so seeing it proves that the call was forwarded.
    EXPECT_EQ(t, reinterpret_cast<HTHEME>(0x1234));
    EXPECT_EQ(QvTheme::CloseThemeData(t), S_OK);
    // The missing entry falls back; the others forward.
    EXPECT_EQ(QvTheme::GetThemeSysColor(t, COLOR_WINDOW), 0xFFFFFFu);
    // The stub has no IsThemeActive either, so this is the fallback, although IsAppThemed above is
    // forwarded and answers TRUE.
    EXPECT_EQ(QvTheme::IsThemeActive(), FALSE);
    // The text is always NUL-terminated and the second flags are 0.
    RECT r{};
    EXPECT_EQ(QvTheme::DrawThemeText(t, nullptr, 1, 1, L"hello", 3, 0, 77, &r), S_OK);
    // The Stub functions are the test's own additions to the library and not part of the theme
    // binding, so they are looked up directly in the module.
    auto count = reinterpret_cast<int(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(stub, "StubLastCount")));
    auto flags2 = reinterpret_cast<DWORD(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(stub, "StubLastFlags2")));
    // The call passed a count of 3 and second flags of 77, but the library must receive -1 and 0.
    EXPECT_EQ(count(), -1);
    EXPECT_EQ(flags2(), 0u);
    // Both names are a single space: visual styles off.
    EXPECT_EQ(QvTheme::SetWindowTheme(nullptr, L"Explorer", nullptr), S_OK);
    auto app = reinterpret_cast<const wchar_t*(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(stub, "StubLastApp")));
    auto ids = reinterpret_cast<const wchar_t*(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(stub, "StubLastIds")));
    // The stub keeps at most 7 characters and writes "(null)" for a null pointer. Names passed
    // through unchanged would therefore read "Explore" and "(null)" here.
    EXPECT_STREQ(app(), L" ");
    EXPECT_STREQ(ids(), L" ");
  }
  FreeLibrary(stub);
}
