/*
 * Loads the default plug-in of PluginHost and checks its name is ORVANTEL.
 */
#include "tests/TestHost.h"

#include <gtest/gtest.h>

TEST (Identity, LoadsThroughVst3Hosting)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    EXPECT_EQ (host->getName(), "ORVANTEL");
}
