# Environment root and registry layer (Windows only: list sources under WIN32).
set(AL1_REG_SOURCES)
set(AL1_REG_WIN32_SOURCES)
set(AL1_REG_POSIX_SOURCES)
