#pragma once

// Included by JUCE's own headers before anything else (JUCE_APP_CONFIG_HEADER, see CMakeLists.txt).
//
// JUCE checks assertions in Debug builds only, and then only logs a failed one unless a debugger
// is attached. The builds that test the program (ORVANTEL_FATAL_ASSERTIONS, without NDEBUG) check
// the assertions of the program's own code (ORVANTEL_OWN_CODE), JUCE's message-thread checks
// included, and end the process at the first failed one after naming its place on standard error,
// so that a broken rule (a call from the wrong thread, say) fails the test that breaks it. JUCE's
// own modules are left as they ship.
#if ORVANTEL_FATAL_ASSERTIONS && ORVANTEL_OWN_CODE && ! defined(NDEBUG)
 #define JUCE_LOG_ASSERTIONS 1
namespace ov
{
void assertionFailed (const char* file, int line) noexcept;
}
 #define JUCE_LOG_CURRENT_ASSERTION ::ov::assertionFailed (__FILE__, __LINE__);
#endif
