# The window's partial copies on X11: the damage log alone, and the window's
# picture against what a whole copy of the bitmap shows, under Xvfb.
tavrin_add_test(BitmapDamageTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/presenter/BitmapDamageTest.cpp ${PROJECT_SOURCE_DIR}/tests/surface/GuiTestMain.cpp
  LIBS tavrin_surface GUI)
tavrin_add_test(WindowPictureTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/presenter/WindowPictureTest.cpp
  LIBS tavrin_ssform tavrin_surface tavrin_settings PkgConfig::XCB XVFB TIMEOUT 300)
target_include_directories(WindowPictureTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform
  ${PROJECT_SOURCE_DIR}/tests/ssform/window)
