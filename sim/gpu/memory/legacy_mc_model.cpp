/*
 * Turns register writes into address-translation state and plays the memory sequencer's upload and
 * training protocol. The constructor plants the reset values and installs the hooks; after that
 * the driver's register accesses do the work. Aperture writes rebuild one complete aperture set
 * for the GPU, and invalidate requests flush a VMID and reload its page-table context. On the
 * sequencer side, control writes step a small state machine that decides whether ucode words are
 * accepted and when the upload is judged, and status reads then count towards training.
 */
#include "sim/gpu/memory/legacy_mc_model.h"

#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/memory/vm_walker.h"

namespace sim {

using namespace orv::regs;

namespace {
constexpr char kTag[] = "ORVGFX-MODEL-FW:MC";
constexpr uint32_t kTrainReads = 3;   // status reads between "active" and each training bit
}  // namespace

LegacyMcModel::LegacyMcModel(Gpu& gpu) : gpu_(gpu) {
  const uint32_t c = gpu_.profile().chip;
  // This is a range test, so it relies on the chip numbers between the two bounds all belonging to
  // this group.
  deduzuv_ = c >= orv::CHIP_DEDUZUV10 && c <= orv::CHIP_DEDUZUV12;
  RegisterFile& regs = gpu_.regs();
  // VRAM at 0xF4_0000_0000 in the MC address space, in 16 MB units.
  const uint64_t base = 0xF400000000ull, end = base + gpu_.vram_size() - 1;
  // The high half holds the last 16 MB unit and the low half the first. With 1 GB of VRAM the
  // units are 0xF43F and 0xF400, giving 0xF43FF400.
  regs.set_reset(4 * mmMC_VM_FB_LOCATION, uint32_t((end >> 24) & 0xFFFF) << 16 | uint32_t((base >> 24) & 0xFFFF));
  // The board's memory: the chip's unless the board says otherwise.  Duva
  // and ZedaM report it in their own copy of the register.
  const ChipProfile& p = gpu_.profile();
  const int type = gpu_.config().memory_type;
  // A negative board setting means "use the chip's type". A setting of 0 is an explicit choice,
  // and it leaves the register's reset value untouched below.
  const uint32_t memory = type >= 0 ? uint32_t(type) & 0xF : p.memory_type;
  const uint32_t misc0 = c == orv::CHIP_DUVA || c == orv::CHIP_ZOROV ? mmMC_SEQ_MISC0_DUVA : mmMC_SEQ_MISC0;
  if (memory) regs.set_reset(4 * misc0, memory << MC_SEQ_MISC0_MEMORY_TYPE_SHIFT);
  const uint32_t aperture_regs[] = {mmMC_VM_FB_LOCATION, mmMC_VM_AGP_TOP, mmMC_VM_AGP_BOT, mmMC_VM_AGP_BASE,
                                    mmMC_VM_SYSTEM_APERTURE_LOW_ADDR, mmMC_VM_SYSTEM_APERTURE_HIGH_ADDR,
                                    mmVM_CONTEXT0_CNTL, mmVM_CONTEXT0_PAGE_TABLE_START_ADDR,
                                    mmVM_CONTEXT0_PAGE_TABLE_END_ADDR, mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR,
                                    mmMC_VM_MX_L1_TLB_CNTL};
  // Whichever register is written, the whole set is worked out again from the register file, so
  // the driver may program them in any order.
  for (uint32_t r : aperture_regs) regs.on_write(4 * r, [this](uint32_t, uint32_t, uint32_t) { update_apertures(); });
  regs.on_write(4 * mmVM_INVALIDATE_REQUEST, [this](uint32_t, uint32_t v, uint32_t) {
    // One request may name several VMIDs: 0x6 flushes and loads 1 and 2 and adds two to the count.
    // VMID 0 is only flushed, since its table comes from the aperture registers.
    for (uint32_t vmid = 0; vmid < 16; ++vmid)
      if (v & (1u << vmid)) {
        ++invalidations_;
        gpu_.mc_flush_tlb(0, vmid);
        if (vmid) load_context(vmid);
      }
  });
  // Bit 0 of context 1's second control clears the latched fault.
  regs.on_write(4 * mmVM_CONTEXT1_CNTL2, [this](uint32_t, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    gpu_.regs().poke(4 * mmVM_CONTEXT1_PROTECTION_FAULT_STATUS, 0);
    gpu_.regs().poke(4 * mmVM_CONTEXT1_PROTECTION_FAULT_ADDR, 0);
    gpu_.regs().poke(4 * mmVM_CONTEXT1_PROTECTION_FAULT_MCCLIENT, 0);
  });
  // Echoing the request makes each requested VMID bit read as done at once, so a polling driver
  // never waits.
  regs.on_read(4 * mmVM_INVALIDATE_RESPONSE, [this](uint32_t, uint32_t) { return reg(mmVM_INVALIDATE_REQUEST); });

  // The sequencer.
  regs.on_read(4 * mmMC_SEQ_SUP_CNTL, [this](uint32_t, uint32_t v) {
    return running_ ? v | MC_SEQ_SUP_CNTL_RUN : v & ~MC_SEQ_SUP_CNTL_RUN;
  });
  regs.on_write(4 * mmMC_SEQ_SUP_CNTL, [this](uint32_t, uint32_t v, uint32_t) { cntl_write(v); });
  regs.on_write(4 * mmMC_SEQ_SUP_PGM, [this](uint32_t, uint32_t v, uint32_t) {
    // Words written while the port is closed are dropped and leave no trace entry.
    if (!writable_) return;
    ucode_.push_back(v);
    note("ucode");
  });
  regs.on_write(4 * mmMC_SEQ_IO_DEBUG_INDEX, [this](uint32_t, uint32_t v, uint32_t) { io_index_ = v; });
  regs.on_write(4 * mmMC_SEQ_IO_DEBUG_DATA, [this](uint32_t, uint32_t v, uint32_t) {
    pairs_.push_back({io_index_, v});
    note("pairs");
  });
  regs.on_read(4 * mmMC_SEQ_IO_DEBUG_DATA, [this](uint32_t, uint32_t) {
    // The first answer stored for an index wins, so a second set_io_debug for the same index does
    // not change what is read.
    for (const auto& a : io_answers_)
      if (a.first == io_index_) return a.second;
    return 0u;
  });
  auto training = [this](uint32_t bit_reads) {
    if (!uploaded_ || refused_ || fault_.never_trains) return false;
    return reads_since_active_ >= bit_reads;
  };
  regs.on_read(4 * mmMC_SEQ_TRAIN_WAKEUP_CNTL, [this, training](uint32_t, uint32_t v) {
    if (deduzuv_) return v;
    // Counting comes before the test, so with kTrainReads at 3 the third read after activation
    // shows D0 and the sixth adds D1. Only the second bit marks the model as trained.
    ++reads_since_active_;
    if (training(kTrainReads)) v |= MC_SEQ_TRAIN_WAKEUP_D0;
    if (training(2 * kTrainReads)) {
      v |= MC_SEQ_TRAIN_WAKEUP_D1;
      trained_ = true;
    }
    return v;
  });
  regs.on_read(4 * mmMC_SEQ_MISC0, [this, training](uint32_t, uint32_t v) {
    // The hook sits on every chip but passes the value through outside this group. Within it, the
    // done bit is masked off until the third read, even if the stored value has it set.
    if (!deduzuv_) return v;
    ++reads_since_active_;
    if (training(kTrainReads)) {
      trained_ = true;
      return v | MC_SEQ_MISC0_TRAIN_DONE;
    }
    return v & ~MC_SEQ_MISC0_TRAIN_DONE;
  });
}

void LegacyMcModel::set_io_debug(uint32_t index, uint32_t value) { io_answers_.push_back({index, value}); }

uint32_t LegacyMcModel::reg(uint32_t dword) const { return gpu_.regs().peek(4 * dword); }

void LegacyMcModel::note(const std::string& kind) {
  // A run of equal steps shares one entry whose number is rewritten: three ucode writes leave a
  // single "ucode:3". Any other step in between ends the run, and the next write starts again at
  // 1.
  if (!trace_.empty() && trace_.back().rfind(kind + ":", 0) == 0) {
    trace_.back() = kind + ":" + std::to_string(++run_count_);
    return;
  }
  run_count_ = 1;
  trace_.push_back(kind + ":1");
}

void LegacyMcModel::cntl_write(uint32_t v) {
  // Every write is recorded, even one that the state machine below ignores.
  trace_.push_back("cntl:" + std::to_string(v));
  // Reset stops the sequencer and closes the program port but keeps the words received, so the
  // same value can both open the protocol and begin the return to active after the upload.
  if (v == MC_SEQ_SUP_CNTL_RESET) {
    running_ = false;
    writable_ = false;
    active_steps_ = 1;
    return;
  }
  if (v == MC_SEQ_SUP_CNTL_WRITABLE) {
    writable_ = true;
    // Opening the port discards the earlier upload, so the tag check sees only the words of the
    // newest one.
    ucode_.clear();
    return;
  }
  if (v == MC_SEQ_SUP_CNTL_ACTIVE_STEP && active_steps_ == 1) {
    active_steps_ = 2;
    return;
  }
  // Run counts only after reset and then the active step; written out of order it changes nothing
  // but the trace.
  if (v == MC_SEQ_SUP_CNTL_RUN && active_steps_ == 2) {
    writable_ = false;
    running_ = true;
    active_steps_ = 0;
    // Training is counted from this activation, so status reads made earlier do not bring it
    // closer.
    reads_since_active_ = 0;
    uploaded_ = !ucode_.empty();
    char head[sizeof(kTag)] = {};
    // Characters are packed lowest byte first: "ORVG" arrives as 0x4756524F. The 18 characters
    // span five words, and an upload shorter than that leaves zeros in head, so the comparison
    // fails.
    for (size_t i = 0; i < sizeof(kTag) - 1 && i / 4 < ucode_.size(); ++i)
      head[i] = char(ucode_[i / 4] >> (8 * (i % 4)));
    refused_ = std::memcmp(head, kTag, sizeof(kTag) - 1) != 0;
  }
}

// Defined here because the unique_ptr member needs the complete VmContexts type to destroy it, and
// the header only declares that class.
LegacyMcModel::~LegacyMcModel() = default;

// A client VMID as the registers hold it: its page-table base (address >> 12;
// contexts 1-7 beside context 0's, 8-15 beside context 8's) and context 1's
// control (depth bits 1-2, block size bits 24-27 above 9) and end page,
// which all client contexts share.  Table addresses are MC addresses.
void LegacyMcModel::load_context(uint32_t vmid) {
  if (!contexts_) contexts_ = std::make_unique<VmContexts>(gpu_, VmGeometry{});
  const uint32_t cntl = reg(mmVM_CONTEXT1_CNTL);
  const uint32_t depth = (cntl >> VM_CONTEXT_CNTL_DEPTH_SHIFT) & 3;
  VmGeometry g;
  // Depths 1, 2 and 3 give root levels 2, 1 and 0; depth 0 is treated like depth 1.
  g.root_level = depth ? 3 - depth : 2;
  g.block_size = 9 + ((cntl >> VM_CONTEXT_CNTL_BLOCK_SIZE_SHIFT) & 0xF);
  // The end register names the last page, so the count is one more. Widening first keeps an end of
  // 0xFFFFFFFF from wrapping to 0.
  g.max_pfn = uint64_t(reg(mmVM_CONTEXT1_PAGE_TABLE_END_ADDR)) + 1;
  g.physical_tables = false;
  contexts_->set_geometry(g);
  // The base registers come in two separate groups: VMID 9, for example, uses the one after
  // context 8's.
  const uint32_t base = vmid < 8 ? mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR + vmid
                                 : mmVM_CONTEXT8_PAGE_TABLE_BASE_ADDR + vmid - 8;
  contexts_->load(vmid, uint64_t(reg(base)) << 12);
}

void LegacyMcModel::update_apertures() {
  Gpu::McApertures a;
  a.programmed = true;
  const uint32_t loc = reg(mmMC_VM_FB_LOCATION);
  a.fb_start = uint64_t(loc & 0xFFFF) << 24;
  a.fb_end = (uint64_t(loc >> 16) << 24) | 0xFFFFFF;
  a.fb_offset = 0;
  const uint64_t bot = uint64_t(reg(mmMC_VM_AGP_BOT)) << 24, top = uint64_t(reg(mmMC_VM_AGP_TOP)) << 24;
  // Equal bounds count as closed too; when open, the top is inclusive and is filled out to the end
  // of its 16 MB unit.
  if (bot < top) {
    a.agp_bot = bot;
    a.agp_top = top | 0xFFFFFF;
    a.agp_base = uint64_t(reg(mmMC_VM_AGP_BASE)) << 22;
  } else {
    a.agp_bot = 1;   // closed
    a.agp_top = 0;
  }
  a.sys_low = uint64_t(reg(mmMC_VM_SYSTEM_APERTURE_LOW_ADDR)) << 12;
  a.sys_high = (uint64_t(reg(mmMC_VM_SYSTEM_APERTURE_HIGH_ADDR)) << 12) | 0xFFF;
  a.gart_enabled = reg(mmVM_CONTEXT0_CNTL) & VM_CONTEXT_CNTL_ENABLE;
  // L1 TLB bits 3-4: system access mode; 3 passes unmapped addresses through.
  a.unmapped_is_physical = ((reg(mmMC_VM_MX_L1_TLB_CNTL) >> 3) & 3) == 3;
  a.gart_start = uint64_t(reg(mmVM_CONTEXT0_PAGE_TABLE_START_ADDR)) << 12;
  a.gart_end = (uint64_t(reg(mmVM_CONTEXT0_PAGE_TABLE_END_ADDR)) << 12) | 0xFFF;
  // The base register holds the table's MC address; the translator wants
  // its VRAM physical address.
  const uint64_t table_mc = uint64_t(reg(mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR)) << 12;
  // A table at MC address 0xF400100000 with the framebuffer at 0xF400000000 becomes 0x100000. An
  // address below the framebuffer is passed on unchanged.
  a.gart_table = table_mc >= a.fb_start ? table_mc - a.fb_start : table_mc;
  // Until the system aperture is programmed, addresses stay bus addresses.
  if (!reg(mmMC_VM_SYSTEM_APERTURE_HIGH_ADDR)) a.programmed = false;
  gpu_.set_mc_apertures(a);
}

}  // namespace sim
