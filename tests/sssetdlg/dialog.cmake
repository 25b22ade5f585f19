tavrin_add_test(DialogLoadSaveTest GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogLoadSaveTest.cpp
  LIBS tavrin_sssetdlg)
