// Large blocks of memory kept for the next array that needs one. The arrays of a query's answer
// and of a view's records run to megabytes; memory that large comes fresh from the system every
// time, and every page of it is then faulted in and zeroed on first touch, which costs more than
// filling it. So can arrays of some tens of kilobytes: the general allocator gives the free top
// of its heap back to the system once it passes a threshold, and the next arrays fault their
// pages in again (an answer of 7,500 places in five columns, read again and again, took 3 ms
// instead of 0.6). A block given back is kept (up to a bound) and handed to the next array of its
// size class, its pages already in place.
#pragma once

#include <cstddef>

namespace tarn_1_18::recycled {

// Blocks of fewer bytes are left to the general allocator.
inline constexpr std::size_t kFromBytes = std::size_t(32) << 10;
// The most bytes kept at once; a block given back beyond that makes room by sending the blocks
// kept longest back to the system.
inline constexpr std::size_t kMostKeptBytes = std::size_t(128) << 20;

// A block of at least `bytes` bytes (at least kFromBytes), aligned for any scalar type. Throws
// std::bad_alloc as operator new does.
void* take(std::size_t bytes);
// Gives back a block that take(bytes) answered, with the same bytes.
void give(void* block, std::size_t bytes) noexcept;
// How many bytes are kept; and gives every kept block back to the system.
std::size_t keptBytes() noexcept;
void releaseAll() noexcept;

} // namespace tarn_1_18::recycled
