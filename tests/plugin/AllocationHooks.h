#ifndef TESTS_PLUGIN_ALLOCATIONHOOKS_H
#define TESTS_PLUGIN_ALLOCATIONHOOKS_H

// The test program replaces the global operator new, so that a test can
// count the allocations of a call, or make the n-th one fail.

#include <cstddef>

namespace alloc {

// Counts the allocations made while it lives.
class Count {
public:
    Count();
    ~Count();
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
    std::size_t Allocations() const;

private:
    std::size_t start_;
};

// While it lives, allocation number `n` (from 0) and every later one fail
// with std::bad_alloc.
class FailFrom {
public:
    explicit FailFrom(std::size_t n);
    ~FailFrom();
    FailFrom(const FailFrom&) = delete;
    FailFrom& operator=(const FailFrom&) = delete;
    // Whether any allocation was refused.
    bool Refused() const;
};

// The most bytes held at one time while it lives, beyond those held when it
// began, as the allocator gives them (each block's usable size). Counted
// where the C library tells a block's size (glibc); elsewhere Counted() is
// false.
class Peak {
public:
    Peak();
    ~Peak();
    Peak(const Peak&) = delete;
    Peak& operator=(const Peak&) = delete;
    std::size_t Bytes() const;
    static bool Counted();

private:
    std::size_t start_;
};

}  // namespace alloc

#endif
