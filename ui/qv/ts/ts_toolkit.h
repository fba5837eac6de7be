// The toolkit object: the one facade through which the display manager,
// the widgets and views, the native windows and the application shell reach
// the toolkit. Each operation does a small piece of work itself or checks
// its argument and forwards to the object, class record, display, colour
// table, font set, image or graphics context that does the work. The
// operations are listed in ts_toolkit_ops.h in their order; the flat
// binding (ts_binding.h) offers each as a plain function.
//
// GUI thread only. Other threads hand work over through the thread
// synchronizer (ts_eventsrc.h).
#pragma once

#include <cstdint>

#include "ts_callback.h"
#include "ts_display.h"
#include "ts_eventsrc.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_image.h"
#include "ts_object.h"
#include "ts_resource.h"
#include "ts_toolkit_ops.h"
#include "ts_views.h"

class TsEventRec;
class TsWidgetRec;

// The box textExtents fills.
struct TsTextBox {
  std::int32_t x, y, width, height;
};

class TsToolkit : public TsRegisterable {
 public:
  TsToolkit();
  ~TsToolkit() override;
  TsToolkit(const TsToolkit&) = delete;
  TsToolkit& operator=(const TsToolkit&) = delete;

#define TS_DECLARE_OPERATION(Binding, op, Ret, Params, Args) virtual Ret op Params;
  TS_TOOLKIT_OPERATIONS(TS_DECLARE_OPERATION, TS_DECLARE_OPERATION)
#undef TS_DECLARE_OPERATION
};

// The process-wide toolkit object: null until TsToolkitStart has run.
extern TsToolkit* tsToolkit;

// Once per process (later calls answer true at once): the ten font
// settings into the resource database, the colour table set up, the
// toolkit object created. True.
Boolean TsToolkitStart();
// The first call takes the LOCALE setting into the character-set layer and
// the C library (TsXcs::initialize), initialises the display and creates
// the default font sets, and answers the locale step's result; every later
// call reads the display's device values and colours again and answers
// true.
Boolean TsSetLocale();
Boolean TsToolkitExists();

// The ten font settings TsToolkitStart stores, in the database's order
// fontName80, fontWidth80, fontHeight80, fontWeight80, fontItalic80 and the
// same for 132 columns; copied. Null texts count as empty.
void TsSetToolkitFontSettings(const char* const texts[10]);

// The locale numericSeparators reads (0, the default: the user's default
// locale; tests name another).
void TsSetNumericSeparatorLocale(unsigned long localeId);

// The application's main window (the start-up logo window): what hides it
// and stops its timer when a widget maps. STOPTIMER answers what stopping
// gave, 0 when no timer ran.
struct TsMainWindowHooks {
  void (*hide)();
  int (*stopTimer)();
};
// Installs HOOKS (not copied; null: none).
void TsSetMainWindowHooks(const TsMainWindowHooks* hooks);
const TsMainWindowHooks* TsGetMainWindowHooks();
