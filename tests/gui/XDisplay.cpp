/*
 * Gives the window tests direct Xlib access through one shared connection, opened lazily by
 * connection(). It also offers pointer events sent through XTest, windows found by title by
 * walking the root's children, close requests as a window manager sends them, and pixel reads of
 * the root window. provideThemeName keeps a connection of its own for the XSETTINGS selection.
 * Every public call does nothing, or returns an empty result, when no display opens. Most of them
 * end with XSync so the server has handled the requests before the test goes on.
 */
#include "tests/gui/XDisplay.h"
#include "tests/helpers/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace gui::xdisplay
{
namespace
{
// The tests' own connection, beside JUCE's. A server that a busy machine keeps from taking the
// connection at once is asked again, until a hang would have ended the wait.
Display* connection()
{
    // The lambda runs once. It retries every 100 ms until test::hangTimeoutMs has passed. If no
    // display ever answers, the null stays for the rest of the process, and every function here
    // then sees no display.
    static Display* const display = [] {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) test::hangTimeoutMs;
        auto* d = XOpenDisplay (nullptr);
        while (d == nullptr && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep (100);
            d = XOpenDisplay (nullptr);
        }
        return d;
    }();
    return display;
}

// Returning 0 lets Xlib carry on after an error, instead of using its default handler, which ends
// the process.
int ignore (Display*, XErrorEvent*) { return 0; }

// The connection when the server has the XTest extension, else null.
Display* injector()
{
    static Display* const display = [] {
        auto* d = connection();
        int event = 0, error = 0, major = 0, minor = 0;
        // The XTest check runs once. A display without the extension makes canInject false and
        // turns every pointer function into nothing.
        return d != nullptr && XTestQueryExtension (d, &event, &error, &major, &minor) ? d : nullptr;
    }();
    return display;
}

// The pointer to a screen position, then the button down and up in that order, sent at once.
void pointerAt (int x, int y, int button, std::initializer_list<bool> downs)
{
    if (auto* d = injector())
    {
        XTestFakeMotionEvent (d, DefaultScreen (d), x, y, CurrentTime);
        // The button events follow the order of downs: { true, false } is a click, and an empty
        // list sends only the motion.
        for (const bool down : downs)
            XTestFakeButtonEvent (d, (unsigned int) button, down ? True : False, CurrentTime);
        // XSync makes the server receive the events before the caller pumps JUCE's message loop to
        // read them.
        XSync (d, False);
    }
}

// A window's title: _NET_WM_NAME (UTF-8), else WM_NAME in whatever encoding it was set.
std::string titleOf (Display* d, Window w)
{
    const auto netName = XInternAtom (d, "_NET_WM_NAME", False), utf8 = XInternAtom (d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 16 KiB of title is read. An empty
    // _NET_WM_NAME falls through to WM_NAME.
    if (XGetWindowProperty (d, w, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        std::string title (reinterpret_cast<const char*> (data), count);
        XFree (data);
        if (! title.empty())
            return title;
    }

    XTextProperty property {};
    std::string title;
    if (XGetWMName (d, w, &property) != 0 && property.value != nullptr)
    {
        char** list = nullptr;
        int listCount = 0;
        // The conversion returns Success or a positive count of characters it could not convert.
        // Accepting anything at or above Success keeps titles that are only partly convertible.
        if (Xutf8TextPropertyToTextList (d, &property, &list, &listCount) >= Success && list != nullptr)
        {
            if (listCount > 0 && list[0] != nullptr)
                title = list[0];
            XFreeStringList (list);
        }
        XFree (property.value);
    }
    return title;
}

std::vector<Window> childrenOf (Display* d, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree (d, w, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        // XQueryTree lists the children in stacking order, bottom to top. findWindows walks the
        // list backwards to get front-most first.
        found.assign (children, children + count); // bottom to top
        XFree (children);
    }
    return found;
}
}

bool isAvailable()
{
    return connection() != nullptr;
}

void ignoreErrors()
{
    XSetErrorHandler (ignore);
}

void provideWindowManagerAtoms()
{
    if (auto* d = connection())
    {
        XInternAtom (d, "WM_PROTOCOLS", False);
        XInternAtom (d, "WM_DELETE_WINDOW", False);
        XSync (d, False);
    }
}

void movePointerTo (int x, int y)
{
    if (auto* d = connection())
    {
        // A source window of 0 (None) makes the warp an absolute move to x, y on the root window.
        XWarpPointer (d, 0, DefaultRootWindow (d), 0, 0, 0, 0, x, y);
        XSync (d, False);
    }
}

void parkPointer()
{
    if (auto* d = connection())
    {
        const auto screen = DefaultScreen (d);
        // On a 1920 × 1080 screen the pointer goes to (1919, 1079), the last pixel inside the
        // screen.
        movePointerTo (DisplayWidth (d, screen) - 1, DisplayHeight (d, screen) - 1);
    }
}

bool canInject()
{
    return injector() != nullptr;
}

void pointerMove (int x, int y)
{
    pointerAt (x, y, 1, {});
}

void pointerPress (int x, int y, int button)
{
    pointerAt (x, y, button, { true });
}

void pointerRelease (int x, int y, int button)
{
    pointerAt (x, y, button, { false });
}

void pointerClick (int x, int y, int button)
{
    pointerAt (x, y, button, { true, false });
}

void pointerDoubleClick (int x, int y)
{
    pointerAt (x, y, 1, { true, false, true, false });
}

void pointerDrag (int fromX, int fromY, int toX, int toY, int steps, const std::function<void()>& betweenSteps)
{
    pointerPress (fromX, fromY);
    if (betweenSteps)
        betweenSteps();
    // Steps below 1 become 1, which is one move straight to the target. Integer steps from 0 to 10
    // in 4 steps give 2, 5, 7 and 10, so the last move always lands exactly on the target.
    steps = steps < 1 ? 1 : steps;
    for (int i = 1; i <= steps; ++i)
    {
        pointerMove (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        if (betweenSteps)
            betweenSteps();
    }
    pointerRelease (toX, toY);
}

std::vector<ScreenWindow> findWindows (const std::string& titlePart)
{
    std::vector<ScreenWindow> found;
    auto* d = connection();
    if (d == nullptr)
        return found;
    // The sync makes windows mapped just before this call visible to the attribute queries below.
    XSync (d, False);

    const auto add = [&] (Window w) {
        XWindowAttributes attributes {};
        // IsViewable requires the window and all its ancestors to be mapped, so hidden and
        // unmapped windows are skipped.
        if (XGetWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        const auto title = titleOf (d, w);
        if (title.empty() || title.find (titlePart) == std::string::npos)
            return false;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give x and y relative to the parent, which may be a window manager's
        // frame. Translating the window's origin to the root gives screen coordinates.
        XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
        found.push_back ({ (unsigned long) w, title, x, y, attributes.width, attributes.height });
        return true;
    };

    // Front-most first; a window manager's frame holds the client window one level down.
    const auto topLevel = childrenOf (d, DefaultRootWindow (d));
    // A child is searched only when its top-level window did not match. The search goes one level
    // down, where a frame holds the client window.
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
        if (! add (*it))
            for (auto w : childrenOf (d, *it))
                add (w);
    return found;
}

std::optional<ScreenWindow> findWindow (const std::string& titlePart)
{
    auto found = findWindows (titlePart);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

void closeWindow (unsigned long id)
{
    auto* d = connection();
    if (d == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) id;
    // The message follows the window manager close protocol: WM_PROTOCOLS as the type,
    // WM_DELETE_WINDOW in the first 32-bit field, and the window itself as the destination. The
    // empty event mask sends it to the client that created the window.
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (d, (Window) id, False, NoEventMask, &event);
    XSync (d, False);
}

std::vector<unsigned int> readScreen (int x, int y, int width, int height)
{
    std::vector<unsigned int> pixels;
    auto* d = connection();
    if (d == nullptr || width <= 0 || height <= 0)
        return pixels;
    XSync (d, False);
    // When the server refuses the area, for example because it lies partly off screen, XGetImage
    // returns null and the result stays empty.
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
                // The shift finds the mask's lowest set bit, and bits is the channel's largest
                // value. A 5-bit red mask 0xF800 gives shift 11 and bits 31, so a value of 31 maps
                // to 255. A mask of 0xFF0000 maps values unchanged.
                while (((mask >> shift) & 1u) == 0)
                    ++shift;
                const auto bits = mask >> shift;
                return (unsigned int) (((p & mask) >> shift) * 255u / bits);
            };
            // Alpha is always 0xff, because the root window's pixels carry no transparency.
            pixels.push_back (0xff000000u | (channel (image->red_mask) << 16) | (channel (image->green_mask) << 8)
                              | channel (image->blue_mask));
        }
    XDestroyImage (image);
    return pixels;
}
}

namespace gui::xdisplay
{
// Publishes a theme name as an XSETTINGS property, in little-endian wire form, on a 1 × 1 window
// that is never mapped. It then claims the _XSETTINGS_S0 selection. The property is written before
// the claim, so a client that finds the owner can already read the settings.
void provideThemeName()
{
    // A connection of its own, open for the life of the process: the selection and the window
    // that holds the settings go with it.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // Pads with zero bytes to a multiple of four. "Net/ThemeName" grows from 13 bytes to 16, and
    // "Adwaita" from 7 to 8.
    const auto padded = [] (std::vector<unsigned char>& bytes, const std::string& text) {
        bytes.insert (bytes.end(), text.begin(), text.end());
        bytes.resize ((bytes.size() + 3) & ~(size_t) 3, 0);
    };
    // Writes value as size bytes, least significant byte first, to match the LSBFirst order byte.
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
