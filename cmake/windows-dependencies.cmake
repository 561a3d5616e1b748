# The Windows build links the static libraries that tools/windows-deps.sh cross-compiled into one prefix.
# Each target below stands for the Linux target of the same name in dependencies.cmake; the crypto target
# is the system's CNG. Nothing here may come from /usr/include, which holds the Linux headers.
set(PELLISAR_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-compiled Windows libraries")
if(NOT EXISTS "${PELLISAR_WINDOWS_DEPS}/include/curl/curl.h")
  message(FATAL_ERROR "PELLISAR_WINDOWS_DEPS (${PELLISAR_WINDOWS_DEPS}) holds no Windows libraries; "
                      "./dev build makes them")
endif()
set(deps_include ${PELLISAR_WINDOWS_DEPS}/include)
set(deps_lib ${PELLISAR_WINDOWS_DEPS}/lib)

function(pellisar_windows_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;LINKS;DEFINES")
  add_library(pellisar_deps_${name} INTERFACE)
  list(TRANSFORM arg_FILES PREPEND ${deps_lib}/)
  target_include_directories(pellisar_deps_${name} SYSTEM INTERFACE ${deps_include})
  target_link_libraries(pellisar_deps_${name} INTERFACE ${arg_FILES} ${arg_LINKS})
  target_compile_definitions(pellisar_deps_${name} INTERFACE ${arg_DEFINES})
endfunction()

pellisar_windows_library(json)
pellisar_windows_library(fmt DEFINES FMT_HEADER_ONLY)
pellisar_windows_library(curl FILES libcurl.a LINKS z ws2_32 crypt32 secur32 bcrypt wldap32 iphlpapi DEFINES CURL_STATICLIB)
pellisar_windows_library(archive FILES libarchive.a libzstd.a libbz2.a LINKS z bcrypt DEFINES LIBARCHIVE_STATIC)
pellisar_windows_library(brotli FILES libbrotlienc.a libbrotlidec.a libbrotlicommon.a)
pellisar_windows_library(crypto LINKS bcrypt)
pellisar_windows_library(zlib LINKS z)
if(PELLISAR_TESTS)
  pellisar_windows_library(gtest FILES libgtest_main.a libgtest.a)
endif()
