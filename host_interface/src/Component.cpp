/*
 * Gives neutral base behaviour for a pattern source that holds nothing and ignores what is added,
 * while Next, Load and IsAtEnd work through the virtual Size, GetPattern and AddPattern and so
 * follow an override.
 */
#include "norvel/Component.h"

namespace Norvel {

Component::Component() = default;
Component::Component(const Component& other) = default;
Component& Component::operator=(const Component& other) = default;
Component::~Component() = default;

bool Component::CanAddDestination(IDX& object) {
    return object.GetType() == kTypeLayer || object.GetType() == kTypeComponent;
}

bool Component::CanAddSource(IDX& object) {
    return object.GetType() == kTypeLayer || object.GetType() == kTypeComponent;
}

Long Component::Size() { return 0; }
void* Component::GetPattern() { return nullptr; }
void Component::AddPattern(void*) {}
void Component::RemovePattern(Long) {}

ULong Component::Next() {
    // From position 0 with Size() 3, successive calls return 1, 2, 0; a size of zero or less pins
    // the position to 0.
    const Long size = Size();
    ++position_;
    if (size <= 0 || position_ >= static_cast<ULong>(size)) position_ = 0;
    return position_;
}

void Component::Load(Component* source) {
    if (source == nullptr || source == this) return;
    void* pattern = source->GetPattern();
    if (pattern != nullptr) AddPattern(pattern);
}

bool Component::IsAtEnd() {
    const Long size = Size();
    return size <= 0 || position_ >= static_cast<ULong>(size);
}

}  // namespace Norvel
