// What the graphics window's embedded-object part asks of the native OLE
// layer: one item per part, holding the object, its storage and the
// container document, and drawing it into the window. The part does the
// bookkeeping (whether an object exists, the warnings, the text
// conversions, the callbacks); the item only speaks to the object.
//
// An item's operations may throw TsOleSiteError for a failure the object
// or the system raised; the part swallows it where it is told to.
#pragma once

#include <cstddef>
#include <string>

class TsOleSiteGPartRec;

struct TsOleSiteError {
  long code;  // the system's failure code
};

class TsOleSiteItem {
 public:
  virtual ~TsOleSiteItem() = default;
  // The create operations answer whether an object exists now.
  // PROGRAM_ID is ANSI text (the item converts it to wide text and looks up
  // its class id); FILE_NAME wide text.
  virtual bool createFromProgId(const char* programId) = 0;
  virtual bool createFromData(const void* bytes, std::size_t length) = 0;
  virtual bool createFromFile(const std::u16string& fileName) = 0;
  // Runs the object.
  virtual void run() = 0;
  // The object's extent for the content aspect, given in pixels (the item
  // converts them to HIMETRIC on the display's device context).
  virtual void setExtent(int width, int height) = 0;
  // Performs VERB with no message and no site window.
  virtual void doVerb(int verb) = 0;
  virtual void setHostNames(const std::u16string& application, const std::u16string& object) = 0;
  // Format numbers as the client item's table; GET_DATA's block is the
  // toolkit's (TsAllocate), null when only the length is asked.
  virtual bool setData(int format, const void* bytes, std::size_t length) = 0;
  virtual bool getData(int format, void** bytes, std::size_t* length) = 0;
  // Closes the object, saving it when it is dirty.
  virtual void close() = 0;
  // Draws the object in its current aspect into the rectangle of device
  // context DC (the window canvas's; null draws nothing).
  virtual void draw(void* dc, int x, int y, int width, int height) = 0;
  // Whether the object is open in its own server window.
  virtual bool isOpen() = 0;
  // The object's interface, null when none.
  virtual void* object() = 0;
};

class TsOleSiteNative {
 public:
  virtual ~TsOleSiteNative() = default;
  // A new item (and container document) whose notifications reach PART;
  // null when none could be made.
  virtual TsOleSiteItem* makeItem(TsOleSiteGPartRec* part) = 0;
  // Invalidates the rectangle (right and bottom outside) of native WINDOW,
  // with erasing.
  virtual void invalidateRect(void* window, int left, int top, int right, int bottom) = 0;
};

// Installed by the client's native layer (none natively: sites then have
// no item).
void tsSetOleSiteNative(TsOleSiteNative* native);
TsOleSiteNative* tsOleSiteNative();
