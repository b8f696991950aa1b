/*
 * Plays the firmware side of a mailbox: a write to the message register runs the handler, which
 * reads the argument register, acts on the message and then sets the response to 1. Address
 * messages fill in where the table of contents and clock table lie in GPU memory, so they have to
 * come before the job or transfer messages that use them. An executed job follows its chain of
 * tasks and gathers load bits in the SMC status word. A separate read hook can make the
 * temperature and level registers follow the engine load.
 */
#include "sim/gpu/micro/smu8_model.h"

#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu8.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/gpu.h"

#include <string>

#include <algorithm>

namespace sim {

namespace {

using namespace orv::regs;
namespace pk = orv::pk;

// Each task takes 16 bytes, and the tasks fill the table after the job list.
constexpr uint32_t kMaxTasks = (pk::SMU8_TOC_SIZE - pk::SMU8_TOC_JOBS) / 16;
// The feature messages of the back end and the SCLK DPM bit they carry.
constexpr uint16_t kEnableFeatures = 0x03, kDisableFeatures = 0x04;
constexpr uint32_t kSclkDpmEnableBit = 0x80000;

}  // namespace

// Both hooks capture this object, so it must stay in place while the register files can still call
// them.
Smu8Model::Smu8Model(Gpu& gpu) : gpu_(gpu) {
  // The firmware runs: the response register holds its last answer.
  gpu_.regs().poke(4 * mmSMU_MP1_SRBM2P_RESP_0, 1);
  gpu_.regs().on_write(4 * mmSMU_MP1_SRBM2P_MSG_0,
                       [this](uint32_t, uint32_t v, uint32_t) { on_message(uint16_t(v & 0xFFFF)); });
  gpu_.smc().on_read([this](uint32_t a, uint32_t* v) {
    if (!follows_load) return false;
    // A value a test stored in the sensor reads as it is.
    if (a == ixSMU8_THM_TEMPERATURE && !gpu_.smc().peek(a)) {
      *v = (gpu_.temperature_mdeg() / 1000 & 0xFF) << SMU8_TEMP_SHIFT;
      return true;
    }
    if (a == ixSMU8_CURRENT_PROFILE_INDEX && sclk_soft_max != ~0u) {
      // The max keeps the level from dropping under load when the soft maximum is below the
      // minimum: with 5 and 3 it stays at 5.
      const uint32_t level = gpu_.engine_load() ? std::max(sclk_soft_min, sclk_soft_max) : sclk_soft_min;
      *v = (gpu_.smc().peek(a) & ~SMU8_CURR_SCLK_INDEX_MASK) |
           (level << SMU8_CURR_SCLK_INDEX_SHIFT & SMU8_CURR_SCLK_INDEX_MASK);
      return true;
    }
    return false;
  });
}

void Smu8Model::set_version(uint32_t v) { gpu_.smc().poke(ixSMU8_FIRMWARE_VERSION, v); }
uint32_t Smu8Model::load_status() const { return gpu_.smc().peek(ixSMU8_UCODE_LOAD_STATUS); }
void Smu8Model::set_busy() { gpu_.regs().poke(4 * mmSMU_MP1_SRBM2P_RESP_0, 0); }

bool Smu8Model::read_task(uint32_t index, Task* t) const {
  // The index check also ends a chain whose next link points past the table.
  if (!toc_addr || index >= kMaxTasks) return false;
  uint32_t w[4];
  const uint64_t at = toc_addr + pk::SMU8_TOC_JOBS + 16ull * index;
  for (uint32_t i = 0; i < 4; i++)
    if (!gpu_.read_back32(at + 4 * i, &w[i])) return false;
  // Word 0 packs three fields: 0x00050203 gives type 3, argument 2 and next task 5.
  t->type = uint8_t(w[0]);
  t->arg = uint8_t(w[0] >> 8);
  t->next = uint16_t(w[0] >> 16);
  t->addr = uint64_t(w[1]) << 32 | w[2];
  t->size = w[3];
  return true;
}

// The job list is one byte per job at the start of the table: job 5 is bits 8-15 of the word at
// offset 4.
uint8_t Smu8Model::job_list(uint32_t job) const {
  uint32_t w = 0;
  if (job >= pk::SMU8_TOC_JOBS || !gpu_.read_back32(toc_addr + (job & ~3u), &w)) return pk::SMU8_JOB_NONE;
  return uint8_t(w >> (8 * (job & 3)));
}

bool Smu8Model::image_fits(const Task& t) const {
  if (!checks_images) return true;
  const char* kind = nullptr;
  switch (t.arg) {
    case pk::SMU8_FW_SDMA0: case pk::SMU8_FW_SDMA1: kind = "SDMA"; break;
    case pk::SMU8_FW_CP_CE: case pk::SMU8_FW_CP_PFP: case pk::SMU8_FW_CP_ME: kind = "GFX"; break;
    case pk::SMU8_FW_RLC_G: kind = "RLC"; break;
    case pk::SMU8_FW_CP_MEC_JT1: case pk::SMU8_FW_CP_MEC_JT2: return true;
    default: return false;
  }
  const std::string tag = std::string(fixtures::kFwModelTag) + kind;
  if (t.size < tag.size()) return false;
  // Compares four characters per word, lowest byte first. The inner bound handles a tag that ends
  // inside a word: 18 characters take five reads, the last comparing two.
  for (size_t i = 0; i < tag.size(); i += 4) {
    uint32_t w = 0;
    if (!gpu_.read_back32(t.addr + i, &w)) return false;
    for (size_t b = 0; b < 4 && i + b < tag.size(); b++)
      if (char(w >> (8 * b)) != tag[i + b]) return false;
  }
  return true;
}

// Runs the tasks of a job from `first` until one ends it (bounded by the
// TOC's room, so a looping chain stops).
void Smu8Model::execute(uint32_t first) {
  std::vector<Task> ran;
  uint32_t index = first;
  for (uint32_t n = 0; n < kMaxTasks; n++) {
    Task t;
    if (!read_task(index, &t)) break;
    ran.push_back(t);
    // The limit of 32 keeps the shift within the status word. Bits are only added, so loads from
    // earlier jobs stay marked.
    if (t.type == pk::SMU8_TASK_TYPE_UCODE_LOAD && t.addr && t.size && t.arg < 32 && !loads_fail && image_fits(t))
      gpu_.smc().poke(ixSMU8_UCODE_LOAD_STATUS, load_status() | 1u << t.arg);
    if (t.next == pk::SMU8_TASK_END) break;
    index = t.next;
  }
  // A job is recorded even when its first task could not be read, as an empty list.
  jobs_.push_back(std::move(ran));
}

void Smu8Model::on_message(uint16_t id) {
  RegisterFile& r = gpu_.regs();
  // The argument is sampled when the message is written, so the driver must write it first.
  const uint32_t arg = r.peek(4 * mmSMU_MP1_SRBM2P_ARG_0);
  messages_.push_back({id, arg});
  if (never_answer.count(id)) return;
  // Each half replaces only its own 32 bits, so the two address messages may come in either order.
  auto set_hi = [](uint64_t& v, uint32_t w) { v = (v & 0xFFFFFFFFull) | uint64_t(w) << 32; };
  auto set_lo = [](uint64_t& v, uint32_t w) { v = (v & ~0xFFFFFFFFull) | w; };
  switch (id) {
    case pk::SMU8_MSG_GetFeatureStatus: r.poke(4 * mmSMU_MP1_SRBM2P_ARG_0, feature_status); break;
    case pk::SMU8_MSG_SetTocAddrHigh: set_hi(toc_addr, arg); break;
    case pk::SMU8_MSG_SetTocAddrLow: set_lo(toc_addr, arg); break;
    case pk::SMU8_MSG_SetClkTableAddrHigh: set_hi(clock_table_addr, arg); break;
    case pk::SMU8_MSG_SetClkTableAddrLow: set_lo(clock_table_addr, arg); break;
    case pk::SMU8_MSG_InitTocJobs: toc_initialised = true; break;
    case kEnableFeatures:
    case kDisableFeatures:
      // Other feature bits in the argument leave the status unchanged.
      if (tracks_features && (arg & kSclkDpmEnableBit)) {
        if (id == kEnableFeatures) feature_status |= pk::SMU8_FEATURE_SCLK_DPM;
        else feature_status &= ~pk::SMU8_FEATURE_SCLK_DPM;
      }
      break;
    case pk::SMU8_MSG_ExecuteTocJob: execute(arg); break;
    case pk::SMU8_MSG_SetSclkSoftMin: sclk_soft_min = arg; break;
    case pk::SMU8_MSG_SetSclkSoftMax: sclk_soft_max = arg; break;
    case pk::SMU8_MSG_GetAverageGraphicsActivity:
      if (follows_load) r.poke(4 * mmSMU_MP1_SRBM2P_ARG_0, gpu_.engine_load());
      else if (auto it = replies.find(id); it != replies.end()) r.poke(4 * mmSMU_MP1_SRBM2P_ARG_0, it->second);
      break;
    case pk::SMU8_MSG_ClkTableToDram: {
      std::vector<uint8_t> d = clock_table;
      // Rounds up to whole words, as memory is written 32 bits at a time: 745 bytes become 748.
      d.resize((d.size() + 3) & ~size_t(3));
      for (size_t i = 0; i < d.size(); i += 4)
        gpu_.write_back32(clock_table_addr + i, d[i] | d[i + 1] << 8 | d[i + 2] << 16 | uint32_t(d[i + 3]) << 24);
      break;
    }
    case pk::SMU8_MSG_ClkTableToSmu: {
      received_clock_table.assign(clock_table.size(), 0);
      for (size_t i = 0; i < received_clock_table.size(); i++) {
        uint32_t w = 0;
        gpu_.read_back32(clock_table_addr + (i & ~size_t(3)), &w);
        received_clock_table[i] = uint8_t(w >> (8 * (i & 3)));
      }
      break;
    }
    default:
      if (auto it = replies.find(id); it != replies.end()) r.poke(4 * mmSMU_MP1_SRBM2P_ARG_0, it->second);
      break;
  }
  // Set last, so a driver that sees 1 finds any reply already in the argument register. Messages
  // without a case of their own are answered too.
  r.poke(4 * mmSMU_MP1_SRBM2P_RESP_0, 1);
}

}  // namespace sim
