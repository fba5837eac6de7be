// The tools release of the environment: which table-definition file the
// environment root holds.
#pragma once

// "6.2" in client-embedded or registry-environment mode. Otherwise decided
// once per process by lib/tabledef6.1 and lib/tabledef6.2 under the root:
// only the first gives "6.1", only the second "6.2"; both are a
// configuration error that ends the process with exit code 1; neither
// gives "6.2" with a report.
const char* get_release();
// The same decision for ROOT, without the cache (for tests).
const char* al_release_for_root(const char* root);
