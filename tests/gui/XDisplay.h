#pragma once

// The few things the window tests ask of the X display directly (Xlib stays inside XDisplay.cpp:
// its macros clash with JUCE's names).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui::xdisplay
{
// Whether a display is named (DISPLAY) and answers.
bool isAvailable();

// JUCE installs no X error handler outside stand-alone applications, and Xlib's own ends the
// process (on the first window, JUCE asks for an atom that a virtual display lacks). A plug-in
// inside a host relies on the host's handler; the tests ignore errors as well.
void ignoreErrors();

// Publishes a desktop theme name through the display's settings (XSETTINGS), as a desktop session
// does. Without one, every copy of JUCE in the process (the tests' and each JUCE plug-in's) asks
// gsettings for it by forking the process; a fork while other threads run can leave the child
// stuck inside the sanitizers' allocator, holding the pipe of another copy's child open.
void provideThemeName();

// Names the window manager's atoms (WM_PROTOCOLS, WM_DELETE_WINDOW) on the display, as a desktop
// session has them. A virtual display starts without them, and JUCE only takes atoms that exist
// when it opens its connection: every copy of JUCE started afterwards then accepts closeWindow.
void provideWindowManagerAtoms();

// Moves the system's pointer to a screen position.
void movePointerTo (int x, int y);

//==============================================================================
// The mouse as the server sees it (the XTest extension): the pointer moves and its buttons go
// down and up at screen positions, and the server delivers the events to whatever window lies
// there, as it does a musician's mouse: also windows that another module's copy of JUCE paints
// (the built plug-in's view, the windows of the plug-ins it hosts). Each copy of JUCE reads the
// events from its own connection while the message loop runs (gui::pump), so the tests pump
// between steps that must be seen apart. button is 1 (left), 2 (middle) or 3 (right).
bool canInject();
void pointerMove (int x, int y);
void pointerPress (int x, int y, int button = 1);
void pointerRelease (int x, int y, int button = 1);
// Press and release at once (well within JUCE's 300 ms before a press counts as held).
void pointerClick (int x, int y, int button = 1);
// Two clicks at once (well within JUCE's 400 ms for a double click).
void pointerDoubleClick (int x, int y);
// A press at from, steps moves along the line to to, and a release there; betweenSteps runs
// after the press and after each move (a pump, so that each step is seen on its own).
void pointerDrag (int fromX, int fromY, int toX, int toY, int steps = 4,
                  const std::function<void()>& betweenSteps = {});

//==============================================================================
// Windows on the screen, of any process or module.
struct ScreenWindow
{
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0; // screen coordinates
};

// Every mapped window whose title (_NET_WM_NAME or WM_NAME) contains titlePart, front-most first;
// top-level windows and those a window manager framed.
std::vector<ScreenWindow> findWindows (const std::string& titlePart);
std::optional<ScreenWindow> findWindow (const std::string& titlePart);

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
void closeWindow (unsigned long id);

// Moves the system's pointer to the display's bottom-right corner, away from the tests' windows.
void parkPointer();

// What the display shows in a screen area, as 0xAARRGGBB pixels row by row (opaque), read from
// the server: windows of other toolkits and other modules included. Empty when it cannot be read.
std::vector<unsigned int> readScreen (int x, int y, int width, int height);
}
