#pragma once

#include "editor/BaseComponent.h"

#include <atomic>

namespace trelm
{

/** A component that brings itself up to date with a model through refresh(). */
class RefreshingComponent : public BaseComponent
{
public:
    RefreshingComponent() = default;
    ~RefreshingComponent() override;

    void clearRefreshRequest() override;

    /** Brings the component up to date with its model. */
    virtual void refresh (bool force) = 0;

    std::atomic<bool> refreshPending{ false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefreshingComponent)
};

}  // namespace trelm
