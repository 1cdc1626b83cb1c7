#pragma once

// Counts the allocations, frees and mutex locks made on one thread while counting is on.
// The test program replaces the global operator new/delete, malloc and friends and
// pthread_mutex_lock; every library loaded into it (a plug-in under test included) uses them.
// Under AddressSanitizer or ThreadSanitizer, which own those functions, nothing is counted.
namespace test::allocations
{
struct Counts
{
    long allocations = 0, frees = 0, locks = 0;
    long total() const { return allocations + frees + locks; }
};

bool available();
void startCounting();
Counts stopCounting();
}
