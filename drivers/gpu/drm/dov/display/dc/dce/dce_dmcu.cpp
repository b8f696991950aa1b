// The display microcontroller.  A command goes out as data words, then
// command byte 0, then the mailbox interrupt bit; the firmware clears the
// bit when it has taken the command, and every send first waits (bounded)
// for that.  The IRAM window is reached through an address register with
// auto-increment and a data register.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// The codes below are written to byte 0 of the command register by regs_of::send, so a new one has
// to fit in that byte. Any data words a command takes must already be in MASTER_COMM_DATA_REG1 to
// 3 when its code is sent.
constexpr u32 PSR_ENABLE = 0x20;
constexpr u32 PSR_EXIT = 0x21;
constexpr u32 PSR_SET = 0x23;
constexpr u32 PSR_SET_WAITLOOP = 0x31;
constexpr u32 MCP_BL_SET_PWM_FRAC = 0x6A;
constexpr u32 MCP_INIT_DMCU = 0x88;
constexpr u32 MCP_INIT_IRAM = 0x89;
constexpr u32 MCP_SYNC_PHY_LOCK = 0x90;
constexpr u32 MCP_SYNC_PHY_UNLOCK = 0x91;
constexpr u32 MCP_SEND_EDID_CEA = 0xA0;
// Not a command: dcn10_recv_edid_cea_ack compares it with data word 1 of the reply to
// MCP_SEND_EDID_CEA.
constexpr u32 EDID_CEA_CMD_ACK = 1;

// Addresses for the IRAM read-address register. IRAM_FW_VERSION is only the start of a run:
// dcn10_get_dmcu_version makes five reads from it, so the auto-incremented address goes from 0xF1
// to 0xF5.
constexpr u32 IRAM_PSR_STATE = 0xF0;
constexpr u32 IRAM_FW_VERSION = 0xF1;

// Values of the DC_DMCU_SCRATCH register, which dcn10_dmcu_init copies into dmcu_state. A freshly
// zeroed dmcu therefore counts as not initialised.
constexpr u32 DMCU_NOT_INITIALIZED = 0;
constexpr u32 DMCU_LOADED_UNINITIALIZED = 1;
constexpr u32 DMCU_RUNNING = 2;

constexpr u32 USB_C_TRANSMITTERS = 6;
// Leaving out the register reads, DCE waits at most 101 * 10 us, about 1 ms, for a PSR change. The
// DCN loop bound is inclusive, so it makes up to 1001 polls 500 us apart, about half a second.
// udelay spins, so the CPU is held for that time.
constexpr unsigned int DCE_PSR_POLLS = 101, DCE_PSR_POLL_US = 10;
constexpr unsigned int DCN_PSR_POLLS = 1000, DCN_PSR_POLL_US = 500;

// Register access on the block's records; a missing register or field is
// left alone.
struct regs_of {
  dmcu* d;
  // The three tables are dereferenced without a test, so the dmcu must have been created with real
  // ones before a command uses them.
  const dce_dmcu_registers& r() const { return *d->regs; }
  const dce_dmcu_shift& s() const { return *d->dmcu_shift; }
  const dce_dmcu_mask& m() const { return *d->dmcu_mask; }
  u32 read(u32 reg) const { return reg ? dm_read_reg(d->ctx, reg, "dmcu") : 0; }
  void write(u32 reg, u32 v) const {
    if (reg) dm_write_reg(d->ctx, reg, v, "dmcu");
  }
  // A zero mask marks a field the generation does not have, and the write is then skipped.
  void update(u32 reg, u8 shift, u32 mask, u32 v) const {
    if (reg && mask) generic_reg_update_ex(d->ctx, reg, 1, shift, mask, v);
  }
  void update2(u32 reg, u8 s1, u32 m1, u32 v1, u8 s2, u32 m2, u32 v2) const {
    if (reg) generic_reg_update_ex(d->ctx, reg, 2, s1, m1, v1, s2, m2, v2);
  }
  // A missing register or field reads as 0, the same as a field that is present and clear. Callers
  // that test for 0, such as dce_is_dmcu_initialized, take both alike.
  u32 get(u32 reg, u8 shift, u32 mask) const {
    u32 v = 0;
    if (reg && mask) generic_reg_get(d->ctx, reg, shift, mask, &v);
    return v;
  }
  // A timeout is not passed back: the caller goes on with its next step whether or not the field
  // reached the value. The limit is us * tries, for example 100 * 801 us, about 80 ms, for the PSR
  // waits.
  void wait(u32 reg, u8 shift, u32 mask, u32 value, unsigned int us, unsigned int tries, const char* who,
            int line) const {
    if (reg && mask) generic_reg_wait(d->ctx, reg, shift, mask, value, us, tries, who, line);
  }

  // The mailbox.
  void wait_mailbox(unsigned int us, unsigned int tries, const char* who, int line) const {
    // Call this before touching the data registers, because a command the firmware has not yet
    // taken may still need the words in them. Called after a send, it waits for that command to be
    // taken.
    wait(r().MASTER_COMM_CNTL_REG, s().MASTER_COMM_INTERRUPT, m().MASTER_COMM_INTERRUPT, 0, us, tries, who, line);
  }
  void send(u32 code) const {
    update(r().MASTER_COMM_CMD_REG, s().MASTER_COMM_CMD_REG_BYTE0, m().MASTER_COMM_CMD_REG_BYTE0, code);
    // The interrupt bit goes last, since it is what hands the command over; set earlier, the
    // firmware could pick up the previous code or stale data words.
    update(r().MASTER_COMM_CNTL_REG, s().MASTER_COMM_INTERRUPT, m().MASTER_COMM_INTERRUPT, 1);
  }

  // The IRAM window.
  void iram_open(bool write_auto_inc, bool read_auto_inc, u32 power_reg, const char* who, int line) const {
    // The flags choose one auto-increment direction, with writing taking precedence if both are
    // set. With neither, only host access is turned on, which is enough for the single read in
    // read_psr_state. Whoever opens the window must clear the same bits again when done.
    if (write_auto_inc)
      update2(r().DMCU_RAM_ACCESS_CTRL, s().IRAM_HOST_ACCESS_EN, m().IRAM_HOST_ACCESS_EN, 1,
              s().IRAM_WR_ADDR_AUTO_INC, m().IRAM_WR_ADDR_AUTO_INC, 1);
    else if (read_auto_inc)
      update2(r().DMCU_RAM_ACCESS_CTRL, s().IRAM_HOST_ACCESS_EN, m().IRAM_HOST_ACCESS_EN, 1,
              s().IRAM_RD_ADDR_AUTO_INC, m().IRAM_RD_ADDR_AUTO_INC, 1);
    else
      update(r().DMCU_RAM_ACCESS_CTRL, s().IRAM_HOST_ACCESS_EN, m().IRAM_HOST_ACCESS_EN, 1);
    // The memory may be powered down when access is requested, so wait up to 10 polls of 2 us for
    // the power state to read 0 before an address or data word is written.
    wait(power_reg, s().DMCU_IRAM_MEM_PWR_STATE, m().DMCU_IRAM_MEM_PWR_STATE, 0, DMCU_IRAM_WAIT_US,
         DMCU_IRAM_WAIT_TRIES, who, line);
  }
};

// The function table's address tells the generations apart, so a table other than dce_funcs counts
// as DCN. A new DCE table would have to be added here, or power_reg would pick the DCN register
// for it.
bool is_dcn(const dmcu* d) { return d->funcs != &dce_funcs; }
// The IRAM power state sits in a different register on DCE and DCN, while iram_open uses the same
// shift and mask names for both.
u32 power_reg(const dmcu* d) { return is_dcn(d) ? d->regs->DMU_MEM_PWR_CNTL : d->regs->DCI_MEM_PWR_STATUS; }
// Tests the cached state, not the hardware. Only dcn10_dmcu_init sets it, so the DCN entry points
// that check it do nothing useful until that has succeeded. dce_dmcu_init never sets it, which is
// why the DCE versions do not ask.
bool running(const dmcu* d) { return d->dmcu_state == DMCU_RUNNING; }

// ---- Initialisation ----------------------------------------------------------------------

bool dce_dmcu_init(dmcu*) { return true; }

void dcn10_get_dmcu_version(dmcu* d) {
  const regs_of x{d};
  x.iram_open(false, true, power_reg(d), "dcn10_get_dmcu_version", __LINE__);
  // Sets the start address once; each data read below then moves on by one, so the order of the
  // reads decides which field gets which byte.
  x.write(x.r().DMCU_IRAM_RD_CTRL, IRAM_FW_VERSION);
  d->dmcu_version.interface_version = x.read(x.r().DMCU_IRAM_RD_DATA);
  d->dmcu_version.abm_version = x.read(x.r().DMCU_IRAM_RD_DATA);
  d->dmcu_version.psr_version = x.read(x.r().DMCU_IRAM_RD_DATA);
  // The build number is stored high byte first: reads of 0x12 and then 0x34 give 0x1234. The two
  // reads are separate statements because C++ does not fix the evaluation order of the operands of
  // one | expression.
  d->dmcu_version.build_version = x.read(x.r().DMCU_IRAM_RD_DATA) << 8;
  d->dmcu_version.build_version |= x.read(x.r().DMCU_IRAM_RD_DATA);
  x.update2(x.r().DMCU_RAM_ACCESS_CTRL, x.s().IRAM_HOST_ACCESS_EN, x.m().IRAM_HOST_ACCESS_EN, 0,
            x.s().IRAM_RD_ADDR_AUTO_INC, x.m().IRAM_RD_ADDR_AUTO_INC, 0);
}

// Builds one bit per USB-C transmitter: links on transmitters 0 and 2 give 0x5. The result is 0
// when there is no dc or no hook to ask, and transmitters from USB_C_TRANSMITTERS up are left out.
u32 usb_c_transmitter_mask(const dmcu* d) {
  const dc* dc = d->ctx->dc;
  if (!dc || !d->link_hooks || !d->link_hooks->dp_usb_c_transmitter) return 0;
  u32 mask = 0;
  // link_count is clamped to MAX_LINKS so that the loop stays inside dc->links; empty slots are
  // skipped below.
  const u32 links = dc->link_count < MAX_LINKS ? dc->link_count : MAX_LINKS;
  for (u32 i = 0; i < links; ++i) {
    u32 transmitter = 0;
    if (dc->links[i] && d->link_hooks->dp_usb_c_transmitter(dc->links[i], &transmitter) &&
        transmitter < USB_C_TRANSMITTERS)
      mask |= 1u << transmitter;
  }
  return mask;
}

// Brings loaded firmware to the running state, or accepts firmware that is running already. It
// returns true only when the scratch register reports DMCU_RUNNING, and the state it caches opens
// or closes the other DCN entry points through running().
bool dcn10_dmcu_init(dmcu* d) {
  const regs_of x{d};
  d->dmcu_state = x.read(x.r().DC_DMCU_SCRATCH);
  const u32 tx_mask = usb_c_transmitter_mask(d);
  switch (d->dmcu_state) {
    case DMCU_LOADED_UNINITIALIZED: {
      x.wait_mailbox(DMCU_INIT_WAIT_US, DMCU_INIT_WAIT_TRIES, "dcn10_dmcu_init", __LINE__);
      x.write(x.r().MASTER_COMM_DATA_REG1, 0xFFFF);
      x.write(x.r().MASTER_COMM_DATA_REG2, 0x60);
      x.write(x.r().MASTER_COMM_DATA_REG3, tx_mask);
      x.send(MCP_INIT_DMCU);
      x.wait_mailbox(DMCU_INIT_WAIT_US, DMCU_INIT_WAIT_TRIES, "dcn10_dmcu_init", __LINE__);
      // The firmware reports the outcome in the scratch register, so it is read again only after
      // the mailbox wait. If it is not running by now, init fails and the cached state keeps the
      // other commands shut.
      d->dmcu_state = x.read(x.r().DC_DMCU_SCRATCH);
      if (d->dmcu_state != DMCU_RUNNING) return false;
      dcn10_get_dmcu_version(d);
      x.wait_mailbox(DMCU_INIT_WAIT_US, DMCU_INIT_WAIT_TRIES, "dcn10_dmcu_init", __LINE__);
      const dc* dc = d->ctx->dc;
      // Fractional PWM stays on unless the configuration turns it off; a missing dc counts as on.
      const bool frac = !(dc && dc->config.disable_fractional_pwm);
      x.write(x.r().MASTER_COMM_DATA_REG1, frac ? 1 : 0);
      x.send(MCP_BL_SET_PWM_FRAC);
      x.wait_mailbox(DMCU_INIT_WAIT_US, DMCU_INIT_WAIT_TRIES, "dcn10_dmcu_init", __LINE__);
      return true;
    }
    // Firmware that already runs gets no commands here, so neither the transmitter mask nor the
    // PWM setting is sent and dmcu_version is not read.
    case DMCU_RUNNING: return true;
    case DMCU_NOT_INITIALIZED:
    default: return false;
  }
}

bool dcn21_dmcu_init(dmcu* d) {
  const regs_of x{d};
  // With auto-loading, a zero in this scratch register ends init before dmcu_state is read, so the
  // state stays as it was, zero after creation, and the DCN commands keep refusing.
  if (d->auto_load_dmcu && x.read(x.r().DMCUB_SCRATCH15) == 0) return false;
  return dcn10_dmcu_init(d);
}

// ---- IRAM --------------------------------------------------------------------------------

bool load_iram(dmcu* d, unsigned int start, const u8* bytes, unsigned int count) {
  const regs_of x{d};
  x.iram_open(true, false, power_reg(d), "dce_dmcu_load_iram", __LINE__);
  x.write(x.r().DMCU_IRAM_WR_CTRL, start);
  // The window takes one byte per register write, and auto-increment moves the address, so count
  // bytes land at start, start + 1 and so on.
  for (unsigned int i = 0; i < count; ++i) x.write(x.r().DMCU_IRAM_WR_DATA, bytes[i]);
  // Host access and auto-increment are closed together, so a later plain open does not inherit the
  // increment.
  x.update2(x.r().DMCU_RAM_ACCESS_CTRL, x.s().IRAM_HOST_ACCESS_EN, x.m().IRAM_HOST_ACCESS_EN, 0,
            x.s().IRAM_WR_ADDR_AUTO_INC, x.m().IRAM_WR_ADDR_AUTO_INC, 0);
  return true;
}

bool dce_dmcu_load_iram(dmcu* d, unsigned int start, const u8* bytes, unsigned int count) {
  // A null buffer is accepted only with a count of 0, when the copy loop reads nothing.
  if (!bytes && count) return false;
  return load_iram(d, start, bytes, count);
}

bool dcn10_dmcu_load_iram(dmcu* d, unsigned int start, const u8* bytes, unsigned int count) {
  if (!running(d) || (!bytes && count)) return false;
  load_iram(d, start, bytes, count);
  const regs_of x{d};
  x.wait_mailbox(DMCU_INIT_WAIT_US, DMCU_INIT_WAIT_TRIES, "dcn10_dmcu_load_iram", __LINE__);
  // The bytes are in place and the window is closed before the firmware is told to take up the new
  // IRAM contents. The wait after it keeps the caller from going on while the command is pending,
  // up to the time limit.
  x.send(MCP_INIT_IRAM);
  x.wait_mailbox(DMCU_INIT_WAIT_US, DMCU_INIT_WAIT_TRIES, "dcn10_dmcu_load_iram", __LINE__);
  return true;
}

void read_psr_state(dmcu* d, u32* state) {
  const regs_of x{d};
  x.iram_open(false, false, power_reg(d), "dce_get_dmcu_psr_state", __LINE__);
  x.write(x.r().DMCU_IRAM_RD_CTRL, IRAM_PSR_STATE);
  *state = x.read(x.r().DMCU_IRAM_RD_DATA);
  x.update(x.r().DMCU_RAM_ACCESS_CTRL, x.s().IRAM_HOST_ACCESS_EN, x.m().IRAM_HOST_ACCESS_EN, 0);
}

void dce_get_dmcu_psr_state(dmcu* d, u32* state) { read_psr_state(d, state); }

void dcn10_get_dmcu_psr_state(dmcu* d, u32* state) {
  // When the firmware is not running, *state is left untouched, so callers must set it first, as
  // the polling loop in dcn10_dmcu_set_psr_enable does.
  if (running(d)) read_psr_state(d, state);
}

// ---- PSR ---------------------------------------------------------------------------------

bool psr_state_reached(u32 state, bool enable) { return enable ? state != 0 : state == 0; }

// Sends the enter or exit command and, if asked, polls the PSR state in IRAM. The mailbox bit
// shows only that the command was taken, so the state has to be read separately. The return value
// does not tell whether the state was reached.
bool dce_dmcu_set_psr_enable(dmcu* d, bool enable, bool wait) {
  const regs_of x{d};
  x.wait_mailbox(DMCU_PSR_WAIT_US, DMCU_PSR_WAIT_TRIES, "dce_dmcu_set_psr_enable", __LINE__);
  x.send(enable ? PSR_ENABLE : PSR_EXIT);
  if (wait) {
    for (unsigned int i = 0; i < DCE_PSR_POLLS; ++i) {
      u32 state = 0;
      dce_get_dmcu_psr_state(d, &state);
      if (psr_state_reached(state, enable)) break;
      udelay(DCE_PSR_POLL_US);
    }
  }
  return true;
}

// Works as the DCE version but refuses when the firmware is not running, polls for longer and
// warns once if the state is slow to change. After the warning it still returns true.
bool dcn10_dmcu_set_psr_enable(dmcu* d, bool enable, bool wait) {
  if (!running(d)) return false;
  const regs_of x{d};
  x.wait_mailbox(DMCU_PSR_WAIT_US, DMCU_PSR_WAIT_TRIES, "dcn10_dmcu_set_psr_enable", __LINE__);
  x.send(enable ? PSR_ENABLE : PSR_EXIT);
  if (wait) {
    unsigned int poll = 0;
    for (; poll <= DCN_PSR_POLLS; ++poll) {
      u32 state = 0;
      dcn10_get_dmcu_psr_state(d, &state);
      if (psr_state_reached(state, enable)) break;
      udelay(DCN_PSR_POLL_US);
    }
    WARN_ON_ONCE(poll >= DCN_PSR_POLLS);
  }
  return true;
}

// Leaves at most one controller's static-screen interrupt routed to the microcontroller. An id
// outside 1 to 6, such as 0, is treated as controller 1.
void enable_static_screen_interrupt(const regs_of& x, u32 controller_id) {
  const u32 reg = x.r().DMCU_INTERRUPT_TO_UC_EN_MASK;
  // All four enables are cleared first; otherwise moving PSR from controller 2 to 3 would leave
  // both enabled.
  if (reg)
    generic_reg_update_ex(x.d->ctx, reg, 4, x.s().STATIC_SCREEN1_INT_TO_UC_EN, x.m().STATIC_SCREEN1_INT_TO_UC_EN, 0u,
                          x.s().STATIC_SCREEN2_INT_TO_UC_EN, x.m().STATIC_SCREEN2_INT_TO_UC_EN, 0u,
                          x.s().STATIC_SCREEN3_INT_TO_UC_EN, x.m().STATIC_SCREEN3_INT_TO_UC_EN, 0u,
                          x.s().STATIC_SCREEN4_INT_TO_UC_EN, x.m().STATIC_SCREEN4_INT_TO_UC_EN, 0u);
  switch (controller_id) {
    case 2: x.update(reg, x.s().STATIC_SCREEN2_INT_TO_UC_EN, x.m().STATIC_SCREEN2_INT_TO_UC_EN, 1); break;
    case 3: x.update(reg, x.s().STATIC_SCREEN3_INT_TO_UC_EN, x.m().STATIC_SCREEN3_INT_TO_UC_EN, 1); break;
    case 4: x.update(reg, x.s().STATIC_SCREEN4_INT_TO_UC_EN, x.m().STATIC_SCREEN4_INT_TO_UC_EN, 1); break;
    case 5:
    case 6: break;  // no static-screen interrupt for these controllers
    case 1:
    default: x.update(reg, x.s().STATIC_SCREEN1_INT_TO_UC_EN, x.m().STATIC_SCREEN1_INT_TO_UC_EN, 1); break;
  }
}

// Packs data word 1 of PSR_SET. Each value is masked to its width so that an oversized one cannot
// spill into its neighbour: timehyst_frames 2 and hyst_lines 6 with the rest zero give 0x602. Bit
// 31 is set only on DCN.
u32 psr_data1(const psr_setup* p, bool dcn) {
  return (p->timehyst_frames & 0xFF) | (p->hyst_lines & 0x7F) << 8 | (p->rfb_update_auto_en ? 1u : 0u) << 15 |
         (p->transmitter_id & 0x7) << 16 | (p->controller_id & 0x7) << 19 | (p->phy_type & 0x1) << 22 |
         (p->psr_frame_capture_indication_req ? 1u : 0u) << 23 | (p->channel & 0x7) << 24 |
         (p->aux_repeats & 0xF) << 27 | ((dcn && p->allow_smu_optimizations) ? 1u : 0u) << 31;
}

// Packs data word 2, leaving bits 7 to 15 zero. For example engine 1, transmitter 2 and one
// controller, the rest zero, give 1 | 2 << 3 | 1 << 28 = 0x10000011.
u32 psr_data2(const psr_setup* p) {
  return (p->engine_id & 0x7) | (p->transmitter_id & 0x7) << 3 | (p->skip_psr_wait_for_pll_lock ? 1u : 0u) << 6 |
         (p->frame_delay & 0xFF) << 16 | (p->smu_phy_id & 0xF) << 24 | (p->number_of_controllers & 0xF) << 28;
}

// Shared by both generations: the link, the interrupt routing and the SMU interrupt are set up
// before PSR_SET is sent, so the firmware finds them ready. The hooks are optional and a missing
// one skips its step.
bool setup_psr(dmcu* d, dc_link* link, const psr_setup* p, bool dcn) {
  const regs_of x{d};
  const dmcu_link_hooks* hooks = d->link_hooks;
  if (hooks && hooks->psr_program_dp_dphy_fast_training)
    hooks->psr_program_dp_dphy_fast_training(link, p->psr_exit_link_training_required);
  enable_static_screen_interrupt(x, p->controller_id);
  if (hooks && hooks->psr_program_secondary_packet)
    hooks->psr_program_secondary_packet(link, p->sdp_transmit_line_num_deadline);
  if (dcn && p->allow_smu_optimizations)
    x.update(x.r().SMU_INTERRUPT_CONTROL, x.s().DC_SMU_INT_ENABLE, x.m().DC_SMU_INT_ENABLE, 1);
  x.wait_mailbox(DMCU_PSR_WAIT_US, DMCU_PSR_WAIT_TRIES, dcn ? "dcn10_dmcu_setup_psr" : "dce_dmcu_setup_psr",
                 __LINE__);
  x.write(x.r().MASTER_COMM_DATA_REG1, psr_data1(p, dcn));
  x.write(x.r().MASTER_COMM_DATA_REG2, psr_data2(p));
  x.write(x.r().MASTER_COMM_DATA_REG3, p->psr_level & 0xFFFF);
  x.send(PSR_SET);
  // DCE returns without this second wait; its next command waits on the mailbox before sending
  // anyway.
  if (dcn) x.wait_mailbox(DMCU_SHORT_WAIT_US, DMCU_SHORT_WAIT_TRIES, "dcn10_dmcu_setup_psr", __LINE__);
  return true;
}

bool dce_dmcu_setup_psr(dmcu* d, dc_link* link, const psr_setup* p) {
  if (!p) return false;
  return setup_psr(d, link, p, false);
}

bool dcn10_dmcu_setup_psr(dmcu* d, dc_link* link, const psr_setup* p) {
  if (!running(d) || !p) return false;
  return setup_psr(d, link, p, true);
}

void send_wait_loop(dmcu* d, unsigned int number, const char* who) {
  const regs_of x{d};
  x.wait_mailbox(DMCU_SHORT_WAIT_US, DMCU_SHORT_WAIT_TRIES, who, __LINE__);
  // The cache keeps the number as passed, while the firmware is given only its low 16 bits.
  d->cached_wait_loop_number = number;
  x.write(x.r().MASTER_COMM_DATA_REG1, number & 0xFFFF);
  x.send(PSR_SET_WAITLOOP);
}

void dce_psr_wait_loop(dmcu* d, unsigned int number) {
  const regs_of x{d};
  // A repeated value is not sent again. The cache starts at 0 in a zeroed object, so a first
  // request for 0 sends nothing either.
  if (number == d->cached_wait_loop_number) return;
  // A microcontroller held in reset cannot take the command, and returning before the cache is
  // updated lets the same number be tried again later.
  if (x.get(x.r().DMCU_STATUS, x.s().UC_IN_RESET, x.m().UC_IN_RESET) != 0) return;
  send_wait_loop(d, number, "dce_psr_wait_loop");
}

void dcn10_psr_wait_loop(dmcu* d, unsigned int number) {
  // Unlike the DCE version, this one sends repeated values too, but drops 0.
  if (!running(d) || number == 0) return;
  send_wait_loop(d, number, "dcn10_psr_wait_loop");
}

void get_psr_wait_loop(dmcu* d, unsigned int* number) {
  if (number) *number = d->cached_wait_loop_number;
}

bool dce_is_dmcu_initialized(dmcu* d) {
  const regs_of x{d};
  return x.get(x.r().DMCU_STATUS, x.s().UC_IN_RESET, x.m().UC_IN_RESET) == 0;
}

bool dcn10_is_dmcu_initialized(dmcu* d) { return running(d); }

// ---- PHY lock, EDID and the reverse mailbox ----------------------------------------------

bool phy_command(dmcu* d, u32 code, const char* who) {
  if (!running(d)) return false;
  const regs_of x{d};
  x.wait_mailbox(DMCU_SHORT_WAIT_US, DMCU_SHORT_WAIT_TRIES, who, __LINE__);
  x.send(code);
  x.wait_mailbox(DMCU_SHORT_WAIT_US, DMCU_SHORT_WAIT_TRIES, who, __LINE__);
  return true;
}

bool dcn20_lock_phy(dmcu* d) { return phy_command(d, MCP_SYNC_PHY_LOCK, "dcn20_lock_phy"); }
bool dcn20_unlock_phy(dmcu* d) { return phy_command(d, MCP_SYNC_PHY_UNLOCK, "dcn20_unlock_phy"); }

// Packs four bytes with the first one on top, using 0 past the end. Five bytes 11 22 33 44 55
// (hex) give 0x11223344 for first = 0 and 0x55000000 for first = 4.
u32 big_endian_word(const u8* bytes, int length, int first) {
  u32 w = 0;
  for (int i = 0; i < 4; ++i) w = w << 8 | (first + i < length ? bytes[first + i] : 0u);
  return w;
}

bool dcn10_send_edid_cea(dmcu* d, int offset, int total_length, u8* data, int length) {
  // Data words 2 and 3 hold eight bytes together, so a longer block has to be sent as several
  // calls with rising offsets.
  if (!running(d) || length < 1 || length > 8 || !data) return false;
  const regs_of x{d};
  x.wait_mailbox(DMCU_SHORT_WAIT_US, DMCU_SHORT_WAIT_TRIES, "dcn10_send_edid_cea", __LINE__);
  // The offset goes in the upper half and the total length in the lower: offset 8 of 128 bytes
  // gives 0x00080080.
  x.write(x.r().MASTER_COMM_DATA_REG1,
          static_cast<u32>(offset) << 16 | (static_cast<u32>(total_length) & 0xFFFF));
  x.write(x.r().MASTER_COMM_DATA_REG2, big_endian_word(data, length, 0));
  x.write(x.r().MASTER_COMM_DATA_REG3, big_endian_word(data, length, 4));
  x.send(MCP_SEND_EDID_CEA);
  x.wait_mailbox(DMCU_SHORT_WAIT_US, DMCU_SHORT_WAIT_TRIES, "dcn10_send_edid_cea", __LINE__);
  return true;
}

struct reverse_message {
  u32 cmd, data1, data2, data3;
};

// Copies a message from the firmware and then acknowledges it. The bit is cleared last so that the
// message registers are not released before they are read, and it is cleared even if the caller
// then rejects the message.
reverse_message read_reverse_mailbox(dmcu* d) {
  const regs_of x{d};
  reverse_message m{};
  m.cmd = x.read(x.r().SLAVE_COMM_CMD_REG);
  m.data1 = x.read(x.r().SLAVE_COMM_DATA_REG1);
  m.data2 = x.read(x.r().SLAVE_COMM_DATA_REG2);
  m.data3 = x.read(x.r().SLAVE_COMM_DATA_REG3);
  x.update(x.r().SLAVE_COMM_CNTL_REG, x.s().SLAVE_COMM_INTERRUPT, x.m().SLAVE_COMM_INTERRUPT, 0);
  return m;
}

// True means the block was acknowledged. False covers firmware not running, another kind of
// message and a refusal; only a refusal writes *offset, so the caller should preset it to tell
// these apart.
bool dcn10_recv_edid_cea_ack(dmcu* d, int* offset) {
  if (!running(d)) return false;
  const reverse_message m = read_reverse_mailbox(d);
  if ((m.cmd & 0x3FF) != MCP_SEND_EDID_CEA) return false;
  if (m.data1 == EDID_CEA_CMD_ACK) return true;
  if (offset) *offset = static_cast<int>(m.data2);
  return false;
}

bool dcn10_recv_vendor_vsdb(dmcu* d, int* version, int* min_frame_rate, int* max_frame_rate) {
  if (!running(d)) return false;
  const reverse_message m = read_reverse_mailbox(d);
  // Beyond the command code in the low ten bits, bits 10 to 15 must hold 12, so a command word
  // ending in 0x30A0 passes. The low byte of data word 2 must also be nonzero, and on a mismatch
  // no output is written.
  if ((m.cmd & 0x3FF) != MCP_SEND_EDID_CEA || m.data1 != 1 || ((m.cmd >> 10) & 0x3F) != 12 ||
      (m.data2 & 0xFF) == 0)
    return false;
  if (version) *version = static_cast<int>((m.data2 >> 8) & 0xFF);
  // Data word 3 holds the minimum rate above the maximum: 0x00300090 gives 48 and 144.
  if (min_frame_rate) *min_frame_rate = static_cast<int>(m.data3 >> 16);
  if (max_frame_rate) *max_frame_rate = static_cast<int>(m.data3 & 0xFFFF);
  return true;
}

dmcu* create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* shift, const dce_dmcu_mask* mask,
             const dmcu_funcs* funcs, const char* who) {
  // Zeroed memory matters here: it leaves the state not initialised, the wait-loop cache at 0,
  // auto-loading off and link_hooks null. The tables are kept by pointer and must outlive the
  // object.
  dmcu* d = static_cast<dmcu*>(kzalloc(sizeof(dmcu), GFP_KERNEL));
  if (!d) {
    DRM_DEBUG_DRIVER("%s():%d\n", who, __LINE__);
    return nullptr;
  }
  d->ctx = ctx;
  d->funcs = funcs;
  d->regs = regs;
  d->dmcu_shift = shift;
  d->dmcu_mask = mask;
  return d;
}

}  // namespace

// Null entries are operations this generation does not offer, so callers must test them before
// calling. The table's address also serves as the DCE marker in is_dcn.
constexpr dmcu_funcs dce_funcs = {
    .is_dmcu_initialized = dce_is_dmcu_initialized,
    .send_edid_cea = nullptr,
    .recv_dov_vsdb = nullptr,
    .recv_edid_cea_ack = nullptr,
    .psr_wait_loop = dce_psr_wait_loop,
    .load_iram = dce_dmcu_load_iram,
    .dmcu_init = dce_dmcu_init,
    .set_psr_enable = dce_dmcu_set_psr_enable,
    .setup_psr = dce_dmcu_setup_psr,
    .get_psr_state = dce_get_dmcu_psr_state,
    .get_psr_wait_loop = get_psr_wait_loop,
    .lock_phy = nullptr,
    .unlock_phy = nullptr,
};

constexpr dmcu_funcs dcn10_funcs = {
    .is_dmcu_initialized = dcn10_is_dmcu_initialized,
    .send_edid_cea = dcn10_send_edid_cea,
    .recv_dov_vsdb = dcn10_recv_vendor_vsdb,
    .recv_edid_cea_ack = dcn10_recv_edid_cea_ack,
    .psr_wait_loop = dcn10_psr_wait_loop,
    .load_iram = dcn10_dmcu_load_iram,
    .dmcu_init = dcn10_dmcu_init,
    .set_psr_enable = dcn10_dmcu_set_psr_enable,
    .setup_psr = dcn10_dmcu_setup_psr,
    .get_psr_state = dcn10_get_dmcu_psr_state,
    .get_psr_wait_loop = get_psr_wait_loop,
    .lock_phy = nullptr,
    .unlock_phy = nullptr,
};

// Takes over the DCN 1.0 functions, adds the PHY lock pair and leaves out the EDID calls.
constexpr dmcu_funcs dcn20_funcs = {
    .is_dmcu_initialized = dcn10_is_dmcu_initialized,
    .send_edid_cea = nullptr,
    .recv_dov_vsdb = nullptr,
    .recv_edid_cea_ack = nullptr,
    .psr_wait_loop = dcn10_psr_wait_loop,
    .load_iram = dcn10_dmcu_load_iram,
    .dmcu_init = dcn10_dmcu_init,
    .set_psr_enable = dcn10_dmcu_set_psr_enable,
    .setup_psr = dcn10_dmcu_setup_psr,
    .get_psr_state = dcn10_get_dmcu_psr_state,
    .get_psr_wait_loop = get_psr_wait_loop,
    .lock_phy = dcn20_lock_phy,
    .unlock_phy = dcn20_unlock_phy,
};

// Differs from dcn20_funcs only in dmcu_init, which adds the check for auto-loaded firmware.
constexpr dmcu_funcs dcn21_funcs = {
    .is_dmcu_initialized = dcn10_is_dmcu_initialized,
    .send_edid_cea = nullptr,
    .recv_dov_vsdb = nullptr,
    .recv_edid_cea_ack = nullptr,
    .psr_wait_loop = dcn10_psr_wait_loop,
    .load_iram = dcn10_dmcu_load_iram,
    .dmcu_init = dcn21_dmcu_init,
    .set_psr_enable = dcn10_dmcu_set_psr_enable,
    .setup_psr = dcn10_dmcu_setup_psr,
    .get_psr_state = dcn10_get_dmcu_psr_state,
    .get_psr_wait_loop = get_psr_wait_loop,
    .lock_phy = dcn20_lock_phy,
    .unlock_phy = dcn20_unlock_phy,
};

dmcu* dce_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* shift,
                      const dce_dmcu_mask* mask) {
  return create(ctx, regs, shift, mask, &dce_funcs, "dce_dmcu_create");
}

dmcu* dcn10_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* shift,
                        const dce_dmcu_mask* mask) {
  return create(ctx, regs, shift, mask, &dcn10_funcs, "dcn10_dmcu_create");
}

dmcu* dcn20_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* shift,
                        const dce_dmcu_mask* mask) {
  return create(ctx, regs, shift, mask, &dcn20_funcs, "dcn20_dmcu_create");
}

dmcu* dcn21_dmcu_create(dc_context* ctx, const dce_dmcu_registers* regs, const dce_dmcu_shift* shift,
                        const dce_dmcu_mask* mask) {
  dmcu* d = create(ctx, regs, shift, mask, &dcn21_funcs, "dcn21_dmcu_create");
  if (d && ctx->dce_environment != 1 && regs && regs->MP0_SMN_C2PMSG_58) {
    d->psp_version = dm_read_reg(ctx, regs->MP0_SMN_C2PMSG_58, "dcn21_dmcu_create");
    // The mask drops bytes 1 and 3 before comparing. 0x0011FF29 becomes 0x00110029, which is not
    // above the limit, while 0x0011002A is and turns auto-loading on; dcn21_dmcu_init acts on the
    // result.
    d->auto_load_dmcu = (d->psp_version & 0x00FF00FF) > DMCU_PSP_AUTO_LOAD_ABOVE;
  }
  return d;
}

void dce_dmcu_destroy(dmcu** d) {
  // kfree ignores null, so destroying an already cleared pointer does nothing, but d itself must
  // not be null.
  kfree(*d);
  *d = nullptr;
}

}  // namespace orv
