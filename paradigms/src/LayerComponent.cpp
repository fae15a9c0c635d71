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

void LayerComponent::AddPattern(void* p) {
    // A null pointer names no pattern set; it is dropped like one handed to
    // an unbound component.
    if (paradigm == nullptr || p == nullptr) return;
    if (p != &pattern) {
        try {
            PatternSet copy(*static_cast<const PatternSet*>(p));
            pattern.swap(copy);
        } catch (...) {
            return;  // out of memory: the component and the layer stay as they were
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
