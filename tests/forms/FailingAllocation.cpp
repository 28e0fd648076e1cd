/*
 * Replaces the program's global operator new and delete with malloc and free, so that a countdown
 * held in an atomic can turn one chosen allocation into std::bad_alloc.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// -1 when no failure is planned; else how many allocations are still let through.
std::atomic<long> g_countdown{-1};
std::atomic<bool> g_failed{false};

} // namespace

void* operator new(std::size_t size)
{
    // With a countdown of 2, two calls pass, the third throws and leaves -1, so later ones pass
    // again.
    if (g_countdown.load() >= 0 && g_countdown.fetch_sub(1) == 0) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

FailingAllocation::FailingAllocation(long countdown)
{
    g_failed = false;
    g_countdown = countdown;
}

FailingAllocation::~FailingAllocation()
{
    g_countdown = -1;
}

bool FailingAllocation::Failed() const
{
    return g_failed;
}
