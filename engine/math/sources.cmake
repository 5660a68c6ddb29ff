target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mat4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberConversion.cpp
)
