// The legacy display's events for the interrupt path.  Each scanning CRTC
// (its board-BIOS timing and pixel clock run, or its master enable is set)
// has a vblank at the start of each of its vertical blanks (every frame of
// the model's frame clock when it has no timing).  A vblank latches a newly
// written primary surface address (the flip) and raises the vblank, vline
// and flip-done vectors through the GPU's interrupt ring while their
// enables are set.  Hot-plug vectors (data = pin) follow a monitor change
// that latches a pin's interrupt.  The cursor registers are taken as the
// engine takes them (the update lock holds them back), and the audio
// endpoints behind each pin's index/data pair are recorded.
//
// The GPU makes one of these for every chip with a legacy display.  Its
// clock is armed by default: a CRTC's vblanks are timed while a vblank has
// something to do there (an address to latch, a vblank or vline interrupt
// enabled), so an idle display adds no events to virtual time.  A test may
// run the clock on every frame (start) or stop it.
#pragma once

#include "sim/gpu/display/dce_layout.h"

#include <stdint.h>

#include <map>

namespace sim {

class Gpu;

class DceIrqModel {
 public:
  static constexpr uint64_t kFrameNs = 16'666'667;   // 60 Hz

  explicit DceIrqModel(Gpu& gpu, uint64_t frame_ns = kFrameNs);
  ~DceIrqModel();
  DceIrqModel(const DceIrqModel&) = delete;
  DceIrqModel& operator=(const DceIrqModel&) = delete;

  // The clock on the machine's virtual time (the GPU must be attached to a
  // machine): start times every frame of every scanning CRTC, stop times
  // none, arm goes back to timing the frames that have something to do.
  enum class Clock { Armed, Running, Stopped };
  void start() { set_clock(Clock::Running); }
  void stop() { set_clock(Clock::Stopped); }
  void arm() { set_clock(Clock::Armed); }
  Clock clock() const { return clock_; }
  // Re-reads what the CRTCs do (a register or a board-BIOS table changed
  // them) and times their next vblanks.
  void rearm();
  // One vblank of a CRTC now, as the frame clock gives it.
  void vblank(int crtc);

  // A monitor plugged into or pulled from a pin: the GPU's pin model
  // decides whether the change latches; a latched, enabled pin raises one
  // vector (source 42, data = pin).
  void set_hpd(int pin, bool plugged);

  uint32_t frames(int crtc) const { return in_range(crtc) ? frames_[crtc] : 0; }
  uint32_t flips(int crtc) const { return in_range(crtc) ? flips_[crtc] : 0; }
  uint64_t vectors() const { return vectors_; }
  // The surface address the engine scans out (latched at a vblank).
  uint64_t scanout_address(int crtc) const { return in_range(crtc) ? scanout_[crtc] : 0; }
  // When the address was latched, in virtual ns.
  uint64_t latched_at(int crtc) const { return in_range(crtc) ? latched_at_[crtc] : 0; }

  // The cursor as the engine reads it.
  struct Cursor {
    bool enabled = false;
    uint64_t address = 0;
    uint32_t width = 0, height = 0;   // pixels
    uint32_t x = 0, y = 0;            // screen position
    uint32_t x_origin = 0, y_origin = 0;   // first pixel read inside the image
  };
  Cursor cursor(int crtc) const { return in_range(crtc) ? cursor_[crtc] : Cursor{}; }

  // Audio endpoint registers of a pin, as last written (or poked).
  uint32_t endpoint(int pin, uint32_t reg) const;
  void set_endpoint(int pin, uint32_t reg, uint32_t value);
  uint64_t endpoint_writes() const { return endpoint_writes_; }
  int audio_pins() const { return layout_.num_audio_pins; }

 private:
  // The byte address of a per-CRTC register of CRTC `crtc`.
  uint32_t at(uint32_t reg, int crtc) const;
  static bool in_range(int crtc) { return crtc >= 0 && crtc < 6; }
  void set_clock(Clock c);
  bool scanning(int crtc) const;
  bool has_work(int crtc) const;
  void schedule(int crtc);
  void cancel(int crtc);
  void latch_cursor(int crtc);
  bool raise(uint32_t source, uint32_t data);

  Gpu& gpu_;
  const DceLayout& layout_;   // the chip's generation
  uint64_t frame_ns_;
  Clock clock_ = Clock::Armed;
  uint64_t timer_[6] = {};
  uint32_t frames_[6] = {};
  uint32_t flips_[6] = {};
  bool flip_pending_[6] = {};
  uint64_t scanout_[6] = {};
  uint64_t latched_at_[6] = {};
  Cursor cursor_[6];
  uint64_t vectors_ = 0;
  uint32_t endpoint_index_[8] = {};
  std::map<uint32_t, uint32_t> endpoints_[8];
  uint64_t endpoint_writes_ = 0;
};

}  // namespace sim
