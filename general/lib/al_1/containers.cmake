# Containers and small helpers.
list(APPEND AL1_SOURCES
  al_haid.cpp
  ds_sl.cpp
  al_hash.cpp
  al_olist.cpp
  al_argls.cpp
  al_lltoa.cpp
  al_crc32.cpp
  al_utf16.cpp
  al_memcursor.cpp al_findobj.cpp)
