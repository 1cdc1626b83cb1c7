#include "tests/gui/Gui.h"
#include "tests/gui/XDisplay.h"

#include <gtest/gtest.h>

namespace gui
{
namespace
{
juce::ModifierKeys buttonsDown;
juce::Component::SafePointer<juce::Component> pressedIn;
juce::Point<int> pressedAt;
juce::Point<int> lastScreenPosition { -1, -1 }; // of the last event given to JUCE
juce::int64 lastEventTime = 0;
bool inAClick = false;

// Event times rise by at least 1 ms; a jump of a second keeps a new press out of the click
// before it (JUCE counts clicks by their times). The events of a click or a double-click are
// 1 ms apart however long the machine takes between them, as a musician's quick click is: JUCE
// takes a press held over 300 ms for a drag, and presses over 400 ms apart for two clicks.
juce::int64 nextEventTime (bool startsNewClick)
{
    static juce::int64 offset = 0;
    if (startsNewClick)
        offset += 1000;
    lastEventTime = inAClick ? lastEventTime + 1
                             : juce::jmax (juce::Time::currentTimeMillis() + offset, lastEventTime + 1);
    return lastEventTime;
}

void inject (juce::ComponentPeer& peer, juce::Point<int> screen, juce::ModifierKeys keys, bool startsNewClick)
{
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons().withFlags (buttonsDown.getRawFlags());
    // Positions within the peer are in the window system's pixels: a window that JUCE scales
    // (a menu beside a scaled component) has fewer of them than it has logical pixels.
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                           peer.globalToLocal (screen.toFloat()),
                           juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, nextEventTime (startsNewClick));
    lastScreenPosition = screen;
}

// The system's pointer follows the mouse while no button is held: JUCE reads its live position
// (tips, menus). The system then reports a move to where JUCE already is, with its own idea of
// the keys, which are held. While a button is held the pointer stays: a report from the system
// then would also carry its own buttons (none), and JUCE would take the press for released.
void movePointerAlong (juce::Point<int> screen, juce::ModifierKeys keys)
{
    xdisplay::movePointerTo (screen.x, screen.y);
    pump (5);
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons().withFlags (buttonsDown.getRawFlags());
}

// An event at p in c with the given buttons down afterwards. Like the system, a press or a
// release somewhere else comes after a move (or a drag) to that place.
void send (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys, juce::ModifierKeys buttons,
           bool startsNewClick = false, bool pumpAfter = true)
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "mouse event for a component that is not on the desktop: " << c.getName();
        return;
    }

    const auto screen = c.localPointToGlobal (p);
    buttons = buttons.withOnlyMouseButtons();
    if (buttons != buttonsDown && screen != lastScreenPosition)
    {
        inject (*peer, screen, keys, false);
        if (! buttonsDown.isAnyMouseButtonDown())
            movePointerAlong (screen, keys);
    }
    buttonsDown = buttons;
    inject (*peer, screen, keys, startsNewClick);
    if (! pumpAfter)
    {
        juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons().withFlags (buttonsDown.getRawFlags());
        return;
    }
    if (! buttonsDown.isAnyMouseButtonDown())
        movePointerAlong (screen, keys);
    pump (10);
}

void pressAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys, juce::ModifierKeys buttons,
              bool startsNewClick)
{
    pressedIn = &c;
    pressedAt = p;
    send (c, p, keys, buttons, startsNewClick);
}

void releaseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    pressedIn = nullptr;
    send (c, p, keys, {});
}

// Forgets a press whose window has gone (a menu item chosen by its press, for example).
void letGo()
{
    buttonsDown = {};
    pressedIn = nullptr;
    juce::ModifierKeys::currentModifiers = {};
}

template <typename Type>
Type* frontMost (const std::function<bool (Type&)>& matches = {})
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
            if (found->isShowing() && (! matches || matches (*found)))
                return found;
    return nullptr;
}

juce::TooltipWindow* shownTooltipIn (juce::Component& c)
{
    if (auto* tip = dynamic_cast<juce::TooltipWindow*> (&c); tip != nullptr && tip->isShowing())
        return tip;
    for (auto* child : c.getChildren())
        if (auto* tip = shownTooltipIn (*child))
            return tip;
    return nullptr;
}
}

//==============================================================================
void show (juce::Component& c, juce::Point<int> topLeft)
{
    c.setTopLeftPosition (topLeft);
    c.addToDesktop (0);
    c.setVisible (true);
    c.toFront (true);

    // The window can take the focus once the system has mapped it.
    const bool focused = pumpUntil ([&c] {
        auto* peer = c.getPeer();
        if (peer == nullptr)
            return false;
        if (! peer->isFocused())
            peer->grabFocus();
        return peer->isFocused() && juce::Process::isForegroundProcess();
    });
    EXPECT_TRUE (focused) << "the window did not get the keyboard focus";

    // JUCE learns where the pointer is only from events: tell the new window, so that no place
    // from before (another test's window) counts as the mouse's.
    if (auto* peer = c.getPeer(); peer != nullptr && ! buttonsDown.isAnyMouseButtonDown())
        inject (*peer, juce::Desktop::getMousePosition(), {}, false);
    pump (20);
}

void closeEverything()
{
    if (pressedIn != nullptr && pressedIn->getPeer() != nullptr)
        releaseAt (*pressedIn, pressedAt, {});
    letGo();

    juce::PopupMenu::dismissAllActiveMenus();
    while (auto* callOut = frontMost<juce::CallOutBox>())
    {
        callOut->dismiss();
        pump (20);
        if (frontMost<juce::CallOutBox>() == callOut)
            break;
    }
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    xdisplay::parkPointer();
    pump (50);
}

//==============================================================================
void move (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    send (c, p, keys, buttonsDown);
}

void press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys, juce::ModifierKeys buttons)
{
    pressAt (c, p, keys, buttons, true);
}

void drag (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    send (c, p, keys, buttonsDown);
}

void release (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    releaseAt (c, p, keys);
}

void releaseUnpumped (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    pressedIn = nullptr;
    send (c, p, keys, {}, false, false);
}

void click (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    const juce::Component::SafePointer<juce::Component> target (&c);
    move (c, p, keys);
    press (c, p, keys);
    inAClick = true;
    if (target != nullptr)
        release (c, p, keys);
    else
        letGo();
    inAClick = false;
}

void click (juce::Component& c, juce::ModifierKeys keys)
{
    click (c, centreOf (c), keys);
}

void doubleClick (juce::Component& c, juce::Point<int> p, juce::ModifierKeys keys)
{
    const juce::Component::SafePointer<juce::Component> target (&c);
    move (c, p, keys);
    for (bool first : { true, false })
    {
        if (target == nullptr)
            break;
        pressAt (c, p, keys, juce::ModifierKeys::leftButtonModifier, first);
        inAClick = true;
        if (target == nullptr)
            break;
        releaseAt (c, p, keys);
    }
    inAClick = false;
    if (target == nullptr)
        letGo();
}

void pressKey (juce::Component& c, const juce::KeyPress& key)
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "key press for a component that is not on the desktop: " << c.getName();
        return;
    }
    juce::ModifierKeys::currentModifiers = key.getModifiers().withoutMouseButtons().withFlags (buttonsDown.getRawFlags());
    peer->handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons();
    pump (10);
}

void typeText (juce::Component& c, const juce::String& text)
{
    for (auto character : text)
        pressKey (c, juce::KeyPress ((int) character, {}, character));
}

juce::Point<int> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre();
}

//==============================================================================
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

juce::Colour colourAt (juce::Component& c, int x, int y)
{
    return snapshot (c).getPixelAt (x, y);
}

juce::Image screenSnapshot (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        const auto bounds = window->getScreenBounds();
        if (window->isShowing() && bounds.intersects (area))
            g.drawImageAt (snapshot (*window), bounds.getX() - area.getX(), bounds.getY() - area.getY());
    }
    return image;
}

juce::Image displaySnapshot (juce::Rectangle<int> area)
{
    area = area.getIntersection (juce::Desktop::getInstance().getDisplays().getTotalBounds (false));
    juce::Image image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    const auto pixels = xdisplay::readScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.size() == (size_t) area.getWidth() * (size_t) area.getHeight())
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                data.setPixelColour (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
    }
    return image;
}

juce::String hex (juce::Colour c)
{
    return juce::String::toHexString (c.getARGB()).paddedLeft ('0', 8);
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::Colour over (juce::Colour background, juce::Colour c)
{
    return background.overlaidWith (c);
}

//==============================================================================
std::vector<DrawnText> textsOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    TextRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        c.paintEntireComponent (g, false);
    }
    return recorder.texts;
}

const DrawnText* findText (const std::vector<DrawnText>& texts, const juce::String& text)
{
    for (auto& drawn : texts)
        if (drawn.text == text)
            return &drawn;
    return nullptr;
}

//==============================================================================
juce::Component* findOpenMenu()
{
    return frontMost<juce::Component> ([] (juce::Component& c) { return c.getName() == "menu"; });
}

juce::TooltipWindow* findShownTooltip()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* tip = shownTooltipIn (*desktop.getComponent (i)))
            return tip;
    return nullptr;
}

bool hoverPastTheTipDelay (ui::TipsWindow& tips, juce::Component& c, int delayMs)
{
    // The tips window asks showTips at every look, on JUCE's approximate clock, and shows a tip
    // at a look more than the delay after the first one at c.
    std::vector<juce::uint32> looks;
    const auto showTips = tips.showTips;
    tips.showTips = [&] {
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        if (under == &c || c.isParentOf (under))
            looks.push_back (juce::Time::getApproximateMillisecondCounter());
        return showTips == nullptr || showTips();
    };
    move (c, centreOf (c));
    const bool looked = pumpUntil ([&] { return ! looks.empty() && looks.back() > looks.front() + (juce::uint32) delayMs; });
    tips.showTips = showTips;
    return looked;
}

juce::AlertWindow* findAlert()
{
    return frontMost<juce::AlertWindow>();
}

juce::CallOutBox* findCallOut()
{
    return frontMost<juce::CallOutBox>();
}

juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* button = findButton (*child, text))
            return button;
    }
    return nullptr;
}

//==============================================================================
juce::File saveScreenshot (juce::Component& c, const juce::String& name)
{
    return saveScreenshot (snapshot (c), name);
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (ORVANTEL_SOURCE_DIR).getChildFile ("build/screenshots").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    return file;
}
}
