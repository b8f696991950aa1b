// Bitmap word operations, ranges, counting, positions, regions, remapping,
// allocation, parsing and printing.
#include "include/kernel/bitmap.h"

#include "include/kernel/ctype.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

inline unsigned int words_of(unsigned int nbits) { return static_cast<unsigned>(BITS_TO_LONGS(nbits)); }
// Whole words below the last partial one, and the mask of that one.
inline unsigned int full_words(unsigned int nbits) { return nbits / BITS_PER_LONG; }
inline bool has_tail(unsigned int nbits) { return nbits % BITS_PER_LONG != 0; }

}  // namespace

void set_bit(unsigned long nr, volatile unsigned long* addr) {
  irq_masked masked;
  addr[BIT_WORD(nr)] = addr[BIT_WORD(nr)] | BIT_MASK(nr);
}

void clear_bit(unsigned long nr, volatile unsigned long* addr) {
  irq_masked masked;
  addr[BIT_WORD(nr)] = addr[BIT_WORD(nr)] & ~BIT_MASK(nr);
}

void change_bit(unsigned long nr, volatile unsigned long* addr) {
  irq_masked masked;
  addr[BIT_WORD(nr)] = addr[BIT_WORD(nr)] ^ BIT_MASK(nr);
}

bool test_and_set_bit(unsigned long nr, volatile unsigned long* addr) {
  irq_masked masked;
  const unsigned long old = addr[BIT_WORD(nr)];
  addr[BIT_WORD(nr)] = old | BIT_MASK(nr);
  return old & BIT_MASK(nr);
}

bool test_and_clear_bit(unsigned long nr, volatile unsigned long* addr) {
  irq_masked masked;
  const unsigned long old = addr[BIT_WORD(nr)];
  addr[BIT_WORD(nr)] = old & ~BIT_MASK(nr);
  return old & BIT_MASK(nr);
}

void bitmap_zero(unsigned long* dst, unsigned int nbits) { memset(dst, 0, words_of(nbits) * sizeof(long)); }
void bitmap_fill(unsigned long* dst, unsigned int nbits) { memset(dst, 0xff, words_of(nbits) * sizeof(long)); }
void bitmap_copy(unsigned long* dst, const unsigned long* src, unsigned int nbits) {
  memmove(dst, src, words_of(nbits) * sizeof(long));
}
bool bitmap_empty(const unsigned long* src, unsigned int nbits) { return find_first_bit(src, nbits) >= nbits; }
bool bitmap_full(const unsigned long* src, unsigned int nbits) { return find_first_zero_bit(src, nbits) >= nbits; }

void bitmap_complement(unsigned long* dst, const unsigned long* src, unsigned int nbits) {
  for (unsigned k = 0; k < words_of(nbits); ++k) dst[k] = ~src[k];
}

bool bitmap_and(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  unsigned long result = 0;
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k) result |= (dst[k] = a[k] & b[k]);
  if (has_tail(nbits)) result |= (dst[k] = a[k] & b[k] & BITMAP_LAST_WORD_MASK(nbits));
  return result != 0;
}

void bitmap_or(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  for (unsigned k = 0; k < words_of(nbits); ++k) dst[k] = a[k] | b[k];
}

void bitmap_xor(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  for (unsigned k = 0; k < words_of(nbits); ++k) dst[k] = a[k] ^ b[k];
}

bool bitmap_andnot(unsigned long* dst, const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  unsigned long result = 0;
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k) result |= (dst[k] = a[k] & ~b[k]);
  if (has_tail(nbits)) result |= (dst[k] = a[k] & ~b[k] & BITMAP_LAST_WORD_MASK(nbits));
  return result != 0;
}

void bitmap_replace(unsigned long* dst, const unsigned long* old, const unsigned long* new_bits,
                    const unsigned long* mask, unsigned int nbits) {
  for (unsigned k = 0; k < words_of(nbits); ++k) dst[k] = (old[k] & ~mask[k]) | (new_bits[k] & mask[k]);
}

bool bitmap_equal(const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k)
    if (a[k] != b[k]) return false;
  if (has_tail(nbits)) return ((a[k] ^ b[k]) & BITMAP_LAST_WORD_MASK(nbits)) == 0;
  return true;
}

bool bitmap_or_equal(const unsigned long* a, const unsigned long* b, const unsigned long* c, unsigned int nbits) {
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k)
    if ((a[k] | b[k]) != c[k]) return false;
  if (has_tail(nbits)) return (((a[k] | b[k]) ^ c[k]) & BITMAP_LAST_WORD_MASK(nbits)) == 0;
  return true;
}

bool bitmap_intersects(const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k)
    if (a[k] & b[k]) return true;
  if (has_tail(nbits)) return (a[k] & b[k] & BITMAP_LAST_WORD_MASK(nbits)) != 0;
  return false;
}

bool bitmap_subset(const unsigned long* a, const unsigned long* b, unsigned int nbits) {
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k)
    if (a[k] & ~b[k]) return false;
  if (has_tail(nbits)) return (a[k] & ~b[k] & BITMAP_LAST_WORD_MASK(nbits)) == 0;
  return true;
}

unsigned int bitmap_weight(const unsigned long* map, unsigned int nbits) {
  unsigned int w = 0;
  unsigned k;
  for (k = 0; k < full_words(nbits); ++k) w += hweight_long(map[k]);
  if (has_tail(nbits)) w += hweight_long(map[k] & BITMAP_LAST_WORD_MASK(nbits));
  return w;
}

void bitmap_set(unsigned long* map, unsigned int start, unsigned int len) {
  unsigned long* p = map + BIT_WORD(start);
  const unsigned int size = start + len;
  int bits_to_set = static_cast<int>(BITS_PER_LONG - (start % BITS_PER_LONG));
  unsigned long mask_to_set = BITMAP_FIRST_WORD_MASK(start);
  int remaining = static_cast<int>(len);
  while (remaining - bits_to_set >= 0) {
    *p++ |= mask_to_set;
    remaining -= bits_to_set;
    bits_to_set = BITS_PER_LONG;
    mask_to_set = ~0UL;
  }
  if (remaining > 0) *p |= mask_to_set & BITMAP_LAST_WORD_MASK(size);
}

void bitmap_clear(unsigned long* map, unsigned int start, unsigned int len) {
  unsigned long* p = map + BIT_WORD(start);
  const unsigned int size = start + len;
  int bits_to_clear = static_cast<int>(BITS_PER_LONG - (start % BITS_PER_LONG));
  unsigned long mask_to_clear = BITMAP_FIRST_WORD_MASK(start);
  int remaining = static_cast<int>(len);
  while (remaining - bits_to_clear >= 0) {
    *p++ &= ~mask_to_clear;
    remaining -= bits_to_clear;
    bits_to_clear = BITS_PER_LONG;
    mask_to_clear = ~0UL;
  }
  if (remaining > 0) *p &= ~(mask_to_clear & BITMAP_LAST_WORD_MASK(size));
}

void bitmap_shift_right(unsigned long* dst, const unsigned long* src, unsigned int shift, unsigned int nbits) {
  const unsigned lim = words_of(nbits);
  const unsigned off = shift / BITS_PER_LONG;
  const unsigned rem = shift % BITS_PER_LONG;
  const unsigned long mask = BITMAP_LAST_WORD_MASK(nbits);
  unsigned k;
  for (k = 0; off + k < lim; ++k) {
    unsigned long upper = 0;
    unsigned long lower = src[off + k];
    if (off + k == lim - 1) lower &= mask;
    lower >>= rem;
    if (rem && off + k + 1 < lim) {
      upper = src[off + k + 1];
      if (off + k + 1 == lim - 1) upper &= mask;
      upper <<= BITS_PER_LONG - rem;
    }
    dst[k] = lower | upper;
  }
  for (; k < lim; ++k) dst[k] = 0;
}

void bitmap_shift_left(unsigned long* dst, const unsigned long* src, unsigned int shift, unsigned int nbits) {
  const unsigned lim = words_of(nbits);
  const unsigned off = shift / BITS_PER_LONG;
  const unsigned rem = shift % BITS_PER_LONG;
  if (off < lim) {
    for (int k = static_cast<int>(lim - off) - 1; k >= 0; --k) {
      const unsigned long lower = (rem && k > 0) ? src[k - 1] >> (BITS_PER_LONG - rem) : 0;
      const unsigned long upper = src[k] << rem;
      dst[k + off] = lower | upper;
    }
  }
  for (unsigned k = 0; k < off && k < lim; ++k) dst[k] = 0;
  if (has_tail(nbits)) dst[lim - 1] &= BITMAP_LAST_WORD_MASK(nbits);
}

void bitmap_cut(unsigned long* dst, const unsigned long* src, unsigned int first, unsigned int cut,
                unsigned int nbits) {
  if (dst != src) memmove(dst, src, words_of(nbits) * sizeof(long));
  // Bit i takes bit i + cut, lowest first, so a shared map reads each bit
  // before it is overwritten.
  for (unsigned i = first; i < nbits; ++i) {
    const bool bit = i + cut < nbits && i + cut >= i && test_bit(i + cut, dst);
    if (bit)
      __set_bit(i, dst);
    else
      __clear_bit(i, dst);
  }
}

int bitmap_pos_to_rank(const unsigned long* map, unsigned int pos, unsigned int nbits) {
  if (pos >= nbits || !test_bit(pos, map)) return -1;
  return static_cast<int>(bitmap_weight(map, pos));
}

unsigned int bitmap_rank_to_pos(const unsigned long* map, unsigned int rank, unsigned int nbits) {
  unsigned int pos = static_cast<unsigned>(find_first_bit(map, nbits));
  while (pos < nbits && rank > 0) {
    --rank;
    pos = static_cast<unsigned>(find_next_bit(map, nbits, pos + 1));
  }
  return pos;
}

void bitmap_remap(unsigned long* dst, const unsigned long* src, const unsigned long* old,
                  const unsigned long* new_bits, unsigned int nbits) {
  if (dst == src) return;
  const unsigned int w = bitmap_weight(new_bits, nbits);
  bitmap_zero(dst, nbits);
  unsigned long oldbit;
  for_each_set_bit(oldbit, src, nbits) {
    const int n = bitmap_pos_to_rank(old, static_cast<unsigned>(oldbit), nbits);
    if (n < 0 || w == 0)
      set_bit(oldbit, dst);
    else
      set_bit(bitmap_rank_to_pos(new_bits, static_cast<unsigned>(n) % w, nbits), dst);
  }
}

int bitmap_bitremap(int oldbit, const unsigned long* old, const unsigned long* new_bits, int bits) {
  const unsigned int w = bitmap_weight(new_bits, static_cast<unsigned>(bits));
  const int n = bitmap_pos_to_rank(old, static_cast<unsigned>(oldbit), static_cast<unsigned>(bits));
  if (n < 0 || w == 0) return oldbit;
  return static_cast<int>(bitmap_rank_to_pos(new_bits, static_cast<unsigned>(n) % w, static_cast<unsigned>(bits)));
}

namespace {
inline bool region_free(const unsigned long* bitmap, unsigned int pos, unsigned int len) {
  return find_next_bit(bitmap, pos + len, pos) >= pos + len;
}
}  // namespace

int bitmap_find_free_region(unsigned long* bitmap, unsigned int bits, int order) {
  const unsigned int len = 1u << order;
  for (unsigned int pos = 0; pos + len <= bits && pos + len > pos; pos += len) {
    if (!region_free(bitmap, pos, len)) continue;
    bitmap_set(bitmap, pos, len);
    return static_cast<int>(pos);
  }
  return -ENOMEM;
}

int bitmap_allocate_region(unsigned long* bitmap, unsigned int pos, int order) {
  const unsigned int len = 1u << order;
  if (!region_free(bitmap, pos, len)) return -EBUSY;
  bitmap_set(bitmap, pos, len);
  return 0;
}

void bitmap_release_region(unsigned long* bitmap, unsigned int pos, int order) {
  bitmap_clear(bitmap, pos, 1u << order);
}

unsigned long* bitmap_alloc(unsigned int nbits, gfp_t flags) {
  return static_cast<unsigned long*>(kmalloc_array(BITS_TO_LONGS(nbits), sizeof(unsigned long), flags));
}

unsigned long* bitmap_zalloc(unsigned int nbits, gfp_t flags) { return bitmap_alloc(nbits, flags | __GFP_ZERO); }

void bitmap_free(const unsigned long* bitmap) { kfree(bitmap); }

// --- parsing ---

namespace {

inline bool at_end(char c) { return c == '\0' || c == '\n'; }
inline bool is_separator(char c) { return c == ',' || (isspace(c) && c != '\n'); }

// A decimal number or "N" (nbits - 1).
int parse_number(const char*& p, unsigned int* value, int nbits) {
  if (*p == 'N') {
    if (nbits <= 0) return -EINVAL;
    *value = static_cast<unsigned>(nbits - 1);
    ++p;
    return 0;
  }
  if (!isdigit(*p)) return -EINVAL;
  u64 v = 0;
  while (isdigit(*p)) {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    if (v > 0xffffffffull) return -EOVERFLOW;
    ++p;
  }
  *value = static_cast<unsigned>(v);
  return 0;
}

// Sets, in each group of group_len bits from start up to end, its first off bits.
void set_region(unsigned long* map, unsigned int start, unsigned int end, unsigned int off, unsigned int group_len) {
  if (!off) return;
  for (u64 s = start; s <= end; s += group_len) {
    const u64 stop = s + off - 1 < end ? s + off - 1 : end;
    bitmap_set(map, static_cast<unsigned>(s), static_cast<unsigned>(stop - s + 1));
  }
}

}  // namespace

int bitmap_parselist(const char* buf, unsigned long* maskp, int nmaskbits) {
  const unsigned int nbits = nmaskbits > 0 ? static_cast<unsigned>(nmaskbits) : 0;
  bitmap_zero(maskp, nbits);
  const char* p = buf;
  for (;;) {
    while (is_separator(*p)) ++p;
    if (at_end(*p)) return 0;
    unsigned int start, end, off, group_len;
    if (strncasecmp(p, "all", 3) == 0) {
      if (!nbits) return -EINVAL;
      start = 0;
      end = nbits - 1;
      p += 3;
    } else {
      int r = parse_number(p, &start, nmaskbits);
      if (r) return r;
      end = start;
      if (*p == '-') {
        ++p;
        r = parse_number(p, &end, nmaskbits);
        if (r) return r;
      }
    }
    if (*p == ':') {
      ++p;
      int r = parse_number(p, &off, nmaskbits);
      if (r) return r;
      if (*p != '/') return -EINVAL;
      ++p;
      r = parse_number(p, &group_len, nmaskbits);
      if (r) return r;
      if (group_len == 0 || off > group_len) return -EINVAL;
    } else {
      off = group_len = end + 1;  // end + 1 may wrap to 0 only for end 0xffffffff, refused below
    }
    if (!at_end(*p) && !is_separator(*p)) return -EINVAL;
    if (start > end) return -EINVAL;
    if (end >= nbits) return -ERANGE;
    set_region(maskp, start, end, off, group_len);
  }
}

int bitmap_parse(const char* start, unsigned int buflen, unsigned long* maskp, int nmaskbits) {
  const unsigned int nbits = nmaskbits > 0 ? static_cast<unsigned>(nmaskbits) : 0;
  const unsigned int chunks = (nbits + 31) / 32;
  const char* end = start;
  while (static_cast<unsigned>(end - start) < buflen && *end && *end != '\n') ++end;
  bitmap_zero(maskp, nbits);
  unsigned int chunk = 0;
  while (end > start) {
    u32 val = 0;
    int digits = 0;
    while (end > start && isxdigit(end[-1])) {
      if (digits == 8) return -EOVERFLOW;
      const char c = end[-1];
      const u32 d = isdigit(c) ? static_cast<u32>(c - '0') : static_cast<u32>(tolower(c) - 'a' + 10);
      val |= d << (4 * digits);
      ++digits;
      --end;
    }
    if (!digits) return -EINVAL;
    if (chunk >= chunks) return -EOVERFLOW;
    const unsigned int bit = chunk * 32;
    maskp[bit / BITS_PER_LONG] |= static_cast<unsigned long>(val) << (bit % BITS_PER_LONG);
    ++chunk;
    if (end > start) {
      if (!is_separator(end[-1])) return -EINVAL;
      --end;
    }
  }
  // The last given group must not hold bits at or above n.
  if (chunk && find_next_bit(maskp, chunk * 32, nbits) < chunk * 32)
    return -EOVERFLOW;
  return 0;
}

int bitmap_parse_user(const char* ubuf, unsigned int ulen, unsigned long* maskp, int nmaskbits) {
  char* buf = static_cast<char*>(memdup_user_nul(ubuf, ulen));
  if (IS_ERR(buf)) return static_cast<int>(PTR_ERR(buf));
  const int ret = bitmap_parse(buf, 0xffffffffu, maskp, nmaskbits);
  kfree(buf);
  return ret;
}

int bitmap_parselist_user(const char* ubuf, unsigned int ulen, unsigned long* maskp, int nmaskbits) {
  char* buf = static_cast<char*>(memdup_user_nul(ubuf, ulen));
  if (IS_ERR(buf)) return static_cast<int>(PTR_ERR(buf));
  const int ret = bitmap_parselist(buf, maskp, nmaskbits);
  kfree(buf);
  return ret;
}

// --- printing ---

int bitmap_print_to_pagebuf(bool list, char* buf, const unsigned long* maskp, int nmaskbits) {
  const size_t len = 4096 - (reinterpret_cast<uintptr_t>(buf) & 4095);
  return list ? scnprintf(buf, len, "%*pbl\n", nmaskbits, maskp) : scnprintf(buf, len, "%*pb\n", nmaskbits, maskp);
}

namespace {
int copy_from_text(char* buf, const char* text, loff_t off, size_t count) {
  const size_t size = strlen(text) + 1;
  if (off < 0) return -EINVAL;
  if (static_cast<u64>(off) >= size) return 0;
  size_t n = size - static_cast<size_t>(off);
  if (n > count) n = count;
  memcpy(buf, text + off, n);
  return static_cast<int>(n);
}
}  // namespace

int bitmap_print_bitmask_to_buf(char* buf, const unsigned long* maskp, int nmaskbits, loff_t off, size_t count) {
  char* data = kasprintf(GFP_KERNEL, "%*pb\n", nmaskbits, maskp);
  if (!data) return -ENOMEM;
  const int ret = copy_from_text(buf, data, off, count);
  kfree(data);
  return ret;
}

int bitmap_print_list_to_buf(char* buf, const unsigned long* maskp, int nmaskbits, loff_t off, size_t count) {
  char* data = kasprintf(GFP_KERNEL, "%*pbl\n", nmaskbits, maskp);
  if (!data) return -ENOMEM;
  const int ret = copy_from_text(buf, data, off, count);
  kfree(data);
  return ret;
}

}  // namespace orv
