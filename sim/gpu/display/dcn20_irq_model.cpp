/*
 * Turns register writes and timing changes of the display model into vertical blank timers, and
 * each timer into interrupt vectors. Register hooks and the model's change callback lead to
 * schedule(), which arms at most one kernel timer per OTG when that OTG has work. The timer runs
 * vblank(), which compares each HUBP's pending flip with the state last noted in flip_seen_ and
 * raises the enabled vectors, then schedules again. Since schedule() also does the noting, it has
 * to run after a flip is requested and before the blank that latches it.
 */
#include "sim/gpu/display/dcn20_irq_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/os/kernel.h"

namespace sim {

namespace {
namespace q = orv::regs::dc_irq;
}  // namespace

Dcn20IrqModel::Regs Dcn20IrqModel::dcn10_regs() {
  namespace r = orv::regs::dcn10_irq;
  return {r::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT, r::HUBP_STRIDE, r::mmOTG0_OTG_GLOBAL_SYNC_STATUS, r::OTG_STRIDE};
}
Dcn20IrqModel::Regs Dcn20IrqModel::dcn20_regs() {
  namespace r = orv::regs::dcn20_irq;
  return {r::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT, r::HUBP_STRIDE, r::mmOTG0_OTG_GLOBAL_SYNC_STATUS, r::OTG_STRIDE};
}
Dcn20IrqModel::Regs Dcn20IrqModel::dcn21_regs() {
  namespace r = orv::regs::dcn21_irq;
  return {r::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT, r::HUBP_STRIDE, r::mmOTG0_OTG_GLOBAL_SYNC_STATUS, r::OTG_STRIDE};
}

Dcn20IrqModel::Dcn20IrqModel(Gpu& gpu, Dcn20Model& model, Regs layout) : gpu_(gpu), model_(model), regs_(layout) {
  RegisterFile& regs = gpu_.regs();
  for (int i = 0; i < 6; ++i) {
    // Enables change what a vblank has to do; acknowledges are pulses.
    regs.on_write(flip_reg(i), [this, i](uint32_t at, uint32_t v, uint32_t) {
      // The acknowledge bit is dropped from the stored value, so a later read-modify-write does
      // not acknowledge again.
      gpu_.regs().poke(at, v & ~q::PFLIP_INT_ACK);
      schedule(model_.hubp_otg(i));
    });
    regs.on_write(sync_reg(i), [this, i](uint32_t at, uint32_t v, uint32_t) {
      gpu_.regs().poke(at, v & ~(q::DCN_VBLANK_INT_ACK | q::DCN_VUPDATE_INT_ACK));
      schedule(i);
    });
  }
  model_.on_change([this](int otg) { schedule(otg); });
}

Dcn20IrqModel::~Dcn20IrqModel() {
  // The model's callback and the timers capture this object, so both are withdrawn before it goes
  // away.
  model_.on_change(nullptr);
  for (int o = 0; o < 6; ++o) cancel(o);
}

void Dcn20IrqModel::stop() {
  stopped_ = true;
  for (int o = 0; o < 6; ++o) cancel(o);
}

void Dcn20IrqModel::arm() {
  stopped_ = false;
  for (int o = 0; o < 6; ++o) schedule(o);
}

bool Dcn20IrqModel::has_work(int otg) {
  // Besides answering, this records pending flips in flip_seen_, so the call has a side effect
  // that vblank() depends on.
  bool work = gpu_.regs().peek(sync_reg(otg)) & (q::DCN_VBLANK_INT_EN | q::DCN_VUPDATE_INT_EN);
  // Every pending flip is noted, so that its latch at a vblank is seen.
  for (int h = 0; h < 6; ++h)
    if (model_.hubp_otg(h) == otg && model_.flip_pending(h)) flip_seen_[h] = work = true;
  return work;
}

void Dcn20IrqModel::cancel(int otg) {
  if (timer_[otg] && gpu_.kernel()) gpu_.kernel()->cancel_timer(timer_[otg]);
  timer_[otg] = 0;
}

void Dcn20IrqModel::schedule(int otg) {
  Kernel* k = gpu_.kernel();
  // has_work() is tested ahead of the kernel, timer and stop checks so that a new flip is noted
  // even when a timer is already armed or the clock is stopped.
  if (!in_range(otg) || !has_work(otg) || !k || timer_[otg] || stopped_) return;
  const uint64_t ahead = model_.ns_to_vblank(otg);
  // Zero means that no vertical blank is coming, for instance because the OTG is stopped; a later
  // change calls schedule() again.
  if (!ahead) return;
  timer_[otg] = k->add_timer(k->now + ahead, [this, otg] {
    // The handle is cleared first, as schedule() below refuses to arm while it is set.
    timer_[otg] = 0;
    vblank(otg);
    schedule(otg);
  });
}

bool Dcn20IrqModel::raise(uint32_t source) {
  IhWriter::Vector v;
  v.client = kClient;
  v.source = source;
  IhWriter* ih = gpu_.ih_writer();
  const bool ok = ih && ih->raise(v);
  // Vectors that could not be raised are not counted.
  vectors_ += ok;
  return ok;
}

void Dcn20IrqModel::vblank(int otg) {
  if (!in_range(otg)) return;
  ++frames_[otg];
  RegisterFile& regs = gpu_.regs();
  for (int h = 0; h < 6; ++h) {
    if (model_.hubp_otg(h) != otg) continue;
    const bool pending = model_.flip_pending(h);
    // A flip noted as pending that is no longer pending has been latched. It is counted even when
    // its interrupt is disabled.
    if (flip_seen_[h] && !pending) {
      ++flips_[h];
      if (regs.peek(flip_reg(h)) & q::PFLIP_INT_EN) raise(kFlipSource + uint32_t(h));
    }
    flip_seen_[h] = pending;
  }
  const uint32_t sync = regs.peek(sync_reg(otg));
  if (sync & q::DCN_VBLANK_INT_EN) raise(kVblankSource + uint32_t(otg));
  if (sync & q::DCN_VUPDATE_INT_EN) raise(kVupdateSource + uint32_t(otg));
}

}  // namespace sim
