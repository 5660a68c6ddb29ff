# The desktop shell: project settings, command line, config.json reader, start-up defaults.
target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenMetrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimulatorWin.cpp
)
