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

target_sources(tvinne PRIVATE
  ${CMAKE_SOURCE_DIR}/plugin/processor.cpp
  ${CMAKE_SOURCE_DIR}/plugin/layout.cpp
  ${CMAKE_SOURCE_DIR}/plugin/parametrar.cpp
  ${CMAKE_SOURCE_DIR}/plugin/program.cpp
  ${CMAKE_SOURCE_DIR}/plugin/capture.cpp
  ${CMAKE_SOURCE_DIR}/plugin/capture_fil.cpp
  ${CMAKE_SOURCE_DIR}/plugin/ports.cpp)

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
