# The background music playlist, with a fake player and a fake timer.
tavrin_add_test(SoundPlaylistTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SoundPlaylistTest.cpp
  LIBS tavrin_ssform gtest_main)
