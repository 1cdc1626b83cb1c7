#pragma once

// Included by JUCE's own headers before anything else (JUCE_APP_CONFIG_HEADER, see CMakeLists.txt),
// so it holds for JUCE's code and the program's alike.
//
// JUCE only logs a failed assertion and goes on unless a debugger is attached. The builds that
// test the program (ORVANTEL_FATAL_ASSERTIONS, without NDEBUG) end the process at the first one
// instead, after naming its place on standard error, so that a broken rule (a call from the wrong
// thread, say) fails the test that breaks it.
#if ORVANTEL_FATAL_ASSERTIONS && ! defined(NDEBUG)
namespace ov
{
void assertionFailed (const char* file, int line) noexcept;
}
 #define JUCE_LOG_CURRENT_ASSERTION ::ov::assertionFailed (__FILE__, __LINE__);
#endif
