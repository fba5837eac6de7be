// The automation server's arguments as VARIANTs: an automation client's
// array read into the call text, and the server's return call written back
// into the array's by-reference elements.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>

// NAME "(" the texts of the elements of the one-dimensional VARIANT array
// ARGS from its lower to its upper bound ")"; no array (or one that is not
// a one-dimensional VARIANT array) gives NAME "()".
std::u16string QvAutoCallText(const std::u16string& name, SAFEARRAY* args);
// Parses RETURN_CALL into the by-reference elements of ARGS. A text
// element's old string is freed before the new one is stored (the callee
// owns an in-out string). Returns the number of arguments read.
std::size_t QvAutoApplyReturnCall(const std::u16string& returnCall, SAFEARRAY* args);
