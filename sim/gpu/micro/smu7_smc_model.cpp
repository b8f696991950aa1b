#include "sim/gpu/micro/smu7_smc_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"

#include <string.h>

#include <string>

namespace sim {

namespace r = orv::regs;

namespace {
constexpr uint32_t kTocBytes = 344;
constexpr uint32_t kTocEntryBytes = 28;
constexpr uint32_t kRunningPc = 0x20100;
// The memory arbiter set a posted VI board's memory controller runs on (F0).
constexpr uint32_t kArbSetF0 = 10;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

void add_smu7_smc_regs(ChipProfile& p) {
  static const struct {
    const char* n;
    uint32_t d;
  } regs[] = {
      {"SMC_IND_INDEX_0", r::smu7_mmSMC_IND_INDEX_0},
      {"SMC_IND_DATA_0", r::smu7_mmSMC_IND_DATA_0},
      {"SMC_IND_ACCESS_CNTL", r::ci_mmSMC_IND_ACCESS_CNTL},
      {"SMC_MESSAGE_0", r::smu7_mmSMC_MESSAGE_0},
      {"SMC_RESP_0", r::smu7_mmSMC_RESP_0},
      {"SMC_MSG_ARG_0", r::smu7_mmSMC_MSG_ARG_0},
      {"BIOS_SCRATCH_4", r::ci_mmBIOS_SCRATCH_4},
      {"MC_SEQ_RAS_TIMING", r::ci_mmMC_SEQ_RAS_TIMING},
      {"MC_SEQ_CAS_TIMING", r::ci_mmMC_SEQ_CAS_TIMING},
      {"MC_SEQ_MISC_TIMING", r::ci_mmMC_SEQ_MISC_TIMING},
      {"MC_SEQ_MISC_TIMING2", r::ci_mmMC_SEQ_MISC_TIMING2},
      {"MC_SEQ_PMG_DVS_CMD", r::ci_mmMC_SEQ_PMG_DVS_CMD},
      {"MC_SEQ_PMG_DVS_CTL", r::ci_mmMC_SEQ_PMG_DVS_CTL},
      {"MC_SEQ_RD_CTL_D0", r::ci_mmMC_SEQ_RD_CTL_D0},
      {"MC_SEQ_RD_CTL_D1", r::ci_mmMC_SEQ_RD_CTL_D1},
      {"MC_SEQ_WR_CTL_D0", r::ci_mmMC_SEQ_WR_CTL_D0},
      {"MC_PMG_AUTO_CMD", r::ci_mmMC_PMG_AUTO_CMD},
      {"MC_SEQ_MISC1", r::ci_mmMC_SEQ_MISC1},
      {"MC_SEQ_MISC5", r::ci_mmMC_SEQ_MISC5},
      {"MC_SEQ_MISC6", r::ci_mmMC_SEQ_MISC6},
      {"MC_SEQ_MISC7", r::ci_mmMC_SEQ_MISC7},
      {"MC_SEQ_RESERVE_M", r::ci_mmMC_SEQ_RESERVE_M},
      {"MC_PMG_CMD_EMRS", r::ci_mmMC_PMG_CMD_EMRS},
      {"MC_PMG_CMD_MRS", r::ci_mmMC_PMG_CMD_MRS},
      {"MC_PMG_CMD_MRS1", r::ci_mmMC_PMG_CMD_MRS1},
      {"MC_SEQ_WR_CTL_2", r::ci_mmMC_SEQ_WR_CTL_2},
      {"MC_SEQ_PMG_TIMING", r::ci_mmMC_SEQ_PMG_TIMING},
      {"MC_SEQ_D81", r::ci_mmMC_SEQ_D81},
      {"MC_SEQ_D83", r::ci_mmMC_SEQ_D83},
      {"MC_SEQ_D85", r::ci_mmMC_SEQ_D85},
      {"MC_SEQ_D8A", r::ci_mmMC_SEQ_D8A},
      {"MC_SEQ_D8C", r::ci_mmMC_SEQ_D8C},
      {"MC_SEQ_D8E", r::ci_mmMC_SEQ_D8E},
      {"MC_SEQ_IO_DEBUG_INDEX", r::smu7_mmMC_SEQ_IO_DEBUG_INDEX},
      {"MC_SEQ_IO_DEBUG_DATA", r::smu7_mmMC_SEQ_IO_DEBUG_DATA},
      {"MC_SEQ_MISC0_INDEX", r::smu7_mmMC_SEQ_MISC0_INDEX},
      {"MC_SEQ_MISC_TRAIN_INDEX", r::smu7_mmMC_SEQ_MISC_TRAIN_INDEX},
      {"DLL_CNTL", r::smu7_mmDLL_CNTL},
      {"MCLK_PWRMGT_CNTL", r::smu7_mmMCLK_PWRMGT_CNTL},
      {"MPLL_AD_FUNC_CNTL", r::smu7_mmMPLL_AD_FUNC_CNTL},
      {"MPLL_DQ_FUNC_CNTL", r::smu7_mmMPLL_DQ_FUNC_CNTL},
      {"MPLL_FUNC_CNTL", r::smu7_mmMPLL_FUNC_CNTL},
      {"MPLL_FUNC_CNTL_1", r::smu7_mmMPLL_FUNC_CNTL_1},
      {"MPLL_FUNC_CNTL_2", r::smu7_mmMPLL_FUNC_CNTL_2},
      {"MPLL_SS1", r::smu7_mmMPLL_SS1},
      {"MPLL_SS2", r::smu7_mmMPLL_SS2},
      {"MC_SEQ_CNTL_3", r::smu7_mmMC_SEQ_CNTL_3},
      {"BIF_LNCNT_RESET", r::smu7_mmBIF_LNCNT_RESET},
      {"MC_ARB_DRAM_TIMING", r::smu7_mmMC_ARB_DRAM_TIMING},
      {"MC_ARB_DRAM_TIMING2", r::smu7_mmMC_ARB_DRAM_TIMING2},
      {"MC_ARB_DRAM_TIMING_1", r::smu7_mmMC_ARB_DRAM_TIMING_1},
      {"MC_ARB_DRAM_TIMING2_1", r::smu7_mmMC_ARB_DRAM_TIMING2_1},
      {"MC_ARB_BURST_TIME", r::smu7_mmMC_ARB_BURST_TIME},
      {"MC_CG_CONFIG", r::smu7_mmMC_CG_CONFIG},
      {"MC_ARB_CG", r::smu7_mmMC_ARB_CG},
      {"MC_SEQ_RAS_TIMING_LP", r::ci_mmMC_SEQ_RAS_TIMING_LP},
      {"MC_SEQ_CAS_TIMING_LP", r::ci_mmMC_SEQ_CAS_TIMING_LP},
      {"MC_SEQ_MISC_TIMING_LP", r::ci_mmMC_SEQ_MISC_TIMING_LP},
      {"MC_SEQ_MISC_TIMING2_LP", r::ci_mmMC_SEQ_MISC_TIMING2_LP},
      {"MC_SEQ_PMG_DVS_CMD_LP", r::ci_mmMC_SEQ_PMG_DVS_CMD_LP},
      {"MC_SEQ_PMG_DVS_CTL_LP", r::ci_mmMC_SEQ_PMG_DVS_CTL_LP},
      {"MC_SEQ_RD_CTL_D0_LP", r::ci_mmMC_SEQ_RD_CTL_D0_LP},
      {"MC_SEQ_RD_CTL_D1_LP", r::ci_mmMC_SEQ_RD_CTL_D1_LP},
      {"MC_SEQ_WR_CTL_D0_LP", r::ci_mmMC_SEQ_WR_CTL_D0_LP},
      {"MC_SEQ_PMG_CMD_EMRS_LP", r::ci_mmMC_SEQ_PMG_CMD_EMRS_LP},
      {"MC_SEQ_PMG_CMD_MRS_LP", r::ci_mmMC_SEQ_PMG_CMD_MRS_LP},
      {"MC_SEQ_PMG_CMD_MRS1_LP", r::ci_mmMC_SEQ_PMG_CMD_MRS1_LP},
      {"MC_SEQ_WR_CTL_2_LP", r::ci_mmMC_SEQ_WR_CTL_2_LP},
      {"MC_SEQ_PMG_TIMING_LP", r::ci_mmMC_SEQ_PMG_TIMING_LP},
      {"MC_SEQ_D81_LP", r::ci_mmMC_SEQ_D81_LP},
      {"MC_SEQ_D83_LP", r::ci_mmMC_SEQ_D83_LP},
      {"MC_SEQ_D85_LP", r::ci_mmMC_SEQ_D85_LP},
      {"MC_SEQ_D8A_LP", r::ci_mmMC_SEQ_D8A_LP},
      {"MC_SEQ_D8C_LP", r::ci_mmMC_SEQ_D8C_LP},
      {"MC_SEQ_D8E_LP", r::ci_mmMC_SEQ_D8E_LP},
      {"GRBM_GFX_INDEX", r::smu7_mmGRBM_GFX_INDEX},
  };
  for (const auto& x : regs) {
    bool named = false;   // a register another block already names keeps its name
    for (const NamedReg& y : p.regs) named |= y.dword == x.d;
    if (!named) p.regs.push_back({x.n, x.d, RegKind::Plain});
  }
}

Smu7SmcModel::Smu7SmcModel(Gpu& gpu, const Config& c) : gpu_(gpu), config_(c), sram_(kSramBytes, 0) {
  IndirectSpace& smc = gpu_.smc();
  // The latest model answers; the hooks of an earlier one (the GPU's own)
  // stay in the space but pass.
  gpu_.set_smu7_answering(this);
  Gpu* g = &gpu_;
  smc.poke(r::smu7_ixRCU_UC_EVENTS, r::RCU_UC_EVENTS__BOOT_SEQ_DONE);
  // The video BIOS left a VI board's memory controller on arbiter set F0
  // (the CIK boards' is switched by the driver before it is read), and a
  // reset of the chip brings it back there: a resume that switches no set
  // (Zorov's) finds F0 again, as its next suspend expects.
  if (c.tagged_image && !c.ci && !(gpu_.regs().peek(4 * r::smu7_mmMC_ARB_CG) & 0xFF))
    gpu_.regs().set_reset(4 * r::smu7_mmMC_ARB_CG, kArbSetF0);
  // The response register holds the answer to the last message; out of
  // power on and out of a reset of the chip it reads 1, the SMC ready for
  // a message (a start sequence waits on it before its first message).
  gpu_.regs().set_reset(4 * r::smu7_mmSMC_RESP_0, 1);
  gpu_.regs().on_write(4 * r::smu7_mmSMC_MESSAGE_0, [this, g](uint32_t, uint32_t v, uint32_t) {
    if (g->smu7_answering() == this) message(uint16_t(v & 0xFFFF));
  });
  smc.on_read([this, g](uint32_t a, uint32_t* v) {
    if (g->smu7_answering() != this) return false;
    // The running firmware's sensors follow the engines' load: the die
    // temperature and its average graphics activity soft register.
    if (a == r::smu7_ixCG_MULT_THERMAL_STATUS && running()) {
      const uint32_t t = temperature_set_ ? temperature_ : gpu_.temperature_mdeg() / 1000;
      *v = (gpu_.smc().peek(a) & ~(0x1FFu << 9)) | (t & 0x1FF) << 9;
      return true;
    }
    if (a < kSramBytes && running()) {
      const uint32_t soft = sram_word(r::SMU7_FIRMWARE_HEADER_LOCATION + r::SMU7_HEADER_SOFT_REGISTERS);
      if (soft && (a & ~3u) == uint64_t(soft) + r::SMU7_SOFT_REG_AVERAGE_GRAPHICS_ACTIVITY) {
        *v = gpu_.engine_load() * 256;
        if (auto_increment()) gpu_.set_smc_index(a + 4);
        return true;
      }
    }
    if (a < kSramBytes) {
      *v = sram_word(a & ~3u);
      if ((a & ~3u) == config_.firmware_flags)
        *v = (*v & ~r::SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED) |
             (running() && !flag_never_set ? r::SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED : 0u);
      if (auto_increment()) gpu_.set_smc_index(a + 4);
      return true;
    }
    // The board's firmware reports the arbiter set the memory controller
    // runs on (the one MC_ARB_CG selects) in byte 1 of scratch 9.
    if (a == r::smu7_ixSMC_SCRATCH9 && config_.tagged_image && running()) {
      const uint32_t set = gpu_.regs().peek(4 * r::smu7_mmMC_ARB_CG) & 0xFF;
      *v = (gpu_.smc().peek(a) & ~0xFF00u) | set << 8;
      return true;
    }
    if (a == r::smu7_ixSMC_PC_C) {
      *v = running() ? kRunningPc : stopped_pc_;
      return true;
    }
    return false;
  });
  // Vuzera also reaches SMC RAM through window 0, which a VI board does
  // not map: the model serves it, auto-incrementing by bit 0 of the access
  // control.
  if (config_.vuzera && !config_.ci) {
    gpu_.regs().on_write(4 * r::smu7_mmSMC_IND_INDEX_0,
                         [this](uint32_t, uint32_t v, uint32_t) { window0_index_ = v; });
    gpu_.regs().on_write(4 * r::smu7_mmSMC_IND_DATA_0, [this](uint32_t, uint32_t v, uint32_t) {
      const uint32_t a = window0_index_;
      gpu_.smc().write(a, v);
      if (auto_increment()) window0_index_ = a + 4;
    });
    gpu_.regs().on_read(4 * r::smu7_mmSMC_IND_DATA_0, [this](uint32_t, uint32_t) {
      const uint32_t a = window0_index_;
      const uint32_t v = gpu_.smc().read(a);
      if (auto_increment()) window0_index_ = a + 4;
      return v;
    });
  }
  smc.on_write([this, g](uint32_t a, uint32_t v) {
    if (g->smu7_answering() != this) return;
    if (a == r::smu7_ixSMC_SYSCON_RESET_CNTL || a == r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) {
      note_start(a == r::smu7_ixSMC_SYSCON_RESET_CNTL && (v & r::SMC_SYSCON_RESET_CNTL__RST_REG));
      return;
    }
    if (a >= kSramBytes) return;
    const bool inc = auto_increment();
    set_sram_word(a & ~3u, v);
    sram_writes_.push_back({a & ~3u, v, inc});
    if (inc) {
      if (upload_start_ == ~0u) upload_start_ = a & ~3u;
      if ((a & ~3u) + 4 > upload_end_) upload_end_ = (a & ~3u) + 4;
      gpu_.set_smc_index(a + 4);
    }
  });
}

Smu7SmcModel::~Smu7SmcModel() {
  if (gpu_.smu7_answering() == this) gpu_.set_smu7_answering(nullptr);
}

bool Smu7SmcModel::image_tagged() const {
  const std::string tag = std::string(fixtures::kFwModelTag) + "SMC";
  return upload_start_ != ~0u && upload_start_ + tag.size() <= kSramBytes &&
         memcmp(&sram_[upload_start_], tag.data(), tag.size()) == 0;
}

// A write of the reset or clock control: the SMC starts (and a tagged
// image is listed in the catalogue) or is stopped; put in reset it forgets
// the last upload.
void Smu7SmcModel::note_start(bool reset) {
  // Stopped, the firmware's last report of the arbiter set stays in scratch 9.
  if (reset && was_running_ && config_.tagged_image) {
    const uint32_t set = gpu_.regs().peek(4 * r::smu7_mmMC_ARB_CG) & 0xFF;
    gpu_.smc().poke(r::smu7_ixSMC_SCRATCH9, (gpu_.smc().peek(r::smu7_ixSMC_SCRATCH9) & ~0xFF00u) | set << 8);
  }
  if (reset) {
    loaded_ids_ = 0;
    upload_start_ = ~0u;
    upload_end_ = 0;
  }
  const bool now = running();
  if (now && !was_running_ && config_.tagged_image)
    gpu_.fw_catalogue().add({kPspFwTypeSmc, upload_end_ - upload_start_, "SMC"});
  was_running_ = now;
}

bool Smu7SmcModel::auto_increment() const {
  if (config_.ci)
    return gpu_.regs().peek(4 * r::ci_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0;
  if (config_.vuzera)
    return gpu_.regs().peek(4 * r::smu7_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0;
  return gpu_.regs().peek(4 * r::smu7_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11;
}

bool Smu7SmcModel::running() const {
  const IndirectSpace& smc = const_cast<Gpu&>(gpu_).smc();
  return !(smc.peek(r::smu7_ixSMC_SYSCON_RESET_CNTL) & r::SMC_SYSCON_RESET_CNTL__RST_REG) &&
         !(smc.peek(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) & r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE) &&
         sram_word(0) == r::SMU7_SMC_START_JUMP && (!config_.tagged_image || image_tagged());
}

void Smu7SmcModel::start_by_host(const std::vector<uint8_t>& image, uint32_t at) {
  for (size_t i = 0; i + 4 <= image.size() && at + i + 4 <= kSramBytes; i += 4)
    set_sram_word(at + uint32_t(i), uint32_t(image[i]) | uint32_t(image[i + 1]) << 8 | uint32_t(image[i + 2]) << 16 |
                                        uint32_t(image[i + 3]) << 24);
  upload_start_ = at;
  upload_end_ = at + uint32_t(image.size() & ~size_t(3));
  set_sram_word(0, r::SMU7_SMC_START_JUMP);
  IndirectSpace& smc = gpu_.smc();
  smc.poke(r::smu7_ixSMC_SYSCON_RESET_CNTL, smc.peek(r::smu7_ixSMC_SYSCON_RESET_CNTL) & ~r::SMC_SYSCON_RESET_CNTL__RST_REG);
  smc.poke(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0,
           smc.peek(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) & ~r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE);
  note_start(false);
}

void Smu7SmcModel::set_boot_never_done() { gpu_.smc().poke(r::smu7_ixRCU_UC_EVENTS, 0); }

uint32_t Smu7SmcModel::sram_word(uint32_t a) const {
  if (a + 4 > kSramBytes) return 0;
  return uint32_t(sram_[a]) << 24 | uint32_t(sram_[a + 1]) << 16 | uint32_t(sram_[a + 2]) << 8 | sram_[a + 3];
}

void Smu7SmcModel::set_sram_word(uint32_t a, uint32_t v) {
  if (a + 4 > kSramBytes) return;
  for (int i = 0; i < 4; ++i) sram_[a + i] = uint8_t(v >> (24 - 8 * i));
}

std::vector<uint16_t> Smu7SmcModel::message_ids() const {
  std::vector<uint16_t> out;
  for (const Message& m : messages_) out.push_back(m.id);
  return out;
}

size_t Smu7SmcModel::count_of(uint16_t id) const {
  size_t n = 0;
  for (const Message& m : messages_) n += m.id == id;
  return n;
}

void Smu7SmcModel::message(uint16_t id) {
  const uint32_t arg = gpu_.regs().peek(4 * r::smu7_mmSMC_MSG_ARG_0);
  messages_.push_back({id, arg});
  // The GPU's own SMC answers only while its firmware runs.
  if (config_.tagged_image && !running()) {
    gpu_.regs().poke(4 * r::smu7_mmSMC_RESP_0, 0);
    return;
  }
  auto it = answers_.find(id);
  const uint32_t resp = it == answers_.end() ? 1 : it->second;
  gpu_.regs().poke(4 * r::smu7_mmSMC_RESP_0, resp);
  if (resp != 1) return;
  switch (id) {
    // The current engine and memory clocks (10 kHz): those of the levels
    // the firmware runs, or those the video BIOS set while DPM is off.
    case 0x200:
      gpu_.regs().poke(4 * r::smu7_mmSMC_MSG_ARG_0, clock_of(config_.sclk_levels, sclk_level(), gpu_.engine_clock()));
      break;
    case 0x201:
      gpu_.regs().poke(4 * r::smu7_mmSMC_MSG_ARG_0, clock_of(config_.mclk_levels, mclk_level(), gpu_.memory_clock()));
      break;
    // DPM on and off, and the levels the driver enables (one bit: forced).
    case 0x14E: sclk_dpm_ = true; break;
    case 0x14F: sclk_dpm_ = false; break;
    case 0x150: mclk_dpm_ = true; break;
    case 0x151: mclk_dpm_ = false; break;
    case 0x145: sclk_mask_ = arg; break;
    case 0x146: mclk_mask_ = arg; break;
    // A power sample (watts x 256): 20 W at rest, up to 150 W at full load.
    case 0x171: set_sram_word(r::smu7_ixPM_STATUS_95, (20 + gpu_.engine_load() * 130 / 100) << 8); break;
    case 0x250: toc_hi_ = arg; break;
    case 0x251: toc_lo_ = arg; break;
    case 0x252: work_hi_ = arg; break;
    case 0x253: work_lo_ = arg; break;
    case 0x254: load_firmware(); break;
    default: break;
  }
  // The voltage controller's running bit follows its enable and disable.
  if (config_.feature_status && (id == 0x109 || id == 0x135)) {
    const uint32_t w = sram_word(config_.feature_status);
    set_sram_word(config_.feature_status, id == 0x109 ? w | r::SMU7_FEATURE_STATUS__DPM_RUNNING
                                                      : w & ~r::SMU7_FEATURE_STATUS__DPM_RUNNING);
  }
}

// The level the firmware picks among the enabled levels of the uploaded
// table: the lowest while the graphics engine idles, the highest while it
// works.
int Smu7SmcModel::level_of(const Config::Levels& l, bool dpm, uint32_t mask) const {
  if (!l.stride || !dpm || !running()) return -1;
  const uint32_t table = sram_word(r::SMU7_FIRMWARE_HEADER_LOCATION + r::SMU7_HEADER_DPM_TABLE);
  if (!table || uint64_t(table) + l.count >= kSramBytes) return -1;
  const uint32_t n = sram_[table + l.count];
  if (!n || n > 32) return -1;
  uint32_t enabled = (mask ? mask : ~0u) & (n == 32 ? ~0u : (1u << n) - 1);
  if (!enabled) return -1;
  return gpu_.engine_load() ? 31 - __builtin_clz(enabled) : __builtin_ctz(enabled);
}

uint32_t Smu7SmcModel::clock_of(const Config::Levels& l, int level, uint32_t bios) const {
  if (level < 0) return bios;
  const uint32_t table = sram_word(r::SMU7_FIRMWARE_HEADER_LOCATION + r::SMU7_HEADER_DPM_TABLE);
  const uint64_t at = uint64_t(table) + l.base + uint64_t(l.stride) * uint32_t(level) + l.frequency;
  const uint32_t f = at + 4 <= kSramBytes ? sram_word(uint32_t(at)) : 0;
  return f ? f : bios;
}

void Smu7SmcModel::load_firmware() {
  toc_.assign(kTocBytes, 0);
  if (!gpu_.gpu_read(toc_address(), toc_.data(), kTocBytes)) return;
  const uint32_t n = le32(&toc_[4]);
  uint32_t loaded = 0;
  for (uint32_t i = 0; i < n && i < 12; i++) {
    const uint8_t* e = &toc_[8 + kTocEntryBytes * i];
    const uint16_t ucode = le16(e);
    const uint64_t at = uint64_t(le32(e + 4)) << 32 | le32(e + 8);
    if (ucode < 32 && le32(e + 20) && !(refused_ids & 1u << ucode) &&
        (!config_.checks_images || image_is_engines(ucode, at, le32(e + 20))))
      loaded |= 1u << ucode;
  }
  loaded_ids_ = loaded;
  if (config_.load_status) set_sram_word(config_.load_status, sram_word(config_.load_status) | loaded);
  // The VI firmware keeps it in its soft registers, where its header says;
  // a header that points outside SMC RAM gets nothing.
  if (config_.load_status_soft_reg) {
    const uint32_t soft = sram_word(r::SMU7_FIRMWARE_HEADER_LOCATION + r::SMU7_HEADER_SOFT_REGISTERS);
    const uint64_t at = uint64_t(soft) + config_.load_status_soft_reg;
    if (at + 4 <= kSramBytes && !(at & 3)) set_sram_word(uint32_t(at), sram_word(uint32_t(at)) | loaded);
  }
}

// Whether the image of a table-of-contents entry is the model's own image
// of the engine the ucode id names: its first bytes in GPU memory are the
// model tag of that engine's firmware (the MEC jump tables are parts of the
// MEC image and carry none).
bool Smu7SmcModel::image_is_engines(uint16_t ucode, uint64_t address, uint32_t size) const {
  const char* kind = nullptr;
  switch (ucode) {
    case 1: case 2: kind = "SDMA"; break;
    case 3: case 4: case 5: case 6: kind = "GFX"; break;
    case 10: kind = "RLC"; break;
    case 7: case 8: return true;
    default: return false;
  }
  const std::string tag = std::string(fixtures::kFwModelTag) + kind;
  if (size < tag.size()) return false;
  std::string got(tag.size(), '\0');
  if (!gpu_.gpu_read(address, got.data(), got.size())) return false;
  return got == tag;
}

void Smu7SmcModel::set_temperature(uint32_t degrees) {
  const uint32_t was = temperature_set_ ? temperature_ : gpu_.temperature_mdeg() / 1000;
  temperature_set_ = true;
  temperature_ = degrees;
  const uint32_t v = gpu_.smc().peek(r::smu7_ixCG_THERMAL_INT);
  const uint32_t high = (v >> 8) & 0xFF, low = (v >> 16) & 0xFF;
  uint32_t source = 0;
  if (high && was < high && degrees >= high && !(v & 1u << 24)) source = 230;
  else if (was >= low && degrees < low && !(v & 1u << 25)) source = 231;
  IhWriter* ih = gpu_.ih_writer();
  if (!source || !running() || !ih) return;
  IhWriter::Vector vec;
  vec.source = source;
  if (ih->raise(vec)) ++thermal_vectors_;
}

}  // namespace sim
