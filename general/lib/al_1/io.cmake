# Floor "io": buffered streams and file times, with the remote-file client
# and its codec (the streams' transport to a file server, which stands on
# the streams in turn), the object finder, clocks, polled timers and the
# select registry, the shared-library loader and the machine type of image
# files.
list(APPEND AL1_SOURCES
  al_stream.cpp al_stream_io.cpp al_stream_text.cpp al_stream_mem.cpp al_stream_open.cpp
  al_stream_lock.cpp al_streamdesc.cpp al_filetime.cpp al_stream_path.cpp al_findobj.cpp
  al_timer.cpp al_selct.cpp
  al_sli.cpp al_image.cpp
  al_rf_codec.cpp al_rf_client.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_stream_fd_win32.cpp al_filetime_win32.cpp al_sock_win32.cpp al_stream_path_win32.cpp
  al_timer_win32.cpp al_selct_win32.cpp
  al_sli_win32.cpp al_image_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_stream_fd_posix.cpp al_filetime_posix.cpp al_sock_posix.cpp al_stream_path_posix.cpp
  al_timer_posix.cpp al_selct_posix.cpp)
# The socket close (al_sock.h) and the select registry need the socket library.
list(APPEND AL1_WIN32_LIBS ws2_32)
