// Reading an EDID through a block reader: retries, header repair, checksums,
// dropping bad extensions, and the report of a bad EDID.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/drm/drm_connector.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/edid.h"
#include "tests/edid/edid_fixture.h"
#include "tests/support/test_machine.h"

using namespace orv;
using sim::fixtures::Bytes;

namespace {

// A display answering block reads from its bytes; reads of a block past the
// bytes fail.  `bad_reads[b]` reads of block b come back with one byte
// flipped first; `fail_block` fails outright.
struct FakeDisplay {
  // This has to stay the first member, because the tests brace-initialise the struct with the
  // bytes alone and leave the other fields at their defaults.
  Bytes bytes;
  // Counts left to spend, indexed by block. The 256 entries cover the base block and the 255
  // extensions a one-byte count can announce.
  std::vector<int> bad_reads = std::vector<int>(256, 0);
  // -1 equals no block number, so by default nothing fails.
  int fail_block = -1;
  std::vector<unsigned> reads;  // the blocks read, in order

  static int read(void* data, u8* buf, unsigned int block, size_t len) {
    auto* d = static_cast<FakeDisplay*>(data);
    // Recorded before a read can fail, so `reads` counts the attempts and not just the successes.
    d->reads.push_back(block);
    if (static_cast<int>(block) == d->fail_block) return -1;
    size_t off = static_cast<size_t>(block) * EDID_LENGTH;
    // A block must lie wholly inside the bytes: with 256 bytes, block 1 ends at 256 and is served,
    // while block 2 would end at 384 and fails.
    if (off + len > d->bytes.size()) return -1;
    std::memcpy(buf, d->bytes.data() + off, len);
    if (d->bad_reads[block] > 0) {
      d->bad_reads[block]--;
      // The flip moves the block's sum by one, so its checksum cannot hold. Only the caller's
      // buffer changes; `bytes` stays intact and a later read returns the right data.
      buf[40] ^= 0x01;
    }
    return 0;
  }
};

struct Reader : edidtest::EdidTest {
  // One connector serves all reads of a test, so its counters add up from one read() to the next.
  drm_connector conn{};
  Bytes got;
  bool got_null = false;

  // Lets KMS and core debug lines reach the board.
  void show() {
    console_set_level(8);
    drm_debug_mask = DRM_UT_KMS | DRM_UT_CORE;
  }

  // Reads `d` through the driver on the simulated machine and returns the board's text. The name
  // set here is the prefix the log lines are searched for. The result is copied into `got` before
  // it is freed, and its size comes from the extension count in the returned EDID, so a dropped
  // block shortens `got`.
  std::string read(FakeDisplay& d) {
    conn.name = "HDMI-A-1";
    return on_board([&] {
      edid* e = drm_edid_read_blocks(&conn, &FakeDisplay::read, &d);
      got_null = e == nullptr;
      got.clear();
      if (e) {
        const u8* p = reinterpret_cast<const u8*>(e);
        got.assign(p, p + (e->extensions + 1) * EDID_LENGTH);
        kfree(e);
      }
    });
  }
};

// Checks each 128-byte block separately, so an error in one cannot cancel an error in another. The
// size must be a multiple of 128.
bool sums_to_zero(const Bytes& e) {
  for (size_t off = 0; off < e.size(); off += 128) {
    unsigned s = 0;
    for (int i = 0; i < 128; i++) s += e[off + i];
    if (s & 0xff) return false;
  }
  return true;
}

TEST_F(Reader, good_edid_reads_each_block_once) {
  FakeDisplay d{sim::fixtures::edid_hdmi_tv()};
  read(d);
  ASSERT_FALSE(got_null);
  EXPECT_EQ(got, d.bytes);
  EXPECT_EQ(d.reads, (std::vector<unsigned>{0, 1}));
  EXPECT_FALSE(conn.edid_corrupt);
  EXPECT_EQ(conn.bad_edid_counter, 0);
}

TEST_F(Reader, header_with_six_right_bytes_is_repaired_five_is_bad) {
  FakeDisplay d{sim::fixtures::edid_header_6_of_8()};
  read(d);
  ASSERT_FALSE(got_null);
  EXPECT_EQ(drm_edid_header_score(got.data()), 8);
  EXPECT_TRUE(conn.edid_corrupt);
  // Repair touches the eight header bytes and nothing after them.
  EXPECT_EQ(std::memcmp(got.data() + 8, d.bytes.data() + 8, 120), 0);

  FakeDisplay five{sim::fixtures::edid_header_6_of_8()};
  // Bytes 0 and 7 are already wrong in this fixture; a third wrong byte leaves five right ones,
  // one too few for repair.
  five.bytes[1] = 0x00;
  five.bytes[127] = static_cast<u8>(five.bytes[127] + 0xff);  // the checksum over the right header
  read(five);
  EXPECT_TRUE(got_null);
  EXPECT_EQ(five.reads.size(), 4u);  // four tries at block 0
  // The same connector was used for the repaired EDID above, so a count of 1 also shows that the
  // repair was not counted as a bad EDID.
  EXPECT_EQ(conn.bad_edid_counter, 1);
}

TEST_F(Reader, bad_cta_checksum_is_kept_bad_displayid_is_dropped) {
  FakeDisplay d{sim::fixtures::edid_bad_ext_checksum()};
  show();
  std::string board = read(d);
  ASSERT_FALSE(got_null);
  ASSERT_EQ(got.size(), 256u);
  EXPECT_EQ(got[126], 1);
  // The extension count fell from 2 to 1, so the checksum byte must rise by one to keep the
  // block's sum at zero. The cast wraps 0xff to 0.
  EXPECT_EQ(got[127], static_cast<u8>(d.bytes[127] + 1));
  EXPECT_TRUE(sums_to_zero(Bytes(got.begin(), got.begin() + 128)));
  EXPECT_EQ(got[128], CEA_EXT);
  EXPECT_EQ(std::memcmp(got.data() + 128, d.bytes.data() + 128, 128), 0);
  // Block 2 was read four times.
  EXPECT_EQ(d.reads, (std::vector<unsigned>{0, 1, 2, 2, 2, 2}));
  // The real checksum byte is that of the last block.
  unsigned s = 0;
  for (int i = 0; i < 127; i++) s += d.bytes[256 + i];
  // When the sum is already a multiple of 256 this gives 256, which the cast turns into the right
  // checksum, 0.
  EXPECT_EQ(conn.real_edid_checksum, static_cast<u8>(256 - (s & 0xff)));
  EXPECT_NE(board.find("HDMI-A-1: EDID is invalid:\n"), std::string::npos) << board;
  EXPECT_NE(board.find("\t[00] GOOD 00 ff ff ff ff ff ff 00"), std::string::npos) << board;
  EXPECT_NE(board.find("\t[01] GOOD 02 03"), std::string::npos) << board;
  // The dump shows the blocks as they were read, so the dropped one is still in it.
  EXPECT_NE(board.find("\t[02] BAD  70 13"), std::string::npos) << board;
}

TEST_F(Reader, a_block_that_recovers_within_four_tries_is_kept) {
  FakeDisplay d{sim::fixtures::edid_dp_tiled_monitor()};
  // Three bad reads and then a good one use up exactly the four tries. Block 1 gets four of its
  // own, which makes eight reads in all.
  d.bad_reads[0] = 3;
  d.bad_reads[1] = 3;
  read(d);
  ASSERT_FALSE(got_null);
  EXPECT_EQ(got, d.bytes);
  EXPECT_EQ(d.reads.size(), 8u);
  EXPECT_EQ(conn.bad_edid_counter, 0);
}

// Unlike a bad checksum, which costs only the extension concerned, an error returned by the reader
// for block 1 also throws away the good base block.
TEST_F(Reader, read_failure_of_any_block_discards_the_edid) {
  for (int block : {0, 1}) {
    FakeDisplay d{sim::fixtures::edid_hdmi_tv()};
    d.fail_block = block;
    read(d);
    EXPECT_TRUE(got_null) << block;
  }
}

// 128 zero bytes sum to zero, so the checksum alone would let this block pass; it is recognised as
// all zeroes and given up after a single read.
TEST_F(Reader, all_zero_base_block_is_counted_and_not_retried) {
  FakeDisplay d{Bytes(128, 0)};
  show();
  std::string board = read(d);
  EXPECT_TRUE(got_null);
  EXPECT_EQ(d.reads.size(), 1u);
  EXPECT_EQ(conn.null_edid_counter, 1);
  EXPECT_NE(board.find("\t[00] ZERO 00 00"), std::string::npos) << board;
}

class Validity : public edidtest::EdidTest {};

TEST_F(Validity, block_rules) {
  std::string board = on_board([] {
    Bytes base = sim::fixtures::edid_laptop_panel();
    // Starts as true so that the call is seen to clear it.
    bool corrupt = true;
    EXPECT_TRUE(drm_edid_block_valid(base.data(), 0, true, &corrupt));
    EXPECT_FALSE(corrupt);

    Bytes v2 = base;
    v2[18] = 2;
    // With the checksum put right again, the version byte is the only reason left to refuse the
    // block.
    sim::fixtures::fix_checksums(v2);
    EXPECT_FALSE(drm_edid_block_valid(v2.data(), 0, false, nullptr));

    // An unknown revision under major version 1 is accepted, whereas another major version is not.
    Bytes r5 = base;
    r5[19] = 5;
    sim::fixtures::fix_checksums(r5);
    EXPECT_TRUE(drm_edid_block_valid(r5.data(), 0, false, nullptr));

    Bytes sum = base;
    sum[127] ^= 1;
    corrupt = false;
    EXPECT_FALSE(drm_edid_block_valid(sum.data(), 0, true, &corrupt));
    EXPECT_TRUE(corrupt);

    Bytes zero(128, 0);
    EXPECT_FALSE(drm_edid_block_valid(zero.data(), 1, true, nullptr));
    EXPECT_FALSE(drm_edid_block_valid(nullptr, 0, false, nullptr));
  });
  // This line comes from the call on `v2`, which passed false as its third argument: that flag
  // does not silence the version message.
  EXPECT_NE(board.find("[drm] EDID has major version 2, instead of 1\n"), std::string::npos) << board;
  EXPECT_NE(board.find("[drm] EDID checksum is invalid, remainder is "), std::string::npos) << board;
  EXPECT_NE(board.find("Raw EDID:\n \t00 ff ff ff ff ff ff 00"), std::string::npos) << board;
  EXPECT_NE(board.find("EDID block is all zeroes\n"), std::string::npos) << board;
}

TEST(EdidUtil, equal_duplicate_and_is_valid) {
  orvtest::Machine machine;
  machine.run_program([] {
    orv::identify_boot_cpu();
    // drm_edid_duplicate allocates its copy, so memory must be up before it is called.
    ASSERT_EQ(orv::memory_init(), 0);
    Bytes a = sim::fixtures::edid_hdmi_tv();
    Bytes b = sim::fixtures::edid_laptop_panel();
    auto* ea = reinterpret_cast<edid*>(a.data());
    auto* eb = reinterpret_cast<edid*>(b.data());
    EXPECT_TRUE(drm_edid_equal(nullptr, nullptr));
    EXPECT_FALSE(drm_edid_equal(ea, nullptr));
    EXPECT_FALSE(drm_edid_equal(ea, eb));
    edid* copy = drm_edid_duplicate(ea);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(drm_edid_equal(ea, copy));
    // Byte 200 lies in block 1, so this shows that the comparison covers the extensions as well as
    // the base block.
    reinterpret_cast<u8*>(copy)[200] ^= 1;
    EXPECT_FALSE(drm_edid_equal(ea, copy));
    EXPECT_TRUE(drm_edid_is_valid(copy));  // a CTA block with a wrong checksum is accepted
    // Byte 20 lies in the base block, outside the header and the version bytes, so it is the
    // checksum that fails. Here a wrong one is not forgiven.
    reinterpret_cast<u8*>(copy)[20] ^= 1;
    EXPECT_FALSE(drm_edid_is_valid(copy));
    kfree(copy);
    EXPECT_TRUE(drm_edid_is_valid(ea));
    EXPECT_FALSE(drm_edid_is_valid(nullptr));
  });
}

TEST(EdidQuirks, first_matching_row_wins) {
  Bytes q = sim::fixtures::edid_quirk_monitor();
  EXPECT_EQ(drm_edid_get_quirks(reinterpret_cast<edid*>(q.data())), EDID_QUIRK_DETAILED_SYNC_PP);
  Bytes none = sim::fixtures::edid_laptop_panel();
  EXPECT_EQ(drm_edid_get_quirks(reinterpret_cast<edid*>(none.data())), 0u);
  // A row per product: VLV 0x91B5 is non-desktop, 0x91A9 is not listed.
  sim::fixtures::BaseBlock b;
  b.manufacturer = "VLV";
  b.product = 0x91b5;
  Bytes v = sim::fixtures::base_block(b);
  EXPECT_EQ(drm_edid_get_quirks(reinterpret_cast<edid*>(v.data())), EDID_QUIRK_NON_DESKTOP);
  // The manufacturer stays the same, so a result of 0 shows that the product code has to match
  // too.
  b.product = 0x91a9;
  v = sim::fixtures::base_block(b);
  EXPECT_EQ(drm_edid_get_quirks(reinterpret_cast<edid*>(v.data())), 0u);
}

}  // namespace
