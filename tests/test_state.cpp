// The state blob a host keeps in its project.
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

namespace
{
struct StateTest : ::testing::Test
{
    test::TemporaryHome home;
    void SetUp() override { appSettings.languageCache = 1; }
    void TearDown() override { appSettings.languageCache = -1; }
};

juce::MemoryBlock saved (OrvantelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> savedXml (OrvantelAudioProcessor& p)
{
    auto block = saved (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

void restore (OrvantelAudioProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

void setPlain (OrvantelAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plain (OrvantelAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
}

TEST_F (StateTest, FreshProcessorBlobAndDocument)
{
    OrvantelAudioProcessor p;
    auto block = saved (p);
    auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ORVANTEL"));
    EXPECT_FALSE (xml->hasAttribute ("uiW"));
    EXPECT_FALSE (xml->hasAttribute ("uiH"));
    EXPECT_EQ (xml->getNumChildElements(), 39 + 2);
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        params += child->hasAttribute ("id") && child->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (params, 39);
    auto* bands = xml->getChildByName ("BANDS");
    ASSERT_NE (bands, nullptr);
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
    setPlain (p, "bands", 2.0f); // 4 bands
    p.handleAsyncUpdate();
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
    setPlain (a, "level2", -6.5f);
    setPlain (a, "mix4", 37.5f);
    setPlain (a, "cut3", 9000.0f);
    setPlain (a, "mode", 1.0f);
    setPlain (a, "delta2", 1.0f);
    setPlain (a, "delta", 1.0f);
    a.editorWidth = 900;
    a.editorHeight = 500;
    auto block = saved (a);

    OrvantelAudioProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (plain (b, "level2"), -6.5f);
    EXPECT_FLOAT_EQ (plain (b, "mix4"), 37.5f);
    EXPECT_NEAR (plain (b, "cut3"), 9000.0f, 0.01f);
    EXPECT_FLOAT_EQ (plain (b, "mode"), 1.0f);
    EXPECT_FLOAT_EQ (plain (b, "delta2"), 0.0f) << "DELTA is never restored on";
    EXPECT_FLOAT_EQ (plain (b, "delta"), 0.0f);
    EXPECT_EQ (b.editorWidth.load(), 900);
    EXPECT_EQ (b.editorHeight.load(), 500);
}

TEST_F (StateTest, RejectionAndRepair)
{
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (juce::XmlElement&)> make;
        std::function<void (OrvantelAudioProcessor&)> check;
    };

    auto blobOf = [] (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };

    const Case cases[] = {
        { "random bytes",
          [] (juce::XmlElement&)
          {
              juce::MemoryBlock block (512);
              juce::Random random (7);
              random.fillBitsRandomly (block.getData(), block.getSize());
              return block;
          },
          [] (OrvantelAudioProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "level0"), -3.0f); } },
        { "wrong root",
          [&] (juce::XmlElement& xml) { xml.setTagName ("OTHER"); xml.setAttribute ("uiW", 700); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p)
          {
              EXPECT_FLOAT_EQ (plain (p, "level0"), -3.0f);
              EXPECT_EQ (p.editorWidth.load(), 640);
          } },
        { "uiW 0",
          [&] (juce::XmlElement& xml) { xml.setAttribute ("uiW", 0); xml.setAttribute ("uiH", 400); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p)
          {
              EXPECT_EQ (p.editorWidth.load(), 640);
              EXPECT_EQ (p.editorHeight.load(), 480);
          } },
        { "uiW not a number",
          [&] (juce::XmlElement& xml) { xml.setAttribute ("uiW", "wide"); xml.setAttribute ("uiH", 400); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) { EXPECT_EQ (p.editorWidth.load(), 640); } },
        { "missing c1",
          [&] (juce::XmlElement& xml)
          {
              auto* set = xml.getChildByName ("CORTES")->createNewChildElement ("N");
              set->setAttribute ("bandas", 4);
              set->setAttribute ("c0", 300);
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p)
          {
              ASSERT_TRUE (p.rememberedValid[2]);
              EXPECT_DOUBLE_EQ (p.rememberedCrossovers[2][0], 300.0);
              EXPECT_DOUBLE_EQ (p.rememberedCrossovers[2][1], 1000.0);
              EXPECT_NEAR (p.rememberedCrossovers[2][2], 1414.2135623730951, 1e-9);
          } },
        { "bandas 7",
          [&] (juce::XmlElement& xml)
          {
              auto* set = xml.getChildByName ("CORTES")->createNewChildElement ("N");
              set->setAttribute ("bandas", 7);
              set->setAttribute ("c0", 300);
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p)
          {
              for (bool valid : p.rememberedValid)
                  EXPECT_FALSE (valid);
          } },
        { "no CORTES",
          [&] (juce::XmlElement& xml) { xml.deleteAllChildElementsWithTagName ("CORTES"); return blobOf (xml); },
          [] (OrvantelAudioProcessor& p) { EXPECT_FALSE (p.rememberedValid[1]); } },
        { "NaN values",
          [&] (juce::XmlElement& xml)
          {
              for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                  if (param->getStringAttribute ("id").startsWith ("level") || param->getStringAttribute ("id") == "bands"
                      || param->getStringAttribute ("id") == "cut2")
                      param->setAttribute ("value", "nan");
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p)
          {
              EXPECT_TRUE (std::isfinite (plain (p, "level0")));
              EXPECT_TRUE (std::isfinite (plain (p, "cut2")));
              EXPECT_EQ (p.readBandCount(), 3);
          } },
        { "duplicated BANDS and CORTES",
          [&] (juce::XmlElement& xml)
          {
              xml.addChildElement (new juce::XmlElement (*xml.getChildByName ("BANDS")));
              auto* extra = new juce::XmlElement ("CORTES");
              auto* set = extra->createNewChildElement ("N");
              set->setAttribute ("bandas", 2);
              set->setAttribute ("c0", 5000);
              xml.addChildElement (extra);
              return blobOf (xml);
          },
          [] (OrvantelAudioProcessor& p)
          {
              EXPECT_FALSE (p.rememberedValid[0]) << "only the first CORTES counts";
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
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvantelAudioProcessor p;
        setPlain (p, "level0", -3.0f);
        p.editorWidth = 640;
        p.editorHeight = 480;
        auto xml = savedXml (p);
        ASSERT_NE (xml, nullptr);
        auto block = c.make (*xml);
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
