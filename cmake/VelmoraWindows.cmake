# The Windows configuration (mingw-w64, see mingw-w64-x86_64.cmake): the connection service alone.
#
#   quorlink.dll        the shared library; exports GetQuorlink only, at ordinal 1 (quorlink.def)
#   quorlink_program    the program's build of the service, as a static library
#   the connection tests, cross-built as Windows programs (ctest runs them under Wine)
#
# Everything links the GCC, C++ and thread run times statically, so that the DLL and the programs
# import system DLLs only and run on a Windows machine with nothing else installed. The program
# velmora itself needs Windows builds of LuaJIT, tolua++, libcurl and the other dependencies, which
# this tree does not provide, so it is not built here.
find_package(Threads REQUIRED)
add_link_options(-static)
# Windows 7 and later: inet_pton, WSAPoll and the other Vista-era socket calls are declared.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)

if(VELMORA_TESTS)
  # GoogleTest compiled for the cross compiler from Debian's source package (googletest).
  set(VELMORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VELMORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own code is not held to this tree's warnings.
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -w)
  endforeach()
endif()
