target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AutoreleasePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Director.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventDispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Plist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Value.cpp
)
