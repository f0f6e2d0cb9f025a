#include "engine/HistoryMemory.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tap
{
namespace
{
constexpr std::size_t cacheLine = 64;
constexpr std::size_t largePage = std::size_t { 2 } << 20;

std::size_t roundUp (std::size_t value, std::size_t multiple) noexcept
{
    return (value + multiple - 1) / multiple * multiple;
}
}  // namespace

HistoryMemory::~HistoryMemory()
{
    release();
}

bool HistoryMemory::allocate (std::size_t count)
{
    release();

    if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof (float) - largePage)
        return false;

    // Memory of a large page or more is aligned to large pages and offered to the system for
    // them; less is aligned to a cache line.
    const auto bytes = count * sizeof (float);
    const auto alignment = bytes >= largePage ? largePage : cacheLine;
    const auto allocated = roundUp (bytes, alignment);

    auto* memory = std::aligned_alloc (alignment, allocated);

    if (memory == nullptr)
        return false;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (alignment == largePage)
        madvise (memory, allocated, MADV_HUGEPAGE);  // a hint: without large pages all still works
#endif

    floats = static_cast<float*> (memory);
    numFloats = count;
    return true;
}

int HistoryMemory::stride (int length) noexcept
{
    constexpr int perLine = static_cast<int> (cacheLine / sizeof (float));
    return length <= std::numeric_limits<int>::max() - perLine ? (length + perLine - 1) / perLine * perLine : length;
}

void HistoryMemory::release() noexcept
{
    std::free (floats);
    floats = nullptr;
    numFloats = 0;
}

}  // namespace tap
