# The whole plug-in through lilv beside the framework's floor, from plugin.cmake when
# TVINNE_BENCH is on.

# The floor: the same framework, flags and parameter layout as TVINNE, an empty block. Its
# bundle stays in its own artefacts folder, never in the LV2 folder the plug-in tests load.
set(TVINNE_GOLV_LV2URI "https://quarnvik.se/lv2/bench/golv")

juce_add_plugin(tvinne_golv
  PRODUCT_NAME "TvinneGolv"
  COMPANY_NAME "quarnvik"
  COMPANY_WEBSITE "https://quarnvik.se"
  PLUGIN_MANUFACTURER_CODE Qrnv
  PLUGIN_CODE Golv
  DESCRIPTION "The framework's floor for the TVINNE benchmark"
  FORMATS LV2
  LV2URI "${TVINNE_GOLV_LV2URI}"
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT TRUE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  VERSION 2.1.0
  COPY_PLUGIN_AFTER_BUILD FALSE)

# The layout is TVINNE's own, built from its tables; the processor itself stays out.
target_sources(tvinne_golv PRIVATE
  ${CMAKE_SOURCE_DIR}/bench/golv.cpp
  ${CMAKE_SOURCE_DIR}/plugin/layout.cpp
  ${CMAKE_SOURCE_DIR}/plugin/parametrar.cpp)

# Where the framework's LV2 wrapper is compiled with its descriptor renamed (the setting holds
# for every target that compiles it), the floor exports it under the usual name again.
get_target_property(TVINNE_GOLV_MODULER juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
get_source_file_property(TVINNE_GOLV_LV2DEF
  ${TVINNE_GOLV_MODULER}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp COMPILE_DEFINITIONS)
if(TVINNE_GOLV_LV2DEF MATCHES "lv2_descriptor=([A-Za-z_][A-Za-z0-9_]*)")
  target_sources(tvinne_golv_LV2 PRIVATE ${CMAKE_SOURCE_DIR}/bench/golv_ingang.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/bench/golv_ingang.cpp
    PROPERTIES COMPILE_DEFINITIONS TVINNE_GOLV_RAMVERK=${CMAKE_MATCH_1})
endif()

target_compile_definitions(tvinne_golv PUBLIC
  JucePlugin_LV2URI="${TVINNE_GOLV_LV2URI}"
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(tvinne_golv
  PRIVATE
    tvinne_core
    juce::juce_audio_utils
    juce::juce_audio_processors
  PUBLIC
    juce::juce_recommended_config_flags)

# The same room on the output atom port as TVINNE declares.
add_custom_command(TARGET tvinne_golv_LV2 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DTTL=$<TARGET_FILE_DIR:tvinne_golv_LV2>/dsp.ttl -DBYTES=${TVINNE_ATOM_UT}
          -P ${CMAKE_SOURCE_DIR}/plugin/lv2/atombuffert.cmake
  VERBATIM)

add_executable(tvinne_bench_plugin ${CMAKE_SOURCE_DIR}/bench/bench_plugin.cpp)
target_link_libraries(tvinne_bench_plugin PRIVATE tvinne_lv2host)
target_compile_options(tvinne_bench_plugin PRIVATE -O2)
target_compile_definitions(tvinne_bench_plugin PRIVATE
  TVINNE_URI="${TVINNE_LV2URI}"
  TVINNE_GOLV_URI="${TVINNE_GOLV_LV2URI}"
  TVINNE_LV2_DIR="${CMAKE_BINARY_DIR}/tvinne_artefacts/${CMAKE_BUILD_TYPE}/LV2"
  TVINNE_GOLV_DIR="${CMAKE_BINARY_DIR}/tvinne_golv_artefacts/${CMAKE_BUILD_TYPE}/LV2")
add_dependencies(tvinne_bench_plugin tvinne_LV2 tvinne_golv_LV2)
