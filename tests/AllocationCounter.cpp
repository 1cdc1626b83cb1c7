/*
 * Counts heap and lock traffic by defining malloc, calloc, realloc, free, the aligned allocators
 * and pthread_mutex_lock in the program itself. Each forwards to glibc's internal __libc_
 * functions or, for the lock, to the next definition dlsym finds. The global new and delete
 * operators route through these malloc and free, so each C++ allocation is counted once. The
 * counters and the switch are thread_local, so only the thread that called startCounting is
 * counted.
 */
#include "tests/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ORVANTEL_COUNT_ALLOCATIONS 0
#else
 #define ORVANTEL_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local bool counting = false;
thread_local test::allocations::Counts counts;
}

namespace test::allocations
{
bool available() { return ORVANTEL_COUNT_ALLOCATIONS != 0; }

void startCounting()
{
    // Reset before the switch goes on, so the counts cover only what follows.
    counts = {};
    counting = true;
}

Counts stopCounting()
{
    counting = false;
    return counts;
}
}

#if ORVANTEL_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    if (counting)
        ++counts.allocations;
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    if (counting)
        ++counts.allocations;
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    if (counting)
        ++counts.allocations;
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // free of a null pointer does nothing, so it is not counted.
    if (counting && p != nullptr)
        ++counts.frees;
    __libc_free (p);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    if (counting)
        ++counts.allocations;
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    if (counting)
        ++counts.allocations;
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Looked up once, on the first call, through the function-local static.
    static Lock real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    if (counting)
        ++counts.locks;
    return real (mutex);
}
}

void* operator new (std::size_t size)
{
    // A zero-byte request is made a one-byte one, so malloc never gets 0; a null result throws.
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    // Rounds the size up to a multiple of the alignment: size 10 with alignment 16 asks for (10 +
    // 15) & ~15 = 16.
    if (void* p = aligned_alloc ((size_t) alignment, (size + (size_t) alignment - 1) & ~((size_t) alignment - 1)))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
#endif
