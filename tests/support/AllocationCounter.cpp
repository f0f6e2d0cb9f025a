#include "AllocationCounter.h"

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLOP_SANITIZER_ALLOCATOR 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLOP_SANITIZER_ALLOCATOR 1
#endif

#if QUILLOP_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

// Every allocation is counted where it reaches the C allocator, so that operator new (which takes
// its memory from malloc and aligned_alloc) and JUCE's containers and audio buffers (malloc,
// calloc and realloc) are all seen. Without the sanitizers the C allocation functions are replaced
// by ones that count and hand on to glibc's own; under a sanitizer that owns them, its allocation
// hook counts.
namespace
{
thread_local bool armed = false;
thread_local std::size_t allocationCount = 0;

void count() noexcept
{
    if (armed)
        ++allocationCount;
}

#if QUILLOP_SANITIZER_ALLOCATOR
void onAllocation (const volatile void*, std::size_t) noexcept
{
    count();
}

void onRelease (const volatile void*) noexcept {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
#endif
}  // namespace

#if ! QUILLOP_SANITIZER_ALLOCATOR
extern "C"
{
void* __libc_malloc (std::size_t size);
void* __libc_calloc (std::size_t count, std::size_t size);
void* __libc_realloc (void* pointer, std::size_t size);
void* __libc_memalign (std::size_t alignment, std::size_t size);
void __libc_free (void* pointer);

void* malloc (std::size_t size)
{
    count();
    return __libc_malloc (size);
}

void* calloc (std::size_t count_, std::size_t size)
{
    count();
    return __libc_calloc (count_, size);
}

void* realloc (void* pointer, std::size_t size)
{
    count();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** pointer, std::size_t alignment, std::size_t size)
{
    count();
    *pointer = __libc_memalign (alignment, size);
    return *pointer != nullptr || size == 0 ? 0 : 12;  // ENOMEM
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}
#endif

namespace quillop::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : start (allocationCount)
    , wasArmed (armed)
{
    armed = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    armed = wasArmed;
}

std::size_t ScopedAllocationCounter::allocations() const noexcept
{
    return allocationCount - start;
}
}  // namespace quillop::test
