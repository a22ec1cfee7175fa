# qel_install_components()
# Installs every deliverable the build defines, wherever it is defined, so a
# component made with add_executable or add_library is installed without an
# install rule of its own. Called once, after every component folder:
#   programs that build into bin/             -> bin/
#   libraries that build into lib/qel[/sub]   -> lib/qel[/sub]
#   the simulated vendor libraries of sim/    -> lib/qel/sim[/sub], looked up
#                                                after the machine's own
#   object libraries (comobjects/)            -> lib/qel, then registered for
#                                                the installation by regsvr32
#                                                (not those marked
#                                                QEL_PLAIN_LIBRARY: no classes)
# Test programs, the libraries of test folders, benchmarks and programs the
# build runs for itself (target property QEL_NOT_SHIPPED) stay out.
# Libraries find the libraries they link from their own folder ($ORIGIN).

# Whether targets of the folder 'dir' (relative to the source tree) ship.
function(_qel_shipping_folder dir out)
  if(dir MATCHES "(^|/)[A-Za-z_]*tests(/|$)" OR dir MATCHES "^bench(/|$)")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# "$ORIGIN" and each folder above it up to lib/qel, for a library installed
# into lib/qel/<sub>.
function(_qel_library_rpath sub out)
  set(rpath "$ORIGIN")
  set(up "$ORIGIN")
  if(sub)
    string(REPLACE "/" ";" parts "${sub}")
    foreach(part IN LISTS parts)
      string(APPEND up "/..")
      list(APPEND rpath "${up}")
    endforeach()
  endif()
  set(${out} "${rpath}" PARENT_SCOPE)
endfunction()

function(_qel_install_target target dir)
  get_target_property(type ${target} TYPE)
  get_property(tests GLOBAL PROPERTY QEL_TEST_TARGETS)
  get_target_property(internal ${target} QEL_NOT_SHIPPED)
  if(target IN_LIST tests OR internal)
    return()
  endif()
  if(type STREQUAL "EXECUTABLE")
    get_target_property(out ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(out STREQUAL "${CMAKE_BINARY_DIR}/bin")
      install(TARGETS ${target} RUNTIME DESTINATION bin)
    endif()
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    get_target_property(out ${target} LIBRARY_OUTPUT_DIRECTORY)
    set(root "${CMAKE_BINARY_DIR}/lib/qel")
    if(NOT (out STREQUAL root OR out MATCHES "^${root}/"))
      return()
    endif()
    string(REGEX REPLACE "^${root}/?" "" sub "${out}")
    if(dir MATCHES "^sim(/|$)")
      string(REGEX REPLACE "/$" "" sub "sim/${sub}")
    endif()
    set(dest lib/qel)
    if(sub)
      set(dest lib/qel/${sub})
    endif()
    _qel_library_rpath("${sub}" rpath)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS ${target} LIBRARY DESTINATION ${dest})
    get_target_property(plain ${target} QEL_PLAIN_LIBRARY)
    if(dir MATCHES "^comobjects/" AND NOT plain)
      set_property(GLOBAL APPEND PROPERTY QEL_OBJECT_LIBRARIES ${target})
    endif()
  endif()
endfunction()

# Registers each object library for the installation, once installed. A
# staged install (DESTDIR) would record the staging path: the registration
# is left to the package's own step there.
function(_qel_register_objects)
  get_property(objects GLOBAL PROPERTY QEL_OBJECT_LIBRARIES)
  foreach(target IN LISTS objects)
    install(CODE "
      if(DEFINED ENV{DESTDIR} AND NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
        message(STATUS \"Staged install: run regsvr32 --system \${CMAKE_INSTALL_PREFIX}/lib/qel/$<TARGET_FILE_NAME:${target}> on the target machine\")
      else()
        execute_process(COMMAND \"\${CMAKE_INSTALL_PREFIX}/bin/regsvr32\" /s --system
                                \"\${CMAKE_INSTALL_PREFIX}/lib/qel/$<TARGET_FILE_NAME:${target}>\"
                        RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR \"regsvr32 could not register $<TARGET_FILE_NAME:${target}> (\${rc})\")
        endif()
        message(STATUS \"Registered: \${CMAKE_INSTALL_PREFIX}/lib/qel/$<TARGET_FILE_NAME:${target}>\")
      endif()")
  endforeach()
endfunction()

function(qel_install_components)
  qel_build_folders(dirs)
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    _qel_shipping_folder("${rel}" ships)
    if(NOT ships)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      _qel_install_target(${target} "${rel}")
    endforeach()
  endforeach()
  _qel_register_objects()
endfunction()
