# Data built into the plug-in, as one static library of juceaide binary data: each file
# becomes a symbol of namespace LyraxBinaryData named after the file ("drums.onnx" gives
# LyraxBinaryData::drums_onnx and LyraxBinaryData::drums_onnxSize). Later resources
# (icons, samples) are appended to LYRAX_RESOURCE_FILES.
#
# The drum model is part of the repository (tools/drum-model rebuilds it); a checkout
# without it cannot build. A change of any embedded file reconfigures, which re-encodes it
# and recomputes the model's digest.

set(LYRAX_DRUM_MODEL_FILE "${CMAKE_SOURCE_DIR}/resources/model/drums.onnx")
if(NOT EXISTS "${LYRAX_DRUM_MODEL_FILE}")
    message(FATAL_ERROR "The drum model ${LYRAX_DRUM_MODEL_FILE} is missing: check out the "
                        "repository again (or rebuild it with make model).")
endif()
file(SHA256 "${LYRAX_DRUM_MODEL_FILE}" LYRAX_DRUM_MODEL_SHA256)
message(STATUS "Embedding the drum model, SHA-256 ${LYRAX_DRUM_MODEL_SHA256}")

set(LYRAX_RESOURCE_FILES "${LYRAX_DRUM_MODEL_FILE}")

# Icons: every SVG and PNG file of resources/icons ("alert_warning.svg" gives
# LyraxBinaryData::alert_warning_svg).
file(GLOB LYRAX_ICON_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/icons/*.svg"
    "${CMAKE_SOURCE_DIR}/resources/icons/*.png")
list(APPEND LYRAX_RESOURCE_FILES ${LYRAX_ICON_FILES})

# The sampler's drum and piano sounds, reached as LyraxBinaryData::drum_kick_wav and so on
# (resources/samples/README.md says where they come from).
foreach(sample drum_kick drum_snare drum_c_hh drum_o_hh drum_ltom drum_mtom drum_htom drum_crash drum_ride
               piano_fsharp2 piano_fsharp3 piano_fsharp4 piano_fsharp5)
    list(APPEND LYRAX_RESOURCE_FILES "${CMAKE_SOURCE_DIR}/resources/samples/${sample}.wav")
endforeach()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LYRAX_RESOURCE_FILES})

juce_add_binary_data(lyrax_resources
    NAMESPACE LyraxBinaryData
    HEADER_NAME LyraxBinaryData.h
    SOURCES ${LYRAX_RESOURCE_FILES})
set_target_properties(lyrax_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# What the code needs to know about the embedded data.
set(LYRAX_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/LyraxResourcesConfig.h.in"
               "${LYRAX_GENERATED_DIR}/LyraxResourcesConfig.h" @ONLY)
target_include_directories(lyrax_resources INTERFACE "${LYRAX_GENERATED_DIR}")
