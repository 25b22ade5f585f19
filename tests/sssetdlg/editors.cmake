# The settings dialog's editors (offscreen; the real player writes to SDL's
# disk audio driver).
tavrin_add_test(SetupDlgEditorsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorsTest.cpp
  LIBS tavrin_sssetdlg GUI TIMEOUT 180)
