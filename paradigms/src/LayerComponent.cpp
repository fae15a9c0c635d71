#include "norvel/LayerComponent.h"

#include <utility>

namespace Norvel {

LayerComponent::LayerComponent() : Component(), pattern(), layerIndex(), paradigm(nullptr) {}

LayerComponent::LayerComponent(const LayerComponent& other) = default;

LayerComponent& LayerComponent::operator=(const LayerComponent& other) = default;

LayerComponent::~LayerComponent() = default;

Long LayerComponent::Size() { return 1; }

void* LayerComponent::GetPattern() {
    if (paradigm != nullptr) paradigm->GetPattern(layerIndex, pattern);
    return &pattern;
}

namespace {

// Copies `from` into `to` when every row of `to` has room for its new
// values, and then allocates nothing; false, with `to` untouched, otherwise.
bool CopyIntoRoom(const PatternSet& from, PatternSet& to) noexcept {
    if (from.size() != to.size()) return false;
    for (std::size_t r = 0; r < from.size(); ++r) {
        if (to[r].capacity() < from[r].size()) return false;
    }
    for (std::size_t r = 0; r < from.size(); ++r) to[r].assign(from[r].begin(), from[r].end());
    return true;
}

}  // namespace

void LayerComponent::AddPattern(void* p) {
    // A null pointer names no pattern set; it is dropped like one handed to
    // an unbound component.
    if (paradigm == nullptr || p == nullptr) return;
    if (p != &pattern) {
        // A host hands over one pattern after another of the same shape: the
        // last one's rows take the next one's values.
        const PatternSet& from = *static_cast<const PatternSet*>(p);
        if (!CopyIntoRoom(from, pattern)) {
            try {
                PatternSet copy(from);
                pattern.swap(copy);
            } catch (...) {
                return;  // out of memory: the component and the layer stay as they were
            }
        }
    }
    paradigm->SetPattern(layerIndex, pattern);
}

void LayerComponent::RemovePattern(Long) {}

ULong LayerComponent::Next() { return Component::Next(); }

bool LayerComponent::IsAtEnd() { return false; }

void LayerComponent::SetLayerIDX(IDX layer) { layerIndex = std::move(layer); }

IDX LayerComponent::GetLayerIDX() { return layerIndex; }

void LayerComponent::SetParadigm(Paradigm* p) { paradigm = p; }

Paradigm* LayerComponent::GetParadigm() { return paradigm; }

}  // namespace Norvel
