// What the tests of the feature switches need besides the interface.
#pragma once

// Forgets the loaded features so that the next question reads the files
// again (the trees stay as they were built).
void xml_features_forget();
// The applications version that the loader reads: -1 when the versions file
// cannot be opened or read, else the number found (0 when none).
long get_apps_version();
