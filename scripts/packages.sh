# Debian 12 packages: what building the plug-in needs, and what the tests need besides.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev
)
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    xvfb xauth fonts-dejavu-core libxtst-dev
    gdb
    zam-plugins
    libflac-dev libvorbis-dev libogg-dev
)
# What scripts/fuzz-state needs besides the build packages: clang with libFuzzer's runtime.
FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)
# The Windows build (scripts/build-windows) and its tests under Wine (scripts/test --windows):
# the MinGW-w64 cross compilers with their POSIX threads, zlib for them, Wine, and the source
# packages' tools for the image libraries built from Debian's sources.
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    wine wine64 fonts-wine
    dpkg-dev googletest
)
