/*
 * Swaps the current texts of a message table for those of a language mode, falling back to the
 * built-in ones. DsOpenMessageCatalog presents ds_catalog as slots and passes them to
 * DsLoadLanguageTexts, which resets them and lets hashtext feed entries to take_entry. Slots point
 * into the catalog rows, so a replacement shows at once in DsCatalogText.
 */
#include "ds_langtext.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "al_textinf.h"
#include "ds_error.h"

namespace {

// Replacement texts live for the process: callers compare catalog texts by
// identity and may hold a text across a reload.
const char* pooled(const char* text) {
  // A deque does not move its strings when it grows at the end, so pointers handed out earlier
  // stay valid.
  static std::deque<std::string> pool;
  pool.emplace_back(text);
  return pool.back().c_str();
}

struct Loading {
  const char* module;
  char mode;
  DsTextSlot* slots;
  std::size_t count;
};

int take_entry(const char* key, const char* text, void* user) {
  const Loading& loading = *static_cast<const Loading*>(user);
  for (std::size_t i = 0; i < loading.count; ++i) {
    DsTextSlot& slot = loading.slots[i];
    if (std::strcmp(slot.tag, key) != 0) continue;
    // Callers pass arguments that fit the built-in text; other conversions would make the
    // formatter misread them.
    if (!textinf_same_conversions(slot.builtin, text)) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "Text of %s in lib/textinf/%s0%c has other conversions than its built-in "
                    "text; the built-in text is kept\n",
                    key, loading.module, loading.mode);
      DsReportError("ui/lib/ds_1/ds_langtext", __LINE__, "DsLoadLanguageTexts", DS_SEVERITY_WARNING,
                    nullptr, message);
    } else if (std::strcmp(text, slot.builtin) != 0) {
      *slot.current = pooled(text);
    }
    break;
  }
  return 0;
}

}  // namespace

int DsLoadLanguageTexts(const char* module, char mode, DsTextSlot* slots, std::size_t count) {
  // Without this reset, a tag absent from the new mode's texts would keep the previous mode's
  // text.
  for (std::size_t i = 0; i < count; ++i) *slots[i].current = slots[i].builtin;
  Loading loading{module, mode, slots, count};
  return hashtext(module, static_cast<unsigned char>(mode), take_entry, &loading) < 0 ? -1 : 0;
}

namespace {
bool g_catalog_loaded = false;
char g_catalog_mode = 0;
}  // namespace

char DsMessageCatalogMode() { return g_catalog_loaded ? g_catalog_mode : 0; }

void DsOpenMessageCatalog(char mode) {
  bool& loaded = g_catalog_loaded;
  char& loaded_mode = g_catalog_mode;
  // Returning here keeps the current text pointers and adds no further copies to the pool.
  if (loaded && mode == loaded_mode) return;
  // The rows as the language text layer sees them, made once.
  static std::vector<DsTextSlot> slots = [] {
    std::vector<DsTextSlot> rows;
    for (DsCatalogRow* row = ds_catalog; row->keyword; ++row)
      rows.push_back({row->keyword, &row->current, row->default_text});
    return rows;
  }();
  DsLoadLanguageTexts("ds", mode, slots.data(), slots.size());
  loaded = true;
  loaded_mode = mode;
}
