#include "editor/EmbeddedResourceLookup.h"

namespace EmbeddedResources
{

const char* findResourceByName (const char* name, int& size)
{
    if (name == nullptr)
    {
        size = 0;
        return nullptr;
    }

    // Compares hashes of the names only.
    return getNamedResource (name, size);
}

const char* findResourceOriginalFileName (const char* name)
{
    // The generated lookup compares with strcmp, which must never see a null name.
    if (name == nullptr)
        return nullptr;

    return getNamedResourceOriginalFilename (name);
}

}  // namespace EmbeddedResources
