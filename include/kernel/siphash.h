// Keyed hashes: SipHash-2-4 (128-bit key, 64-bit result) and HalfSipHash-1-3
// (64-bit key, 32-bit result), and the keyed pointer hash of "%p".
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct siphash_key_t {
  u64 key[2];  // k0: bytes 0-7, k1: bytes 8-15, little-endian
};
struct hsiphash_key_t {
  u32 key[2];
};

u64 siphash_1u32(u32 first, const siphash_key_t* key);
u64 siphash_3u32(u32 first, u32 second, u32 third, const siphash_key_t* key);
u64 siphash_1u64(u64 first, const siphash_key_t* key);
u64 siphash_2u64(u64 first, u64 second, const siphash_key_t* key);
u64 siphash_3u64(u64 first, u64 second, u64 third, const siphash_key_t* key);
u64 siphash_4u64(u64 first, u64 second, u64 third, u64 forth, const siphash_key_t* key);
u64 siphash_buffer_aligned(const void* data, size_t len, const siphash_key_t* key);
u64 siphash_buffer_unaligned(const void* data, size_t len, const siphash_key_t* key);

u32 hsiphash_1u32(u32 first, const hsiphash_key_t* key);
u32 hsiphash_2u32(u32 first, u32 second, const hsiphash_key_t* key);
u32 hsiphash_3u32(u32 first, u32 second, u32 third, const hsiphash_key_t* key);
u32 hsiphash_4u32(u32 first, u32 second, u32 third, u32 forth, const hsiphash_key_t* key);
u32 hsiphash_buffer_aligned(const void* data, size_t len, const hsiphash_key_t* key);
u32 hsiphash_buffer_unaligned(const void* data, size_t len, const hsiphash_key_t* key);

// The pointer-hash key set-up, the first of the start-up initcalls: draws the
// key and from then on "%p" prints hashes instead of "(ptrval)".  Returns 0.
int initialize_ptr_random();
// The keyed 32-bit hash of a pointer: -11 while the key is not ready (the
// output is left alone), else 0.
int ptr_to_hashval(const void* ptr, unsigned long* hashval_out);
// True once the key has been drawn.
bool ptr_hash_ready();

}  // namespace orv
