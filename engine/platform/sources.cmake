target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLViewImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
)

# The task pool sits in base/ under the engine's name for it, but it is part of this platform layer.
target_sources(engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../base/AsyncTaskPool.cpp)
