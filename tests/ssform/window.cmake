# The saver window: its settings reading, exit rules and creation, on Qt's
# offscreen platform with fake OS services, timers and player.
tavrin_add_test(SaverWindowTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window/WindowTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/SaverSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/SaverExitsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/ScreenSaverFormTest.cpp
  LIBS tavrin_ssform tavrin_surface tavrin_settings GUI)
target_include_directories(SaverWindowTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
