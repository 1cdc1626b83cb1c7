#include "tests/gui/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui::xdisplay
{
namespace
{
// The tests' own connection, beside JUCE's.
Display* connection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

int ignore (Display*, XErrorEvent*) { return 0; }
}

bool isAvailable()
{
    return connection() != nullptr;
}

void ignoreErrors()
{
    XSetErrorHandler (ignore);
}

void movePointerTo (int x, int y)
{
    if (auto* d = connection())
    {
        XWarpPointer (d, 0, DefaultRootWindow (d), 0, 0, 0, 0, x, y);
        XSync (d, False);
    }
}

void parkPointer()
{
    if (auto* d = connection())
    {
        const auto screen = DefaultScreen (d);
        movePointerTo (DisplayWidth (d, screen) - 1, DisplayHeight (d, screen) - 1);
    }
}

std::vector<unsigned int> readScreen (int x, int y, int width, int height)
{
    std::vector<unsigned int> pixels;
    auto* d = connection();
    if (d == nullptr || width <= 0 || height <= 0)
        return pixels;
    XSync (d, False);
    auto* image = XGetImage (d, DefaultRootWindow (d), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) width * (size_t) height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto p = XGetPixel (image, column, row);
            const auto channel = [p] (unsigned long mask) {
                if (mask == 0)
                    return 0u;
                int shift = 0;
                while (((mask >> shift) & 1u) == 0)
                    ++shift;
                const auto bits = mask >> shift;
                return (unsigned int) (((p & mask) >> shift) * 255u / bits);
            };
            pixels.push_back (0xff000000u | (channel (image->red_mask) << 16) | (channel (image->green_mask) << 8)
                              | channel (image->blue_mask));
        }
    XDestroyImage (image);
    return pixels;
}
}
