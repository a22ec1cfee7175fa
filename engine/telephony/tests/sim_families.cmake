# Conference, fax, text-to-speech and recognition builtins, run from QEL
# scripts by the engine host with the simulated devices (sim_scripts/).
add_executable(sim_engine_host ${CMAKE_CURRENT_LIST_DIR}/sim_host.cpp)
target_include_directories(sim_engine_host PRIVATE ${CMAKE_SOURCE_DIR}/engine/core/include)
target_link_libraries(sim_engine_host PRIVATE velim platform)
set_target_properties(sim_engine_host PROPERTIES OUTPUT_NAME sim-engine
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(sim_engine_host engine compiler)

find_package(Python3 COMPONENTS Interpreter REQUIRED)
foreach(family conf fax tts vr route trunk)
  add_test(NAME ${family}_sim_scripts
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/engine/core/tests/script_runner/run_scripts.py
            --setup ${CMAKE_CURRENT_LIST_DIR}/script_setups.py:Devices ${CMAKE_CURRENT_LIST_DIR}/sim_scripts ${family}_)
  set_tests_properties(${family}_sim_scripts PROPERTIES LABELS "e2e;shipped" TIMEOUT 300
    ENVIRONMENT "QEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
# The conference scripts of the party builtins once more, on the simulated
# board's CNF and DCB conferences with its voice channels and fax resources.
foreach(style cnf dcb)
  add_test(NAME conf_${style}_sim_scripts
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/engine/core/tests/script_runner/run_scripts.py
            --setup ${CMAKE_CURRENT_LIST_DIR}/script_setups.py:Devices ${CMAKE_CURRENT_LIST_DIR}/sim_scripts conf_parties)
  set_tests_properties(conf_${style}_sim_scripts PROPERTIES LABELS "e2e;shipped" TIMEOUT 300
    ENVIRONMENT "QEL_BUILD_DIR=${CMAKE_BINARY_DIR};QEL_SIM_CONF_BOARD=${style}")
endforeach()
# Calls on the simulated board's MSI stations, whose telephones
# station_phone.py drives through the board's control socket.
add_test(NAME msi_sim_scripts
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/engine/core/tests/script_runner/run_scripts.py
          --setup ${CMAKE_CURRENT_LIST_DIR}/script_setups.py:Stations ${CMAKE_CURRENT_LIST_DIR}/sim_scripts msi_)
set_tests_properties(msi_sim_scripts PROPERTIES LABELS "e2e;shipped" TIMEOUT 300 ENVIRONMENT "QEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
# Speech on a call uses the simulated telephone, which finds its trunk by
# window class: never beside another test that runs one.
set_tests_properties(tts_sim_scripts trunk_sim_scripts PROPERTIES RESOURCE_LOCK simulated_phone)

# Recognitions of the OSR, SpeechWorks and SpeechPearl recognisers on the
# simulated board and speech engines (speech_scripts/).
add_executable(speech_engine_host ${CMAKE_CURRENT_LIST_DIR}/speech_host.cpp)
target_include_directories(speech_engine_host PRIVATE ${CMAKE_SOURCE_DIR}/engine/core/include)
target_link_libraries(speech_engine_host PRIVATE velim platform simboard speechsim)
set_target_properties(speech_engine_host PROPERTIES OUTPUT_NAME speech-engine RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(speech_engine_host engine compiler sim_libraries sim_ecmt sim_swirec sim_swiep sim_dsspsa08r sim_dsvdq02r
  sim_altdm sim_altcc sim_altprompt sim_altrecord)
add_test(NAME speech_board_scripts
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/engine/core/tests/script_runner/run_scripts.py
          --setup ${CMAKE_CURRENT_LIST_DIR}/script_setups.py:Speech ${CMAKE_CURRENT_LIST_DIR}/speech_scripts)
set_tests_properties(speech_board_scripts PROPERTIES LABELS "e2e;shipped" TIMEOUT 300 ENVIRONMENT "QEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
