// The open hash table: buckets, ordered chains, duplicate and missing keys,
// key picking and its exhaustion, the bucket array's home and the debug
// listing.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <vector>

#include "include/drm/drm_hashtab.h"
#include "include/drm/drm_print.h"
#include "include/kernel/vmalloc.h"
#include "tests/drm/drm_fixture.h"

namespace {

using namespace orv;

// Exercises the DRM open hash table through its public calls, with the table and its items as
// locals inside `on_board`, so each body runs on the simulated machine after memory is ready.
// Items are embedded nodes that the table links by pointer, so they must outlive their place in a
// chain. Return codes and chains are checked inside the body, while messages are checked
// afterwards on the text `on_board` returns. An ASSERT inside a body leaves only that lambda, so
// the board checks after it still run.
struct hashtab : drmtest::DrmTest {};

// The bucket is the top `order` bits of the 32-bit product: 2 * 0x61C88647 = 0xC3910C8E, whose top
// four bits are 0xC. Order 0 must give 0 and order 32 the whole product, the two ends of the shift
// range.
TEST_F(hashtab, the_bucket_is_the_top_bits_of_the_golden_ratio_product) {
  struct {
    u32 key;
    unsigned order;
    u32 bucket;
  } cases[] = {
      {1, 8, 0x61},          {1, 32, 0x61C88647}, {2, 4, 0xC},  {0, 10, 0},
      {0xffffffff, 8, 0x9e}, {12345, 0, 0},       {7, 1, 0x1},  // 7 * 0x61C88647 = 0xAC7BABF1 (mod 2^32)
  };
  for (auto& c : cases) EXPECT_EQ(drm_ht_hash(c.key, c.order), c.bucket) << c.key << " order " << c.order;
}

TEST_F(hashtab, items_are_found_removed_and_kept_in_ascending_order) {
  on_board([] {
    // Order 0 puts all keys into a single chain, the hardest case for ordering and unlinking.
    for (unsigned order : {0u, 3u, 10u, 11u}) {
      SCOPED_TRACE("order " + std::to_string(order));
      drm_open_hash ht;
      ASSERT_EQ(drm_ht_create(&ht, order), 0);
      // Up to 1024 buckets come from the small-block heap, more from vmalloc.
      EXPECT_EQ(is_vmalloc_addr(ht.table), order > 10);
      std::mt19937 rng(order);
      // Sized once and never grown, because chains and model hold pointers to the elements.
      std::vector<drm_hash_item> items(600);
      std::map<u32, drm_hash_item*> model;
      for (auto& it : items) {
        // 600 draws from 2000 values make repeats likely, so the duplicate path runs too.
        it.key = rng() % 2000;
        int r = drm_ht_insert_item(&ht, &it);
        // A duplicate must be refused and its item left unlinked; the model keeps the first item
        // with that key.
        EXPECT_EQ(r, model.count(it.key) ? -EINVAL : 0) << it.key;
        if (r == 0) model[it.key] = &it;
      }
      // Every chain ascends and holds only keys of its bucket.
      size_t chained = 0;
      for (size_t b = 0; b < (size_t{1} << order); ++b) {
        u32 prev = 0;
        // Key 0 is valid, so comparing the first entry with the initial `prev` of 0 would fail
        // wrongly.
        bool first = true;
        for (drm_hash_item* e = ht.table[b]; e; e = e->next) {
          EXPECT_EQ(drm_ht_hash(e->key, order), b);
          if (!first) EXPECT_LT(prev, e->key);
          // `pprev` points at whichever pointer leads here, the bucket head or the previous item's
          // `next`, so unlinking needs no walk.
          EXPECT_EQ(*e->pprev, e);
          prev = e->key;
          first = false;
          ++chained;
        }
      }
      EXPECT_EQ(chained, model.size());
      // Keys from 2000 up are never inserted, so misses are certain to be tried.
      for (u32 key = 0; key < 2100; key += 7) {
        drm_hash_item* found = nullptr;
        int r = drm_ht_find_item(&ht, key, &found);
        if (model.count(key)) {
          EXPECT_EQ(r, 0);
          EXPECT_EQ(found, model[key]);
        } else {
          EXPECT_EQ(r, -EINVAL) << key;
        }
      }
      // Remove half by key and half by item.
      int n = 0;
      // Only the table shrinks here; the model stays intact, so iterating over it is valid.
      for (auto& [key, item] : model) {
        if (n++ % 2)
          EXPECT_EQ(drm_ht_remove_key(&ht, key), 0);
        else
          EXPECT_EQ(drm_ht_remove_item(&ht, item), 0);
        drm_hash_item* found;
        EXPECT_EQ(drm_ht_find_item(&ht, key, &found), -EINVAL);
      }
      EXPECT_EQ(drm_ht_remove_key(&ht, 5), -EINVAL);
      for (size_t b = 0; b < (size_t{1} << order); ++b) EXPECT_EQ(ht.table[b], nullptr);
      drm_ht_remove(&ht);
      EXPECT_EQ(ht.table, nullptr);
      drm_ht_remove(&ht);  // a second remove frees nothing
    }
  });
}

TEST_F(hashtab, picked_keys_step_through_the_key_space_until_it_is_full) {
  std::string board = on_board([] {
    drm_open_hash ht;
    ASSERT_EQ(drm_ht_create(&ht, 4), 0);
    // Two bits of key space, shifted by 8 and offset by 5: four keys.
    const u32 first = drm_ht_hash(1234, 2);
    drm_hash_item items[5];
    std::vector<u32> keys;
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(drm_ht_just_insert_please(&ht, &items[i], 1234, 2, 8, 5), 0);
      keys.push_back(items[i].key);
    }
    // 1234 hashes to 1 in two bits, so the keys are 261, 517, 773 and, after wrapping to 0, 5.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(keys[i], (((first + i) & 3) << 8) + 5) << i;
    // All four candidates are taken, so the search must end with an error instead of circling.
    EXPECT_EQ(drm_ht_just_insert_please(&ht, &items[4], 1234, 2, 8, 5), -EINVAL);
    drm_ht_remove(&ht);
  });
  EXPECT_NE(board.find("*ERROR* Available key bit space exhausted\n"), std::string::npos) << board;
}

TEST_F(hashtab, a_bucket_array_that_cannot_be_had_is_reported) {
  std::string board = on_board([] {
    // Orders 40 and 200 exceed the 32-bit hash, and 200 any integer shift; order 31 is a valid
    // shift but asks for 2^31 pointers.
    for (unsigned order : {40u, 200u, 31u}) {
      drm_open_hash ht;
      EXPECT_EQ(drm_ht_create(&ht, order), -ENOMEM) << order;
      EXPECT_EQ(ht.table, nullptr);
    }
  });
  size_t n = 0;
  for (size_t at = board.find("*ERROR* Out of memory for hash table\n"); at != std::string::npos;
       at = board.find("*ERROR* Out of memory for hash table\n", at + 1))
    ++n;
  EXPECT_EQ(n, 3u) << board;
}

TEST_F(hashtab, the_verbose_list_shows_a_keys_bucket_as_core_debug_lines) {
  auto listing = [&](u32 mask) {
    return on_board([&] {
      console_set_level(7);
      drm_debug_mask = mask;
      drm_open_hash ht;
      ASSERT_EQ(drm_ht_create(&ht, 2), 0);
      // Keys 0, 3 and 0x15 fall into bucket 0, key 1 into bucket 1.
      drm_hash_item items[4];
      const u32 keys[] = {0x15, 0, 3, 1};
      // Inserted out of order, so the ascending listing shows sorting rather than insertion order.
      for (int i = 0; i < 4; ++i) {
        items[i].key = keys[i];
        ASSERT_EQ(drm_ht_insert_item(&ht, &items[i]), 0);
      }
      drm_ht_verbose_list(&ht, 3);
      drm_ht_remove(&ht);
    });
  };
  std::string board = listing(DRM_UT_CORE);
  // The whole output must match, so key 1 from the other bucket may not appear; the bracketed
  // address varies and is matched by pattern.
  std::regex lines(
      "\\[drm:0x[0-9a-f]+\\] Key is 0x00000003, Hashed key is 0x00000000\n"
      "\\[drm:0x[0-9a-f]+\\] count 0, key: 0x00000000\n"
      "\\[drm:0x[0-9a-f]+\\] count 1, key: 0x00000003\n"
      "\\[drm:0x[0-9a-f]+\\] count 2, key: 0x00000015\n");
  EXPECT_TRUE(std::regex_match(board, lines)) << board;
  // Without the core bit in the mask, the same steps must print nothing at all.
  EXPECT_EQ(listing(DRM_UT_KMS | DRM_UT_DRIVER), "");
}

}  // namespace
