# The outside libraries as targets of one name in both builds:
#   qor::expat, qor::crypto, qor::ssl, qor::ssh2, qor::curl, qor::zlib
# win32: the static i686 builds that tools/build-deps.sh leaves in its cache
# (QOR_DEPS_PREFIX); native: Debian's -dev packages.
if(QOR_BUILD STREQUAL "win32")
  set(QOR_DEPS_PREFIX "" CACHE PATH "Prefix of the cross-built outside libraries (tools/build-deps.sh prints it)")
  if(NOT EXISTS "${QOR_DEPS_PREFIX}/.complete")
    message(FATAL_ERROR "QOR_DEPS_PREFIX='${QOR_DEPS_PREFIX}' holds no finished build: run tools/build-deps.sh and pass the prefix it prints")
  endif()
  find_library(QOR_MINGW_ZLIB NAMES libz.a z REQUIRED)

  function(qor_import name file)
    cmake_parse_arguments(ARG "" "" "DEFINES;LINK" ${ARGN})
    set(path "${QOR_DEPS_PREFIX}/lib/${file}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "missing ${path}: the dependency cache is incomplete")
    endif()
    add_library(qor::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(qor::${name} PROPERTIES
      IMPORTED_LOCATION "${path}"
      INTERFACE_INCLUDE_DIRECTORIES "${QOR_DEPS_PREFIX}/include"
      INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}"
      INTERFACE_LINK_LIBRARIES "${ARG_LINK}")
  endfunction()

  add_library(qor::zlib STATIC IMPORTED GLOBAL)
  set_target_properties(qor::zlib PROPERTIES IMPORTED_LOCATION "${QOR_MINGW_ZLIB}")
  qor_import(expat libexpat.a DEFINES XML_STATIC)
  qor_import(crypto libcrypto.a LINK "ws2_32;gdi32;crypt32;bcrypt;user32;advapi32")
  qor_import(ssl libssl.a LINK "qor::crypto")
  qor_import(ssh2 libssh2.a LINK "qor::ssl;qor::crypto;qor::zlib;ws2_32;bcrypt")
  qor_import(curl libcurl.a DEFINES CURL_STATICLIB LINK "qor::ssh2;qor::zlib;ws2_32;crypt32;bcrypt;advapi32;user32")
else()
  find_package(EXPAT REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(CURL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBSSH2 REQUIRED IMPORTED_TARGET libssh2)

  foreach(pair "expat;EXPAT::EXPAT" "crypto;OpenSSL::Crypto" "ssl;OpenSSL::SSL"
               "ssh2;PkgConfig::LIBSSH2" "curl;CURL::libcurl" "zlib;ZLIB::ZLIB")
    list(GET pair 0 name)
    list(GET pair 1 target)
    add_library(qor::${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(qor::${name} PROPERTIES INTERFACE_LINK_LIBRARIES ${target})
  endforeach()
endif()
