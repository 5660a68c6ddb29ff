# The shared support of the tests, benchmarks and fuzz targets:
#   velmora_test_files   TempFolder.h: temporary folders and whole-file reads and writes; DeepJson.h: deeply
#                        nested JSON texts; CalendarTime.h: pinned local times; OpensslReference.h:
#                        OpenSSL's MD5 and AES-128 as references (its user links OpenSSL::Crypto);
#                        RestrictedChild.h: test steps in a child process as nobody or without free file
#                        descriptors (POSIX); UnzipPeakRun.h: runs velmora-unzip-peak and reads its
#                        line (POSIX) (all header-only)
#   velmora_script_host  the process's one Lua state started as the program starts it, plus Lua helpers
#   velmora_qr_decode    QrDecode.h: QR Code reading with zbar
#   velmora-unzip-peak   a program: one unpacking and the peak memory it took (UnzipPeak.cpp)
# Included by this folder's CMakeLists.txt, and by benchmark and fuzz folders for builds without the
# tests; the first include defines the targets.
if(NOT TARGET velmora_test_files)
  add_library(velmora_test_files INTERFACE)
  target_include_directories(velmora_test_files INTERFACE ${CMAKE_CURRENT_LIST_DIR})
endif()

if(NOT TARGET velmora_script_host AND TARGET velmora_classes)
  add_library(velmora_script_host STATIC ${CMAKE_CURRENT_LIST_DIR}/TestScriptHost.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/LuaChunks.cpp)
  target_link_libraries(velmora_script_host PUBLIC velmora_classes engine velmora_test_files)
endif()

# velmora_qr_decode: QR Code reading with zbar (QrDecode.h), for the tests that prove our symbols.
if(NOT TARGET velmora_qr_decode AND VELMORA_TESTS AND TARGET velmora_classes)
  pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
  add_library(velmora_qr_decode STATIC ${CMAKE_CURRENT_LIST_DIR}/QrDecode.cpp)
  target_include_directories(velmora_qr_decode PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(velmora_qr_decode PUBLIC PkgConfig::ZBAR)
endif()

# The loopback HTTP(S) test server (python3) and its launcher, for the transfer tests and benchmarks.
if(NOT TARGET velmora_http_server AND TARGET velmora_classes)
  add_library(velmora_http_server STATIC ${CMAKE_CURRENT_LIST_DIR}/HttpTestServer.cpp)
  target_include_directories(velmora_http_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(velmora_http_server
    PRIVATE VELMORA_HTTP_TEST_SERVER="${CMAKE_CURRENT_LIST_DIR}/http_test_server.py")
endif()

# velmora-unzip-peak ARCHIVE DEST: one unpacking in a process of its own, printing the memory it took, for
# the tests and benchmarks that hold the unpacking's memory to the archive's size (UnzipPeak.cpp).
if(NOT TARGET velmora-unzip-peak AND TARGET velmora_classes)
  add_executable(velmora-unzip-peak ${CMAKE_CURRENT_LIST_DIR}/UnzipPeak.cpp)
  target_link_libraries(velmora-unzip-peak PRIVATE velmora_classes)
endif()
