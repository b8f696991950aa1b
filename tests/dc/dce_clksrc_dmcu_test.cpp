// The display microcontroller and the DMCU-based ABM against the DMCU
// model: initialisation, IRAM loads and reads, PSR commands and waits, the
// wait loop, PHY lock, EDID blocks, the reverse mailbox and the ABM and
// backlight commands.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "sim/gpu/display/dce_dmcu_model.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dceclk_dmcu {

using namespace orv;
namespace rd = orv::regs::dce11_dmcu;

using Create = dmcu* (*)(dc_context*, const dce_dmcu_registers*, const dce_dmcu_shift*, const dce_dmcu_mask*);

// Fixture for one microcontroller on a simulated register file. The dmcu objects keep pointers to
// dregs, shift and mask instead of copies, as d->regs == &dregs in the first test shows. A test
// can therefore change an address in dregs after creation and the driver will use it. For the same
// reason these tables must live longer than each dmcu made from them.
class DceDmcu : public dceclk::DceBlockTest {
 protected:
  // Plays the firmware side on the same regs that the driver writes. It records the commands it
  // takes, holds the IRAM, and can be told to stall or to leave the PSR state unchanged.
  sim::DceDmcuModel model{regs};
  dce_dmcu_registers dregs = dceclk::dmcu_regs();
  dce_dmcu_shift shift = dceclk::dmcu_shift();
  dce_dmcu_mask mask = dceclk::dmcu_mask();
  dmcu* d = nullptr;
  dc dcore{};

  // The context gets dcore before creation. DCN initialisation reads the links and the
  // configuration from it, so a test only has to fill in dcore.
  void SetUp() override {
    DceBlockTest::SetUp();
    ctx.dc = &dcore;
    d = make(dce_dmcu_create);
    ASSERT_NE(d, nullptr);
  }
  // gtest runs TearDown even after a fatal failure in SetUp. That works here because destroy
  // returns at once on a null pointer.
  void TearDown() override { destroy(d); }
  // Runs the given constructor as a program of the simulated machine. A constructor that fails
  // leaves null for the caller to test.
  dmcu* make(Create create) {
    dmcu* m = nullptr;
    machine.run_program([&] { m = create(&ctx, &dregs, &shift, &mask); });
    return m;
  }
  // Takes the pointer by reference, since dce_dmcu_destroy receives its address and must leave
  // null there. A test that destroys its own dmcu therefore cannot hand the same object over
  // twice.
  void destroy(dmcu*& m) {
    if (!m) return;
    machine.run_program([&] { dce_dmcu_destroy(&m); });
    EXPECT_EQ(m, nullptr);
  }
  // A DCN microcontroller whose firmware runs.
  dmcu* running(Create create) {
    // The running state is set by hand instead of through dmcu_init. No initialisation commands
    // reach the model, and codes() holds just what the test itself sends.
    dmcu* m = make(create);
    m->dmcu_state = rd::DMCU_RUNNING;
    return m;
  }
  // Lists the codes of the commands the model has taken, oldest first. One comparison with a
  // literal vector then covers number, order and kind. The list grows over the whole test and
  // includes commands sent by every dmcu on this model.
  std::vector<u32> codes() const {
    std::vector<u32> out;
    for (const auto& m : model.messages()) out.push_back(m.code());
    return out;
  }
  // Counts the reads of one register since cgs.reads was last cleared. The count adds up over
  // several driver calls, so a test either clears the log first or expects the running total.
  int reads_of(u32 reg) const {
    int n = 0;
    for (u32 r : cgs.reads) n += r == reg;
    return n;
  }
};

// Generations differ by their function table. An operation that a generation lacks is a null entry
// there, not a stub, which is why DCE shows null for lock_phy and send_edid_cea.
TEST_F(DceDmcu, create_picks_the_generation_table) {
  EXPECT_EQ(d->funcs, &dce_funcs);
  EXPECT_EQ(d->regs, &dregs);
  EXPECT_EQ(d->dmcu_state, 0u);
  EXPECT_EQ(d->funcs->lock_phy, nullptr);
  EXPECT_EQ(d->funcs->send_edid_cea, nullptr);
  const struct {
    Create create;
    const dmcu_funcs* table;
  } rows[] = {{dcn10_dmcu_create, &dcn10_funcs}, {dcn20_dmcu_create, &dcn20_funcs}, {dcn21_dmcu_create, &dcn21_funcs}};
  for (const auto& r : rows) {
    dmcu* m = make(r.create);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->funcs, r.table);
    destroy(m);
  }
  EXPECT_NE(dcn10_funcs.send_edid_cea, nullptr);
  EXPECT_EQ(dcn10_funcs.lock_phy, nullptr);
  EXPECT_EQ(dcn20_funcs.send_edid_cea, nullptr);
  EXPECT_NE(dcn20_funcs.lock_phy, nullptr);
  // DCN 2.1 has an init of its own because of the auto-load check tested further down.
  EXPECT_NE(dcn21_funcs.dmcu_init, dcn20_funcs.dmcu_init);
}

TEST_F(DceDmcu, dce_init_and_the_reset_bit) {
  machine.run_program([&] { EXPECT_TRUE(d->funcs->dmcu_init(d)); });
  // Initialising on DCE writes no register at all; it only reports success.
  EXPECT_TRUE(cgs.writes.empty());
  poke(rd::mmDMCU_STATUS, 0x1);
  machine.run_program([&] { EXPECT_FALSE(d->funcs->is_dmcu_initialized(d)); });
  // Only bit 0 means reset. With 0x2 the register is not zero, yet the microcontroller counts as
  // initialised.
  poke(rd::mmDMCU_STATUS, 0x2);
  machine.run_program([&] { EXPECT_TRUE(d->funcs->is_dmcu_initialized(d)); });
}

bool usb_c_links(const dc_link* link, u32* transmitter) {
  // The test's links carry their transmitter in the link index; a
  // transmitter of 6 or more is no DP-over-USB-C transmitter the mask takes.
  *transmitter = link->link_index;
  // The transmitter is filled in even when the answer is false, so the caller has to go by the
  // return value and not by the number.
  return link->link_index != 1;
}

TEST_F(DceDmcu, dcn10_init_from_loaded_to_running) {
  dmcu* m = make(dcn10_dmcu_create);
  static constexpr dmcu_link_hooks hooks = {.dp_usb_c_transmitter = usb_c_links};
  m->link_hooks = &hooks;
  dc_link l0{}, l1{}, l3{}, l7{};
  l0.link_index = 0;
  l1.link_index = 1;  // not USB-C
  l3.link_index = 3;
  l7.link_index = 7;  // out of range
  dcore.links[0] = &l0;
  dcore.links[1] = &l1;
  dcore.links[2] = &l3;
  dcore.links[3] = &l7;
  dcore.link_count = 4;
  // Loaded but not initialised is the state in which init sends commands. The next test shows that
  // the other states send none.
  model.set_state(rd::DMCU_LOADED_UNINITIALIZED);
  model.set_version(3, 4, 5, 0x1234);
  bool ok = false;
  machine.run_program([&] { ok = m->funcs->dmcu_init(m); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(m->dmcu_state, rd::DMCU_RUNNING);
  // The init command has to come first; the fractional PWM setting follows once the firmware has
  // taken it.
  ASSERT_EQ(codes(), (std::vector<u32>{rd::MCP_INIT_DMCU, rd::MCP_BL_SET_PWM_FRAC}));
  EXPECT_EQ(model.messages()[0].data1, 0xFFFFu);
  EXPECT_EQ(model.messages()[0].data2, 0x60u);
  // Each accepted link sets the bit of its transmitter: 1 << 0 | 1 << 3 = 0x9. Link 1 is turned
  // down by the hook, and link 7 by the range check although the hook accepts it.
  EXPECT_EQ(model.messages()[0].data3, 0x9u);  // transmitters 0 and 3
  EXPECT_EQ(model.messages()[1].data1, 1u);
  // The four version numbers come back from the model's IRAM, so they also show that the read
  // window was opened and used.
  EXPECT_EQ(m->dmcu_version.interface_version, 3u);
  EXPECT_EQ(m->dmcu_version.abm_version, 4u);
  EXPECT_EQ(m->dmcu_version.psr_version, 5u);
  EXPECT_EQ(m->dmcu_version.build_version, 0x1234u);
  EXPECT_EQ(peek(rd::mmDMCU_RAM_ACCESS_CTRL), 0u);  // the IRAM window closed again
  destroy(m);

  // Fractional PWM switched off by the configuration.
  dcore.config.disable_fractional_pwm = true;
  dcore.link_count = 0;
  model.set_state(rd::DMCU_LOADED_UNINITIALIZED);
  m = make(dcn10_dmcu_create);
  machine.run_program([&] { ok = m->funcs->dmcu_init(m); });
  EXPECT_TRUE(ok);
  // The model still holds the two messages of the first init. The test therefore counts from the
  // end: the last message is the PWM setting and the one before it is the init command.
  EXPECT_EQ(model.messages().back().data1, 0u);
  EXPECT_EQ(model.messages()[model.messages().size() - 2].data3, 0u);  // no hooks, no links
  destroy(m);
}

TEST_F(DceDmcu, dcn10_init_other_states) {
  const struct {
    u32 state;
    bool stall;
    bool ok;
    size_t messages;
  } rows[] = {{rd::DMCU_RUNNING, false, true, 0}, {rd::DMCU_NOT_INITIALIZED, false, false, 0},
              {7, false, false, 0}, {rd::DMCU_LOADED_UNINITIALIZED, true, false, 0}};
  // Firmware that already runs needs nothing and gives true. An unknown state such as 7 is treated
  // like one that is not initialised. In the stalled row the command is written but not taken, so
  // the model records no message and init gives false.
  for (const auto& r : rows) {
    model.set_state(r.state);
    model.set_stall(r.stall);
    dmcu* m = make(dcn10_dmcu_create);
    // Starts with the opposite of the expected answer, so a call that did not run could not pass
    // by chance.
    bool ok = !r.ok;
    const std::string board = on_board([&] { ok = m->funcs->dmcu_init(m); });
    EXPECT_EQ(ok, r.ok) << r.state;
    EXPECT_EQ(model.messages().size(), r.messages) << r.state;
    // A firmware that never takes the command: the waits run out and say so.
    EXPECT_EQ(board.find("REG_WAIT timeout 100us * 800 tries - dcn10_dmcu_init") != std::string::npos, r.stall);
    destroy(m);
  }
}

TEST_F(DceDmcu, dcn21_auto_load_and_security_processor_version) {
  // The rows fit a comparison of version & 0x00FF00FF with 0x00110029. 0xFF11FF29 masks down to
  // exactly that limit and stays false, though as a plain number it is larger. 0x0012001A is above
  // the limit although its low byte is smaller.
  const struct {
    u32 version;
    bool auto_load;
  } rows[] = {{0x00110029, false}, {0x0011002A, true}, {0xFF11FF29, false}, {0x0012001A, true}, {0, false}};
  // The address has to be in the register map before make, since the version is read while the
  // object is created.
  dregs.MP0_SMN_C2PMSG_58 = 0x3000 + rd::mmMP0_SMN_C2PMSG_58;
  for (const auto& r : rows) {
    poke(dregs.MP0_SMN_C2PMSG_58, r.version);
    dmcu* m = make(dcn21_dmcu_create);
    EXPECT_EQ(m->auto_load_dmcu, r.auto_load) << std::hex << r.version;
    EXPECT_EQ(m->psp_version, r.version);
    destroy(m);
  }
  // FPGA emulation reads no version.
  poke(dregs.MP0_SMN_C2PMSG_58, 0x0011002A);
  // The register still holds a version that would switch auto-load on, so false and 0 here mean
  // that it was not taken over.
  ctx.dce_environment = 1;
  dmcu* m = make(dcn21_dmcu_create);
  EXPECT_FALSE(m->auto_load_dmcu);
  EXPECT_EQ(m->psp_version, 0u);
  ctx.dce_environment = 0;
  // Auto-loaded firmware that has not come up: false without the mailbox.
  m->auto_load_dmcu = true;
  // This address is added after creation and still takes effect, since m->regs points at dregs.
  dregs.DMCUB_SCRATCH15 = 0x3100;
  model.set_state(rd::DMCU_LOADED_UNINITIALIZED);
  cgs.writes.clear();
  machine.run_program([&] { EXPECT_FALSE(m->funcs->dmcu_init(m)); });
  EXPECT_TRUE(cgs.writes.empty());
  // Not one read of the mailbox control means that init gave up before it started to wait for the
  // mailbox.
  EXPECT_EQ(reads_of(rd::mmMASTER_COMM_CNTL_REG), 0);
  // A nonzero scratch value reports that the firmware is up. The same call then goes on to the
  // normal initialisation.
  poke(0x3100, 1);
  machine.run_program([&] { EXPECT_TRUE(m->funcs->dmcu_init(m)); });
  EXPECT_EQ(codes().front(), rd::MCP_INIT_DMCU);
  destroy(m);
}

TEST_F(DceDmcu, load_iram_writes_bytes_from_the_start_address) {
  const u8 bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
  machine.run_program([&] { EXPECT_TRUE(d->funcs->load_iram(d, 0x100, bytes, sizeof bytes)); });
  for (u32 i = 0; i < sizeof bytes; ++i) EXPECT_EQ(model.iram(0x100 + i), bytes[i]);
  // The byte after the last one is still 0, so exactly sizeof bytes were written.
  EXPECT_EQ(model.iram(0x105), 0);
  EXPECT_EQ(peek(rd::mmDMCU_RAM_ACCESS_CTRL), 0u);
  EXPECT_TRUE(model.messages().empty());  // DCE sends nothing
  // The first access opens the window with write auto-increment.
  EXPECT_EQ(writes_to(rd::mmDMCU_RAM_ACCESS_CTRL).front(), 0x3u);
  // The IRAM may be powered down, so its power status is read before the access. DCE reads it in
  // this register, DCN in DMU_MEM_PWR_CNTL below.
  EXPECT_GE(reads_of(rd::mmDCI_MEM_PWR_STATUS), 1);

  dmcu* m = make(dcn20_dmcu_create);
  cgs.writes.clear();
  // A new DCN object is not running yet. The load is refused before the IRAM window is opened,
  // hence no writes.
  machine.run_program([&] { EXPECT_FALSE(m->funcs->load_iram(m, 0, bytes, sizeof bytes)); });
  EXPECT_TRUE(cgs.writes.empty());
  m->dmcu_state = rd::DMCU_RUNNING;
  machine.run_program([&] { EXPECT_TRUE(m->funcs->load_iram(m, 0x200, bytes, 2)); });
  EXPECT_EQ(model.iram(0x201), 0x22);
  // On DCN the firmware has to be told about the new contents, so a command follows the load. DCE
  // sends none.
  EXPECT_EQ(codes(), (std::vector<u32>{rd::MCP_INIT_IRAM}));
  EXPECT_GE(reads_of(rd::mmDMU_MEM_PWR_CNTL), 1);
  destroy(m);
}

TEST_F(DceDmcu, psr_state_comes_from_iram) {
  model.poke_iram(rd::IRAM_PSR_STATE, 0x21);
  u32 state = 0;
  machine.run_program([&] { d->funcs->get_psr_state(d, &state); });
  EXPECT_EQ(state, 0x21u);
  EXPECT_EQ(peek(rd::mmDMCU_RAM_ACCESS_CTRL), 0u);
  dmcu* m = make(dcn10_dmcu_create);
  // A marker value: the call has no return value to report a refusal, so the caller sees it only
  // in an unchanged variable.
  state = 5;
  machine.run_program([&] { m->funcs->get_psr_state(m, &state); });
  EXPECT_EQ(state, 5u);  // not running: untouched
  m->dmcu_state = rd::DMCU_RUNNING;
  machine.run_program([&] { m->funcs->get_psr_state(m, &state); });
  EXPECT_EQ(state, 0x21u);
  destroy(m);
}

TEST_F(DceDmcu, dce_psr_enable_waits_for_the_state) {
  machine.run_program([&] { EXPECT_TRUE(d->funcs->set_psr_enable(d, true, true)); });
  EXPECT_EQ(codes(), (std::vector<u32>{rd::PSR_ENABLE}));
  // With waiting asked for, the state is polled until it is nonzero. A single read means that the
  // first poll already found it.
  EXPECT_EQ(reads_of(rd::mmDMCU_IRAM_RD_DATA), 1);  // the model follows at once
  machine.run_program([&] { EXPECT_TRUE(d->funcs->set_psr_enable(d, false, false)); });
  EXPECT_EQ(codes().back(), rd::PSR_EXIT);
  EXPECT_EQ(reads_of(rd::mmDMCU_IRAM_RD_DATA), 1);  // no wait asked
  // A state that never comes: 101 polls, no message.
  model.set_psr_follow(false);
  cgs.reads.clear();
  const std::string board = on_board([&] { EXPECT_TRUE(d->funcs->set_psr_enable(d, true, true)); });
  // The wait is bounded and running out is not an error: the call still gives true and logs no
  // warning.
  EXPECT_EQ(reads_of(rd::mmDMCU_IRAM_RD_DATA), 101);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(DceDmcu, dcn_psr_enable_polls_and_warns_once) {
  dmcu* m = make(dcn10_dmcu_create);
  machine.run_program([&] { EXPECT_FALSE(m->funcs->set_psr_enable(m, true, true)); });
  EXPECT_TRUE(model.messages().empty());
  m->dmcu_state = rd::DMCU_RUNNING;
  model.set_psr_follow(false);
  // The IRAM state is forced to 0, so the wait for an enabled state cannot end at its first poll.
  model.poke_iram(rd::IRAM_PSR_STATE, 0);
  std::string board = on_board([&] { EXPECT_TRUE(m->funcs->set_psr_enable(m, true, true)); });
  // DCN polls 1001 times where DCE stops after 101, and its timeout leaves a line naming the
  // source file.
  EXPECT_EQ(reads_of(rd::mmDMCU_IRAM_RD_DATA), 1001);
  EXPECT_NE(board.find("dce_dmcu.cpp"), std::string::npos) << board;
  // The same timeout a second time must stay silent, while the return value is still true.
  board = on_board([&] { EXPECT_TRUE(m->funcs->set_psr_enable(m, true, true)); });
  EXPECT_EQ(board.find("dce_dmcu.cpp"), std::string::npos) << board;
  // Disabling with the state already 0 ends at the first poll.
  cgs.reads.clear();
  machine.run_program([&] { EXPECT_TRUE(m->funcs->set_psr_enable(m, false, true)); });
  EXPECT_EQ(reads_of(rd::mmDMCU_IRAM_RD_DATA), 1);
  destroy(m);
}

// Records the calls into the link layer as text, in order. The functions are static because
// dmcu_link_hooks holds plain function pointers, so the list is shared too and must be cleared
// before use. The link is ignored, which lets the tests pass null for it.
struct Hooks {
  static inline std::vector<std::string> calls;
  static void fast_training(dc_link*, bool exit) { calls.push_back(exit ? "fast_training(1)" : "fast_training(0)"); }
  static void secondary(dc_link*, unsigned int line) { calls.push_back("secondary(" + std::to_string(line) + ")"); }
};

// One setup with a value in each field the message words need, mostly different, so that a swapped
// field shows. psr_level is wider than 16 bits on purpose of the truncation check on the third
// word.
psr_setup sample_psr() {
  psr_setup p{};
  p.channel = 3;
  p.transmitter_id = 5;
  p.engine_id = 2;
  p.controller_id = 2;
  p.phy_type = 1;
  p.smu_phy_id = 0xA;
  p.psr_exit_link_training_required = true;
  p.psr_frame_capture_indication_req = true;
  p.sdp_transmit_line_num_deadline = 42;
  p.skip_psr_wait_for_pll_lock = true;
  p.number_of_controllers = 2;
  p.rfb_update_auto_en = true;
  p.timehyst_frames = 0xAB;
  p.hyst_lines = 0x55;
  p.aux_repeats = 9;
  p.psr_level = 0x12345;
  p.frame_delay = 0x77;
  p.allow_smu_optimizations = true;
  return p;
}

TEST_F(DceDmcu, setup_psr_words_and_link_calls) {
  static constexpr dmcu_link_hooks hooks = {.psr_program_dp_dphy_fast_training = Hooks::fast_training,
                                            .psr_program_secondary_packet = Hooks::secondary};
  d->link_hooks = &hooks;
  Hooks::calls.clear();
  const psr_setup p = sample_psr();
  machine.run_program([&] { EXPECT_TRUE(d->funcs->setup_psr(d, nullptr, &p)); });
  // The link is prepared before the firmware gets PSR_SET: the link training flag arrives as 1 and
  // the line deadline as 42.
  EXPECT_EQ(Hooks::calls, (std::vector<std::string>{"fast_training(1)", "secondary(42)"}));
  ASSERT_EQ(codes(), (std::vector<u32>{rd::PSR_SET}));
  const auto& msg = model.messages()[0];
  // Packed by position: timehyst_frames 0xAB in bits 0 to 7, hyst_lines 0x55 from bit 8, channel 3
  // from bit 24 and aux_repeats 9 from bit 27. All parts together give 0x4BD5D5AB.
  const u32 data1 = 0xABu | 0x55u << 8 | 1u << 15 | 5u << 16 | 2u << 19 | 1u << 22 | 1u << 23 | 3u << 24 | 9u << 27;
  EXPECT_EQ(msg.data1, data1);  // DCE: no SMU bit
  // Adds up to 0x2A77006A, with frame_delay 0x77 from bit 16 and smu_phy_id 0xA from bit 24.
  EXPECT_EQ(msg.data2, 2u | 5u << 3 | 1u << 6 | 0x77u << 16 | 0xAu << 24 | 2u << 28);
  // Only the low 16 bits of psr_level 0x12345 fit in the third word.
  EXPECT_EQ(msg.data3, 0x2345u);
  EXPECT_EQ(peek(rd::mmSMU_INTERRUPT_CONTROL), 0u);

  dmcu* m = make(dcn10_dmcu_create);
  machine.run_program([&] { EXPECT_FALSE(m->funcs->setup_psr(m, nullptr, &p)); });
  EXPECT_EQ(model.messages().size(), 1u);
  m->dmcu_state = rd::DMCU_RUNNING;
  machine.run_program([&] { EXPECT_TRUE(m->funcs->setup_psr(m, nullptr, &p)); });
  // The same setup on DCN differs in bit 31 alone, which carries allow_smu_optimizations; the SMU
  // interrupt is switched on with it.
  EXPECT_EQ(model.messages().back().data1, data1 | 1u << 31);
  EXPECT_EQ(peek(rd::mmSMU_INTERRUPT_CONTROL), 1u);
  destroy(m);
}

TEST_F(DceDmcu, setup_psr_static_screen_interrupt_by_controller) {
  // Controllers 1 to 4 select bit controller - 1. Values 5 and 6 select no bit, while 0 and 7 fall
  // back to the bit of the first controller.
  const struct {
    u32 controller;
    u32 mask;
  } rows[] = {{0, 0x1}, {1, 0x1}, {2, 0x2}, {3, 0x4}, {4, 0x8}, {5, 0}, {6, 0}, {7, 0x1}};
  for (const auto& r : rows) {
    // All four static screen bits start set, together with bits that belong to others. For
    // controller 2 the result must be 0x30F02: the old four bits are replaced and the rest is
    // kept.
    poke(rd::mmDMCU_INTERRUPT_TO_UC_EN_MASK, 0xF0F | 0x30000);
    psr_setup p = sample_psr();
    p.controller_id = r.controller;
    machine.run_program([&] { d->funcs->setup_psr(d, nullptr, &p); });
    EXPECT_EQ(peek(rd::mmDMCU_INTERRUPT_TO_UC_EN_MASK), 0xF00u | 0x30000u | r.mask) << r.controller;
  }
}

TEST_F(DceDmcu, wait_loop_rules_per_generation) {
  machine.run_program([&] {
    d->funcs->psr_wait_loop(d, 0);  // equals the cached 0
    d->funcs->psr_wait_loop(d, 0x12345);
    d->funcs->psr_wait_loop(d, 0x12345);
  });
  ASSERT_EQ(codes(), (std::vector<u32>{rd::PSR_SET_WAITLOOP}));
  // The message carries the low 16 bits, but the cached value read below is the full 0x12345. The
  // repeated call is compared with that full value and so sends nothing.
  EXPECT_EQ(model.messages()[0].data1, 0x2345u);
  unsigned int n = 0;
  d->funcs->get_psr_wait_loop(d, &n);
  EXPECT_EQ(n, 0x12345u);
  // In reset, even a new value is not sent.
  poke(rd::mmDMCU_STATUS, 1);  // in reset
  machine.run_program([&] { d->funcs->psr_wait_loop(d, 9); });
  EXPECT_EQ(model.messages().size(), 1u);

  dmcu* m = make(dcn10_dmcu_create);
  machine.run_program([&] { m->funcs->psr_wait_loop(m, 9); });
  EXPECT_EQ(model.messages().size(), 1u);  // not running
  m->dmcu_state = rd::DMCU_RUNNING;
  machine.run_program([&] {
    m->funcs->psr_wait_loop(m, 0);
    m->funcs->psr_wait_loop(m, 9);
    m->funcs->psr_wait_loop(m, 9);
  });
  // Two of the three calls send, 1 + 2 = 3 messages. DCE's rule of skipping the cached value would
  // have dropped both the 0 and the second 9.
  EXPECT_EQ(model.messages().size(), 3u);
  destroy(m);
}

TEST_F(DceDmcu, phy_lock_and_unlock) {
  dmcu* m = make(dcn20_dmcu_create);
  // Both phy operations need running firmware; before that the call is refused without a message.
  machine.run_program([&] { EXPECT_FALSE(m->funcs->lock_phy(m)); });
  m->dmcu_state = rd::DMCU_RUNNING;
  machine.run_program([&] {
    EXPECT_TRUE(m->funcs->lock_phy(m));
    EXPECT_TRUE(m->funcs->unlock_phy(m));
  });
  EXPECT_EQ(codes(), (std::vector<u32>{rd::MCP_SYNC_PHY_LOCK, rd::MCP_SYNC_PHY_UNLOCK}));
  destroy(m);
}

TEST_F(DceDmcu, edid_cea_blocks_and_the_reverse_mailbox) {
  dmcu* m = running(dcn10_dmcu_create);
  u8 bytes[8] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  machine.run_program([&] {
    // One message holds 1 to 8 bytes, so lengths 0 and 9 are refused and do not show up in
    // codes().
    EXPECT_FALSE(m->funcs->send_edid_cea(m, 0, 128, bytes, 0));
    EXPECT_FALSE(m->funcs->send_edid_cea(m, 0, 128, bytes, 9));
    EXPECT_TRUE(m->funcs->send_edid_cea(m, 16, 0x10080, bytes, 5));
    EXPECT_TRUE(m->funcs->send_edid_cea(m, 24, 128, bytes, 8));
  });
  ASSERT_EQ(codes(), (std::vector<u32>{rd::MCP_SEND_EDID_CEA, rd::MCP_SEND_EDID_CEA}));
  // The offset 16 goes into the upper half. The total 0x10080 is cut to its low 16 bits, 0x0080.
  EXPECT_EQ(model.messages()[0].data1, 16u << 16 | 0x0080u);
  EXPECT_EQ(model.messages()[0].data2, 0x02030405u);
  // Bytes are packed with the first one on top. The fifth byte fills the top of the third word and
  // the rest is 0, although the array goes on: only the given length is read.
  EXPECT_EQ(model.messages()[0].data3, 0x06000000u);
  EXPECT_EQ(model.messages()[1].data3, 0x06070809u);

  model.post_reverse(0xA0, 1, 0, 0);
  int offset = -1;
  machine.run_program([&] { EXPECT_TRUE(m->funcs->recv_edid_cea_ack(m, &offset)); });
  // An acknowledgement leaves the offset alone; only the refusal below reports one.
  EXPECT_EQ(offset, -1);
  // A cleared control register hands the reverse mailbox back to the firmware, which could not
  // post again otherwise.
  EXPECT_EQ(peek(rd::mmSLAVE_COMM_CNTL_REG), 0u);
  model.post_reverse(0xA0 | 12u << 10, 2, 40, 0);
  machine.run_program([&] { EXPECT_FALSE(m->funcs->recv_edid_cea_ack(m, &offset)); });
  EXPECT_EQ(offset, 40);
  // Another command code is no acknowledgement, even with 1 in its first data word.
  model.post_reverse(0xA1, 1, 0, 0);
  machine.run_program([&] { EXPECT_FALSE(m->funcs->recv_edid_cea_ack(m, &offset)); });

  // A valid reply needs code 0xA0, the value 12 from bit 10 up, 1 in the first word and bit 0 set
  // in the second. The version is the next byte of the second word, 0x0301 giving 3. The third
  // word holds the two limits, 0x30 in its upper half and 0x4B in its lower. Each failing row
  // breaks one condition.
  const struct {
    u32 cmd, d1, d2, d3;
    bool ok;
  } rows[] = {{0xA0 | 12u << 10, 1, 0x0301, 0x0030004B, true}, {0xA0 | 11u << 10, 1, 0x0301, 0x0030004B, false},
              {0xA0 | 12u << 10, 2, 0x0301, 0x0030004B, false}, {0xA0 | 12u << 10, 1, 0x0300, 0x0030004B, false},
              {0xA4 | 12u << 10, 1, 0x0301, 0x0030004B, false}};
  for (const auto& r : rows) {
    model.post_reverse(r.cmd, r.d1, r.d2, r.d3);
    int version = -1, lo = -1, hi = -1;
    bool ok = !r.ok;
    machine.run_program([&] { ok = m->funcs->recv_dov_vsdb(m, &version, &lo, &hi); });
    EXPECT_EQ(ok, r.ok) << std::hex << r.cmd << " " << r.d1 << " " << r.d2;
    if (r.ok) {
      EXPECT_EQ(version, 3);
      EXPECT_EQ(lo, 0x30);
      EXPECT_EQ(hi, 0x4B);
    }
  }
  // Losing the running state closes both directions, sending and receiving.
  m->dmcu_state = rd::DMCU_LOADED_UNINITIALIZED;
  machine.run_program([&] {
    EXPECT_FALSE(m->funcs->send_edid_cea(m, 0, 128, bytes, 4));
    EXPECT_FALSE(m->funcs->recv_edid_cea_ack(m, &offset));
  });
  destroy(m);
}

TEST_F(DceDmcu, stalled_mailbox_waits_are_bounded_and_logged) {
  model.set_stall(true);
  // The first command is never taken: the second waits 801 polls and
  // goes on.
  const std::string board = on_board([&] {
    EXPECT_TRUE(d->funcs->set_psr_enable(d, true, false));
    EXPECT_TRUE(d->funcs->set_psr_enable(d, false, false));
  });
  EXPECT_NE(board.find("REG_WAIT timeout 100us * 801 tries - dce_dmcu_set_psr_enable"), std::string::npos) << board;
  EXPECT_TRUE(model.messages().empty());
  // Running out of polls does not stop the write: the command register holds the second command
  // although the first was not taken.
  EXPECT_EQ(peek(rd::mmMASTER_COMM_CMD_REG) & 0xFF, rd::PSR_EXIT);
}

// ---- ABM ---------------------------------------------------------------------------------

class DceDmcuAbm : public DceDmcu {
 protected:
  // The ABM has register tables of its own but shares the model and its mailbox with the dmcu of
  // the base fixture. Messages of both end up in one list.
  dce_abm_registers aregs = dceclk::abm_regs();
  dce_abm_shift ashift = dceclk::abm_shift();
  dce_abm_mask amask = dceclk::abm_mask();
  abm* a = nullptr;
  // The base comes first, since it sets up the context that the ABM is created with. TearDown goes
  // the opposite way.
  void SetUp() override {
    DceDmcu::SetUp();
    machine.run_program([&] { a = dce_abm_create(&ctx, &aregs, &ashift, &amask); });
    ASSERT_NE(a, nullptr);
  }
  void TearDown() override {
    machine.run_program([&] { dce_abm_destroy(&a); });
    EXPECT_EQ(a, nullptr);
    DceDmcu::TearDown();
  }
};

TEST_F(DceDmcuAbm, init_programs_the_histogram_and_levels) {
  EXPECT_EQ(a->funcs, &dce_abm_funcs);
  EXPECT_EQ(a->funcs->init_abm_config, nullptr);
  // Starting from all ones tells a whole write from a field update: after a whole write only the
  // selected field is left.
  poke(rd::mmDC_ABM1_HG_MISC_CTRL, 0xFFFFFFFF);
  // These are the bits above the 17-bit level, and they must survive the field update: 0xFFFE0000
  // | 0x18000 = 0xFFFF8000.
  poke(rd::mmBL1_PWM_USER_LEVEL, 0xFFFE0000);
  machine.run_program([&] { a->funcs->abm_init(a, 0x18000); });
  // Bit 1 is raised by the first write and dropped by the second. The final value alone would not
  // show this, so the test compares the list of writes.
  EXPECT_EQ(writes_to(rd::mmDC_ABM1_HG_SAMPLE_RATE), (std::vector<u32>{0x103, 0x101}));
  EXPECT_EQ(writes_to(rd::mmDC_ABM1_LS_SAMPLE_RATE), (std::vector<u32>{0x103, 0x101}));
  EXPECT_EQ(writes_to(rd::mmBL1_PWM_BL_UPDATE_SAMPLE_RATE), (std::vector<u32>{0x101}));
  EXPECT_EQ(peek(rd::mmDC_ABM1_HG_MISC_CTRL), rd::ABM1_HG_VMAX_SEL.mask);  // written whole
  EXPECT_EQ(peek(rd::mmDC_ABM1_IPCSC_COEFF_SEL), 2u << 16 | 4u << 8 | 2u);
  EXPECT_EQ(peek(rd::mmBL1_PWM_CURRENT_ABM_LEVEL), 0x18000u);
  EXPECT_EQ(peek(rd::mmBL1_PWM_TARGET_ABM_LEVEL), 0x18000u);
  EXPECT_EQ(peek(rd::mmBL1_PWM_USER_LEVEL), 0xFFFE0000u | 0x18000u);
  EXPECT_EQ(peek(rd::mmDC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES), 1000u << 16);
  EXPECT_EQ(peek(rd::mmDC_ABM1_HGLS_REG_READ_PROGRESS), 0x1010100u);
  poke(rd::mmBL1_PWM_CURRENT_ABM_LEVEL, 0xABCDE);
  poke(rd::mmBL1_PWM_TARGET_ABM_LEVEL, 0x12345);
  machine.run_program([&] {
    EXPECT_EQ(a->funcs->get_current_backlight(a), 0xABCDEu);
    EXPECT_EQ(a->funcs->get_target_backlight(a), 0x12345u);
  });
}

TEST_F(DceDmcuAbm, commands_go_out_only_while_the_dmcu_runs) {
  machine.run_program([&] {
    // Without running firmware the calls still give true, so the return value does not say that a
    // command was sent.
    EXPECT_TRUE(a->funcs->set_pipe(a, 2, 0));
    EXPECT_TRUE(a->funcs->set_abm_level(a, 3));
    EXPECT_TRUE(a->funcs->set_abm_immediate_disable(a, 0));
    EXPECT_TRUE(a->funcs->set_backlight_level_pwm(a, 0x10000, 5, 1, 0));
  });
  EXPECT_TRUE(model.messages().empty());
  a->dmcu_is_running = true;
  machine.run_program([&] {
    a->funcs->set_pipe(a, 2, 0);
    a->funcs->set_abm_level(a, 3);
    a->funcs->set_abm_immediate_disable(a, 0);
  });
  ASSERT_EQ(model.messages().size(), 3u);
  // The command code is in the low byte and the pipe number in the byte above it.
  EXPECT_EQ(model.messages()[0].cmd, 0x66u | 2u << 8);
  EXPECT_EQ(model.messages()[0].data1, 0xFFFFu);
  // The level sits in bits 16 to 23. The mask leaves out the byte between, which this check does
  // not cover.
  EXPECT_EQ(model.messages()[1].cmd & 0xFF00FF, 0x65u | 3u << 16);
  // Immediate disable has no code of its own: it is the pipe command 0x66 with 255 as the pipe.
  EXPECT_EQ(model.messages()[2].cmd & 0xFFFF, 0x66u | 255u << 8);
}

TEST_F(DceDmcuAbm, backlight_command_and_bios_scratch) {
  a->dmcu_is_running = true;
  // A level of 0x10000 or above is stored as 0xFF in the scratch register; below that it is bits 8
  // to 15, so 0x8080 gives 0x80 and 0x00FF gives 0. The ramp is passed on as it is, except that
  // controller 0 forces it to 0.
  const struct {
    u32 backlight;
    u32 ramp, controller;
    u32 scratch_byte, data1;
  } rows[] = {{0x10000, 7, 1, 0xFF, 7}, {0x8080, 7, 2, 0x80, 7}, {0x1FFFF, 9, 0, 0xFF, 0}, {0x00FF, 3, 3, 0x00, 3}};
  for (const auto& r : rows) {
    poke(rd::mmBIOS_SCRATCH_2, 0x12AB34);
    const size_t before = model.messages().size();
    const std::string board =
        on_board([&] { EXPECT_TRUE(a->funcs->set_backlight_level_pwm(a, r.backlight, r.ramp, r.controller, 0)); });
    // Each backlight call sends two messages. The pipe has to be chosen before the level command
    // that applies to it.
    ASSERT_EQ(model.messages().size(), before + 2);
    const auto& pipe = model.messages()[before];
    const auto& bl = model.messages()[before + 1];
    EXPECT_EQ(pipe.cmd & 0xFFFF, 0x66u | r.controller << 8);
    EXPECT_EQ(bl.code(), 0x67u);
    EXPECT_EQ(bl.data1, r.data1) << r.backlight;
    EXPECT_EQ(peek(rd::mmBL1_PWM_USER_LEVEL), r.backlight);
    // Only the second byte of the scratch register changes: with 0x12AB34 before and a full level,
    // 0x12FF34 after.
    EXPECT_EQ(peek(rd::mmBIOS_SCRATCH_2), 0x120034u | r.scratch_byte << 8) << std::hex << r.backlight;
    char line[64];
    std::snprintf(line, sizeof line, "New Backlight level: %d (0x%X)", r.backlight, r.backlight);
    EXPECT_NE(board.find(line), std::string::npos) << board;
  }
}

TEST_F(DceDmcuAbm, missing_registers_are_left_alone) {
  // A generation without the mailbox control, level or progress registers:
  // nothing reaches register 0 and no wait polls it.
  aregs.MASTER_COMM_CNTL_REG = 0;
  aregs.BL1_PWM_USER_LEVEL = 0;
  aregs.DC_ABM1_HGLS_REG_READ_PROGRESS = 0;
  aregs.BIOS_SCRATCH_2 = 0;
  dregs.MASTER_COMM_CNTL_REG = 0;
  dregs.DMCU_RAM_ACCESS_CTRL = 0;
  a->dmcu_is_running = true;
  const u8 bytes[] = {1, 2};
  machine.run_program([&] {
    a->funcs->abm_init(a, 0x10000);
    EXPECT_TRUE(a->funcs->set_backlight_level_pwm(a, 0x10000, 1, 1, 0));
    EXPECT_TRUE(d->funcs->set_psr_enable(d, true, false));
    EXPECT_TRUE(d->funcs->load_iram(d, 0, bytes, 2));
  });
  for (const auto& w : cgs.writes) EXPECT_NE(w.first, 0u) << w.second;
  // Waiting on a missing register must be skipped altogether; polling address 0 would show up here
  // as reads.
  EXPECT_EQ(reads_of(0), 0);
}

}  // namespace dceclk_dmcu
