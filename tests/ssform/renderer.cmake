# The line renderer, drawn into an image without a window.
tavrin_add_test(LineRendererTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LineRendererTest.cpp ${PROJECT_SOURCE_DIR}/tests/surface/GuiTestMain.cpp
  LIBS tavrin_ssform tavrin_surface)
