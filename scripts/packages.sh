# Debian 12 packages: what building the plug-in needs, and what the tests need besides.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev
)
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    xvfb xauth fonts-dejavu-core
    zam-plugins
    libflac-dev libvorbis-dev libogg-dev
)
