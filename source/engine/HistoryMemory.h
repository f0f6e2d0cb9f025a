#pragma once

#include <cstddef>

namespace tap
{

/** One block of memory for all of a processor's delay histories. Each block the engine
    reads some hundreds of short runs that lie far apart in these histories; in one block of
    memory that the system may map with large pages, those reads need far fewer page-table walks
    than in many small allocations. Allocates: never use it while blocks are processed. */
class HistoryMemory
{
public:
    HistoryMemory() = default;
    ~HistoryMemory();

    HistoryMemory (const HistoryMemory&) = delete;
    HistoryMemory& operator= (const HistoryMemory&) = delete;

    /** Frees what it held and holds numFloats floats instead (not cleared: the histories clear
        what they use), starting at a cache line. Returns false, holding nothing, when numFloats
        is 0 or the memory is not to be had. */
    bool allocate (std::size_t numFloats);

    float* data() const noexcept { return floats; }
    std::size_t size() const noexcept { return numFloats; }

    /** A channel's length rounded up to whole cache lines, so that every channel starts at one. */
    static int stride (int length) noexcept;

private:
    void release() noexcept;

    float* floats = nullptr;
    std::size_t numFloats = 0;
};

}  // namespace tap
