// What the headers that widl makes from our interface definitions expect
// of ck_base.idl: the system's COM and OLE declarations.
#pragma once

#include <ole2.h>
#include <olectl.h>
#include <windows.h>
