# qel_test_compile_options(<target>)
# Test code is compiled with AddressSanitizer but without the undefined-
# behaviour checks: those instrument every pointer use and cost a third of a
# test source's compile time while looking only at code that does not ship.
# The libraries under test keep every check, and the program links both
# sanitizers' run-times.
function(qel_test_compile_options target)
  if(QEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# qel_test_program(<program>)
# The one GoogleTest program of a module: the qel_add_test calls of the
# module (this folder and those below it) add their sources to it rather
# than building a program each, and each CTest entry runs only the tests of
# its own sources, in a process of its own. The program links the module's
# libraries once.
function(qel_test_program program)
  if(NOT QEL_TESTS)
    return()
  endif()
  add_executable(${program})
  set_property(GLOBAL APPEND PROPERTY QEL_TEST_TARGETS ${program})
  qel_test_compile_options(${program})
  target_link_libraries(${program} PRIVATE qel_testmain GTest::gtest GTest::gmock pthread)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(QEL_TEST_PROGRAM ${program} PARENT_SCOPE)
endfunction()

# Every target compiles its sources QEL_BATCH_SIZE at a time, each batch one
# compiler run: the headers and template instantiations they share are then
# paid once per batch, which halves a cold build. Names private to a source
# (anonymous namespace, static) must therefore differ between the sources of
# one target.
set(QEL_BATCH_SIZE 8 CACHE STRING "Sources per compiler run (0: one each)")
if(QEL_BATCH_SIZE GREATER 1)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QEL_BATCH_SIZE})
endif()

# qel_build_folders(<out>)
# Every folder of the build, the top one first, each before those below it.
function(qel_build_folders out)
  set(folders)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    list(APPEND folders ${dir})
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# qel_qt_test_program(<program>)
# The test program of a module with windows: qel_test_program with the
# windowed-test harness (common/testing/qt, qeltest/gui.h), whose main runs
# the tests under a Qt application on the offscreen platform.
function(qel_qt_test_program program)
  if(NOT QEL_TESTS)
    return()
  endif()
  qel_test_program(${program})
  target_link_libraries(${program} PRIVATE qel_qttest_main qel_qttest)
  set(QEL_TEST_PROGRAM ${program} PARENT_SCOPE)
endfunction()

# The leak checker's options for every test. Its guess at the extent of a
# library's thread-local block allocated on the heap reads a header that is
# not there whenever the block starts 16 bytes into a page, and the check
# then crashes at exit; the blocks are found from the threads' own records
# without that guess.
set(QEL_LSAN_OPTIONS "intercept_tls_get_addr=0")

# How long a windowed test may run before CTest stops it: a test that hangs
# fails within a few minutes, named, instead of taking CI's whole time.
if(QEL_SANITIZE)
  set(QEL_GUI_TEST_TIMEOUT 300)
else()
  set(QEL_GUI_TEST_TIMEOUT 180)
endif()

# The environment of a windowed test entry on a small screen (640 x 480):
# ENV ${QEL_SMALL_SCREEN}.
set(QEL_SMALL_SCREEN "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/common/testing/qt/small_screen.json")

# qel_test_names(<out> <sources...>)
# "Suite.Test" of each TEST and TEST_F in the sources; the configuration is
# made again when one of them changes.
function(qel_test_names out)
  set(names)
  foreach(src ${ARGN})
    get_filename_component(path ${src} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    string(REGEX MATCHALL "\n[A-Z_]*TEST[A-Z_]*\\(" heads "\n${text}")
    string(REGEX MATCHALL "\nTEST(_F)?\\([ \t\n]*[A-Za-z0-9_]+,[ \t\n]*[A-Za-z0-9_]+[ \t\n]*\\)" tests "\n${text}")
    list(LENGTH heads headCount)
    list(LENGTH tests testCount)
    if(NOT headCount EQUAL testCount)
      message(FATAL_ERROR "${src}: a test per process takes plain TEST and TEST_F only")
    endif()
    foreach(test ${tests})
      string(REGEX REPLACE "^\nTEST(_F)?\\([ \t\n]*([A-Za-z0-9_]+),[ \t\n]*([A-Za-z0-9_]+).*" "\\2.\\3" test "${test}")
      list(APPEND names ${test})
    endforeach()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# qel_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>]
#              [ENV <VAR=value...>] [TIMEOUT <seconds>] [LAUNCHER <command...>]
#              [EACH_TEST])
# Registers the tests of the given sources with CTest as <name>: in the
# module's test program when there is one (qel_test_program), else as a
# GoogleTest program of their own. Labels: unit, e2e, gui, slow, screenshots,
# shipped (qel_shipped_tests_target; every gui test has it).
# LAUNCHER runs the program through another command (xvfb-run).
# EACH_TEST registers each test of the sources as an entry of its own,
# <name>.<Suite>.<Test>, run in a process of its own: for tests that start
# programs, so that each test's run folder is the one its whole process
# binds (a process binds its window endpoint once) and no test meets
# another's programs. The entries' names are left in <name>_ENTRIES.
function(qel_add_test name)
  if(NOT QEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "EACH_TEST" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;LAUNCHER" ${ARGN})
  if(QEL_TEST_PROGRAM)
    set(sources)
    foreach(src ${T_SOURCES})
      get_filename_component(path ${src} ABSOLUTE)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
      target_sources(${QEL_TEST_PROGRAM} PRIVATE ${path})
      list(APPEND sources ${rel})
    endforeach()
    target_link_libraries(${QEL_TEST_PROGRAM} PRIVATE ${T_LIBS})
    string(JOIN "," sources ${sources})
    set(command ${T_LAUNCHER} $<TARGET_FILE:${QEL_TEST_PROGRAM}> --sources=${sources})
  else()
    add_executable(${name} ${T_SOURCES})
    set_property(GLOBAL APPEND PROPERTY QEL_TEST_TARGETS ${name})
    qel_test_compile_options(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} qel_testmain GTest::gtest GTest::gmock pthread)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(command ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  endif()
  set(entries)
  if(T_EACH_TEST)
    qel_test_names(tests ${T_SOURCES})
    foreach(test ${tests})
      add_test(NAME ${name}.${test} COMMAND ${command} --gtest_filter=${test}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      list(APPEND entries ${name}.${test})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(entries ${name})
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if("gui" IN_LIST T_LABELS OR "shipped" IN_LIST T_LABELS)
    list(APPEND T_LABELS shipped)
    list(REMOVE_DUPLICATES T_LABELS)
    if(QEL_TEST_PROGRAM)
      set_property(GLOBAL APPEND PROPERTY QEL_SHIPPED_TEST_TARGETS ${QEL_TEST_PROGRAM})
    else()
      set_property(GLOBAL APPEND PROPERTY QEL_SHIPPED_TEST_TARGETS ${name})
    endif()
  endif()
  if(NOT T_TIMEOUT AND "gui" IN_LIST T_LABELS)
    set(T_TIMEOUT ${QEL_GUI_TEST_TIMEOUT})
  elseif(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QEL_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};QEL_BUILD_DIR=${CMAKE_BINARY_DIR};QEL_LIBPATH=${CMAKE_BINARY_DIR}/lib/qel;LSAN_OPTIONS=${QEL_LSAN_OPTIONS};${T_ENV}")
  set(${name}_ENTRIES ${entries} PARENT_SCOPE)
endfunction()

# qel_add_screenshots(<name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>] [EACH_TEST])
# A module's screenshots, in its windowed test program (qel_qt_test_program):
# tests that open each window and save it with qeltest::screenshot. The entry
# runs on a real X server started by xvfb-run, on a free display from :150
# up (the engine's run test names :99 as one that is not there), and its
# pictures go to <build>/screenshots/.
function(qel_add_screenshots name)
  if(NOT QEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(S "EACH_TEST" "" "SOURCES;LIBS;ENV" ${ARGN})
  find_program(QEL_XVFB_RUN xvfb-run)
  if(QEL_XVFB_RUN)
    set(launcher LAUNCHER ${QEL_XVFB_RUN} -n 150 -a -s "-screen 0 1280x1024x24")
    set(platform xcb)
  else()
    message(WARNING "xvfb-run not found (Debian package xvfb): ${name} draws on the offscreen platform")
    set(platform offscreen)
  endif()
  set(each)
  if(S_EACH_TEST)
    set(each EACH_TEST)
  endif()
  qel_add_test(${name} SOURCES ${S_SOURCES} LIBS ${S_LIBS} LABELS gui screenshots ${launcher} ${each}
    ENV QT_QPA_PLATFORM=${platform} QEL_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots
    "LSAN_OPTIONS=${QEL_LSAN_OPTIONS}:suppressions=${CMAKE_SOURCE_DIR}/common/testing/qt/lsan.supp" ${S_ENV})
  set(${name}_ENTRIES ${${name}_ENTRIES} PARENT_SCOPE)
endfunction()

# qel_shipped_tests_target()
# The target shipped_tests: what the tests labelled shipped need, which
# ./test.sh also runs in an optimised build. That is every target of the
# build (programs, libraries, plug-ins and test helpers, whichever a test
# starts or loads) but the test programs without such a test. Called once,
# after every component folder.
function(qel_shipped_tests_target)
  if(NOT QEL_TESTS)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY QEL_TEST_TARGETS)
  get_property(shipped GLOBAL PROPERTY QEL_SHIPPED_TEST_TARGETS)
  qel_build_folders(folders)
  set(needed)
  foreach(dir IN LISTS folders)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
      if(type STREQUAL "INTERFACE_LIBRARY" OR excluded)
        continue()
      endif()
      if(target IN_LIST tests AND NOT target IN_LIST shipped)
        continue()
      endif()
      list(APPEND needed ${target})
    endforeach()
  endforeach()
  add_custom_target(shipped_tests)
  add_dependencies(shipped_tests ${needed})
endfunction()

# qel_clean_test_environment()
# Every test starts without what it would otherwise take from its caller: a
# display, a platform plug-in, the headless switch, the Windows and runtime
# folders. CTest reads a file that clears them from its own environment
# before it starts any test, in whichever build folder it runs; a test that
# needs one sets it (ENV of qel_add_test, ENVIRONMENT, or its own code), so
# `QEL_HEADLESS=1 ctest` gives what plain `ctest` gives. Called once, after
# every component folder.
set(QEL_TEST_CLEARED_VARIABLES QEL_HEADLESS DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QEL_WINDIR QEL_RUNDIR)
function(qel_clean_test_environment)
  if(NOT QEL_TESTS)
    return()
  endif()
  set(file ${CMAKE_BINARY_DIR}/qel_test_environment.cmake)
  set(text "# The caller's values of these do not reach the tests.\n")
  foreach(var ${QEL_TEST_CLEARED_VARIABLES})
    string(APPEND text "unset(ENV{${var}})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
  qel_build_folders(folders)
  foreach(dir IN LISTS folders)
    set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endforeach()
endfunction()

# qel_add_bench(<name> SOURCES <files...> [LIBS <libs...>])
function(qel_add_bench name)
  if(NOT QEL_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark pthread)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qel_add_components([FIRST <dirs...>] [LAST <dirs...>])
# Adds the folders right below the current one that carry a CMakeLists.txt:
# FIRST in the order given, then the others by name, then LAST.
function(qel_add_components)
  cmake_parse_arguments(C "" "" "FIRST;LAST" ${ARGN})
  file(GLOB found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(TRANSFORM found REPLACE "/CMakeLists.txt$" "")
  list(SORT found)
  foreach(dir IN LISTS C_FIRST C_LAST)
    list(REMOVE_ITEM found ${dir})
  endforeach()
  foreach(dir IN LISTS C_FIRST found C_LAST)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# qel_add_fuzz_target(<name> SOURCE <file> [LIBS <libs...>])
# A fuzz target written with QEL_FUZZ_TARGET (common/testing/include/testing/
# fuzz_target.h): in the test build a short bounded pass in the module's test
# program (label slow); with -DQEL_LIBFUZZER=ON (clang, see
# tools/fuzz/run_libfuzzer.sh) the libFuzzer program fuzz_<name>.
option(QEL_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang)" OFF)
function(qel_add_fuzz_target name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  if(QEL_LIBFUZZER)
    add_executable(fuzz_${name} ${F_SOURCE})
    target_compile_definitions(fuzz_${name} PRIVATE QEL_LIBFUZZER)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/common/testing/include)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  elseif(QEL_TESTS)
    qel_add_test(fuzz_${name}_test SOURCES ${F_SOURCE} LIBS ${F_LIBS} LABELS slow TIMEOUT 300)
  endif()
endfunction()
