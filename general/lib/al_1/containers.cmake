# Containers and small helpers.
set(AL1_CONT_SOURCES
  al_haid.cpp
  ds_sl.cpp
  al_hash.cpp
  al_olist.cpp
  al_argls.cpp
  al_lltoa.cpp
  al_crc32.cpp
  al_utf16.cpp
  al_memcursor.cpp al_streamdesc.cpp)
set(AL1_CONT_WIN32_SOURCES)
set(AL1_CONT_POSIX_SOURCES)
