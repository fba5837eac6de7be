// Writes a configuration file through the configuration object, so that
// its password is bound to this Windows account as a user's tool binds it.
//
//   cscript //nologo qvc_write.js FILE PORT USER PASSWORD [LOGINDIALOG]
//
// The server is the fake shell's login daemon on 127.0.0.1 at PORT.
var a = WScript.Arguments;
if (a.length < 4) {
  WScript.Echo("usage: qvc_write.js FILE PORT USER PASSWORD [LOGINDIALOG]");
  WScript.Quit(2);
}
var c = new ActiveXObject("Tolm.Configuration");
c.Hostname = "127.0.0.1";
c.Protocol = "TOLM";  // before the port: a protocol puts its own default port
c.Portnumber = parseInt(a(1), 10);
c.ServerQOR = "/qor";
c.Qorshell = "qorshell";
c.Username = a(2);
// A password is kept only while the login dialog is off.
c.LoginDialog = "NO";
c.Password = a(3);
if (a.length > 4) c.LoginDialog = a(4);
if (!c.Save(a(0))) {
  WScript.Echo("could not save " + a(0));
  WScript.Quit(1);
}
WScript.Quit(0);
