// The state blob a host keeps in its project.
#include "engine/PluginProcessor.h"
#include "tests/TestHost.h"
#include "tests/helpers/XmlTesting.h"
#include "tests/helpers/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
struct StateTest : ::testing::Test
{
    test::TemporaryHome home;
    test::ScopedLanguage language;
};

// When ORVANTEL_STATE_SEEDS names a folder, the blobs restored by the tests are written there
// (named after their case) to seed the state fuzzer.
void keepAsSeed (const juce::String& name, const juce::MemoryBlock& blob)
{
    // Unset or empty means nothing is written, so ordinary runs create no files.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVANTEL_STATE_SEEDS", {});
    if (folder.isEmpty())
        return;
    juce::File (folder).createDirectory();
    // The case name becomes a legal file name with spaces turned into '-', so "round trip" becomes
    // round-trip; a seed of the same name is replaced.
    juce::File (folder).getChildFile (juce::File::createLegalFileName (name).replaceCharacter (' ', '-')).replaceWithData (blob.getData(), blob.getSize());
}

juce::MemoryBlock saved (OrvantelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Unwraps a saved blob with JUCE's getXmlFromBinary; the result is null if the blob is not in that
// wrapping.
std::unique_ptr<juce::XmlElement> savedXml (OrvantelAudioProcessor& p)
{
    auto block = saved (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Wraps xml just as a saved blob is wrapped and keeps it as a seed before handing it to the
// processor.
void restore (OrvantelAudioProcessor& p, const juce::XmlElement& xml, const juce::String& name)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    keepAsSeed (name, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Adds a SLOT holding the plug-in of description (with its state text, and its on flag unless
// on is null) to the BAND element of the given index, making that BAND when the document has none.
juce::XmlElement& addSlot (juce::XmlElement& document, int band, int slot, const juce::PluginDescription& description,
                           const juce::String& state, const char* on = "1")
{
    // The document must already hold a BANDS child; it is used without a check.
    auto* bands = document.getChildByName ("BANDS");
    // BANDs are matched by the text of their index attribute, so two calls with the same band add
    // their SLOTs to one BAND; a missing one is created at the end of BANDS.
    auto* bandXml = bands->getChildByAttribute ("index", juce::String (band));
    if (bandXml == nullptr)
    {
        bandXml = bands->createNewChildElement ("BAND");
        bandXml->setAttribute ("index", band);
    }
    auto* slotXml = bandXml->createNewChildElement ("SLOT");
    slotXml->setAttribute ("index", slot);
    // A null on leaves the attribute out, which is how the default for on is tested.
    if (on != nullptr)
        slotXml->setAttribute ("on", on);
    auto plugin = description.createXml();
    plugin->setAttribute ("state", state);
    // The SLOT takes ownership of the released PLUGIN element.
    slotXml->addChildElement (plugin.release());
    return *slotXml;
}

// A slot counts as occupied by its description name alone, so a plug-in that could not be created
// still counts.
int occupiedSlots (const OrvantelAudioProcessor& p)
{
    int count = 0;
    for (const auto& band : p.host.slots)
        for (const auto& slot : band)
            count += slot.description.name.isNotEmpty() ? 1 : 0;
    return count;
}

// A plug-in whose file is not there.
juce::PluginDescription ghost()
{
    // The file path does not exist, so the host cannot create this plug-in and it stays in its
    // slot as missing.
    juce::PluginDescription d;
    d.name = "Ghost";
    d.pluginFormatName = "VST3";
    d.manufacturerName = "Nobody";
    d.fileOrIdentifier = "/nonexistent/Ghost.vst3";
    d.uniqueId = 1234;
    d.deprecatedUid = 1234;
    d.numInputChannels = d.numOutputChannels = 2;
    return d;
}

}

TEST_F (StateTest, FreshProcessorBlobAndDocument)
{
    OrvantelAudioProcessor p;
    auto block = saved (p);
    auto* bytes = static_cast<const unsigned char*> (block.getData());
    // The blob is "VC2!", a four-byte little-endian text length, the text, then one zero byte. The
    // length is therefore the size minus 9: 1000 bytes of text give a 1009-byte blob.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ORVANTEL"));
    // A fresh processor writes no window size.
    EXPECT_FALSE (xml->hasAttribute ("uiW"));
    EXPECT_FALSE (xml->hasAttribute ("uiH"));
    // One PARAM per parameter, plus BANDS and CORTES.
    EXPECT_EQ (xml->getNumChildElements(), 39 + 2);
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        params += child->hasAttribute ("id") && child->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (params, 39);
    auto* bands = xml->getChildByName ("BANDS");
    ASSERT_NE (bands, nullptr);
    // Five BAND elements are written even when every slot is empty.
    EXPECT_EQ (bands->getNumChildElements(), 5);
    for (auto* band : bands->getChildIterator())
        EXPECT_TRUE (band->hasTagName ("BAND"));
    auto* cortes = xml->getChildByName ("CORTES");
    ASSERT_NE (cortes, nullptr);
    EXPECT_EQ (cortes->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1), cortes) << "CORTES comes last";
}

TEST_F (StateTest, BandCountChangeIsRememberedInCortes)
{
    OrvantelAudioProcessor p;
    // After handleUpdate applies the new count, CORTES holds one set: the three-band layout that
    // was left, with crossovers at 200 and 2500 and no c2.
    test::setPlain (p, "bands", 2.0f); // 4 bands
    p.handleUpdate();
    auto xml = savedXml (p);
    auto* cortes = xml->getChildByName ("CORTES");
    ASSERT_NE (cortes, nullptr);
    ASSERT_EQ (cortes->getNumChildElements(), 1);
    auto* set = cortes->getChildElement (0);
    EXPECT_EQ (set->getStringAttribute ("bandas"), "3");
    EXPECT_NEAR (set->getDoubleAttribute ("c0"), 200.0, 0.01);
    EXPECT_NEAR (set->getDoubleAttribute ("c1"), 2500.0, 0.01);
    EXPECT_FALSE (set->hasAttribute ("c2"));
}

TEST_F (StateTest, RoundTripRestoresParametersAndWindowSize)
{
    OrvantelAudioProcessor a;
    test::setPlain (a, "level2", -6.5f);
    test::setPlain (a, "mix4", 37.5f);
    test::setPlain (a, "cut3", 9000.0f);
    test::setPlain (a, "mode", 1.0f);
    test::setPlain (a, "delta2", 1.0f);
    test::setPlain (a, "delta", 1.0f);
    a.editorWidth = 900;
    a.editorHeight = 500;
    auto block = saved (a);
    // The saved blob goes to the seed folder like restored ones do.
    keepAsSeed ("round trip", block);

    OrvantelAudioProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (test::plainValue (b, "level2"), -6.5f);
    EXPECT_FLOAT_EQ (test::plainValue (b, "mix4"), 37.5f);
    EXPECT_NEAR (test::plainValue (b, "cut3"), 9000.0f, 0.01f);
    EXPECT_FLOAT_EQ (test::plainValue (b, "mode"), 1.0f);
    // DELTA is also saved on at the top level, and it comes back off as well.
    EXPECT_FLOAT_EQ (test::plainValue (b, "delta2"), 0.0f) << "DELTA is never restored on";
    EXPECT_FLOAT_EQ (test::plainValue (b, "delta"), 0.0f);
    EXPECT_EQ (b.editorWidth.load(), 900);
    EXPECT_EQ (b.editorHeight.load(), 500);
}

TEST_F (StateTest, RejectionAndRepair)
{
    struct Case
    {
        juce::String name;
        std::function<juce::MemoryBlock (juce::XmlElement&)> make;
        std::function<void (OrvantelAudioProcessor&)> check;
        // Changes made here end up in the document that make then edits; for example, filled slots
        // that a restore must clear.
        std::function<void (OrvantelAudioProcessor&)> before = {}; // runs before the state is saved
    };

    auto blobOf = [] (const juce::XmlElement& xml) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };

    // A block with a right header around the document's text as edited (with uiW 700).
    auto rawBlob = [] (juce::XmlElement& xml, const std::function<void (std::string&)>& edit) {
        xml.setAttribute ("uiW", 700);
        auto text = xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
        edit (text);
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        // swapIfBigEndian gives little-endian bytes on any host, matching what the first test
        // reads back.
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        block.append (&length, 4);
        block.append (text.data(), text.size() + 1);
        return block;
    };

    const auto gain = test::describe (test::fixtures::gain());
    // A missing fixture fails here, not inside a case.
    ASSERT_TRUE (gain.name.isNotEmpty());
    // The slot has a live instance and is the only occupied one, so nothing else was loaded by
    // mistake.
    auto gainIsLive = [] (OrvantelAudioProcessor& p, int band, int slot) {
        const auto& s = p.host.slots[band][slot];
        EXPECT_NE (s.instance, nullptr);
        EXPECT_EQ (occupiedSlots (p), 1);
    };

    std::vector<Case> cases = {
        { "random bytes",
          [] (juce::XmlElement&) {
              // Seeded with 7 so the bytes are the same on every run; they are not a valid blob,
              // so level0 keeps its -3.
              juce::MemoryBlock block (512);
              juce::Random random (7);
              random.fillBitsRandomly (block.getData(), block.getSize());
              return block;
          },
          [] (OrvantelAudioProcessor& p) { EXPECT_FLOAT_EQ (test::plainValue (p, "level0"), -3.0f); } },
        { "wrong root",
          [&] (juce::XmlElement& xml) { xml.setTagName ("OTHER"); xml.setAttribute ("uiW", 700); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) {
              // The whole document is refused, so neither the parameters nor the uiW of 700 are
              // applied.
              EXPECT_FLOAT_EQ (test::plainValue (p, "level0"), -3.0f);
              EXPECT_EQ (p.editorWidth.load(), 640);
          } },
        { "uiW 0",
          [&] (juce::XmlElement& xml) { xml.setAttribute ("uiW", 0); xml.setAttribute ("uiH", 400); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) {
              // A width of 0 is refused and the valid uiH of 400 is not applied either, so the
              // size stays 640 by 480.
              EXPECT_EQ (p.editorWidth.load(), 640);
              EXPECT_EQ (p.editorHeight.load(), 480);
          } },
        { "uiW not a number",
          [&] (juce::XmlElement& xml) { xml.setAttribute ("uiW", "wide"); xml.setAttribute ("uiH", 400); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (p.editorWidth.load(), 640); } },
        { "missing c1",
          [&] (juce::XmlElement& xml) {
              // A set for 4 bands with only c0; the remembered set keeps c0 at 300 and gets 1000
              // for the second crossover and 1414.2135623730951 for the third.
              auto* set = xml.getChildByName ("CORTES")->createNewChildElement ("N");
              set->setAttribute ("bandas", 4);
              set->setAttribute ("c0", 300);
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) {
              const auto& remembered = p.getCrossovers().getRemembered (4);
              ASSERT_TRUE (remembered.has_value());
              EXPECT_DOUBLE_EQ ((*remembered)[0], 300.0);
              EXPECT_DOUBLE_EQ ((*remembered)[1], 1000.0);
              EXPECT_NEAR ((*remembered)[2], 1414.2135623730951, 1e-9);
          } },
        { "bandas 7",
          [&] (juce::XmlElement& xml) {
              // A band count outside 2 to 5 is dropped, and no count in that range gets a set from
              // it.
              auto* set = xml.getChildByName ("CORTES")->createNewChildElement ("N");
              set->setAttribute ("bandas", 7);
              set->setAttribute ("c0", 300);
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) {
              for (int count = 2; count <= 5; ++count)
                  EXPECT_FALSE (p.getCrossovers().getRemembered (count).has_value());
          } },
        { "no CORTES",
          [&] (juce::XmlElement& xml) { xml.deleteAllChildElementsWithTagName ("CORTES"); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) { EXPECT_FALSE (p.getCrossovers().getRemembered (3).has_value()); } },
        { "NaN values",
          [&] (juce::XmlElement& xml) {
              // Every level parameter, bands and cut2 are set to "nan"; after the restore they are
              // finite and the band count is 3.
              for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                  if (param->getStringAttribute ("id").startsWith ("level") || param->getStringAttribute ("id") == "bands"
                      || param->getStringAttribute ("id") == "cut2")
                      param->setAttribute ("value", "nan");
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) {
              EXPECT_TRUE (std::isfinite (test::plainValue (p, "level0")));
              EXPECT_TRUE (std::isfinite (test::plainValue (p, "cut2")));
              EXPECT_EQ (p.readBandCount(), 3);
          } },
        { "NaN value in an element that is not PARAM",
          [&] (juce::XmlElement& xml) {
              // The cut2 element is renamed to RPAM and given "nan"; cut2 stays finite.
              auto* cut = xml.getChildByAttribute ("id", "cut2");
              cut->setTagName ("RPAM");
              cut->setAttribute ("value", "nan");
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) { EXPECT_TRUE (std::isfinite (test::plainValue (p, "cut2"))); } },
        { "duplicated BANDS and CORTES",
          [&] (juce::XmlElement& xml) {
              // A copy of BANDS and a second CORTES with a two-band set. Only the first CORTES is
              // read, and a later save writes one BANDS and one CORTES.
              xml.addChildElement (new juce::XmlElement (*xml.getChildByName ("BANDS")));
              auto* extra = new juce::XmlElement ("CORTES");
              auto* set = extra->createNewChildElement ("N");
              set->setAttribute ("bandas", 2);
              set->setAttribute ("c0", 5000);
              xml.addChildElement (extra);
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) {
              EXPECT_FALSE (p.getCrossovers().getRemembered (2).has_value()) << "only the first CORTES counts";
              auto again = savedXml (p);
              int bands = 0, cortes = 0;
              for (auto* child : again->getChildIterator())
              {
                  bands += child->hasTagName ("BANDS") ? 1 : 0;
                  cortes += child->hasTagName ("CORTES") ? 1 : 0;
              }
              EXPECT_EQ (bands, 1);
              EXPECT_EQ (cortes, 1);
          } },
        { "text that is not UTF-8",
          // Bytes that are no UTF-8 inside the closing tag.
          [&] (juce::XmlElement& xml) { return rawBlob (xml, [] (std::string& text) { text.insert (text.rfind ("TEL>"), std::string (200, '\xff')); }); },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (p.editorWidth.load(), 640); } },
        { "processing instruction before text",
          [&] (juce::XmlElement& xml) { return rawBlob (xml, [] (std::string& text) { text.insert (text.find ("<PARAM"), "<?x?> 9"); }); },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (p.editorWidth.load(), 640); } },
        { "SLOT index out of range",
          [&] (juce::XmlElement& xml) {
              // Slot 8, slot -1 and a SLOT with no index attribute are all ignored; each band has
              // eight slots, 0 to 7, as the count of 40 in the empty BANDS case shows.
              addSlot (xml, 0, 8, gain, {});
              addSlot (xml, 1, -1, gain, {});
              addSlot (xml, 2, 0, gain, {}).removeAttribute ("index");
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (occupiedSlots (p), 0); } },
        { "BAND index out of range",
          [&] (juce::XmlElement& xml) {
              // Bands 5 and -1 get new BAND elements and are out of range. Band 0 is the first
              // BAND already present, and its index is then removed, so all three slots are
              // ignored.
              addSlot (xml, 5, 0, gain, {});
              addSlot (xml, -1, 0, gain, {});
              addSlot (xml, 0, 0, gain, {});
              xml.getChildByName ("BANDS")->getChildElement (0)->removeAttribute ("index");
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (occupiedSlots (p), 0); } },
        { "SLOT without on",
          [&] (juce::XmlElement& xml) { addSlot (xml, 2, 3, gain, {}, nullptr); return blobOf (xml); },
          [&] (OrvantelAudioProcessor& p) {
              gainIsLive (p, 2, 3);
              // A SLOT without on comes back on.
              EXPECT_TRUE (p.host.slots[2][3].on);
          } },
        { "same SLOT twice, the later wins",
          [&] (juce::XmlElement& xml) {
              // The first SLOT holds a missing plug-in, is off and has a state; the second, at the
              // same index, holds gain and is on.
              addSlot (xml, 1, 4, ghost(), juce::MemoryBlock ("ab", 2).toBase64Encoding(), "0");
              addSlot (xml, 1, 4, gain, {}, "1");
              return blobOf (xml);
          },
          [&] (OrvantelAudioProcessor& p) {
              gainIsLive (p, 1, 4);
              EXPECT_EQ (p.host.slots[1][4].description.name, gain.name);
              EXPECT_TRUE (p.host.slots[1][4].on);
          } },
        { "empty BANDS",
          [&] (juce::XmlElement& xml) { xml.getChildByName ("BANDS")->deleteAllChildElements(); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (occupiedSlots (p), 0); },
          [] (OrvantelAudioProcessor& p) {
              // Fills all 40 slots with the missing plug-in before saving, so the check shows an
              // empty BANDS clears them rather than leaving them as they were.
              for (auto& band : p.host.slots)
                  for (auto& slot : band)
                      slot.description = ghost();
              ASSERT_EQ (occupiedSlots (p), 40);
          } },
    };

    // A state text whose byte count is negative, not a number or more than its characters hold
    // gives the plug-in an empty state.
    for (const char* text : { "-5.abc", "99999999999.AA", "x.AA", "4000000000.AAAA", "2147483648.AA", ".AA", "3" })
        cases.push_back ({ juce::String ("state ") + text,
                           [&, text] (juce::XmlElement& xml) { addSlot (xml, 4, 7, gain, text); return blobOf (xml); },
                           [&] (OrvantelAudioProcessor& p) {
                               // The plug-in is still created; only its state is emptied.
                               gainIsLive (p, 4, 7);
                               EXPECT_EQ (p.host.slots[4][7].state.getSize(), 0u);
                           } });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvantelAudioProcessor p;
        // The -3 and the 640 by 480 size are the markers the checks compare against to tell a
        // refused blob from an applied one.
        test::setPlain (p, "level0", -3.0f);
        p.editorWidth = 640;
        p.editorHeight = 480;
        if (c.before)
            c.before (p);
        auto xml = savedXml (p);
        ASSERT_NE (xml, nullptr);
        // make edits the saved document in place and returns the blob to restore.
        auto block = c.make (*xml);
        keepAsSeed (c.name, block);
        p.setStateInformation (block.getData(), (int) block.getSize());
        c.check (p);

        // Still working afterwards.
        p.prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_TRUE (savedXml (p) != nullptr);
    }
}

// A plug-in that cannot be created again stays in its slot as missing, and the next save writes
// it back as it came: the same PLUGIN element with the same state text. So does one whose state
// JUCE's hosting would parse as XML nested 100 000 deep (it would crash the host): the plug-in
// is not made, and its state is kept byte for byte.
TEST_F (StateTest, MissingPluginIsKeptAndSavedAgainUnchanged)
{
    struct Case
    {
        const char* name;
        juce::PluginDescription description;
        bool mono;
        // Sixteen bytes holding a zero byte and a non-ASCII byte, so the state survives only if it
        // is kept byte for byte.
        juce::MemoryBlock state = juce::MemoryBlock ("saved settings\0\xff", 16);
    };
    const Case cases[] = {
        { "file gone", ghost(), false },
        { "stereo-only plug-in while mono", test::describe (test::fixtures::stereoOnly()), true },
        { "state nested 100 000 deep", test::describe (test::fixtures::gain()), false,
          test::xmlBlock ("<VST3PluginState>" + test::nestedXml (100000) + "</VST3PluginState>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.description.name.isNotEmpty());
        OrvantelAudioProcessor p;
        // The buffer given to processBlock at the end matches the chosen layout.
        const int channels = c.mono ? 1 : 2;
        if (c.mono)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            // With a mono layout, the stereo-only plug-in cannot be created for this slot.
            ASSERT_TRUE (p.setBusesLayout (mono));
        }
        p.prepareToPlay (48000.0, 128);

        const auto& state = c.state;
        auto xml = savedXml (p);
        // Slot 5 of band 3, off, with the state as base64; written copies the PLUGIN element
        // before the restore so the next save can be compared with it.
        auto& slotXml = addSlot (*xml, 3, 5, c.description, state.toBase64Encoding(), "0");
        const juce::XmlElement written (*slotXml.getChildByName ("PLUGIN"));
        restore (p, *xml, c.name);

        const auto& slot = p.host.slots[3][5];
        // The slot holds no instance but keeps its description, off flag and state, and it counts
        // as occupied.
        EXPECT_EQ (slot.instance, nullptr);
        EXPECT_EQ (slot.description.name, c.description.name);
        EXPECT_EQ (slot.description.fileOrIdentifier, c.description.fileOrIdentifier);
        EXPECT_FALSE (slot.on);
        EXPECT_EQ (slot.state, state);
        EXPECT_EQ (occupiedSlots (p), 1);

        auto again = savedXml (p);
        ASSERT_NE (again, nullptr);
        auto* band = again->getChildByName ("BANDS")->getChildByAttribute ("index", "3");
        ASSERT_NE (band, nullptr);
        auto* slotAgain = band->getChildByAttribute ("index", "5");
        ASSERT_NE (slotAgain, nullptr);
        EXPECT_EQ (slotAgain->getStringAttribute ("on"), "0");
        auto* plugin = slotAgain->getChildByName ("PLUGIN");
        ASSERT_NE (plugin, nullptr);
        // The whole PLUGIN element is written back as the same text it arrived as.
        EXPECT_EQ (plugin->toString(), written.toString());
        EXPECT_EQ (plugin->getStringAttribute ("state"), state.toBase64Encoding());

        juce::AudioBuffer<float> buffer (channels, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        // A missing plug-in in a slot does not stop processing.
        p.processBlock (buffer, midi);
    }
}

// A project whose state nests 100 000 elements (it crashed the host) is refused on the host's
// thread, here one with a stack as small as a thread's on Windows, before JUCE's parser sees it:
// the plug-in keeps its parameters and window size and plays on. The same project without the
// deep part, set from the same thread, is restored (on the message thread, which it is handed to).
TEST_F (StateTest, DeepStateIsRefusedOnTheHostsThread)
{
    // The text of another processor's blob, with level0 at 6, mix2 at 80 and a 900 by 500 window;
    // the processor lives only inside the braces.
    juce::String project;
    {
        OrvantelAudioProcessor other;
        test::setPlain (other, "level0", 6.0f);
        test::setPlain (other, "mix2", 80.0f);
        other.editorWidth = 900;
        other.editorHeight = 500;
        project = test::textOfXmlBlock (saved (other));
    }
    ASSERT_TRUE (project.contains ("</ORVANTEL>"));
    // The same text with 100 000 nested elements just before the closing root tag; good is left
    // unchanged.
    const auto deep = test::xmlBlock (project.replace ("</ORVANTEL>", test::nestedXml (100000) + "</ORVANTEL>"));
    const auto good = test::xmlBlock (project);

    OrvantelAudioProcessor p;
    // Marker values that show whether the deep blob was applied.
    test::setPlain (p, "level0", -3.0f);
    test::setPlain (p, "mix2", 40.0f);
    p.editorWidth = 640;
    p.editorHeight = 480;
    ASSERT_TRUE (test::runOnSmallStack ([&] { p.setStateInformation (deep.getData(), (int) deep.getSize()); }));
    // Nothing from the deep blob is applied.
    EXPECT_FLOAT_EQ (test::plainValue (p, "level0"), -3.0f);
    EXPECT_FLOAT_EQ (test::plainValue (p, "mix2"), 40.0f);
    EXPECT_EQ (p.editorWidth.load(), 640);
    EXPECT_EQ (p.editorHeight.load(), 480);

    p.prepareToPlay (48000.0, 128);
    juce::MidiBuffer midi;
    // Eight random blocks, each with its own seed k; every output sample must be finite.
    for (int k = 0; k < 8; ++k)
    {
        auto buffer = test::randomBuffer (2, 128, k, 1.0f, -0.5f);
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }

    // The same text without the deep part is applied: its parameters and width are in place when
    // setStateInformation returns.
    ASSERT_TRUE (test::runOnSmallStack ([&] { p.setStateInformation (good.getData(), (int) good.getSize()); }));
    EXPECT_FLOAT_EQ (test::plainValue (p, "level0"), 6.0f);
    EXPECT_FLOAT_EQ (test::plainValue (p, "mix2"), 80.0f);
    EXPECT_EQ (p.editorWidth.load(), 900);
}
