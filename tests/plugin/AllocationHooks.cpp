/*
 * Replaces the global new and delete so that the counters below see the program's C++ allocations.
 * The forms of new go through Allocate() and the forms of delete through Free(), and both report
 * the block to Held(). The classes in alloc own no counters: they note a starting value or set the
 * failure switch, and read the shared globals later.
 */
#include "AllocationHooks.h"

#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#define ALLOCATION_HOOKS_COUNT_BYTES 1
#endif

namespace {

std::size_t allocations = 0;
std::size_t held = 0;
std::size_t peak = 0;

void Held(void* p, bool allocated) noexcept {
#if defined(ALLOCATION_HOOKS_COUNT_BYTES)
    // The usable size can exceed the size asked for. It is asked again on release, so the same
    // amount is taken off, and Free() must call this while the block is still live.
    const std::size_t size = malloc_usable_size(p);
    if (allocated) {
        held += size;
        if (held > peak) peak = held;
    } else {
        held -= size;
    }
#else
    (void)p;
    (void)allocated;
#endif
}

void Free(void* p) noexcept {
    if (p == nullptr) return;
    Held(p, false);
    std::free(p);
}
bool failing = false;
std::size_t failFrom = 0;
bool refused = false;

void* Allocate(std::size_t size) {
    if (failing) {
        // With failFrom 2, two allocations pass and count it down to 0. It then stays at 0, so the
        // third and later ones throw, uncounted.
        if (failFrom == 0) {
            refused = true;
            throw std::bad_alloc();
        }
        --failFrom;
    }
    ++allocations;
    // malloc(0) may return null, which would look like a failure here.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    Held(p, true);
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace alloc {

Count::Count() : start_(allocations) {}
Count::~Count() = default;
std::size_t Count::Allocations() const { return allocations - start_; }

FailFrom::FailFrom(std::size_t n) {
    failing = true;
    failFrom = n;
    refused = false;
}
FailFrom::~FailFrom() { failing = false; }
bool FailFrom::Refused() const { return refused; }

// If 100 bytes are held now and the total climbs to 160 before dropping to 120, Bytes() gives 60.
Peak::Peak() : start_(held) { peak = held; }
Peak::~Peak() = default;
std::size_t Peak::Bytes() const { return peak - start_; }
bool Peak::Counted() {
#if defined(ALLOCATION_HOOKS_COUNT_BYTES)
    return true;
#else
    return false;
#endif
}

}  // namespace alloc
