// The scroll controls that create nothing, and the installed ones.
#include "ts_scrollctl.h"

namespace {
// Holds the one object through which widgets reach their native scroll bars, track bars and tabs.
// Until install() is given another, g_controls points at g_none, whose base methods create nothing
// and answer fixed or passed-in values, so a caller of instance() needs no null check. The
// installed object is not owned and must outlive its use here.
TsScrollControls g_none;
TsScrollControls* g_controls = &g_none;
}  // namespace

void* TsScrollControls::create(Kind, TsWidgetRec*, void*, std::uint32_t, int, int, int, int, int) {
  return nullptr;
}
int TsScrollControls::verticalThumbHeight() { return 16; }
void TsScrollControls::setScrollRange(void*, std::int64_t) {}
void TsScrollControls::setScrollPosition(void*, std::int64_t) {}
void TsScrollControls::setScrollPage(void*, std::uint32_t) {}
void TsScrollControls::setTrackRange(void*, std::int64_t) {}
void TsScrollControls::setTrackPosition(void*, std::int64_t) {}
void TsScrollControls::setTickFrequency(void*, std::int32_t) {}
void TsScrollControls::removeTabs(void*) {}
void TsScrollControls::addTab(void*, int, const std::u16string&, std::intptr_t) {}
void TsScrollControls::setTabData(void*, int, std::intptr_t) {}
int TsScrollControls::tabCount(void*) { return 0; }
void TsScrollControls::selectTab(void*, int) {}
// No tab is selected: 0 would name the first tab.
int TsScrollControls::selectedTab(void*) { return -1; }
// Without a frame around the tabs the window is exactly the display area, at offset 0, 0.
void TsScrollControls::tabWindowSize(void*, int width, int height, int* windowWidth,
                                     int* windowHeight, int* areaX, int* areaY) {
  *windowWidth = width, *windowHeight = height, *areaX = 0, *areaY = 0;
}
void TsScrollControls::showWindowBar(void*, int, bool) {}
void TsScrollControls::setWindowBarRange(void*, int, int) {}
void TsScrollControls::setWindowBarPosition(void*, int, int) {}
void TsScrollControls::clientSize(void*, int* width, int* height) { *width = *height = 0; }

TsScrollControls& TsScrollControls::instance() { return *g_controls; }
void TsScrollControls::install(TsScrollControls* controls) {
  g_controls = controls ? controls : &g_none;
}
