#ifndef NORVEL_COMPONENT_H
#define NORVEL_COMPONENT_H

#include "norvel/ComponentsExport.h"
#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParameterInterface.h"

namespace Norvel {

// A host component: a source or destination of patterns, stepped through by
// position. The base class presents no patterns; derived components override
// the pattern operations.
class NORVEL_COMPONENTS_API Component : public ParameterInterface {
public:
    Component();
    Component(const Component& other);
    Component& operator=(const Component& other);
    ~Component() override;

    // Components connect to layers and to other components.
    virtual bool CanAddDestination(IDX& object);
    virtual bool CanAddSource(IDX& object);
    virtual Long Size();
    virtual void* GetPattern();
    virtual void AddPattern(void* pattern);
    virtual void RemovePattern(Long position);
    // Steps to the next pattern, back to 0 after the last; returns the new position.
    virtual ULong Next();
    // Takes over the current pattern of `source` through AddPattern.
    virtual void Load(Component* source);
    virtual bool IsAtEnd();

    ULong GetPosition() const noexcept { return position_; }

private:
    ULong position_ = 0;
};

}  // namespace Norvel

#endif
