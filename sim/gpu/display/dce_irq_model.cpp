/*
 * Turns register writes and virtual time into display interrupts for six CRTCs. The constructor
 * hooks the registers, and a hook either acts at once (acknowledges, cursor, audio endpoints) or
 * calls schedule, which keeps at most one one-shot timer per CRTC. When the timer fires, vblank
 * latches a pending flip, sets the status bits and raises the enabled vectors, then schedule runs
 * again for the next frame. A changed timing moves a pending deadline only through rearm.
 */
#include "sim/gpu/display/dce_irq_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/os/kernel.h"

namespace sim {

namespace d = orv::regs::dce8;

namespace {
constexpr uint32_t kVblankSourceBase = 1;    // CRTC n: source n + 1
constexpr uint32_t kFlipSourceBase = 8;      // CRTC n: source 8 + 2n
constexpr uint32_t kHpdSource = 42;
constexpr uint32_t kCursorEnable = 0x1;
constexpr uint32_t kCursorUpdateLock = 0x10000;
}  // namespace

uint32_t DceIrqModel::at(uint32_t reg, int crtc) const { return 4 * (reg + layout_.crtc_offsets[crtc]); }

// The layout pointer is dereferenced unchecked, so the chip must be one that dce_layout_of knows.
DceIrqModel::DceIrqModel(Gpu& gpu, uint64_t frame_ns)
    : gpu_(gpu), layout_(*dce_layout_of(gpu.profile().chip)), frame_ns_(frame_ns) {
  RegisterFile& r = gpu_.regs();
  for (int c = 0; c < 6; ++c) {
    // A new primary address is taken at the next vblank.
    r.on_write(at(d::mmGRPH_PRIMARY_SURFACE_ADDRESS, c), [this, c](uint32_t, uint32_t, uint32_t) {
      // Only the low address word starts a flip; the high word is read at the vblank, so it may be
      // written any time before that.
      flip_pending_[c] = true;
      schedule(c);
    });
    // What a vblank has to do changes with the interrupt enables and the
    // CRTC's master enable.
    auto again = [this, c](uint32_t, uint32_t, uint32_t) { schedule(c); };
    r.on_write(at(layout_.vblank_enable, c), again);
    // DCE 8 and 10 keep both enables in one register, which needs one hook; DCE 6 has no vline
    // enable (0).
    if (layout_.vline_enable && layout_.vline_enable != layout_.vblank_enable)
      r.on_write(at(layout_.vline_enable, c), again);
    r.on_write(at(d::mmCRTC_CONTROL, c), again);
    r.on_write(at(d::mmGRPH_INTERRUPT_STATUS, c), [this, c](uint32_t off, uint32_t v, uint32_t old) {
      // Starting from the old word makes the status bits read-only to the driver: a write can
      // clear the flip bit and nothing else.
      uint32_t s = old;
      if (v & d::GRPH_PFLIP_INT_CLEAR) s &= ~d::GRPH_PFLIP_INT_OCCURRED;
      gpu_.regs().poke(off, s);
    });
    const uint32_t disp = 4 * layout_.disp_status[c];
    r.on_write(at(layout_.vblank_ack, c), [this, disp](uint32_t, uint32_t v, uint32_t) {
      if (v & d::LB_STATUS_ACK) gpu_.regs().poke(disp, gpu_.regs().peek(disp) & ~d::DISP_INT_VBLANK);
    });
    r.on_write(at(layout_.vline_ack, c), [this, disp](uint32_t, uint32_t v, uint32_t) {
      if (v & d::LB_STATUS_ACK) gpu_.regs().poke(disp, gpu_.regs().peek(disp) & ~d::DISP_INT_VLINE);
    });
    // Cursor registers reach the engine while the update lock is off, and
    // all at once when it is released.
    for (uint32_t reg : {d::mmCUR_CONTROL, d::mmCUR_SURFACE_ADDRESS, d::mmCUR_SIZE, d::mmCUR_SURFACE_ADDRESS_HIGH,
                         d::mmCUR_POSITION, d::mmCUR_HOT_SPOT, d::mmCUR_UPDATE})
      r.on_write(at(reg, c), [this, c](uint32_t, uint32_t, uint32_t) { latch_cursor(c); });
  }
  for (int p = 0; p < layout_.num_audio_pins; ++p) {
    const uint32_t index = 4 * (layout_.endpoint_index + layout_.audio_pin_offsets[p]);
    const uint32_t data = 4 * (layout_.endpoint_data + layout_.audio_pin_offsets[p]);
    // The write-enable bit is stripped so that the stored index is the plain register number that
    // endpoint() looks up.
    r.on_write(index,
               [this, p](uint32_t, uint32_t v, uint32_t) { endpoint_index_[p] = v & ~layout_.index_write_enable; });
    r.on_write(data, [this, p](uint32_t, uint32_t v, uint32_t) {
      endpoints_[p][endpoint_index_[p]] = v;
      ++endpoint_writes_;
    });
    r.on_read(data, [this, p](uint32_t, uint32_t) { return endpoint(p, endpoint_index_[p]); });
  }
}

DceIrqModel::~DceIrqModel() {
  // Pending timer callbacks hold this object's pointer, so none may outlive it.
  for (int c = 0; c < 6; ++c) cancel(c);
}

void DceIrqModel::set_clock(Clock clock) {
  clock_ = clock;
  rearm();
}

void DceIrqModel::rearm() {
  for (int c = 0; c < 6; ++c) {
    // Cancelling comes first because schedule returns early while a timer is pending.
    cancel(c);
    schedule(c);
  }
}

bool DceIrqModel::scanning(int c) const {
  const DceScanout* s = gpu_.dce_scanout();
  return (s && s->timing(c, nullptr)) || (gpu_.regs().peek(at(d::mmCRTC_CONTROL, c)) & d::CRTC_MASTER_EN);
}

bool DceIrqModel::has_work(int c) const {
  const RegisterFile& r = gpu_.regs();
  if (flip_pending_[c]) return true;
  if (r.peek(at(layout_.vblank_enable, c)) & layout_.vblank_bit) return true;
  return layout_.vline_enable && (r.peek(at(layout_.vline_enable, c)) & layout_.vline_bit);
}

void DceIrqModel::cancel(int c) {
  if (timer_[c] && gpu_.kernel()) gpu_.kernel()->cancel_timer(timer_[c]);
  timer_[c] = 0;
}

void DceIrqModel::schedule(int c) {
  Kernel* k = gpu_.kernel();
  if (!k || timer_[c] || clock_ == Clock::Stopped || !scanning(c)) return;
  if (clock_ == Clock::Armed && !has_work(c)) return;
  const DceScanout* s = gpu_.dce_scanout();
  // Zero means the CRTC has no started timing, and the fixed frame length is used. At the exact
  // start of a blank ns_to_vblank gives a whole frame: 2200 x 1125 pixels at 148.5 MHz give
  // 16,666,667 ns.
  const uint64_t ahead = s ? s->ns_to_vblank(c) : 0;
  timer_[c] = k->add_timer(k->now + (ahead ? ahead : frame_ns_), [this, c] {
    // The handle is spent and must be zeroed before schedule, which would otherwise take it for a
    // pending timer. The CRTC may have stopped since the timer was set, hence the second scanning
    // check.
    timer_[c] = 0;
    if (scanning(c)) vblank(c);
    schedule(c);
  });
}

bool DceIrqModel::raise(uint32_t source, uint32_t data) {
  IhWriter::Vector v;
  v.client = 0;
  v.source = source;
  v.data[0] = data;
  IhWriter* ih = gpu_.ih_writer();
  const bool ok = ih && ih->raise(v);
  // Counts only the vectors the ring accepted.
  vectors_ += ok;
  return ok;
}

void DceIrqModel::vblank(int c) {
  if (!in_range(c)) return;
  RegisterFile& r = gpu_.regs();
  ++frames_[c];
  r.poke(at(d::mmCRTC_STATUS_FRAME_COUNT, c), frames_[c]);
  if (flip_pending_[c]) {
    flip_pending_[c] = false;
    scanout_[c] = uint64_t(r.peek(at(d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH, c))) << 32 |
                  r.peek(at(d::mmGRPH_PRIMARY_SURFACE_ADDRESS, c));
    latched_at_[c] = gpu_.kernel() ? gpu_.kernel()->now : 0;
    ++flips_[c];
    const uint32_t st = at(d::mmGRPH_INTERRUPT_STATUS, c);
    // The status bit is set even with the interrupt masked, so a polling driver sees the flip too;
    // the mask gates only the vector. CRTC 2 raises source 8 + 2 * 2 = 12.
    r.poke(st, r.peek(st) | d::GRPH_PFLIP_INT_OCCURRED);
    if (r.peek(at(d::mmGRPH_INTERRUPT_CONTROL, c)) & d::GRPH_PFLIP_INT_MASK) raise(kFlipSourceBase + 2 * c, 0);
  }
  const uint32_t disp = 4 * layout_.disp_status[c];
  r.poke(disp, r.peek(disp) | d::DISP_INT_VBLANK | d::DISP_INT_VLINE);
  if (r.peek(at(layout_.vblank_enable, c)) & layout_.vblank_bit) raise(kVblankSourceBase + c, 0);
  // Vline shares the vblank's source and differs in its data: CRTC 2 raises source 3 with data 0
  // for vblank and 1 for vline.
  if (layout_.vline_enable && (r.peek(at(layout_.vline_enable, c)) & layout_.vline_bit))
    raise(kVblankSourceBase + c, 1);
}

void DceIrqModel::set_hpd(int pin, bool plugged) {
  // Must be read before the change: a vector is raised only if the pin's count moved.
  const uint32_t before = gpu_.hpd_interrupts(pin);
  gpu_.set_hpd(pin, plugged);
  if (gpu_.hpd_interrupts(pin) != before) raise(kHpdSource, uint32_t(pin));
}

void DceIrqModel::latch_cursor(int c) {
  RegisterFile& r = gpu_.regs();
  // CUR_UPDATE is hooked as well, so the write that drops the lock comes back here and takes all
  // the held values together.
  if (r.peek(at(d::mmCUR_UPDATE, c)) & kCursorUpdateLock) return;
  Cursor& k = cursor_[c];
  k.enabled = r.peek(at(d::mmCUR_CONTROL, c)) & kCursorEnable;
  k.address = uint64_t(r.peek(at(d::mmCUR_SURFACE_ADDRESS_HIGH, c))) << 32 | r.peek(at(d::mmCUR_SURFACE_ADDRESS, c));
  const uint32_t size = r.peek(at(d::mmCUR_SIZE, c));
  // The fields hold the size less one: 0x003F003F is a 64 x 64 cursor, and 7 bits reach 128.
  k.width = (size >> 16 & 0x7F) + 1;
  k.height = (size & 0x7F) + 1;
  const uint32_t pos = r.peek(at(d::mmCUR_POSITION, c));
  k.x = pos >> 16 & 0x3FFF;
  k.y = pos & 0x3FFF;
  const uint32_t hot = r.peek(at(d::mmCUR_HOT_SPOT, c));
  k.x_origin = hot >> 16 & 0x7F;
  k.y_origin = hot & 0x7F;
}

uint32_t DceIrqModel::endpoint(int pin, uint32_t reg) const {
  if (pin < 0 || pin >= layout_.num_audio_pins) return 0;
  // Uses find so that reading an unwritten register gives 0 without adding an entry.
  auto it = endpoints_[pin].find(reg);
  return it == endpoints_[pin].end() ? 0 : it->second;
}

// Does not count towards endpoint_writes_, which tracks writes through the data register; an
// out-of-range pin is ignored.
void DceIrqModel::set_endpoint(int pin, uint32_t reg, uint32_t value) {
  if (pin >= 0 && pin < layout_.num_audio_pins) endpoints_[pin][reg] = value;
}

}  // namespace sim
