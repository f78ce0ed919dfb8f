# The plug-in: JUCE's format wrappers around LyraxPluginProcessor.
#
# The processor and everything it uses live in the lyrax library, compiled against the one
# JUCE library (lyrax_juce) without any JucePlugin_ definition. Only the small shared-code
# target below and the wrappers see the plug-in's identity. Each bundle exports nothing but
# its format's entry points, so the JUCE inside it never meets a host's own JUCE, and it
# carries the ONNX Runtime library next to itself (run path $ORIGIN).

set(LYRAX_PLUGIN_FORMATS LV2 VST3 Standalone)
if(APPLE)
    list(APPEND LYRAX_PLUGIN_FORMATS AU)
endif()

# The maker's reverse-domain prefix, shared by the bundle identifier, the LV2 URI and the
# ARA identifiers.
set(LYRAX_REVERSE_DOMAIN "com.zodivodoruri")
string(REPLACE "." ";" lyrax_domain_parts "${LYRAX_REVERSE_DOMAIN}")
list(REVERSE lyrax_domain_parts)
list(JOIN lyrax_domain_parts "." lyrax_domain)
set(LYRAX_LV2_URI "https://${lyrax_domain}/LyraxDerod")

# After the LV2 bundle links, JUCE runs its helper program juce_lv2_helper on it to write
# the bundle's description. The helper creates the plug-in's editor, and JUCE opens an X
# display for it: the one in DISPLAY, or ":0" when DISPLAY is unset. A build would so talk
# to whichever X server holds display 0 at that moment (a test program's private server
# takes the lowest free number) and fail with an X I/O error when that server stops. JUCE
# builds its helper only if no target of that name exists; ours is the same program, run
# through a small script with a display name that no X server can have, so the build never
# reaches one and the editor is made without a display, as on a machine without X.
get_target_property(lyrax_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(lyrax_lv2_helper
    "${lyrax_juce_modules}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
target_compile_features(lyrax_lv2_helper PRIVATE cxx_std_17)
find_package(Threads REQUIRED)
target_link_libraries(lyrax_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
set(lyrax_lv2_helper_script "${CMAKE_CURRENT_BINARY_DIR}/lyrax_lv2_helper_headless.sh")
file(GENERATE OUTPUT "${lyrax_lv2_helper_script}"
    CONTENT "#!/bin/sh\nexport DISPLAY=:no-display\nexec \"$<TARGET_FILE:lyrax_lv2_helper>\" \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${lyrax_lv2_helper_script}")

juce_add_plugin(LyraxDizud
    PRODUCT_NAME "${LYRAX_PRODUCT_NAME}"
    PLUGIN_NAME "${LYRAX_PRODUCT_NAME}"
    DESCRIPTION "Drum performances to MIDI drum notes"
    COMPANY_NAME "Tembrel Sound"
    COMPANY_WEBSITE "https://${lyrax_domain}"
    COMPANY_EMAIL "support@${lyrax_domain}"
    BUNDLE_ID "${LYRAX_REVERSE_DOMAIN}.LyraxDerod"
    PLUGIN_MANUFACTURER_CODE Zodi
    PLUGIN_CODE Lyrd
    AU_EXPORT_PREFIX LyraxDerodAU
    LV2URI "${LYRAX_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Analyzer
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${LYRAX_PLUGIN_FORMATS})

# The bundles: plugin/VST3/Lyrax Dizud.vst3, plugin/LV2/Lyrax Dizud.lv2, plugin/Standalone.
set(LYRAX_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugin")
set_target_properties(LyraxDizud PROPERTIES
    ARCHIVE_OUTPUT_DIRECTORY "${LYRAX_PLUGIN_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${LYRAX_PLUGIN_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${LYRAX_PLUGIN_DIR}")

# Debian's JUCE does not pass LV2URI on to the wrapper. There is no VST2 plug-in to replace.
target_compile_definitions(LyraxDizud PUBLIC
    "JucePlugin_LV2URI=\"${LYRAX_LV2_URI}\""
    JUCE_VST3_CAN_REPLACE_VST2=0)
target_link_libraries(LyraxDizud PRIVATE lyrax)
# JUCE's plug-in utilities compile in this target; they are not ours to warn about.
target_compile_options(LyraxDizud PRIVATE -w)

# The entry points each bundle exports; everything else stays inside it.
set(lyrax_export_dir "${CMAKE_CURRENT_BINARY_DIR}/plugin-exports")
file(WRITE "${lyrax_export_dir}/VST3.map"
    "{ global: GetPluginFactory; ModuleEntry; ModuleExit; local: *; };\n")
file(WRITE "${lyrax_export_dir}/LV2.map"
    "{ global: lv2_descriptor; lv2ui_descriptor; local: *; };\n")

set(lyrax_onnxruntime_file "$<TARGET_FILE:lyrax::onnxruntime>")
foreach(format IN LISTS LYRAX_PLUGIN_FORMATS)
    set(wrapper LyraxDizud_${format})
    if(NOT TARGET ${wrapper})
        continue()
    endif()
    target_compile_options(${wrapper} PRIVATE -w)
    set_target_properties(${wrapper} PROPERTIES
        SKIP_BUILD_RPATH OFF
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN")
    if(EXISTS "${lyrax_export_dir}/${format}.map")
        target_link_options(${wrapper} PRIVATE
            "LINKER:--version-script=${lyrax_export_dir}/${format}.map"
            "LINKER:--exclude-libs,ALL")
        set_property(TARGET ${wrapper} APPEND PROPERTY LINK_DEPENDS "${lyrax_export_dir}/${format}.map")
    endif()
    # Before the link, so that the library is beside the binary when the LV2 step loads it.
    add_custom_command(TARGET ${wrapper} PRE_LINK
        COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${wrapper}>"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${lyrax_onnxruntime_file}" "$<TARGET_FILE_DIR:${wrapper}>/"
        VERBATIM)
endforeach()

# The helper above is a target of ours, which JUCE's step runs through the script.
add_dependencies(LyraxDizud_LV2 lyrax_lv2_helper)

# After JUCE's own step has written the LV2 description.
add_custom_command(TARGET LyraxDizud_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DTURTLE=$<TARGET_FILE_DIR:LyraxDizud_LV2>/dsp.ttl"
        -P "${CMAKE_CURRENT_LIST_DIR}/LyraxLv2Turtle.cmake"
    VERBATIM)
