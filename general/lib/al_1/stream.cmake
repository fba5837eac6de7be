# Buffered streams.
list(APPEND AL1_SOURCES al_stream.cpp al_stream_io.cpp al_stream_text.cpp al_stream_mem.cpp
    al_stream_open.cpp al_stream_lock.cpp al_streamdesc.cpp al_filetime.cpp al_stream_path.cpp)
list(APPEND AL1_WIN32_SOURCES al_stream_fd_win32.cpp al_filetime_win32.cpp al_sock_win32.cpp
    al_stream_path_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_stream_fd_posix.cpp al_filetime_posix.cpp al_sock_posix.cpp
    al_stream_path_posix.cpp)
# The socket close (al_sock.h) needs the socket library.
list(APPEND AL1_WIN32_LIBS ws2_32)
