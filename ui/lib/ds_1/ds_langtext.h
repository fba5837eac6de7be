// Replacing the texts of a tagged message table from the language text
// file of its module (lib/textinf/<module>0<mode> under the root), shared by
// the "ds" catalog and the display manager's "dm" table.
#pragma once

#include <cstddef>

// One row of such a table: its tag, the variable that holds its current
// text, and the built-in text.
struct DsTextSlot {
  const char* tag;
  const char** current;
  const char* builtin;
};

// Makes every row's current text its built-in text again, then takes the
// file's text for every tag it holds. A replacement whose printf
// conversions differ from the built-in text's is refused with a warning
// (the texts are used as formats), and the built-in text stays. Tags the
// table lacks are ignored. -1 when there is no such file, else 0.
int DsLoadLanguageTexts(const char* module, char mode, DsTextSlot* slots, std::size_t count);

// Loads the texts of the "ds" catalog for text mode MODE: nothing when that
// mode is the one loaded last.
void DsOpenMessageCatalog(char mode);
// The text mode the "ds" catalog was loaded for last (0: none yet): the
// client's text-mode character, which the display manager's table follows.
char DsMessageCatalogMode();
