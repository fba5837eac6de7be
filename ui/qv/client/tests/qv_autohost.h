// The automation test host: the client's factory thread and automation
// threads with doubles of the toolkit's class-factory and bridge objects on
// a GUI thread, in a process of its own that outside clients reach through
// COM. Used by the automation tests and the benchmark.
//
// Options (key=value): log=FILE (one line per event, see below),
// stop=EVENT (a named event that ends the host; without it the host ends
// at once), attach_ms=N (the class-factory object attaches its window
// after N ms; -1 never), wait_ms=N (the bound of a creation's waits), automation=0|1,
// session=PROGID and session_clsid=CLSID (the session's class), bare=1
// (also a bare local-server object for the benchmark), trace=0|1 (the
// client trace of the calls, each text as a line "trace TEXT").
//
// The bridge double answers a call by its text: "noanswer..." never,
// "destroy..." destroys the bridge during the call, "error..." sets error
// 7, "swap..." gives the return call swap("x,y",3) and the return string
// "swapped", anything else error 0 with the return string LIB ":" CALL and
// the call itself as return call.
//
// Log lines: "ready session=S application=A", "attach", "request",
// "thread TID", "call TID LIB|CALL", "released TID", "destroyed TID",
// "left TID" (the destroyed bridge's thread left the list),
// "exit left=N ms=M [TIDS not ended]", "factory TID".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The class of the session in the tests, and the bare object's.
extern const wchar_t kQvTestSessionProgId[];
extern const wchar_t kQvTestSessionClsid[];
extern const CLSID kQvTestBareClsid;

int qvAutoHostMain(const std::vector<std::string>& args);
// Registers, in the classes root, Tolm.Application, the test session's
// class and the bare class as local servers started by COMMAND (the
// program's own path with ARGS after it), and the type library at TLB.
bool qvAutoHostRegister(const std::wstring& args, const wchar_t* tlb);
void qvAutoHostUnregister();
