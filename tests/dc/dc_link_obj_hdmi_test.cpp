// The external HDMI chips behind a connector: the retimer settings of a DIG
// engine from the integrated information and their bounds, the retimer
// write sequence with its apply writes, the default retimer sequence and the
// redriver message, all as I2C transactions on the link's DDC line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "tests/dc/dc_link_obj_rig.h"

namespace dclinkobj {
namespace {

class DcLinkObjHdmi : public DcLinkObjTest {
 protected:
  dc_stream_state stream{};
  pipe_ctx pipe{};
  sim::RegisterSlave chip;

  void SetUp() override {
    DcLinkObjTest::SetUp();
    stream.ctx = &ctx;
    stream.link = &link;  // the DDC rig's link on line 0
    pipe.stream = &stream;
    // Opens every register to writes, since the read-back cases depend on the chip returning what
    // was last written to 0x0A.
    for (bool& w : chip.writable) w = true;
  }

  // The I2C transactions on the bus, as "w<reg>=<val>" (two-byte write),
  // "w<reg>" (one-byte write), "r<n>" (read) and "!" for a NACKed one.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    char buf[32];
    // Length picks the form: {0x0A, 0x12} gives "w0A=12" and a lone {0x0A}, which sets the
    // register for a following read, gives "w0A". Longer messages show only their byte count, so
    // the redriver test compares the raw bytes instead.
    for (const auto& t : model.i2c_trace) {
      if (t.read_len)
        ::snprintf(buf, sizeof buf, "r%u", unsigned(t.read_len));
      else if (t.written.size() == 2)
        ::snprintf(buf, sizeof buf, "w%02X=%02X", t.written[0], t.written[1]);
      else if (t.written.size() == 1)
        ::snprintf(buf, sizeof buf, "w%02X", t.written[0]);
      else
        ::snprintf(buf, sizeof buf, "w%zu", t.written.size());
      out.push_back(std::string(buf) + (t.acked ? "" : "!"));
    }
    return out;
  }
  // Gives the 8-bit address of each transaction in bus order; the lowest bit is the transfer
  // direction, so a read differs from a write to the same chip.
  std::vector<u8> addresses() const {
    std::vector<u8> out;
    for (const auto& t : model.i2c_trace) out.push_back(t.addr8);
    return out;
  }
};

using Trace = std::vector<std::string>;

// Builds settings from short lists and takes both counts from the list sizes. Nothing here checks
// the sizes, so the lists must fit the two arrays. The default 0xBA is the 8-bit form of 0x5D,
// where the tests attach their chip (0x5D * 2 = 0xBA).
ext_hdmi_settings settings_of(std::vector<ext_hdmi_reg_setting> regs, std::vector<ext_hdmi_reg_setting> regs_6g = {},
                              u8 addr = 0xBA) {
  ext_hdmi_settings s{};
  s.slv_addr = addr;
  s.reg_num = u8(regs.size());
  for (size_t i = 0; i < regs.size(); ++i) s.reg_settings[i] = regs[i];
  s.reg_num_6g = u8(regs_6g.size());
  for (size_t i = 0; i < regs_6g.size(); ++i) s.reg_settings_6g[i] = regs_6g[i];
  return s;
}

TEST_F(DcLinkObjHdmi, DcLinkObj_ext_hdmi_settings_of_a_dig_engine_and_their_bounds) {
  bios_integrated_info info{};
  info.gpu_cap_info = INTEGRATED_INFO_CAP_EXT_HDMI_SETTINGS;
  for (u32 e = 0; e < 4; ++e) {
    bios_hdmi_retimer_set& set = info.dp_retimer_set[e];
    // Address and first value differ per engine, so reading another engine's set would show up:
    // DIG D (3) has address 0xB6 and value 0x13.
    set.i2c_slave_addr = u8(0xB0 + 2 * e);
    set.reg_num = 2;
    set.reg_settings[0] = {0x0A, u8(0x10 + e)};
    set.reg_settings[1] = {0x20, 0x05};
    set.reg_settings[2] = {0x7F, 0x00};  // past the count: not checked
    set.reg_num_6g = 1;
    set.reg_settings_6g[0] = {0x0B, 0xDA};
    set.reg_settings_6g[1] = {0x7F, 0x00};
  }
  bios.integrated_info = &info;

  struct {
    const char* name;
    engine_id engine;
    void (*edit)(bios_integrated_info&);
    bool ok;
  } cases[] = {
      {"dig_a", ENGINE_ID_DIGA, nullptr, true},
      {"dig_d", ENGINE_ID_DIGD, nullptr, true},
      {"dig_e", ENGINE_ID_DIGE, nullptr, false},
      {"unknown_engine", ENGINE_ID_UNKNOWN, nullptr, false},
      {"no_cap_bit", ENGINE_ID_DIGB, [](bios_integrated_info& i) { i.gpu_cap_info = 0x1F; }, false},
      {"zero_address", ENGINE_ID_DIGB, [](bios_integrated_info& i) { i.dp_retimer_set[1].i2c_slave_addr = 0; }, false},
      {"nine_registers", ENGINE_ID_DIGB,
       [](bios_integrated_info& i) {
         i.dp_retimer_set[1].reg_num = 9;
         // Raising the count to nine brings entry 2 into the checked range, so its 0x7F must
         // become a valid index first. Entries 3 to 8 are zero from the initialisation and pass as
         // they are.
         i.dp_retimer_set[1].reg_settings[2].index = 0x05;
       },
       true},
      {"ten_registers", ENGINE_ID_DIGB, [](bios_integrated_info& i) { i.dp_retimer_set[1].reg_num = 10; }, false},
      {"three_6g", ENGINE_ID_DIGB,
       [](bios_integrated_info& i) {
         i.dp_retimer_set[1].reg_num_6g = 3;
         i.dp_retimer_set[1].reg_settings_6g[1].index = 0x0C;
       },
       true},
      {"four_6g", ENGINE_ID_DIGB,
       [](bios_integrated_info& i) {
         i.dp_retimer_set[1].reg_num_6g = 4;
         // Entries 1 and 2 get valid indexes, leaving the count of 4 as the reason for the
         // refusal.
         i.dp_retimer_set[1].reg_settings_6g[1] = {0x0C, 0};
         i.dp_retimer_set[1].reg_settings_6g[2] = {0x0C, 0};
       },
       false},
      {"index_past_0x20", ENGINE_ID_DIGB, [](bios_integrated_info& i) { i.dp_retimer_set[1].reg_settings[1].index = 0x21; },
       false},
      {"6g_index_past_0x20", ENGINE_ID_DIGB,
       [](bios_integrated_info& i) { i.dp_retimer_set[1].reg_settings_6g[0].index = 0x21; }, false},
  };
  for (const auto& c : cases) {
    // Each case edits its own copy, so one case's change cannot reach the next.
    bios_integrated_info copy = info;
    if (c.edit) c.edit(copy);
    bios.integrated_info = &copy;
    ext_hdmi_settings s{};
    EXPECT_EQ(get_ext_hdmi_settings(&pipe, c.engine, &s), c.ok) << c.name;
    if (c.ok) {
      const u32 e = u32(c.engine);
      EXPECT_EQ(s.slv_addr, 0xB0 + 2 * e) << c.name;
      const bios_hdmi_retimer_set& set = copy.dp_retimer_set[e];
      EXPECT_EQ(s.reg_num, set.reg_num) << c.name;
      EXPECT_EQ(s.reg_num_6g, set.reg_num_6g) << c.name;
      // Compares the whole array and not just the first reg_num entries: for DIG A the count is 2,
      // yet entry 2 with index 0x7F must be copied too.
      for (u32 i = 0; i < EXT_HDMI_REG_NUM; ++i) {
        EXPECT_EQ(s.reg_settings[i].i2c_reg_index, set.reg_settings[i].index) << c.name << i;
        EXPECT_EQ(s.reg_settings[i].i2c_reg_val, set.reg_settings[i].value) << c.name << i;
      }
      for (u32 i = 0; i < EXT_HDMI_6G_REG_NUM; ++i) {
        EXPECT_EQ(s.reg_settings_6g[i].i2c_reg_index, set.reg_settings_6g[i].index) << c.name << i;
        EXPECT_EQ(s.reg_settings_6g[i].i2c_reg_val, set.reg_settings_6g[i].value) << c.name << i;
      }
    }
  }
  // The info structures are locals of this test, so the pointer is dropped before they go away.
  bios.integrated_info = nullptr;
}

// The apply write sets bit 2 (0x04) in register 0x0A. After a write to 0x0A the value just written
// is used: 0x12 | 0x04 = 0x16. After 0x0B or 0x0C the register is read first: 0x31 | 0x04 = 0x35.
// In the 6g case the read after 0x0B returns the 0x44 written just before, so 0x44 is written
// again.
TEST_F(DcLinkObjHdmi, DcLinkObj_retimer_writes_pairs_with_apply_writes) {
  lines[0].bus.attach(0x5D, &chip);
  // Register 0x0A reads back 0x31 at the start of each case.
  struct {
    const char* name;
    bool vga, over_340;
    ext_hdmi_settings s;
    Trace want;
  } cases[] = {
      {"apply_after_0a_uses_the_written_value", false, false, settings_of({{0x0A, 0x12}}), {"w0A=12", "w0A=16"}},
      {"apply_after_0b_and_0c_reads_0a", false, false, settings_of({{0x0B, 0xD8}, {0x0C, 0x91}}),
       {"w0B=D8", "w0A", "r1", "w0A=35", "w0C=91", "w0A", "r1", "w0A=35"}},
      {"plain_registers_and_0x20_have_no_apply", false, false, settings_of({{0x09, 0x01}, {0x20, 0x02}, {0x0D, 0x03}}),
       {"w09=01", "w20=02", "w0D=03"}},
      {"6g_pairs_only_above_340", false, false, settings_of({{0x09, 0x01}}, {{0x0A, 0x40}}), {"w09=01"}},
      {"6g_pairs_above_340", false, true, settings_of({{0x09, 0x01}}, {{0x0A, 0x40}, {0x0B, 0x41}}),
       {"w09=01", "w0A=40", "w0A=44", "w0B=41", "w0A", "r1", "w0A=44"}},
      {"vga_mode_extra_writes", true, false, settings_of({{0x09, 0x01}}), {"w09=01", "wFF=01", "w00=23", "wFF=00"}},
  };
  for (const auto& c : cases) {
    // The chip keeps its registers between cases, and an earlier apply write would change what the
    // next read-back returns.
    chip.regs[0x0A] = 0x31;
    model.i2c_trace.clear();
    const std::string board = on_board([&] { write_i2c_retimer_setting(&pipe, c.vga, c.over_340, &c.s); });
    EXPECT_EQ(trace(), c.want) << c.name;
    // The mask drops the direction bit, because some of these sequences contain reads.
    for (u8 a : addresses()) EXPECT_EQ(a & 0xFE, 0xBA) << c.name;
    EXPECT_EQ(board.find("Set retimer failed"), std::string::npos) << c.name;
  }
}

TEST_F(DcLinkObjHdmi, DcLinkObj_retimer_bounds_what_the_bios_gives) {
  lines[0].bus.attach(0x5D, &chip);
  // Indexes past 0x20 are skipped; counts past the lists are cut to them.
  ext_hdmi_settings s = settings_of({{0x21, 0x01}, {0x09, 0x02}});
  model.i2c_trace.clear();
  run([&] { write_i2c_retimer_setting(&pipe, false, false, &s); });
  EXPECT_EQ(trace(), (Trace{"w09=02"}));

  s = settings_of({});
  // Registers 0x09 and 0x0D trigger no apply write, so each pair gives exactly one transaction and
  // the trace length shows the cut: counts of 200 become 9 and 3, twelve writes in all.
  for (auto& r : s.reg_settings) r = {0x09, 0x07};
  for (auto& r : s.reg_settings_6g) r = {0x0D, 0x08};
  s.reg_num = 200;
  s.reg_num_6g = 200;
  model.i2c_trace.clear();
  run([&] { write_i2c_retimer_setting(&pipe, false, true, &s); });
  Trace want(9, "w09=07");
  want.insert(want.end(), 3, "w0D=08");
  EXPECT_EQ(trace(), want);
}

TEST_F(DcLinkObjHdmi, DcLinkObj_retimer_stops_at_the_first_failure) {
  sim::ScriptedSlave flaky;
  lines[0].bus.attach(0x5D, &flaky);
  struct {
    const char* name;
    // Indexes count data bytes across transactions, without the address: in the first case 0x09
    // and 0x01 are bytes 0 and 1, so byte 2 is the 0x0D of the next pair. In the second case byte
    // 2 is the 0x0A that selects the register to read.
    std::vector<size_t> nak_at;  // byte indexes the chip refuses
    ext_hdmi_settings s;
    Trace want;
  } cases[] = {
      // The second pair's register byte is refused: nothing more.
      {"failed_write", {2}, settings_of({{0x09, 0x01}, {0x0D, 0x02}, {0x0E, 0x03}}), {"w09=01", "w0D!"}},
      // The read-back of 0x0A is refused: no apply write, no next pair.
      {"failed_read", {2}, settings_of({{0x0B, 0x01}, {0x0D, 0x02}}), {"w0B=01", "w0A!"}},
  };
  for (const auto& c : cases) {
    flaky.written.clear();
    flaky.nak_write_at = c.nak_at;
    model.i2c_trace.clear();
    // VGA mode is on, so the expected traces also show that the extra writes to 0xFF and 0x00 are
    // dropped after a failure.
    const std::string board = on_board([&] { write_i2c_retimer_setting(&pipe, true, false, &c.s); });
    // Only the register part of a refused entry is kept, so "w0D=02!" and "w0D!" compare equal.
    Trace got = trace();
    // A refused byte ends its transaction; compare up to the NACK.
    for (std::string& t : got)
      if (t.back() == '!') t = t.substr(0, 3) + "!";
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_NE(board.find("Set retimer failed"), std::string::npos) << c.name;
  }
}

// The built-in sequence follows each of 0x0A, 0x0B and 0x0C with the apply write 0x17 (0x13 |
// 0x04) and never reads the chip. The rate flag changes only the values for 0x0B and 0x0C, and VGA
// mode appends three writes.
TEST_F(DcLinkObjHdmi, DcLinkObj_default_retimer_sequence) {
  lines[0].bus.attach(0x5D, &chip);
  struct {
    bool vga, over_340;
    Trace want;
  } cases[] = {
      {false, false, {"w0A=13", "w0A=17", "w0B=D8", "w0A=17", "w0C=91", "w0A=17"}},
      {false, true, {"w0A=13", "w0A=17", "w0B=DA", "w0A=17", "w0C=1D", "w0A=17"}},
      {true, false, {"w0A=13", "w0A=17", "w0B=D8", "w0A=17", "w0C=91", "w0A=17", "wFF=01", "w00=23", "wFF=00"}},
  };
  for (const auto& c : cases) {
    model.i2c_trace.clear();
    const std::string board = on_board([&] { write_i2c_default_retimer_setting(&pipe, c.vga, c.over_340); });
    EXPECT_EQ(trace(), c.want) << c.vga << c.over_340;
    // No mask is needed here, as the sequence consists of writes alone.
    for (u8 a : addresses()) EXPECT_EQ(a, 0xBA);
    EXPECT_EQ(board.find("Set default retimer failed"), std::string::npos);
  }
  // No chip answers: the first write fails and the sequence stops.
  lines[0].bus.detach(0x5D);
  model.i2c_trace.clear();
  const std::string board = on_board([&] { write_i2c_default_retimer_setting(&pipe, true, true); });
  // An unanswered attempt is still recorded, so a size of one means that nothing followed the
  // first write.
  EXPECT_EQ(model.i2c_trace.size(), 1u);
  EXPECT_NE(board.find("Set default retimer failed"), std::string::npos);
}

TEST_F(DcLinkObjHdmi, DcLinkObj_redriver_message) {
  // 0x78 is the bus's 10-bit prefix (8-bit 0xF0); the message's first zero
  // byte then selects 10-bit address 0, where the model's chip answers.
  lines[0].bus.attach(0x000, &chip, true);
  for (bool over_340 : {false, true}) {
    model.i2c_trace.clear();
    const std::string board = on_board([&] { write_i2c_redriver_setting(&pipe, over_340); });
    ASSERT_EQ(model.i2c_trace.size(), 1u);
    EXPECT_EQ(model.i2c_trace[0].addr8, 0xF0);
    // The message is 16 bytes sent in one transaction, zero except for bytes 3 to 6; only byte 6
    // depends on the rate flag.
    std::vector<u8> want(16, 0);
    want[3] = want[4] = want[5] = 0x4E;
    want[6] = over_340 ? 0x4E : 0x4A;
    EXPECT_EQ(model.i2c_trace[0].written, want);
    EXPECT_EQ(board.find("Set redriver failed"), std::string::npos);
  }
  // With the chip gone the address finds no answer, which must produce the failure text.
  lines[0].bus.detach(0x000, true);
  const std::string board = on_board([&] { write_i2c_redriver_setting(&pipe, false); });
  EXPECT_NE(board.find("Set redriver failed"), std::string::npos);
}

}  // namespace
}  // namespace dclinkobj
