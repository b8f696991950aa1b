// The DCE 12 display engine of the GPU model (the Zeda chips), on the
// registers of dce_v12_0_regs.h and the DCE 12 layouts of the link and
// stream encoder headers.
//
// The Display Core's DCE 12 pool programs the timing generator itself and
// asks the board firmware (the firmware-information command tables) for
// the pixel clock, the DIG encoder set-up and the transmitter, so a CRTC's
// path is alive when:
// - its timing generator has a timing (totals and blank window) and its
//   master enable, and the pixel-clock table gave it a clock;
// - its blank request is off;
// - a DIG back end whose front-end select names a front end sourced from
//   the CRTC was set up by the encoder table (HDMI, DVI) or carries a
//   DisplayPort stream (back end in DisplayPort mode with its link trained,
//   the front end's video stream on), and the transmitter of that
//   back end's index (the firmware tables name no DIG on these boards) is
//   enabled, with the sink plugged on its hot-plug pin;
// - the display plane's graphics surface is enabled.
// Then the picture is the surface as the display-plane registers describe
// it, drawn by the DCE renderer (render_dce_surface), whose fields DCE 12
// keeps.  The raster (status position, vertical blank bit, frame counter,
// blank-window read-back) runs on the virtual clock from the moment the
// generator had its timing and clock, and a DMIF buffer request completes
// at once, as on the older generations.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/display/hdmi_sink.h"
#include "sim/gpu/display/dce_dmcu_model.h"
#include "sim/gpu/display/dce_scanout.h"

namespace sim {

class Gpu;

class Dce12Model {
 public:
  explicit Dce12Model(Gpu& gpu);
  Dce12Model(const Dce12Model&) = delete;
  Dce12Model& operator=(const Dce12Model&) = delete;

  static constexpr int kCrtcs = 6, kDigs = 7;

  // The pixel-clock table gave a CRTC its clock (kHz; 0 stops it).
  void set_pixel_clock_khz(int crtc, uint32_t khz);
  // The enable-CRTC table started or stopped a CRTC: its master enable.
  void set_crtc_enabled(int crtc, bool on);
  // The CRTC-timing table programs the generator's totals and blank window
  // (the counters start at the beginning of sync, so active video runs from
  // the blank end to the blank start).
  void set_crtc_timing(int crtc, uint32_t h_active, uint32_t h_blank, uint32_t h_front, uint32_t v_active,
                       uint32_t v_blank, uint32_t v_front);
  // With it, the sync widths and the mode bits (BIOS_CRTC_MISC_*: sync
  // polarities, interlace) the table gave the generator's sync outputs.
  void set_crtc_sync(int crtc, uint32_t h_sync_width, uint32_t v_sync_width, uint32_t misc);
  // The timing the CRTC sends its monitor: totals and active areas of the
  // generator, front porches from its blank start to its total (the
  // counters start at the sync), the table's sync widths and mode bits, the
  // CRTC's pixel clock (all zero while it has no timing).
  WireTiming wire_timing(int crtc) const;

  struct Timing {
    uint32_t h_total = 0, v_total = 0, h_active = 0, v_active = 0;
    uint32_t clock_khz = 0;
  };
  // False while the generator has no timing, enable or clock.
  bool timing(int crtc, Timing* t) const;
  // Empty when the whole path of the CRTC is alive, else why it is dark
  // (*pin: the sink's hot-plug pin; *hub_port: an MST stream's port;
  // *link: what its link carries, ScanoutPicture::link).
  std::string path_state(int crtc, int* pin = nullptr, int* hub_port = nullptr,
                         std::string* link = nullptr) const;
  // The DIG back end that carries the CRTC's stream (-1: none), and the
  // front end feeding it.
  int routed_dig(int crtc, int* fe = nullptr) const;
  // A DisplayPort stream on back end `dig` from front end `fe` is up.
  bool dp_stream_up(int dig, int fe) const;
  // The AVI infoframe front end `fe` sends on HDMI (its AVI info words
  // while the send bit is set; empty for none), and its HDMI encoder's
  // scrambler and clock channel rate.
  std::vector<uint8_t> avi_infoframe(int fe) const;
  HdmiSignal hdmi_encoder(int fe) const;

  ScanoutPicture render(int crtc) const;
  // The input gamma table's entry i (30-bit colour) as the driver loaded it.
  uint32_t lut(int crtc, int i) const { return crtc >= 0 && crtc < kCrtcs ? lut_[crtc].entry(i) : 0; }
  ScanoutPicture first_active() const;
  // The audio sent with the lit stream to the sink on a hot-plug pin (link
  // None when no lit stream goes there).
  AudioSignal audio_signal(int pin) const;

  struct Raster {
    uint32_t line = 0, pixel = 0;
    uint32_t frame = 0;
    bool in_vblank = false;
  };
  Raster raster(int crtc) const;
  // The engine's display microcontroller, which the board firmware loaded
  // and started at power-on: it takes the mailbox commands the Display
  // Core sends (the PSR wait loop of each display-clock change).
  DceDmcuModel& dmcu() { return dmcu_; }
  // Virtual ns from now to the next start of a vertical blank (0: stopped).
  uint64_t ns_to_vblank(int crtc) const;

 private:
  uint32_t reg(uint32_t dword) const;
  uint64_t now() const;
  // The generator started, stopped or changed its timing or clock.
  void refresh(int crtc);
  uint64_t pixels_since_start(int crtc) const;
  uint32_t position_word(int crtc) const;
  uint64_t sync_pixel(int crtc) const;
  bool reset_occurred(int crtc);

  Gpu& gpu_;
  DceDmcuModel dmcu_;
  uint32_t clock_khz_[kCrtcs] = {};
  DceInputLut lut_[kCrtcs];
  uint32_t h_sync_width_[kCrtcs] = {}, v_sync_width_[kCrtcs] = {}, sync_misc_[kCrtcs] = {};
  bool started_[kCrtcs] = {};
  Timing started_timing_[kCrtcs];
  uint64_t start_ns_[kCrtcs] = {};
  uint32_t frames_before_[kCrtcs] = {};
  // The reset trigger of each generator: armed since this time, and
  // whether the reset occurred.
  bool reset_armed_[kCrtcs] = {};
  uint64_t reset_armed_at_[kCrtcs] = {};
  bool reset_occurred_[kCrtcs] = {};
  // The 4:2:0 formatter's phase lock: cleared at this time and not formed
  // again since.
  bool phase_cleared_[kCrtcs] = {};
  uint64_t phase_cleared_ns_[kCrtcs] = {};
};

}  // namespace sim
