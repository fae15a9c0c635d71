#ifndef NORVEL_HOST_VALUES_H
#define NORVEL_HOST_VALUES_H

#include <cstddef>
#include <vector>

namespace NorvelHost {

// A run of values that someone else holds: one pattern's inputs or targets,
// inside a pattern set or a vector. Plain data; it never owns what it names.
struct Values {
    const double* data = nullptr;
    std::size_t size = 0;

    Values() = default;
    Values(const double* values, std::size_t count) : data(values), size(count) {}
    // A view of the vector as it is now; valid until the vector changes.
    Values(const std::vector<double>& values) : data(values.data()), size(values.size()) {}

    const double* begin() const { return data; }
    const double* end() const { return data + size; }
    double operator[](std::size_t k) const { return data[k]; }
    bool empty() const { return size == 0; }
    std::vector<double> ToVector() const { return std::vector<double>(begin(), end()); }
};

}  // namespace NorvelHost

#endif
