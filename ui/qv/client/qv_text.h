// The client program's message texts by string number: the texts of its
// message boxes, dialogs and the logo window's host details, in one table.
#pragma once

enum : int {
  kQvStrOleInit = 100,
  kQvStrHostInformation = 104,
  kQvStrHostname = 157,
  kQvStrQor = 158,
  kQvStrUsername = 159,
  kQvStrError = 160,
  kQvStrErrorNoWindow = 161,
  kQvStrSessionActive = 162,
  kQvStrSysConfig = 163,
  kQvStrCannotLogin = 164,
  kQvStrCannotConnectHost = 165,
  kQvStrCannotConnectShell = 166,
  kQvStrSuspendCancelled = 167,
  kQvStrNoLogo = 168,
  kQvStrInitFailed = 170,
  kQvStrReconnect = 176,
  kQvStrTimeout = 177,
  kQvStrLoginFor = 178,
  kQvStrNoConfigObject = 180,
  kQvStrLoadFailed = 182,
  kQvStrSaveAsk = 183,
  kQvStrSaveFailed = 184,
  kQvStrConnectionLost = 186,
  kQvStrOk = 300,
  kQvStrSystemInfo = 301,
  kQvStrExitAsk = 2040,
  kQvStrLocale = 61212,
  kQvStrXcsMode = 61213,
  kQvStrNative = 61214,
  kQvStrUnicode = 61215,
};

// The text of string ID; "" for an unknown number.
const char* qvText(int id);
