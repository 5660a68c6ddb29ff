target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActionInterval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActionManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scene.cpp
)
