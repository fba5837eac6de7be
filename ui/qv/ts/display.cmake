# The display and its colour table, font sets and the locale step, images,
# graphics contexts and cursors; the screen's side in the _win32 files.
list(APPEND TS_SOURCES ts_colortbl.cpp ts_display.cpp ts_fontset.cpp ts_image.cpp ts_gc.cpp)
list(APPEND TS_WIN32_SOURCES ts_device_win32.cpp ts_screendc_win32.cpp ts_fontset_win32.cpp
     ts_image_win32.cpp ts_gc_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_device_posix.cpp ts_fontset_posix.cpp ts_image_posix.cpp
     ts_gc_posix.cpp)
