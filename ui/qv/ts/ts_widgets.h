// What the widget classes share: owned text copies, the call data of the
// simple widgets' callbacks, the report of a window that could not be made
// and the conversion of a server colour to a Windows colour.
#pragma once

#include <cstdint>

#include "ts_widget.h"
#include "ts_notify.h"

// An owned copy of XCS TEXT from the runtime's allocator (null stays null,
// as with TsDupString); tsFreeString frees it (null: nothing).
char* tsDupString(const char* text);
void tsFreeString(char* text);

// Reports "Create window failed for widget "<name>" of widget class
// "<class>"" as an error of CLASSNAME's "createWindow()" from SOURCE.
void tsReportCreateWindowFailed(const TsWidgetRec* widget, const char* className,
                                const char* source, int line);

// 0xRRGGBB as a Windows colour (red in the low byte); 0xFFFFFFFF stays (the
// system's window-text colour).
std::uint32_t tsServerColorToColorRef(std::uint32_t rgb);

// The static styles a label's window takes.
inline constexpr std::uint32_t kTsSsLeft = 0x00, kTsSsCenter = 0x01, kTsSsRight = 0x02,
                               kTsSsLeftNoWordWrap = 0x0C, kTsSsNoPrefix = 0x80;
inline constexpr int kTsLabelControlId = 0xFFFF;
// The frame's group box.
inline constexpr std::uint32_t kTsBsGroupBox = 0x07;
// The frame's first pane: the drawing area's view.
inline constexpr int kTsViewControlId = 0xE900;
// The window styles the widgets combine.
inline constexpr std::uint32_t kTsWsClipChildren = 0x02000000, kTsWsVisible = 0x10000000,
                               kTsWsBorder = 0x00800000;
