# JUCE from the system, compiled once into one static library that the
# plug-ins, the tools and the tests all link. VST3 and LV2 hosting are on for
# the render host (LV2 through the lilv, serd, sord and sratom copies in JUCE).
find_package(JUCE CONFIG REQUIRED)

# With QMR_JUCE_ARCHIVE set (the fuzz build), qmr_juce stands for an archive
# that another build tree compiled: the same settings, nothing compiled here.
set(QMR_JUCE_ARCHIVE "" CACHE FILEPATH "A libqmr_juce.a built by another build tree, linked in place of compiling JUCE")
set(QMR_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_opengl
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_processors)
if(QMR_JUCE_ARCHIVE)
    if(NOT EXISTS "${QMR_JUCE_ARCHIVE}")
        message(FATAL_ERROR "QMR_JUCE_ARCHIVE: ${QMR_JUCE_ARCHIVE} does not exist (build qmr_juce in the release tree first)")
    endif()
    set(_qmr_juce_target qmr_juce_settings)
    add_library(qmr_juce_settings STATIC EXCLUDE_FROM_ALL)
else()
    set(_qmr_juce_target qmr_juce)
    add_library(qmr_juce STATIC)
endif()
target_link_libraries(${_qmr_juce_target}
    PRIVATE
        ${QMR_JUCE_MODULES}
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(${_qmr_juce_target} PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_USE_CURL=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Re-export what the module targets gave us privately, so that consumers see
# the module headers and settings without compiling the module sources again.
target_include_directories(${_qmr_juce_target} SYSTEM INTERFACE
    $<TARGET_PROPERTY:${_qmr_juce_target},INCLUDE_DIRECTORIES>)
target_compile_definitions(${_qmr_juce_target} INTERFACE
    $<TARGET_PROPERTY:${_qmr_juce_target},COMPILE_DEFINITIONS>)
set_target_properties(${_qmr_juce_target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

if(QMR_JUCE_ARCHIVE)
    # The settings target is never built; its usage requirements and the
    # modules' link-only dependencies (system libraries) come with the archive.
    add_library(qmr_juce INTERFACE)
    target_include_directories(qmr_juce SYSTEM INTERFACE
        $<TARGET_PROPERTY:qmr_juce_settings,INCLUDE_DIRECTORIES>)
    target_compile_definitions(qmr_juce INTERFACE
        $<TARGET_PROPERTY:qmr_juce_settings,COMPILE_DEFINITIONS>)
    set(_qmr_juce_link_only "")
    foreach(module IN LISTS QMR_JUCE_MODULES)
        list(APPEND _qmr_juce_link_only "$<LINK_ONLY:${module}>")
    endforeach()
    target_link_libraries(qmr_juce INTERFACE
        "${QMR_JUCE_ARCHIVE}"
        ${_qmr_juce_link_only}
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
