// The portable logic of the application objects: the file object's path
// expansion, open modes and dialog results; the launcher's command lines;
// the help object's command table and failure text; the clipboard object's
// picture rows. The Windows parts call these; nothing here touches the
// platform, so every lookup it needs is passed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- Path references ----
// What a "${NAME}" reference stands for. NAME "QOR" is the environment root,
// "QOR_TMP" the temporary directory, "DESKTOP" the user's desktop folder
// (compared case-sensitively); any other name goes to the environment
// lookup, which answers an empty text for a name it does not know.
struct TsPathLookup {
  std::function<std::u16string()> root;
  std::function<std::u16string()> temporary;
  std::function<std::u16string()> desktop;
  std::function<std::u16string(std::u16string_view name)> environment;
};

// Rounds of replacement before expansion gives up, and the longest text it
// builds: a value that holds its own reference, directly or through others,
// stops there instead of running for ever or growing without end.
inline constexpr int kTsExpandRounds = 64;
inline constexpr std::size_t kTsExpandMaxLength = 32767;

// Replaces every reference, repeating from the start of the text after each
// name until none is left; with SLASHES every "/" then becomes "\". When the
// bound is reached the text is left as it stands and *STOPPED (if given)
// becomes true, for the caller to report.
std::u16string tsExpandPath(std::u16string_view text, const TsPathLookup& lookup, bool slashes,
                            bool* stopped = nullptr);

// ---- The file object ----
// The open mode bits of "createMode".
enum : std::uint32_t {
  kTsFileAccessMask = 0x3,
  kTsFileShareMask = 0x70,
  kTsFileNoInherit = 0x80,
  kTsFileDeleteOnClose = 0x100,
  kTsFileMakeDirectory = 0x200,
  kTsFileRemoveDirectory = 0x400,
  kTsFileCreate = 0x1000,
  kTsFileNoTruncate = 0x2000,
  kTsFileText = 0x4000,
  kTsFileBinary = 0x8000,
  kTsFileReadOnlyAtClose = 0x10000,
  kTsFileHiddenAtClose = 0x20000,
};

// What an open with "createMode" asks of the system: the values the
// system's file open takes (access rights, share flags, creation
// disposition), whether the handle is inherited, and whether the file is
// a buffered stream (text or binary) with line ends translated.
struct TsOpenParams {
  std::uint32_t access = 0;       // 0x80000000 read, 0x40000000 write
  std::uint32_t share = 0;        // 1 read, 2 write
  std::uint32_t disposition = 0;  // 2 create always, 3 open existing, 4 open always
  bool inherit = true;
  bool buffered = false;
  bool text = false;
};
TsOpenParams tsOpenParams(std::uint32_t createMode);

// A name without "\" or "/" that does not begin with "${QOR" lives in the
// client's temporary directory: "${QOR_TMP}\" + NAME. Other names as given.
std::string tsFileObjectName(std::string_view name);

// The dialog "flags" as given to the dialog (the hook and template bits,
// 0x20, 0x40 and 0x80, masked: the client never supplies a hook or a
// template) and as read back.
inline constexpr std::uint32_t kTsDialogFlagsUnsupported = 0xE0;
inline constexpr std::uint32_t kTsDialogFlagsReadMask = 0xFF12BE07;
inline constexpr std::uint32_t kTsDialogMultiSelect = 0x200;
inline std::uint32_t tsDialogFlagsIn(std::uint32_t flags) {
  return flags & ~kTsDialogFlagsUnsupported;
}
inline std::uint32_t tsDialogFlagsOut(std::uint32_t flags) {
  return flags & kTsDialogFlagsReadMask;
}

// The dialog's file-name buffer in characters, its last one kept for the
// NUL; a preset name longer than that is cut.
inline constexpr std::size_t kTsDialogNameChars = 2048;
std::u16string tsDialogPreset(std::u16string_view name);

// The chosen files of a dialog's result buffer: FOLDER (no trailing "\")
// and every full path. BUFFER holds CAPACITY characters; a multiple
// selection is "folder\0name\0name\0\0", a single one the full path with
// the file name at NAME_OFFSET. Nothing is read past CAPACITY, so a result
// without its final NUL ends at the buffer's end. False when the buffer
// names no file.
struct TsDialogResult {
  std::u16string folder;
  std::vector<std::u16string> paths;
};
bool tsParseDialogResult(const char16_t* buffer, std::size_t capacity, std::size_t nameOffset,
                         bool multiSelect, TsDialogResult* result);

// "stringArray": every path's part after FOLDER and its separator, each
// followed by a NUL, in internal text. TO_INTERNAL converts wide text to
// internal text; the line feeds it is given between the names become NULs,
// a four-byte character (0x9B and three bytes) stepped over whole. False
// when an incomplete four-byte character ends the scan (the bytes before it
// are kept).
bool tsBuildStringArray(const TsDialogResult& result,
                        const std::function<std::string(const std::u16string&)>& toInternal,
                        std::string* out);

// A file over a system handle. Plain files read and write straight
// through; buffered ones (text or binary mode) go through a buffer of their
// own, and in text mode "\r\n" reads as "\n" and "\n" is written as
// "\r\n". Every operation answers 0 or the system's error code.
class TsFileHandle {
 public:
  virtual ~TsFileHandle() = default;
  virtual unsigned long open(const std::u16string& path, const TsOpenParams& params) = 0;
  virtual bool isOpen() const = 0;
  virtual unsigned long close() = 0;
  virtual unsigned long read(void* buffer, std::size_t length, std::size_t* got) = 0;
  virtual unsigned long write(const void* bytes, std::size_t length) = 0;
  virtual unsigned long flush() = 0;
  // Positions at the start, or at the end answering the position there.
  virtual unsigned long toStart() = 0;
  virtual unsigned long toEnd(std::uint64_t* position) = 0;
  // The file's length on disk.
  virtual unsigned long length(std::uint64_t* bytes) = 0;
};

// The system's raw file: open, read, write, seek and length over a handle.
class TsRawFile {
 public:
  virtual ~TsRawFile() = default;
  virtual unsigned long open(const std::u16string& path, const TsOpenParams& params) = 0;
  virtual bool isOpen() const = 0;
  virtual unsigned long close() = 0;
  virtual unsigned long read(void* buffer, std::size_t length, std::size_t* got) = 0;
  virtual unsigned long write(const void* bytes, std::size_t length) = 0;
  // Moves to OFFSET from the start (FROM 0), the current position (1) or
  // the end (2); answers the new position.
  virtual unsigned long seek(std::int64_t offset, int from, std::uint64_t* position) = 0;
  virtual unsigned long length(std::uint64_t* bytes) = 0;
};
std::unique_ptr<TsRawFile> tsSystemRawFile();

// The file object's file: plain over RAW, or buffered (text mode when
// TEXT): writes gather in a buffer of kTsFileBufferBytes, reads come
// through one of kTsFileReadAheadBytes (the system call per block, not the
// copy, is what a read costs).
inline constexpr std::size_t kTsFileBufferBytes = 4096;
inline constexpr std::size_t kTsFileReadAheadBytes = 65536;
std::unique_ptr<TsFileHandle> tsMakeFileHandle(std::unique_ptr<TsRawFile> raw, bool buffered);

// The file system's other calls of the file object; 0 or the error code.
unsigned long tsMakeDirectory(const std::u16string& path);
unsigned long tsRemoveDirectory(const std::u16string& path);
unsigned long tsDeleteFile(const std::u16string& path);
// Clears the read-only and hidden attributes of an existing file and sets
// the ones asked for, its times unchanged.
unsigned long tsSetCloseAttributes(const std::u16string& path, bool readOnly, bool hidden);

// The file object's blocks ("stringArray"), in the runtime's allocator.
void* tsFileObjectAllocate(std::size_t n);
void tsFileObjectFree(void* block);

// ---- The launcher ----
// Removes a leading "file://" (any letter case).
std::u16string tsStripFileScheme(std::u16string_view text);
// Absolute: begins with "\" or its second character is ":".
bool tsIsAbsolutePath(std::u16string_view path);

// Splits a command line into program and parameters: the whole text when
// it names an existing path; else the first split at an unquoted space
// whose left part exists; else the first unquoted space. Quotes are kept.
struct TsCommandSplit {
  std::u16string program;
  std::u16string parameters;
};
TsCommandSplit tsSplitCommandLine(std::u16string_view text,
                                  const std::function<bool(const std::u16string&)>& exists);

// TEXT in double quotes unless it is already quoted.
std::u16string tsQuoted(std::u16string_view text);

// A direct start's command line: the program quoted, a blank and the
// parameters, so the child sees the parameters from its first argument.
std::u16string tsDirectCommandLine(std::u16string_view program, std::u16string_view parameters);

// A program text that is a web document ("http://", "www." or ".htm" in
// any letter case), and the browser's parameter for it: "file://" before an
// absolute path, backslashes as slashes, in double quotes. QUOTE_FREE_PROGRAM
// is the program with its double quotes removed.
bool tsIsWebDocument(std::u16string_view quoteFreeProgram);
std::u16string tsWebParameter(std::u16string_view quoteFreeProgram);

// The command line of a start through a document's associated program.
// ASSOCIATED answers the executable for (folder, file name), empty when
// none; LONG_NAME the file name of an executable's long path form; EXISTS
// whether a path names an existing file. Empty (a failed start) for
// "outlook.exe"; else the command line: the associated program quoted
// (" /w" after Word's), the parameters and the document quoted.
struct TsAssociation {
  std::function<std::u16string(const std::u16string& folder, const std::u16string& file)>
      associated;
  std::function<std::u16string(const std::u16string& executable)> longName;
  std::function<bool(const std::u16string&)> exists;
};
bool tsDocumentCommandLine(std::u16string_view commandLine, std::u16string_view program,
                           std::u16string_view parameters, const TsAssociation& lookup,
                           std::u16string* out);

// The start's failure text.
std::string tsStartFailureText(std::string_view appName, std::string_view commandLine,
                               std::string_view verb, unsigned long error);

// ---- The help object ----
enum class TsHelpEngine { kWinHelp, kHtmlHelp };
struct TsHelpCommand {
  TsHelpEngine engine;
  std::uint32_t command;
};
TsHelpCommand tsHelpCommand(std::uint32_t helpType);
// Whether a WinHelp command makes its object the current WinHelp user
// (finder, context, set contents) or clears the user (quit).
bool tsHelpTakesUser(std::uint32_t command);
bool tsHelpQuits(std::uint32_t command);
// The failure text of an HTML Help call that answered 0 (FILE as held,
// unexpanded).
std::string tsHtmlHelpFailureText(std::string_view file, std::uint32_t command,
                                  std::uint32_t context);

// ---- The clipboard object's pictures ----
// The clipboard object's results.
enum : int {
  kTsClipOk = 0,
  kTsClipNone = -1,
  kTsClipNoFormat = -2,
  kTsClipBadDepth = -3,
  kTsClipNotOpened = -4,
};

// The colour depth a bitmap of PLANES x BITS is copied at: 1, 4, 8 or 24.
int tsPictureDepth(int planes, int bitsPerPixel);

// A picture as one colour index per pixel, top row first, with its colours
// (0x00RRGGBB).
struct TsIndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint32_t> colours;
};

// Converts a device-independent picture's bits (rows bottom-up, each padded
// to 4 bytes; a negative height is top-down) of DEPTH 1, 4 or 8 with its
// colour TABLE (blue, green, red, reserved per entry, TABLE_COUNT entries)
// to one byte per pixel. 8-bit values are renumbered in order of first use
// from the top row and the colours compacted to those used. COMPRESSION not
// 0 gives kTsClipNoFormat, another depth kTsClipBadDepth; sizes beyond what
// BITS_LENGTH holds, or beyond MAX_PIXELS, kTsClipNoFormat. 0 on success.
int tsDibToIndexed(const std::uint8_t* bits, std::size_t bitsLength, int width, int height,
                   int depth, int compression, const std::uint8_t* table, int tableCount,
                   TsIndexedPicture* out, std::uint64_t maxPixels = 1ull << 28);

// The GIF output buffer for PIXELS and COLOURS: 3 x (pixels + colours)
// bytes and the fixed part (signature, screen, the full 256-entry colour
// table the encoder always writes, the image header and trailer), which a
// small picture's 3 x (pixels + colours) alone would not hold; checked in
// 64 bits; false when it does not fit in MAX_BYTES.
inline constexpr std::uint64_t kTsGifFixedBytes = 1024;
bool tsGifBufferSize(std::uint64_t pixels, std::uint64_t colours, std::uint64_t maxBytes,
                     std::size_t* bytes);

// ---- What the objects ask of the platform ----
// The runtime's reference values: the environment root, the temporary
// directory, the user's desktop folder and the environment.
TsPathLookup tsRuntimePathLookup();

// The help engines, replaceable for tests (null: the system's). WINDOW is
// the application's main window; the answers are the engines' own.
struct TsHelpEngineCalls {
  int (*winHelp)(void* window, const char16_t* file, std::uint32_t command, std::uintptr_t data);
  void* (*htmlHelp)(void* window, const char16_t* file, std::uint32_t command, std::uintptr_t data);
};
void tsSetHelpEngineCalls(const TsHelpEngineCalls* calls);
const TsHelpEngineCalls* tsSystemHelpEngineCalls();
// The help object that last used WinHelp with a finder, context or
// set-contents command, or null.
class TsHelpObjectRec;
TsHelpObjectRec* tsCurrentWinHelpUser();

// The clipboard object's blocks (the runtime's allocator, its tag).
void* tsClipboardAllocate(std::size_t n);
void tsClipboardFree(void* block);
