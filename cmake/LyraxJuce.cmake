# JUCE, compiled once into one static library. Everything else links lyrax_juce and
# sees the same module headers and the same configuration macros.

set(LYRAX_PRODUCT_NAME "Lyrax Dizud")

# Debian's JUCE builds its FLAC and Ogg Vorbis classes on the system's codec libraries.
pkg_check_modules(JUCE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

add_library(lyrax_juce STATIC)
target_link_libraries(lyrax_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_utils
        juce::juce_recommended_config_flags
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::JUCE_CODECS)

target_compile_definitions(lyrax_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_LOG_ASSERTIONS=1
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        "JUCE_APPLICATION_NAME_STRING=\"${LYRAX_PRODUCT_NAME}\""
        "JUCE_APPLICATION_VERSION_STRING=\"${PROJECT_VERSION}\"")

# Hand the module headers and the definitions that the modules add to everyone who
# links us, without handing on the module sources themselves.
set_target_properties(lyrax_juce PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:lyrax_juce,INCLUDE_DIRECTORIES>"
    INTERFACE_COMPILE_DEFINITIONS "$<TARGET_PROPERTY:lyrax_juce,COMPILE_DEFINITIONS>"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:lyrax_juce,INCLUDE_DIRECTORIES>")

# JUCE's own code is not ours to warn about.
target_compile_options(lyrax_juce PRIVATE -w)
