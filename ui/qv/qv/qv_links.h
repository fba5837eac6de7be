// The server's host name that full record links begin with: the
// application sets it when the server names the host; the control windows
// read it when they build a link (qv_controls.h).
#pragma once

#include <string>

void qvSetLinkHostName(const std::u16string& host);
const std::u16string& qvLinkHostName();
