// SipHash-2-4 and HalfSipHash-1-3 against the published reference vectors
// (key bytes 0, 1, 2, ..., messages of bytes 0, 1, 2, ...) and against an
// independent byte-at-a-time reference written from the definitions.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "include/kernel/cpufeature.h"
#include "include/kernel/siphash.h"
#include "runtime/os/cpu.h"
#include "tests/lib/on_machine.h"

namespace {

// --- Reference implementations, one byte at a time ---------------------------
uint64_t rotl64(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
// The count must stay between 1 and 31, since a shift by 32 is undefined; the rounds below use 5
// to 16.
uint32_t rotl32(uint32_t x, int b) { return (x << b) | (x >> (32 - b)); }

// c is the number of rounds after each 8-byte block and d the number at the end, so SipHash-2-4 is
// called with 2 and 4.
uint64_t ref_siphash(int c, int d, const uint8_t* m, size_t len, const uint8_t k[16]) {
  uint64_t k0 = 0, k1 = 0;
  // Going from the highest byte down builds little-endian words whatever the byte order of the
  // host: key bytes 0 to 7 give k0 = 0x0706050403020100.
  for (int i = 7; i >= 0; --i) k0 = k0 << 8 | k[i], k1 = k1 << 8 | k[8 + i];
  uint64_t v[4] = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                   k1 ^ 0x7465646279746573ULL};
  auto round = [&] {
    v[0] += v[1]; v[1] = rotl64(v[1], 13); v[1] ^= v[0]; v[0] = rotl64(v[0], 32);
    v[2] += v[3]; v[3] = rotl64(v[3], 16); v[3] ^= v[2];
    v[0] += v[3]; v[3] = rotl64(v[3], 21); v[3] ^= v[0];
    v[2] += v[1]; v[1] = rotl64(v[1], 17); v[1] ^= v[2]; v[2] = rotl64(v[2], 32);
  };
  uint8_t block[8];
  // There is always a last block to carry the length: 7 bytes need one block, 8 bytes need two,
  // the second holding no message bytes.
  size_t blocks = len / 8 + 1;
  for (size_t b = 0; b < blocks; ++b) {
    memset(block, 0, 8);
    for (size_t i = 0; i < 8 && b * 8 + i < len; ++i) block[i] = m[b * 8 + i];
    // Only the low 8 bits of the length are kept, in the top byte of the last word. Message bytes
    // never reach this place, because the last block holds at most seven.
    if (b == blocks - 1) block[7] = static_cast<uint8_t>(len);
    uint64_t mi = 0;
    for (int i = 7; i >= 0; --i) mi = mi << 8 | block[i];
    // The word enters v[3] before the rounds and v[0] after them; both steps are part of the
    // definition.
    v[3] ^= mi;
    for (int r = 0; r < c; ++r) round();
    v[0] ^= mi;
  }
  // Separates the final rounds from those of the message blocks.
  v[2] ^= 0xff;
  for (int r = 0; r < d; ++r) round();
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// The same scheme on 32-bit words: blocks of 4 bytes, an 8-byte key and other rotation counts.
uint32_t ref_hsiphash(int c, int d, const uint8_t* m, size_t len, const uint8_t k[8]) {
  // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more moved up
  // by 24 would not fit an int.
  uint32_t k0 = k[0] | k[1] << 8 | k[2] << 16 | static_cast<uint32_t>(k[3]) << 24;
  uint32_t k1 = k[4] | k[5] << 8 | k[6] << 16 | static_cast<uint32_t>(k[7]) << 24;
  uint32_t v[4] = {k0, k1, k0 ^ 0x6c796765u, k1 ^ 0x74656462u};
  auto round = [&] {
    v[0] += v[1]; v[1] = rotl32(v[1], 5); v[1] ^= v[0]; v[0] = rotl32(v[0], 16);
    v[2] += v[3]; v[3] = rotl32(v[3], 8); v[3] ^= v[2];
    v[0] += v[3]; v[3] = rotl32(v[3], 7); v[3] ^= v[0];
    v[2] += v[1]; v[1] = rotl32(v[1], 13); v[1] ^= v[2]; v[2] = rotl32(v[2], 16);
  };
  // As above, a length that is a multiple of 4 gets an extra block, which holds only the length
  // byte.
  size_t blocks = len / 4 + 1;
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t block[4] = {};
    for (size_t i = 0; i < 4 && b * 4 + i < len; ++i) block[i] = m[b * 4 + i];
    if (b == blocks - 1) block[3] = static_cast<uint8_t>(len);
    uint32_t mi = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
    v[3] ^= mi;
    for (int r = 0; r < c; ++r) round();
    v[0] ^= mi;
  }
  v[2] ^= 0xff;
  for (int r = 0; r < d; ++r) round();
  // The 32-bit result combines two of the state words, where the 64-bit one combines all four.
  return v[1] ^ v[3];
}

// Holds one key in two forms, raw bytes for the references and structures for the library, so both
// sides hash with the same key. SetUp runs again before each test.
struct keyed_hash : ::testing::Test {
  uint8_t key[16];
  // The loops over offset and length keep their sum within these 64 bytes.
  uint8_t msg[64];
  orv::siphash_key_t skey;
  orv::hsiphash_key_t hkey;
  void SetUp() override {
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 64; ++i) msg[i] = static_cast<uint8_t>(i);
    memcpy(&skey, key, 16);  // little-endian halves
    // The first four key bytes, 00 01 02 03, read as a little-endian number; the 32-bit hash uses
    // only the first 8 key bytes.
    hkey.key[0] = 0x03020100;
    hkey.key[1] = 0x07060504;
  }
};

// The first sixteen published SipHash-2-4 vectors, as 64-bit numbers.
constexpr uint64_t kSip24[16] = {
    0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
    0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
    0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
    0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
};

// Checks the reference as well as the library, so that the later tests can rely on it for lengths
// beyond this table. Lengths 0 to 15 cover the empty message, partial blocks and one full block.
TEST_F(keyed_hash, siphash_24_gives_the_published_vectors) {
  for (size_t len = 0; len < 16; ++len) {
    EXPECT_EQ(ref_siphash(2, 4, msg, len, key), kSip24[len]) << "reference, length " << len;
    EXPECT_EQ(orv::siphash_buffer_aligned(msg, len, &skey), kSip24[len]) << "length " << len;
    EXPECT_EQ(orv::siphash_buffer_unaligned(msg, len, &skey), kSip24[len]) << "length " << len;
  }
}

TEST_F(keyed_hash, siphash_buffer_matches_the_reference_at_every_length_and_alignment) {
  for (size_t off = 0; off < 8; ++off)
    for (size_t len = 0; len + off <= 64; ++len)
      EXPECT_EQ(orv::siphash_buffer_unaligned(msg + off, len, &skey), ref_siphash(2, 4, msg + off, len, key))
          << "offset " << off << " length " << len;
}

// The words are copied from the message bytes, so on a little-endian host each call must equal the
// hash of the first 4 to 32 bytes.
TEST_F(keyed_hash, siphash_word_forms_equal_the_buffer_over_their_little_endian_bytes) {
  uint32_t w32[3];
  uint64_t w64[4];
  memcpy(w32, msg, sizeof(w32));
  memcpy(w64, msg, sizeof(w64));
  // The table is indexed by message length, so one 32-bit word corresponds to entry 4.
  EXPECT_EQ(orv::siphash_1u32(w32[0], &skey), kSip24[4]);
  EXPECT_EQ(orv::siphash_3u32(w32[0], w32[1], w32[2], &skey), ref_siphash(2, 4, msg, 12, key));
  EXPECT_EQ(orv::siphash_1u64(w64[0], &skey), kSip24[8]);
  EXPECT_EQ(orv::siphash_2u64(w64[0], w64[1], &skey), ref_siphash(2, 4, msg, 16, key));
  EXPECT_EQ(orv::siphash_3u64(w64[0], w64[1], w64[2], &skey), ref_siphash(2, 4, msg, 24, key));
  EXPECT_EQ(orv::siphash_4u64(w64[0], w64[1], w64[2], w64[3], &skey), ref_siphash(2, 4, msg, 32, key));
}

// The first published HalfSipHash-2-4 vectors (32-bit output, key 00..07):
// they pin the reference's layout, rounds aside.
constexpr uint32_t kHalfSip24[4] = {0x5b9f35a9, 0xb85a4727, 0x03a662fa, 0x04e7fe8a};

// The round counts are parameters, so vectors for 2 and 4 rounds also support the reference where
// it is called with 1 and 3.
TEST_F(keyed_hash, halfsiphash_reference_gives_the_published_vectors) {
  for (size_t len = 0; len < 4; ++len) EXPECT_EQ(ref_hsiphash(2, 4, msg, len, key), kHalfSip24[len]) << len;
}

TEST_F(keyed_hash, halfsiphash_13_matches_the_reference_at_every_length_and_alignment) {
  for (size_t off = 0; off < 4; ++off)
    for (size_t len = 0; len + off <= 64; ++len) {
      uint32_t want = ref_hsiphash(1, 3, msg + off, len, key);
      EXPECT_EQ(orv::hsiphash_buffer_unaligned(msg + off, len, &hkey), want) << off << " " << len;
      if (off == 0) EXPECT_EQ(orv::hsiphash_buffer_aligned(msg, len, &hkey), want) << len;
    }
  // Shows that the comparison can tell the variants apart: with 2 and 4 rounds the same message
  // gives another value.
  EXPECT_NE(orv::hsiphash_buffer_aligned(msg, 8, &hkey), ref_hsiphash(2, 4, msg, 8, key));
}

TEST_F(keyed_hash, halfsiphash_word_forms_equal_the_buffer_over_their_little_endian_bytes) {
  uint32_t w[4];
  memcpy(w, msg, sizeof(w));
  EXPECT_EQ(orv::hsiphash_1u32(w[0], &hkey), ref_hsiphash(1, 3, msg, 4, key));
  EXPECT_EQ(orv::hsiphash_2u32(w[0], w[1], &hkey), ref_hsiphash(1, 3, msg, 8, key));
  EXPECT_EQ(orv::hsiphash_3u32(w[0], w[1], w[2], &hkey), ref_hsiphash(1, 3, msg, 12, key));
  EXPECT_EQ(orv::hsiphash_4u32(w[0], w[1], w[2], w[3], &hkey), ref_hsiphash(1, 3, msg, 16, key));
}

}  // namespace

// --- The pointer-hash key ---------------------------------------------------

namespace {

// A failed call is recorded but does not stop the test, so the caller still gets a number back.
uint32_t hash_of(const void* p) {
  unsigned long h = 0;
  EXPECT_EQ(orv::ptr_to_hashval(p, &h), 0);
  return static_cast<uint32_t>(h);
}

// Draws the words on one machine and predicts from them the hash that a second machine must give.
// This works only if both have the same seed and the key takes the first words drawn.
TEST(pointer_key, comes_from_the_random_number_instruction_when_the_processor_has_it) {
  sim::MachineConfig config;
  config.seed = 7;
  // The instruction's first four words on this machine...
  uint32_t words[4];
  on_machine([&] {
    // Four 32-bit words make up the 16 bytes of the key. A failing ASSERT leaves only the lambda,
    // not the whole test.
    for (auto& w : words) ASSERT_TRUE(orv::cpu::rdrand32(&w));
  }, config);
  orv::siphash_key_t expected;
  memcpy(&expected, words, sizeof(expected));
  // ...are the key on a fresh machine of the same seed.
  static int object;
  on_machine([&] {
    // The processor is identified first, as the feature check and the key setup come after it.
    orv::identify_boot_cpu();
    ASSERT_TRUE(orv::cpu_has_feature(orv::X86_FEATURE_RDRAND));
    EXPECT_EQ(orv::initialize_ptr_random(), 0);
    EXPECT_TRUE(orv::ptr_hash_ready());
    // The pointer is hashed as a 32-bit number, so the expected value starts from the low half of
    // the address on a 64-bit host.
    uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(hash_of(&object), static_cast<uint32_t>(orv::siphash_1u32(v, &expected)));
  }, config);
}

// The words of the generator are not known here, so the test checks properties and not an exact
// hash: refusal before setup, the same result twice, and a result that differs from the address.
TEST(pointer_key, falls_back_to_the_generator_without_the_instruction) {
  sim::MachineConfig config;
  config.seed = 7;
  config.cpu_rdrand = false;
  static int object;
  on_machine([&] {
    orv::identify_boot_cpu();
    ASSERT_FALSE(orv::cpu_has_feature(orv::X86_FEATURE_RDRAND));
    // The preset value shows that the refused call leaves the output alone; -11 is the negated
    // Linux EAGAIN.
    unsigned long h = 0x77;
    EXPECT_EQ(orv::ptr_to_hashval(&object, &h), -11);
    EXPECT_EQ(h, 0x77u);
    EXPECT_EQ(orv::initialize_ptr_random(), 0);
    uint32_t first = hash_of(&object);
    EXPECT_EQ(hash_of(&object), first);
    EXPECT_NE(first, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object)));
  }, config);
}

}  // namespace
