// The launcher's portable logic: how a program and its parameters are found
// in the server's texts and how the command lines of the starts are built.
#include <cstdio>

#include "ts_appobj.h"

namespace {

// Folds only A to Z; every other character, accented letters included, passes unchanged, so
// comparisons do not depend on the locale.
char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

std::u16string lowered(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lower(c);
  return out;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && lowered(a) == lowered(b);
}

// The result is a view into the caller's text and must not outlive it. A path ending in a
// separator gives an empty name.
std::u16string_view fileNamePart(std::u16string_view path) {
  std::size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::u16string tsStripFileScheme(std::u16string_view text) {
  if (text.size() >= 7 && equalNoCase(text.substr(0, 7), u"file://"))
    return std::u16string(text.substr(7));
  return std::u16string(text);
}

// A leading backslash or a colon in second place counts; a leading forward slash does not.
// startProcess() changes to the executable's directory only for paths that fail this test and when
// no directory was set.
bool tsIsAbsolutePath(std::u16string_view path) {
  return (!path.empty() && path[0] == u'\\') || (path.size() >= 2 && path[1] == u':');
}

// Text that exists as a whole is the program. Otherwise the shortest existing prefix ending at an
// unquoted blank wins, else the first such blank splits. For "C:\My Docs\a.exe x" the blanks at 5
// and 16 are tried: if only the longer prefix exists, the parameters are "x"; if neither does, the
// program is "C:\My".
TsCommandSplit tsSplitCommandLine(std::u16string_view text,
                                  const std::function<bool(const std::u16string&)>& exists) {
  TsCommandSplit out;
  const std::u16string whole(text);
  if (!whole.empty() && exists && exists(whole)) {
    out.program = whole;
    return out;
  }
  std::size_t split = std::u16string::npos, first = std::u16string::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'"') {
      quoted = !quoted;
    } else if (text[i] == u' ' && !quoted) {
      if (first == std::u16string::npos) first = i;
      if (exists && exists(std::u16string(text.substr(0, i)))) {
        split = i;
        break;
      }
    }
  }
  if (split == std::u16string::npos) split = first;
  // A split at 0 comes from a leading blank and would leave the program empty, so the whole text
  // is used instead.
  if (split != std::u16string::npos && split > 0) {
    out.program.assign(text.substr(0, split));
    out.parameters.assign(text.substr(split + 1));
  } else {
    out.program = whole;
  }
  return out;
}

std::u16string tsQuoted(std::u16string_view text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') return std::u16string(text);
  std::u16string out = u"\"";
  out += text;
  out += u'"';
  return out;
}

std::u16string tsDirectCommandLine(std::u16string_view program, std::u16string_view parameters) {
  std::u16string out = tsQuoted(program);
  if (!parameters.empty()) {
    out += u' ';
    out += parameters;
  }
  return out;
}

bool tsIsWebDocument(std::u16string_view program) {
  const std::u16string low = lowered(program);
  return low.find(u"http://") != std::u16string::npos ||
         low.find(u"www.") != std::u16string::npos || low.find(u".htm") != std::u16string::npos;
}

std::u16string tsWebParameter(std::u16string_view program) {
  std::u16string out = tsIsAbsolutePath(program) ? u"file://" : u"";
  out += program;
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  return tsQuoted(out);
}

// False leaves *out untouched and sends startProcess() on to the shell. With an empty program the
// command line is kept and only the parameters are appended.
bool tsDocumentCommandLine(std::u16string_view commandLine, std::u16string_view program,
                           std::u16string_view parameters, const TsAssociation& lookup,
                           std::u16string* out) {
  std::u16string line(commandLine);
  std::u16string params(parameters);
  if (!program.empty()) {
    std::u16string prog(program);
    std::size_t cut = prog.rfind(u'\\');
    std::u16string folder = cut == std::u16string::npos ? std::u16string() : prog.substr(0, cut);
    std::u16string file = cut == std::u16string::npos ? prog : prog.substr(cut + 1);
    std::u16string exe = lookup.associated ? lookup.associated(folder, file) : std::u16string();
    if (exe.size() >= 4 && equalNoCase(std::u16string_view(exe).substr(exe.size() - 4), u".exe")) {
      std::u16string longName =
          lookup.longName ? lookup.longName(exe) : std::u16string(fileNamePart(exe));
      // A document differs in name from its associated executable and becomes the last parameter;
      // an executable associated with itself must not be passed to itself. "C:\d\a.doc" with
      // parameter x and winword.exe gives the quoted executable, /w, x, then the quoted document.
      if (!equalNoCase(fileNamePart(prog), longName) && lookup.exists && lookup.exists(prog)) {
        if (!params.empty()) params += u' ';
        params += tsQuoted(prog);
      }
      prog = exe;
    }
    const std::u16string_view name = fileNamePart(prog);
    // Tested after the association has replaced the program, so documents that open in it are
    // refused here too.
    if (equalNoCase(name, u"outlook.exe")) return false;
    line = tsQuoted(prog);
    if (equalNoCase(name, u"winword.exe")) line += u" /w";
  }
  if (!params.empty()) {
    line += u' ';
    line += params;
  }
  *out = std::move(line);
  return true;
}

std::string tsStartFailureText(std::string_view appName, std::string_view commandLine,
                               std::string_view verb, unsigned long error) {
  std::string out = "Couldn't create process. AppName=";
  out += appName;
  out += ", CommandLine=";
  out += commandLine;
  out += ", Verb=";
  out += verb;
  out += ", Error=";
  out += std::to_string(error);
  return out;
}
