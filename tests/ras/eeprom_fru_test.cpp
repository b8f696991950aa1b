// Board EEPROM access (page-wise writes with the write cycle, the adapter
// quirk limits) and the FRU product record, against the EEPROM model.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "tests/ras/ras_fixture.h"

// The 300 bytes start 16 bytes short of a page end, so the write has to split into 16, 256 and 28
// bytes. The same device then serves the read-back, the quirk limits and the missing acknowledge,
// so a setting made for one step is undone before the next.
TEST(BoardEeprom, writes_go_page_by_page_with_the_write_cycle_after_each) {
  zt::Board b;
  b.run([&] {
    sim::BoardEeprom e;
    orv::zeduve_device* a = rt::ras_device(&e);
    std::vector<uint8_t> data(300);
    // Multiplying by 7 gives 256 different values before the pattern repeats, so a byte misplaced
    // within a page shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    const int64_t t0 = orv::ktime_get_ns();
    EXPECT_EQ(orv::zeduve_eeprom_write(&a->pm.smu_i2c, 0x100F0, data.data(), 300), 300);
    ASSERT_EQ(e.page_writes().size(), 3u);
    // The model reports a page write by its page base, hence 0x10000 although the data begins at
    // 0x100F0.
    const uint32_t want_addr[3] = {0x10000, 0x10100, 0x10200};
    const uint32_t want_len[3] = {16, 256, 28};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(e.page_writes()[i].addr, want_addr[i]);
      EXPECT_EQ(e.page_writes()[i].bytes, want_len[i]);
    }
    EXPECT_GE(e.page_writes()[1].at_ns - e.page_writes()[0].at_ns, sim::BoardEeprom::kWriteCycleNs);
    // Timing the whole call also takes in a wait after the last page, which the gap between two
    // page writes cannot show.
    EXPECT_GE(orv::ktime_get_ns() - t0, 30'000'000);
    // Device 1 at I2C address 0x51.
    EXPECT_EQ(rt::g_seen[0].addr, 0x51);
    std::vector<uint8_t> back(300);
    EXPECT_EQ(orv::zeduve_eeprom_read(&a->pm.smu_i2c, 0x100F0, back.data(), 300), 300);
    EXPECT_EQ(back, data);

    // Nothing to read: no traffic.
    rt::g_seen.clear();
    EXPECT_EQ(orv::zeduve_eeprom_read(&a->pm.smu_i2c, 0, back.data(), 0), 0);
    EXPECT_TRUE(rt::g_seen.empty());

    // Quirk limits: 2 is refused with the rate-limited line; 18 cuts reads into 16s.
    orv::i2c_adapter_quirks q = {};
    q.max_read_len = 2;
    a->pm.smu_i2c.quirks = &q;
    const size_t from = b.machine->board_lines().size();
    // The limit also has to cover the two EEPROM address bytes, so 2 leaves no room for data and
    // the call returns -EINVAL.
    EXPECT_EQ(orv::zeduve_eeprom_read(&a->pm.smu_i2c, 0x10, back.data(), 5), -22);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: maddr:0x0010 size:0x05:quirk max_read_len must be > 2").size(), 1u);
    q.max_read_len = 18;
    rt::g_seen.clear();
    EXPECT_EQ(orv::zeduve_eeprom_read(&a->pm.smu_i2c, 0x100F0, back.data(), 40), 40);
    // 18 less the 2 address bytes leaves 16 a read, so 40 bytes become 16, 16 and 8. The odd
    // entries are the reads.
    ASSERT_EQ(rt::g_seen.size(), 6u);   // three sequences of an address write and a read
    EXPECT_EQ(rt::g_seen[1].len, 16u);
    EXPECT_EQ(rt::g_seen[5].len, 8u);
    // q is a local of this lambda, so the device must not keep its address, and the next write has
    // to run without a limit.
    a->pm.smu_i2c.quirks = nullptr;

    // A device that does not answer.
    e.set_nak_at(0x10005);
    // The refused byte 0x10005 lies inside the 16 bytes written; the failure must come back as
    // -EIO, not as a short count.
    EXPECT_EQ(orv::zeduve_eeprom_write(&a->pm.smu_i2c, 0x10000, data.data(), 16), -5);
    e.set_nak_at(-1);
    rt::drop_device(a);
  });
}

namespace fru_test {

// The FRU fields from 0x6000B: each a length byte (0xC0 + n) and n bytes.
void plant_fru(sim::BoardEeprom& e, const std::vector<std::string>& fields, int bad_length_at = -1) {
  uint32_t p = 0x6000B;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The 0xC0 + n form fits the byte for n up to 63; 64 would overflow to 0. A spoiled length
    // byte leaves the text and the position of later fields unchanged.
    const uint8_t len = static_cast<int>(i) == bad_length_at ? 0x10 : static_cast<uint8_t>(0xC0 + fields[i].size());
    e.poke(p, &len, 1);
    e.poke(p + 1, reinterpret_cast<const uint8_t*>(fields[i].data()), static_cast<uint32_t>(fields[i].size()));
    // "DOV" puts 0xC3 at 0x6000B and its text from 0x6000C, so the next length byte lands at
    // 0x6000F.
    p += 1 + static_cast<uint32_t>(fields[i].size());
  }
}

}  // namespace fru_test

TEST(Fru, product_fields_by_length) {
  zt::Board b;
  b.run([&] {
    orv::atom_context* ctx = zt::Board::adev()->mode_info.atom_context;
    ASSERT_NE(ctx, nullptr);
    orv::u8 saved[sizeof(ctx->vbios_version)];
    memcpy(saved, ctx->vbios_version, sizeof(saved));
    // The copy takes as many bytes as the array has, so the literal must be at least that long: 16
    // characters, three written zeros and the terminator make 20.
    memcpy(ctx->vbios_version, "113-D1630100-100\0\0\0", sizeof(saved));
    const std::string n31(31, 'N'), n40 = std::string(31, 'L') + "123456789";
    struct Case {
      const char* what;
      std::vector<std::string> fields;
      int bad_length_at;
      int result;
      const char* name;
      const char* number;
      const char* serial;
      const char* line;
    };
    const Case cases[] = {
        {"short fields", {"DOV", "Zeda Server", "102-D16301", "A1", "SN0001"}, -1, 0, "Zeda Server", "102-D16301",
         "SN0001", nullptr},
        {"31-character name", {"DOV", n31, "P", "V", "S"}, -1, 0, n31.c_str(), "P", "S", nullptr},
        {"40-character name keeps 31", {"DOV", n40, "P", "V", "S"}, -1, 0, n31.c_str() /* replaced below */, "P", "S",
         nullptr},
        {"long number keeps 15", {"DOV", "N", "0123456789ABCDEFGH", "V", "S"}, -1, 0, "N", "0123456789ABCDE", "S",
         "FRU Product Number is larger than 16 characters. This is likely a mistake"},
        {"long serial keeps 15", {"DOV", "N", "P", "V", "0123456789ABCDEFGH"}, -1, 0, "N", "P", "0123456789ABCDE",
         "FRU Serial Number is larger than 16 characters. This is likely a mistake"},
        {"bad length byte of the name", {"DOV", "N", "P", "V", "S"}, 1, -22, "", "", "",
         "Failed to read FRU product name, ret:-22"},
    };
    for (const Case& k : cases) {
      sim::BoardEeprom e;
      fru_test::plant_fru(e, k.fields, k.bad_length_at);
      orv::zeduve_device* a = rt::ras_device(&e);
      memset(a->product_name, 0, sizeof(a->product_name));
      memset(a->product_number, 0, sizeof(a->product_number));
      memset(a->serial, 0, sizeof(a->serial));
      const size_t from = b.machine->board_lines().size();
      EXPECT_EQ(orv::zeduve_fru_get_product_info(a), k.result) << k.what;
      // The 40-character case is recognised by its input and its expected name cut here to 31
      // characters, in place of the table's entry.
      const std::string want_name = k.fields[1] == n40 ? n40.substr(0, 31) : k.name;
      EXPECT_EQ(std::string(a->product_name), k.result ? "" : want_name) << k.what;
      EXPECT_EQ(std::string(a->product_number), k.number) << k.what;
      EXPECT_EQ(std::string(a->serial), k.serial) << k.what;
      if (k.line) EXPECT_EQ(pt::lines_since(b, from, k.line).size(), 1u) << k.what;
      rt::drop_device(a);
    }

    // A failing serial-number read keeps the name and number already stored.
    {
      sim::BoardEeprom e;
      orv::zeduve_device* a = rt::ras_device(&e);
      fru_test::plant_fru(e, {"DOV", "Name", "Num", "V"});
      const uint8_t bad = 0x05;   // the serial's length byte: not a field
      // The four planted fields take 4 + 5 + 4 + 2 = 15 bytes, which puts the serial's length byte
      // at 0x6001A.
      e.poke(0x6000B + 4 + 5 + 4 + 2, &bad, 1);
      const size_t from = b.machine->board_lines().size();
      EXPECT_EQ(orv::zeduve_fru_get_product_info(a), -22);
      EXPECT_EQ(std::string(a->product_name), "Name");
      EXPECT_EQ(std::string(a->product_number), "Num");
      EXPECT_EQ(pt::lines_since(b, from, "Failed to read FRU serial number, ret:-22").size(), 1u);
      rt::drop_device(a);
    }

    // Another board (neither D161 nor D163): nothing read.
    memcpy(ctx->vbios_version, "113-D3420100-100\0\0\0", sizeof(saved));
    {
      sim::BoardEeprom e;
      orv::zeduve_device* a = rt::ras_device(&e);
      // A board without this record counts as success, so callers get 0 and no I2C transfer takes
      // place.
      EXPECT_EQ(orv::zeduve_fru_get_product_info(a), 0);
      EXPECT_EQ(e.transactions(), 0u);
      rt::drop_device(a);
    }
    // The checks since the version was changed are EXPECTs, which do not return early, so a failed
    // one still reaches this restore.
    memcpy(ctx->vbios_version, saved, sizeof(saved));
  });
}
