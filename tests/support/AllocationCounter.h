#pragma once

#include <cstddef>

namespace quillop::test
{

/** Counts the heap allocations that the current thread makes while it lives. The test
    executables that link this replace the global operator new, so every allocation through
    new (and thus through std::vector, juce::String, ...) is seen. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t allocations() const noexcept;

private:
    std::size_t start;
    bool wasArmed;
};

}  // namespace quillop::test
