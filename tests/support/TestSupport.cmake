# The shared support of the tests, benchmarks and fuzz targets:
#   velmora_test_files   TempFolder.h: temporary folders and whole-file reads and writes (header-only)
#   velmora_script_host  the process's one Lua state started as the program starts it, plus Lua helpers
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

# The loopback HTTP(S) test server (python3) and its launcher, for the transfer tests and benchmarks.
if(NOT TARGET velmora_http_server)
  add_library(velmora_http_server STATIC ${CMAKE_CURRENT_LIST_DIR}/HttpTestServer.cpp)
  target_include_directories(velmora_http_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(velmora_http_server
    PRIVATE VELMORA_HTTP_TEST_SERVER="${CMAKE_CURRENT_LIST_DIR}/http_test_server.py")
endif()
