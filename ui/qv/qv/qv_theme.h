// The theme binding: the visual-styles library is not linked but loaded
// from the system folder at start, and each of its functions is reached
// through a forwarder of the same name and parameters that answers a
// harmless result (no theme, E_FAIL, false) when the library or the entry
// is missing, so every caller falls back to classic drawing.
#pragma once

#include <windows.h>
// (uxtheme.h wants windows.h before it)
#include <commctrl.h>
#include <uxtheme.h>

// X(result, name, parameters, arguments, fallback)
#define QV_THEME_FUNCTIONS(X)                                                                     \
  X(HTHEME, OpenThemeData, (HWND hwnd, LPCWSTR classList), (hwnd, classList), nullptr)            \
  X(HRESULT, CloseThemeData, (HTHEME theme), (theme), E_FAIL)                                     \
  X(HRESULT, DrawThemeBackground,                                                                 \
    (HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip),              \
    (theme, dc, part, state, rect, clip), E_FAIL)                                                 \
  X(HRESULT, GetThemeBackgroundContentRect,                                                       \
    (HTHEME theme, HDC dc, int part, int state, const RECT* bounds, RECT* content),               \
    (theme, dc, part, state, bounds, content), E_FAIL)                                            \
  X(HRESULT, GetThemeBackgroundExtent,                                                            \
    (HTHEME theme, HDC dc, int part, int state, const RECT* content, RECT* extent),               \
    (theme, dc, part, state, content, extent), E_FAIL)                                            \
  X(HRESULT, GetThemePartSize,                                                                    \
    (HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind, SIZE* size),    \
    (theme, dc, part, state, rect, kind, size), E_FAIL)                                           \
  X(HRESULT, GetThemeTextExtent,                                                                  \
    (HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count, DWORD flags,             \
     const RECT* bounds, RECT* extent),                                                           \
    (theme, dc, part, state, text, count, flags, bounds, extent), E_FAIL)                         \
  X(HRESULT, GetThemeTextMetrics, (HTHEME theme, HDC dc, int part, int state, TEXTMETRICW* tm),   \
    (theme, dc, part, state, tm), E_FAIL)                                                         \
  X(HRESULT, GetThemeBackgroundRegion,                                                            \
    (HTHEME theme, HDC dc, int part, int state, const RECT* rect, HRGN* region),                  \
    (theme, dc, part, state, rect, region), E_FAIL)                                               \
  X(HRESULT, HitTestThemeBackground,                                                              \
    (HTHEME theme, HDC dc, int part, int state, DWORD options, const RECT* rect, HRGN region,     \
     POINT point, WORD* code),                                                                    \
    (theme, dc, part, state, options, rect, region, point, code), E_FAIL)                         \
  X(HRESULT, DrawThemeEdge,                                                                       \
    (HTHEME theme, HDC dc, int part, int state, const RECT* rect, UINT edge, UINT flags,          \
     RECT* content),                                                                              \
    (theme, dc, part, state, rect, edge, flags, content), E_FAIL)                                 \
  X(HRESULT, DrawThemeIcon,                                                                       \
    (HTHEME theme, HDC dc, int part, int state, const RECT* rect, HIMAGELIST images, int index),  \
    (theme, dc, part, state, rect, images, index), E_FAIL)                                        \
  X(BOOL, IsThemePartDefined, (HTHEME theme, int part, int state), (theme, part, state), FALSE)   \
  X(BOOL, IsThemeBackgroundPartiallyTransparent, (HTHEME theme, int part, int state),             \
    (theme, part, state), FALSE)                                                                  \
  X(HRESULT, GetThemeColor, (HTHEME theme, int part, int state, int prop, COLORREF* color),       \
    (theme, part, state, prop, color), E_FAIL)                                                    \
  X(HRESULT, GetThemeMetric, (HTHEME theme, HDC dc, int part, int state, int prop, int* value),   \
    (theme, dc, part, state, prop, value), E_FAIL)                                                \
  X(HRESULT, GetThemeString,                                                                      \
    (HTHEME theme, int part, int state, int prop, LPWSTR buffer, int size),                       \
    (theme, part, state, prop, buffer, size), E_FAIL)                                             \
  X(HRESULT, GetThemeBool, (HTHEME theme, int part, int state, int prop, BOOL* value),            \
    (theme, part, state, prop, value), E_FAIL)                                                    \
  X(HRESULT, GetThemeInt, (HTHEME theme, int part, int state, int prop, int* value),              \
    (theme, part, state, prop, value), E_FAIL)                                                    \
  X(HRESULT, GetThemeEnumValue, (HTHEME theme, int part, int state, int prop, int* value),        \
    (theme, part, state, prop, value), E_FAIL)                                                    \
  X(HRESULT, GetThemePosition, (HTHEME theme, int part, int state, int prop, POINT* point),       \
    (theme, part, state, prop, point), E_FAIL)                                                    \
  X(HRESULT, GetThemeFont, (HTHEME theme, HDC dc, int part, int state, int prop, LOGFONTW* font), \
    (theme, dc, part, state, prop, font), E_FAIL)                                                 \
  X(HRESULT, GetThemeRect, (HTHEME theme, int part, int state, int prop, RECT* rect),             \
    (theme, part, state, prop, rect), E_FAIL)                                                     \
  X(HRESULT, GetThemeMargins,                                                                     \
    (HTHEME theme, HDC dc, int part, int state, int prop, RECT* rect, MARGINS* margins),          \
    (theme, dc, part, state, prop, rect, margins), E_FAIL)                                        \
  X(HRESULT, GetThemeIntList, (HTHEME theme, int part, int state, int prop, INTLIST* list),       \
    (theme, part, state, prop, list), E_FAIL)                                                     \
  X(HRESULT, GetThemePropertyOrigin,                                                              \
    (HTHEME theme, int part, int state, int prop, PROPERTYORIGIN* origin),                        \
    (theme, part, state, prop, origin), E_FAIL)                                                   \
  X(HRESULT, GetThemeFilename,                                                                    \
    (HTHEME theme, int part, int state, int prop, LPWSTR buffer, int size),                       \
    (theme, part, state, prop, buffer, size), E_FAIL)                                             \
  X(COLORREF, GetThemeSysColor, (HTHEME theme, int color), (theme, color), 0xFFFFFF)              \
  X(HBRUSH, GetThemeSysColorBrush, (HTHEME theme, int color), (theme, color), nullptr)            \
  X(BOOL, GetThemeSysBool, (HTHEME theme, int id), (theme, id), FALSE)                            \
  X(int, GetThemeSysSize, (HTHEME theme, int id), (theme, id), 0)                                 \
  X(HRESULT, GetThemeSysFont, (HTHEME theme, int id, LOGFONTW* font), (theme, id, font), E_FAIL)  \
  X(HRESULT, GetThemeSysString, (HTHEME theme, int id, LPWSTR buffer, int size),                  \
    (theme, id, buffer, size), E_FAIL)                                                            \
  X(HRESULT, GetThemeSysInt, (HTHEME theme, int id, int* value), (theme, id, value), E_FAIL)      \
  X(BOOL, IsThemeActive, (), (), FALSE)                                                           \
  X(BOOL, IsAppThemed, (), (), FALSE)                                                             \
  X(HTHEME, GetWindowTheme, (HWND hwnd), (hwnd), nullptr)                                         \
  X(HRESULT, EnableThemeDialogTexture, (HWND hwnd, DWORD flags), (hwnd, flags), E_FAIL)           \
  X(BOOL, IsThemeDialogTextureEnabled, (HWND hwnd), (hwnd), FALSE)                                \
  X(DWORD, GetThemeAppProperties, (), (), 0)                                                      \
  X(HRESULT, GetCurrentThemeName,                                                                 \
    (LPWSTR file, int fileSize, LPWSTR color, int colorSize, LPWSTR size, int sizeSize),          \
    (file, fileSize, color, colorSize, size, sizeSize), E_FAIL)                                   \
  X(HRESULT, GetThemeDocumentationProperty,                                                       \
    (LPCWSTR theme, LPCWSTR property, LPWSTR buffer, int size), (theme, property, buffer, size),  \
    E_FAIL)                                                                                       \
  X(HRESULT, DrawThemeParentBackground, (HWND hwnd, HDC dc, const RECT* rect), (hwnd, dc, rect),  \
    E_FAIL)                                                                                       \
  X(HRESULT, EnableTheming, (BOOL on), (on), E_FAIL)

namespace QvTheme {

// Turns each entry of the list into a plain function declaration, and the binding's source expands
// the same list into the bodies, so a signature is written once and the two cannot drift apart. A
// call goes to the forwarder, which looks the entry up in the current library handle and either
// passes the arguments on or returns the entry's fallback. The handle is filled during static
// initialisation, so a call from another static object's constructor may come before that and get
// the fallback. The functions written out by hand below follow the same path but do not fit the
// list's pattern.
#define QV_THEME_DECLARE(Result, Name, Params, Args, Fallback) Result Name Params;
// IsThemeActive, for example, becomes "BOOL IsThemeActive();" here; the argument list and the
// fallback FALSE are used only by the definition. The parentheses around parameters and arguments
// keep their commas from splitting the macro call. A new entry needs the exact exported name,
// because the definition turns it into the lookup string, and a misspelt one would compile and
// then answer its fallback each time. The types must match the real function as well: the
// looked-up address is cast without a check. Callers must name the namespace, since the system
// header declares the same names globally.
QV_THEME_FUNCTIONS(QV_THEME_DECLARE)
#undef QV_THEME_DECLARE

// Always a NUL-terminated text (count -1) and no second text flags.
HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                      DWORD flags, DWORD flags2, const RECT* rect);
// Always " " for both names: visual styles off for the window.
HRESULT SetWindowTheme(HWND hwnd, LPCWSTR subAppName, LPCWSTR subIdList);
// Kept out of the list because it returns nothing, while the list's definition always ends by
// returning a fallback value. When the library or the entry is missing the call does nothing, and
// the caller is not told; GetThemeAppProperties then answers 0, whatever flags were passed here.
void SetThemeAppProperties(DWORD flags);

// The library's handle (null when it could not be loaded).
HMODULE module();
// Replaces the handle (tests: a library of their own, or none); answers
// the previous one, which the caller then owns.
HMODULE setModule(HMODULE module);

}  // namespace QvTheme
