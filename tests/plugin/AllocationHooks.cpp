/*
 * Sends every replaced form of operator new through one function that counts allocations and can
 * refuse them. Count and FailFrom only read or set the shared globals it uses, so a second
 * FailFrom overwrites the countdown of the first. The deletes use std::free because the memory
 * comes from std::malloc.
 */
#include "AllocationHooks.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t allocations = 0;
bool failing = false;
std::size_t failFrom = 0;
bool refused = false;

void* Allocate(std::size_t size) {
    if (failing) {
        // With n = 2, two allocations pass and bring the countdown to 0; it stays there, so the
        // third and later ones are refused.
        if (failFrom == 0) {
            refused = true;
            throw std::bad_alloc();
        }
        --failFrom;
    }
    ++allocations;
    // malloc(0) may return null, which would look like a failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program.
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

}  // namespace alloc
