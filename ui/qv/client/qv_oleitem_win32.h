// The client's OLE client item: an object the server embedded in a
// graphics window, held for the toolkit's site part. It loads the object
// from the bytes the server stored, gives it data of a clipboard format,
// reads data (or its whole storage) back, and turns the object's "changed"
// and "closed" notifications into the site part's callbacks.
//
// The site part is reached through QvOleSitePart.
#pragma once

#include <windows.h>

#include <cstddef>

#include "fw_oleitem.h"

// The call data of the site part's callbacks.
struct QvOleCallData {
  long reason;  // 10 changed, 7 closed
  long zero1;
  long zero2;
  long partId;
};

// What the item needs of the toolkit's site part.
class QvOleSitePart {
 public:
  virtual ~QvOleSitePart() = default;
  virtual long partId() const = 0;
  virtual void runCallbacks(const QvOleCallData& data) = 0;
  virtual void invalidate() = 0;
};

constexpr long kQvOleReasonChanged = 10;
constexpr long kQvOleReasonClosed = 7;

class QvCOleClientItem : public fw::OleClientItem {
 public:
  explicit QvCOleClientItem(QvOleSitePart* part) : part_(part) {}

  // Loads the object from native bytes (a compound-file storage). The
  // system's failure code, S_OK when loaded.
  HRESULT LoadNative(const void* bytes, std::size_t length);
  // Gives DATA of format number FORMAT (1 to 15, any other "Native") to the
  // running object. A failure is reported to the toolkit error stream.
  bool SetData(long format, const void* data, std::size_t length);
  // Format 0: the object's whole storage (saved first when it has unsaved
  // changes); 1 to 15 and others: the data of that format. With OUT the
  // bytes come in a block of the toolkit's allocation that the caller
  // frees; LENGTH gets their count. False when the data is not there.
  bool GetData(long format, void** out, std::size_t* length);
  // The clipboard format of format number INDEX + 1.
  static CLIPFORMAT FormatFromIndex(long index);

  void setPart(QvOleSitePart* part) { part_ = part; }

 protected:
  void onChange(Notification what, DWORD param) override;

 private:
  IDataObject* dataObject();
  QvOleSitePart* part_;
};
