/*
 * Makes a GPU's VM hubs answer the driver through register hooks, using per-chip register maps so
 * that one set of handlers serves all hub layouts. The constructor picks the map, base and strides
 * of each hub, and hook() then installs the handlers from them. Invalidate requests are logged,
 * acknowledged and turned into a flush or a context load, while writes to the first hub's aperture
 * registers rebuild the translator's view. Faults travel the other way: the translator's callback
 * latches a status and sends a vector through the attached interrupt writer, if there is one.
 */
#include "sim/gpu/memory/soc15_hub_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/vm_walker.h"

namespace sim {

using namespace orv::regs;

namespace {
// Hubs keep their map as an untyped pointer, which spares the header the register definitions;
// each one must point at a vmhub_map.
const vmhub_map& map_of(const void* m) { return *static_cast<const vmhub_map*>(m); }
}  // namespace

Soc15HubModel::Soc15HubModel(Gpu& gpu) : gpu_(gpu) {
  const ChipProfile& p = gpu_.profile();
  const uint32_t c = p.chip;
  const bool vov = c == orv::CHIP_VOVUDARU, deraz = c == orv::CHIP_DERARERIZ;
  hubs_[0].map = &gfxhub_v1_0_map;
  hubs_[0].base = p.base(orv::GC_HWIP, 0, 0);
  hubs_[1].map = vov ? &mmhub_v9_4_map : deraz ? &mmhub_v1_7_map : &mmhub_v1_0_map;
  hubs_[1].base = p.base(orv::MMHUB_HWIP, 0, vov ? 1 : 0);
  hub_count_ = 2;
  if (p.family == GpuFamily::NV) {
    const bool mm23 = c == orv::CHIP_VEROZUD || c == orv::CHIP_VEZUDO_DURO;
    // The choice compares chip numbers, so it depends on their order: this chip and all numbered
    // after it take the v2.1 map.
    hubs_[0].map = c >= orv::CHIP_ROROZE_ZARUZOR ? &gfxhub_v2_1_map : &gfxhub_v2_0_map;
    hubs_[1].map = mm23 ? &mmhub_v2_3_map : &mmhub_v2_0_map;
    hubs_[1].base = p.base(orv::MMHUB_HWIP, 0, mm23 ? 1 : 0);
    hubs_[1].eng_stride = mm23 ? VMHUB_STRIDES_MM_2_3.eng : 1;
    hubs_[1].ctx_addr_stride = mm23 ? VMHUB_STRIDES_MM_2_3.ctx_addr : VMHUB_STRIDES_DEFAULT.ctx_addr;
  }
  if (vov) {
    hubs_[2].map = &mmhub_v9_4_map;
    // The third hub is a second instance of the same MM hub, with an identical map one instance
    // stride further on.
    hubs_[2].base = hubs_[1].base + MMHUB_V9_4_INSTANCE_STRIDE;
    hub_count_ = 3;
  }
  // The board firmware's framebuffer location: the whole VRAM from kFbBase.
  const uint32_t fb_base = uint32_t(kFbBase >> 24), fb_top = uint32_t((kFbBase + gpu_.vram_size() - 1) >> 24);
  for (uint32_t h = 0; h < hub_count_; ++h) {
    const vmhub_map& m = map_of(hubs_[h].map);
    hubs_[h].sem = m.eng0_sem != 0;
    // An offset of 0 in a map means that the hub lacks the register, so it must be skipped. The
    // values are in 16 MB units: 1 GB of VRAM gives base 0x8000 and top 0x803F.
    if (m.fb_base) gpu_.regs().set_reset(4 * reg(h, m.fb_base), fb_base);
    if (m.fb_top) gpu_.regs().set_reset(4 * reg(h, m.fb_top), fb_top);
    hook(h);
  }
  gpu_.set_mc_fault_hook([this](uint64_t addr, bool write) { translator_fault(addr, write); });
  // The request hooks use these objects but run only on later register writes, so creating them
  // after hook() is early enough.
  for (uint32_t h = 0; h < hub_count_; ++h) contexts_[h] = std::make_unique<VmContexts>(gpu_, VmGeometry{}, h);
}

Soc15HubModel::~Soc15HubModel() = default;

// A client VMID's context as the hub's registers hold it: the
// page-directory base pair, the control's table depth (bits 1-2) and block
// size (bits 3-6, in bits above 9) and the last page of the range.
void Soc15HubModel::load_context(uint32_t hub, uint32_t vmid) {
  const vmhub_map& m = map_of(hubs_[hub].map);
  const uint32_t ctx_addr = hubs_[hub].ctx_addr_stride;
  auto rd = [&](uint32_t off) { return uint64_t(gpu_.regs().peek(4 * reg(hub, off))); };
  // Control registers use the default context stride on every hub; only the address pairs follow
  // the hub's own stride.
  const uint32_t cntl = uint32_t(rd(m.ctx0_cntl + VMHUB_STRIDES_DEFAULT.ctx * vmid));
  const uint32_t depth = (cntl >> 1) & 3;
  VmGeometry g;
  g.root_level = depth ? 3 - depth : 2;
  g.block_size = 9 + ((cntl >> 3) & 0xF);
  // The register pair holds the last page number, so a range ending at page 0xFFFFF has 0x100000
  // pages.
  g.max_pfn = (rd(m.ctx0_end_lo + ctx_addr * vmid) | rd(m.ctx0_end_hi + ctx_addr * vmid) << 32) + 1;
  g.physical_tables = true;
  contexts_[hub]->set_geometry(g);
  contexts_[hub]->load(vmid, rd(m.ctx0_base_lo + ctx_addr * vmid) | rd(m.ctx0_base_hi + ctx_addr * vmid) << 32);
}

uint32_t Soc15HubModel::fault_status_reg(uint32_t hub) const {
  // The hub number is tested before the map is touched, because an absent hub has a null map.
  return hub < hub_count_ ? reg(hub, map_of(hubs_[hub].map).fault_status) : ~0u;
}

uint32_t Soc15HubModel::reg(uint32_t hub, uint32_t off) const {
  return hub < hub_count_ && off ? hubs_[hub].base + off : ~0u;
}

void Soc15HubModel::hook(uint32_t h) {
  RegisterFile& regs = gpu_.regs();
  const vmhub_map& m = map_of(hubs_[h].map);
  const uint32_t es = hubs_[h].eng_stride;
  for (uint32_t e = 0; e < VMHUB_ENGINES; ++e) {
    const uint32_t ack = 4 * reg(h, m.eng0_ack + es * e);
    regs.on_write(4 * reg(h, m.eng0_req + es * e), [this, h, e, ack](uint32_t, uint32_t v, uint32_t) {
      // The request is logged before the fault switch is looked at, so a test can see requests
      // that are never acknowledged. Sequence numbers start at 1.
      hubs_[h].requests.push_back({e, v, ++seq_});
      if (faults_.never_ack) {
        // Zeroing the register also removes the acknowledge left by an earlier request, which a
        // driver could otherwise take for this one's.
        gpu_.regs().poke(ack, 0);
        return;
      }
      // Only the 16 VMID bits are echoed. A word with low bits 0x0005 reads back as 5, flushes
      // VMID 0 and loads the context of VMID 2 on this hub.
      gpu_.regs().poke(ack, v & 0xFFFF);
      if (v & 1) gpu_.mc_flush_tlb(h, 0);
      for (uint32_t vmid = 1; vmid < 16; ++vmid)
        if (v & (1u << vmid)) load_context(h, vmid);
    });
    if (!hubs_[h].sem) continue;
    const uint32_t sem = 4 * reg(h, m.eng0_sem + es * e);
    regs.on_read(sem, [this, h, e](uint32_t, uint32_t) -> uint32_t {
      // A held semaphore reads 0 even to its holder, so each acquire needs a release before the
      // next can succeed. Every engine has its own.
      if (faults_.semaphore_busy || hubs_[h].held[e]) return 0;
      hubs_[h].held[e] = true;
      ++hubs_[h].acquires;
      return 1;
    });
    regs.on_write(sem, [this, h, e](uint32_t, uint32_t v, uint32_t) {
      if (v & 1) return;
      // A release counts only if the semaphore was held, so releases never exceed acquires.
      if (hubs_[h].held[e]) ++hubs_[h].releases;
      hubs_[h].held[e] = false;
    });
  }
  // Writing bit 0 of the fault control clears the latched status.
  const uint32_t status = 4 * reg(h, m.fault_status), cntl = 4 * reg(h, m.fault_cntl);
  regs.on_write(cntl, [this, status, cntl](uint32_t, uint32_t v, uint32_t) {
    if (!(v & 1)) return;
    gpu_.regs().poke(status, 0);
    // The clear bit does not stay set, while the other control bits keep the value just written.
    gpu_.regs().poke(cntl, v & ~1u);
  });
  if (h != 0) return;
  // The apertures follow the GFX hub's registers.
  const uint32_t watched[] = {m.fb_base,      m.fb_top,        m.fb_offset,     m.agp_base,     m.agp_bot,
                              m.agp_top,      m.sys_low,       m.sys_high,      m.ctx0_base_lo, m.ctx0_base_hi,
                              m.ctx0_start_lo, m.ctx0_start_hi, m.ctx0_end_lo,  m.ctx0_end_hi,  m.ctx0_cntl,
                              m.l1_tlb_cntl};
  for (uint32_t off : watched)
    if (off) regs.on_write(4 * reg(0, off), [this](uint32_t, uint32_t, uint32_t) { program_apertures(); });
}

void Soc15HubModel::host_system_aperture() {
  const vmhub_map& m = map_of(hubs_[0].map);
  RegisterFile& r = gpu_.regs();
  const uint64_t fb = kFbBase, end = fb + gpu_.vram_size() - 1;
  // System aperture bounds are in 256 KB units: the base becomes 0x200000, and 1 GB of VRAM ends
  // at 0x200FFF.
  r.set_reset(4 * reg(0, m.sys_low), uint32_t(fb >> 18));
  r.set_reset(4 * reg(0, m.sys_high), uint32_t(end >> 18));
  // A bottom above the top is how a closed AGP aperture is expressed; program_apertures()
  // recognises the same order.
  r.set_reset(4 * reg(0, m.agp_bot), 0xFFFFFF);
  r.set_reset(4 * reg(0, m.agp_top), 0);
  r.set_reset(4 * reg(0, m.l1_tlb_cntl), r.peek(4 * reg(0, m.l1_tlb_cntl)) | 1);
}

void Soc15HubModel::program_apertures() {
  const vmhub_map& m = map_of(hubs_[0].map);
  auto rd = [&](uint32_t off) { return uint64_t(gpu_.regs().peek(4 * reg(0, off))); };
  // Starting from the GPU's current set makes the programmed flag stick: once the L1 TLB has been
  // on, later writes are followed even if it is turned off again.
  Gpu::McApertures a = gpu_.mc_apertures();
  const bool on = rd(m.l1_tlb_cntl) & 1;
  if (!a.programmed && !on) return;   // still the board firmware's view
  a.programmed = true;
  a.fb_start = (rd(m.fb_base) & 0xFFFFFF) << 24;
  // A hub without a top register spans the whole VRAM from its base.
  a.fb_end = m.fb_top ? ((rd(m.fb_top) & 0xFFFFFF) << 24) | 0xFFFFFF : a.fb_start + gpu_.vram_size() - 1;
  // A start of 1 with an end of 0 is an empty range, so no address can fall inside it.
  if (a.fb_end < a.fb_start) a.fb_end = 0, a.fb_start = 1;   // closed
  a.fb_offset = rd(m.fb_offset) << 24;
  a.agp_base = rd(m.agp_base) << 24;
  a.agp_bot = rd(m.agp_bot) << 24;
  a.agp_top = (rd(m.agp_top) << 24) | 0xFFFFFF;
  // The test comes after the top is filled out, so equal register values leave one 16 MB unit
  // open.
  if (a.agp_top < a.agp_bot) a.agp_top = 0, a.agp_bot = 1;
  a.sys_low = rd(m.sys_low) << 18;
  a.sys_high = (rd(m.sys_high) << 18) | 0x3FFFF;
  // Context 0's enable bit is not enough; with the L1 TLB off the GART stays disabled.
  a.gart_enabled = (rd(m.ctx0_cntl) & 1) && on;
  a.gart_start = (rd(m.ctx0_start_lo) | rd(m.ctx0_start_hi) << 32) << 12;
  a.gart_end = ((rd(m.ctx0_end_lo) | rd(m.ctx0_end_hi) << 32) << 12) | 0xFFF;
  // The mask keeps address bits 12 to 47 and drops the low bits of the base pair, which are not
  // part of the table's address.
  a.gart_table = (rd(m.ctx0_base_lo) | rd(m.ctx0_base_hi) << 32) & 0x0000FFFFFFFFF000ull;
  gpu_.set_mc_apertures(a);
  gpu_.set_strict_tlb(true);
}

void Soc15HubModel::translator_fault(uint64_t addr, bool write) {
  const uint32_t st = 4 * reg(0, map_of(hubs_[0].map).fault_status);
  // Returning here also means that a repeated translator fault sends no vector and does not set
  // the more-faults bit, unlike a second plant_fault().
  if (gpu_.regs().peek(st)) return;   // one latched fault until the driver clears it
  // Mapping error, and the access direction.
  const uint32_t status = (1u << 8) | (write ? 1u << 18 : 0u);
  // A write fault latches 0x40100 and a read fault 0x100.
  plant_fault(0, 27, status, addr);
}

bool Soc15HubModel::plant_fault(uint32_t hub, uint32_t client, uint32_t status, uint64_t addr, bool retry,
                                uint64_t timestamp, uint32_t pasid) {
  if (hub >= hub_count_) return false;
  // The status holds the first fault until the driver clears it; a later
  // one only sets its more-faults bit (bit 0).
  const uint32_t at = 4 * reg(hub, map_of(hubs_[hub].map).fault_status);
  const uint32_t latched = gpu_.regs().peek(at);
  // With 0x100 latched, a second fault of 0x40100 leaves 0x101: its own status is lost, but its
  // vector still goes out below with its own address.
  gpu_.regs().poke(at, latched ? latched | 1u : status);
  // The status is already latched at this point, so without a writer the fault can still be found
  // by polling.
  if (!ih_) return false;
  IhWriter::Vector v;
  v.client = client;
  v.source = 0;
  v.vmid_src = hub ? 1 : 0;   // the VMID's hub: 0 the GFX hub, 1 a multimedia hub
  v.timestamp = timestamp;
  v.pasid = pasid;
  // The page number is split over two words: address 0x123456789000 gives 0x23456789 here and 1 in
  // the next word, or 0x81 for a retry fault.
  v.data[0] = uint32_t(addr >> 12);
  v.data[1] = uint32_t((addr >> 44) & 0xF) | (retry ? 0x80u : 0u);
  return ih_->raise(v);
}

}  // namespace sim
