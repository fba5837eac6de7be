# The shared-library loader and the machine type of image files; loading
# itself is Windows only.
list(APPEND AL1_SOURCES al_sli.cpp al_image.cpp)
list(APPEND AL1_WIN32_SOURCES al_sli_win32.cpp al_image_win32.cpp)
