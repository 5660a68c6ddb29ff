target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xxtea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaTypeMaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tolua_fix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaScriptFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaModuleRegister.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaBaseBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaNodeBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaRenderBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaBinding.cpp
)
