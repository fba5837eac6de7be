// The help object's portable logic: which engine and command a help type
// asks for, and the text of a failed HTML Help call.
#include <cstdio>

#include "ts_appobj.h"

// Translates a help type into an engine and a command number, classifies WinHelp commands and
// words the report of a failed HTML Help call. Types from 128 up go to HTML Help, lower ones to
// WinHelp, and unlisted types fall back to command 0. The helpers take the command that
// tsHelpCommand yields, not the help type.
TsHelpCommand tsHelpCommand(std::uint32_t helpType) {
  if (helpType >= 128) return {TsHelpEngine::kHtmlHelp, helpType == 129 ? 0x0Fu : 0u};
  switch (helpType) {
    case 0:
      return {TsHelpEngine::kWinHelp, 0x0B};  // finder
    case 1:
      return {TsHelpEngine::kWinHelp, 1};  // context
    case 2:
      return {TsHelpEngine::kWinHelp, 8};  // context popup
    case 3:
      return {TsHelpEngine::kWinHelp, 2};  // quit
    case 4:
    case 5:
      return {TsHelpEngine::kWinHelp, 5};  // set contents
    default:
      return {TsHelpEngine::kWinHelp, 0};
  }
}

bool tsHelpTakesUser(std::uint32_t command) {
  // The popup command, 8, is left out, so showing a popup does not make an object responsible for
  // quitting WinHelp.
  return command == 0x0B || command == 1 || command == 5;
}
bool tsHelpQuits(std::uint32_t command) { return command == 2; }

std::string tsHtmlHelpFailureText(std::string_view file, std::uint32_t command,
                                  std::uint32_t context) {
  std::string name;
  switch (command) {
    case 0:
      name = "HH_DISPLAY_TOPIC";
      break;
    case 14:
      name = "HH_DISPLAY_TEXT_POPUP";
      break;
    case 15:
      name = "HH_HELP_CONTEXT";
      break;
    case 16:
      name = "HH_TP_HELP_CONTEXTMENU";
      break;
    case 17:
      name = "HH_TP_HELP_WM_HELP";
      break;
    default: {
      char buffer[40];
      // Command 18 reads "unknown value 0x12".
      std::snprintf(buffer, sizeof buffer, "unknown value 0x%02x", static_cast<unsigned>(command));
      name = buffer;
    }
  }
  std::string out = "HtmlHelp returned zero. Filename: \"";
  out += file;
  out += "\". Command: ";
  out += name;
  out += ". Context: ";
  out += std::to_string(context);
  out += ". Are these arguments correct? Is Html Help correctly installed?";
  return out;
}
