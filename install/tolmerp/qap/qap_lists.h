// The library-wide lists the host fills and reads back: the two selected-key
// slots, the file transfer servers and the database configuration entries.
// They live from QapInitQapData to QapFreeQapData.
#pragma once

#include <string>

namespace qap::lists {

// The text of selected-key slot SLOT (0 or 1), empty when unset.
std::string selected_key(int slot);
// Frees every list (QapInitQapData, QapFreeQapData).
void free_all();

}  // namespace qap::lists
