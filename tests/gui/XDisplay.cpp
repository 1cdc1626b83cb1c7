#include "tests/gui/XDisplay.h"

#include <X11/Xlib.h>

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
}
