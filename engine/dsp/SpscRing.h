#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

// A fixed ring of Capacity slots, holding at most Capacity - 1 values, between one writing and one
// reading thread; neither ever waits, locks or allocates.
//
// Threading: push and freeSpace belong to the writer, pop to the reader. Each index has a single
// writer and is stored with release ordering after the entry it publishes (or frees), and the
// other side loads it with acquire ordering before it touches the entry.
template <typename T, int Capacity>
class SpscRing
{
    static_assert (Capacity >= 2, "a ring holds Capacity - 1 values");

public:
    // Writer: false (and nothing stored) when the ring is full.
    bool push (const T& value) noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) % Capacity;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        entries[(std::size_t) w] = value;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    // Reader: the oldest value, or nothing when the ring is empty.
    std::optional<T> pop() noexcept
    {
        const int r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return std::nullopt;
        T value = entries[(std::size_t) r];
        readIndex.store ((r + 1) % Capacity, std::memory_order_release);
        return value;
    }

    // Writer: how many pushes would succeed now (the reader can only make it more).
    int freeSpace() const noexcept
    {
        const int used = (writeIndex.load (std::memory_order_relaxed)
                          - readIndex.load (std::memory_order_acquire) + Capacity)
                         % Capacity;
        return Capacity - 1 - used;
    }

private:
    T entries[(std::size_t) Capacity] {};
    std::atomic<int> writeIndex { 0 }, readIndex { 0 };
};
