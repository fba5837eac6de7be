// An automation client of the fake shell's automation session: an object of
// the class PROGID and one of SECOND-PROGID (PROGID again when not given),
// both served by the qv.exe that COM starts, calls answered at
// once, late, never, with a megabyte and with nothing, and the shell
// destroying the second object while a call waits.
//
//   cscript //nologo qvauto.js PROGID [SECOND-PROGID]
//
// One line per call: a tag, the call's result, the return value and the
// return call (the megabyte's by its length).
var a = WScript.Arguments;
if (a.length < 1) {
  WScript.Echo("usage: qvauto.js PROGID [SECOND-PROGID]");
  WScript.Quit(2);
}
// A step that raises prints the error's number instead.
function step(tag, f) {
  try {
    WScript.Echo(tag + " " + f());
  } catch (e) {
    WScript.Echo(tag + " raised " + (e.number >>> 0).toString(16));
  }
}
// The script host here has no working WScript.Sleep: a bounded wait.
function pause(ms) {
  var until = new Date().getTime() + ms;
  while (new Date().getTime() < until) {
  }
}
function results(o) {
  return " [" + o.ReturnValue + "] [" + o.ReturnCall + "]";
}
function call(o, dll, text) {
  return function () {
    var r = o.ParseExecFunction(dll, text);
    return r + results(o);
  };
}
var first = new ActiveXObject(a(0));
var second = new ActiveXObject(a.length > 1 ? a(1) : a(0));
first.Timeout = 5;
second.Timeout = 5;
step("echo", call(first, "orders", 'total("a""b", 2)'));
// The second object asks for extended events: the call reaches the shell
// with its texts in the event itself.
step("second", call(second, "stock", "count(1)"));
// Answered 2 s late: -10 at the time-out; the late results are kept for
// the getters, and the next call gets its own answer.
first.Timeout = 1;
var late;
step("late", function () {
  late = first.ParseExecFunction("orders", "late()");
  return late;
});
pause(3000);
step("late kept", function () { return results(first); });
step("after", call(first, "orders", "after()"));
step("never", call(first, "orders", "never()"));
first.Timeout = 5;
step("big", function () {
  var r = first.ParseExecFunction("orders", "big()");
  return r + " [" + first.ReturnValue + "] " + first.ReturnCall.length;
});
step("empty", call(first, "orders", "empty()"));
// The shell destroys the second object during this call: -11, and the
// object is disconnected from its client.
second.Timeout = 5;
step("gone", function () { return second.ParseExecFunction("stock", "gone()"); });
step("gone again", function () { return second.ParseExecFunction("stock", "again()"); });
// The release of the first object reaches the shell as reason 11.
first = null;
second = null;
CollectGarbage();
WScript.Quit(0);
