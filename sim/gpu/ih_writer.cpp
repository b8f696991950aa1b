/*
 * Turns interrupt vectors into writes to the ring buffers the driver has programmed, then moves
 * the write pointer, copies it to memory and raises the interrupt line. The constructor picks the
 * register layout by chip family and installs the handlers through which the driver's register
 * accesses reach the model. A vector passes from raise through ring choice and gate check to
 * write_vector, which hands the older families over to write_legacy. Ring address, size and enable
 * bits are read from the registers for every vector, while write pointers and overflow flags live
 * in rings_. Vectors on rings 1 and 2 end in a notice on ring 0, the ring that raises the line.
 */
#include "sim/gpu/ih_writer.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ih_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_osssys.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/machine.h"

namespace sim {

using namespace orv::regs;

IhWriter::~IhWriter() { gpu_.drop_ih_writer(this); }

IhWriter::IhWriter(Gpu& gpu) : gpu_(gpu) {
  gpu_.adopt_ih_writer(this);
  const ChipProfile& p = gpu_.profile();
  // These families have a single ring with vectors of 16 bytes instead of 32, so none of the setup
  // below applies to them.
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK || p.family == GpuFamily::VI) {
    init_legacy();
    return;
  }
  const uint32_t b = p.base(orv::OSSSYS_HWIP, 0, 0);
  const uint32_t c = p.chip;
  const bool nv = p.family == GpuFamily::NV;
  const bool z20 = c == orv::CHIP_ZEDA20 || c == orv::CHIP_VOVUDARU || c == orv::CHIP_DERARERIZ;
  rings_[0].r = {b + ih_mmIH_RB_CNTL, b + ih_mmIH_RB_BASE,         b + ih_mmIH_RB_BASE_HI,
                 b + ih_mmIH_RB_RPTR, b + ih_mmIH_RB_WPTR,         b + ih_mmIH_DOORBELL_RPTR,
                 b + ih_mmIH_RB_WPTR_ADDR_LO, b + ih_mmIH_RB_WPTR_ADDR_HI};
  // A ring whose cntl offset is zero counts as absent here and in raise_to, which is how NV is
  // left with ring 0 alone. The two trailing zeros say that rings 1 and 2 have no write-back
  // address registers.
  if (!nv) {
    rings_[1].r = z20 ? RingRegs{b + ih_z20_mmIH_RB_CNTL_RING1, b + ih_z20_mmIH_RB_BASE_RING1,
                                 b + ih_z20_mmIH_RB_BASE_HI_RING1, b + ih_z20_mmIH_RB_RPTR_RING1,
                                 b + ih_z20_mmIH_RB_WPTR_RING1, b + ih_z20_mmIH_DOORBELL_RPTR_RING1, 0, 0}
                      : RingRegs{b + ih_mmIH_RB_CNTL_RING1, b + ih_mmIH_RB_BASE_RING1, b + ih_mmIH_RB_BASE_HI_RING1,
                                 b + ih_mmIH_RB_RPTR_RING1, b + ih_mmIH_RB_WPTR_RING1,
                                 b + ih_mmIH_DOORBELL_RPTR_RING1, 0, 0};
    rings_[2].r = z20 ? RingRegs{b + ih_z20_mmIH_RB_CNTL_RING2, b + ih_z20_mmIH_RB_BASE_RING2,
                                 b + ih_z20_mmIH_RB_BASE_HI_RING2, b + ih_z20_mmIH_RB_RPTR_RING2,
                                 b + ih_z20_mmIH_RB_WPTR_RING2, b + ih_z20_mmIH_DOORBELL_RPTR_RING2, 0, 0}
                      : RingRegs{b + ih_mmIH_RB_CNTL_RING2, b + ih_mmIH_RB_BASE_RING2, b + ih_mmIH_RB_BASE_HI_RING2,
                                 b + ih_mmIH_RB_RPTR_RING2, b + ih_mmIH_RB_WPTR_RING2,
                                 b + ih_mmIH_DOORBELL_RPTR_RING2, 0, 0};
  }
  has_cfg_ = z20;
  RegisterFile& regs = gpu_.regs();
  for (int i = 0; i < 3; ++i) {
    Ring& ring = rings_[i];
    if (!ring.r.cntl) continue;
    // The write-pointer register shows the model's pointer; a write (the
    // driver zeroes it when it programs or disables the ring) sets it.
    regs.on_read(4 * ring.r.wptr, [this, i](uint32_t, uint32_t) {
      return rings_[i].wptr | (rings_[i].overflow ? IH_RB_WPTR_OVERFLOW : 0u);
    });
    regs.on_write(4 * ring.r.wptr, [this, i](uint32_t, uint32_t v, uint32_t) {
      rings_[i].wptr = v & ~IH_RB_WPTR_OVERFLOW;
      rings_[i].overflow = false;
      // The pointer's write-back copy follows it, so a ring programmed anew
      // (after a reset) does not show the old ring's vectors as new.
      write_back_wptr(i);
    });
    regs.on_read(4 * ring.r.rptr, [this, i](uint32_t, uint32_t) { return rptr(i); });
    regs.on_write(4 * ring.r.cntl, [this, i](uint32_t, uint32_t v, uint32_t) {
      if (v & IH_RB_CNTL_WPTR_OVERFLOW_CLEAR) {
        if (rings_[i].overflow) ++overflow_clears_;
        rings_[i].overflow = false;
      }
    });
    // hook_doorbell reads the register back instead of taking the written value, so it relies on
    // the value being stored before this handler runs.
    regs.on_write(4 * ring.r.doorbell, [this, i](uint32_t, uint32_t, uint32_t) { hook_doorbell(i); });
  }
  if (has_cfg_) {
    // An index and data pair: the index written last selects the entry that data accesses reach.
    // An entry never written reads as 0.
    regs.on_write(4 * (b + ih_mmIH_CLIENT_CFG_INDEX), [this](uint32_t, uint32_t v, uint32_t) { cfg_index_ = v; });
    regs.on_write(4 * (b + ih_mmIH_CLIENT_CFG_DATA),
                  [this](uint32_t, uint32_t v, uint32_t) { client_cfg_[cfg_index_] = v; });
    regs.on_read(4 * (b + ih_mmIH_CLIENT_CFG_DATA), [this](uint32_t, uint32_t) {
      auto it = client_cfg_.find(cfg_index_);
      return it == client_cfg_.end() ? 0u : it->second;
    });
  }
}

void IhWriter::init_legacy() {
  const ChipProfile& p = gpu_.profile();
  const uint32_t c = p.chip;
  legacy_ = true;
  // Decides whether the ring has a doorbell, whether its memory is written by bus address, and
  // which register holds the interrupt enable.
  vivur_ = p.family == GpuFamily::VI && c != orv::CHIP_RUZOR && c != orv::CHIP_ZOZEDEZ && c != orv::CHIP_RERADO;
  const uint32_t b = p.family == GpuFamily::VI ? vi_IH_BASE : cik_IH_BASE;
  ih_cntl_ = b + ihl_CNTL;
  rings_[0].r = {b + ihl_RB_CNTL, b + ihl_RB_BASE, 0, b + ihl_RB_RPTR, b + ihl_RB_WPTR,
                 vivur_ ? vi_mmIH_DOORBELL_RPTR : 0, b + ihl_RB_WPTR_ADDR_LO, b + ihl_RB_WPTR_ADDR_HI};
  RegisterFile& regs = gpu_.regs();
  regs.on_read(4 * rings_[0].r.wptr, [this](uint32_t, uint32_t) {
    return rings_[0].wptr | (rings_[0].overflow ? IHL_RB_WPTR_OVERFLOW : 0u);
  });
  regs.on_write(4 * rings_[0].r.wptr, [this](uint32_t, uint32_t v, uint32_t) {
    rings_[0].wptr = v & ~IHL_RB_WPTR_OVERFLOW;
    rings_[0].overflow = false;
    // The write-back copy follows, as on the SOC15 rings.
    const uint64_t wb = uint64_t(reg(rings_[0].r.wb_lo)) | uint64_t(reg(rings_[0].r.wb_hi) & 0xff) << 32;
    // A zero address counts as not yet programmed, so resetting the pointer early in setup writes
    // nothing to memory.
    if ((reg(rings_[0].r.cntl) & IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE) && wb) gpu_.write_back32(wb, rings_[0].wptr);
  });
  regs.on_read(4 * rings_[0].r.rptr, [this](uint32_t, uint32_t) { return rptr(0); });
  // Clearing the overflow also refreshes the write-pointer copy, so the
  // flag does not linger in memory.
  regs.on_write(4 * rings_[0].r.cntl, [this](uint32_t, uint32_t v, uint32_t) {
    // Does nothing unless an overflow is pending, so control writes that leave the clear bit set
    // are not counted again.
    if (!(v & IHL_RB_CNTL_WPTR_OVERFLOW_CLEAR) || !rings_[0].overflow) return;
    ++overflow_clears_;
    rings_[0].overflow = false;
    if (v & IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE) {
      const uint64_t wb = uint64_t(reg(rings_[0].r.wb_lo)) | uint64_t(reg(rings_[0].r.wb_hi) & 0xff) << 32;
      gpu_.write_back32(wb, rings_[0].wptr);
    }
  });
  if (vivur_) regs.on_write(4 * vi_mmIH_DOORBELL_RPTR, [this](uint32_t, uint32_t, uint32_t) { hook_doorbell(0); });
  regs.on_read(4 * mmSRBM_STATUS, [this](uint32_t, uint32_t v) { return busy_ ? v | SRBM_STATUS_IH_BUSY : v; });
  // The reset ends the busy state reported in SRBM_STATUS but leaves the ring's pointers and
  // overflow flag alone.
  regs.on_write(4 * mmSRBM_SOFT_RESET, [this](uint32_t, uint32_t v, uint32_t) {
    if (v & SRBM_SOFT_RESET_SOFT_RESET_IH) {
      ++soft_resets_;
      busy_ = false;
    }
  });
}

// Starts recording the read pointers the driver reports through the ring's doorbell. The index
// counts dwords, so index 0x10 is byte 0x40 of the doorbell space. Writing the same index again
// installs no second handler, and a disabled or out-of-range doorbell is ignored.
void IhWriter::hook_doorbell(int i) {
  const uint32_t v = reg(rings_[i].r.doorbell);
  if (!(v & (legacy_ ? IHL_DOORBELL_ENABLE : IH_DOORBELL_RPTR_ENABLE))) return;
  const uint32_t index = v & (legacy_ ? IHL_DOORBELL_OFFSET_MASK : IH_DOORBELL_RPTR_OFFSET_MASK);
  if (rings_[i].doorbell_hooked == index || 4ull * index >= gpu_.doorbells().size()) return;
  rings_[i].doorbell_hooked = index;
  gpu_.doorbells().on_write(4 * index, [this, i](uint32_t, uint32_t value, uint32_t) {
    rings_[i].reports.push_back(value);
  });
}

// With the doorbell enabled the driver's pointer is the value last stored there, and an index
// beyond the doorbell space gives 0. Otherwise it comes from the register by peek, which must
// bypass the read handlers because the handler on this register calls rptr itself.
uint32_t IhWriter::rptr(int i) const {
  const Ring& ring = rings_[i];
  const uint32_t db = ring.r.doorbell ? reg(ring.r.doorbell) : 0;
  if (db & (legacy_ ? IHL_DOORBELL_ENABLE : IH_DOORBELL_RPTR_ENABLE)) {
    const uint32_t index = db & (legacy_ ? IHL_DOORBELL_OFFSET_MASK : IH_DOORBELL_RPTR_OFFSET_MASK);
    return 4ull * index < gpu_.doorbells().size() ? gpu_.doorbells().peek(4 * index) : 0;
  }
  return gpu_.regs().peek(4 * ring.r.rptr);
}

bool IhWriter::enabled(int i) const { return rings_[i].r.cntl && (reg(rings_[i].r.cntl) & IH_RB_CNTL_RB_ENABLE); }

// The register field holds the log2 of the size in dwords, so a field of 10 gives 4096 bytes. The
// result is a power of two, which lets callers wrap offsets with size - 1.
uint32_t IhWriter::size(int i) const {
  const uint32_t log2 = legacy_ ? (reg(rings_[i].r.cntl) & IHL_RB_CNTL_RB_SIZE_MASK) >> IHL_RB_CNTL_RB_SIZE_SHIFT
                                : (reg(rings_[i].r.cntl) & IH_RB_CNTL_RB_SIZE_MASK) >> IH_RB_CNTL_RB_SIZE_SHIFT;
  return 4u << log2;
}

// Only clients 18 and 27 can be steered away from ring 0, and only on chips with the client
// configuration registers and after their entry has been written.
uint32_t IhWriter::ring_for_client(uint32_t client) const {
  if (!has_cfg_ || (client != 18 && client != 27)) return 0;
  auto it = client_cfg_.find(client);
  if (it == client_cfg_.end()) return 0;
  return (it->second & IH_CLIENT_CFG_RING_ID_MASK) >> IH_CLIENT_CFG_RING_ID_SHIFT;
}

// The key packs both numbers, so client 18 with source 5 becomes 0x1205. raise_to looks it up with
// each cut to 8 bits, so larger numbers given here would never match. A second gate for the same
// pair replaces the first.
void IhWriter::gate(uint32_t client, uint32_t source, std::function<bool()> enabled) {
  gates_[client << 8 | source] = std::move(enabled);
}

// Writes one vector at the ring's write pointer. The order matters: the vector goes to memory
// first, then the pointer and its copy move, and the line is raised last, so a driver woken by it
// finds the vector in place. For rings 1 and 2 the result is that of the notice on ring 0, which
// can be refused although the vector itself was written.
bool IhWriter::write_vector(int i, const uint32_t dw[8]) {
  Ring& ring = rings_[i];
  if (!enabled(i)) {
    ++refused_;
    return false;
  }
  if (legacy_) return write_legacy(dw);
  const uint32_t cntl = reg(ring.r.cntl);
  const uint32_t sz = size(i), mask = sz - 1;
  // The base register holds address bits 8 to 39 and the high register bits 40 to 47: 0x00123400
  // with high 1 gives 0x10012340000.
  const uint64_t base = uint64_t(reg(ring.r.base)) << 8 | uint64_t(reg(ring.r.base_hi) & 0xff) << 40;
  // A ring in bus space is written by bus address, past the hubs.
  const bool bus = ((cntl & IH_RB_CNTL_MC_SPACE_MASK) >> IH_RB_CNTL_MC_SPACE_SHIFT) == IH_RB_CNTL_MC_SPACE_BUS;
  for (uint32_t k = 0; k < 8; ++k) {
    const uint64_t at = base + ((ring.wptr + 4 * k) & mask);
    if (bus) gpu_.bus_write(at, &dw[k], 4);
    else gpu_.write_back32(at, dw[k]);
  }
  ++written_;
  // In a 4096-byte ring a vector at offset 4064 brings the pointer back to 0. Landing on the read
  // pointer would make a full ring look empty, which is why that case is tested below.
  const uint32_t next = (ring.wptr + 32) & mask;
  // Overtaking the read pointer: the vector at the read pointer is lost and
  // the hardware flags the overflow.
  if (next == (rptr(i) & mask) && (cntl & IH_RB_CNTL_WPTR_OVERFLOW_ENABLE)) {
    ring.overflow = true;
    ++overwritten_;
  } else if (ring.overflow) {
    // Until the driver clears the flag, every further vector counts as overwriting another.
    ++overwritten_;
  }
  ring.wptr = next;
  write_back_wptr(i);
  // The ring number sits in the vector's ring_id field, so ring 1 gives 0x10000. The call recurses
  // once at most, since the notice itself goes to ring 0.
  if (i != 0) {
    // A self interrupt on ring 0 names the ring and carries its pointer.
    const uint32_t self[8] = {uint32_t(i) << 16, 0, 0, 0, ring.wptr, 0, 0, 0};
    return write_vector(0, self);
  }
  // With the lose_line fault set the vector and pointer are still written and the call still
  // succeeds; only the line stays quiet.
  if ((cntl & IH_RB_CNTL_ENABLE_INTR) && !fault_.lose_line) {
    ++lines_;
    gpu_.raise_irq();
  }
  return true;
}

// Copies ring 0's write pointer, with the overflow flag merged in, to the address the driver gave.
// It does nothing for the other rings, with write-back disabled or with a zero address.
void IhWriter::write_back_wptr(int i) {
  const Ring& ring = rings_[i];
  const uint32_t cntl = reg(ring.r.cntl);
  if (i != 0 || !(cntl & IH_RB_CNTL_WPTR_WRITEBACK_ENABLE) || !ring.r.wb_lo) return;
  const uint64_t wb = uint64_t(reg(ring.r.wb_lo)) | uint64_t(reg(ring.r.wb_hi) & 0xffff) << 32;
  if (!wb) return;
  const uint32_t w = ring.wptr | (ring.overflow ? IH_RB_WPTR_OVERFLOW : 0u);
  const bool bus = ((cntl & IH_RB_CNTL_MC_SPACE_MASK) >> IH_RB_CNTL_MC_SPACE_SHIFT) == IH_RB_CNTL_MC_SPACE_BUS;
  if (bus) gpu_.bus_write(wb, &w, 4);
  else gpu_.write_back32(wb, w);
}

// The 16-byte counterpart of write_vector for the single legacy ring; write_vector has already
// checked that the ring is enabled. It reads only the first four dwords and has no high base
// register, so the ring lies below 1 TiB.
bool IhWriter::write_legacy(const uint32_t dw[4]) {
  Ring& ring = rings_[0];
  const uint32_t cntl = reg(ring.r.cntl);
  const uint32_t mask = size(0) - 1;
  const uint64_t base = uint64_t(reg(ring.r.base)) << 8;
  // The vivur_ih ring and its write-pointer copy are system memory written
  // by bus address, past the memory controller (whose framebuffer may sit
  // at 0 on a virtual function); the others go through the controller.
  auto put = [&](uint64_t at, uint32_t v) {
    if (vivur_) gpu_.bus_write(at, &v, 4);
    else gpu_.write_back32(at, v);
  };
  for (uint32_t k = 0; k < 4; ++k) put(base + ((ring.wptr + 4 * k) & mask), dw[k]);
  ++written_;
  const uint32_t next = (ring.wptr + 16) & mask;
  if (next == (rptr(0) & mask) && (cntl & IHL_RB_CNTL_WPTR_OVERFLOW_ENABLE)) {
    ring.overflow = true;
    ++overwritten_;
  } else if (ring.overflow) {
    ++overwritten_;
  }
  ring.wptr = next;
  if (cntl & IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE) {
    const uint64_t wb = uint64_t(reg(ring.r.wb_lo)) | uint64_t(reg(ring.r.wb_hi) & 0xff) << 32;
    put(wb, ring.wptr | (ring.overflow ? IHL_RB_WPTR_OVERFLOW : 0u));
  }
  // The vivur_ ring has its interrupt enable in the ring control register, the others in the
  // separate IH control register.
  const bool intr = vivur_ ? (cntl & IHL_RB_CNTL_ENABLE_INTR) : (reg(ih_cntl_) & IHL_CNTL_ENABLE_INTR);
  if (intr && !fault_.lose_line) {
    ++lines_;
    gpu_.raise_irq();
  }
  return true;
}

// Falls back to ring 0 when the configured ring number is above 2 or that ring is absent on this
// chip.
bool IhWriter::raise(const Vector& v) {
  const uint32_t ring = ring_for_client(v.client);
  return raise_to(ring <= 2 && rings_[ring].r.cntl ? int(ring) : 0, v);
}

// Returns true only if the vector was written; each refusal is counted in refused_.
bool IhWriter::raise_to(int ring, const Vector& v) {
  if (ring < 0 || ring > 2 || !rings_[ring].r.cntl) {
    ++refused_;
    return false;
  }
  // A source without a gate is always let through. The gate is asked anew for every vector, so it
  // follows the current state of the source's enable.
  auto g = gates_.find((v.client & 0xff) << 8 | (v.source & 0xff));
  if (g != gates_.end() && !g->second()) {
    ++refused_;
    return false;
  }
  if (legacy_) {
    if (ring != 0) {
      ++refused_;
      return false;
    }
    // The legacy layout has no room for client, timestamp or the other data words, and cuts
    // data[0] to 28 bits. Ring_id 1, vmid 2 and pasid 0x8001 pack into 0x80010201.
    const uint32_t dw[4] = {v.source & 0xff, v.data[0] & 0x0FFFFFFF,
                            (v.ring_id & 0xff) | (v.vmid & 0xff) << 8 | (v.pasid & 0xffff) << 16, 0};
    return write_vector(0, dw);
  }
  uint64_t ts = v.timestamp;
  // A zero timestamp means now, in units of 10 ns, so 1000 ns becomes 100. Without a current
  // machine it stays 0.
  if (!ts)
    if (Machine* m = Machine::current()) ts = m->now_ns() / 10;
  // Client 18, source 5, ring_id 1 and vmid 2 give 0x02010512 in the first dword. The timestamp
  // keeps its low 48 bits.
  uint32_t dw[8] = {(v.client & 0xff) | (v.source & 0xff) << 8 | (v.ring_id & 0xff) << 16 | (v.vmid & 0xf) << 24 |
                        (v.vmid_src & 1) << 31,
                    uint32_t(ts), uint32_t(ts >> 32) & 0xffff, v.pasid & 0xffff, v.data[0], v.data[1], v.data[2],
                    v.data[3]};
  return write_vector(ring, dw);
}

// Bypasses client routing and gates, but ring 0 must still be enabled. On a legacy ring only the
// first four dwords are used.
bool IhWriter::raise_raw(const uint32_t dw[8]) { return write_vector(0, dw); }

}  // namespace sim
