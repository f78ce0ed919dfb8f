# Third-party libraries that are not JUCE. scripts/bootstrap installs all of them.

set(LYRAX_DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Downloaded dependencies (scripts/bootstrap)")

# ONNX Runtime: headers from the Debian 1.21 development package, library from the
# onnxruntime-node package. Our code reaches it only through the API table, so the
# headers being newer than the table we ask for is fine. ORT_API_MANUAL_INIT keeps the C++
# wrapper from asking for the headers' own table version: analysis/ONNX_Support.cpp
# installs the table of version 14 at load time.
set(LYRAX_ORT_DIR "${LYRAX_DEPS_DIR}/onnxruntime")
if(NOT EXISTS "${LYRAX_ORT_DIR}/lib/libonnxruntime.so.1")
    message(FATAL_ERROR "ONNX Runtime not found in ${LYRAX_ORT_DIR}; run scripts/bootstrap")
endif()
add_library(lyrax_onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(lyrax_onnxruntime PROPERTIES
    IMPORTED_LOCATION "${LYRAX_ORT_DIR}/lib/libonnxruntime.so.1"
    IMPORTED_SONAME "libonnxruntime.so.1"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${LYRAX_ORT_DIR}/include"
    INTERFACE_INCLUDE_DIRECTORIES "${LYRAX_ORT_DIR}/include"
    INTERFACE_COMPILE_DEFINITIONS ORT_API_MANUAL_INIT)
add_library(lyrax::onnxruntime ALIAS lyrax_onnxruntime)

pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_path(READERWRITERQUEUE_INCLUDE_DIR readerwriterqueue/readerwriterqueue.h REQUIRED)
