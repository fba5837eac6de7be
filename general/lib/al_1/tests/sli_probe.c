/* A small library for the loader tests: which copy was loaded, and the two
   forms of version function. */
__declspec(dllexport) int probe_id(void) { return PROBE_ID; }
__declspec(dllexport) int get_sliprobe_version(void) { return 620; }
__declspec(dllexport) int get_version(void) { return 1; }
