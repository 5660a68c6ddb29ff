# The Debian packages the tree builds against, as imported targets.
# tools/install-deps.sh installs every one of them.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(JPEG REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)

# RapidJSON is header only.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(velmora_rapidjson INTERFACE)
target_include_directories(velmora_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

# tolua++ ships as a static library only. It is linked against LuaJIT (never against PUC Lua).
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)
add_library(velmora_tolua INTERFACE)
target_include_directories(velmora_tolua SYSTEM INTERFACE ${TOLUA_INCLUDE_DIR})
target_link_libraries(velmora_tolua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUAJIT)

# lua-cjson: the static archive, linked against LuaJIT. Its pkg-config file would pull in PUC Lua.
find_library(CJSON_LIBRARY NAMES liblua5.1-cjson.a REQUIRED)
add_library(velmora_cjson INTERFACE)
target_link_libraries(velmora_cjson INTERFACE ${CJSON_LIBRARY} PkgConfig::LUAJIT)

if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
