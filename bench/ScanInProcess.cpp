// Scans the folder given as its argument once with JUCE's PluginDirectoryScanner inside this
// fresh process, so every module loads for the first time, and prints the seconds the scan took
// and the number of plug-ins found as its last line ("scanned", the seconds, the number).
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 1;

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::KnownPluginList list;
    juce::VST3PluginFormat format;

    const auto start = std::chrono::steady_clock::now();
    {
        juce::PluginDirectoryScanner scanner (list, format, juce::FileSearchPath (juce::String::fromUTF8 (argv[1])),
                                              true, juce::File(), false);
        juce::String name;
        while (scanner.scanNextFile (true, name))
        {}
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    std::printf ("\nscanned %.6f %d\n", seconds, list.getNumTypes());
    return 0;
}
