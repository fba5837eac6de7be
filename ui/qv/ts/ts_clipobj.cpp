// The clipboard object: the text it holds, gathered from pieces across
// requests, and the one-shot commands that move text and pictures between
// the server and the clipboard. The clipboard itself is reached in
// ts_clipobj_win32.cpp.
#include <cstring>

#include "al_alloc.h"
#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_names.h"
#include "ts_quark.h"

namespace {

constexpr const char kTag[] = "ui/qv/ts/ts_clipobj";

char* allocate(std::size_t n) {
  if (n > 0x7FFFFFF0u) return nullptr;
  return static_cast<char*>(
      mal_malloc(static_cast<long>(n), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
}

bool sameData(const TsCountedData& a, const TsCountedData& b) {
  return a.count == b.count && a.data == b.data;
}

}  // namespace

void TsClipboardObjectRec::discardPicture() {
  if (data.data) mal_free(data.data, kTag);
  data = {};
  size = 0;
  error = kTsClipNone;
}

void TsClipboardObjectRec::discardText() {
  if (fieldData.data) mal_free(fieldData.data, kTag);
  fieldData = {};
}

bool TsClipboardObjectRec::holdText(const char* text, std::size_t length) {
  char* copy = allocate(length + 1);
  if (!copy) return false;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  discardText();
  fieldData = {static_cast<std::uint32_t>(length), copy};
  return true;
}

void TsClipboardObjectRec::runClipDataType() {
  if (clipDataType == 1)
    readPicture(true);
  else if (clipDataType == 2)
    discardPicture();
  clipDataType = 0;
}

void TsClipboardObjectClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList,
                                           Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsClipboardObjectClassRec))) return;
  auto* c = static_cast<TsClipboardObjectRec*>(newObject);
  // The picture is the object's own from the start; a given one is not.
  c->data = {};
  c->runClipDataType();
  const TsCountedData given = c->fieldData;
  c->fieldData = {};
  if (given.data && !c->holdText(static_cast<const char*>(given.data), given.count))
    c->error = kTsClipNone;
  if (c->fieldData.data) c->transferToWinClipboard();
}

Boolean TsClipboardObjectClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                             TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsClipboardObjectClassRec))) return 0;
  auto* cur = static_cast<TsClipboardObjectRec*>(current);
  auto* c = static_cast<TsClipboardObjectRec*>(newObject);
  // The picture is never set from outside: keep the held one.
  c->data = cur->data;
  if (c->clipDataType != cur->clipDataType) c->runClipDataType();
  if (!sameData(c->fieldData, cur->fieldData)) {
    const TsCountedData given = c->fieldData;
    const TsCountedData held = cur->fieldData;
    c->fieldData = held;  // the held block is the object's
    if (!given.data || given.count == 0) {
      c->discardText();
      c->size = 0;
    } else {
      const std::size_t heldLength = held.data ? held.count : 0;
      const std::size_t total = heldLength + given.count;
      char* joined = total < 0x7FFFFFF0u ? allocate(total + 1) : nullptr;
      if (!joined) {
        c->error = kTsClipNone;  // the held text stays as it was
      } else {
        if (heldLength) std::memcpy(joined, held.data, heldLength);
        std::memcpy(joined + heldLength, given.data, given.count);
        joined[total] = '\0';
        c->discardText();
        c->fieldData = {static_cast<std::uint32_t>(total), joined};
        c->size = static_cast<Cardinal>(total);
        c->error = kTsClipOk;
      }
    }
  }
  if (c->action != cur->action) {
    if (c->action == 5 && c->format != cur->format && c->format != 0) {
      c->transferToWinClipboard();
    } else if (c->action == 4) {
      c->discardText();
      c->discardPicture();
    }
  }
  // The copy that goes away must not free what the object now holds.
  cur->fieldData = {};
  cur->data = {};
  return 0;
}

void TsClipboardObjectClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsClipboardObjectClassRec))) return;
  auto* c = static_cast<TsClipboardObjectRec*>(object);
  const TsQuark dataName = tsQuark(TsN_fieldData);
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name || tsQuark(args[i].name) != dataName || !args[i].value) continue;
    *reinterpret_cast<TsCountedData*>(args[i].value) = c->fieldData;
  }
}

void TsClipboardObjectClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsClipboardObjectClassRec))) return;
  auto* c = static_cast<TsClipboardObjectRec*>(object);
  c->discardText();
  if (c->data.data) mal_free(c->data.data, kTag);
  c->data = {};
}

// The picture buffer's owner: the platform part allocates with this tag.
void* tsClipboardAllocate(std::size_t n) { return allocate(n); }
void tsClipboardFree(void* block) {
  if (block) mal_free(block, kTag);
}
