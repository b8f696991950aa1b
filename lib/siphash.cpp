// SipHash-2-4 and HalfSipHash-1-3, and the keyed pointer hash behind "%p".
//
// Messages are read as little-endian blocks (8 bytes for SipHash, 4 for
// HalfSipHash); the message length modulo 256 goes into the top byte of the
// last block.  A message of 32-bit words is laid out as their little-endian
// bytes in order.
#include "include/kernel/siphash.h"

#include "include/kernel/cpufeature.h"
#include "include/kernel/random.h"
#include "include/kernel/string.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

inline u64 rol64(u64 w, unsigned s) { return (w << s) | (w >> (64 - s)); }
inline u32 rol32(u32 w, unsigned s) { return (w << s) | (w >> (32 - s)); }

struct sip {
  u64 v0, v1, v2, v3;
  explicit sip(const siphash_key_t* key)
      : v0(0x736f6d6570736575ULL ^ key->key[0]),
        v1(0x646f72616e646f6dULL ^ key->key[1]),
        v2(0x6c7967656e657261ULL ^ key->key[0]),
        v3(0x7465646279746573ULL ^ key->key[1]) {}
  inline void round() {
    v0 += v1; v1 = rol64(v1, 13); v1 ^= v0; v0 = rol64(v0, 32);
    v2 += v3; v3 = rol64(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rol64(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rol64(v1, 17); v1 ^= v2; v2 = rol64(v2, 32);
  }
  inline void block(u64 m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
  inline u64 finish(u64 last) {
    block(last);
    v2 ^= 0xff;
    round();
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

struct hsip {
  u32 v0, v1, v2, v3;
  explicit hsip(const hsiphash_key_t* key)
      : v0(key->key[0]), v1(key->key[1]), v2(0x6c796765u ^ key->key[0]), v3(0x74656462u ^ key->key[1]) {}
  inline void round() {
    v0 += v1; v1 = rol32(v1, 5); v1 ^= v0; v0 = rol32(v0, 16);
    v2 += v3; v3 = rol32(v3, 8); v3 ^= v2;
    v0 += v3; v3 = rol32(v3, 7); v3 ^= v0;
    v2 += v1; v1 = rol32(v1, 13); v1 ^= v2; v2 = rol32(v2, 16);
  }
  inline void block(u32 m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  inline u32 finish(u32 last) {
    block(last);
    v2 ^= 0xff;
    round();
    round();
    round();
    return v1 ^ v3;
  }
};

inline u64 load_le64(const u8* p) {
  u64 v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline u32 load_le32(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}

// The tail bytes of a message, little-endian, below the length byte.
inline u64 tail64(const u8* p, size_t n) {
  u64 v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

u64 siphash_buffer(const u8* data, size_t len, const siphash_key_t* key) {
  sip s(key);
  size_t full = len & ~static_cast<size_t>(7);
  for (size_t i = 0; i < full; i += 8) s.block(load_le64(data + i));
  u64 last = static_cast<u64>(len) << 56 | tail64(data + full, len & 7);
  return s.finish(last);
}

u32 hsiphash_buffer(const u8* data, size_t len, const hsiphash_key_t* key) {
  hsip s(key);
  size_t full = len & ~static_cast<size_t>(3);
  for (size_t i = 0; i < full; i += 4) s.block(load_le32(data + i));
  u32 last = static_cast<u32>(len) << 24 | static_cast<u32>(tail64(data + full, len & 3));
  return s.finish(last);
}

}  // namespace

u64 siphash_1u32(u32 first, const siphash_key_t* key) {
  sip s(key);
  return s.finish(4ULL << 56 | first);
}

u64 siphash_3u32(u32 first, u32 second, u32 third, const siphash_key_t* key) {
  sip s(key);
  s.block(static_cast<u64>(second) << 32 | first);
  return s.finish(12ULL << 56 | third);
}

u64 siphash_1u64(u64 first, const siphash_key_t* key) {
  sip s(key);
  s.block(first);
  return s.finish(8ULL << 56);
}

u64 siphash_2u64(u64 first, u64 second, const siphash_key_t* key) {
  sip s(key);
  s.block(first);
  s.block(second);
  return s.finish(16ULL << 56);
}

u64 siphash_3u64(u64 first, u64 second, u64 third, const siphash_key_t* key) {
  sip s(key);
  s.block(first);
  s.block(second);
  s.block(third);
  return s.finish(24ULL << 56);
}

u64 siphash_4u64(u64 first, u64 second, u64 third, u64 forth, const siphash_key_t* key) {
  sip s(key);
  s.block(first);
  s.block(second);
  s.block(third);
  s.block(forth);
  return s.finish(32ULL << 56);
}

u64 siphash_buffer_aligned(const void* data, size_t len, const siphash_key_t* key) {
  return siphash_buffer(static_cast<const u8*>(data), len, key);
}
u64 siphash_buffer_unaligned(const void* data, size_t len, const siphash_key_t* key) {
  return siphash_buffer(static_cast<const u8*>(data), len, key);
}

u32 hsiphash_1u32(u32 first, const hsiphash_key_t* key) {
  hsip s(key);
  s.block(first);
  return s.finish(4u << 24);
}

u32 hsiphash_2u32(u32 first, u32 second, const hsiphash_key_t* key) {
  hsip s(key);
  s.block(first);
  s.block(second);
  return s.finish(8u << 24);
}

u32 hsiphash_3u32(u32 first, u32 second, u32 third, const hsiphash_key_t* key) {
  hsip s(key);
  s.block(first);
  s.block(second);
  s.block(third);
  return s.finish(12u << 24);
}

u32 hsiphash_4u32(u32 first, u32 second, u32 third, u32 forth, const hsiphash_key_t* key) {
  hsip s(key);
  s.block(first);
  s.block(second);
  s.block(third);
  s.block(forth);
  return s.finish(16u << 24);
}

u32 hsiphash_buffer_aligned(const void* data, size_t len, const hsiphash_key_t* key) {
  return hsiphash_buffer(static_cast<const u8*>(data), len, key);
}
u32 hsiphash_buffer_unaligned(const void* data, size_t len, const hsiphash_key_t* key) {
  return hsiphash_buffer(static_cast<const u8*>(data), len, key);
}

// ---------------------------------------------------------------------------
// The pointer-hash key.  It is a secret: it is never printed or stored
// outside this record.
// ---------------------------------------------------------------------------
namespace {

constinit siphash_key_t ptr_key = {};
// 1 from load until the key is drawn, then 0 for good.
constinit volatile int ptr_key_not_ready = 1;

// Tries of the random-number instruction per word: it may fail transiently.
constexpr int kRdrandRetries = 10;

// Fills the key from the processor's random-number instruction; false when it
// keeps failing.  The words go straight into the key.
bool fill_key_from_rdrand() {
  u32 words[4];
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    ok = false;
    for (int t = 0; t < kRdrandRetries && !ok; ++t) ok = cpu::rdrand32(&words[i]);
  }
  if (ok) memcpy(&ptr_key, words, sizeof(ptr_key));
  // Leave no copy of the key on the stack.
  volatile u32* w = words;
  for (int i = 0; i < 4; ++i) w[i] = 0;
  return ok;
}

}  // namespace

int initialize_ptr_random() {
  // The generator is seeded from the time-stamp counter and so predictable;
  // the processor's random-number instruction is used where it exists.
  if (!cpu_has_feature(X86_FEATURE_RDRAND) || !fill_key_from_rdrand())
    get_random_bytes(&ptr_key, sizeof(ptr_key));
  cpu::barrier();
  ptr_key_not_ready = 0;
  return 0;
}

bool ptr_hash_ready() { return ptr_key_not_ready == 0; }

int ptr_to_hashval(const void* ptr, unsigned long* hashval_out) {
  if (ptr_key_not_ready) return -EAGAIN;
  uintptr_t v = reinterpret_cast<uintptr_t>(ptr);
  u64 h;
  if (v >> 16 >> 16)
    h = siphash_1u64(v, &ptr_key);  // host builds only: pointers above 4 GB
  else
    h = siphash_1u32(static_cast<u32>(v), &ptr_key);
  *hashval_out = static_cast<u32>(h);
  return 0;
}

}  // namespace orv
