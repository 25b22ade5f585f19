# tavrin_add_test(NAME SOURCES src... LIBS lib... [XVFB] [LABELS l...] [TIMEOUT s])
#   Tests run on Qt's offscreen platform, unless
#   XVFB: the test drives real windows; it runs under its own Xvfb display
#         (tests/run-xvfb.sh starts one on a free display number).
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)

function(tavrin_add_test name)
  cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TAVRIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TAVRIN_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TAVRIN_EXE="$<TARGET_FILE:tavrin>")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "QT_QPA_FONTDIR=/usr/share/fonts")
  if(T_XVFB)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run-xvfb.sh $<TARGET_FILE:${name}>)
    list(APPEND T_LABELS xvfb)
    add_dependencies(${name} tavrin)
  else()
    add_test(NAME ${name} COMMAND ${name})
    # Every non-Xvfb test may touch QtGui (fonts, images): none needs a display.
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
