// The flat binding: generated forwards for every operation, the hand-made
// ones, the variadic argument lists and the value copies.
#include "ts_binding.h"

#include <cstdarg>
#include <cstring>

#include "ts_widget.h"

// Params and Args carry their own parentheses, so they are pasted in as they stand. The return
// also suits void operations, since C++ lets a void function return a void expression.
#define TS_DEFINE_BINDING(Binding, op, Ret, Params, Args) \
  Ret Binding Params { return tsToolkit->op Args; }
// Expands to nothing, so the functions written out below are not defined a second time.
#define TS_HAND_MADE(Binding, op, Ret, Params, Args)
TS_TOOLKIT_OPERATIONS(TS_DEFINE_BINDING, TS_HAND_MADE)
#undef TS_DEFINE_BINDING
#undef TS_HAND_MADE

#define TS_BINDING_NAME(Binding, op, Ret, Params, Args) #Binding,
const char* const kTsBindingNames[] = {TS_TOOLKIT_OPERATIONS(TS_BINDING_NAME, TS_BINDING_NAME)};
#undef TS_BINDING_NAME
// Both macro arguments emit a name, so the count includes the hand-made operations as well.
const int kTsBindingCount = static_cast<int>(sizeof kTsBindingNames / sizeof kTsBindingNames[0]);

int TsMap(TsObjectRec* object) {
  int result = tsToolkit->map(object);
  // Either hook may be null on its own. A stopTimer answer of 0 keeps map's result: map 3 with
  // stopTimer 0 gives 3, with stopTimer 7 gives 7.
  if (const TsMainWindowHooks* hooks = TsGetMainWindowHooks()) {
    if (hooks->hide) hooks->hide();
    if (hooks->stopTimer) {
      int stopped = hooks->stopTimer();
      if (stopped) result = stopped;
    }
  }
  return result;
}

int TsMapWidget(TsWidgetRec* widget) {
  if (!widget) return 0;
  if (TsIsRealized(widget)) return TsMap(widget);
  // The value must be spelled as a TsArgVal because VaArgs reads it back as that type; the closing
  // nullptr ends the pairs.
  TsVaSetValues(widget, TsN_mappedWhenManaged, TsArgVal{1}, nullptr);
  return 0;
}

void TsUnmapWidget(TsWidgetRec* widget) {
  if (!widget) return;
  if (TsIsRealized(widget)) {
    TsUnmap(widget);
    return;
  }
  TsVaSetValues(widget, TsN_mappedWhenManaged, TsArgVal{0}, nullptr);
}

int TsTranslateToShell(TsObjectRec* object, int* x, int* y) {
  return tsToolkit->translateToShell(object, 0, 0, x, y);
}

void TsTextSelectAll(TsObjectRec* widget) { tsToolkit->textSetSelection(widget, 0, -1); }

namespace {
// The pairs after the last named parameter: counted, then copied into a new
// list (null for none).
struct VaArgs {
  ArgList list = nullptr;
  Cardinal count = 0;
  // The arguments can be walked only once per va_list, so a copy is used up for counting and PAIRS
  // itself for filling. The caller may only call va_end on its list afterwards.
  explicit VaArgs(va_list pairs) {
    va_list counting;
    va_copy(counting, pairs);
    // The null name ends the list and has no value after it, so the value is read only inside the
    // loop.
    while (va_arg(counting, const char*)) {
      (void)va_arg(counting, TsArgVal);
      ++count;
    }
    va_end(counting);
    if (count) list = new TsArg[count];
    for (Cardinal i = 0; i < count; ++i) {
      list[i].name = va_arg(pairs, const char*);
      list[i].value = va_arg(pairs, TsArgVal);
    }
  }
  // Frees the array alone; whatever the names and values point to stays the caller's.
  ~VaArgs() { delete[] list; }
  // A copy would share the array and delete it twice.
  VaArgs(const VaArgs&) = delete;
  VaArgs& operator=(const VaArgs&) = delete;
};
}  // namespace

TsObjectRec* TsVaCreateWidget(const char* name, TsObjectClassRec* classRec, TsObjectRec* parent,
                              ...) {
  va_list pairs;
  va_start(pairs, parent);
  VaArgs args(pairs);
  va_end(pairs);
  // The temporary list lives until createWidget has returned; args then frees it.
  return tsToolkit->createWidget(name, classRec, parent, args.list, args.count);
}

TsObjectRec* TsCreateManagedWidget(const char* name, TsObjectClassRec* classRec,
                                   TsObjectRec* parent, ArgList args, Cardinal count) {
  TsObjectRec* object = tsToolkit->createWidget(name, classRec, parent, args, count);
  // A failed creation is answered as null, and nothing is managed.
  if (object) tsToolkit->manageChild(object);
  return object;
}

TsObjectRec* TsVaCreateManagedWidget(const char* name, TsObjectClassRec* classRec,
                                     TsObjectRec* parent, ...) {
  va_list pairs;
  va_start(pairs, parent);
  VaArgs args(pairs);
  va_end(pairs);
  return TsCreateManagedWidget(name, classRec, parent, args.list, args.count);
}

void TsVaGetValues(TsObjectRec* object, ...) {
  va_list pairs;
  va_start(pairs, object);
  VaArgs args(pairs);
  va_end(pairs);
  // The values are addresses in the caller, so the results outlive the temporary list.
  tsToolkit->getValues(object, args.list, args.count);
}

void TsVaSetValues(TsObjectRec* object, ...) {
  va_list pairs;
  va_start(pairs, object);
  VaArgs args(pairs);
  va_end(pairs);
  tsToolkit->setValues(object, args.list, args.count);
}

void TsCirculateChildrenUp(TsObjectRec* object) { tsToolkit->circulateChildren(object, 1); }
void TsCirculateChildrenDown(TsObjectRec* object) { tsToolkit->circulateChildren(object, 0); }

// ---- Resource value copies ----
char* TsDupString(const char* text) {
  if (!text) return nullptr;
  // One more for the terminating zero: "abc" takes 4 bytes.
  std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

void TsFreeString(char* text) { delete[] text; }

TsLongArrayValue TsDupLongArray(TsLongArrayValue value) {
  if (value.count == 0 || !value.values) return {0, nullptr};
  auto* copy = new std::int32_t[value.count];
  // The size is in bytes: 3 values copy 12.
  std::memcpy(copy, value.values, value.count * sizeof *copy);
  return {value.count, copy};
}

// Clearing the value makes a second call on it do nothing.
void TsFreeLongArray(TsLongArrayValue* value) {
  if (!value || !value->values) return;
  delete[] value->values;
  *value = {0, nullptr};
}

TsVoidValue TsDupVoidValue(TsVoidValue value) {
  if (value.size == 0 || !value.data) return {0, nullptr};
  // Copies the bytes only; pointers within the data still refer to the same targets.
  auto* copy = new unsigned char[value.size];
  std::memcpy(copy, value.data, value.size);
  return {value.size, copy};
}

void TsFreeVoidValue(TsVoidValue* value) {
  if (!value || !value->data) return;
  // Cast back to the type it was allocated as, since delete[] on a void pointer is undefined.
  delete[] static_cast<unsigned char*>(value->data);
  *value = {0, nullptr};
}
