/*
 * Turns register writes into timed vblanks and interrupt vectors. The write hooks call schedule,
 * which arms at most one kernel timer per CRTC; the timer runs vblank, which latches a pending
 * flip and raises the enabled vectors, and then schedules again while work remains.
 */
#include "sim/gpu/display/dce12_irq_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/os/kernel.h"

namespace sim {

namespace {
namespace q = orv::regs::dc_irq;
namespace r = orv::regs::dce120_irq;
namespace d12 = orv::regs::dce12;

uint32_t at(uint32_t reg, int crtc) { return 4 * (reg + r::PIPE_STRIDE * uint32_t(crtc)); }
}  // namespace

Dce12IrqModel::Dce12IrqModel(Gpu& gpu, Dce12Model& model) : gpu_(gpu), model_(model) {
  RegisterFile& regs = gpu_.regs();
  for (int c = 0; c < 6; ++c) {
    // The enables change what a vblank has to do; the acknowledges are pulses.
    regs.on_write(at(r::mmGRPH_INTERRUPT_CONTROL, c), [this, c](uint32_t, uint32_t, uint32_t) { schedule(c); });
    regs.on_write(at(r::mmGRPH_INTERRUPT_STATUS, c), [this](uint32_t a, uint32_t v, uint32_t) {
      gpu_.regs().poke(a, v & ~q::PFLIP_INT_ACK);
    });
    regs.on_write(at(r::mmCRTC_VUPDATE_INT_CONTROL, c), [this, c](uint32_t, uint32_t, uint32_t) { schedule(c); });
    regs.on_write(at(r::mmCRTC_VUPDATE_INT_STATUS, c), [this](uint32_t a, uint32_t v, uint32_t) {
      gpu_.regs().poke(a, v & ~q::DCE_VUPDATE_INT_ACK);
    });
    // Enable and acknowledge share this register, so the acknowledge is stripped and the enable is
    // then looked at afresh.
    regs.on_write(at(r::mmCRTC_V_UPDATE_INT_STATUS, c), [this, c](uint32_t a, uint32_t v, uint32_t) {
      gpu_.regs().poke(a, v & ~q::DCE8_VBLANK_INT_ACK);
      schedule(c);
    });
    // Each write of the primary address is a flip the next vblank takes,
    // whether or not the address changed (a mode set may keep its buffer).
    regs.on_write(4 * (d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS + d12::CRTC_OFFSETS[c]),
                  [this, c](uint32_t, uint32_t, uint32_t) {
                    flip_pending_[c] = true;
                    schedule(c);
                  });
  }
}

// A pending timer's callback holds this, so it must not outlive the model.
Dce12IrqModel::~Dce12IrqModel() {
  for (int c = 0; c < 6; ++c)
    if (timer_[c] && gpu_.kernel()) gpu_.kernel()->cancel_timer(timer_[c]);
}

bool Dce12IrqModel::has_work(int crtc) const {
  RegisterFile& regs = gpu_.regs();
  // A pending flip counts as work even with its interrupt disabled, since it still has to be
  // latched.
  return (regs.peek(at(r::mmCRTC_V_UPDATE_INT_STATUS, crtc)) & q::DCE8_VBLANK_INT_EN) ||
         (regs.peek(at(r::mmCRTC_VUPDATE_INT_CONTROL, crtc)) & q::DCE_VUPDATE_INT_EN) ||
         flip_pending_[crtc];
}

void Dce12IrqModel::schedule(int crtc) {
  Kernel* k = gpu_.kernel();
  if (!in_range(crtc) || !k || timer_[crtc] || !has_work(crtc)) return;
  const uint64_t ahead = model_.ns_to_vblank(crtc);
  // Zero means the CRTC is not running; nothing is armed then, and schedule has to be called again
  // once it starts.
  if (!ahead) return;
  timer_[crtc] = k->add_timer(k->now + ahead, [this, crtc] {
    // Cleared first, or the schedule call below would take the timer for pending and return. At
    // the first pixel of the blank ns_to_vblank gives a whole frame, so the same vblank is not
    // taken twice.
    timer_[crtc] = 0;
    vblank(crtc);
    schedule(crtc);
  });
}

bool Dce12IrqModel::raise(uint32_t source) {
  IhWriter::Vector v;
  v.client = kClient;
  v.source = source;
  IhWriter* ih = gpu_.ih_writer();
  const bool ok = ih && ih->raise(v);
  // Counts only the vectors the ring writer accepted.
  vectors_ += ok;
  return ok;
}

void Dce12IrqModel::vblank(int crtc) {
  if (!in_range(crtc)) return;
  ++frames_[crtc];
  RegisterFile& regs = gpu_.regs();
  if (flip_pending_[crtc]) {
    flip_pending_[crtc] = false;
    ++flips_[crtc];
    // CRTC 2, for example, raises flip source 12, VUPDATE source 11 and vblank source 21.
    if (regs.peek(at(r::mmGRPH_INTERRUPT_CONTROL, crtc)) & q::PFLIP_INT_EN) raise(kFlipSource + 2 * uint32_t(crtc));
  }
  if (regs.peek(at(r::mmCRTC_VUPDATE_INT_CONTROL, crtc)) & q::DCE_VUPDATE_INT_EN)
    raise(kVupdateSource + 2 * uint32_t(crtc));
  if (regs.peek(at(r::mmCRTC_V_UPDATE_INT_STATUS, crtc)) & q::DCE8_VBLANK_INT_EN) raise(kVblankSource + uint32_t(crtc));
}

}  // namespace sim
