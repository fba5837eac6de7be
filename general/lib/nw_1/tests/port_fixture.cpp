// A stand-in for the login service's library: it answers one port.
#ifdef _WIN32
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifdef NO_PORT_SYMBOL
EXPORT int SomethingElse() { return 1; }
#else
EXPORT int GetDaemonPortFromRegistry() { return 7321; }
#endif
