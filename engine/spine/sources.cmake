target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SpineExtension.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpineAtlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpineSkeletonData.cpp
)
