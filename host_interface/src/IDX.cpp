#include "norvel/IDX.h"

#include <utility>
#include <vector>

namespace Norvel {

namespace {

// A stack that lives on the machine stack while it is small, so that the
// common shallow comparison or release never allocates.
template <typename T, std::size_t N>
class SmallStack {
public:
    void Push(T value) {
        // Once the overflow is in use every newer entry goes there too, so
        // that the two parts together stay last-in, first-out.
        if (overflow_.empty() && size_ < N) {
            inline_[size_++] = std::move(value);
        } else {
            overflow_.push_back(std::move(value));
        }
    }
    bool Pop(T& out) {
        if (!overflow_.empty()) {
            out = std::move(overflow_.back());
            overflow_.pop_back();
            return true;
        }
        if (size_ == 0) return false;
        out = std::move(inline_[--size_]);
        return true;
    }

private:
    T inline_[N]{};
    std::size_t size_ = 0;
    std::vector<T> overflow_;
};

}  // namespace

IDX::IDX(ULong type, ULong index) noexcept : type_(type), index_(index) {}

IDX::IDX(ULong type, ULong index, const IDX& parent) : type_(type), index_(index) {
    ReplaceLinks(&parent, nullptr, nullptr);
}

IDX::IDX(ULong type, const IDX& toLayer, const IDX& fromLayer) : type_(type) {
    ReplaceLinks(nullptr, &toLayer, &fromLayer);
}

IDX::IDX(ULong type, const IDX& toLayer, ULong toNode, const IDX& fromLayer, ULong fromNode)
    : type_(type), toNode_(toNode), fromNode_(fromNode) {
    ReplaceLinks(nullptr, &toLayer, &fromLayer);
}

const IDX& IDX::None() noexcept {
    static const IDX none;
    return none;
}

bool IDX::IsNone() const noexcept {
    return type_ == 0 && index_ == 0 && toNode_ == 0 && fromNode_ == 0 && !links_;
}

void IDX::ReplaceLinks(const IDX* parent, const IDX* toLayer, const IDX* fromLayer) {
    // Copy the new parts before touching links_: an argument may be a part of
    // this very index (x.SetParentIndex(x) makes x its own parent's copy).
    IDX p = parent ? *parent : GetParentIndex();
    IDX t = toLayer ? *toLayer : GetToLayerIndex();
    IDX f = fromLayer ? *fromLayer : GetFromLayerIndex();
    if (p.IsNone() && t.IsNone() && f.IsNone()) {
        links_.reset();
        return;
    }
    links_ = std::make_shared<const Links>(Links{std::move(p), std::move(t), std::move(f)});
}

void IDX::SetParentIndex(const IDX& parent) { ReplaceLinks(&parent, nullptr, nullptr); }
void IDX::SetToLayerIndex(const IDX& toLayer) { ReplaceLinks(nullptr, &toLayer, nullptr); }
void IDX::SetFromLayerIndex(const IDX& fromLayer) { ReplaceLinks(nullptr, nullptr, &fromLayer); }

void IDX::IncrementToLayerIndex(ULong n) {
    IDX t = GetToLayerIndex();
    t.IncrementIndex(n);
    ReplaceLinks(nullptr, &t, nullptr);
}

void IDX::IncrementFromLayerIndex(ULong n) {
    IDX f = GetFromLayerIndex();
    f.IncrementIndex(n);
    ReplaceLinks(nullptr, nullptr, &f);
}

void IDX::ReleaseLinks() noexcept {
    // Only uniquely owned blocks are dismantled; their parts are moved out
    // before the block dies, so no destructor recurses more than one level.
    using Block = std::shared_ptr<const Links>;
    bool deep = false;
    for (const IDX* part : {&links_->parent, &links_->toLayer, &links_->fromLayer}) {
        if (part->links_ && part->links_.use_count() == 1) deep = true;
    }
    if (!deep) {
        links_.reset();
        return;
    }
    SmallStack<Block, 16> pending;
    pending.Push(std::move(links_));
    Block cur;
    while (pending.Pop(cur)) {
        if (cur.use_count() == 1) {
            // The block was created non-const; we are its only owner.
            Links& block = const_cast<Links&>(*cur);
            for (IDX* part : {&block.parent, &block.toLayer, &block.fromLayer}) {
                if (part->links_ && part->links_.use_count() == 1) pending.Push(std::move(part->links_));
            }
        }
        cur.reset();
    }
}

int IDX::Compare(const IDX& a, const IDX& b) {
    // An index and its copies: equal without a walk.
    if (a.SameParts(b)) return 0;
    SmallStack<std::pair<const IDX*, const IDX*>, 32> pending;
    pending.Push({&a, &b});
    std::pair<const IDX*, const IDX*> cur;
    while (pending.Pop(cur)) {
        const IDX& x = *cur.first;
        const IDX& y = *cur.second;
        if (x.type_ != y.type_) return x.type_ < y.type_ ? -1 : 1;
        if (x.index_ != y.index_) return x.index_ < y.index_ ? -1 : 1;
        if (x.toNode_ != y.toNode_) return x.toNode_ < y.toNode_ ? -1 : 1;
        if (x.fromNode_ != y.fromNode_) return x.fromNode_ < y.fromNode_ ? -1 : 1;
        if (x.links_ == y.links_) continue;  // shared parts are equal parts
        // Pushed in reverse so that the parent is compared first; pairs of two
        // None parts are equal and need no visit.
        const IDX* xs[3] = {&x.GetFromLayerIndex(), &x.GetToLayerIndex(), &x.GetParentIndex()};
        const IDX* ys[3] = {&y.GetFromLayerIndex(), &y.GetToLayerIndex(), &y.GetParentIndex()};
        for (int i = 0; i < 3; ++i) {
            if (xs[i]->IsNone() && ys[i]->IsNone()) continue;
            pending.Push({xs[i], ys[i]});
        }
    }
    return 0;
}

bool operator<(const IDX& a, const IDX& b) { return IDX::Compare(a, b) < 0; }

}  // namespace Norvel
