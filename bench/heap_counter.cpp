/*
 * Counts the bytes of every block that the global operator new forms below hand out and the delete
 * forms release, and keeps the highest total reached. Each allocation passes through counted,
 * which adds the block's usable size to g_heap and raises g_peak. Usable size can exceed the size
 * asked for. counted_free subtracts that same usable size before freeing, so the running total
 * stays in step with what is live. reset_peak sets the peak to the current total, so that
 * peak_bytes afterwards reports the most held since that call.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_counter {

namespace {

std::atomic<std::int64_t> g_heap{0};
std::atomic<std::int64_t> g_peak{0};

/// Counts the block `p` (null: nothing) and returns it.
void* counted(void* p) {
  if (p == nullptr) return nullptr;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t now = g_heap.fetch_add(size) + size;
  std::int64_t peak = g_peak.load();
  // compare_exchange_weak reloads peak on failure, which may be spurious. The loop ends once our
  // total is stored or another thread has stored a peak at least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

}  // namespace

void* counted_alloc_aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size == 0 ? 1 : size + align - 1) / align * align;
  return counted(std::aligned_alloc(align, rounded));
}

// A zero-byte request asks malloc for 1 byte, so operator new gets a real block instead of a
// possible null, which it would turn into bad_alloc.
void* counted_alloc(std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }

void counted_free(void* p) {
  if (p == nullptr) return;
  g_heap.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);  // NOLINT(cppcoreguidelines-no-malloc): this is the allocator
}

std::int64_t heap_bytes() { return g_heap.load(); }
std::int64_t peak_bytes() { return g_peak.load(); }
void reset_peak() { g_peak.store(g_heap.load()); }

}  // namespace heap_counter

using heap_counter::counted_alloc;
using heap_counter::counted_alloc_aligned;
using heap_counter::counted_free;

// Every form of the global operator new, each with its delete. Aligned and plain blocks both
// come from the malloc family, so any delete frees either.
void* operator new(std::size_t size) {
  // The throwing forms turn a null block into bad_alloc, while the nothrow forms pass null back to
  // the caller.
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = counted_alloc_aligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = counted_alloc_aligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted_alloc_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted_alloc_aligned(size, alignment);
}

void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  counted_free(p);
}
