target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xxtea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaTypeMaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tolua_fix.cpp
)
