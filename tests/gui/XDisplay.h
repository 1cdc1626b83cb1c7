#pragma once

// The few things the window tests ask of the X display directly (Xlib stays inside XDisplay.cpp:
// its macros clash with JUCE's names).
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

// Moves the system's pointer to a screen position.
void movePointerTo (int x, int y);

// Moves the system's pointer to the display's bottom-right corner, away from the tests' windows.
void parkPointer();

// What the display shows in a screen area, as 0xAARRGGBB pixels row by row (opaque), read from
// the server: windows of other toolkits and other modules included. Empty when it cannot be read.
std::vector<unsigned int> readScreen (int x, int y, int width, int height);
}
