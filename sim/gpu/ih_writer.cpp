#include "sim/gpu/ih_writer.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_osssys.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/machine.h"

namespace sim {

using namespace orv::regs;

IhWriter::IhWriter(Gpu& gpu) : gpu_(gpu) {
  const ChipProfile& p = gpu_.profile();
  const uint32_t b = p.base(orv::OSSSYS_HWIP, 0, 0);
  const uint32_t c = p.chip;
  const bool nv = p.family == GpuFamily::NV;
  const bool z20 = c == orv::CHIP_ZEDA20 || c == orv::CHIP_VOVUDARU || c == orv::CHIP_DERARERIZ;
  rings_[0].r = {b + ih_mmIH_RB_CNTL, b + ih_mmIH_RB_BASE,         b + ih_mmIH_RB_BASE_HI,
                 b + ih_mmIH_RB_RPTR, b + ih_mmIH_RB_WPTR,         b + ih_mmIH_DOORBELL_RPTR,
                 b + ih_mmIH_RB_WPTR_ADDR_LO, b + ih_mmIH_RB_WPTR_ADDR_HI};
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
    });
    regs.on_read(4 * ring.r.rptr, [this, i](uint32_t, uint32_t) { return rptr(i); });
    regs.on_write(4 * ring.r.cntl, [this, i](uint32_t, uint32_t v, uint32_t) {
      if (v & IH_RB_CNTL_WPTR_OVERFLOW_CLEAR) {
        if (rings_[i].overflow) ++overflow_clears_;
        rings_[i].overflow = false;
      }
    });
    regs.on_write(4 * ring.r.doorbell, [this, i](uint32_t, uint32_t, uint32_t) { hook_doorbell(i); });
  }
  if (has_cfg_) {
    regs.on_write(4 * (b + ih_mmIH_CLIENT_CFG_INDEX), [this](uint32_t, uint32_t v, uint32_t) { cfg_index_ = v; });
    regs.on_write(4 * (b + ih_mmIH_CLIENT_CFG_DATA),
                  [this](uint32_t, uint32_t v, uint32_t) { client_cfg_[cfg_index_] = v; });
    regs.on_read(4 * (b + ih_mmIH_CLIENT_CFG_DATA), [this](uint32_t, uint32_t) {
      auto it = client_cfg_.find(cfg_index_);
      return it == client_cfg_.end() ? 0u : it->second;
    });
  }
}

void IhWriter::hook_doorbell(int i) {
  const uint32_t v = reg(rings_[i].r.doorbell);
  if (!(v & IH_DOORBELL_RPTR_ENABLE)) return;
  const uint32_t index = v & IH_DOORBELL_RPTR_OFFSET_MASK;
  if (rings_[i].doorbell_hooked == index || 4ull * index >= gpu_.doorbells().size()) return;
  rings_[i].doorbell_hooked = index;
  gpu_.doorbells().on_write(4 * index, [this, i](uint32_t, uint32_t value, uint32_t) {
    rings_[i].reports.push_back(value);
  });
}

uint32_t IhWriter::rptr(int i) const {
  const Ring& ring = rings_[i];
  const uint32_t db = reg(ring.r.doorbell);
  if (db & IH_DOORBELL_RPTR_ENABLE) {
    const uint32_t index = db & IH_DOORBELL_RPTR_OFFSET_MASK;
    return 4ull * index < gpu_.doorbells().size() ? gpu_.doorbells().peek(4 * index) : 0;
  }
  return gpu_.regs().peek(4 * ring.r.rptr);
}

bool IhWriter::enabled(int i) const { return rings_[i].r.cntl && (reg(rings_[i].r.cntl) & IH_RB_CNTL_RB_ENABLE); }

uint32_t IhWriter::size(int i) const {
  const uint32_t log2 = (reg(rings_[i].r.cntl) & IH_RB_CNTL_RB_SIZE_MASK) >> IH_RB_CNTL_RB_SIZE_SHIFT;
  return 4u << log2;
}

uint32_t IhWriter::ring_for_client(uint32_t client) const {
  if (!has_cfg_ || (client != 18 && client != 27)) return 0;
  auto it = client_cfg_.find(client);
  if (it == client_cfg_.end()) return 0;
  return (it->second & IH_CLIENT_CFG_RING_ID_MASK) >> IH_CLIENT_CFG_RING_ID_SHIFT;
}

void IhWriter::gate(uint32_t client, uint32_t source, std::function<bool()> enabled) {
  gates_[client << 8 | source] = std::move(enabled);
}

bool IhWriter::write_vector(int i, const uint32_t dw[8]) {
  Ring& ring = rings_[i];
  if (!enabled(i)) {
    ++refused_;
    return false;
  }
  const uint32_t cntl = reg(ring.r.cntl);
  const uint32_t sz = size(i), mask = sz - 1;
  const uint64_t base = uint64_t(reg(ring.r.base)) << 8 | uint64_t(reg(ring.r.base_hi) & 0xff) << 40;
  // A ring in bus space is written by bus address, past the hubs.
  const bool bus = ((cntl & IH_RB_CNTL_MC_SPACE_MASK) >> IH_RB_CNTL_MC_SPACE_SHIFT) == IH_RB_CNTL_MC_SPACE_BUS;
  for (uint32_t k = 0; k < 8; ++k) {
    const uint64_t at = base + ((ring.wptr + 4 * k) & mask);
    if (bus) gpu_.bus_write(at, &dw[k], 4);
    else gpu_.write_back32(at, dw[k]);
  }
  ++written_;
  const uint32_t next = (ring.wptr + 32) & mask;
  // Overtaking the read pointer: the vector at the read pointer is lost and
  // the hardware flags the overflow.
  if (next == (rptr(i) & mask) && (cntl & IH_RB_CNTL_WPTR_OVERFLOW_ENABLE)) {
    ring.overflow = true;
    ++overwritten_;
  } else if (ring.overflow) {
    ++overwritten_;
  }
  ring.wptr = next;
  if (i == 0 && (cntl & IH_RB_CNTL_WPTR_WRITEBACK_ENABLE) && ring.r.wb_lo) {
    const uint64_t wb = uint64_t(reg(ring.r.wb_lo)) | uint64_t(reg(ring.r.wb_hi) & 0xffff) << 32;
    const uint32_t w = ring.wptr | (ring.overflow ? IH_RB_WPTR_OVERFLOW : 0u);
    if (bus) gpu_.bus_write(wb, &w, 4);
    else gpu_.write_back32(wb, w);
  }
  if (i != 0) {
    // A self interrupt on ring 0 names the ring and carries its pointer.
    const uint32_t self[8] = {uint32_t(i) << 16, 0, 0, 0, ring.wptr, 0, 0, 0};
    return write_vector(0, self);
  }
  if ((cntl & IH_RB_CNTL_ENABLE_INTR) && !fault_.lose_line) {
    ++lines_;
    gpu_.raise_irq();
  }
  return true;
}

bool IhWriter::raise(const Vector& v) {
  const uint32_t ring = ring_for_client(v.client);
  return raise_to(ring <= 2 && rings_[ring].r.cntl ? int(ring) : 0, v);
}

bool IhWriter::raise_to(int ring, const Vector& v) {
  if (ring < 0 || ring > 2 || !rings_[ring].r.cntl) {
    ++refused_;
    return false;
  }
  auto g = gates_.find((v.client & 0xff) << 8 | (v.source & 0xff));
  if (g != gates_.end() && !g->second()) {
    ++refused_;
    return false;
  }
  uint64_t ts = v.timestamp;
  if (!ts)
    if (Machine* m = Machine::current()) ts = m->now_ns() / 10;
  uint32_t dw[8] = {(v.client & 0xff) | (v.source & 0xff) << 8 | (v.ring_id & 0xff) << 16 | (v.vmid & 0xf) << 24 |
                        (v.vmid_src & 1) << 31,
                    uint32_t(ts), uint32_t(ts >> 32) & 0xffff, v.pasid & 0xffff, v.data[0], v.data[1], v.data[2],
                    v.data[3]};
  return write_vector(ring, dw);
}

bool IhWriter::raise_raw(const uint32_t dw[8]) { return write_vector(0, dw); }

}  // namespace sim
