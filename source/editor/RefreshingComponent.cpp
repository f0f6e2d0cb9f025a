/*
 * Clears a pending refresh request by resetting the atomic flag.
 */
#include "editor/RefreshingComponent.h"

namespace trelm
{

RefreshingComponent::~RefreshingComponent() = default;

void RefreshingComponent::clearRefreshRequest()
{
    refreshPending.exchange (false);
}

}  // namespace trelm
