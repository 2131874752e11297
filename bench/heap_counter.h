// Heap accounting for the benchmarks that report memory: heap_counter.cpp replaces every form of
// the global operator new and delete (plain and array, sized, nothrow, aligned), each new with
// the delete that frees what it returns, and counts the bytes they hold. The replacements live
// in a file of their own so that no allocation is compiled beside their definitions (inlined
// there, a container's operator new and the free of the replaced delete would look mismatched).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace heap_counter {

/// Allocates `size` bytes (at least 1) with malloc and counts them; null when out of memory.
/// For libraries that take allocation functions (pugixml); free with counted_free.
void* counted_alloc(std::size_t size);
/// Like counted_alloc, aligned to `alignment` (a power of two); for the aligned operator new.
void* counted_alloc_aligned(std::size_t size, std::align_val_t alignment);
/// Frees what counted_alloc (or a replaced operator new) returned, and uncounts it; null is
/// nothing.
void counted_free(void* p);

/// The bytes the heap holds now through the counted functions.
std::int64_t heap_bytes();
/// The most bytes held since the last reset_peak().
std::int64_t peak_bytes();
/// Starts a new peak from the bytes held now.
void reset_peak();

}  // namespace heap_counter
