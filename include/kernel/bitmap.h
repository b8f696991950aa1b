// Bitmaps: arrays of `unsigned long` words (32 bits on the target); bit i is
// bit i mod BITS_PER_LONG of word i / BITS_PER_LONG, so on the little-endian
// machine a bitmap's bit numbering does not depend on the word size.  Bits
// above n in the last word are outside a bitmap of n bits: operations that
// answer a question or count ignore them; operations that write whole words
// (complement, or, xor, replace) may change them.  No operation locks but
// the atomic single-bit forms, which mask interrupts.
#pragma once

#include "include/kernel/slab.h"
#include "include/kernel/types.h"

namespace orv {

inline constexpr unsigned BITS_PER_LONG = 8 * sizeof(unsigned long);
inline constexpr unsigned long BITS_TO_LONGS(unsigned long nr) { return (nr + BITS_PER_LONG - 1) / BITS_PER_LONG; }
inline constexpr unsigned long BIT_WORD(unsigned long nr) { return nr / BITS_PER_LONG; }
inline constexpr unsigned long BIT_MASK(unsigned long nr) { return 1UL << (nr % BITS_PER_LONG); }
inline constexpr unsigned long BITMAP_FIRST_WORD_MASK(unsigned long start) { return ~0UL << (start % BITS_PER_LONG); }
inline constexpr unsigned long BITMAP_LAST_WORD_MASK(unsigned long nbits) {
  return ~0UL >> ((-nbits) % BITS_PER_LONG);
}
#define DECLARE_BITMAP(name, bits) unsigned long name[::orv::BITS_TO_LONGS(bits)]

// Single bits.  The plain forms are atomic (interrupts masked); the __ forms
// are plain memory access.
void set_bit(unsigned long nr, volatile unsigned long* addr);
void clear_bit(unsigned long nr, volatile unsigned long* addr);
void change_bit(unsigned long nr, volatile unsigned long* addr);
bool test_and_set_bit(unsigned long nr, volatile unsigned long* addr);
bool test_and_clear_bit(unsigned long nr, volatile unsigned long* addr);
inline void __set_bit(unsigned long nr, unsigned long* addr) { addr[BIT_WORD(nr)] |= BIT_MASK(nr); }
inline void __clear_bit(unsigned long nr, unsigned long* addr) { addr[BIT_WORD(nr)] &= ~BIT_MASK(nr); }
inline bool test_bit(unsigned long nr, const volatile unsigned long* addr) {
  return (addr[BIT_WORD(nr)] >> (nr % BITS_PER_LONG)) & 1;
}

inline unsigned int hweight_long(unsigned long w) { return static_cast<unsigned>(__builtin_popcountl(w)); }
inline unsigned int hweight32(u32 w) { return static_cast<unsigned>(__builtin_popcount(w)); }
inline unsigned int hweight64(u64 w) { return static_cast<unsigned>(__builtin_popcountll(w)); }

// Whole-map helpers.
void bitmap_zero(unsigned long* dst, unsigned int nbits);
void bitmap_fill(unsigned long* dst, unsigned int nbits);
void bitmap_copy(unsigned long* dst, const unsigned long* src, unsigned int nbits);
bool bitmap_empty(const unsigned long* src, unsigned int nbits);
bool bitmap_full(const unsigned long* src, unsigned int nbits);

// Word operations over n bits, destination first.
void bitmap_complement(unsigned long* dst, const unsigned long* src, unsigned int nbits);
bool bitmap_and(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits);
void bitmap_or(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits);
void bitmap_xor(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits);
bool bitmap_andnot(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits);
void bitmap_replace(unsigned long* dst, const unsigned long* old, const unsigned long* new_bits,
                    const unsigned long* mask, unsigned int nbits);
bool bitmap_equal(const unsigned long* a, const unsigned long* b, unsigned int nbits);
bool bitmap_or_equal(const unsigned long* a, const unsigned long* b, const unsigned long* c, unsigned int nbits);
bool bitmap_intersects(const unsigned long* a, const unsigned long* b, unsigned int nbits);
bool bitmap_subset(const unsigned long* a, const unsigned long* b, unsigned int nbits);
unsigned int bitmap_weight(const unsigned long* map, unsigned int nbits);
void bitmap_set(unsigned long* map, unsigned int start, unsigned int len);
void bitmap_clear(unsigned long* map, unsigned int start, unsigned int len);
void bitmap_shift_right(unsigned long* dst, const unsigned long* src, unsigned int shift, unsigned int nbits);
void bitmap_shift_left(unsigned long* dst, const unsigned long* src, unsigned int shift, unsigned int nbits);
// Copies src without the `cut` bits starting at `first`; the bits above them move down.
void bitmap_cut(unsigned long* dst, const unsigned long* src, unsigned int first, unsigned int cut,
                unsigned int nbits);

// Search: a search that finds nothing returns n.
unsigned long find_next_bit(const unsigned long* addr, unsigned long size, unsigned long offset);
unsigned long find_next_zero_bit(const unsigned long* addr, unsigned long size, unsigned long offset);
unsigned long find_next_and_bit(const unsigned long* a, const unsigned long* b, unsigned long size,
                                unsigned long offset);
inline unsigned long find_first_bit(const unsigned long* addr, unsigned long size) {
  return find_next_bit(addr, size, 0);
}
inline unsigned long find_first_zero_bit(const unsigned long* addr, unsigned long size) {
  return find_next_zero_bit(addr, size, 0);
}
unsigned long find_last_bit(const unsigned long* addr, unsigned long size);
// The next set bit at or after offset, rounded down to a multiple of 8; the
// 8 bits there go to *clump.
unsigned long find_next_clump8(unsigned long* clump, const unsigned long* addr, unsigned long size,
                               unsigned long offset);
unsigned long bitmap_find_next_zero_area_off(unsigned long* map, unsigned long size, unsigned long start,
                                             unsigned int nr, unsigned long align_mask,
                                             unsigned long align_offset);
inline unsigned long bitmap_find_next_zero_area(unsigned long* map, unsigned long size, unsigned long start,
                                                unsigned int nr, unsigned long align_mask) {
  return bitmap_find_next_zero_area_off(map, size, start, nr, align_mask, 0);
}

#define for_each_set_bit(bit, addr, size)                                  \
  for ((bit) = ::orv::find_first_bit((addr), (size)); (bit) < (size);      \
       (bit) = ::orv::find_next_bit((addr), (size), (bit) + 1))
#define for_each_clear_bit(bit, addr, size)                                \
  for ((bit) = ::orv::find_first_zero_bit((addr), (size)); (bit) < (size); \
       (bit) = ::orv::find_next_zero_bit((addr), (size), (bit) + 1))

// Positions, regions and remapping.
int bitmap_pos_to_rank(const unsigned long* map, unsigned int pos, unsigned int nbits);
unsigned int bitmap_rank_to_pos(const unsigned long* map, unsigned int rank, unsigned int nbits);
void bitmap_remap(unsigned long* dst, const unsigned long* src, const unsigned long* old,
                  const unsigned long* new_bits, unsigned int nbits);
int bitmap_bitremap(int oldbit, const unsigned long* old, const unsigned long* new_bits, int bits);
int bitmap_find_free_region(unsigned long* bitmap, unsigned int bits, int order);
int bitmap_allocate_region(unsigned long* bitmap, unsigned int pos, int order);
void bitmap_release_region(unsigned long* bitmap, unsigned int pos, int order);

// Allocation (kmalloc blocks).
[[nodiscard]] unsigned long* bitmap_alloc(unsigned int nbits, gfp_t flags);
[[nodiscard]] unsigned long* bitmap_zalloc(unsigned int nbits, gfp_t flags);
void bitmap_free(const unsigned long* bitmap);
// Bitmaps freed with the device's managed resources.
struct device;
[[nodiscard]] unsigned long* devm_bitmap_alloc(device* dev, unsigned int nbits, gfp_t flags);
[[nodiscard]] unsigned long* devm_bitmap_zalloc(device* dev, unsigned int nbits, gfp_t flags);

// Text.  bitmap_parse: hexadecimal 32-bit groups, the lowest last; 0, -22 or
// -75.  bitmap_parselist: "all", "N", "a", "a-b" and "a-b:used/group"
// regions; 0, -22, -34 or -75.  The _user forms copy a calling program's
// buffer first.
int bitmap_parse(const char* start, unsigned int buflen, unsigned long* maskp, int nmaskbits);
int bitmap_parselist(const char* buf, unsigned long* maskp, int nmaskbits);
int bitmap_parse_user(const char* ubuf, unsigned int ulen, unsigned long* maskp, int nmaskbits);
int bitmap_parselist_user(const char* ubuf, unsigned int ulen, unsigned long* maskp, int nmaskbits);

// Printing: "%*pbl\n" (list) or "%*pb\n" into buf, bounded by the end of
// buf's 4 KB page; the characters stored.
int bitmap_print_to_pagebuf(bool list, char* buf, const unsigned long* maskp, int nmaskbits);
// The formatted text's bytes off .. off + count - 1 (its NUL included) into
// buf; the bytes copied, or -12.
int bitmap_print_bitmask_to_buf(char* buf, const unsigned long* maskp, int nmaskbits, loff_t off, size_t count);
int bitmap_print_list_to_buf(char* buf, const unsigned long* maskp, int nmaskbits, loff_t off, size_t count);

}  // namespace orv
