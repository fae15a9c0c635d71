#ifndef NORVEL_IDX_H
#define NORVEL_IDX_H

#include <memory>

#include "norvel/NorvelCoreExport.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// Names one object of a network: a type code, an index, the index of the
// containing object and, for tracts and connections, the to-layer and
// from-layer indices and the to-node and from-node numbers (to side first).
//
// The three IDX-valued parts live in one immutable, shared block, so copying
// an IDX costs one reference count and a setter copies only the block it
// replaces. Comparison and destruction walk the parts iteratively: an index
// whose parent chain is a hundred thousand levels deep is handled like any
// other.
class NORVEL_CORE_API IDX {
public:
    IDX() noexcept = default;
    IDX(ULong type, ULong index) noexcept;
    IDX(ULong type, ULong index, const IDX& parent);
    IDX(ULong type, const IDX& toLayer, const IDX& fromLayer);
    IDX(ULong type, const IDX& toLayer, ULong toNode, const IDX& fromLayer, ULong fromNode);

    IDX(const IDX&) noexcept = default;
    IDX(IDX&&) noexcept = default;
    IDX& operator=(const IDX&) noexcept = default;
    IDX& operator=(IDX&&) noexcept = default;
    // Inline: most indices die with their block shared or without one.
    ~IDX() {
        if (links_ && links_.use_count() == 1) ReleaseLinks();
    }

    ULong GetType() const noexcept { return type_; }
    ULong GetIndex() const noexcept { return index_; }
    ULong GetToNodeIndex() const noexcept { return toNode_; }
    ULong GetFromNodeIndex() const noexcept { return fromNode_; }
    const IDX& GetParentIndex() const noexcept;
    const IDX& GetToLayerIndex() const noexcept;
    const IDX& GetFromLayerIndex() const noexcept;

    void SetType(ULong type) noexcept { type_ = type; }
    void SetIndex(ULong index) noexcept { index_ = index; }
    void SetToNodeIndex(ULong node) noexcept { toNode_ = node; }
    void SetFromNodeIndex(ULong node) noexcept { fromNode_ = node; }
    void SetParentIndex(const IDX& parent);
    void SetToLayerIndex(const IDX& toLayer);
    void SetFromLayerIndex(const IDX& fromLayer);

    // Counters wrap modulo 2^32, as unsigned arithmetic does.
    void IncrementIndex(ULong n = 1) noexcept { index_ += n; }
    void IncrementToNodeIndex(ULong n = 1) noexcept { toNode_ += n; }
    void IncrementFromNodeIndex(ULong n = 1) noexcept { fromNode_ += n; }
    void IncrementToLayerIndex(ULong n = 1);
    void IncrementFromLayerIndex(ULong n = 1);

    // True for the default-constructed (None) index.
    bool IsNone() const noexcept;

    // Whole-index comparison: every part, the parent chain included. The
    // order is lexicographic over (type, index, to-node, from-node, parent,
    // to-layer, from-layer) and therefore a strict weak order.
    // An index and its copies compare equal at once, without a call.
    friend bool operator==(const IDX& a, const IDX& b) { return a.SameParts(b) || Compare(a, b) == 0; }
    friend bool operator!=(const IDX& a, const IDX& b) { return !(a == b); }
    friend NORVEL_CORE_API bool operator<(const IDX& a, const IDX& b);

private:
    struct Links;
    static const IDX& None() noexcept;
    static int Compare(const IDX& a, const IDX& b);
    bool SameParts(const IDX& o) const noexcept {
        return type_ == o.type_ && index_ == o.index_ && toNode_ == o.toNode_ && fromNode_ == o.fromNode_ &&
               links_ == o.links_;
    }
    void ReleaseLinks() noexcept;
    void ReplaceLinks(const IDX* parent, const IDX* toLayer, const IDX* fromLayer);

    ULong type_ = 0;
    ULong index_ = 0;
    ULong toNode_ = 0;
    ULong fromNode_ = 0;
    std::shared_ptr<const Links> links_;
};

struct IDX::Links {
    IDX parent;
    IDX toLayer;
    IDX fromLayer;
};

inline const IDX& IDX::GetParentIndex() const noexcept { return links_ ? links_->parent : None(); }
inline const IDX& IDX::GetToLayerIndex() const noexcept { return links_ ? links_->toLayer : None(); }
inline const IDX& IDX::GetFromLayerIndex() const noexcept { return links_ ? links_->fromLayer : None(); }

}  // namespace Norvel

#endif
