// The five property pages of the configuration object as COM classes of
// qvc.dll, each over its dialog resource and its presenter (qvc_pages.h).
#pragma once

#include <windows.h>

namespace qvc_pages {
HRESULT create_app_server(IUnknown* outer, REFIID iid, void** out);
HRESULT create_qorshell(IUnknown* outer, REFIID iid, void** out);
HRESULT create_locale(IUnknown* outer, REFIID iid, void** out);
HRESULT create_font(IUnknown* outer, REFIID iid, void** out);
HRESULT create_automation(IUnknown* outer, REFIID iid, void** out);
}  // namespace qvc_pages
