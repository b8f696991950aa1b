// The DMCUB model.
#include "sim/gpu/display/dmub_model.h"

#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dmub.h"
#include "sim/fixtures/dmub_firmware.h"

namespace sim {

namespace h = orv::regs::dmub;

namespace {
constexpr uint32_t kCmdBytes = 64;
constexpr uint32_t kTraceBytes = 16;
constexpr uint32_t kRegion4Base = 0x80000000u;
constexpr uint32_t kRegion5Base = 0xA0000000u;
constexpr uint32_t kFwBase = 0x60000000u;   // window 0 in the firmware's space
constexpr uint32_t kBootReady = 0x3;        // DAL firmware running, mailbox ready
constexpr uint32_t kStopResponse = 0xDEADDEADu;
constexpr int kDcn30 = 3, kDcn31 = 7;
constexpr uint32_t kGpintPsrState = 7, kGpintPsrResidency = 9;   // GPINT requests of the PSR firmware
// The driver keeps the last 48 bytes of the trace region out of its ring.
constexpr uint32_t kTraceTail = 48;

uint32_t field(uint32_t v, h::field f) { return (v & f.mask) >> f.shift; }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

DmubModel::DmubModel(RegisterFile& regs, Memory memory, Config config)
    : regs_(regs), memory_(std::move(memory)), config_(config) {
  regs_.set_reset(byte(h::mmCC_DC_PIPE_DIS), config_.present ? h::DC_DMCUB_ENABLE.mask : 0);
  regs_.set_reset(byte(h::mmDMCUB_CNTL), config_.asic == kDcn31 ? 0 : h::DMCUB_SOFT_RESET.mask);
  regs_.set_reset(byte(h::mmDMCUB_CNTL2), h::DMCUB_SOFT_RESET2.mask);
  regs_.set_reset(byte(h::mmDCN_VM_FB_LOCATION_BASE), uint32_t(config_.fb_location_base >> 24) & h::FB_BASE.mask);
  regs_.set_reset(byte(h::mmDCN_VM_FB_OFFSET), uint32_t(config_.fb_offset >> 24) & h::FB_OFFSET.mask);
  regs_.reset();
  for (uint32_t r : {h::mmDMCUB_CNTL, h::mmDMCUB_CNTL2, h::mmMMHUBBUB_SOC_RESET_CNTL})
    regs_.on_write(byte(r), [this](uint32_t, uint32_t, uint32_t) { control_changed(); });
  regs_.on_write(byte(h::mmDMCUB_GPINT_DATAIN1), [this](uint32_t, uint32_t v, uint32_t) { gpint(v); });
  regs_.on_write(byte(h::mmDMCUB_INBOX1_WPTR), [this](uint32_t, uint32_t v, uint32_t) { consume(v); });
  regs_.on_write(byte(h::mmDMCUB_INTERRUPT_ACK), [this](uint32_t, uint32_t v, uint32_t) {
    if (v & h::DMCUB_GPINT_IH_INT_ACK.mask) ++dataout_acks_;
  });
  regs_.on_read(byte(h::mmDMCUB_SCRATCH0), [this](uint32_t, uint32_t stored) {
    if (boot_pending_ && boot_polls_left_-- <= 0) {
      boot_pending_ = false;
      stored |= kBootReady;
      regs_.poke(byte(h::mmDMCUB_SCRATCH0), stored);
    }
    return stored;
  });
  regs_.on_read(byte(h::mmDMCUB_TIMER_CURRENT), [this](uint32_t, uint32_t) { return ++timer_; });
  if (config_.fb_location) {
    regs_.on_read(byte(h::mmDCN_VM_FB_LOCATION_BASE), [this](uint32_t, uint32_t) {
      uint64_t base = 0, off = 0;
      config_.fb_location(&base, &off);
      return uint32_t(base >> 24) & h::FB_BASE.mask;
    });
    regs_.on_read(byte(h::mmDCN_VM_FB_OFFSET), [this](uint32_t, uint32_t) {
      uint64_t base = 0, off = 0;
      config_.fb_location(&base, &off);
      return uint32_t(off >> 24) & h::FB_OFFSET.mask;
    });
  }
}

uint32_t DmubModel::byte(uint32_t rel) const { return 4 * h::abs(rel); }
uint32_t DmubModel::reg(uint32_t rel) const { return regs_.peek(byte(rel)); }
void DmubModel::set_reg(uint32_t rel, uint32_t v) { regs_.poke(byte(rel), v); }

void DmubModel::control_changed() {
  const uint32_t cntl = reg(h::mmDMCUB_CNTL);
  const bool soft_reset = config_.asic == kDcn31 ? field(reg(h::mmDMCUB_CNTL2), h::DMCUB_SOFT_RESET2) != 0
                                                 : field(cntl, h::DMCUB_SOFT_RESET) != 0;
  const bool run = field(cntl, h::DMCUB_ENABLE) && !soft_reset &&
                   !field(reg(h::mmMMHUBBUB_SOC_RESET_CNTL), h::DMUIF_SOC_RESET);
  if (run && !running_) {
    running_ = true;
    halted_ = false;
    boot();
  } else if (!run && running_) {
    running_ = false;
    boot_pending_ = false;
    trace_.push_back("reset");
  }
}

void DmubModel::power_lost() {
  if (running_) trace_.push_back("power off");
  running_ = halted_ = boot_pending_ = false;
  psp_loaded_ = psp_tag_ok_ = false;
  boot_polls_left_ = 0;
  stream_mask_ = 0;
  panel_features_ = PanelFeatures{};
}

void DmubModel::boot() {
  // The image: through window 0 when the driver loaded it by the back door,
  // else what the security processor placed.
  bool tag_ok = false;
  constexpr uint32_t tag_len = sizeof(fixtures::kDmubModelTag) - 1;
  if (field(reg(h::cw_top_address(0)), h::DMCUB_WINDOW_ENABLE) && reg(h::cw_base_address(0)) == kFwBase) {
    const uint8_t* p = fw_to_host(kFwBase, tag_len);
    tag_ok = p && std::memcmp(p, fixtures::kDmubModelTag, tag_len) == 0;
  } else if (psp_loaded_) {
    tag_ok = psp_tag_ok_;
  }
  if (!tag_ok) {
    trace_.push_back("boot: no firmware");
    return;
  }
  ++boots_;
  trace_.push_back("boot");
  boot_options_ = reg(h::scratch(14));
  set_reg(h::scratch(10), faults_.phy_init_pending ? 1 : 0);
  if (faults_.never_boots) return;
  boot_pending_ = true;
  boot_polls_left_ = faults_.boot_polls;
}

void DmubModel::gpint(uint32_t value) {
  if (value >> 28 != 1 || !running_ || halted_ || faults_.gpint_silent) return;
  const uint32_t cmd = (value >> 16) & 0xFFF, param = value & 0xFFFF;
  trace_.push_back("gpint " + std::to_string(cmd) + " " + std::to_string(param));
  if (cmd == 2) {
    ++stops_;
    halted_ = true;
    set_reg(h::scratch(7), kStopResponse);
  } else if (cmd == 8) {
    stream_mask_ = param;
  } else if (cmd == kGpintPsrState) {
    // The raw state: 0 inactive, 0x10 the first active state.
    set_reg(h::scratch(7), panel_features_.psr_active ? 0x10u : 0u);
  } else if (cmd == kGpintPsrResidency) {
    set_reg(h::scratch(7), 0);
  }
  if (config_.asic == kDcn31) set_reg(h::mmDMCUB_GPINT_DATAOUT, 0xD0000000u | param);
  set_reg(h::mmDMCUB_GPINT_DATAIN1, value & 0x0FFFFFFFu);   // acknowledged
}

uint64_t DmubModel::window_phys(uint64_t programmed, bool gpu_address) const {
  if (!gpu_address) return programmed;
  uint64_t base = uint64_t(field(reg(h::mmDCN_VM_FB_LOCATION_BASE), h::FB_BASE)) << 24;
  uint64_t off = uint64_t(field(reg(h::mmDCN_VM_FB_OFFSET), h::FB_OFFSET)) << 24;
  if (config_.fb_location) config_.fb_location(&base, &off);
  return programmed - base + off;
}

uint8_t* DmubModel::fw_to_host(uint32_t addr, uint32_t len) {
  const uint64_t last = uint64_t(addr) + len - 1;
  const bool later = config_.asic >= kDcn30;
  for (uint32_t n = 0; n < 8; ++n) {
    const uint32_t top_reg = reg(h::cw_top_address(n));
    if (!field(top_reg, h::DMCUB_WINDOW_ENABLE)) continue;
    const uint32_t base = reg(h::cw_base_address(n)), top = field(top_reg, h::DMCUB_TOP_ADDRESS);
    if (addr < base || last > top) continue;
    const uint64_t off = uint64_t(reg(h::cw_offset_high(n))) << 32 | reg(h::cw_offset(n));
    return memory_(window_phys(off, later && n >= 2) + (addr - base), len);
  }
  auto region = [&](uint32_t rbase, uint32_t off_lo, uint32_t off_hi, uint32_t top_r) -> uint8_t* {
    const uint32_t t = reg(top_r);
    if (!field(t, h::DMCUB_WINDOW_ENABLE) || addr < rbase) return nullptr;
    if (last - rbase > field(t, h::DMCUB_TOP_ADDRESS)) return nullptr;
    const uint64_t off = uint64_t(reg(off_hi)) << 32 | reg(off_lo);
    return memory_(window_phys(off, later) + (addr - rbase), len);
  };
  if (addr >= kRegion5Base)
    return region(kRegion5Base, h::mmDMCUB_REGION5_OFFSET, h::mmDMCUB_REGION5_OFFSET_HIGH,
                  h::mmDMCUB_REGION5_TOP_ADDRESS);
  if (addr >= kRegion4Base)
    return region(kRegion4Base, h::mmDMCUB_REGION4_OFFSET, h::mmDMCUB_REGION4_OFFSET_HIGH,
                  h::mmDMCUB_REGION4_TOP_ADDRESS);
  return nullptr;
}

void DmubModel::consume(uint32_t wptr) {
  if (!running_ || halted_ || faults_.inbox_stalled) return;
  const uint32_t base = reg(h::mmDMCUB_INBOX1_BASE_ADDRESS), size = reg(h::mmDMCUB_INBOX1_SIZE);
  if (size < kCmdBytes || wptr >= size || wptr % kCmdBytes) {
    trace_.push_back("inbox1: bad write pointer");
    return;
  }
  uint32_t rptr = reg(h::mmDMCUB_INBOX1_RPTR);
  while (rptr != wptr) {
    uint8_t* slot = fw_to_host(base + rptr, kCmdBytes);
    if (!slot) {
      trace_.push_back("inbox1: unmapped");
      break;
    }
    handle(slot);
    rptr = (rptr + kCmdBytes) % size;
  }
  set_reg(h::mmDMCUB_INBOX1_RPTR, rptr);
}

void DmubModel::handle(uint8_t* slot) {
  commands_.emplace_back(slot, slot + kCmdBytes);
  const uint8_t type = slot[0], sub = slot[1];
  if (type == 0x46) {   // DP AUX access: answered in outbox1
    uint8_t e[64] = {};
    e[0] = 1;
    e[8] = slot[4];
    e[9] = faults_.aux_result;
    const bool read = (slot[5] & 0x10) != 0;
    const uint8_t len = slot[6] > 16 ? 16 : slot[6];
    e[12] = 0;   // ACK
    e[13] = read ? len : 0;
    if (read)
      for (uint8_t i = 0; i < len && i < aux_data_.size(); ++i) e[16 + i] = aux_data_[i];
    push_outbox1(e);
  } else if (type == 0x80 && vbios_) {   // a VBIOS command: the board firmware's table
    vbios_(sub, slot + 4, kCmdBytes - 4);
  } else if (type == 0x40) {
    handle_psr(sub, slot);
  } else if (type == 0x42) {
    handle_abm(sub, slot);
  } else if (type == 0x4A) {   // panel control: the reply overwrites the command
    if (sub == 0)
      for (int i = 0; i < 3; ++i) pwm_[i] = get32(slot + 12 + 4 * i);
    put32(slot + 8, backlight_);
    for (int i = 0; i < 3; ++i) put32(slot + 12 + 4 * i, pwm_[i]);
    slot[24] = panel_status_;
  }
  push_trace(0x1000u | type, timer_, sub, slot[3] & 0x3F);
}

// PSR (type 0x40).  Set version: the version word at 4 (0 version 1,
// all ones none).  Copy settings: the level at 8, the OTG at 13, the DIG
// back end at 15, the AUX at 17.  Enable (2) and disable (3) have no
// payload; set level: the level at 4.
void DmubModel::handle_psr(uint8_t sub, const uint8_t* slot) {
  PanelFeatures& f = panel_features_;
  switch (sub) {
    case 0:
      f.psr_version_set = true;
      f.psr_version = get32(slot + 4);
      break;
    case 1:
      f.psr_settings = f.psr_version_set && f.psr_version != 0xFFFFFFFFu;
      f.psr_level = uint16_t(slot[8] | slot[9] << 8);
      f.psr_otg = slot[13];
      f.psr_digbe = slot[15];
      f.psr_aux = slot[17];
      break;
    case 2:
      if (f.psr_settings && !f.psr_active) {
        f.psr_active = true;
        ++f.psr_enables;
      }
      break;
    case 3: f.psr_active = false; break;
    case 4: f.psr_level = uint16_t(slot[4] | slot[5] << 8); break;
    default: break;
  }
}

// ABM (type 0x42).  Init config: the table's address at 4 and size at 12.
// Set pipe: OTG at 4, panel at 5, option at 6 (0xFF: the ABM lets go).
// Set backlight: the ramp at 4, the level (16.16) at 8.  Set level and
// fractional PWM: the value at 4.
void DmubModel::handle_abm(uint8_t sub, const uint8_t* slot) {
  PanelFeatures& f = panel_features_;
  switch (sub) {
    case 0: f.abm_config = slot[12] | slot[13]; break;
    case 1: f.abm_otg = slot[6] == 0xFF ? -1 : slot[4]; break;
    case 2:
      f.backlight_ramp = get32(slot + 4);
      f.backlight_pwm = get32(slot + 8);
      ++f.backlight_sets;
      break;
    case 3: f.abm_level = get32(slot + 4); break;
    case 5: f.pwm_frac = get32(slot + 4); break;
    default: break;
  }
}

bool DmubModel::push_outbox1(const uint8_t entry[64]) {
  const uint32_t base = reg(h::mmDMCUB_OUTBOX1_BASE_ADDRESS), size = reg(h::mmDMCUB_OUTBOX1_SIZE);
  const uint32_t wptr = reg(h::mmDMCUB_OUTBOX1_WPTR), rptr = reg(h::mmDMCUB_OUTBOX1_RPTR);
  if (size < kCmdBytes || wptr >= size || (wptr + kCmdBytes) % size == rptr) {
    ++dropped_outbox1_;
    return false;
  }
  uint8_t* p = fw_to_host(base + wptr, kCmdBytes);
  if (!p) {
    ++dropped_outbox1_;
    return false;
  }
  std::memcpy(p, entry, kCmdBytes);
  set_reg(h::mmDMCUB_OUTBOX1_WPTR, (wptr + kCmdBytes) % size);
  return true;
}

bool DmubModel::push_trace(uint32_t code, uint32_t tick, uint32_t p0, uint32_t p1) {
  const uint32_t base = reg(h::mmDMCUB_OUTBOX0_BASE_ADDRESS), size = reg(h::mmDMCUB_OUTBOX0_SIZE);
  if (size <= kTraceTail + kTraceBytes) return false;
  const uint32_t ring = size - kTraceTail;
  const uint32_t wptr = reg(h::mmDMCUB_OUTBOX0_WPTR);
  if (wptr >= ring) return false;
  uint8_t* p = fw_to_host(base + wptr, kTraceBytes);
  if (!p) return false;
  put32(p, code);
  put32(p + 4, tick);
  put32(p + 8, p0);
  put32(p + 12, p1);
  set_reg(h::mmDMCUB_OUTBOX0_WPTR, (wptr + kTraceBytes) % ring);
  return true;
}

}  // namespace sim
