// The graphics window's embedded-object part: the rectangle, the one
// create, the object's operations through the native layer's item, the
// text conversions of the data exchange, and the object's notifications as
// the part's callback.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mbxlate.h"
#include "ts_binding.h"
#include "ts_calldata.h"
#include "ts_callback.h"
#include "ts_error.h"
#include "ts_gpart.h"
#include "ts_olesite.h"
#include "ts_widget.h"
#include "xcscstring.h"

namespace {

// The native layer behind each embedded object here: the constructor gets the part's item from it
// and invalidate() repaints through it. It must be set before a part is made, since a part built
// while it is null gets no item and setting it later does not add one.
TsOleSiteNative* gNative = nullptr;

constexpr const char* kClass = "TsOleSiteGPartRec";
constexpr const char* kSource = "gpart";
constexpr const char* kDefaultApplication = "Tolm";
constexpr int kFormatText = 1;

// Sums are formed in 64 bits and clamped here, so a far move stops at the limit instead of
// wrapping: 2147483647 + 1 stays 2147483647.
std::int32_t saturate(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
// Scales the distance from ORIGIN and leaves ORIGIN itself in place. With origin 10 and factor
// 0.5, 15 becomes 12.5 and is truncated to 12.
std::int32_t scaled(std::int32_t v, int origin, double factor) {
  return tsGPartCoordinate((static_cast<double>(v) - origin) * factor + origin);
}

// Internal (XCS) text as wide text; none gives an empty text.
std::u16string wideOf(const char* xcs) {
  if (!xcs || !*xcs) return std::u16string();
  return XcsCString(xcs).text();
}

// Internal text (up to LENGTH bytes or its NUL) as the locale's multibyte
// text, by way of wide text.
std::string localeTextOf(const char* xcs, std::size_t length) {
  // Stops at LENGTH or the first NUL, so the caller's bytes need no terminator.
  const std::string text(xcs, strnlen(xcs, length));
  XcsCString wide(text.c_str());
  if (wide.text().empty()) return std::string();
  // Four bytes for each wide unit plus the NUL; the buffer is cut to the real length afterwards.
  std::string out(wide.text().size() * 4 + 1, '\0');
  wide.GetString(&out[0], out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The locale's multibyte text (up to LENGTH bytes or its NUL) as internal
// text.
std::string internalTextOf(const char* native, std::size_t length) {
  const std::size_t n = strnlen(native, length);
  // The upper limit keeps n * 4 within the int fields of the control block.
  if (n == 0 || n > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4 - 1))
    return std::string();
  std::string out(n * 4 + 1, '\0');
  MbxlateControl c{static_cast<int>(n), -1, static_cast<int>(n * 4), 0, 0, 0};
  // A negative result alone does not discard the text: while the capacity is positive, whatever
  // reached the buffer is kept.
  if (MbxlateNativeToXcs(native, &out[0], &c) < 0 && c.capacity <= 0) return std::string();
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

void tsSetOleSiteNative(TsOleSiteNative* native) { gNative = native; }
TsOleSiteNative* tsOleSiteNative() { return gNative; }

TsOleSiteGPartRec::TsOleSiteGPartRec(int id, TsObjectRec* owner)
    : TsGPartRec(id, kTsGPartOleSite, owner) {
  if (gNative) item = gNative->makeItem(this);
}

// A snapshot has no callback, item or object: it is only ever erased.
TsOleSiteGPartRec::TsOleSiteGPartRec(const TsOleSiteGPartRec& other)
    : TsGPartRec(other), x(other.x), y(other.y), width(other.width), height(other.height) {}

// The part owns both its callback and its item.
TsOleSiteGPartRec::~TsOleSiteGPartRec() {
  delete callback;
  delete item;
}

TsGPartRec* TsOleSiteGPartRec::clone() const { return new TsOleSiteGPartRec(*this); }

// Clears the created state even when closing throws, so embeddedObject() answers null and a new
// create is accepted. The item itself stays for reuse until the destructor.
void TsOleSiteGPartRec::release() {
  if (!item || !created) return;
  try {
    item->close();
  } catch (const TsOleSiteError&) {
  }
  created = false;
}

void* TsOleSiteGPartRec::embeddedObject() const {
  return item && created ? item->object() : nullptr;
}

// Runs the object before giving it the size. Errors pass to the caller, so each caller catches
// them.
void TsOleSiteGPartRec::applyExtent() {
  if (!item || !created) return;
  item->run();
  item->setExtent(width, height);
}

// The second point holds width and height, not a corner; a single point only moves the part. The
// erase is queued while the rectangle still has its old values, because the old area is the one to
// clear.
void TsOleSiteGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count >= 1 && p) {
    x = p[0].x;
    y = p[0].y;
    if (count >= 2) {
      width = p[1].x;
      height = p[1].y;
    }
  }
  try {
    applyExtent();
  } catch (const TsOleSiteError&) {
  }
}
// The answer points into the part's own array, which the next call overwrites.
void TsOleSiteGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  if (count) *count = 2;
  if (points) *points = points_;
}
// The size does not change, so the object is not given a new extent.
void TsOleSiteGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  queueErase(erase);
  x = saturate(static_cast<std::int64_t>(x) + dx);
  y = saturate(static_cast<std::int64_t>(y) + dy);
}
void TsOleSiteGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
  // The size takes the factor alone, without the origin. With origin 10 and factor 2, x 30 and
  // width 20 become 50 and 40.
  width = tsGPartCoordinate(width * fx);
  height = tsGPartCoordinate(height * fy);
  try {
    applyExtent();
  } catch (const TsOleSiteError&) {
  }
}
void TsOleSiteGPartRec::getPosition(int* px, int* py) {
  if (px) *px = x;
  if (py) *py = y;
}
void TsOleSiteGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                                  std::int32_t* ph) {
  *px = x;
  *py = y;
  *pw = width;
  *ph = height;
}
// An insensitive part is never hit. The margin is strict: x 10 with width 20 takes px from 6 to
// 34. The sums are in 64 bits so that they cannot wrap.
bool TsOleSiteGPartRec::hitTest(int px, int py) {
  if (!(flags & kTsPartSensitive)) return false;
  const std::int64_t l = x, t = y;
  return l - 5 < px && px < l + width + 5 && t - 5 < py && py < t + height + 5;
}

void TsOleSiteGPartRec::draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background,
                             int mode) {
  if (!canvas) return;
  // Mode 2 erases: outline and interior both take the background pixel. It needs no item, so it
  // also works for a snapshot.
  if (mode == 2) {
    TsGCValues v{};
    v.foreground = v.background = v.fillColor = background;
    TsGCRec gc(kTsGCForeground | kTsGCBackground | kTsGCFillColor, &v);
    canvas->fillRectangle(gc, &clip, x, y, width, height);
    return;
  }
  TsGCValues v{};
  v.background = background;
  const TsGCRec frame(kTsGCBackground, &v);  // black outline, white fill
  canvas->fillRectangle(frame, nullptr, x, y, width, height);
  if (!item) return;
  try {
    item->draw(canvas->deviceContext(), x, y, width, height);
    if (item->isOpen()) {
      // An object open in its own window shows hatched.
      TsGCValues h{};
      h.fillStyle = 10;
      // A context built with an empty mask supplies the default colours for the hatch.
      h.fillColor = TsGCRec(0, nullptr).values().foreground;
      h.background = TsGCRec(0, nullptr).values().background;
      const TsGCRec hatch(kTsGCFillStyle | kTsGCFillColor | kTsGCBackground, &h);
      // The pattern is combined by AND, so the object's picture drawn just before still shows
      // through.
      canvas->fillRectangleMasked(hatch, nullptr, x, y, width, height);
    }
  } catch (const TsOleSiteError&) {
  }
}

void TsOleSiteGPartRec::warnCreated(const char* method) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(1, kClass, method, kSource, __LINE__);
  e << "Embedded object is already created";
  e.flush();
}

// A part holds one object at a time: a second create only warns until release() clears the state.
// A failed create leaves the part free for another try.
void TsOleSiteGPartRec::createFromProgId(const char* programId) {
  if (created) return warnCreated("createFromProgId(String)");
  if (!item || !programId) return;
  try {
    created = item->createFromProgId(programId);
  } catch (const TsOleSiteError&) {
    created = false;
  }
}
void TsOleSiteGPartRec::createFromData(const void* data, int length) {
  if (created) return warnCreated("createFromData(TsPointer, long)");
  // The length is tested before the cast, where a negative value would turn into a huge size.
  if (!item || !data || length <= 0) return;
  try {
    created = item->createFromData(data, static_cast<std::size_t>(length));
  } catch (const TsOleSiteError&) {
    created = false;
  }
}
void TsOleSiteGPartRec::createFromFileName(const char* fileName) {
  if (created) return warnCreated("createFromFileName(String)");
  if (!item || !fileName || !*fileName) return;
  try {
    created = item->createFromFile(wideOf(fileName));
  } catch (const TsOleSiteError&) {
    created = false;
  }
}

// Brings the object to the part's present size before the verb; if running or sizing throws, the
// verb is not carried out.
void TsOleSiteGPartRec::doVerb(int verb) {
  if (!item || !created) return;
  try {
    item->run();
    item->setExtent(width, height);
    item->doVerb(verb);
  } catch (const TsOleSiteError&) {
  }
}

void TsOleSiteGPartRec::setHostNames(const char* application, const char* object) {
  if (!item || !created) return;
  try {
    // A null or empty application name falls back to the default, while a null object name becomes
    // an empty text.
    item->setHostNames(wideOf(application && *application ? application : kDefaultApplication),
                       wideOf(object));
  } catch (const TsOleSiteError&) {
  }
}

void TsOleSiteGPartRec::setData(int format, const void* data, int length) {
  // Null data is accepted only with length 0; for the text format that sends a lone NUL.
  if (!item || !created || (!data && length > 0) || length < 0) return;
  try {
    if (format == kFormatText) {
      // The terminating NUL goes with the text.
      const std::string text =
          data ? localeTextOf(static_cast<const char*>(data), static_cast<std::size_t>(length))
               : std::string();
      item->setData(format, text.c_str(), text.size() + 1);
    } else {
      item->setData(format, data, static_cast<std::size_t>(length));
    }
  } catch (const TsOleSiteError&) {
  }
}

// Length -1 means there is no created object, and 0 means that nothing was obtained. A block
// handed out belongs to the caller, who frees it with TsRelease.
void TsOleSiteGPartRec::getData(int format, void** data, int* length) {
  if (data) *data = nullptr;
  if (length) *length = -1;
  if (!item || !created) return;
  void* bytes = nullptr;
  std::size_t size = 0;
  try {
    item->getData(format, &bytes, &size);
  } catch (const TsOleSiteError&) {
    // What was obtained so far is answered.
  }
  // A size that does not fit the int answer is dropped as a whole, not cut short.
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    TsRelease(bytes);
    bytes = nullptr;
    size = 0;
  }
  // The native block is released only after the conversion has read it. The new length counts the
  // NUL, so three bytes of text answer 4; a failed allocation answers null and 0.
  if (format == kFormatText && bytes && size > 0) {
    const std::string text = internalTextOf(static_cast<const char*>(bytes), size);
    TsRelease(bytes);
    bytes = TsAllocate(static_cast<Cardinal>(text.size() + 1));
    if (bytes) std::memcpy(bytes, text.c_str(), text.size() + 1);
    size = bytes ? text.size() + 1 : 0;
  }
  if (length) *length = static_cast<int>(size);
  // Without a place to put the block it is released here, or it would leak.
  if (data)
    *data = bytes;
  else
    TsRelease(bytes);
}

void TsOleSiteGPartRec::invalidate() {
  auto* widget = dynamic_cast<TsWidgetRec*>(owner);
  if (!gNative || !widget || !widget->nativeWindow) return;
  // The native call takes right and bottom edges, not a size: x 10 and width 20 give 30.
  gNative->invalidateRect(widget->nativeWindow, x, y, saturate(static_cast<std::int64_t>(x) + width),
                          saturate(static_cast<std::int64_t>(y) + height));
}

void TsOleSiteGPartRec::runCallback(int reason) {
  if (!callback) return;
  // The record lives on the stack, so a callback must not keep its address.
  TsOleCallData data{reason, 0, 0, id};
  callback->call(&data);
}

// Only reasons 10 and 7 reach the callback, but every reason repaints. The callback must leave the
// part alive, since invalidate() still uses it.
void TsOleSiteGPartRec::objectNotified(int reason) {
  if (reason == 10 || reason == 7) runCallback(reason);
  invalidate();
}
