#pragma once

#include <cstddef>

namespace quillop::test
{

/** Counts the heap allocations that the current thread makes while it lives: through operator new
    (std::vector, juce::String, ...) and through malloc, calloc and realloc (JUCE's containers and
    audio buffers), which the test executables that link this replace (under AddressSanitizer or
    ThreadSanitizer, their allocation hook counts them). */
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
