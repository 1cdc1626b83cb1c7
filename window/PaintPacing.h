#pragma once

namespace ov
{
// Paces a view that asks to be repainted on every tick of a timer. On Linux, JUCE's message
// thread (a host's own thread, inside a host) hands out the messages of its queue in one go
// until none is left, and a timer's next tick is queued while the last one still runs: a view
// whose painting takes longer than its timer's interval (a slow machine, a large window) would
// keep that thread painting for good, and everything else waiting, the host's own window too.
// A frame is due only once the thread has had as long to itself, since the last paint ended,
// as that paint took, so painting takes at most about half of the thread's time; on a machine
// that paints within half the interval, every tick's frame is due.
//
// Times are in milliseconds of one clock (juce::Time::getMillisecondCounterHiRes).
// Threading: message thread only, as painting is.
class PaintPacing
{
public:
    void paintStarted (double nowMs) noexcept { startedMs = nowMs; }

    void paintEnded (double nowMs) noexcept
    {
        lastPaintMs = nowMs - startedMs;
        endedMs = nowMs;
    }

    bool frameDue (double nowMs) const noexcept { return nowMs - endedMs >= lastPaintMs; }

private:
    double startedMs = 0.0, endedMs = 0.0, lastPaintMs = 0.0;
};
}
