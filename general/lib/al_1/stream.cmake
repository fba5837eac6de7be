# Buffered streams.
set(AL1_STREAM_SOURCES al_stream.cpp al_stream_io.cpp al_stream_text.cpp al_stream_mem.cpp
    al_stream_open.cpp al_stream_remote.cpp al_stream_util.cpp al_filetime.cpp)
set(AL1_STREAM_WIN32_SOURCES al_stream_fd_win32.cpp al_filetime_win32.cpp al_sock_win32.cpp)
set(AL1_STREAM_POSIX_SOURCES al_stream_fd_posix.cpp al_filetime_posix.cpp al_sock_posix.cpp)
# The socket close needs the socket library; the library target exists only
# once the whole list of fragments has been read.
if(QOR_BUILD STREQUAL "win32")
  cmake_language(DEFER CALL target_link_libraries al_1 PUBLIC ws2_32)
endif()
