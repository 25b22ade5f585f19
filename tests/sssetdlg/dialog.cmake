tavrin_add_test(DialogLoadSaveTest GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogLoadSaveTest.cpp
  LIBS tavrin_sssetdlg)
tavrin_add_test(DialogProcessTest XVFB TIMEOUT 60
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogProcessTest.cpp
  LIBS gtest_main Qt6::Gui)
