/*
 * Supplies the default LayoutMetrics, value-initialised; a subclass may return others.
 */
#include "editor/Look.h"

namespace trelm
{

Look::~Look() = default;

LayoutMetrics Look::getLayoutMetrics() const
{
    return {};
}

}  // namespace trelm
