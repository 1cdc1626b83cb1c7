/*
 * Draws buttons, combo boxes and tooltips in the palette's colours, and copies the palette into
 * JUCE's colour IDs for everything LookAndFeel_V4 draws itself. A button gets one of two layouts.
 * In the dot layout, a small dot sits before the text and the plate is lit while the button is on.
 * In the plain layout, the text colour may come from a property. plateArea, getTextButtonFont and
 * dotLayoutTextWidth are shared, so a derived look can redraw parts that still line up.
 */
#include "look/TurquesaLookAndFeel.h"
#include "engine/Platform.h"
#include "look/Drawing.h"
#include "look/Palette.h"

namespace ui
{
namespace
{
// True for buttons that toggle on click or carry a true "dot" property; either way the button gets
// the dot layout.
bool isDotButton (juce::Button& button)
{
    return button.getClickingTogglesState() || (bool) button.getProperties().getWithDefault ("dot", false);
}

// Texts are measured and drawn in the typeface of JUCE's default look, which every font
// without a typeface name resolves through.
void useSystemSansSerifTypeface()
{
    // Worked out once per process, at the first construction; a name that is empty or not
    // installed becomes empty, leaving JUCE's default typeface in place.
    static const auto preferred = [] {
        const auto name = ov::platform::preferredSansSerifTypeface();
        return name.isNotEmpty() && juce::Font::findAllTypefaceNames().contains (name) ? name : juce::String();
    }();
    if (preferred.isNotEmpty())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (preferred);
}
}

TurquesaLookAndFeel::TurquesaLookAndFeel()
{
    useSystemSansSerifTypeface();
    applyPalette();
}

void TurquesaLookAndFeel::applyPalette()
{
    // Transparent, so combo boxes and text editors draw no outline of their own; only a focused
    // editor shows one, in the accent.
    const juce::Colour none (0x00000000);
    setColour (juce::ResizableWindow::backgroundColourId, Palette::fondo);
    setColour (juce::TextButton::buttonColourId, Palette::placa);
    setColour (juce::TextButton::textColourOffId, Palette::texto);
    setColour (juce::TextButton::textColourOnId, Palette::texto);
    setColour (juce::ComboBox::backgroundColourId, Palette::placa);
    setColour (juce::ComboBox::textColourId, Palette::texto);
    setColour (juce::ComboBox::outlineColourId, none);
    setColour (juce::ComboBox::arrowColourId, Palette::rotulos);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::texto);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::placa);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::acento);
    setColour (juce::TextEditor::backgroundColourId, Palette::placa);
    setColour (juce::TextEditor::textColourId, Palette::texto);
    setColour (juce::TextEditor::outlineColourId, none);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::acento);
    setColour (juce::CaretComponent::caretColourId, Palette::acento);
    setColour (juce::ScrollBar::thumbColourId, Palette::placa.brighter (0.2f));
    setColour (juce::TooltipWindow::backgroundColourId, Palette::placa);
    setColour (juce::TooltipWindow::textColourId, Palette::texto);
    setColour (juce::AlertWindow::backgroundColourId, Palette::panel);
    setColour (juce::AlertWindow::textColourId, Palette::texto);
    setColour (juce::AlertWindow::outlineColourId, Palette::placa);
    setColour (juce::Label::textColourId, Palette::texto);
}

juce::Rectangle<float> TurquesaLookAndFeel::plateArea (int width, int height)
{
    // Insets one pixel on every side and never goes negative: 40 x 20 gives {1, 1, 38, 18}, and a
    // 1-pixel-wide button gives width 0.
    return { 1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0) };
}

void TurquesaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The passed background colour is ignored; a plate is lit only when toggled on and drawn as a
    // dot button, tinted 20% towards the accent and outlined in it.
    const bool lit = button.getToggleState() && isDotButton (button);
    auto colour = lit ? Palette::placa.interpolatedWith (Palette::acento, 0.2f) : Palette::placa;
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        colour = colour.brighter (0.12f);

    const auto area = plateArea (button.getWidth(), button.getHeight());
    g.setColour (colour);
    g.fillRoundedRectangle (area, 4.0f);
    if (lit)
        drawOutline (g, area, Palette::acento, 4.0f);
}

juce::Font TurquesaLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    const auto text = button.getButtonText();
    // A one-character label that is not a letter, such as "+" or "1", is taken as a symbol and
    // drawn larger.
    const bool symbol = text.length() == 1 && ! juce::CharacterFunctions::isLetter (text[0]);
    return makeBoldFont (symbol ? 15.0f : 11.0f);
}

float TurquesaLookAndFeel::dotLayoutTextWidth (juce::TextButton& button)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    // Leaves 20 pixels of the width for the dot and its margins: a 60-pixel button whose text
    // measures 50 gets 40.
    return juce::jmin (font.getStringWidthFloat (button.getButtonText()), (float) (button.getWidth() - 6 - 14));
}

void TurquesaLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    g.setFont (getTextButtonFont (button, h));
    const auto text = button.getButtonText();

    if (isDotButton (button))
    {
        // Centres the group of dot (6), gap (6) and text: with w = 100 and a text 40 wide, x0 = 50
        // - 26 = 24, the dot spans 24 to 30 and the text starts at 36.
        const float x0 = (float) (w / 2) - (dotLayoutTextWidth (button) + 6.0f + 6.0f) * 0.5f;
        g.setColour (button.getToggleState() ? Palette::acento : Palette::placa.brighter (0.35f));
        g.fillEllipse (x0, (float) (h / 2 - 3), 6.0f, 6.0f);

        const int left = juce::jmin ((int) (x0 + 12.0f), w);
        g.setColour (button.getToggleState() || shouldDrawButtonAsHighlighted
                         ? Palette::texto
                         : Palette::texto.withAlpha ((juce::uint8) 0xcc));
        // One line, squeezed to 70% of its width before it is cut; the width clamps at zero once
        // the text start reaches the right edge.
        g.drawFittedText (text, { left, 0, juce::jmax (w - left - 4, 0), h }, juce::Justification::centredLeft, 1, 0.7f);
        return;
    }

    auto colour = juce::Colour::fromString (
        button.getProperties().getWithDefault ("colour", Palette::texto.toString()).toString());
    // withAlpha replaces any alpha the property gave, so a plain button's text is dimmed to a
    // fixed opacity except while hovered.
    if (! shouldDrawButtonAsHighlighted)
        colour = colour.withAlpha ((juce::uint8) 0xd9);
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), juce::Justification::centred, false);
}

juce::Font TurquesaLookAndFeel::getPopupMenuFont()
{
    return makeBoldFont (13.0f);
}

void TurquesaLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    g.setColour (Palette::placa);
    g.fillRoundedRectangle (plateArea (width, height), 4.0f);

    const auto w = (float) width, middle = (float) height * 0.5f;
    juce::Path arrow;
    // A downward triangle 8 wide and 5 tall: for a 100 x 24 box its points are (84, 10), (92, 10)
    // and (88, 15).
    arrow.addTriangle (w - 16.0f, middle - 2.0f, w - 8.0f, middle - 2.0f, w - 12.0f, middle + 3.0f);
    g.setColour (Palette::rotulos);
    g.fillPath (arrow);
}

juce::Font TurquesaLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeBoldFont (12.0f);
}

void TurquesaLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 18 pixels short of the right edge, clear of the arrow that starts 16 from it.
    label.setBounds (6, 0, box.getWidth() - 24, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void TurquesaLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (Palette::placa);
    g.setColour (Palette::texto);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (text, { 8, 4, juce::jmax (width - 16, 0), juce::jmax (height - 8, 0) },
                      juce::Justification::centredLeft, 4, 0.0f);
}
}
