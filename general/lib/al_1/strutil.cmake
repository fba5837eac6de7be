# Number, string and path helpers.
set(AL1_STR_SOURCES)
set(AL1_STR_WIN32_SOURCES)
set(AL1_STR_POSIX_SOURCES)
