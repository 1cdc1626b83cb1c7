#include "tests/gui/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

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

namespace gui::xdisplay
{
void provideThemeName()
{
    // A connection of its own, open for the life of the process: the selection and the window
    // that holds the settings go with it.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const auto padded = [] (std::vector<unsigned char>& bytes, const std::string& text) {
        bytes.insert (bytes.end(), text.begin(), text.end());
        bytes.resize ((bytes.size() + 3) & ~(size_t) 3, 0);
    };
    const auto card = [] (std::vector<unsigned char>& bytes, unsigned value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back ((unsigned char) (value >> (8 * i)));
    };

    // The settings' wire form (least significant byte first): header, then one string setting.
    const std::string name = "Net/ThemeName", value = "Adwaita";
    std::vector<unsigned char> bytes { LSBFirst, 0, 0, 0 };
    card (bytes, 0, 4);  // serial
    card (bytes, 1, 4);  // one setting
    bytes.push_back (1); // a string
    bytes.push_back (0);
    card (bytes, (unsigned) name.size(), 2);
    padded (bytes, name);
    card (bytes, 0, 4); // last change
    card (bytes, (unsigned) value.size(), 4);
    padded (bytes, value);

    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), -1, -1, 1, 1, 0, 0, 0);
    const auto settingsAtom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty (display, window, settingsAtom, settingsAtom, 8, PropModeReplace, bytes.data(), (int) bytes.size());
    XSetSelectionOwner (display, XInternAtom (display, "_XSETTINGS_S0", False), window, CurrentTime);
    XSync (display, False);
}
}
