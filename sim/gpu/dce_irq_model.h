// The DCE 8 display's events for the interrupt path: a vblank per enabled
// CRTC every frame of virtual time, which latches a newly written primary
// surface address (the flip) and raises the vblank, vline and flip-done
// vectors through the legacy interrupt ring while their enables are set;
// hot-plug vectors (data = pin) when a monitor change latches a pin's
// interrupt; the cursor registers as the engine takes them (the update lock
// holds them back); and the audio endpoints behind each pin's index/data
// pair, recorded.
#pragma once

#include <stdint.h>

#include <map>

namespace sim {

class Gpu;
class IhWriter;

class DceIrqModel {
 public:
  static constexpr uint64_t kFrameNs = 16'666'667;   // 60 Hz

  DceIrqModel(Gpu& gpu, IhWriter& ih, uint64_t frame_ns = kFrameNs);
  ~DceIrqModel();
  DceIrqModel(const DceIrqModel&) = delete;
  DceIrqModel& operator=(const DceIrqModel&) = delete;

  // Starts the frame clock on the machine's virtual time (the GPU must be
  // attached to a machine); stop ends it.
  void start();
  void stop();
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

  // The interrupt registers of the GPU's display generation (DCE 6 on SI,
  // DCE 8 otherwise): enables (dword, bit; vline 0 when there is none),
  // acknowledges, and the endpoint index's write-enable bit.
  struct Regs {
    uint32_t vblank_enable, vblank_bit, vline_enable, vline_bit;
    uint32_t vblank_ack, vline_ack;
    uint32_t index_write_enable;
  };

 private:
  static bool in_range(int crtc) { return crtc >= 0 && crtc < 6; }
  void frame();
  void schedule();
  void latch_cursor(int crtc);
  bool raise(uint32_t source, uint32_t data);

  Gpu& gpu_;
  IhWriter& ih_;
  uint64_t frame_ns_;
  uint64_t timer_ = 0;
  bool running_ = false;
  uint32_t frames_[6] = {};
  uint32_t flips_[6] = {};
  bool flip_pending_[6] = {};
  uint64_t scanout_[6] = {};
  uint64_t latched_at_[6] = {};
  Cursor cursor_[6];
  uint64_t vectors_ = 0;
  uint32_t endpoint_index_[7] = {};
  std::map<uint32_t, uint32_t> endpoints_[7];
  uint64_t endpoint_writes_ = 0;
  Regs regs_;
};

}  // namespace sim
