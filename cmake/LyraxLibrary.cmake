# The system itself: one static library that the plug-in, the tools, the tests and the
# benchmarks link. Sources are taken from the subsystem folders.

option(LYRAX_WERROR "Treat warnings in our own code as errors" ON)

# Compile options for every target built from our own sources.
add_library(lyrax_options INTERFACE)
target_compile_features(lyrax_options INTERFACE cxx_std_17)
# JUCE's recommended GCC warnings (juce_recommended_warning_flags) and -Wnon-virtual-dtor.
# -Wunreachable-code is accepted but does nothing in GCC; it is kept for other compilers.
target_compile_options(lyrax_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Woverloaded-virtual -Wnon-virtual-dtor
    -Wsign-compare -Wsign-conversion -Wswitch-enum -Wzero-as-null-pointer-constant
    -Wcast-align -Wunreachable-code -Wredundant-decls -Wstrict-aliasing -Wuninitialized
    -Wunused-parameter -Wreorder
    $<$<BOOL:${LYRAX_WERROR}>:-Werror>)
# Warnings left off, each for a reason.
target_compile_options(lyrax_options INTERFACE
    # An aggregate initialiser names the fields it sets; the others keep their defaults.
    -Wno-missing-field-initializers)
target_include_directories(lyrax_options INTERFACE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(lyrax_options INTERFACE
    "LYRAX_PRODUCT_NAME=\"${LYRAX_PRODUCT_NAME}\""
    "LYRAX_VERSION_STRING=\"${PROJECT_VERSION}\"")

# The folders of the library, one a line; the tests build one program per folder from
# tests/<folder>/. A new folder goes in here and gets its line in the README's Layout
# section, which says what it may include.
set(LYRAX_SOURCE_FOLDERS
    base
    platform
    model
    analysis
    ui
    drummidi
    ara
    playback
    editor
    views
    noteeditor
    nonara
    plugin)

set(lyrax_sources)
foreach(folder IN LISTS LYRAX_SOURCE_FOLDERS)
    if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}")
        message(FATAL_ERROR "LYRAX_SOURCE_FOLDERS names ${folder}/, which does not exist")
    endif()
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
        "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    list(APPEND lyrax_sources ${folder_sources})
endforeach()
# The simulated ARA host is test support: it has a library of its own below.
list(FILTER lyrax_sources EXCLUDE REGEX "/platform/arakit/host/")

add_library(lyrax STATIC ${lyrax_sources})
target_link_libraries(lyrax
    PUBLIC
        lyrax_options
        lyrax_juce
        lyrax_resources
        lyrax::onnxruntime
        PkgConfig::FFTW3F
        fftw3f_threads
        Threads::Threads)
target_include_directories(lyrax SYSTEM PUBLIC "${READERWRITERQUEUE_INCLUDE_DIR}")

# Fonts embedded in the library, reached as LyraxFonts:: data through "LyraxFonts.h".
juce_add_binary_data(lyrax_fonts
    HEADER_NAME LyraxFonts.h
    NAMESPACE LyraxFonts
    SOURCES
        "${CMAKE_SOURCE_DIR}/resources/fonts/Roboto-Medium.ttf"
        "${CMAKE_SOURCE_DIR}/resources/fonts/LiberationSans-Regular.ttf")
target_link_libraries(lyrax PRIVATE lyrax_fonts)

# The simulated ARA host and its contract checker: only tests and benchmarks link it, so no
# part of it ends up in the plug-in.
file(GLOB arakit_host_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/platform/arakit/host/*.cpp"
    "${CMAKE_SOURCE_DIR}/platform/arakit/host/*.h")
add_library(arakit_host STATIC EXCLUDE_FROM_ALL ${arakit_host_sources})
target_link_libraries(arakit_host PUBLIC lyrax)
