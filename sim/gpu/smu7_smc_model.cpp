/*
 * Plays the SMU7 microcontroller as a driver sees it: its RAM behind an index/data window, its run
 * state and its message mailbox. Hooks set up in the constructor carry all of this, so the model
 * reacts within the register access that triggers it. RAM writes land in a byte array, from which
 * the run state is partly derived. Messages are logged and answered at once, and the one that
 * loads firmware reads a table from GPU memory and reports the result in a RAM word the driver can
 * poll.
 */
#include "sim/gpu/smu7_smc_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "sim/gpu/gpu.h"

namespace sim {

namespace r = orv::regs;

namespace {
// Room for an 8-byte header and 12 entries: 8 + 12 * 28 = 344.
constexpr uint32_t kTocBytes = 344;
constexpr uint32_t kTocEntryBytes = 28;
constexpr uint32_t kRunningPc = 0x20100;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

Smu7SmcModel::Smu7SmcModel(Gpu& gpu, const Config& c) : gpu_(gpu), config_(c), sram_(kSramBytes, 0) {
  IndirectSpace& smc = gpu_.smc();
  smc.poke(r::smu7_ixRCU_UC_EVENTS, r::RCU_UC_EVENTS__BOOT_SEQ_DONE);
  // The response register holds the answer to the last message.
  gpu_.regs().poke(4 * r::smu7_mmSMC_RESP_0, 1);
  gpu_.regs().on_write(4 * r::smu7_mmSMC_MESSAGE_0,
                       [this](uint32_t, uint32_t v, uint32_t) { message(uint16_t(v & 0xFFFF)); });
  smc.on_read([this](uint32_t a, uint32_t* v) {
    if (a < kSramBytes) {
      *v = sram_word(a & ~3u);
      // The interrupts-enabled bit follows the run state, whatever was written to it; the word's
      // other bits come from RAM.
      if ((a & ~3u) == config_.firmware_flags)
        *v = (*v & ~r::SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED) |
             (running() && !flag_never_set ? r::SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED : 0u);
      if (auto_increment()) gpu_.set_smc_index(a + 4);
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
  smc.on_write([this](uint32_t a, uint32_t v) {
    if (a >= kSramBytes) return;
    // The increment setting is logged with the write, so the log shows how the driver reached the
    // address.
    const bool inc = auto_increment();
    set_sram_word(a & ~3u, v);
    sram_writes_.push_back({a & ~3u, v, inc});
    if (inc) gpu_.set_smc_index(a + 4);
  });
}

bool Smu7SmcModel::auto_increment() const {
  // The chip decides which register and bit control the increment. CI is tested first, so it wins
  // if both flags are set.
  if (config_.ci)
    return gpu_.regs().peek(4 * r::ci_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0;
  if (config_.vuzera)
    return gpu_.regs().peek(4 * r::smu7_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0;
  return gpu_.regs().peek(4 * r::smu7_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11;
}

bool Smu7SmcModel::running() const {
  const IndirectSpace& smc = const_cast<Gpu&>(gpu_).smc();
  // Worked out afresh at each call: reset released, clock on and the start jump in RAM word 0. A
  // driver that changes one of the three starts or stops the controller with no further step.
  return !(smc.peek(r::smu7_ixSMC_SYSCON_RESET_CNTL) & r::SMC_SYSCON_RESET_CNTL__RST_REG) &&
         !(smc.peek(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) & r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE) &&
         sram_word(0) == r::SMU7_SMC_START_JUMP;
}

void Smu7SmcModel::set_boot_never_done() { gpu_.smc().poke(r::smu7_ixRCU_UC_EVENTS, 0); }

uint32_t Smu7SmcModel::sram_word(uint32_t a) const {
  if (a + 4 > kSramBytes) return 0;
  // RAM words are big-endian, unlike the firmware table that le32 reads: 0x11223344 is stored as
  // 11 22 33 44.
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
  // The argument is picked up at the message write, so the driver must write it first.
  const uint32_t arg = gpu_.regs().peek(4 * r::smu7_mmSMC_MSG_ARG_0);
  messages_.push_back({id, arg});
  auto it = answers_.find(id);
  const uint32_t resp = it == answers_.end() ? 1 : it->second;
  gpu_.regs().poke(4 * r::smu7_mmSMC_RESP_0, resp);
  // A message with another answer set for it is logged, but has no effect.
  if (resp != 1) return;
  switch (id) {
    case 0x250: toc_hi_ = arg; break;
    case 0x251: toc_lo_ = arg; break;
    case 0x252: work_hi_ = arg; break;
    case 0x253: work_lo_ = arg; break;
    // The table is read here, so the messages with its address must come before this one.
    case 0x254: load_firmware(); break;
    default: break;
  }
}

void Smu7SmcModel::load_firmware() {
  toc_.assign(kTocBytes, 0);
  // On a failed read the load status stays unchanged, so no firmware shows as loaded.
  if (!gpu_.gpu_read(toc_address(), toc_.data(), kTocBytes)) return;
  const uint32_t n = le32(&toc_[4]);
  uint32_t loaded = 0;
  // The table's own count is capped at 12: entry 11 starts at 8 + 28 * 11 = 316 and ends at byte
  // 344, the end of the buffer.
  for (uint32_t i = 0; i < n && i < 12; i++) {
    const uint8_t* e = &toc_[8 + kTocEntryBytes * i];
    const uint16_t ucode = le16(e);
    // The ID is checked first because the shift is valid only below 32. An entry with a zero word
    // at byte 20, or a refused ID, gets no bit.
    if (ucode < 32 && le32(e + 20) && !(refused_ids & 1u << ucode)) loaded |= 1u << ucode;
  }
  if (config_.load_status) set_sram_word(config_.load_status, sram_word(config_.load_status) | loaded);
}

}  // namespace sim
