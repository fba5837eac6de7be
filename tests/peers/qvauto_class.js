// The automation classes of a configuration file for a run: the file's own
// class, which the configuration object registered when it saved the file,
// and Tolm.Application with the same local server (qv.exe /Automation
// "FILE").
//
//   cscript //nologo qvauto_class.js register FILE
//     prints "class NAME", "application Tolm.Application" unless another
//     server holds that class, then "created KEY" for each key it made
//   cscript //nologo qvauto_class.js remove FILE
//     deletes the file through the configuration object (which removes
//     its class); the script host here cannot delete keys, the runner
//     removes the ones made with the registry tool
var a = WScript.Arguments;
var shell = new ActiveXObject("WScript.Shell");
var APPLICATION = "Tolm.Application";
var APPLICATION_ID = "{00000000-5000-11CE-AAA8-00608C50C597}";

function exists(key) {
  try {
    shell.RegRead(key + "\\");
    return true;
  } catch (e) {
    return false;
  }
}

// A class key's default value as COM sees it: the user's classes first,
// then the classes root. Windows shows the user's classes inside the
// classes root; the emulator the tests run on keeps them apart, and the
// configuration object writes a file's class under the user's classes
// once that key exists.
function classValue(key) {
  try {
    return shell.RegRead("HKCU\\Software\\Classes\\" + key + "\\");
  } catch (e) {
    return shell.RegRead("HKCR\\" + key + "\\");
  }
}

function classExists(key) {
  return exists("HKCU\\Software\\Classes\\" + key) || exists("HKCR\\" + key);
}

// Writes KEY's default value; each key on its way that was not there
// before is named for removal, parents before children.
function write(key, value, made) {
  var parts = key.split("\\");
  for (var n = 2; n <= parts.length; ++n) {
    var k = parts.slice(0, n).join("\\");
    // A class id's own key may be there without a value (a type library
    // or an earlier registration made it): it is left, only what is
    // written under it is named.
    if (k == "HKCR\\CLSID" || parts[1] == "CLSID" && n == 3 || made[k] || exists(k)) continue;
    made[k] = true;
    WScript.Echo("created " + k);
  }
  shell.RegWrite(key + "\\", value, "REG_SZ");
}

if (a.length >= 2 && a(0) == "register") {
  var c = new ActiveXObject("Tolm.Configuration");
  if (!c.Load(a(1))) {
    WScript.Echo("cannot load " + a(1));
    WScript.Quit(1);
  }
  var name = c.ClassName, id = c.CLSID;
  var server = classValue("CLSID\\" + id + "\\LocalServer32");
  WScript.Echo("class " + name);
  var made = {};
  // COM here reads only the classes root: a class the object wrote under
  // the user's classes is shown there too, as Windows would show it.
  if (!exists("HKCR\\CLSID\\" + id + "\\LocalServer32")) {
    if (!exists("HKCR\\CLSID\\" + id)) {
      made["HKCR\\CLSID\\" + id] = true;
      WScript.Echo("created HKCR\\CLSID\\" + id);
    }
    write("HKCR\\" + name + "\\CLSID", id, made);
    write("HKCR\\CLSID\\" + id + "\\LocalServer32", server, made);
    write("HKCR\\CLSID\\" + id + "\\ProgID", name, made);
  }
  // Tolm.Application is served too unless another server holds it.
  if (!classExists("CLSID\\" + APPLICATION_ID + "\\LocalServer32")) {
    WScript.Echo("application " + APPLICATION);
    write("HKCR\\" + APPLICATION + "\\CLSID", APPLICATION_ID, made);
    write("HKCR\\CLSID\\" + APPLICATION_ID + "\\LocalServer32", server, made);
    write("HKCR\\CLSID\\" + APPLICATION_ID + "\\ProgID", APPLICATION, made);
  }
  WScript.Quit(0);
}
if (a.length >= 2 && a(0) == "remove") {
  try {
    var d = new ActiveXObject("Tolm.Configuration");
    if (!d.Delete(a(1))) WScript.Echo("could not delete " + a(1));
  } catch (e) {
    WScript.Echo("could not delete " + a(1) + ": " + e.message);
  }
  WScript.Quit(0);
}
WScript.Echo("usage: qvauto_class.js register FILE | remove FILE");
WScript.Quit(2);
