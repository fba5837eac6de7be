# Resource files: typed settings from tables, files, the environment and update commands.
set(AL1_RES_SOURCES)
set(AL1_RES_WIN32_SOURCES)
set(AL1_RES_POSIX_SOURCES)
