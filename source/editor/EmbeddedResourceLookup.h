#pragma once

// The files built into the plug-in (resources/): each as a named pointer to its bytes, which end
// with one zero byte that the size does not count, and a size constant.
#include "EmbeddedResources.h"

namespace EmbeddedResources
{

/** The bytes of the resource with the name, and their number through size; null and 0 when no
    resource has a name with the same hash, for an empty name and for a null one. */
const char* findResourceByName (const char* name, int& size);

/** The name of the file that the resource was made from; null when no resource has the name. */
const char* findResourceOriginalFileName (const char* name);

}  // namespace EmbeddedResources
