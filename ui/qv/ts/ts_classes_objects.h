// The toolkit objects that are not widgets, and the character window:
// the application object, the clipboard, file and help objects, and the
// OLE objects.
#pragma once

#include "ts_classes_base.h"

class TsApplet;
class TsOleCallState;

class TsApplicationObjectRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsApplicationObjectRec(const TsApplicationObjectRec&) = default;
  TS_OBJECT_CLONE(TsApplicationObjectRec)

  char* appName = nullptr;
  char* commandLine = nullptr;
  char* directory = nullptr;
  char* stdinName = nullptr;
  char* stdoutName = nullptr;
  char* stderrName = nullptr;
  char* label = nullptr;
  Boolean status = 0;
  std::int32_t reason = 0;
  std::int32_t exitCode = 0;
  TsCallbackList callback = nullptr;

  // Reports the end of the started program: while "status" is true,
  // "exitCode" becomes EXIT_CODE, "status" false (unless the program runs
  // unwatched, reason 5) and the callbacks run with {exit code, reason}.
  void reportEnd(std::int32_t exitCode);

  TsApplet* applet = nullptr;
  TsObjectRec* ownerShell = nullptr;
};
class TsApplicationObjectClassRec : public TsClassRecOf<TsApplicationObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsApplicationObjectClassRec tsApplicationObjectClassRec;

class TsCWinWidgetRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsCWinWidgetRec(const TsCWinWidgetRec&) = default;
  TS_OBJECT_CLONE(TsCWinWidgetRec)

  std::int32_t process = 0;
  std::int32_t object = 0;
  TsObjectRec* context = nullptr;
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::int32_t curRow = 0;
  std::int32_t curColumn = 0;
  std::uint16_t attr = 0;
  char* string = nullptr;
  TsCallbackList callback = nullptr;
};
class TsCWinWidgetClassRec : public TsClassRecOf<TsCWinWidgetRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  // Character windows over the cell model (ts_cellwidgets.h).
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsCWinWidgetClassRec tsCWinWidgetClassRec;

class TsClipboardObjectRec : public TsObjectRec, public TsClipboardObjectOps {
 public:
  using TsObjectRec::TsObjectRec;
  TsClipboardObjectRec(const TsClipboardObjectRec&) = default;
  TS_OBJECT_CLONE(TsClipboardObjectRec)

  // ---- Transfers (ts_clipobj.cpp; the clipboard in ts_clipobj_win32.cpp) ----
  // Reads the clipboard in "format"; sets "error" and answers it.
  int transferFromWinClipboard() override;
  // Puts the held text on the clipboard when "format" is 3.
  void transferToWinClipboard();
  // Reads the clipboard's picture into "data" as GIF (opening the
  // clipboard itself when OPEN).
  void readPicture(bool open);
  // Runs the one-shot "clipDataType" command and resets it.
  void runClipDataType();
  // Frees the held picture ("size" 0, "error" -1) or the held text.
  void discardPicture();
  void discardText();
  // Replaces the held text by a copy of the LENGTH bytes at TEXT (with a
  // NUL after them); false when the memory is refused.
  bool holdText(const char* text, std::size_t length);

  Cardinal clipDataType = 0;
  TsCountedData data = {};
  TsCountedData fieldData = {};
  Cardinal size = 0;
  std::int32_t error = 0;
  std::int32_t format = 0;
  std::int32_t action = 0;
};
class TsClipboardObjectClassRec : public TsClassRecOf<TsClipboardObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsClipboardObjectClassRec tsClipboardObjectClassRec;

class TsFileHandle;
class TsFileObjectRec : public TsObjectRec, public TsFileObjectOps {
 public:
  using TsObjectRec::TsObjectRec;
  TsFileObjectRec(const TsFileObjectRec&) = default;
  TS_OBJECT_CLONE(TsFileObjectRec)

  char* fileName = nullptr;
  Cardinal createMode = 0;
  TsCountedData data = {};
  Cardinal size = 0;
  Cardinal readSize = 0;
  std::int32_t error = 0;
  Boolean appendMode = 0;
  char* defaultFileExtension = nullptr;
  char* dialogTitle = nullptr;
  std::int32_t dialogType = 0;
  char* directory = nullptr;
  char* fileFilter = nullptr;
  std::int32_t fileCount = 0;
  std::int32_t fileIndex = 0;
  std::int32_t flags = 0;
  TsCountedData stringArray = {};
  std::int32_t reason = 0;
  std::int32_t fileFilterIndex = 0;

  // Behaviour (ts_fileobject.cpp; the dialogs in ts_fileobj_win32.cpp).
  Boolean showDirectoryDialog() override;
  Boolean showFileDialog() override;
  // Opens expandPath("fileName") by "createMode" and positions.
  void openFile();
  void reopenFile();
  void position();
  // The "size" a get computes.
  Cardinal computeSize();
  // Sets "error" to the negation of a system error code (0 keeps it).
  void failWith(unsigned long code);

  char* readBuffer = nullptr;
  Boolean deleteOnClose = 0;
  Boolean isOpen = 0;
  std::vector<std::u16string>* selection = nullptr;
  TsObjectRec* ownerShell = nullptr;
  TsFileHandle* file = nullptr;
  // The path opened with delete-on-close: the one deleted at destroy.
  std::u16string* deletePath = nullptr;
};
class TsFileObjectClassRec : public TsClassRecOf<TsFileObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsFileObjectClassRec tsFileObjectClassRec;

class TsHelpObjectRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsHelpObjectRec(const TsHelpObjectRec&) = default;
  TS_OBJECT_CLONE(TsHelpObjectRec)

  char* fileName = nullptr;
  Cardinal context = 0;
  Cardinal helpType = 0;

  // Shows the help the resources describe (ts_helpobj.cpp).
  void startHelpViewer();
};
class TsHelpObjectClassRec : public TsClassRecOf<TsHelpObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsHelpObjectClassRec tsHelpObjectClassRec;

class TsOleObjectRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsOleObjectRec(const TsOleObjectRec&) = default;
  TS_OBJECT_CLONE(TsOleObjectRec)

  TsCallbackList callback = nullptr;
  // The hidden notification window of the native layer (ts_oleobj.h).
  void* notifyWindow = nullptr;

  // A notification of the native layer, on the GUI thread: runs "callback"
  // with {reason, 0, 0, 0}.
  virtual void notify(int reason);
};
class TsOleObjectClassRec : public TsClassRecOf<TsOleObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsOleObjectClassRec tsOleObjectClassRec;

class TsOleAutomationRec : public TsOleObjectRec {
 public:
  using TsOleObjectRec::TsOleObjectRec;
  TsOleAutomationRec(const TsOleAutomationRec&) = default;
  TS_OBJECT_CLONE(TsOleAutomationRec)

  char* dllName = nullptr;
  char* functionCall = nullptr;
  TsCountedData functionCallVoid = {};
  char* returnString = nullptr;
  TsCountedData returnCall = {};
  std::int32_t error = 0;
  Boolean binaryMode = 0;
  Boolean extendedEvents = 0;
  std::int32_t reason = 0;
  TsCallbackList extEventCallback = nullptr;
  // What the automation thread and this object share (ts_oleobj.h), and
  // the native layer's automation thread.
  TsOleCallState* callState = nullptr;
  void* workerThread = nullptr;

  void notify(int reason) override;
};
class TsOleAutomationClassRec : public TsClassRecOf<TsOleAutomationRec, TsOleObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsOleAutomationClassRec tsOleAutomationClassRec;

class TsOleClassFactoryRec : public TsOleObjectRec {
 public:
  using TsOleObjectRec::TsOleObjectRec;
  TsOleClassFactoryRec(const TsOleClassFactoryRec&) = default;
  TS_OBJECT_CLONE(TsOleClassFactoryRec)

  char* classId = nullptr;
  char* progId = nullptr;
  Boolean multiInstance = 0;
};
class TsOleClassFactoryClassRec : public TsClassRecOf<TsOleClassFactoryRec, TsOleObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  // Keeps copies of the two texts and hands the notification window to
  // the client's class factories.
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
};
extern TsOleClassFactoryClassRec tsOleClassFactoryClassRec;

class TsOleServerRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsOleServerRec(const TsOleServerRec&) = default;
  TS_OBJECT_CLONE(TsOleServerRec)

  std::int32_t process = 0;
  std::int32_t object = 0;
  std::uint32_t maxWidth = 0;
  std::uint32_t maxHeight = 0;
  char* progId = nullptr;
  char* shellName = nullptr;
  char* classId = nullptr;
  char* appName = nullptr;
  char* docName = nullptr;
  std::int32_t oleNotify = 0;
  Boolean modified = 0;
  TsCountedData nativeData = {};
  TsCountedData objectList = {};
  std::int32_t error = 0;
  TsCallbackList callback = nullptr;
  // The object's COM part (the three interfaces a container calls), made
  // by the native layer of ts_oleobj.h; none natively.
  void* comPart = nullptr;

  // Runs "callback" with {reason, 0, value, 0}: the container's actions
  // the server hears of.
  void raiseReason(int reason, std::uint32_t value = 0);
};
class TsOleServerClassRec : public TsClassRecOf<TsOleServerRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  // Keeps copies of the texts, the native data and the object list, and
  // makes the COM part.
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  // Disconnects the COM part's clients and lets it go (it lives on until
  // its last release, cut off from this record), then frees the copies.
  void destroy(TsObjectRec* object) override;
  // New copies of changed values; each "oleNotify" named acts once.
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsOleServerClassRec tsOleServerClassRec;
