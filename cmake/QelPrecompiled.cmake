# Precompiled headers, shared by the whole build.
#
# The standard library, the test framework and Qt Widgets cost two to four
# seconds to parse in every compiler run that includes them, more than most
# batches' own code. Each is compiled once for the build, in one of a few
# precompiled headers, and every target reuses the one that fits it:
#
#   kind      headers                   for
#   library   standard                  libraries without Qt
#   program   standard                  programs without Qt
#   qt        standard, Qt              libraries and programs that see Qt
#   test      standard, test            test programs without Qt
#   qt_test   standard, test, Qt        test programs that see Qt
#
# GCC takes a precompiled header only when it was made with the same
# position-independence, optimisation and the macros its headers read as the
# compiler run that uses it (a kind per position-independence: programs are
# -fPIE, libraries and whatever sees Qt -fPIC). Where they differ it says so
# (-Winvalid-pch) and parses the headers itself: slower, never wrong. Other
# compilers parse the headers in every run.

set(QEL_STD_HEADERS <algorithm> <array> <atomic> <cstdarg> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <new> <set> <string> <string_view> <thread> <unordered_map>
  <vector>)
set(QEL_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
set(QEL_QT_HEADERS <QApplication> <QCheckBox> <QDialog> <QDialogButtonBox> <QFormLayout>
  <QGridLayout> <QLabel> <QLineEdit> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)

# What of Qt a target linked as <item> passes on to whatever links it:
# "widgets" (Widgets' headers and macros), "core" (another module's: its
# macros alone leave the precompiled Widgets headers unusable, and it makes
# a program -fPIC) or nothing.
function(_qel_passes_qt item out)
  if(item STREQUAL "Qt6::Widgets")
    set(${out} widgets PARENT_SCOPE)
    return()
  endif()
  if(item MATCHES "^\\$<" OR NOT TARGET ${item})
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  get_property(known GLOBAL PROPERTY _QEL_PASSES_QT_${item} SET)
  if(NOT known)
    # Recorded before the walk, so that libraries linking each other end it.
    set_property(GLOBAL PROPERTY _QEL_PASSES_QT_${item} "")
    set(result "")
    if(item MATCHES "^Qt6::")
      set(result core)
    endif()
    get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
    _qel_strongest_qt("${deps}" result)
    set_property(GLOBAL PROPERTY _QEL_PASSES_QT_${item} "${result}")
  endif()
  get_property(result GLOBAL PROPERTY _QEL_PASSES_QT_${item})
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Raises <var> (see _qel_passes_qt) to the most of Qt any of <items> passes.
function(_qel_strongest_qt items var)
  set(result "${${var}}")
  foreach(item IN LISTS items)
    if(result STREQUAL "widgets")
      break()
    endif()
    _qel_passes_qt("${item}" passes)
    if(passes)
      set(result ${passes})
    endif()
  endforeach()
  set(${var} "${result}" PARENT_SCOPE)
endfunction()

# The target that makes the precompiled header of one kind: an object library
# compiled as its users are (position-independence, sanitizers, the macros of
# what it links) from an empty source.
function(_qel_precompiled_kind kind)
  cmake_parse_arguments(K "PIE;TEST" "" "HEADERS;LIBS" ${ARGN})
  set(target qel_precompiled_${kind})
  add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp)
  target_link_libraries(${target} PRIVATE ${K_LIBS})
  if(K_PIE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIE)
  endif()
  if(K_TEST)
    qel_test_compile_options(${target})
  endif()
  target_precompile_headers(${target} PRIVATE ${K_HEADERS})
endfunction()

# The kind of precompiled header <target> reuses; empty for none. <tests>:
# the build's test programs.
function(_qel_precompiled_kind_of target tests out)
  set(kind "")
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  if(sources AND type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$"
     AND NOT target MATCHES "^qel_precompiled_")
    get_target_property(deps ${target} LINK_LIBRARIES)
    set(qt "")
    _qel_strongest_qt("${deps}" qt)
    if(target IN_LIST tests)
      set(kind test)
    elseif(type STREQUAL "EXECUTABLE")
      set(kind program)
    else()
      set(kind library)
    endif()
    if(qt STREQUAL "widgets" AND kind STREQUAL "test")
      set(kind qt_test)
    elseif(qt STREQUAL "widgets")
      set(kind qt)
    elseif(qt STREQUAL "core" AND NOT kind STREQUAL "library")
      set(kind "")
    endif()
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# qel_share_precompiled()
# Called once, after every component folder: gives every target of the build
# the precompiled header of its kind. ccache caches a compile that uses one
# only when told to be sloppy about the macros the header was built with.
function(qel_share_precompiled)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _qel_precompiled_kind(library HEADERS ${QEL_STD_HEADERS})
  _qel_precompiled_kind(program PIE HEADERS ${QEL_STD_HEADERS})
  # Qt's targets are known only in the folders that looked for Qt.
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  _qel_precompiled_kind(qt HEADERS ${QEL_STD_HEADERS} ${QEL_QT_HEADERS} LIBS Qt6::Widgets)
  if(QEL_TESTS)
    _qel_precompiled_kind(test PIE TEST HEADERS ${QEL_STD_HEADERS} ${QEL_TEST_HEADERS}
      LIBS GTest::gtest GTest::gmock)
    _qel_precompiled_kind(qt_test TEST HEADERS ${QEL_STD_HEADERS} ${QEL_TEST_HEADERS} ${QEL_QT_HEADERS}
      LIBS GTest::gtest GTest::gmock Qt6::Widgets)
  endif()
  get_property(tests GLOBAL PROPERTY QEL_TEST_TARGETS)
  qel_build_folders(dirs)
  foreach(dir IN LISTS dirs)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      _qel_precompiled_kind_of(${target} "${tests}" kind)
      if(NOT kind)
        continue()
      endif()
      target_precompile_headers(${target} REUSE_FROM qel_precompiled_${kind})
      if(CCACHE_PROGRAM)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
          "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
      endif()
    endforeach()
  endforeach()
endfunction()
