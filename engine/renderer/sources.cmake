target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GLHeaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLProgram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLProgramCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLProgramSlot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrianglesCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ccShaders.cpp
)

# The drawing nodes live in 2d/ beside Node, but they are part of this render layer.
target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../2d/DrawNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../2d/RenderTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../2d/Sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../2d/SpriteFrame.cpp
)
