// Font sets and multibyte text: the locale step that ties the internal
// character set (XCS text) to the Windows locale, the one-character
// conversion, and the font set: a Windows font chosen from a small font
// request, with its metrics, its text extent and the font dialog.
#pragma once

#include <cstdint>

#include "ts_quark.h"

// ---- The locale step ----
struct TsCodePageRow {
  const char* name;  // "CP1252"
  int number;        // the toolkit's number of the code page
};
// The name NAME stands for (a name not in the alias table stands for itself).
const char* tsLocaleAlias(const char* name);
// The supported code page named NAME exactly, or null.
const TsCodePageRow* tsFindCodePage(const char* name);

class TsXcs {
 public:
  // The LOCALE setting ("ISO" when unset or empty) mapped through the alias
  // table becomes the character-set layer's locale; the C library's time
  // locale becomes the user's default; the supported code page of the name
  // is remembered. True when the layer took the locale and a code page is
  // remembered.
  static bool initialize();
  // The character-set layer's error handler: reports "XCS FATAL ERROR: ",
  // "XCS WARNING: " or "XCS UNKNOWN MESSAGE: " and the text, then brings the
  // client's message window forward and answers what that answers.
  static int error_handler(int type, const char* str);
  // The code page remembered by the last successful look-up, or null.
  static const TsCodePageRow* codePage();

  using SetLocaleFunction = int (*)(const char* name, int (*handler)(int, const char*));
  // The character-set layer's set-locale call (tests give their own; null:
  // the layer's).
  static void setLocaleFunction(SetLocaleFunction function);
  // What brings the client's message window forward (null: nothing, 0).
  static void setRaiseMessageWindow(int (*raise)());
};

// The first character of XCS TEXT as one wide character (0 for none).
char16_t TsMbCharToWide(const char* text);
// The Windows character set of the current code page (1, the default set,
// for a code page the layer does not know).
int tsCurrentCharset();

// ---- Font requests ----
enum : std::int32_t { kTsPitchFixed = 1, kTsPitchVariable = 2 };
enum : std::int32_t { kTsFamilyNone = 0, kTsFamilyRoman = 1, kTsFamilySwiss = 2 };

struct TsFontSpecRec {
  std::int32_t height;  // negative: character height in pixels
  std::int32_t width;   // 0: natural width
  std::int32_t weight;  // 400, 500, 700
  std::int32_t italic;
  std::int32_t pitch;    // kTsPitch*
  std::int32_t family;   // kTsFamily*
  std::int32_t charset;  // -1: the current code page's
  char face[32];         // XCS text; "DefaultVariable"/"DefaultFixed" ask the defaults
};
static_assert(sizeof(TsFontSpecRec) == 60);

// Fills SPEC: the face (at most 31 bytes, never cutting a character), the
// italic flag for exactly "YES", width and height as decimal numbers, 700
// for "bold", 500 for "medium", else 400; kind "fixed": fixed pitch and no
// family, any other kind: variable pitch, swiss family; character set -1.
void tsMakeFontSpec(const char* face, const char* width, const char* height, const char* italic,
                    const char* weight, const char* kind, TsFontSpecRec* spec);

// The application's font settings the default font sets are made from
// (prepared by the application shell; null texts count as empty).
struct TsApplicationFontSettings {
  const char *face80, *width80, *height80, *italic80, *weight80;
  const char *variableFace, *variableWidth, *variableHeight, *variableItalic, *variableWeight;
};
// Installs SETTINGS (not copied; null: the built-in ones, a "Fixedsys"
// fixed font and no variable face).
void tsSetApplicationFontSettings(const TsApplicationFontSettings* settings);

// What a font set hands out: 13 metrics, italic, pitch, family, the face.
struct TsFontDescription {
  std::int32_t height, ascent, descent, internalLeading, externalLeading, aveCharWidth,
      maxCharWidth, weight, overhang, firstChar, lastChar, defaultChar, breakChar;
  std::int32_t italic, pitch, family;
  char face[32];  // XCS text; empty when it could not be read
};
static_assert(sizeof(TsFontDescription) == 96);

struct TsSize {
  std::int32_t cx, cy;
};

struct tagLOGFONTW;

// A font set; every one is on the registry list and deleted at exit.
struct TsFontSetRec : public TsRegisterable {
  // From SPEC, or the default fixed or variable font when its face names
  // one of them. A set whose font could not be made has zero metrics.
  // FACE, when given, is the whole XCS face in place of SPEC's face field,
  // which holds at most 31 bytes of it: a face of four-byte characters
  // outgrows the field long before it outgrows a Windows face name.
  explicit TsFontSetRec(const TsFontSpecRec* spec, const char* face = nullptr);
  // From a Windows font description, in the current code page's set.
  explicit TsFontSetRec(const tagLOGFONTW* font);
  ~TsFontSetRec() override;

  // The width of XCS TEXT with this font; SIZE (when given) gets width and
  // height.
  virtual int textExtent(const char* text, int ignored, TsSize* size);
  // The font dialog: OK replaces the font (true), Cancel changes nothing.
  bool chooseFont();

  const TsFontDescription& description() const { return description_; }
  void* font() const { return font_; }  // the Windows font, or null

  // The two default sets, made once (later calls do nothing).
  static void createDefaultFontSets();
  static TsFontSetRec* defaultVariable();
  static TsFontSetRec* defaultFixed();

 private:
  void createFromSpec(const TsFontSpecRec& spec, const char* face);
  void createFromLogFont(tagLOGFONTW* font, const char* method);
  // The Windows menu font; false when Windows gives no non-client metrics.
  bool createFromMenuFont();
  void getMetrics();

  void* font_ = nullptr;
  TsFontDescription description_{};
};
