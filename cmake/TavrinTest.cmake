# tavrin_add_test(NAME SOURCES src... LIBS lib... [XVFB [XVFB_SCREEN WxHxD]] [SWAY] [LABELS label...] [TIMEOUT s])
#   Every test case of the program NAME becomes its own CTest test, named
#   NAME.Suite.Case (ctest -R 'NAME\.' runs one program), with the timeout
#   (per case, 120 s unless given). Tests run on Qt's offscreen
#   platform, unless
#   XVFB: the test drives real windows; each case runs under its own Xvfb
#         display (tests/run-xvfb.sh starts one on a free display number)
#         and has the label xvfb; XVFB_SCREEN sizes its screen (default
#         1920x1080x24).
#   SWAY: each case runs beside its own headless sway (tests/run-sway.sh,
#         which also says how to run clients as its unprivileged user) and
#         has the label wayland.
#   LABELS: labels of every case besides xvfb: realtime for a test that
#         plays sound in real time (SDL's disk audio driver). The quick
#         run leaves them out: ctest -LE 'xvfb|wayland|realtime'.
#   CORE: a test of the portable core: it links no Qt and runs without a
#         display or Qt's environment. The core-only build
#         (TAVRIN_CORE_ONLY, scripts/check-core.sh) builds and runs these
#         alone, so one that reaches for Qt fails to compile there.
#   The cases are listed (--gtest_list_tests) right after the program is
#   linked, without a display: a test main calls InitGoogleTest first and
#   makes no QApplication when asked for the list.
#   Built for Windows (the core-only build with the mingw-w64 toolchain),
#   each program is one CTest test run under wine (scripts/test-windows-core.sh
#   gives it a prefix of its own), linked statically so it needs no DLL.
set(TAVRIN_WINDOWS_TESTS OFF)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TAVRIN_WINDOWS_TESTS ON)
  # googletest from Debian's sources, built with the cross compiler (it
  # names its targets GTest::gtest and GTest::gmock too).
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
  endforeach()
  find_program(TAVRIN_WINE wine REQUIRED)
else()
  find_package(GTest REQUIRED)
endif()
if(NOT TAVRIN_CORE_ONLY)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
include(GoogleTest)

function(tavrin_add_test name)
  cmake_parse_arguments(T "XVFB;SWAY;CORE" "TIMEOUT;XVFB_SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(TAVRIN_CORE_ONLY AND NOT T_CORE)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_CORE)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TAVRIN_WINDOWS_TESTS)
    # Wine's drive Z: is the root of the file system.
    target_compile_definitions(${name} PRIVATE TAVRIN_TEST_DATA="Z:${PROJECT_SOURCE_DIR}/tests/data")
    target_link_options(${name} PRIVATE -static)
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 120)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # A Japanese system (its ANSI code page is 932), no display, no log.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "/usr/bin/env;LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;DISPLAY=;WINEDEBUG=-all;${TAVRIN_WINE}")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    return()
  endif()
  target_compile_definitions(${name} PRIVATE TAVRIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(NOT TAVRIN_CORE_ONLY)
    target_compile_definitions(${name} PRIVATE
      TAVRIN_EXE="$<TARGET_FILE:tavrin>"
      TAVRIN_SOUND_MODULE="$<TARGET_FILE:tavrin-sound>"
      TAVRIN_DIALOG_MODULE="$<TARGET_FILE:tavrin-dialog>")
    # Tests load the sound module (the player, in process) or copy the
    # modules beside the executable.
    add_dependencies(${name} tavrin-sound tavrin-dialog)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # CTest starts the program (to list its cases and to run each) through
  # this launcher: env with the locale and fonts every test expects, then,
  # for XVFB, the wrapper that gives the run its own display (the list needs
  # none). The launcher carries the environment because the discovered cases
  # would get a list-valued ENVIRONMENT property split apart.
  set(launcher /usr/bin/env LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts)
  if(T_XVFB)
    if(T_XVFB_SCREEN)
      list(APPEND launcher TAVRIN_XVFB_SCREEN=${T_XVFB_SCREEN})
    endif()
    list(APPEND launcher ${PROJECT_SOURCE_DIR}/tests/run-xvfb.sh)
    add_dependencies(${name} tavrin)
  elseif(T_SWAY)
    list(APPEND launcher ${PROJECT_SOURCE_DIR}/tests/run-sway.sh)
    add_dependencies(${name} tavrin)
  elseif(T_CORE)
    # Nothing of Qt's: the locale only.
  else()
    # Every non-Xvfb test may touch QtGui (fonts, images): none needs a display.
    list(APPEND launcher QT_QPA_PLATFORM=offscreen)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(labels ${T_LABELS})
  if(T_XVFB)
    list(APPEND labels xvfb)
  elseif(T_SWAY)
    list(APPEND labels wayland)
  endif()
  list(REMOVE_DUPLICATES labels)
  # Parameterized cases keep gtest's names (Instance/Suite.Case/name): their
  # printed values may be raw bytes that differ from run to run.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # The labels go on after discovery, from a file CTest reads after the
  # discovered cases' own (they are listed in ${name}_TESTS): passed through
  # gtest_discover_tests, a list of labels would be split into properties.
  if(labels)
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()
