# XCS strings and locales, text mode and converter choice and the code-page
# table.
list(APPEND MB_SOURCES xcs_string.cpp xcs_state.cpp xcs_error.cpp xcs_locale.cpp xcs_convert.cpp
     xcs_mode.cpp xcs_codepage.cpp)
list(APPEND MB_WIN32_SOURCES xcs_nls_win32.cpp)
list(APPEND MB_POSIX_SOURCES xcs_nls_posix.cpp)

