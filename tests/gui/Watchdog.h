#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace gui
{
// Ends the test process when the code under test has not returned within the limit, for tests
// of code that must never block or loop: a hang fails the test instead of stalling the run.
class Watchdog
{
public:
    Watchdog (int limitMs, std::string whatRuns)
        : what (std::move (whatRuns)),
          guard ([this, limitMs] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, std::chrono::milliseconds (limitMs), [this] { return done; }))
              {
                  std::fprintf (stderr, "FAILED: %s did not return within %d ms\n", what.c_str(), limitMs);
                  std::fflush (stderr);
                  std::_Exit (3);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        guard.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread guard;
};
}
