// The SMU 7 common layer on a booted Vivur board whose SMC model answers
// the mailbox and serves SMC RAM through window 11: messages and their
// failure lines, SMC RAM copies and their range checks, the running test,
// the firmware upload, loading by table of contents, buffers and the
// power-virus stream.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "tests/powerkit/smu7_rig.h"

namespace pk_smu7_test {

namespace pk = orv::pk;
namespace r = orv::regs;
using orv::u16;
using orv::u32;
using orv::u64;

// The soft registers start here, so the load status word lies at 0x3F000 + 0x70 = 0x3F070. The
// model's config and the manager's soft_regs_start have to agree on this base, or the driver would
// poll a word the model never sets.
constexpr u32 kSoftRegs = 0x3F000;
constexpr u32 kLoadStatusOffset = 0x70;

// What the test SMU manager's slots do.
struct Slots {
  // Counts the runs of the start slot, so a test can tell a call from a mere return value.
  int start_calls = 0;
  // What the is_hw_avfs_present slot answers; set it before smu7_init.
  bool hw_avfs = false;
};
// The slots are plain functions without captured state, so they reach the test's settings through
// this pointer. It follows the Manager built last and becomes null when a Manager dies.
Slots* g_slots = nullptr;

// Gives an offset for the load status word alone; any other type and member pair reads as offset
// 0.
u32 test_offsetof(u32 type, u32 member) {
  return type == pk::smum_type_soft_registers && member == pk::smum_member_ucode_load_status ? kLoadStatusOffset : 0;
}
// Returns 7, which is neither success nor an error code used here, so a caller that passes the
// slot's result on can be told from one that makes up its own.
int test_start(pk::pp_hwmgr*) {
  g_slots->start_calls++;
  return 7;
}
bool test_hw_avfs(pk::pp_hwmgr*) { return g_slots->hw_avfs; }

// The mailbox slots are the functions under test, so a generic call such as smum_send_msg_to_smc
// ends up in them too. The other slots are the test's own, and those not named here are null.
constexpr pk::pp_smumgr_funcs kSmu7Test = {
    .name = "smu7_test",
    .start_smu = test_start,
    .get_argument = pk::smu7_get_argument,
    .send_msg_to_smc = pk::smu7_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = pk::smu7_send_msg_to_smc_with_parameter,
    .get_offsetof = test_offsetof,
    .is_hw_avfs_present = test_hw_avfs,
};

// A hardware manager with a zeroed SMU 7 record and the test slots.
struct Manager : smu7_rig::Manager {
  Slots slots;
  // Points g_slots at this object's slots before a test calls into the driver. smu7_init refuses a
  // manager without a record, so the record is allocated here, zeroed: soft_regs_start and
  // security_hard_key begin at 0.
  explicit Manager(orv::zeduve_device* adev, u32 chip = orv::CHIP_VIVUR)
      : smu7_rig::Manager(adev, chip, &kSmu7Test) {
    g_slots = &slots;
    h.smu_backend = orv::kzalloc(sizeof(pk::smu7_smumgr), orv::GFP_KERNEL);
  }
  // Runs before the base destructor, so the buffers and the record go while the CGS device still
  // exists. It also works after a test has called smu7_smu_fini itself, since a second call finds
  // no record and returns 0.
  ~Manager() {
    pk::smu7_smu_fini(&h);
    g_slots = nullptr;
  }
  pk::smu7_smumgr* priv() { return static_cast<pk::smu7_smumgr*>(h.smu_backend); }
};

// A Vivur board whose SMC keeps its load status in the soft registers.
struct Smu7Board : smu7_rig::Board {
  // Static, because the result is needed as an argument of the base class's constructor, before
  // this object's own members exist.
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    c.load_status = kSoftRegs + kLoadStatusOffset;
    return c;
  }
  Smu7Board() : smu7_rig::Board(0x6920, config()) {}
};

// --- Mailbox -------------------------------------------------------------------------

TEST(PkSmu7, mailbox_answers_and_failure_lines) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.smc->set_answer(0x150, 2);
    b.smc->set_answer(0x151, 0xFE);
    // A parameter travels in the argument register; the answer comes back there.
    EXPECT_EQ(pk::smu7_send_msg_to_smc_with_parameter(&m.h, 0x14E, 0xABCD1234), 0);
    // An ASSERT leaves only this lambda. It guards the indexing below, and checks placed after
    // b.run still execute.
    ASSERT_EQ(b.smc->messages().size(), 1u);
    EXPECT_EQ(b.smc->messages()[0].id, 0x14E);
    EXPECT_EQ(b.smc->messages()[0].arg, 0xABCD1234u);
    // The poked 0x55 stands in for an SMC's answer. Message 0x14F below carries no parameter, so
    // the register keeps the value and smum_send_msg_to_smc hands the same 0x55 to out.
    b.poke(r::smu7_mmSMC_MSG_ARG_0, 0x55);
    EXPECT_EQ(pk::smu7_get_argument(&m.h), 0x55u);
    u32 out = 0;
    EXPECT_EQ(pk::smum_send_msg_to_smc(&m.h, 0x14F, &out), 0);
    EXPECT_EQ(out, 0x55u);

    // A failure code is printed but the send still succeeds; the next send
    // reports the previous failure first.
    EXPECT_EQ(pk::smu7_send_msg_to_smc(&m.h, 0x150), 0);
    // The line gives the message id in hexadecimal and the answer in decimal, which is why 0xFE is
    // looked for as 254 further down.
    EXPECT_EQ(b.count("failed to send message 150 ret is 2 "), 1u);
    // This send does two jobs: it finds the 2 left by message 0x150 and reports it, then gets 0xFE
    // for itself.
    EXPECT_EQ(pk::smu7_send_msg_to_smc(&m.h, 0x151), 0);
    EXPECT_EQ(b.count("last message was failed ret is 2"), 1u);
    // 0xFE is an answer, not a failure.
    EXPECT_EQ(pk::smu7_send_msg_to_smc(&m.h, 0x14E), 0);
    EXPECT_EQ(b.count("ret is 254"), 0u);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x14E, 0x14F, 0x150, 0x151, 0x14E}));

    // A message that is never answered times out quietly; the next send
    // reports the 0 it found and goes on.
    b.smc->set_answer(0x152, 0);
    EXPECT_EQ(pk::smu7_send_msg_to_smc(&m.h, 0x152), 0);
    EXPECT_EQ(b.count("failed to send message 152 ret is 0"), 1u);
    EXPECT_EQ(pk::smu7_send_msg_to_smc_with_parameter(&m.h, 0x14E, 9), 0);
    EXPECT_EQ(b.count("last message was failed ret is 0"), 1u);
    EXPECT_EQ(b.smc->messages().back().arg, 9u);
  });
  // Two lines for each failed message, none for the 0xFE answer.
  EXPECT_EQ(b.count(" ret is "), 4u);
}

TEST(PkSmu7, start_message_reload_and_the_start_slot) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    EXPECT_EQ(pk::smu7_send_smc_start_message(&m.h), 0);
    ASSERT_EQ(b.smc->messages().size(), 1u);
    EXPECT_EQ(b.smc->messages()[0].id, pk::smc_msg_trigger_start);
    // The start message carries 0x20000, the same address at which the upload tests find the first
    // firmware word.
    EXPECT_EQ(b.smc->messages()[0].arg, 0x20000u);
    EXPECT_EQ(pk::smu7_reload_firmware(&m.h), 7);
    EXPECT_EQ(m.slots.start_calls, 1);
    // kSmu7Test is constant, so the slot is removed in a copy.
    pk::pp_smumgr_funcs none = kSmu7Test;
    none.start_smu = nullptr;
    m.h.smumgr_funcs = &none;
    EXPECT_EQ(pk::smu7_reload_firmware(&m.h), -22);
    // The copy is destroyed before m, because it was declared later. Without this line, m's
    // destructor would run with a pointer to a dead table.
    m.h.smumgr_funcs = &kSmu7Test;
  });
}

// --- SMC RAM -------------------------------------------------------------------------

TEST(PkSmu7, window_pointing_checks_alignment_and_limit) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // An address passes when it is a multiple of 4 and its last byte, addr + 3, lies below the
    // limit. 0x3FFFC ends at 0x3FFFF, so limit 0x40000 admits it and limit 0x3FFFF does not;
    // likewise address 0 needs a limit of at least 4.
    struct Case {
      u32 addr, limit;
      int rc;
    } cases[] = {
        {0x100, 0x40000, 0}, {0x3FFFC, 0x40000, 0}, {0x3FFFC, 0x3FFFF, -22}, {0x3FFFC, 0x3FFFE, -22},
        {0x102, 0x40000, -22}, {0x101, 0x40000, -22}, {0, 4, 0}, {0, 3, -22},
    };
    for (const Case& c : cases) {
      // Both registers get a recognisable value in each round, so a refused call that touched
      // either of them would show.
      b.board.gpu->set_smc_index(0x1234);
      b.poke(r::smu7_mmSMC_IND_ACCESS_CNTL, 0xFFFFFFFF);
      EXPECT_EQ(pk::smu7_set_smc_sram_address(m.h.device, c.addr, c.limit), c.rc) << std::hex << c.addr;
      if (c.rc == 0) {
        EXPECT_EQ(b.board.gpu->smc_index(), c.addr);
        // Only bit 11 is cleared: 0xFFFFFFFF becomes 0xFFFFF7FF, and the control bits beside it
        // have to survive.
        EXPECT_EQ(b.reg(r::smu7_mmSMC_IND_ACCESS_CNTL), 0xFFFFF7FFu);
      } else {
        EXPECT_EQ(b.board.gpu->smc_index(), 0x1234u);
        EXPECT_EQ(b.reg(r::smu7_mmSMC_IND_ACCESS_CNTL), 0xFFFFFFFFu);
      }
    }
  });
  // The range refusals are limits 0x3FFFF, 0x3FFFE and 3; the alignment refusals are addresses
  // 0x102 and 0x101.
  EXPECT_EQ(b.count("zeduve: SMC addr is beyond the SMC RAM area."), 3u);
  EXPECT_EQ(b.count("zeduve: SMC address must be 4 byte aligned."), 2u);
}

TEST(PkSmu7, copies_pack_big_endian_and_merge_a_tail) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    struct Case {
      u32 count;
      u32 word0, word1;
    } cases[] = {
        {8, 0x11223344, 0x55667788},
        {6, 0x11223344, 0x5566BBAA},   // the tail's last two bytes stay
        {5, 0x11223344, 0x55CCBBAA},
        {7, 0x11223344, 0x556677AA},
        {1, 0x11EEDDDD, 0xDDCCBBAA},
        {3, 0x112233DD, 0xDDCCBBAA},
    };
    for (const Case& c : cases) {
      // Both words are refilled for each case, so the bytes a short copy must keep are known. With
      // count 5 the first word becomes 0x11223344, and 0x55 replaces just the top byte of
      // 0xDDCCBBAA, giving 0x55CCBBAA.
      b.smc->set_sram_word(0x1000, 0xFFEEDDDD);
      b.smc->set_sram_word(0x1004, 0xDDCCBBAA);
      EXPECT_EQ(pk::smu7_copy_bytes_to_smc(&m.h, 0x1000, bytes, c.count, 0x40000), 0) << c.count;
      EXPECT_EQ(b.smc->sram_word(0x1000), c.word0) << c.count;
      EXPECT_EQ(b.smc->sram_word(0x1004), c.word1) << c.count;
      uint8_t back[8] = {};
      EXPECT_EQ(pk::smu7_copy_bytes_from_smc(&m.h, 0x1000, back, c.count, 0x40000), 0);
      for (u32 i = 0; i < c.count; i++) EXPECT_EQ(back[i], bytes[i]) << c.count << " " << i;
      // A short read must not spill the rest of the SMC word into the caller's buffer: with count
      // 5, back[5] to back[7] stay 0.
      for (u32 i = c.count; i < 8; i++) EXPECT_EQ(back[i], 0) << c.count << " " << i;
    }
    // Nothing of a refused copy reaches SMC RAM.
    b.smc->clear_traces();
    EXPECT_EQ(pk::smu7_copy_bytes_to_smc(&m.h, 0x1002, bytes, 4, 0x40000), -22);
    EXPECT_EQ(pk::smu7_copy_bytes_to_smc(&m.h, 0x3FFF8, bytes, 8, 0x40000), -22);   // end == limit
    // The end is 0x3FFF8 + 7 = 0x3FFFF, just below the limit. This is the one copy here that goes
    // through, and it makes the two writes counted below: one whole word and one merged tail.
    EXPECT_EQ(pk::smu7_copy_bytes_to_smc(&m.h, 0x3FFF8, bytes, 7, 0x40000), 0);
    // In 32 bits 0x3FFFC + 0xFFFFFFF0 comes to 0x3FFEC, which is below the limit, so comparing the
    // sum alone would let this copy through.
    EXPECT_EQ(pk::smu7_copy_bytes_to_smc(&m.h, 0x3FFFC, bytes, 0xFFFFFFF0u, 0x40000), -22);   // wraps
    EXPECT_EQ(b.smc->sram_writes().size(), 2u);
    uint8_t back[8] = {};
    EXPECT_EQ(pk::smu7_copy_bytes_from_smc(&m.h, 0x1001, back, 4, 0x40000), -22);
    EXPECT_EQ(pk::smu7_copy_bytes_from_smc(&m.h, 0x3FFFC, back, 4, 0x40000), -22);
  });
  // The copies say "SMC address is beyond" where the window check says "SMC addr is beyond", so
  // this count shows that the copy's own range check refused. The three are the two refused writes
  // near the end of RAM and the last read.
  EXPECT_EQ(b.count("zeduve: SMC address is beyond the SMC RAM area."), 3u);
  EXPECT_EQ(b.count("zeduve: SMC address must be 4 byte aligned."), 2u);
}

TEST(PkSmu7, single_words_are_raw_and_a_refused_read_gives_zero) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.smc->set_sram_word(0x2000, 0x01020304);
    u32 v = 0xFFFF;
    EXPECT_EQ(pk::smu7_read_smc_sram_dword(&m.h, 0x2000, &v, 0x40000), 0);
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(pk::smu7_write_smc_sram_dword(&m.h, 0x2004, 0xA1B2C3D4, 0x40000), 0);
    // SMC RAM holds a word with its highest byte first, so 0xA1 of 0xA1B2C3D4 lands at the lowest
    // address. The driver passes the value through unswapped.
    EXPECT_EQ(b.smc->sram()[0x2004], 0xA1);
    EXPECT_EQ(b.smc->sram()[0x2007], 0xD4);
    // Refilled so that the 0 expected below can only come from the refused read itself.
    v = 0xFFFF;
    EXPECT_EQ(pk::smu7_read_smc_sram_dword(&m.h, 0x2002, &v, 0x40000), -22);
    EXPECT_EQ(v, 0u);
    // The word's last byte is 0x2003, which is not below a limit of 0x2003. The write after it
    // fails the same way with 0x2008 + 3 = 0x200B.
    EXPECT_EQ(pk::smu7_read_smc_sram_dword(&m.h, 0x2000, &v, 0x2003), -22);
    EXPECT_EQ(pk::smu7_write_smc_sram_dword(&m.h, 0x2008, 1, 0x200B), -22);
    EXPECT_EQ(b.smc->sram_word(0x2008), 0u);
  });
}

// --- The SMC -------------------------------------------------------------------------

TEST(PkSmu7, start_jump_and_the_running_test) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    sim::IndirectSpace& ind = b.board.gpu->smc();
    EXPECT_FALSE(pk::smu7_is_smc_ram_running(&m.h));
    // A marker in the second word: the start jump may change the word at address 0 and nothing
    // after it.
    b.smc->set_sram_word(4, 0x12345678);
    EXPECT_EQ(pk::smu7_program_smc_start_jump(&m.h), 0);
    EXPECT_EQ(b.smc->sram_word(0), 0xE0008040u);
    EXPECT_EQ(b.smc->sram_word(4), 0x12345678u);
    EXPECT_TRUE(b.smc->running());
    EXPECT_TRUE(pk::smu7_is_smc_ram_running(&m.h));
    // Clock off: not running whatever the program counter says.
    ind.poke(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 1);
    // 0x30000 would count as running by the program counter alone, so the false result below comes
    // from the clock.
    b.smc->set_stopped_pc(0x30000);
    EXPECT_FALSE(pk::smu7_is_smc_ram_running(&m.h));
    // The clock goes back on first; otherwise the reset cases would be refused for the clock and
    // say nothing about the program counter.
    ind.poke(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 0);
    // Held in reset with its clock on: the program counter decides.
    ind.poke(r::smu7_ixSMC_SYSCON_RESET_CNTL, 1);
    // 0x20100 is the lowest program counter that counts as running; 0x200FF, one less, does not.
    b.smc->set_stopped_pc(0x20100);
    EXPECT_TRUE(pk::smu7_is_smc_ram_running(&m.h));
    b.smc->set_stopped_pc(0x200FF);
    EXPECT_FALSE(pk::smu7_is_smc_ram_running(&m.h));
  });
}

using smu7_rig::FakeCgs;
using smu7_rig::Image;

TEST(PkSmu7, firmware_upload_writes_the_words_as_they_are) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // The info stored in the fake service points into this object's bytes, so the image has to
    // outlive the load.
    Image img(64);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
    // Other control bits are set beforehand, because the upload turns auto-increment on and has to
    // leave the register as it found it.
    b.poke(r::smu7_mmSMC_IND_ACCESS_CNTL, 0x5);
    EXPECT_EQ(pk::smu7_load_smc_firmware_image(&m.h), 0);
    // The security-key image unless the hard key says the plain one.
    EXPECT_EQ(m.cgs.asked, (std::vector<u32>{orv::CGS_UCODE_ID_SMU_SK}));
    EXPECT_TRUE(m.h.is_kicker);
    EXPECT_EQ(m.h.smu_version, 0x1234u);
    ASSERT_EQ(b.smc->sram_writes().size(), 16u);
    for (u32 i = 0; i < 16; i++) {
      EXPECT_EQ(b.smc->sram_writes()[i].address, 0x20000 + 4 * i);
      EXPECT_TRUE(b.smc->sram_writes()[i].auto_increment);
      // The upload keeps memory order, unlike the byte copies. The first bytes are 0x01, 0x0E,
      // 0x1B, 0x28, so word 0 is written as 0x281B0E01, where smu7_copy_bytes_to_smc would have
      // written 0x010E1B28.
      EXPECT_EQ(b.smc->sram_word(0x20000 + 4 * i), img.word(i)) << i;
    }
    EXPECT_EQ(b.reg(r::smu7_mmSMC_IND_ACCESS_CNTL), 0x5u);

    // With the key set, the same call asks for the plain image instead.
    m.priv()->security_hard_key = 1;
    // 0x20000 bytes is the largest image accepted. It makes 0x8000 words, the last at 0x20000 + 4
    // * 0x7FFF = 0x3FFFC. The kicker flag is false here to show that each load overwrites the
    // earlier one.
    Image plain(0x20000, 7, false);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = plain.info;
    b.smc->clear_traces();
    EXPECT_EQ(pk::smu7_load_smc_firmware_image(&m.h), 0);
    EXPECT_EQ(m.cgs.asked.back(), u32(orv::CGS_UCODE_ID_SMU));
    EXPECT_FALSE(m.h.is_kicker);
    EXPECT_EQ(b.smc->sram_writes().size(), 0x8000u);
    EXPECT_EQ(b.smc->sram_word(0x3FFFC), plain.word(0x7FFF));
  });
}

TEST(PkSmu7, firmware_upload_refusals) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // Too large: refused before anything is written.
    Image big(0x20004);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = big.info;
    EXPECT_EQ(pk::smu7_load_smc_firmware_image(&m.h), -22);
    EXPECT_TRUE(b.smc->sram_writes().empty());
    // A size that is not whole words: the words are written, then refused.
    Image odd(10);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = odd.info;
    EXPECT_EQ(pk::smu7_load_smc_firmware_image(&m.h), -22);
    EXPECT_EQ(b.smc->sram_writes().size(), 2u);
    // Auto-increment has to be off again on the failing path too, or later single-word accesses
    // through the window would move its address.
    EXPECT_EQ(b.reg(r::smu7_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11, 0u);
    // An answer without the image's bytes.
    Image none(64);
    none.info.kptr = nullptr;
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = none.info;
    b.smc->clear_traces();
    EXPECT_EQ(pk::smu7_load_smc_firmware_image(&m.h), -22);
    EXPECT_TRUE(b.smc->sram_writes().empty());
    // No image at all.
    m.cgs.fw.clear();
    b.smc->clear_traces();
    EXPECT_EQ(pk::smu7_load_smc_firmware_image(&m.h), -22);
    EXPECT_TRUE(b.smc->sram_writes().empty());
  });
  // One line each, from the oversized and the uneven image; the answer without bytes and the
  // refused query print neither.
  EXPECT_EQ(b.count("zeduve: SMC address is beyond the SMC RAM area."), 1u);
  EXPECT_EQ(b.count("zeduve: SMC size must be divisible by 4."), 1u);
}

// --- Loading by table of contents --------------------------------------------------

TEST(PkSmu7, ucode_ids_map_to_cgs_types) {
  // Ids outside this table, such as 9 and 11, map to 13.
  const std::map<u32, u32> named = {{0, 0}, {1, 2}, {2, 3}, {3, 4},  {4, 5},  {5, 6},
                                    {6, 7}, {7, 8}, {8, 9}, {10, 11}, {14, 1}, {35, 12}};
  for (u32 id = 0; id < 40; id++) {
    auto it = named.find(id);
    EXPECT_EQ(pk::smu7_ucode_id_to_cgs_type(id), it == named.end() ? 13u : it->second) << id;
  }
  EXPECT_EQ(pk::smu7_ucode_id_to_cgs_type(0xFFFFFFFFu), 13u);
}

// The images every TOC names, by CGS type: size 0x1000 + 0x100 * type,
// GPU address 0x12_3000_0000 + type << 16, firmware version 0x40 + type.
void offer_images(FakeCgs& cgs, std::initializer_list<u32> types) {
  // Adds to what is already offered; a type never named here is refused by the query. The version
  // fields differ on purpose (type 2 has 0x902 and 0x42), so a table filled from the wrong one
  // shows. No bytes are given, as this path works by GPU address.
  for (u32 t : types) {
    orv::cgs_firmware_info i{};
    i.version = u16(0x900 + t);
    i.fw_version = u16(0x40 + t);
    i.image_size = 0x1000 + 0x100 * t;
    i.mc_addr = 0x1230000000ull + (u64(t) << 16);
    cgs.fw[t] = i;
  }
}

// One table entry, widened to u32. In memory id, version, flags and regs take 16 bits and the rest
// 32, so an entry is 28 bytes long.
struct TocEntry {
  u32 id, version, hi, lo, meta_hi, meta_lo, size, flags, regs;
};
// Decodes a table: a version word, a count word, then the entries, so entry 1 starts at 8 + 28 =
// 36. At most 12 entries are read whatever the count says, and t must be long enough to hold them.
std::vector<TocEntry> toc_entries(const std::vector<uint8_t>& t, u32* version = nullptr) {
  auto le32 = [&](u32 o) { return u32(t[o]) | u32(t[o + 1]) << 8 | u32(t[o + 2]) << 16 | u32(t[o + 3]) << 24; };
  auto le16 = [&](u32 o) { return u32(t[o]) | u32(t[o + 1]) << 8; };
  if (version) *version = le32(0);
  std::vector<TocEntry> out;
  for (u32 i = 0; i < le32(4) && i < 12; i++) {
    const u32 o = 8 + 28 * i;
    out.push_back({le16(o), le16(o + 2), le32(o + 4), le32(o + 8), le32(o + 12), le32(o + 16), le32(o + 20),
                   le16(o + 24), le16(o + 26)});
  }
  return out;
}

TEST(PkSmu7, toc_load_on_bare_metal_sends_the_buffers_and_the_later_mask) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    ASSERT_EQ(pk::smu7_init(&m.h), 0);
    m.priv()->soft_regs_start = kSoftRegs;
    b.smc->set_sram_word(kSoftRegs + kLoadStatusOffset, 0xFFFFFFFF);   // stale bits of an earlier load
    offer_images(m.cgs, {2, 3, 4, 5, 6, 7, 8, 9, 11});
    EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
    // The status word was cleared, then the SMU set the bits of what it loaded.
    EXPECT_EQ(b.smc->sram_word(kSoftRegs + kLoadStatusOffset), 0x5FEu);
    const pk::smu7_smumgr* p = m.priv();
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x252, 0x253, 0x250, 0x251, 0x254}));
    // The mask asks for ids 1 to 6 and 10, that is 0x7E + 0x400. Ids 7 and 8 are in the table but
    // are not asked for.
    EXPECT_EQ(b.smc->messages()[4].arg, 0x47Eu);
    EXPECT_EQ(b.smc->work_address(), p->smu_buffer.mc_addr);
    EXPECT_EQ(b.smc->toc_address(), p->header_buffer.mc_addr);
    u32 version = 0;
    const auto e = toc_entries(b.smc->toc(), &version);
    EXPECT_EQ(version, 1u);
    // The order of the entries matters as well as their content. Id 10 comes first and maps to
    // type 11, so entry 0 has size 0x1B00 and low address 0x300B0000.
    const u32 ids[] = {10, 3, 4, 5, 6, 7, 8, 1, 2};
    ASSERT_EQ(e.size(), 9u);
    for (u32 i = 0; i < 9; i++) {
      const u32 type = pk::smu7_ucode_id_to_cgs_type(ids[i]);
      EXPECT_EQ(e[i].id, ids[i]) << i;
      EXPECT_EQ(e[i].version, 0x40 + type) << i;
      EXPECT_EQ(e[i].hi, 0x12u) << i;
      EXPECT_EQ(e[i].lo, 0x30000000u + (type << 16)) << i;
      EXPECT_EQ(e[i].meta_hi | e[i].meta_lo | e[i].regs, 0u) << i;
      EXPECT_EQ(e[i].size, 0x1000 + 0x100 * type) << i;
      EXPECT_EQ(e[i].flags, ids[i] == 6 || ids[i] == 10 ? 1u : 0u) << i;
    }
    // A second load reuses the copy: no query, the three messages again.
    m.cgs.asked.clear();
    b.smc->clear_traces();
    EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
    EXPECT_TRUE(m.cgs.asked.empty());
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x252, 0x253, 0x250, 0x251, 0x254}));
    EXPECT_EQ(toc_entries(b.smc->toc()).size(), 9u);
  });
}

TEST(PkSmu7, toc_load_up_to_ruzor_and_on_a_virtual_function) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    {
      Manager m(adev, orv::CHIP_RUZOR);
      ASSERT_EQ(pk::smu7_init(&m.h), 0);
      m.priv()->soft_regs_start = kSoftRegs;
      offer_images(m.cgs, {2, 3, 4, 5, 6, 7, 8, 9, 11});
      EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
      EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x250, 0x251, 0x254}));
      // For this chip ids 7 and 8 are in the mask too, adding 0x180 to 0x47E, and no work buffer
      // address is sent beforehand.
      EXPECT_EQ(b.smc->messages()[2].arg, 0x5FEu);
    }
    b.smc->clear_traces();
    // The model outlives the first manager, so its status word is cleared here; the 0x5FE left by
    // the first load could otherwise confirm the second.
    b.smc->set_sram_word(kSoftRegs + kLoadStatusOffset, 0);
    {
      Manager m(adev);
      // Has to come before smu7_init, which decides by this flag whether to create the work
      // buffer.
      m.h.not_vf = false;
      ASSERT_EQ(pk::smu7_init(&m.h), 0);
      EXPECT_EQ(m.priv()->smu_buffer.handle, nullptr);
      m.priv()->soft_regs_start = kSoftRegs;
      offer_images(m.cgs, {2, 3, 4, 5, 6, 7, 8, 9, 11, 12});
      m.cgs.fw[8].image_size = 12;   // shorter than what a virtual function drops
      EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
      EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x250, 0x251, 0x254}));
      const auto e = toc_entries(b.smc->toc());
      ASSERT_EQ(e.size(), 10u);
      EXPECT_EQ(e[9].id, 35u);
      // A virtual function takes 20 bytes off the image size: 0x1C00 - 20 = 0x1BEC.
      EXPECT_EQ(e[9].size, 0x1000 + 0x100 * 12 - 20);
      EXPECT_EQ(e[0].size, 0x1000 + 0x100 * 11 - 20);
      EXPECT_EQ(e[5].id, 7u);
      // Type 8 is id 7, whose image was cut to 12 bytes. Taking off 20 must stop at 0 and not wrap
      // to a huge unsigned size.
      EXPECT_EQ(e[5].size, 0u);
    }
  });
}

TEST(PkSmu7, a_failed_load_drops_the_toc_and_a_missing_image_leaves_its_entry_empty) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    ASSERT_EQ(pk::smu7_init(&m.h), 0);
    m.priv()->soft_regs_start = kSoftRegs;
    // The jump tables (not in the later chips' mask) are missing.
    offer_images(m.cgs, {2, 3, 4, 5, 6, 7, 11});
    EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
    auto e = toc_entries(b.smc->toc());
    ASSERT_EQ(e.size(), 9u);
    // Types 8 and 9 belong to ids 7 and 8. Their entries stay in place as zeros, so the count is
    // still 9 and the entries around them do not move.
    EXPECT_EQ(e[5].id, 0u);
    EXPECT_EQ(e[5].size | e[5].hi | e[5].lo | e[5].version, 0u);
    EXPECT_EQ(e[4].id, 6u);
    EXPECT_EQ(e[4].flags, 1u);

    // The SMU does not confirm CP_CE: the load fails and the copy goes.
    b.smc->refused_ids = 1u << 3;
    // Bits of the first load are removed, or CP_CE would still look confirmed.
    b.smc->set_sram_word(kSoftRegs + kLoadStatusOffset, 0);
    offer_images(m.cgs, {8, 9});
    EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), -1);
    EXPECT_EQ(m.priv()->toc, nullptr);
    // The next load builds the table afresh, with the images now offered.
    b.smc->refused_ids = 0;
    m.cgs.asked.clear();
    EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
    // One query for each of the nine entries shows that the table was rebuilt and not reused.
    EXPECT_EQ(m.cgs.asked.size(), 9u);
    e = toc_entries(b.smc->toc());
    EXPECT_EQ(e[5].id, 7u);
    EXPECT_EQ(pk::smu7_check_fw_load_finish(&m.h, 0x47E), 0);
    // 0x801 asks for bits 0 and 11, which no entry of the table sets.
    EXPECT_EQ(pk::smu7_check_fw_load_finish(&m.h, 0x801), -1);
  });
  // The direct check above failed as well but does not print this line; it comes from the load
  // request.
  EXPECT_EQ(b.count("zeduve: SMU load firmware failed"), 1u);
}

TEST(PkSmu7, without_soft_registers_the_status_word_is_left_alone) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // soft_regs_start is left unset after this, so it keeps the 0 it was allocated with.
    ASSERT_EQ(pk::smu7_init(&m.h), 0);
    b.smc->set_sram_word(kLoadStatusOffset, 0x47E);   // where soft registers at 0 would put it
    offer_images(m.cgs, {2, 3, 4, 5, 6, 7, 8, 9, 11});
    b.smc->clear_traces();
    EXPECT_EQ(pk::smu7_request_smu_load_fw(&m.h), 0);
    EXPECT_TRUE(b.smc->sram_writes().empty());
  });
}

// --- Buffers -------------------------------------------------------------------------

TEST(PkSmu7, init_creates_the_buffers_and_fini_releases_the_record) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    // AVFS needs both the slot's yes and bit 18 of the feature mask. The last case sets every bit
    // but that one, so no other bit may enable it.
    struct Case {
      bool hw_avfs;
      u32 features;
      bool avfs;
    } cases[] = {{true, 1u << 18, true}, {false, 1u << 18, false}, {true, ~(1u << 18), false}};
    for (const Case& c : cases) {
      Manager m(adev);
      m.slots.hw_avfs = c.hw_avfs;
      m.h.feature_mask = c.features;
      ASSERT_EQ(pk::smu7_init(&m.h), 0);
      const pk::smu7_smumgr* p = m.priv();
      EXPECT_EQ(p->header_buffer.data_size, 4096u);
      EXPECT_EQ(p->smu_buffer.data_size, 819200u);
      EXPECT_NE(p->header_buffer.handle, nullptr);
      EXPECT_NE(p->smu_buffer.handle, nullptr);
      EXPECT_NE(p->header_buffer.kaddr, nullptr);
      EXPECT_EQ(p->header_buffer.mc_addr % 4096, 0u);
      EXPECT_EQ(p->smu_buffer.mc_addr % 4096, 0u);
      EXPECT_EQ(m.h.avfs_supported, c.avfs);
      // Called twice here and once more by the destructor; calls after the first find no record
      // and still return 0.
      EXPECT_EQ(pk::smu7_smu_fini(&m.h), 0);
      EXPECT_EQ(m.h.smu_backend, nullptr);
      EXPECT_EQ(pk::smu7_smu_fini(&m.h), 0);
    }
    // A virtual function has no work buffer and never looks at AVFS.
    Manager vf(adev);
    vf.h.not_vf = false;
    vf.slots.hw_avfs = true;
    vf.h.feature_mask = ~0u;
    ASSERT_EQ(pk::smu7_init(&vf.h), 0);
    EXPECT_EQ(vf.priv()->smu_buffer.handle, nullptr);
    EXPECT_FALSE(vf.h.avfs_supported);
    // Without a record there is nothing to set up.
    Manager none(adev);
    orv::kfree(none.h.smu_backend);
    // Cleared so that neither smu7_init nor the destructor's smu7_smu_fini uses the freed record.
    none.h.smu_backend = nullptr;
    EXPECT_EQ(pk::smu7_init(&none.h), -22);
  });
}

TEST(PkSmu7, failed_allocations_leave_nothing_behind) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    const uint64_t vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
    int rc = -1, failures = 0;
    // Round k makes the k-th allocation from now fail, so each allocation inside smu7_init gets
    // its turn. The loop ends with the first success, when k exceeds the number init makes.
    for (uint64_t k = 1; k < 200 && rc; k++) {
      orv::slab_fail_at = orv::slab_allocations + k;
      rc = pk::smu7_init(&m.h);
      // Disarmed at once, so that no later allocation outside the call under test is hit.
      orv::slab_fail_at = 0;
      if (rc) {
        failures++;
        EXPECT_EQ(rc, -22) << k;
        EXPECT_EQ(m.priv()->header_buffer.handle, nullptr) << k;
        EXPECT_EQ(m.priv()->smu_buffer.handle, nullptr) << k;
        EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram) << k;
      }
    }
    // The last round must have succeeded, because the second half loads with the buffers it
    // created.
    ASSERT_EQ(rc, 0);
    EXPECT_GT(failures, 1);   // the work buffer's creation failed too
    // The table of contents cannot be built: nothing is sent.
    m.priv()->soft_regs_start = kSoftRegs;
    offer_images(m.cgs, {2, 3, 4, 5, 6, 7, 8, 9, 11});
    rc = -1;
    int no_memory = 0;
    for (uint64_t k = 1; k < 50 && rc; k++) {
      b.smc->clear_traces();
      orv::slab_fail_at = orv::slab_allocations + k;
      rc = pk::smu7_request_smu_load_fw(&m.h);
      orv::slab_fail_at = 0;
      if (rc) {
        // A failed table build reports -12, where smu7_init turns its allocation failures into
        // -22.
        EXPECT_EQ(rc, -12) << k;
        EXPECT_EQ(m.priv()->toc, nullptr) << k;
        // The traces are cleared in each round, so this count covers the failed attempt alone.
        EXPECT_EQ(b.smc->count_of(0x254), 0u) << k;
        no_memory++;
      }
    }
    EXPECT_EQ(rc, 0);
    EXPECT_GE(no_memory, 1);
  });
}

// --- Power virus ---------------------------------------------------------------------

TEST(PkSmu7, power_virus_streams_pre_sections_post) {
  Smu7Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // Each entry is a value and then its register, and an END in the register field closes the
    // table. The entry after the marker is bait: a 9 written to 0xEC00 would mean the marker was
    // passed.
    const pk::smu7_pwr_virus_reg pre[] = {{1, 0xEC00}, {2, 0xEC80}, {0, pk::SMU7_PWR_VIRUS_END}, {9, 0xEC00}};
    const pk::smu7_pwr_virus_reg post[] = {{3, 0x391}, {0, pk::SMU7_PWR_VIRUS_END}};
    const u32 d1[] = {0xA, 0xB}, d2[] = {0xC};
    // A section sets up registers 0x3020, 0x3022 and 0x3023 from its first three fields, then
    // sends its data words one by one through 0x3024.
    const pk::smu7_pwr_virus_section sec[] = {{0x80000004, 0xB4, 0x540FE800, 2, d1},
                                              {0x80000004, 0xB4, 0x540FEF00, 1, d2}};
    const pk::smu7_pwr_virus_workload w = {pre, sec, 2, post};
    EXPECT_EQ(pk::smu7_stream_pwr_virus(&m.h, w), 0);
    // Order counts: 2 writes from pre, 3 + 2 for the first section, 3 + 1 for the second, then 1
    // from post, 12 in all.
    const std::vector<std::pair<u32, u32>> want = {
        {0xEC00, 1},      {0xEC80, 2},      {0x3020, 0x80000004}, {0x3022, 0xB4}, {0x3023, 0x540FE800},
        {0x3024, 0xA},    {0x3024, 0xB},    {0x3020, 0x80000004}, {0x3022, 0xB4}, {0x3023, 0x540FEF00},
        {0x3024, 0xC},    {0x391, 3},
    };
    EXPECT_EQ(m.cgs.writes, want);
    // The built-in workload begins and ends as the chip support data does.
    m.cgs.writes.clear();
    EXPECT_EQ(pk::smu7_setup_pwr_virus(&m.h), 0);
    ASSERT_GE(m.cgs.writes.size(), 12u);
    EXPECT_EQ(m.cgs.writes[0], (std::pair<u32, u32>{0xEC00, 0}));
    EXPECT_EQ(m.cgs.writes[5], (std::pair<u32, u32>{0x3041, 0x0840800A}));
    EXPECT_EQ(m.cgs.writes[6], (std::pair<u32, u32>{0x208D, 0}));
  });
}

}  // namespace pk_smu7_test
