# The 64-bit Windows build: ORVANTEL.vst3 with "ORVANTEL Escaner.exe" beside its DLL, made with
# cmake/mingw-w64.cmake (scripts/build-windows sets everything up).

# Debian's JUCE is packaged without the zlib, libjpeg and libpng that JUCE otherwise compiles in.
# zlib comes from MinGW-w64's package; libjpeg and libpng are built from Debian's sources into
# ORVANTEL_WINDOWS_LIBS (a prefix with include/ and lib/).
set(ORVANTEL_WINDOWS_LIBS "" CACHE PATH "Prefix of the cross-built libjpeg and libpng")
list(APPEND CMAKE_FIND_ROOT_PATH "${ORVANTEL_WINDOWS_LIBS}")
find_library(ORVANTEL_WINDOWS_ZLIB NAMES libz.a REQUIRED)
find_library(ORVANTEL_WINDOWS_JPEG NAMES libjpeg.a REQUIRED)
find_library(ORVANTEL_WINDOWS_PNG NAMES libpng16.a REQUIRED)
target_include_directories(orvantel_juce PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/windows" "${ORVANTEL_WINDOWS_LIBS}/include")
target_link_libraries(orvantel_juce PUBLIC
    ${ORVANTEL_WINDOWS_PNG} ${ORVANTEL_WINDOWS_JPEG} ${ORVANTEL_WINDOWS_ZLIB})
# No audio codecs: the plug-in reads no audio files, and Debian's JUCE would take them from the
# system.
target_compile_definitions(orvantel_juce PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

# Both files without their symbol tables, as they are shipped.
target_link_options(ORVANTEL_VST3 PRIVATE $<$<CONFIG:Release>:-s>)
target_link_options(orvantel_scanner PRIVATE $<$<CONFIG:Release>:-s>)

# The plug-in's DLL gets the version resource that JUCE makes for its plug-ins' products.
_juce_add_resources_rc(ORVANTEL ORVANTEL_VST3)

# The scanner lives beside the DLL inside the bundle, with a version resource of its own.
configure_file(scanner/Version.rc.in "${CMAKE_CURRENT_BINARY_DIR}/ScannerVersion.rc" @ONLY)
target_sources(orvantel_scanner PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/ScannerVersion.rc")
set_target_properties(orvantel_scanner PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/ORVANTEL_artefacts/$<CONFIG>/VST3/ORVANTEL.vst3/Contents/x86_64-win")

# The tests that run this build under Wine (scripts/test --windows); the Linux tests stay off
# here (ORVANTEL_TESTS=OFF).
option(ORVANTEL_WINDOWS_TESTS "Build the tests of the Windows build" OFF)
if(ORVANTEL_WINDOWS_TESTS)
    enable_testing()
    add_subdirectory(tests/windows)
endif()
