// The plug-in window of the built Windows ORVANTEL.vst3, opened once in a JUCE VST3 host in this
// process: the plug-in paints it through its own module, so it is read back from the screen.
#include "hosting/Library.h"
#include "look/Palette.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <set>

#include <windows.h>

namespace
{
// What the screen shows in area (screen pixels), as Windows' own screen copy gives it.
juce::Image screenArea (juce::Rectangle<int> area)
{
    const int width = area.getWidth(), height = area.getHeight();
    juce::Image image (juce::Image::RGB, width, height, true);
    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // the first row on top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0))
    {
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, width, height, screen, area.getX(), area.getY(), SRCCOPY);
        GdiFlush();
        SelectObject (memory, previous);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto* pixel = static_cast<const juce::uint8*> (bits) + 4 * ((size_t) y * (size_t) width + (size_t) x);
                out.setPixelColour (x, y, juce::Colour (pixel[2], pixel[1], pixel[0]));
            }
        }
        DeleteObject (bitmap);
    }
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

// A host's window for the plug-in's view: it takes the view's size whenever the view changes it.
class HostWindow : public juce::Component
{
public:
    void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};
}

TEST (WindowsWindow, TheEditorOfTheBuiltPluginOpensAndDraws)
{
    test::TemporaryHome home;
    {
        // Scanned before, so the window opens without the plug-in manager's intro over it.
        ov::Library library (ov::Library::defaultListFile());
        library.knownPlugins.addType (test::describe (test::fixtures::gain()));
        library.save();
    }
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    host.prepare (48000.0, 64);

    HostWindow window;
    std::unique_ptr<juce::AudioProcessorEditor> view (host->createEditorIfNeeded());
    ASSERT_NE (view, nullptr);
    window.setOpaque (true);
    window.addAndMakeVisible (*view);
    window.setSize (view->getWidth(), view->getHeight());
    window.setTopLeftPosition (20, 20);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (false);

    // Three bands at scale 1: the canvas at its logical size; then time for the first paint.
    EXPECT_TRUE (test::pumpUntil ([&] { return view->getWidth() == 960 && view->getHeight() == 630; }))
        << view->getBounds().toString();
    const auto pixel = [&] (int x, int y) {
        return screenArea (window.getScreenBounds().withTrimmedLeft (x).withTrimmedTop (y).withSize (1, 1)).getPixelAt (0, 0);
    };
    EXPECT_TRUE (test::pumpUntil ([&] { return pixel (540, 44) == ui::Palette::panel; }))
        << pixel (540, 44).toDisplayString (false);
    test::pump (500);

    const auto shot = screenArea (window.getScreenBounds());
    // Drawn, not a plain surface: the header, the band columns, their texts and knobs.
    std::set<juce::uint32> colours;
    for (int y = 0; y < shot.getHeight(); y += 3)
        for (int x = 0; x < shot.getWidth(); x += 3)
            colours.insert (shot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u);

    const auto file = juce::File (ORVANTEL_SOURCE_DIR).getChildFile ("build/screenshots/windows/editor.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (shot, out)) << file.getFullPathName();

    view.reset();
}
