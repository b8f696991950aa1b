// Bit search over bitmaps.  One scan serves the set and the clear searches:
// the word holding the start has the bits below it masked (after inverting
// it for a clear search), then the scan steps word by word; the first
// non-zero word gives the bit.  Results are capped at the bitmap's size.
#include "include/kernel/bitmap.h"

namespace orv {

namespace {

inline unsigned long first_set(unsigned long w) { return static_cast<unsigned long>(__builtin_ctzl(w)); }
inline unsigned long last_set(unsigned long w) { return BITS_PER_LONG - 1 - static_cast<unsigned long>(__builtin_clzl(w)); }

inline unsigned long find_next(const unsigned long* addr, unsigned long nbits, unsigned long start,
                               unsigned long invert) {
  if (start >= nbits) return nbits;
  unsigned long tmp = (addr[start / BITS_PER_LONG] ^ invert) & BITMAP_FIRST_WORD_MASK(start);
  start -= start % BITS_PER_LONG;
  while (!tmp) {
    start += BITS_PER_LONG;
    if (start >= nbits) return nbits;
    tmp = addr[start / BITS_PER_LONG] ^ invert;
  }
  const unsigned long found = start + first_set(tmp);
  return found < nbits ? found : nbits;
}

}  // namespace

unsigned long find_next_bit(const unsigned long* addr, unsigned long size, unsigned long offset) {
  return find_next(addr, size, offset, 0UL);
}

unsigned long find_next_zero_bit(const unsigned long* addr, unsigned long size, unsigned long offset) {
  return find_next(addr, size, offset, ~0UL);
}

unsigned long find_next_and_bit(const unsigned long* a, const unsigned long* b, unsigned long size,
                                unsigned long offset) {
  if (offset >= size) return size;
  unsigned long tmp = a[offset / BITS_PER_LONG] & b[offset / BITS_PER_LONG] & BITMAP_FIRST_WORD_MASK(offset);
  offset -= offset % BITS_PER_LONG;
  while (!tmp) {
    offset += BITS_PER_LONG;
    if (offset >= size) return size;
    tmp = a[offset / BITS_PER_LONG] & b[offset / BITS_PER_LONG];
  }
  const unsigned long found = offset + first_set(tmp);
  return found < size ? found : size;
}

unsigned long find_last_bit(const unsigned long* addr, unsigned long size) {
  if (!size) return 0;
  unsigned long mask = BITMAP_LAST_WORD_MASK(size);
  unsigned long idx = (size - 1) / BITS_PER_LONG;
  for (;;) {
    const unsigned long val = addr[idx] & mask;
    if (val) return idx * BITS_PER_LONG + last_set(val);
    if (idx == 0) return size;
    --idx;
    mask = ~0UL;
  }
}

unsigned long find_next_clump8(unsigned long* clump, const unsigned long* addr, unsigned long size,
                               unsigned long offset) {
  offset = find_next_bit(addr, size, offset);
  if (offset == size) return size;
  offset -= offset % 8;
  // A clump never straddles a word: 8 divides the word size.
  *clump = (addr[offset / BITS_PER_LONG] >> (offset % BITS_PER_LONG)) & 0xff;
  return offset;
}

unsigned long bitmap_find_next_zero_area_off(unsigned long* map, unsigned long size, unsigned long start,
                                             unsigned int nr, unsigned long align_mask,
                                             unsigned long align_offset) {
  for (;;) {
    unsigned long index = find_next_zero_bit(map, size, start);
    index = ((index + align_offset + align_mask) & ~align_mask) - align_offset;
    const unsigned long end = index + nr;
    if (end > size) return end;
    const unsigned long i = find_next_bit(map, end, index);
    if (i >= end) return index;
    start = i + 1;
  }
}

}  // namespace orv
