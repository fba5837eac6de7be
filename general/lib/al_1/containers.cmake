# Containers and small helpers.
set(AL1_CONT_SOURCES)
set(AL1_CONT_WIN32_SOURCES)
set(AL1_CONT_POSIX_SOURCES)
