/*
 * Adds the graphics block's register names to a chip profile and answers two handshakes from
 * register write hooks. The names must be in the profile before a Gpu is constructed, since its
 * constructor builds the register routes from them. That constructor then creates the model, whose
 * hooks finish each request inside the write itself.
 */
#include "sim/gpu/gc_v9_model.h"

#include <deque>
#include <string>
#include <unordered_set>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"

namespace sim {

// Gates both the register names and the Gpu's creation of Gc9Model, so listing a chip here enables
// the two together.
bool has_gc9(uint32_t chip) {
  using namespace orv;
  switch (chip) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20: case CHIP_DADED: case CHIP_VAZEZI:
    case CHIP_VOVUDARU: case CHIP_DERARERIZ:
      return true;
    default:
      return false;
  }
}

void add_gc9_regs(ChipProfile& p) {
  using namespace orv;
  if (!has_gc9(p.chip)) return;
  // Generated names live as long as the program (profiles are built once per chip).
  static std::deque<std::string> names;
  std::unordered_set<uint32_t> taken;
  for (const NamedReg& r : p.regs) taken.insert(r.dword);
  auto add = [&](const char* name, uint32_t dword) {
    // The first name on a dword wins. The Gpu constructor stops with a fatal error when two rows
    // that are not both aliases share one.
    if (!taken.insert(dword).second) return;
    p.regs.push_back({name, dword, RegKind::Plain});
  };
  for (const regs::gc9_named& n : regs::gc9_named_regs) {
    const uint32_t base = p.base(GC_HWIP, 0, n.reg.seg);
    for (uint32_t k = 0; k < n.count; k++) {
      const char* name = n.name;
      if (k) {
        // A deque keeps its strings in place as it grows, so the c_str() pointers stored in the
        // profile stay valid.
        names.push_back(std::string(n.name) + "+" + std::to_string(k));
        name = names.back().c_str();
      }
      add(name, base + n.reg.off + k);
    }
  }
  gfx9_golden_ref t[8];
  uint32_t count = gfx_v9_0_golden_tables(p.chip, 0, t, 4);
  if (p.chip == CHIP_DADED) count += gfx_v9_0_golden_tables(p.chip, ZEDUVE_APU_IS_DADED2, t + count, 4);
  if (p.chip == CHIP_DERARERIZ) {
    // Starts again at the front of t, replacing what the first call put there.
    count = gfx_v9_4_2_golden_tables(0, t, 2);
    count += gfx_v9_4_2_golden_tables(1, t + count, 2);
  }
  // Golden rows come last, so they name only dwords still unnamed.
  for (uint32_t i = 0; i < count; i++)
    for (uint32_t k = 0; k < t[i].count; k++)
      add("GC9_GOLDEN", p.base(GC_HWIP, 0, t[i].rows[k].segment) + t[i].rows[k].reg);
}

Gc9Model::Gc9Model(Gpu& gpu) : gpu_(gpu) {
  using namespace orv;
  const ChipProfile& p = gpu_.profile();
  auto at = [&](regs::gc9_reg r) { return 4 * (p.base(GC_HWIP, 0, r.seg) + r.off); };
  RegisterFile& rf = gpu_.regs();
  const uint32_t safe_mode = at(regs::gc9_RLC_SAFE_MODE);
  rf.on_write(safe_mode, [this, &rf, safe_mode](uint32_t, uint32_t v, uint32_t) {
    if (v & 1) safe_mode_requests_++;
    // Writing 3 reads back as 2, or as 3 while the fault is on.
    rf.poke(safe_mode, faults_.safe_mode_stuck ? v : v & ~1u);
  });
  const uint32_t active = at(regs::gc9_CP_HQD_ACTIVE), dequeue = at(regs::gc9_CP_HQD_DEQUEUE_REQUEST);
  rf.on_write(dequeue, [this, &rf, active, dequeue](uint32_t, uint32_t v, uint32_t) {
    rf.poke(dequeue, v);
    // Either low bit triggers the dequeue; the request word keeps its value and only the active
    // bit clears.
    if ((v & 3) && !faults_.dequeue_stuck) {
      dequeues_++;
      rf.poke(active, rf.peek(active) & ~1u);
    }
  });
}

}  // namespace sim
