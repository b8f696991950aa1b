// BACO: the command engine and the chips' sequences against a small model
// of the BACO handshake registers (reached through the device's indirect
// register path of a bare device).
#include <map>
#include <set>

#include "drivers/gpu/drm/dov/pm/powerkit/baco.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "tests/powerkit/pk_fixture.h"

namespace pk_baco_test {

namespace pk = orv::pk;
namespace z = orv;

// Register bases of the Zeda model: the bus interface's segments and the
// thermal block.
const uint32_t kNbif[3] = {0x0, 0x100, 0x3000};
const uint32_t kThm[1] = {0x16600};
constexpr uint32_t kSmu7Cntl = 0x14E5, kSmu7Strap = 0x14D7;
// Absolute dword addresses. The control and strap registers lie in the bus-interface segment with
// base 0x3000, so control is 0x310B; the thermal register is 0x1667C.
constexpr uint32_t kZedaCntl = 0x3000 + 0x10B, kZedaStrap = 0x3000, kThmBaco = 0x16600 + 0x7C;

// The handshake: the status bits follow the requests at once.
struct Model {
  // Keyed by dword index, not by byte offset. A register that nothing has set reads as 0, because
  // operator[] creates it.
  std::map<uint32_t, uint32_t> regs;
  std::vector<uint32_t> writes;
  std::vector<uint32_t> smc_addrs;   // SMC addresses written to the index register 0x80
  std::map<uint32_t, uint32_t> reads;
  uint32_t match_on_read = 0;   // register 0x202 reads 1 from this read on (0: never)
  // Status bits are worked out on each read and never stored, so a test or a recipe only has to
  // set the request bits. For the SMU7 control register, a stored 0x8C (bits 2, 3 and 7) reads
  // back as 0x1DCC, while a stored 0 reads as 0x200.
  uint32_t read(uint32_t r) {
    // Counted before the value is formed, so the first read of a register is number 1 and
    // match_on_read can be compared with it directly.
    const uint32_t n = ++reads[r];
    uint32_t v = regs[r];
    if (r == kSmu7Cntl) {
      const bool entered = v & 0x8;
      v = (v & ~0x1F40u) | (entered ? 0x40 : 0x200) | ((v & 0x4) ? 0x1C00 : 0) | ((v & 0x80) ? 0x100 : 0);
    } else if (r == kZedaCntl) {
      v = (v & ~0x100u) | ((v & 0x8) ? 0x100 : 0);
    } else if (r == kThmBaco) {
      v = (v | 0x80000000u) & ~0x100u;
    } else if (r == 0x202) {
      v = match_on_read && n >= match_on_read ? 1 : 0;
    }
    return v;
  }
  // Searches only what came through wreg since the trace was last cleared. Values that a test puts
  // straight into regs do not count as writes.
  bool wrote(uint32_t r) const {
    for (uint32_t w : writes)
      if (w == r) return true;
    return false;
  }
};
// The register callbacks are plain function pointers with no context argument, so they find the
// current model through this global. It is valid only while on_board runs.
Model* m = nullptr;

uint32_t rreg(z::zeduve_device*, uint32_t byte) { return m->read(byte / 4); }
void wreg(z::zeduve_device*, uint32_t byte, uint32_t v) {
  m->writes.push_back(byte / 4);
  // The index register keeps just its latest value, so each address is also logged here; otherwise
  // a test could not tell which SMC addresses a clock table went through.
  if (byte / 4 == 0x80) m->smc_addrs.push_back(v);
  m->regs[byte / 4] = v;
}

// Runs fn on a bare device wired to a fresh model and returns the lines the machine printed. The
// model lives on this stack frame, so fn must not keep a reference to it.
template <typename Fn>
std::vector<std::string> on_board(uint32_t family, uint32_t chip, Fn fn) {
  Model model;
  m = &model;
  auto lines = pkt::on_machine([&] {
    pkt::Bare b(family, chip);
    b.use_test_layers();
    // With no directly mapped register range, accesses take the indirect path and end up in the
    // two callbacks set next.
    b.adev->rmmio_size = 0;
    b.adev->pcie_rreg = rreg;
    b.adev->pcie_wreg = wreg;
    // Only instance 0 of these two blocks gets a base table. The device stores a pointer to the
    // array, which works because the arrays have static lifetime.
    b.adev->reg_offset[z::NBIF_HWIP][0] = kNbif;
    b.adev->reg_offset[z::THM_HWIP][0] = kThm;
    fn(b, model);
  });
  m = nullptr;
  return lines;
}

using E = pk::baco_cmd_entry;

TEST(PkBacoEngine, the_five_commands) {
  on_board(z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR, [](pkt::Bare& b, Model& md) {
    // All low bits start set, so the read-modify-write has something to preserve: 0xFF without the
    // mask 0xF0 is 0x0F, and 0xA shifted by 4 gives 0xAF.
    md.regs[0x201] = 0xFF;
    // The fields are command, register, mask, shift, timeout and value. The plain write stores 3
    // << 4 = 0x30, which its mask 0xF would have reduced to 0. The first delay has neither a
    // timeout nor a value and must still succeed.
    const E prog[] = {
        {pk::CMD_WRITE, 0x200, 0xF, 4, 0, 0x3},
        {pk::CMD_READMODIFYWRITE, 0x201, 0xF0, 4, 0, 0xA},
        {pk::CMD_DELAY_MS, 0x777, 0, 0, 0, 0},
        {pk::CMD_DELAY_US, 0x777, 0, 0, 25, 0},
        {pk::CMD_DELAY_MS, 0x777, 0, 0, 3, 0},
    };
    const uint32_t t0 = orv::jiffies;
    EXPECT_TRUE(pk::baco_program_registers(b.hw, prog, 5));
    EXPECT_EQ(md.regs[0x200], 0x30u) << "a write ignores the mask";
    EXPECT_EQ(md.regs[0x201], 0xAFu);
    EXPECT_FALSE(md.wrote(0x777)) << "delays touch no register";
    EXPECT_GE(orv::jiffies - t0, 1u) << "the 3 ms delay slept";
  });
}

TEST(PkBacoEngine, a_wait_gets_five_thousand_reads) {
  // The two values straddle the limit. Both runs make exactly 5000 reads; with 5000 the last read
  // matches, with 5001 the wait gives up one read too early.
  for (uint32_t match : {5000u, 5001u}) {
    SCOPED_TRACE(match);
    on_board(z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR, [&](pkt::Bare& b, Model& md) {
      md.match_on_read = match;
      // The timeout field holds the largest value, yet the read count stays at 5000, so that field
      // does not set how long a wait lasts.
      const E prog[] = {{pk::CMD_WAITFOR, 0x202, 0x1, 0, 0xFFFFFFFF, 0x1}, {pk::CMD_WRITE, 0x203, 0, 0, 0, 1}};
      EXPECT_EQ(pk::baco_program_registers(b.hw, prog, 2), match == 5000);
      EXPECT_EQ(md.reads[0x202], 5000u);
      EXPECT_EQ(md.wrote(0x203), match == 5000) << "a failed command stops the list";
    });
  }
}

TEST(PkBacoEngine, an_unknown_command_stops_the_list) {
  auto lines = on_board(z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR, [](pkt::Bare& b, Model& md) {
    const E prog[] = {{5, 0x200, 0, 0, 0, 1}, {pk::CMD_WRITE, 0x203, 0, 0, 0, 1}};
    EXPECT_FALSE(pk::baco_program_registers(b.hw, prog, 2));
    // An empty trace shows two things: the rejected entry did not touch its own register, and the
    // valid write behind it was never reached.
    EXPECT_TRUE(md.writes.empty());
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Invalid BACO command."), 1);
}

TEST(PkBacoEngine, zeda_entries_address_through_the_base_table) {
  on_board(z::ZEDUVE_FAMILY_AI, z::CHIP_ZEDA10, [](pkt::Bare& b, Model& md) {
    // An address is the base of the block's instance and segment plus the offset: segment 1 of the
    // bus interface gives 0x100 + 0x3E = 0x13E, and the thermal block gives 0x16600 + 0x10 =
    // 0x16610.
    const pk::soc15_baco_cmd_entry prog[] = {
        {pk::CMD_WRITE, z::NBIF_HWIP, 0, 1, 0x3E, 0, 0, 0, 5},
        {pk::CMD_WRITE, z::THM_HWIP, 0, 0, 0x10, 0, 0, 0, 6},
    };
    EXPECT_TRUE(pk::soc15_baco_program_registers(b.hw, prog, 2));
    EXPECT_EQ(md.regs[0x13E], 5u);
    EXPECT_EQ(md.regs[0x16610], 6u);
    // Each entry uses an index one past the end of the base table, first for the block and then
    // for the instance. They run separately so that one refusal cannot hide the other.
    const pk::soc15_baco_cmd_entry bad[] = {{pk::CMD_WRITE, z::ZEDUVE_MAX_HWIP, 0, 0, 0, 0, 0, 0, 1},
                                            {pk::CMD_WRITE, z::THM_HWIP, z::ZEDUVE_HWIP_MAX_INSTANCE, 0, 0, 0, 0, 0, 1}};
    EXPECT_FALSE(pk::soc15_baco_program_registers(b.hw, &bad[0], 1));
    EXPECT_FALSE(pk::soc15_baco_program_registers(b.hw, &bad[1], 1));
  });
}

// Every SMU7-family recipe enters and leaves BACO through the handshake,
// with its own tables.
TEST(PkBacoSmu7, every_recipe_enters_and_leaves) {
  struct Case {
    uint32_t family, chip;
    uint32_t pre_reg;     // a register of the pre-table
    uint32_t clean_reg;   // a register only this chip's clean table writes
  };
  const Case cases[] = {
      {z::ZEDUVE_FAMILY_CI, z::CHIP_ZUVADIV, 0x194A, 0x3054},
      {z::ZEDUVE_FAMILY_CI, z::CHIP_VURURI, 0x194A, 0x3054},
      {z::ZEDUVE_FAMILY_VI, z::CHIP_RUZOR, 0x182, 0x5D0},
      {z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR, 0x4866, 0x5CF},
      {z::ZEDUVE_FAMILY_VI, z::CHIP_DUVA, 0x4866, 0x5C1},
      {z::ZEDUVE_FAMILY_VI, z::CHIP_DEDUZUV10, 0x4866, 0x5CF},
      {z::ZEDUVE_FAMILY_VI, z::CHIP_DEDUZUV12, 0x4866, 0x5CF},
      {z::ZEDUVE_FAMILY_VI, z::CHIP_ZOROV, 0x4866, 0x5CF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    on_board(c.family, c.chip, [&](pkt::Bare& b, Model& md) {
      // 9 is no valid state, so reading 0 afterwards proves that the call stored a result.
      uint32_t state = 9;
      EXPECT_EQ(pk::smu7_baco_get_state(b.hw, &state), 0);
      EXPECT_EQ(state, 0u);
      EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_IN), 0);
      EXPECT_TRUE(md.wrote(c.pre_reg));
      EXPECT_TRUE(md.wrote(0x80) && md.wrote(0x81)) << "the clock tables go through the SMC index pair";
      pk::smu7_baco_get_state(b.hw, &state);
      EXPECT_EQ(state, 1u);
      // Again: already in, nothing touched.
      md.writes.clear();
      EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_IN), 0);
      EXPECT_TRUE(md.writes.empty());
      // Leaving works here only because the entry above left the request bit set; the model
      // derives the in-BACO status from that stored bit, so the order of these steps matters.
      EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_OUT), 0);
      EXPECT_TRUE(md.wrote(c.clean_reg));
      pk::smu7_baco_get_state(b.hw, &state);
      EXPECT_EQ(state, 0u);
      EXPECT_EQ(pk::smu7_baco_set_state(b.hw, 2), -EINVAL);
    });
  }
  // The two Ruzor-only differences: a shorter pre-table and a clean table
  // of one register.
  on_board(z::ZEDUVE_FAMILY_VI, z::CHIP_RUZOR, [](pkt::Bare& b, Model& md) {
    EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_IN), 0);
    // 0x4866 is the pre-table register checked for the other VI chips above, and 0x5CF is a
    // clean-table register most of them write.
    EXPECT_FALSE(md.wrote(0x4866));
    EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_OUT), 0);
    EXPECT_FALSE(md.wrote(0x5CF));
  });
  // ZedaM's first two clock tables are its own.
  for (uint32_t chip : {z::CHIP_ZOROV, z::CHIP_DEDUZUV10}) {
    on_board(z::ZEDUVE_FAMILY_VI, chip, [&](pkt::Bare& b, Model& md) {
      EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_IN), 0);
      bool zorov = false;
      // Looks through every logged address, since the one that tells the chips apart may be
      // followed by many others.
      for (uint32_t a : md.smc_addrs) zorov |= a == 0xC050019C;
      EXPECT_EQ(zorov, chip == z::CHIP_ZOROV);
    });
  }
  on_board(z::ZEDUVE_FAMILY_AI, z::CHIP_ZEDA10, [](pkt::Bare& b, Model& md) {
    EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_IN), -EINVAL);
    EXPECT_TRUE(md.writes.empty());
  });
}

// A handshake that never answers: exit fails at its first wait; enter
// fails only at its last table.
TEST(PkBacoSmu7, a_silent_handshake_fails_the_sequence) {
  on_board(z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR, [](pkt::Bare& b, Model& md) {
    md.regs[kSmu7Cntl] = 0x8;   // in BACO
    // Only reads are replaced; writes still reach the model's trace. Since bit 6 reports the chip
    // as in BACO, the exit is not skipped as already done and has to run into its wait.
    b.adev->pcie_rreg = [](z::zeduve_device*, uint32_t byte) -> uint32_t {
      // Frozen: bit 6 (in BACO) and nothing else.
      return byte / 4 == kSmu7Cntl ? 0x40u : m->regs[byte / 4];
    };
    EXPECT_EQ(pk::smu7_baco_set_state(b.hw, pk::BACO_STATE_OUT), -EINVAL);
    EXPECT_FALSE(md.wrote(0x5CF)) << "the clean table does not run";
  });
}

TEST(PkBacoSmu7, capability_needs_the_cap_and_the_strap) {
  on_board(z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR, [](pkt::Bare& b, Model& md) {
    // Starts true, so the first false must come from the call. The strap already has bit 1 set at
    // that point, which leaves the unset capability as the only reason for it.
    bool cap = true;
    md.regs[kSmu7Strap] = 0x2;
    EXPECT_EQ(pk::smu7_baco_get_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap);
    pk::phm_cap_set(b.hw, pk::phm_cap_baco);
    EXPECT_EQ(pk::smu7_baco_get_capability(b.hw, &cap), 0);
    EXPECT_TRUE(cap);
    md.regs[kSmu7Strap] = 0x1;
    EXPECT_EQ(pk::smu7_baco_get_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap);
  });
}

TEST(PkBacoZeda, zeda10_and_zeda12_enter_with_one_message) {
  struct Case {
    uint32_t chip;
    int (*set)(pk::pp_hwmgr*, uint32_t);
    uint16_t msg;
    uint32_t first_value;   // the first pre-init command's value at bit 4 of 0xFC
  };
  const Case cases[] = {{z::CHIP_ZEDA10, pk::zeda10_baco_set_state, 0x1E, 0x10},
                        {z::CHIP_ZEDA12, pk::zeda12_baco_set_state, 0x25, 0x0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    on_board(z::ZEDUVE_FAMILY_AI, c.chip, [&](pkt::Bare& b, Model& md) {
      // Bit 4 starts set, so the 0 expected for Zeda12 can only come from its pre-init table
      // clearing it.
      md.regs[0x3000 + 0xFC] = 0xFFFF;
      EXPECT_EQ(c.set(b.hw, pk::BACO_STATE_IN), 0);
      EXPECT_EQ(b.script.last_msg, c.msg);
      EXPECT_EQ(md.regs[0x3000 + 0xFC] & 0x10, c.first_value);
      uint32_t state = 0;
      pk::zeda10_baco_get_state(b.hw, &state);
      EXPECT_EQ(state, 1u);
      md.writes.clear();
      EXPECT_EQ(c.set(b.hw, pk::BACO_STATE_IN), 0);
      EXPECT_TRUE(md.writes.empty());
      // Non-zero seeds make the clean table visible: 0x13E must have been written to read 0 after
      // the exit.
      md.regs[0x13E] = md.regs[0x13F] = 7;
      EXPECT_EQ(c.set(b.hw, pk::BACO_STATE_OUT), 0);
      EXPECT_EQ(md.regs[0x13E], 0u) << "the clean table ran";
      pk::zeda10_baco_get_state(b.hw, &state);
      EXPECT_EQ(state, 0u);
      EXPECT_EQ(c.set(b.hw, 2), -EINVAL);
      // A failed message fails the entry before the enter table.
      b.script.send_rc = -5;
      md.writes.clear();
      // The exit above left the chip out of BACO, so this entry is really attempted. The send
      // error -5 is not passed on; the caller sees -EINVAL.
      EXPECT_EQ(c.set(b.hw, pk::BACO_STATE_IN), -EINVAL);
      EXPECT_FALSE(md.wrote(kThmBaco));
    });
  }
}

TEST(PkBacoZeda, zeda20_enters_by_message) {
  on_board(z::ZEDUVE_FAMILY_AI, z::CHIP_ZEDA20, [](pkt::Bare& b, Model& md) {
    const uint32_t thm81 = 0x16600 + 0x81;
    md.regs[kZedaCntl] = 0;
    b.script.send_rc = -1;
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, pk::BACO_STATE_IN), -EINVAL);
    b.script.send_rc = 0;
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, pk::BACO_STATE_IN), 0);
    EXPECT_EQ(b.script.last_msg, 0x25);
    EXPECT_EQ(b.script.last_param, 0u);
    EXPECT_EQ(md.regs[thm81], 0x80000000u);
    // With RAS on, the parameter asks the SMU to keep it, no register write.
    md.regs[thm81] = 0;
    b.adev->ras_context = true;
    b.adev->ras_features = 0x4;
    // The model does not react to messages, so the control register still reads as out and this
    // entry sends again instead of returning early. The new parameter confirms it.
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, pk::BACO_STATE_IN), 0);
    EXPECT_EQ(b.script.last_param, 1u);
    EXPECT_EQ(md.regs[thm81], 0u);
    b.script.send_rc = -1;
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, pk::BACO_STATE_IN), -EINVAL);
    b.script.send_rc = 0;
    // Exit: message 0x58 and the clean table.
    md.regs[kZedaCntl] = 0x8;
    md.regs[0x13F] = 3;
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, pk::BACO_STATE_OUT), 0);
    EXPECT_EQ(b.script.last_msg, 0x58);
    EXPECT_EQ(md.regs[0x13F], 0u);
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, 2), 0) << "an unknown state is not an error here";
    b.script.send_rc = -1;
    EXPECT_EQ(pk::zeda20_baco_set_state(b.hw, pk::BACO_STATE_OUT), -EINVAL);
  });
}

TEST(PkBacoZeda, capabilities) {
  on_board(z::ZEDUVE_FAMILY_AI, z::CHIP_ZEDA10, [](pkt::Bare& b, Model& md) {
    bool cap = true;
    md.regs[kZedaStrap] = 0x80;
    EXPECT_EQ(pk::zeda10_baco_get_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap) << "no BACO capability in the table";
    // Without the capability the query ends before it writes the index register 0x12074, so it has
    // no side effect on the hardware.
    EXPECT_TRUE(md.writes.empty());
    pk::phm_cap_set(b.hw, pk::phm_cap_baco);
    md.regs[0x12075] = 1;
    EXPECT_EQ(pk::zeda10_baco_get_capability(b.hw, &cap), 0);
    EXPECT_TRUE(cap);
    EXPECT_EQ(md.regs[0x12074], 0xFFF0003Bu);
    // The data register read through that index decides the answer: 1 means capable, while 3 does
    // not, even though bit 0 is set in both.
    md.regs[0x12075] = 3;
    EXPECT_EQ(pk::zeda10_baco_get_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap);
    // Zeda20: the bus-interface strap first.
    md.regs[0x17569] = 0;
    // kZedaStrap still holds 0x80 here, so this false is due to 0x17569 alone. Further down the
    // roles are swapped: bit 29 stays set and the strap is cleared, which shows that both are
    // needed.
    EXPECT_EQ(pk::zeda20_baco_get_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap);
    md.regs[0x17569] = 1u << 29;
    EXPECT_EQ(pk::zeda20_baco_get_capability(b.hw, &cap), 0);
    EXPECT_TRUE(cap);
    md.regs[kZedaStrap] = 0;
    EXPECT_EQ(pk::zeda20_baco_get_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap);
  });
}

}  // namespace pk_baco_test
