# The text sequencer: line macros and time formats, the text-file reader, and
# the display tick driven by hand with a fake timer, clock and window.
tavrin_add_test(SequencerTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sequencer/MacrosTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencer/SourceFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencer/SequencerHarness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencer/TextSequencerTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/surface/GuiTestMain.cpp
  LIBS tavrin_ssform tavrin_surface tavrin_settings)
