// What font-set answers take from the platform.
#pragma once

// The user's decimal separator, then the thousands separator (none: the
// text ends after the first), as a text.
void dm_user_separators(char out[3]);
