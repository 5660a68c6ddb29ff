target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoreleasePool.cpp
)
