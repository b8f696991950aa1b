// The bad-page table in the board EEPROM, against the EEPROM model behind a
// test adapter: creation, append and read-back, the ring's wrap, the
// threshold's bad signature, and the header and checksum checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ras/ras_fixture.h"

namespace eeprom_table_test {

using namespace orv;

// Counts matching board log lines from index `from` on. The tests take `from` before the action,
// so later counts are cumulative and also catch a line printed a second time.
size_t count_lines(const zt::Board& b, size_t from, const std::string& part) {
  return pt::lines_since(b, from, part).size();
}

// Adds up the header and the first `records` slots modulo 256; an intact table gives 0 because its
// checksum byte is part of the sum. It starts at slot 0, so it suits tables whose records lie
// there, or a full ring, but not a partly filled ring that wraps.
uint8_t table_sum(const sim::BoardEeprom& e, uint32_t records) {
  uint8_t s = 0;
  for (uint32_t i = 0; i < 20 + 24 * records; ++i) s = static_cast<uint8_t>(s + e.peek(i));
  return s;
}

// A full ring of `n` records, planted straight into the EEPROM, page i at index i.
void plant_records(sim::BoardEeprom& e, uint32_t first_index, uint32_t n) {
  std::vector<uint8_t> buf(24);
  for (uint32_t i = 0; i < n; ++i) {
    // Wraps at the capacity of 10921: starting from 10919, the third record goes to slot 0. The
    // page number follows the slot, not the planting order, so a read-back tells which slot it
    // came from.
    const uint32_t idx = (first_index + i) % RAS_TABLE_MAX_RECORDS;
    ras_bad_page_record r = rt::page(0x10000 + idx);
    zeduve_ras_eeprom_encode_record(&r, buf.data());
    e.poke(20 + 24 * idx, buf.data(), 24);
  }
}

}  // namespace eeprom_table_test

namespace et = eeprom_table_test;

TEST(RasEepromTable, empty_eeprom_gets_a_new_table_and_appended_records_read_back) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    orv::zeduve_device* a = rt::ras_device(&e);
    orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
    const size_t from = b.machine->board_lines().size();
    // Starts out true so that the false seen afterwards must have been written by init.
    bool exceeded = true;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    EXPECT_FALSE(exceeded);
    EXPECT_EQ(et::count_lines(b, from, "[drm] Creating a new EEPROM table"), 1u);
    auto h = rt::header_bytes(e);
    EXPECT_EQ(rt::word(h, 0), 0x414D4452u);
    EXPECT_EQ(rt::word(h, 4), 0x10000u);
    // The first-record offset and the table size are both 20 here: an empty table is its five-word
    // header alone.
    EXPECT_EQ(rt::word(h, 8), 20u);
    EXPECT_EQ(rt::word(h, 12), 20u);
    EXPECT_EQ(et::table_sum(e, 0), 0);
    // The empty table is found again as it is.
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    // Still the single page write of the creation, so finding a valid empty table wrote nothing.
    EXPECT_EQ(e.page_writes().size(), 1u);

    // The last page number is the largest that fits 48 bits, and the first has six different
    // bytes, which makes the byte order visible below.
    orv::ras_bad_page_record in[3] = {rt::page(0x123456789ABull), rt::page(7), rt::page(0xFFFFFFFFFFFFull)};
    in[0].cu = 5;
    ASSERT_EQ(orv::zeduve_ras_eeprom_append(c, in, 3), 0);
    EXPECT_EQ(c->ras_num_recs, 3u);
    h = rt::header_bytes(e);
    EXPECT_EQ(rt::word(h, 12), 20u + 3 * 24);
    EXPECT_EQ(et::table_sum(e, 3), 0) << "checksum over header and records";
    // The 24-byte form: type, bank, stamp, 48-bit address, channel, UMC, 48-bit page.
    EXPECT_EQ(e.peek(20 + 0), 2);
    EXPECT_EQ(e.peek(20 + 1), 5);
    // The page number is stored low byte first in bytes 18 to 23: 0x0123456789AB begins with 0xAB
    // and ends with 0x01.
    EXPECT_EQ(e.peek(20 + 18), 0xAB);
    EXPECT_EQ(e.peek(20 + 23), 0x01);

    orv::ras_bad_page_record out[3] = {};
    ASSERT_EQ(orv::zeduve_ras_eeprom_read(c, out, 3), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i].retired_page, in[i].retired_page & 0xFFFFFFFFFFFFull);
      // The record has room for 48 address bits, so the input is masked the same way before
      // comparing.
      EXPECT_EQ(out[i].address, in[i].address & 0xFFFFFFFFFFFFull);
      EXPECT_EQ(out[i].ts, in[i].ts);
      EXPECT_EQ(out[i].err_type, in[i].err_type);
      EXPECT_EQ(out[i].cu, in[i].cu);
      EXPECT_EQ(out[i].mem_channel, in[i].mem_channel);
      EXPECT_EQ(out[i].mcumc_id, in[i].mcumc_id);
    }
    // Reading more than there are, or nothing, is refused.
    EXPECT_EQ(orv::zeduve_ras_eeprom_read(c, out, 4), -22);
    EXPECT_EQ(orv::zeduve_ras_eeprom_read(c, out, 0), -22);
    EXPECT_EQ(orv::zeduve_ras_eeprom_append(c, in, 0), -22);
    // Of the refused calls, the read of 4 logs this line; it must appear once.
    EXPECT_EQ(et::count_lines(b, from, "too many records to read:4 available:3"), 1u);

    // A second init finds the table.
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    // The count is recovered from the stored size: (92 - 20) / 24 = 3.
    EXPECT_EQ(c->ras_num_recs, 3u);
    EXPECT_FALSE(c->checksum_bad);
    rt::drop_device(a);
  });
}

TEST(RasEepromTable, appending_three_to_a_full_table_overwrites_the_oldest_three) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    et::plant_records(e, 0, orv::RAS_TABLE_MAX_RECORDS);
    // 20 + 24 * 10921 = 262,124 bytes, 20 short of the EEPROM's 262,144, too few for another
    // record. The records are planted first because the checksum spans them as well.
    rt::plant_header(e, orv::RAS_TABLE_HDR_VAL, 20, 20 + 24 * orv::RAS_TABLE_MAX_RECORDS);
    // Reaching the threshold already marks a table bad, so it is set one above the capacity to
    // keep the full table good.
    orv::zeduve_device* a = rt::ras_device(&e, orv::RAS_TABLE_MAX_RECORDS + 1);
    orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
    bool exceeded;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    EXPECT_FALSE(c->checksum_bad);
    EXPECT_EQ(c->ras_num_recs, 10921u);
    // The checksum read covers 262,124 bytes: no message may carry more
    // than its 16-bit length holds, and all of it was read.
    uint64_t read_total = 0;
    uint32_t longest = 0;
    for (const rt::SeenMsg& m : rt::g_seen)
      if (m.read) read_total += m.len, longest = std::max(longest, m.len);
    EXPECT_EQ(read_total, 20u + 20u + 24u * 10921u);   // header, then header and records
    // With at most 65,535 bytes a message, the 262,124 bytes need at least four reads.
    EXPECT_LE(longest, 0xFFFFu);

    orv::ras_bad_page_record in[3] = {rt::page(1), rt::page(2), rt::page(3)};
    ASSERT_EQ(orv::zeduve_ras_eeprom_append(c, in, 3), 0);
    // The new records took slots 0 to 2, so the oldest one left is in slot 3. The count stays at
    // the capacity, and the header's first offset moves to 92 while its size does not change.
    EXPECT_EQ(c->ras_fri, 3u);
    EXPECT_EQ(c->ras_num_recs, 10921u);
    auto h = rt::header_bytes(e);
    EXPECT_EQ(rt::word(h, 8), 20u + 24 * 3);
    EXPECT_EQ(rt::word(h, 12), 20u + 24 * 10921);
    EXPECT_EQ(et::table_sum(e, 10921), 0);
    // Oldest first: the planted record of index 3, ..., then the three new ones.
    std::vector<orv::ras_bad_page_record> out(10921);
    ASSERT_EQ(orv::zeduve_ras_eeprom_read(c, out.data(), 10921), 0);
    EXPECT_EQ(out[0].retired_page, 0x10000u + 3);
    // Entry i comes from slot (3 + i) % 10921: entry 10917 is slot 10920, the last of the ring,
    // and entry 10918 is slot 0, the first new record.
    EXPECT_EQ(out[10917].retired_page, 0x10000u + 10920);
    EXPECT_EQ(out[10918].retired_page, 1u);
    EXPECT_EQ(out[10920].retired_page, 3u);
    rt::drop_device(a);
  });
}

TEST(RasEepromTable, records_past_the_ring_end_read_oldest_first_and_appends_wrap) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    // Three records from index 10919: 10919, 10920, 0.
    et::plant_records(e, 10919, 3);
    // The size counts the records and says nothing of where they end: 20 + 24 * 3 = 92, although
    // the first one lies at offset 262,076.
    rt::plant_header(e, orv::RAS_TABLE_HDR_VAL, 20 + 24 * 10919, 20 + 24 * 3);
    orv::zeduve_device* a = rt::ras_device(&e);
    orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
    bool exceeded;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    orv::ras_bad_page_record out[3];
    ASSERT_EQ(orv::zeduve_ras_eeprom_read(c, out, 3), 0);
    EXPECT_EQ(out[0].retired_page, 0x10000u + 10919);
    EXPECT_EQ(out[1].retired_page, 0x10000u + 10920);
    EXPECT_EQ(out[2].retired_page, 0x10000u + 0);
    orv::ras_bad_page_record in[2] = {rt::page(0x77), rt::page(0x78)};
    ASSERT_EQ(orv::zeduve_ras_eeprom_append(c, in, 2), 0);
    // The ring has free slots, so the append overwrites nothing and the oldest index stays. The
    // two records go to slots (10919 + 3) % 10921 = 1 and 2.
    EXPECT_EQ(c->ras_fri, 10919u);
    EXPECT_EQ(c->ras_num_recs, 5u);
    orv::ras_bad_page_record all[5];
    ASSERT_EQ(orv::zeduve_ras_eeprom_read(c, all, 5), 0);
    EXPECT_EQ(all[3].retired_page, 0x77u);
    EXPECT_EQ(all[4].retired_page, 0x78u);
    rt::drop_device(a);
  });
}

// Takes one table through its states: good below the threshold, bad on reaching it, good again
// under a larger threshold, and finally emptied. The steps build on each other, since later ones
// reuse the records and the log position of earlier ones.
TEST(RasEepromTable, threshold_marks_the_table_bad_and_a_larger_one_makes_it_good_again) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    orv::zeduve_device* a = rt::ras_device(&e, 4);
    orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
    bool exceeded;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    const size_t from = b.machine->board_lines().size();
    orv::ras_bad_page_record in[4] = {rt::page(1), rt::page(2), rt::page(3), rt::page(4)};
    ASSERT_EQ(orv::zeduve_ras_eeprom_append(c, in, 3), 0);
    EXPECT_EQ(rt::word(rt::header_bytes(e), 0), orv::RAS_TABLE_HDR_VAL) << "3 of 4: still good";
    EXPECT_FALSE(orv::zeduve_ras_eeprom_check_err_threshold(a));
    // The fourth record makes the count equal to the threshold, and equality is enough to turn the
    // signature bad.
    ASSERT_EQ(orv::zeduve_ras_eeprom_append(c, in + 3, 1), 0);
    EXPECT_EQ(et::count_lines(b, from, "zeduve: Saved bad pages 4 reaches threshold value 4"), 1u);
    EXPECT_EQ(rt::word(rt::header_bytes(e), 0), orv::RAS_TABLE_HDR_BAD);
    // The signature is part of the sum, so changing it requires a new checksum as well; 0 shows
    // that both were written.
    EXPECT_EQ(et::table_sum(e, 4), 0);
    EXPECT_TRUE(orv::zeduve_ras_eeprom_check_err_threshold(a));
    // The earlier check, made while the table was good, falls into the same log range, so a count
    // of 1 also shows that it stayed silent.
    EXPECT_EQ(et::count_lines(b, from, "zeduve: This GPU is in BAD status."), 1u);
    // The threshold check needs the UMC feature.
    a->ras->features = 0;
    EXPECT_FALSE(orv::zeduve_ras_eeprom_check_err_threshold(a));
    a->ras->features = 1;

    // Reloaded with the same threshold: exceeded; with a larger one the
    // signature turns good and the checksum still holds.
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    // Init still returns 0 for a table at its threshold; the caller learns of it through this flag
    // alone.
    EXPECT_TRUE(exceeded);
    EXPECT_EQ(et::count_lines(b, from, "zeduve: RAS records:4 exceed threshold:4, maybe retire this GPU?"), 1u);
    a->ras->bad_page_cnt_threshold = 10;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    EXPECT_FALSE(exceeded);
    EXPECT_EQ(et::count_lines(b, from, "zeduve: records:4 threshold:10, resetting RAS table header signature"), 1u);
    EXPECT_EQ(rt::word(rt::header_bytes(e), 0), orv::RAS_TABLE_HDR_VAL);
    EXPECT_EQ(et::table_sum(e, 4), 0);
    // Turning the signature good keeps the records, unlike the replacement below.
    EXPECT_EQ(c->ras_num_recs, 4u);

    // With the threshold setting 0 a bad table is replaced by an empty good one.
    rt::plant_header(e, orv::RAS_TABLE_HDR_BAD, 20, 20 + 24 * 4);
    orv::zeduve_bad_page_threshold = 0;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    // The setting is a global that outlives this device, so it is put back right after the init
    // that needs it.
    orv::zeduve_bad_page_threshold = -1;
    EXPECT_FALSE(exceeded);
    // The planted header announced four records, so 0 here means that a new table was made and the
    // old one not merely marked good.
    EXPECT_EQ(c->ras_num_recs, 0u);
    EXPECT_EQ(rt::word(rt::header_bytes(e), 0), orv::RAS_TABLE_HDR_VAL);
    rt::drop_device(a);
  });
}

TEST(RasEepromTable, header_outside_the_ring_is_refused_and_the_eeprom_left_as_found) {
  zt::Board b;
  b.run([&] {
    struct Case {
      const char* what;
      uint32_t sig, first, size;
    };
    // Each entry breaks one bound and keeps the other fields valid. The last allowed first offset
    // is 20 + 24 * 10920. The size 0xFFFFFFF8 plus 20 would come out as 12 in 32 bits, so a check
    // that adds before comparing could let it pass. The last entry has the bad signature, so the
    // bounds must hold for such tables too.
    const Case cases[] = {
        {"size below the header", orv::RAS_TABLE_HDR_VAL, 20, 19},
        {"size between records", orv::RAS_TABLE_HDR_VAL, 20, 20 + 24 * 2 + 5},
        {"more records than the capacity", orv::RAS_TABLE_HDR_VAL, 20, 20 + 24 * 10922},
        {"size wrapping 32 bits", orv::RAS_TABLE_HDR_VAL, 20, 0xFFFFFFF8u},
        {"oldest index between records", orv::RAS_TABLE_HDR_VAL, 21, 20 + 24},
        {"oldest index past the capacity", orv::RAS_TABLE_HDR_VAL, 20 + 24 * 10921, 20 + 24},
        {"first offset below the header", orv::RAS_TABLE_HDR_BAD, 4, 20 + 24},
    };
    for (const Case& k : cases) {
      sim::BoardEeprom e;
      rt::plant_header(e, k.sig, k.first, k.size);
      // Kept to show that neither the refused init nor the append after it touches the header.
      const auto before = rt::header_bytes(e);
      orv::zeduve_device* a = rt::ras_device(&e);
      orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
      const size_t from = b.machine->board_lines().size();
      bool exceeded;
      EXPECT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), -22) << k.what;
      EXPECT_EQ(et::count_lines(b, from, "RAS table header out of bounds"), 1u) << k.what;
      EXPECT_EQ(c->ras_num_recs, 0u) << k.what;
      orv::ras_bad_page_record r = rt::page(9);
      // After a refused init an append must fail too; otherwise it would write a fresh header over
      // the one left for inspection.
      EXPECT_EQ(orv::zeduve_ras_eeprom_append(c, &r, 1), -22) << k.what;
      EXPECT_EQ(rt::header_bytes(e), before) << k.what;
      EXPECT_TRUE(e.page_writes().empty()) << k.what;
      rt::drop_device(a);
    }
  });
}

TEST(RasEepromTable, checksum_mismatch_is_reported_and_the_table_not_rewritten) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    et::plant_records(e, 0, 2);
    // The last argument puts the checksum off by one, which is the error:1 in the log line.
    rt::plant_header(e, orv::RAS_TABLE_HDR_VAL, 20, 20 + 48, 1);
    orv::zeduve_device* a = rt::ras_device(&e);
    orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
    const size_t from = b.machine->board_lines().size();
    bool exceeded;
    // A wrong checksum does not fail the init; it is remembered in checksum_bad, and that makes
    // the append below return -EIO.
    EXPECT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    EXPECT_EQ(et::count_lines(b, from, "RAS table incorrect checksum or error:1"), 1u);
    EXPECT_TRUE(c->checksum_bad);
    orv::ras_bad_page_record r = rt::page(9);
    EXPECT_EQ(orv::zeduve_ras_eeprom_append(c, &r, 1), -5);
    // Covers both the init and the refused append.
    EXPECT_TRUE(e.page_writes().empty());
    // A signature that is neither good nor bad: replaced by an empty table.
    rt::plant_header(e, 0x12345678, 20, 20);
    EXPECT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    EXPECT_EQ(rt::word(rt::header_bytes(e), 0), orv::RAS_TABLE_HDR_VAL);
    // Creating the new table also clears the flag left by the mismatch, so appends are no longer
    // held back by it.
    EXPECT_FALSE(c->checksum_bad);
    rt::drop_device(a);
  });
}

TEST(RasEepromTable, other_chips_and_missing_adapter) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    orv::zeduve_device* a = rt::ras_device(&e, 100, orv::CHIP_ZEDA10);
    bool exceeded;
    EXPECT_EQ(orv::zeduve_ras_eeprom_init(&a->ras->eeprom_control, &exceeded), 0);
    // A chip without this table gets success and not one transfer, and the threshold check answers
    // false.
    EXPECT_EQ(e.transactions(), 0u);
    EXPECT_FALSE(orv::zeduve_ras_eeprom_check_err_threshold(a));
    rt::drop_device(a);
    a = rt::ras_device(&e);
    a->pm.smu_i2c.algo = nullptr;
    // Without transfer functions the adapter is unusable, which init reports as -ENOENT; they are
    // put back so that the bus errors below come from the model.
    EXPECT_EQ(orv::zeduve_ras_eeprom_init(&a->ras->eeprom_control, &exceeded), -2);
    a->pm.smu_i2c.algo = &rt::kEepromAlgo;
    // A stuck bus: the header read fails and is returned.
    e.set_stuck(true);
    EXPECT_EQ(orv::zeduve_ras_eeprom_init(&a->ras->eeprom_control, &exceeded), -5);
    e.set_stuck(false);
    // A transfer that completes only its address message: a short header
    // read is an error, not an empty success.
    rt::g_short_transfers = 1;
    EXPECT_EQ(orv::zeduve_ras_eeprom_init(&a->ras->eeprom_control, &exceeded), -5);
    // Another global: left set, it would affect transfers in later tests.
    rt::g_short_transfers = 0;
    rt::drop_device(a);
  });
}

// The table views: the size line, and the dump of the header and every
// record oldest first (across the ring's end) with its byte offset, both
// served by window; without RAS state the size says so and the dump is
// empty, and a bad table dumps no records.
TEST(RasEepromTable, table_views_print_the_size_and_dump_the_records_oldest_first) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    et::plant_records(e, 10919, 3);
    rt::plant_header(e, orv::RAS_TABLE_HDR_VAL, 20 + 24 * 10919, 20 + 24 * 3);
    orv::zeduve_device* a = rt::ras_device(&e);
    orv::zeduve_ras_eeprom_control* c = &a->ras->eeprom_control;
    bool exceeded;
    ASSERT_EQ(orv::zeduve_ras_eeprom_init(c, &exceeded), 0);
    // Calls a view function for `size` bytes from `pos` and returns what it produced, with a
    // negative result turned into text so that it fails the string comparison readably.
    auto view = [&](long (*fn)(orv::zeduve_device*, char*, size_t, orv::u64), size_t size, orv::u64 pos) {
      // One byte more than the window, filled with '#': if the function writes past `size`, for
      // instance with a terminator, the last one changes.
      std::vector<char> buf(size + 1, '#');
      const long n = fn(a, buf.data(), size, pos);
      EXPECT_EQ(buf[size], '#') << "written past the window";
      return n < 0 ? std::string("error ") + std::to_string(n) : std::string(buf.data(), static_cast<size_t>(n));
    };
    // (262,144 - 20) / 24 is 10921.8, rounded down to 10921.
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_size_read, 4096, 0), "262144 bytes or 10921 records\n");
    // Skips "262144 " (7 characters) and takes the next 5.
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_size_read, 5, 7), "bytes");
    // The checksum depends on the planted bytes, so its text is built from the loaded header
    // instead of being fixed.
    char sum[16];
    ::snprintf(sum, sizeof(sum), "0x%08X", c->tbl_hdr.checksum);
    // The offsets show the wrap: 0x3FFBC is slot 10919, 0x3FFD4 is 24 bytes further on, and
    // 0x00014 is slot 0 right behind the 20-byte header. Size 0x5C is 92, a header and three
    // records.
    const std::string dump =
        std::string(" Signature    Version  FirstOffs       Size   Checksum\n") +
        "0x414D4452 0x00010000 0x0003FFBC 0x0000005C " + sum + "\n" +
        "Index  Offset ErrType Bank/CU          TimeStamp      Offs/Addr MemChl MCUMCID    RetiredPage\n"
        "    0 0x3FFBC      ue    0x00 0x0000000000013AA7 0x000012AA7000   0x07    0x04 0x000000012AA7\n"
        "    1 0x3FFD4      ue    0x00 0x0000000000013AA8 0x000012AA8000   0x00    0x05 0x000000012AA8\n"
        "    2 0x00014      ue    0x00 0x0000000000011000 0x000010000000   0x00    0x00 0x000000010000\n";
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_dump_read, 4096, 0), dump);
    // Windows: the middle, the tail, past the end.
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_dump_read, 40, 100), dump.substr(100, 40));
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_dump_read, 4096, dump.size() - 10), dump.substr(dump.size() - 10));
    // A position exactly at the end gives an empty result, not an error, as a reader looping to
    // the end expects.
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_dump_read, 4096, dump.size()), "");
    // A bad table: header and column line only.
    c->tbl_bad = true;
    // Cuts just before the first record's row, which leaves the table header and the column
    // titles.
    const std::string head = dump.substr(0, dump.find("    0 0x3FFBC"));
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_dump_read, 4096, 0), head);
    c->tbl_bad = false;
    orv::zeduve_ras* ras = a->ras;
    a->ras = nullptr;
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_size_read, 4096, 0), "Not supported\n");
    EXPECT_EQ(view(orv::zeduve_ras_eeprom_dump_read, 4096, 0), "");
    // Put back before the device is dropped, so that it is whole again; c points into this state
    // too.
    a->ras = ras;
    rt::drop_device(a);
  });
}
