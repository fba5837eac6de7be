// The runtime's own resource table.
#include "al_resource.h"
#include "al_user.h"  // the user table's record

// Holds the variables behind the runtime's resources and the two tables that map names onto them.
// A row ties a name to the address of a field in g_res or g_res_user, the flags that say how text
// is stored there, and optionally a default text and an environment variable. Nothing is parsed
// here: load_default_resources registers both tables, which stores the defaults, and then loads
// the default files over them through res_set. Both tables end in a row with an empty name, which
// the loops over a table take as its end, so new rows go above it.
ResRuntime g_res;

namespace {

// Builds a row without a conversion function. The size matters for RES_BUF rows, where res_set
// refuses a size of 0, and an environment name has an effect on setting only together with
// RES_ENV, because res_env_name tests that flag first.
constexpr Resource row(const char* name, void* value, uint32_t flags, uint32_t size = 0,
                       const char* def = nullptr, const char* env = nullptr) {
  return Resource{name, value, flags, size, def, nullptr, env, nullptr};
}

}  // namespace

// The cast drops the field's type, so the compiler cannot compare it with the row's flags. The
// type flag must match the field's width: RES_SHORT reads and writes 16 bits at this address,
// RES_INT 32 bits.
#define RT(field) static_cast<void*>(&g_res.field)
// The field must be a char array, since sizeof of a pointer would give the pointer's size as the
// room for the text. With a null default, registration leaves the buffer as it is.
#define BUF(name, field, def) row(name, RT(field), RES_BUF, sizeof g_res.field, def)
// RES_STR stores a char pointer in the slot, not the characters. The slot number is the only link
// between a row and its value, so a new row needs a number that no unrelated row uses.
#define TXT(name, i) row(name, RT(text[i]), RES_STR)

// The function pointer starts out null. Until res_set_convert fills it in, res_set stores the text
// by its plain type, so exec_perms with its default "1" would simply become the byte 1.
#define CONV(name, field, type, def) \
  Resource{name, RT(field), (type) | RES_CONV, 0, def, nullptr, nullptr, nullptr}

// The rows of the user check (exec_perms, termauth, compauth, n_vrc_path,
// vrc_path, utc40) go through its conversion functions, which keep the text
// and derive the user's values from it; the user module registers them
// (res_set_convert) before main. osuser and unixuser fill one list.
// The passwd row may hold a secret and stays out of the listing.
Resource g_runtime_resources[] = {
    TXT("ghoststart", 0),
    TXT("ghostend", 1),
    TXT("unixuser", 3),
    TXT("osuser", 3),
    TXT("usertype", 4),
    CONV("exec_perms", exec_perms, RES_BYTE, "1"),
    TXT("startmenu", 5),
    row("compnr", RT(compnr), RES_SHORT),
    BUF("company", company, "Tarvex"),
    row("language", RT(language), RES_CHAR | RES_ENV, 0, "2", "QOR_LANG"),
    row("datalang", RT(datalang), RES_BUF | RES_ENV, sizeof g_res.datalang, "", "QOR_DATA_LANG"),
    BUF("dateformat", dateformat, "YYMMDD"),
    row("datesep", RT(datesep), RES_CHAR, 0, "/"),
    row("timesep", RT(timesep), RES_CHAR, 0, ":"),
    row("thousep", RT(thousep), RES_CHAR, 0, "."),
    row("radixchar", RT(radixchar), RES_CHAR, 0, ","),
    row("starttime", RT(starttime), RES_SHORT, 0, "0"),
    row("endtime", RT(endtime), RES_SHORT, 0, "2400"),
    CONV("termauth", text[6], RES_STR, nullptr),
    CONV("compauth", text[7], RES_STR, nullptr),
    TXT("history", 8),
    row("passwd", RT(text[9]), RES_STR | RES_HIDDEN),
    row("lockdelay", RT(lockdelay), RES_SHORT, 0, "-1"),
    row("1st_dow", RT(first_dow), RES_CHAR, 0, "1"),
    BUF("pacc", pacc, nullptr),
    TXT("shell", 10),
    TXT("domaincheck", 11),
    TXT("overflow_ch", 12),
    TXT("hide_ch", 13),
    TXT("noref_ch", 14),
    TXT("input_ch", 15),
    row("timer", RT(timer), RES_INT),
    row("max_main", RT(max_main), RES_INT),
    row("locale", RT(locale), RES_BUF | RES_ENV, sizeof g_res.locale, "ISO-8859-1", "QOR_LOCALE"),
    CONV("n_vrc_path", text[16], RES_STR, nullptr),
    CONV("vrc_path", text[17], RES_STR, nullptr),
    TXT("bidi", 18),
    row("print_delay", RT(print_delay), RES_INT),
    TXT("all_dev", 19),
    row("debug_level", RT(debug_level), RES_INT | RES_OCT | RES_ENV, 0, "0", "DEBUG_LEVEL"),
    row("appl_server", RT(appl_server), RES_STR, 0, "qorshell"),
    row("std_program", RT(std_program), RES_BUF | RES_ENV, sizeof g_res.std_program, "", "QOR_STD_PROGRAM"),
    TXT("startprogram", 20),
    TXT("startprogram_gui", 21),
    TXT("startprogram_inet", 22),
    row("system_shell", RT(system_shell), RES_STR, 0, "/bin/sh"),
    BUF("timeam", timeam, "am"),
    BUF("timepm", timepm, "pm"),
    row("timezone", RT(timezone), RES_BUF | RES_ENV | RES_WHOLE, sizeof g_res.timezone, "__unspecified_timezone__", "TOLMTZ"),
    TXT("sens_labeling_enabled", 23),
    TXT("sens_non_sens_printing_device", 24),
    BUF("hostname", hostname, nullptr),
    TXT("log_mailcmd", 25),
    TXT("log_errorhook", 26),
    row("use_extra_logging", RT(use_extra_logging), RES_INT, 0, "1"),
    row("log_size", RT(log_size), RES_INT, 0, "2048"),
    row("log_rotation_count", RT(log_rotation_count), RES_INT, 0, "5"),
    row("log_lock_retry_count", RT(log_lock_retry_count), RES_INT, 0, "200"),
    row("unicode_l2d", RT(unicode_l2d), RES_INT | RES_ENV, 0, "1", "NEWBIDI"),
    TXT("stp_win_def", 27),
    TXT("def_textg", 28),
    TXT("def_textf", 29),
    TXT("text_auth", 30),
    TXT("roles", 31),
    TXT("stp_old_options", 32),
    TXT("stp_session_code", 33),
    row("enable_all_logs", RT(enable_all_logs), RES_INT | RES_ENV, 0, "0", "ENABLE_ALL_LOGS"),
    TXT("toolbar1", 34),
    TXT("toolbar2", 35),
    row("hide_format_errors", RT(hide_format_errors), RES_INT | RES_ENV, 0, nullptr, "HIDE_FORMAT_ERRORS"),
    row("no_ipc_messaging", RT(no_ipc_messaging), RES_INT | RES_ENV, 0, "0", "NO_IPC_MESSAGING"),
    TXT("allow_fallback_to_standalone_driver", 36),
    TXT("extended_company_range", 37),
    row("socket_ipv6_mode", RT(socket_ipv6_mode), RES_INT | RES_ENV, 0, "1", "SOCKET_IPV6_MODE"),
    row("ipc_accept_timeout", RT(ipc_accept_timeout), RES_INT | RES_ENV, 0, "60", "IPC_ACCEPT_TIMEOUT"),
    TXT("force_point_as_currency_decimal_point", 38),
    Resource{"utc40", RT(utc40), RES_BYTE | RES_ENV | RES_CONV, 0, "0", nullptr, "REGTEST_UTC40",
             nullptr},
    row("", nullptr, 0),
};

// Filled through g_user_resources. Registration puts -1 into high_ascii_tolerance, unless
// HIGH_ASCII_TOLERANCE holds a valid number, which then takes the place of the default.
ResUser g_res_user;

// Same rule as for RT: the row's type flag has to fit the field.
#define UT(field) static_cast<void*>(&g_res_user.field)

// The user table: the runtime user named by a user's c file, and the
// character-set layer's tolerance of high ASCII bytes.
Resource g_user_resources[] = {
    row("tolmuser", UT(tolmuser), RES_BUF, sizeof g_res_user.tolmuser, ""),
    row("high_ascii_tolerance", UT(high_ascii_tolerance), RES_INT | RES_ENV, 0, "-1",
        "HIGH_ASCII_TOLERANCE"),
    row("high_ascii_tolerance_strict_mode", UT(high_ascii_tolerance_strict_mode), RES_INT, 0, "0"),
    row("undo_fix_484756_iso88591", UT(undo_fix_484756_iso88591), RES_INT, 0, "0"),
    row("", nullptr, 0),
};
