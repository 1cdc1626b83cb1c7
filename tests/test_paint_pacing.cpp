// The pacing of a view that repaints on every timer tick: a frame is due once the message thread
// has had as long to itself, since the last paint ended, as that paint took.
#include "window/PaintPacing.h"

#include <gtest/gtest.h>

TEST (PaintPacing, AFrameWaitsAsLongAsTheLastPaintTook)
{
    struct Case
    {
        double paintMs, askedAfterMs;
        bool due;
    };
    // The window's timer ticks every 33 ms: a quick paint leaves every tick's frame due, a slow
    // one skips ticks until the thread has been free for as long as the paint took.
    const Case cases[] = {
        { 2.0, 31.0, true },   { 16.0, 17.0, true },  { 16.0, 15.9, false },
        { 40.0, 26.0, false }, { 40.0, 40.0, true },  { 250.0, 99.0, false },
        { 250.0, 250.0, true }, { 0.0, 0.0, true },
    };
    for (const auto& c : cases)
    {
        ov::PaintPacing pacing;
        pacing.paintStarted (1000.0);
        pacing.paintEnded (1000.0 + c.paintMs);
        EXPECT_EQ (pacing.frameDue (1000.0 + c.paintMs + c.askedAfterMs), c.due)
            << "a paint of " << c.paintMs << " ms, asked " << c.askedAfterMs << " ms after it";
    }
}

TEST (PaintPacing, TheFirstFrameIsDue)
{
    const ov::PaintPacing pacing;
    EXPECT_TRUE (pacing.frameDue (0.0));
    EXPECT_TRUE (pacing.frameDue (12345.0));
}
