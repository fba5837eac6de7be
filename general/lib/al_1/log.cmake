# Message reporter, log files, record locks and error texts.
set(AL1_LOG_SOURCES al_log.cpp)
set(AL1_LOG_WIN32_SOURCES)
set(AL1_LOG_POSIX_SOURCES)
