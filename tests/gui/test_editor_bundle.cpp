// The plug-in window through the built bundle, in a JUCE VST3 host in this process: the host's
// view gives the plug-in its run loop, as real hosts do, so the plug-in's message thread is this
// test's while the window is open, and the plug-in's own again once it is closed.
#include "tests/DcTrace.h"
#include "tests/gui/EditorFrame.h"
#include "tests/gui/GuiTest.h"
#include "tests/gui/PluginLists.h"

namespace
{
using EditorInHost = gui::Test;

int storedWidth (test::PluginHost& host)
{
    const auto blob = host.processorState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? xml->getIntAttribute ("uiW") : -1;
}
}

TEST_F (EditorInHost, OpensFollowsTheHostAndLeavesTheMessageThreadBehind)
{
    // Scanned before, so the window opens without the plug-in manager's intro over it.
    gui::writeListFileWithOnePlugin();
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    host.prepare (48000.0, 64);
    EXPECT_EQ (host.latencyAfter (0), 0);

    {
        gui::EditorFrame frame (host.plugin());
        gui::show (frame);
        auto& view = frame.view();
        EXPECT_TRUE (gui::pumpUntil ([&] { return view.getWidth() == 960 && view.getHeight() == 630; }))
            << view.getBounds().toString();
        EXPECT_EQ (frame.getWidth(), 960);

        // The band count from the host: the window widens once the plug-in's timer runs here.
        host.parameter ("bands")->setValue (2.0f / 3.0f);
        EXPECT_TRUE (gui::pumpUntil ([&] { return storedWidth (host) == 1084; })) << storedWidth (host);
        EXPECT_TRUE (gui::pumpUntil ([&] { return view.getWidth() == 1084; })) << view.getBounds().toString();
        // The plug-in's own window, painted by its own module, read back from the display: the
        // header and, beyond 3 bands' width, the canvas.
        const auto origin = frame.getScreenBounds().getTopLeft();
        const auto pixel = [origin] (int x, int y) {
            return gui::displaySnapshot ({ origin.x + x, origin.y + y, 1, 1 }).getPixelAt (0, 0);
        };
        EXPECT_TRUE (gui::pumpUntil ([&] { return pixel (540, 44) == ui::Palette::panel && pixel (1070, 242) == ui::Palette::fondo; }))
            << gui::hex (pixel (540, 44)) << " " << gui::hex (pixel (1070, 242));
        gui::saveScreenshot (gui::displaySnapshot (frame.getScreenBounds()), "window-frame/in-host");

        // The host's scale: the window stays within 95 % of the screen.
        view.setScaleFactor (2.0f);
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_TRUE (gui::pumpUntil ([&] {
            return view.getWidth() > 0 && view.getWidth() <= 0.95 * screen.getWidth()
                   && view.getHeight() <= 0.95 * screen.getHeight();
        })) << view.getBounds().toString();
        EXPECT_NEAR (view.getHeight(), 0.95 * screen.getHeight(), 2.0);
        EXPECT_NEAR (view.getWidth() / (double) view.getHeight(), 1084.0 / 630.0, 0.01);
        gui::pump (200);
        EXPECT_NEAR (view.getHeight(), 0.95 * screen.getHeight(), 2.0) << "the size holds";
        gui::saveScreenshot (gui::displaySnapshot (frame.getScreenBounds()), "window-frame/in-host-scale-2");
    }

    // Closed: a switch to LINEAR PHASE still reaches the host, through the plug-in's own thread.
    std::vector<float> out;
    test::playDc (host, out, 20, std::chrono::milliseconds (1));
    host.parameter ("mode")->setValue (1.0f);
    test::playDc (host, out, 800, std::chrono::milliseconds (1));
    EXPECT_EQ (host.latencyAfter (9216), 9216);
}
