/*
 * Keeps owned parameter descriptors in lists found by type row and then subtype. A row must first
 * be given its lists by SetParameterInfoSize; AddParameter then looks up the list through
 * GetParameterInfo and Type2Index and appends to it. Copying clones every descriptor, and the
 * destructor deletes them. The virtual parameter and method calls refuse every request at this
 * level.
 */
#include "norvel/ParameterInterface.h"

#include <new>
#include <utility>

namespace Norvel {

ParameterInterface::ParameterInterface() : registry_(kTypeRows) {}

ParameterInterface::ParameterInterface(const ParameterInterface& other)
    : activeObject_(other.activeObject_), retVal_(other.retVal_) {
    CopyLists(other.registry_, registry_);
}

ParameterInterface& ParameterInterface::operator=(const ParameterInterface& other) {
    if (this == &other) return *this;
    std::vector<std::vector<ParList>> lists;
    // The clones are complete before the old lists are freed, so a failure here leaves this object
    // unchanged.
    CopyLists(other.registry_, lists);
    FreeLists(registry_);
    registry_ = std::move(lists);
    activeObject_ = other.activeObject_;
    retVal_ = other.retVal_;
    return *this;
}

ParameterInterface::~ParameterInterface() { FreeLists(registry_); }

void ParameterInterface::CopyLists(const std::vector<std::vector<ParList>>& from,
                                   std::vector<std::vector<ParList>>& to) {
    // Builds into a local, so `to` is untouched on failure and the catch block can free the clones
    // made so far. `to` must own no descriptors on entry, as they would be overwritten without
    // being deleted.
    std::vector<std::vector<ParList>> result(from.size());
    try {
        for (std::size_t r = 0; r < from.size(); ++r) {
            result[r].resize(from[r].size());
            for (std::size_t s = 0; s < from[r].size(); ++s) {
                // With the space reserved, push_back cannot throw and lose a clone that was just
                // allocated.
                result[r][s].reserve(from[r][s].size());
                for (const ParInfo* p : from[r][s]) result[r][s].push_back(new ParInfo(*p));
            }
        }
    } catch (...) {
        FreeLists(result);
        throw;
    }
    to = std::move(result);
}

void ParameterInterface::FreeLists(std::vector<std::vector<ParList>>& lists) noexcept {
    for (auto& row : lists) {
        for (auto& list : row) {
            for (ParInfo* p : list) delete p;
            list.clear();
        }
    }
}

bool ParameterInterface::SetParameter(ULong, IDX, ParInfo*) { return false; }
ParInfo* ParameterInterface::GetParameter(ULong, IDX) { return nullptr; }
bool ParameterInterface::CanExecuteMethod(ULong, const IDX&) { return false; }
bool ParameterInterface::ExecuteMethod(ULong, const IDX&) { return false; }

ULong ParameterInterface::Type2Index(ULong type) noexcept {
    // Zero needs its own case: it would pass the single-bit test below and end up in row 1.
    if (type == 0) return 0;
    // A single-bit code shares no bit with itself minus one; 6 & 5 is 4, so 6 is refused. Code 4
    // is shifted twice, which takes the row from 1 to 3.
    if ((type & (type - 1)) != 0 || type > 128) return kTypeRows;
    ULong row = 1;
    while (type > 1) {
        type >>= 1;
        ++row;
    }
    return row;
}

bool ParameterInterface::AddParameter(ULong type, ParInfo* descriptor, ULong subtype) {
    ParList* list = GetParameterInfo(type, subtype);
    // Ownership passes on every call, so the caller must not use or delete the descriptor after a
    // false result.
    if (list == nullptr || descriptor == nullptr) {
        delete descriptor;
        return false;
    }
    try {
        list->push_back(descriptor);
    } catch (const std::bad_alloc&) {
        delete descriptor;
        return false;
    }
    return true;
}

ParameterInterface::ParList* ParameterInterface::GetParameterInfo(ULong type, ULong subtype) noexcept {
    ULong row = Type2Index(type);
    // An unknown code arrives as kTypeRows and fails this bound, since the registry has just that
    // many rows.
    if (row >= registry_.size() || subtype >= registry_[row].size()) return nullptr;
    return &registry_[row][subtype];
}

const ParameterInterface::ParList* ParameterInterface::GetParameterInfo(ULong type, ULong subtype) const noexcept {
    ULong row = Type2Index(type);
    if (row >= registry_.size() || subtype >= registry_[row].size()) return nullptr;
    return &registry_[row][subtype];
}

ULong ParameterInterface::GetParameterInfoSize(ULong row) const noexcept {
    return row < registry_.size() ? static_cast<ULong>(registry_[row].size()) : 0;
}

bool ParameterInterface::SetParameterInfoSize(ULong row, ULong count) noexcept {
    if (row >= registry_.size() || count > kMaxSubtypes) return false;
    auto& lists = registry_[row];
    try {
        // Resizing can move or drop lists, so pointers obtained earlier from GetParameterInfo for
        // this row must be fetched again.
        if (count > lists.size()) {
            lists.resize(count);
        } else {
            // The lists hold plain pointers, so dropped ones are emptied by hand: going from 5 to
            // 2 deletes the descriptors of subtypes 2 to 4.
            for (std::size_t s = count; s < lists.size(); ++s) {
                for (ParInfo* p : lists[s]) delete p;
            }
            lists.resize(count);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace Norvel
