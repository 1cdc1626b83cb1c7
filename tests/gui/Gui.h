#pragma once

// The window tests' hands and eyes: real components on the (virtual) X display, driven with the
// mouse and keys through their window's peer as the system would drive them, and read back as
// pixels and as the texts they draw. See tests/gui/README.md.

#include "look/TipsWindow.h"
#include "tests/gui/TextRecorder.h"
#include "tests/helpers/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui
{
//==============================================================================
// The display

// Puts c on the desktop as a window of its own at topLeft (screen coordinates), visible, with
// the keyboard focus, and pumps until the system has shown and focused it. JUCE shows tips and
// keeps menus open only while one of the process's windows has the focus.
void show (juce::Component& c, juce::Point<int> topLeft = { 40, 40 });

// Runs the message loop for ms milliseconds and what was posted by then, or until done() holds
// (false when a hang ran out the time): the tests' own pump and pumpUntil.
inline void pump (int ms = 20) { test::pump (ms); }
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = test::hangTimeoutMs) { return test::pumpUntil (done, timeoutMs); }

// Closes what tests leave open: menus, alert windows, call-out boxes; lets go of the mouse and
// moves the system's pointer back to the display's far corner, away from every window.
void closeEverything();

//==============================================================================
// The mouse and the keys. Points are in c's own coordinates (transforms included); c must be on
// the desktop (itself or inside a window shown with show). Each event goes to c's window peer
// with rising times and with ModifierKeys::currentModifiers set as the system sets it, and the
// message loop is pumped afterwards. While no button is held the system's pointer moves along
// (JUCE reads its live position for tips and menus); while one is held it stays where the press
// was. keys holds keyboard modifiers only (shift, ctrl, alt).
void move (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {});
void press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {},
            juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
void drag (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {});
void release (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {});
// A release whose effects are read before the message loop runs again: nothing is pumped after
// it (the system's pointer follows with the next event), so that nothing the release starts on a
// timer can have come round yet, however long a busy machine takes to pump.
void releaseUnpumped (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {});

// Move, press and release at one point; never counted as part of a double click with the click
// before it. A component that the press destroys (a menu item that acts on it) gets no release.
void click (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {});
void click (juce::Component& c, juce::ModifierKeys keys = {}); // at c's centre
void doubleClick (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys = {});

// A key press (with its own modifiers) delivered by c's window peer to the focused component.
void pressKey (juce::Component& c, const juce::KeyPress& key);
// Each character of text as a key press, as typing it does.
void typeText (juce::Component& c, const juce::String& text);

// The centre of c in its own coordinates.
juce::Point<int> centreOf (const juce::Component& c);

//==============================================================================
// Pixels

// c with its children at scale 1, as it paints now.
juce::Image snapshot (juce::Component& c);
// One pixel of a fresh snapshot; sample 2 px inside edges, clear of anti-aliased borders.
juce::Colour colourAt (juce::Component& c, int x, int y);
// What the screen shows in area: every desktop window that is showing, back to front.
juce::Image screenSnapshot (juce::Rectangle<int> area);
// What the display shows in area, read from the X server: also windows this process's JUCE does
// not paint (a plug-in's view from its own module, a hosted plug-in's editor). Windows must be
// on the screen and not covered.
juce::Image displaySnapshot (juce::Rectangle<int> area);

// "ffrrggbb": compare colours as texts, so that failures print them readably.
juce::String hex (juce::Colour c);
// Whether each of a's four channels is within tolerance of b's.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3);
// Colour c drawn with alpha over opaque background.
juce::Colour over (juce::Colour background, juce::Colour c);

//==============================================================================
// Texts: everything c (with its children) draws now, in drawing order, in c's coordinates.
std::vector<DrawnText> textsOf (juce::Component& c);
// The first drawn text equal to text (nullptr when none).
const DrawnText* findText (const std::vector<DrawnText>& texts, const juce::String& text);
// The minus sign (U+2212) that the window's level and gain texts begin with.
inline const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

//==============================================================================
// What opens on the desktop by itself

// The front-most open pop-up menu window (a ComboBox's list, a PopupMenu), or nullptr.
juce::Component* findOpenMenu();
// A tooltip window that is showing a tip, or nullptr.
juce::TooltipWindow* findShownTooltip();
// Hovers over c and runs the message loop until the tips window, whose tips wait delayMs, has
// looked at c once more than delayMs after it first did: a tip for c it would have shown by then
// (whether one shows is the caller's to check). False on a hang.
bool hoverPastTheTipDelay (ui::TipsWindow& tips, juce::Component& c, int delayMs);
// The front-most alert window (juce::AlertWindow::showAsync and friends), or nullptr.
juce::AlertWindow* findAlert();
// The front-most call-out box, or nullptr.
juce::CallOutBox* findCallOut();
// The first button with this text among root's children, grandchildren and so on, or nullptr
// (for example the buttons of an alert window).
juce::Button* findButton (juce::Component& root, const juce::String& text);

//==============================================================================
// Screenshots for people to look at: build/screenshots/<area>/<name>.png in the source tree.
// name is "area/name". Returns the file written.
juce::File saveScreenshot (juce::Component& c, const juce::String& name);
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);
}
