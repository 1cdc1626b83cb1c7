/*
 * Builds the custom theme panel: a working copy of the palette's colours taken at construction,
 * eight swatches that each open a colour picker in a call-out box, a filtered name field and three
 * buttons. Picker movements run from LivePicker::changeListenerCallback through onColour into
 * setLiveColour, which writes the working copy, the swatch and the whole palette. SAVE cleans the
 * typed name, then writes and applies the theme file through the ThemeFiles functions. CANCEL
 * reloads the stored theme. Both end by calling onClose. Painting, layout and hit testing all
 * follow panelBounds, so dragging changes panelOffset and moves everything together.
 */
#include "look/ThemeEditor.h"
#include "engine/AppSettings.h"
#include "look/Drawing.h"
#include "look/ThemeFiles.h"

namespace ui::tema
{
namespace
{
// Corner radii: one for the panel's fill and outline, one for each swatch.
constexpr float panelCorner = 6.0f, swatchCorner = 3.0f;

// The name field takes at most maxNameLength characters, none of them control characters or
// white space other than the plain space (a pasted tab or line break would end up in the file
// name).
class NameFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& field, const juce::String& newInput) override
    {
        // Characters that survive this edit: the highlighted text is replaced by the new input.
        // With 58 characters and 3 highlighted, 55 stay, so at most 5 new ones get in.
        const int kept = field.getTotalNumChars() - field.getHighlightedRegion().getLength();
        // The input is cleaned before it is cut, so removed characters do not count against the
        // limit; jmax keeps the length at zero or more.
        return themeNameFieldText (newInput).substring (0, juce::jmax (0, Editor::maxNameLength - kept));
    }
};

// Used when the name field or the file name gives nothing, in the current language.
juce::String defaultThemeName() { return tr ("Mi tema", "My theme"); }
}

juce::String themeNameFieldText (const juce::String& text)
{
    juce::String kept;
    for (const auto c : text)
    {
        // C0 controls below 0x20, plus DEL and the C1 controls from 0x7f to 0x9f.
        const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
        // The plain space is tested first because isWhitespace also accepts it. For example, "a\tb
        // c" keeps "ab c".
        if (c == ' ' || ! (control || juce::CharacterFunctions::isWhitespace (c)))
            kept << juce::String::charToString (c);
    }
    return kept;
}

//==============================================================================
Editor::Editor (AppSettings& s)
    : settings (&s),
      theme (themeFromPalette())
{
    for (int i = 0; i < Palette::numColours; ++i)
    {
        auto& swatch = swatches[(size_t) i];
        swatch.colour = theme.colours[(size_t) i];
        // i is captured by value, so each swatch opens the picker of its own key.
        swatch.onClick = [this, i] { openPicker (i); };
        swatch.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (swatch);
    }

    nameField.setFont (makeBoldFont (13.0f));
    // The true hands the filter to the text editor, which deletes it.
    nameField.setInputFilter (new NameFilter(), true);
    // A name taken from a file on disk passes the same cleaning and length limit as typed text. An
    // empty name, as for the built-in theme, falls back to the default.
    const auto name = themeNameFieldText (theme.name).substring (0, maxNameLength);
    nameField.setText (name.isNotEmpty() ? name : defaultThemeName(), false);
    // setLiveColour does this again whenever the text colour changes.
    nameField.applyColourToAllText (Palette::texto);
    addAndMakeVisible (nameField);

    saveButton.setButtonText (tr ("GUARDAR", "SAVE"));
    cancelButton.setButtonText (tr ("CANCELAR", "CANCEL"));
    folderButton.setButtonText (tr ("CARPETA", "FOLDER"));
    // Called again from setLiveColour, so the button follows the accent as it is edited.
    setSaveButtonColour();

    saveButton.onClick = [this] { save(); };
    cancelButton.onClick = [this] { cancel(); };
    folderButton.onClick = [] { openThemesFolder(); };

    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (folderButton);
}

Editor::~Editor()
{
    // An open picker goes with the editor, as a click outside it would close it.
    if (pickerBox != nullptr)
    {
        pickerBox->exitModalState (0);
        pickerBox->setVisible (false);
    }
}

void Editor::setSaveButtonColour()
{
    // The accent is stored as an ARGB hex string in the button's "colour" property; the built-in
    // accent gives "ff3cc8b4".
    saveButton.getProperties().set ("colour", juce::String::toHexString (Palette::acento.getARGB()));
}

juce::Rectangle<int> Editor::panelBounds() const
{
    const int w = getWidth(), h = getHeight();
    // Left alone, the panel's right edge sits 10 px in from the editor's right edge: a width of
    // 1000 gives x = 550. The drag offset moves it, and jlimit keeps it inside the editor, at 0
    // when the editor is narrower than the panel.
    const int x = juce::jlimit (0, juce::jmax (w - panelWidth, 0), juce::jmax (w - 20, 0) - 430 + panelOffset.x);
    const int y = juce::jlimit (0, juce::jmax (h - panelHeight, 0), juce::jmax (h - 20, 0) - 290 + panelOffset.y);
    // The panel shrinks to the editor when the editor is smaller.
    return { x, y, juce::jmin (w, panelWidth), juce::jmin (h, panelHeight) };
}

//==============================================================================
bool Editor::save()
{
    // Names come back at the next start only as files of the themes folder: a name made plain
    // and trimmed (a removed character at its start leaves a space there).
    auto name = sanitiseThemeName (nameField.getText()).trim();
    // A name made only of characters that file names cannot hold comes out empty here.
    if (name.isEmpty())
        name = defaultThemeName();
    // The cleaned name goes into the file's "nombre" attribute too, so the name in the file and
    // the file name agree.
    theme.name = name;

    const auto file = themeFileNamed (name + ".qftema");
    // applyThemeFile reads the file back, so a written file that does not read also counts as a
    // failure. On success it stores the file name in the settings and raises the palette
    // generation.
    if (writeThemeFile (theme, file) && applyThemeFile (*settings, file))
    {
        // Copied first, because the call may destroy the editor along with its members.
        const auto close = onClose;
        if (close)
            close();
        return true;
    }

    // On failure the editor stays open and the live colours stay in the palette.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (tr ("Tema", "Theme"))
                                      .withMessage (tr ("No se pudo guardar el tema.", "The theme could not be saved."))
                                      .withButton (TRANS ("OK")),
                                  nullptr);
    return false;
}

void Editor::cancel()
{
    // Restores the remembered file, or the built-in theme, over the live colours, and raises the
    // generation so open windows repaint.
    loadThemeFromSettings (*settings);
    const auto close = onClose;
    if (close)
        close();
}

void Editor::setLiveColour (int index, juce::Colour colour)
{
    if (index < 0 || index >= Palette::numColours)
        return;

    // Theme files store only rrggbb, so any alpha from the picker would be lost on saving.
    colour = colour.withAlpha ((juce::uint8) 0xff);
    theme.colours[(size_t) index] = colour;
    swatches[(size_t) index].colour = colour;
    // The whole working copy goes in, so the other seven keys keep their edited values.
    Palette::setColours (theme.colours);
    setSaveButtonColour();
    nameField.applyColourToAllText (Palette::texto);

    // Lets the owner repaint the plug-in window behind with the new colours.
    if (onChange)
        onChange();
    repaint();
}

void Editor::openPicker (int index)
{
    if (index < 0 || index >= Palette::numColours)
        return;

    auto picker = std::make_unique<LivePicker>();
    // dontSendNotification: setting the starting colour does not call onColour.
    picker->setCurrentColour (theme.colours[(size_t) index], juce::dontSendNotification);
    picker->setSize (260, 300);
    // The picker can outlive the editor; after that its changes do nothing.
    picker->onColour = [editor = juce::Component::SafePointer<Editor> (this), index] (juce::Colour colour) {
        if (editor != nullptr)
            editor->setLiveColour (index, colour);
    };

    // A window of its own beside the swatch; it closes (and deletes the picker) at a click
    // outside it.
    pickerBox = &juce::CallOutBox::launchAsynchronously (std::move (picker),
                                                         swatches[(size_t) index].getScreenBounds(), nullptr);
}

//==============================================================================
void Editor::mouseDown (const juce::MouseEvent&)
{
    dragStart = panelOffset;
}

void Editor::mouseDrag (const juce::MouseEvent& e)
{
    // The offset is counted from the position at mouseDown, so a drag never accumulates. Children
    // are placed from panelBounds, so resized moves them.
    panelOffset = dragStart + e.getOffsetFromDragStart();
    resized();
    repaint();
}

bool Editor::hitTest (int x, int y)
{
    // Points outside the panel are not this component's, so clicks there reach what lies behind.
    return panelBounds().contains (x, y);
}

void Editor::paint (juce::Graphics& g)
{
    const auto panel = panelBounds();
    const auto area = panel.toFloat();
    const float px = area.getX(), py = area.getY();
    const auto centredLeft = juce::Justification::centredLeft;

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, panelCorner);
    g.setColour (Palette::placa);
    // The outline is inset by half a pixel so the 1 px stroke falls on whole pixels.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), panelCorner, 1.0f);

    g.setColour (Palette::texto);
    g.setFont (makeBoldFont (15.0f));
    g.drawText (tr ("TEMA PROPIO", "CUSTOM THEME"), juce::Rectangle<float> (px + 20.0f, py + 14.0f, 300.0f, 20.0f),
                centredLeft, true);

    g.setColour (Palette::rotulos);
    g.setFont (makeBoldFont (11.0f));
    for (int i = 0; i < Palette::numColours; ++i)
    {
        const auto swatch = swatches[(size_t) i].getBounds();
        // Each label sits 10 px right of its swatch, at the same height.
        g.drawText (paletteKeyLabel (i), juce::Rectangle<int> (swatch.getRight() + 10, swatch.getY(), 140, swatch.getHeight()),
                    centredLeft, true);
    }
    g.drawText (tr ("NOMBRE", "NAME"), juce::Rectangle<float> (px + 20.0f, py + 206.0f, 80.0f, 24.0f), centredLeft, true);

    g.setFont (makeBoldFont (10.0f));
    g.drawText (tr ("Se guarda en Documentos/Quimerafonte/Temas", "Saved in Documents/Quimerafonte/Temas"),
                juce::Rectangle<float> (px + 100.0f, py + 232.0f, 320.0f, 16.0f), centredLeft, true);
}

void Editor::resized()
{
    const auto panel = panelBounds();
    const int px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();

    for (int i = 0; i < Palette::numColours; ++i)
        swatches[(size_t) i].setBounds (px + 20 + 210 * (i / 4), py + 50 + 36 * (i % 4), 44, 26);

    nameField.setBounds (px + 100, py + 206, 320, 24);
    // The buttons line up from the right, 20 px from the panel's right and bottom edges, 84 px
    // wide with 6 px gaps.
    folderButton.setBounds (px + pw - 284, py + ph - 44, 84, 26);
    cancelButton.setBounds (px + pw - 194, py + ph - 44, 84, 26);
    saveButton.setBounds (px + pw - 104, py + ph - 44, 84, 26);
}

//==============================================================================
Editor::Swatch::~Swatch() = default;

void Editor::Swatch::mouseUp (const juce::MouseEvent& e)
{
    // A release after dragging off the swatch is not a click.
    if (onClick && contains (e.getPosition()))
    {
        const auto callback = onClick;
        callback();
    }
}

void Editor::Swatch::paint (juce::Graphics& g)
{
    // The area is inset by 1 px so the outline stays inside the bounds; jmax stops a negative size
    // on tiny swatches.
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0));
    g.setColour (colour);
    g.fillRoundedRectangle (area, swatchCorner);
    // The outline brightens from 0.35 to 0.9 alpha while the mouse is over the swatch.
    g.setColour (Palette::texto.withAlpha (isMouseOver (false) ? 0.9f : 0.35f));
    g.drawRoundedRectangle (area, swatchCorner, 1.0f);
}

//==============================================================================
Editor::LivePicker::LivePicker()
    : juce::ColourSelector (showColourAtTop | editableColour | showSliders | showColourspace)
{
    // The selector broadcasts a change whenever its colour changes, and the picker listens to
    // itself to forward each one.
    addChangeListener (this);
}

Editor::LivePicker::~LivePicker()
{
    // Stops listening before the broadcaster part is destroyed.
    removeChangeListener (this);
}

void Editor::LivePicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onColour)
        onColour (getCurrentColour());
}
}
