# The LV2 plug-in, the lilv test host and the plug-in's tests.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

set(TVINNE_LV2URI "https://quarnvik.se/lv2/TviD")

juce_add_plugin(tvinne
  PRODUCT_NAME "TVINNE"
  COMPANY_NAME "quarnvik"
  COMPANY_WEBSITE "https://quarnvik.se"
  PLUGIN_MANUFACTURER_CODE Qrnv
  PLUGIN_CODE TviD
  DESCRIPTION "Three-row, twelve-step sequencer that plays MIDI"
  FORMATS LV2
  LV2URI "${TVINNE_LV2URI}"
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT TRUE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  VERSION 2.1.0
  COPY_PLUGIN_AFTER_BUILD FALSE)

# The processor, room by room: its shell, parameters and hand-off timer at the top; the block
# driver's stages and the inputs they read (block/); the saved state, memories and programs
# (state/); the file layer the editor shares (files/). The LV2 entry (lv2/) goes into the
# bundle's own target below.
target_sources(tvinne PRIVATE
  ${CMAKE_SOURCE_DIR}/plugin/processor.cpp
  ${CMAKE_SOURCE_DIR}/plugin/layout.cpp
  ${CMAKE_SOURCE_DIR}/plugin/parametrar.cpp
  ${CMAKE_SOURCE_DIR}/plugin/timer.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/block.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/midiin.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/transport.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/nav.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/ports.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/capture.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/capture_fil.cpp
  ${CMAKE_SOURCE_DIR}/plugin/state/tillstand.cpp
  ${CMAKE_SOURCE_DIR}/plugin/state/tillstandstext.cpp
  ${CMAKE_SOURCE_DIR}/plugin/state/tillstandsxml.cpp
  ${CMAKE_SOURCE_DIR}/plugin/state/minne.cpp
  ${CMAKE_SOURCE_DIR}/plugin/state/program.cpp
  ${CMAKE_SOURCE_DIR}/plugin/files/filer.cpp)

# The editor: one file per widget, the palette, the drawing helpers and the language layer.
file(GLOB TVINNE_EDITOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/editor/*.cpp)
target_sources(tvinne PRIVATE ${TVINNE_EDITOR_SOURCES})

# Debian's JUCE takes the bundle URI from this definition; without it the URI silently
# becomes the product name.
target_compile_definitions(tvinne PUBLIC
  JucePlugin_LV2URI="${TVINNE_LV2URI}"
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(tvinne
  PRIVATE
    tvinne_core
    juce::juce_audio_utils
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_gui_basics
  PUBLIC
    juce::juce_recommended_config_flags)

# The bundle's lv2_descriptor and lv2ui_descriptor are our own (plugin/lv2/ingang.cpp): they
# check a saved state's Base64 text before the framework's decoder sizes a block from it, tell
# the host when a state was not taken, hand the framework each block's input sequence without
# values no parameter can take and with one consistent song position (plugin/lv2/sekvens.cpp),
# carry the framework's instance in a handle of ours, and limit the host's UI scale. The
# framework's wrapper is built unchanged under other names behind them, here and wherever else
# it is compiled.
get_target_property(TVINNE_JUCE_MODULER juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set_source_files_properties(${TVINNE_JUCE_MODULER}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
  PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=tvinne_juce_lv2_descriptor;lv2ui_descriptor=tvinne_juce_lv2ui_descriptor")
target_sources(tvinne_LV2 PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lv2/ingang.cpp ${CMAKE_SOURCE_DIR}/plugin/lv2/sekvens.cpp)

# The framework declares room on the output atom port for an echo of every parameter and 8 KiB
# besides (about 1300 MIDI events) and drops what does not fit. A block may send up to 1900
# events before the flood guard, then the rest of that sample (at most 128) and two flushes of
# 26; 2112 events at 24 bytes each are declared on top, so no note-off is ever lost.
math(EXPR TVINNE_ATOM_UT "320 * 72 + 8192 + 2112 * 24")
add_custom_command(TARGET tvinne_LV2 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DTTL=$<TARGET_FILE_DIR:tvinne_LV2>/dsp.ttl -DBYTES=${TVINNE_ATOM_UT}
          -P ${CMAKE_SOURCE_DIR}/plugin/lv2/atombuffert.cmake
  COMMAND ${CMAKE_COMMAND} -DTTL=$<TARGET_FILE_DIR:tvinne_LV2>/dsp.ttl
          -P ${CMAKE_SOURCE_DIR}/plugin/lv2/beskrivning.cmake
  VERBATIM)

# ---- the headless lilv host: a library for the tests and a command-line player ----
add_library(tvinne_lv2host STATIC ${CMAKE_SOURCE_DIR}/tests/host/lv2host.cpp)
target_include_directories(tvinne_lv2host PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tvinne_lv2host PUBLIC PkgConfig::LILV)

add_executable(tvinne-host ${CMAKE_SOURCE_DIR}/tests/host/main.cpp)
target_link_libraries(tvinne-host PRIVATE tvinne_lv2host)

# The whole plug-in through lilv beside the framework's floor: real-time ratios of the default
# and a busy patch.
if(TVINNE_BENCH)
  include(${CMAKE_SOURCE_DIR}/bench/bench.cmake)
endif()

# `cmake --install` puts the bundle where LV2 hosts look by default (PREFIX/lib/lv2) and the
# player beside the other programs.
install(DIRECTORY ${CMAKE_BINARY_DIR}/tvinne_artefacts/${CMAKE_BUILD_TYPE}/LV2/TVINNE.lv2 DESTINATION lib/lv2)
install(TARGETS tvinne-host RUNTIME DESTINATION bin)

# ---- plug-in tests ----
# Everything from here to the end of the file (the fuzzer too) is left out of a build for
# playing.
if(TVINNE_TESTS)
# The bundle is loaded from the build tree, never an installed copy of the plug-in: the test
# programs on the shared main set LV2_PATH themselves (tests/testmiljo.h), the player is given
# this build alone.
set(TVINNE_LV2_DIR ${CMAKE_BINARY_DIR}/tvinne_artefacts/${CMAKE_BUILD_TYPE}/LV2)
# gtest_discover_tests flattens a property value given as a list, which keeps only its first
# entry as ENVIRONMENT; the tests are therefore listed from their sources and given the whole
# list here.
set(TVINNE_TEST_HOME "HOME=${CMAKE_BINARY_DIR}/testhome" "TMPDIR=${CMAKE_BINARY_DIR}/testtmp")
set(TVINNE_TEST_ENV "LV2_PATH=${TVINNE_LV2_DIR}:/usr/lib/lv2" ${TVINNE_TEST_HOME})
# A decimal-comma locale of the build's own (from the sources of Debian's locales package), so
# that the state tests can run the plug-in under it as a host might. The tests find it
# themselves (tests/kommalocale.h) when the system has none.
set(TVINNE_LOCPATH ${CMAKE_BINARY_DIR}/locale)
if(NOT EXISTS ${TVINNE_LOCPATH}/de_DE.UTF-8/LC_NUMERIC)
  file(MAKE_DIRECTORY ${TVINNE_LOCPATH})
  execute_process(COMMAND localedef -i de_DE -f UTF-8 ${TVINNE_LOCPATH}/de_DE.UTF-8 OUTPUT_QUIET ERROR_QUIET)
endif()

find_program(TVINNE_LV2INFO lv2info REQUIRED)
find_program(TVINNE_LV2LS lv2ls REQUIRED)
find_program(TVINNE_SERDI serdi REQUIRED)
# Debian's interpreter, where python3-mido lives.
find_program(TVINNE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TVINNE_PYTHON)
  find_program(TVINNE_PYTHON python3 REQUIRED)
endif()

file(GLOB TVINNE_PLUGIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/plugin/*_test.cpp)
# Each test program makes its own HOME and TMPDIR and sets LV2_PATH itself (tests/testmain.cpp),
# so that it holds when run directly too; CTest's TMPDIR only says where.
add_executable(tvinne_plugin_tests ${TVINNE_PLUGIN_TESTS} ${CMAKE_SOURCE_DIR}/tests/testmain.cpp)
target_link_libraries(tvinne_plugin_tests PRIVATE tvinne_lv2host tvinne_core GTest::gtest pthread)
target_compile_definitions(tvinne_plugin_tests PRIVATE
  TVINNE_LV2_DIR="${TVINNE_LV2_DIR}"
  TVINNE_LOCPATH="${TVINNE_LOCPATH}"
  TVINNE_URI="${TVINNE_LV2URI}"
  TVINNE_BUNDLE="${TVINNE_LV2_DIR}/TVINNE.lv2"
  TVINNE_LV2INFO="${TVINNE_LV2INFO}"
  TVINNE_LV2LS="${TVINNE_LV2LS}"
  TVINNE_SERDI="${TVINNE_SERDI}")
add_dependencies(tvinne_plugin_tests tvinne_LV2)
gtest_add_tests(TARGET tvinne_plugin_tests TEST_LIST TVINNE_PLUGIN_TEST_NAMES)
set_tests_properties(${TVINNE_PLUGIN_TEST_NAMES} PROPERTIES ENVIRONMENT "${TVINNE_TEST_ENV}" LABELS plugin)

# Heap allocations and system calls on the audio thread, counted around the plug-in's run
# callback; a program of its own, since it wraps the C library's allocator for the whole process.
add_executable(tvinne_rt_tests ${CMAKE_SOURCE_DIR}/tests/plugin/rt/allokering_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/plugin/rt/systemanrop_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/testmain.cpp)
target_link_libraries(tvinne_rt_tests PRIVATE tvinne_lv2host GTest::gtest pthread)
target_compile_definitions(tvinne_rt_tests PRIVATE TVINNE_URI="${TVINNE_LV2URI}" TVINNE_LV2_DIR="${TVINNE_LV2_DIR}")
add_dependencies(tvinne_rt_tests tvinne_LV2)
gtest_add_tests(TARGET tvinne_rt_tests TEST_LIST TVINNE_RT_TEST_NAMES)
set_tests_properties(${TVINNE_RT_TEST_NAMES} PROPERTIES ENVIRONMENT "${TVINNE_TEST_ENV}" LABELS plugin)

# The editor through the bundle's UI descriptor, embedded in an X window of the test's own
# under Xvfb, and the build's description step run without a display.
add_executable(tvinne_ui_tests ${CMAKE_SOURCE_DIR}/tests/plugin/ui/lv2ui_test.cpp ${CMAKE_SOURCE_DIR}/tests/plugin/ui/main.cpp)
# zlib makes the framework's compressed settings form for the test of a settings file.
find_package(ZLIB REQUIRED)
target_link_libraries(tvinne_ui_tests PRIVATE tvinne_lv2host GTest::gtest X11 ZLIB::ZLIB ${CMAKE_DL_LIBS} pthread)
target_compile_definitions(tvinne_ui_tests PRIVATE
  TVINNE_URI="${TVINNE_LV2URI}"
  TVINNE_LV2_DIR="${TVINNE_LV2_DIR}"
  TVINNE_BUNDLE="${TVINNE_LV2_DIR}/TVINNE.lv2"
  TVINNE_LV2_HELPER="$<TARGET_FILE:juce_lv2_helper>")
add_dependencies(tvinne_ui_tests tvinne_LV2)
gtest_add_tests(TARGET tvinne_ui_tests TEST_LIST TVINNE_UI_TEST_NAMES)
set_tests_properties(${TVINNE_UI_TEST_NAMES} PROPERTIES ENVIRONMENT "${TVINNE_TEST_ENV}" LABELS "plugin;editor")

# The player itself, as a user would run it.
add_test(NAME HostPlayer.ListsTheSixteenPresets COMMAND tvinne-host --list-presets)
add_test(NAME HostPlayer.PlaysTwoBarsOfAProgram COMMAND tvinne-host --bars 2 --preset 1 --bpm 120 --block 256)
add_test(NAME HostPlayer.RefusesAnUnknownPlugin COMMAND tvinne-host --uri urn:tvinne:none)
set_tests_properties(HostPlayer.ListsTheSixteenPresets HostPlayer.PlaysTwoBarsOfAProgram
  HostPlayer.RefusesAnUnknownPlugin PROPERTIES ENVIRONMENT "LV2_PATH=${TVINNE_LV2_DIR};${TVINNE_TEST_HOME}"
  LABELS plugin)
set_tests_properties(HostPlayer.ListsTheSixteenPresets PROPERTIES
  PASS_REGULAR_EXPRESSION "preset1\tMINIMAL .* Tjolmig spralm\n.*preset16\tTECHNO")
set_tests_properties(HostPlayer.PlaysTwoBarsOfAProgram PROPERTIES
  PASS_REGULAR_EXPRESSION "# [0-9]+ MIDI events in 4\\.000 s")
set_tests_properties(HostPlayer.RefusesAnUnknownPlugin PROPERTIES WILL_FAIL TRUE)

# Small pure helpers of the processor, tested without the bundle: the capture ring and its
# MIDI file, the clock arithmetic, the value texts and the bus rule.
juce_add_console_app(tvinne_plugin_unit_tests PRODUCT_NAME tvinne_plugin_unit_tests)
file(GLOB TVINNE_PLUGIN_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/plugin/unit/*_test.cpp)
target_sources(tvinne_plugin_unit_tests PRIVATE
  ${TVINNE_PLUGIN_UNIT_TESTS}
  ${CMAKE_SOURCE_DIR}/tests/testmain.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/capture.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/capture_fil.cpp
  ${CMAKE_SOURCE_DIR}/plugin/state/tillstandstext.cpp
  ${CMAKE_SOURCE_DIR}/plugin/block/nav.cpp
  ${CMAKE_SOURCE_DIR}/plugin/files/filer.cpp)
target_include_directories(tvinne_plugin_unit_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(tvinne_plugin_unit_tests PRIVATE
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  TVINNE_LOCPATH="${TVINNE_LOCPATH}"
  TVINNE_PYTHON="${TVINNE_PYTHON}"
  TVINNE_MIDI_READER="${CMAKE_SOURCE_DIR}/tests/plugin/unit/las_midi.py")
target_link_libraries(tvinne_plugin_unit_tests PRIVATE
  juce::juce_core juce::juce_audio_basics GTest::gtest pthread)
gtest_add_tests(TARGET tvinne_plugin_unit_tests TEST_LIST TVINNE_PLUGIN_UNIT_TEST_NAMES)
set_tests_properties(${TVINNE_PLUGIN_UNIT_TEST_NAMES} PROPERTIES ENVIRONMENT "${TVINNE_TEST_HOME}" LABELS plugin)

# ---- the processor in-process ----
# Memory store and recall are the editor's calls, with no way in through LV2: these tests build
# the processor from the plug-in's own library, under the framework's message manager.
function(tvinne_med_processorn target)
  target_link_libraries(${target} PRIVATE tvinne tvinne_core pthread)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:tvinne,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:tvinne,COMPILE_DEFINITIONS>)
endfunction()

file(GLOB TVINNE_PROCESS_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/plugin/process/*_test.cpp)
add_executable(tvinne_process_tests ${TVINNE_PROCESS_TESTS} ${CMAKE_SOURCE_DIR}/tests/plugin/process/main.cpp)
tvinne_med_processorn(tvinne_process_tests)
target_link_libraries(tvinne_process_tests PRIVATE GTest::gtest)
gtest_add_tests(TARGET tvinne_process_tests SOURCES ${TVINNE_PROCESS_TESTS} TEST_LIST TVINNE_PROCESS_TEST_NAMES)
set_tests_properties(${TVINNE_PROCESS_TEST_NAMES} PROPERTIES ENVIRONMENT "${TVINNE_TEST_HOME}" LABELS plugin)

# ---- the editor in-process, drawn under Xvfb ----
# Only the DejaVu folder is scanned for fonts, so the framework's default sans is DejaVu Sans on
# any machine and the pictures do not drift; the tests fail if it is not. The program makes its
# own HOME and TMPDIR (tests/testmiljo.h) and starts itself under xvfb-run when run directly.
file(GLOB TVINNE_EDITOR_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/editor/*_test.cpp)
add_executable(tvinne_editor_tests ${TVINNE_EDITOR_TESTS} ${CMAKE_SOURCE_DIR}/tests/editor/main.cpp)
tvinne_med_processorn(tvinne_editor_tests)
target_link_libraries(tvinne_editor_tests PRIVATE GTest::gtest X11)
target_compile_definitions(tvinne_editor_tests PRIVATE TVINNE_REFERENSER="${CMAKE_SOURCE_DIR}/tests/editor/ref"
  TVINNE_BILDER="${CMAKE_BINARY_DIR}/editorbilder" TVINNE_LOCPATH="${TVINNE_LOCPATH}")
set_target_properties(tvinne_editor_tests PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a")
gtest_add_tests(TARGET tvinne_editor_tests SOURCES ${TVINNE_EDITOR_TESTS} TEST_LIST TVINNE_EDITOR_TEST_NAMES)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/editorhem ${CMAKE_BINARY_DIR}/editortmp)
set_tests_properties(${TVINNE_EDITOR_TEST_NAMES} PROPERTIES LABELS "plugin;editor" ENVIRONMENT
  "HOME=${CMAKE_BINARY_DIR}/editorhem;TMPDIR=${CMAKE_BINARY_DIR}/editortmp;JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu")

# ---- the plug-in in a real host ----
# jalv.gtk3 opens the bundle's UI under an X server and a JACK server of the test's own, runs
# the transport and closes the window. Not in a sanitizer build: with the sanitizer's runtime
# preloaded, jalv.gtk3 hangs in GTK's start-up before it loads any plug-in.
if(NOT TVINNE_SANITIZE)
  add_test(NAME JalvHost.ShowsTheEditorFollowsTheTransportResizesBothWaysAndClosesCleanly
    COMMAND ${TVINNE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/plugin/jalv/jalv_test.py --lv2-dir ${TVINNE_LV2_DIR}
    --uri ${TVINNE_LV2URI})
  # One real host at a time: each brings an X server, a JACK server and GTK up, and two at once
  # beside the rest of the suite leave the drags too little of the machine.
  set_tests_properties(JalvHost.ShowsTheEditorFollowsTheTransportResizesBothWaysAndClosesCleanly PROPERTIES
    LABELS "plugin;editor" TIMEOUT 90 RESOURCE_LOCK jalv ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/testtmp")
  # The same host, with its own keyboard shortcut after clicks in the panel and a text field typed in.
  add_test(NAME JalvHost.KeepsTheKeyboardAfterClicksInThePanelAndGetsItBackFromATextField
    COMMAND ${TVINNE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/plugin/jalv/jalv_test.py --lv2-dir ${TVINNE_LV2_DIR}
    --uri ${TVINNE_LV2URI} --prov tangentbord)
  set_tests_properties(JalvHost.KeepsTheKeyboardAfterClicksInThePanelAndGetsItBackFromATextField PROPERTIES
    LABELS "plugin;editor" TIMEOUT 90 RESOURCE_LOCK jalv ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/testtmp")
endif()

# ---- the state fuzzer (clang with libFuzzer; see tests/fuzz) ----
option(TVINNE_FUZZ "Build the libFuzzer target of the state restore (needs clang)" OFF)
if(TVINNE_FUZZ)
  # Our own code is fully instrumented; the harness, which only builds inputs and checks the
  # result, is not. Of the framework, only the modules a restore runs through (text, XML, value
  # trees, the parameter tree, the LV2 wrapper) count their edges, and none traces its
  # comparisons: in every string and character routine of the framework, and in a quarter of a
  # million counters read after each input, they cost more than the restore.
  get_target_property(TVINNE_EGNA tvinne SOURCES)
  list(FILTER TVINNE_EGNA INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${TVINNE_EGNA} ${CMAKE_SOURCE_DIR}/plugin/lv2/ingang.cpp
    ${CMAKE_SOURCE_DIR}/plugin/lv2/sekvens.cpp PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
  # The checks of a string and a document before the framework sees them compare every byte
  # with a constant; traced, those compares cost a seventh of the restore and teach the mutator
  # nothing the dictionary does not give it.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/plugin/state/tillstandstext.cpp
    PROPERTIES COMPILE_OPTIONS "-fsanitize=fuzzer-no-link;-fno-sanitize-coverage=trace-cmp")
  set_source_files_properties(
    ${TVINNE_JUCE_MODULER}/juce_core/juce_core.cpp
    ${TVINNE_JUCE_MODULER}/juce_data_structures/juce_data_structures.cpp
    ${TVINNE_JUCE_MODULER}/juce_audio_processors/juce_audio_processors.cpp
    ${TVINNE_JUCE_MODULER}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    PROPERTIES COMPILE_OPTIONS -fsanitize-coverage=inline-8bit-counters,pc-table)
  # The fuzzer is a host of its own: the framework's LV2 wrapper and our entry point are built
  # into it, and the processor the wrapper creates is caught on its way out of the factory.
  add_executable(tvinne_state_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/tillstand_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/plugin/lv2/ingang.cpp ${CMAKE_SOURCE_DIR}/plugin/lv2/sekvens.cpp)
  tvinne_med_processorn(tvinne_state_fuzz)
  target_link_libraries(tvinne_state_fuzz PRIVATE juce::juce_audio_plugin_client_LV2)
  target_link_options(tvinne_state_fuzz PRIVATE -fsanitize=fuzzer -Wl,--wrap=_Z18createPluginFilterv)
endif()
endif() # TVINNE_TESTS
