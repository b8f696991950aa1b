// The DCN 2.0 display hub and timing side of the GPU model: HUBP, OTG/OPTC,
// HUBBUB with its VMID contexts and the DCCG, on the registers of
// zeduve_regs_dcn20_hub.h.
//
// It latches what the driver programs (timing, surface address, pitch,
// format, viewport, enables, routing) and answers the status registers
// from the programmed fields:
// - an OTG runs while its OTG and input clocks are on and its master
//   enable is set; its raster (status position, vertical blank and active
//   bits, frame counter, nominal line, stereo eye) then moves with virtual
//   time at the OTG's pixel clock: the DCCG's DP DTO (the DP reference x
//   phase / modulo) while the OTG's pixel-rate control enables it and the
//   engine's DTOs are modelled, else the PLL clock the video BIOS's
//   pixel-clock table gave it (148.5 MHz before any), times the pixels per
//   cycle of its horizontal timing divider; a clock change keeps the
//   raster's place;
// - clock-on bits follow their enables, the busy bit is set while the OTG
//   runs, the update-lock status follows the lock, the current blank state
//   follows blank data enable, the current master-enable state the OTG;
// - a HUBP's flip stays pending until the next vertical blank start of the
//   OTG it is tied to (immediate flips at once; none while that OTG's
//   update lock is held), then the in-use address is the programmed one;
//   a blanked pipe has no outstanding requests;
// - the hub arbiter's test debug data reports "p-state change allowed"
//   (bit 30) unless a test holds it back; a VMID context's base-low write
//   completes at once (bit 0 reads 1) unless a test holds it back;
// - underflow status bits are set by a test and cleared by the clear bits;
// - the digital encoders (zeduve_regs_dcn20_enc.h): a DP stream's status
//   follows its enable, the generic-packet lock, packet and MST update
//   pending bits read clear (the hardware takes the update at once) unless
//   a test holds a DIG busy, the conflict-clear bit is a pulse, FEC is
//   active while it is enabled and ready, and the USB-C alternate-mode bits
//   are what the test board sets.  What the encoders program for scanout
//   is latched in DigState;
// - an OTG whose force-count mode is set is reset at the next vertical sync
//   of the OTG its trigger A selects: its frame restarts in step with that
//   OTG and the occurred bit reads 1 until cleared;
// - an MPCC's status (zeduve_regs_dcn20_dpp.h) follows its top select: no
//   DPP selected reads idle and disabled, a DPP selected busy;
// - a HUBP's dynamic metadata, once updated, is sent in the next vertical
//   blank of its OTG: the done bit reads 1 from then until the next update;
// - a DPP's input gamma LUT configuration status reads 10 (the degamma
//   curve is in RAM B) while its degamma LUT mode selects RAM B.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/display/sink_audio.h"

namespace sim {

class RegisterFile;
class Gpu;

class Dcn20Model {
 public:
  // The model on a register file whose byte offset is 4 x the dword
  // number; `seg2` is the display engine's segment 2 base.
  Dcn20Model(RegisterFile& regs, uint32_t seg2);
  ~Dcn20Model();
  Dcn20Model(const Dcn20Model&) = delete;
  Dcn20Model& operator=(const Dcn20Model&) = delete;
  // One model per GPU, on its register aperture (created on first use and
  // owned by the GPU).
  static Dcn20Model& attach(Gpu& gpu);

  // The clock the OTG runs at when its DP DTO does not clock it.
  void set_pixel_clock_khz(int otg, uint32_t khz);
  // The video BIOS's pixel-clock table for the OTG: the clock, and whether
  // it programmed a PLL (which it then routes to the OTG, clearing the
  // OTG's DP DTO enable) or the DP DTO.
  void bios_pixel_clock(int otg, uint32_t khz, bool pll);
  // The DP reference clock the DCCG's DP DTOs divide (0: the chip's DTOs
  // are not modelled).  While OTG k's DTO is enabled in its pixel-rate
  // control, the OTG runs at reference x phase / modulo.
  void set_dp_ref_khz(uint32_t khz) { dp_ref_khz_ = khz; }

  // For the display interrupts: virtual ns from now to the next vertical
  // blank start of a running OTG (0: it does not run or has no timing),
  // the OTG a HUBP is tied to, and whether a HUBP's flip is still pending
  // (a due flip is latched first).  The hook hears of every change that can
  // give an OTG's next vertical blank something to do: a surface address
  // written, an OTG started or stopped, an update lock released.
  uint64_t ns_to_vblank(int otg) const;
  // The OTG's frame counter (frames started since it first ran).
  uint64_t frame_count(int otg) const { return otg >= 0 && otg < 6 ? raster(otg).frame : 0; }
  int hubp_otg(int hubp) const;
  bool flip_pending(int hubp);
  void on_change(std::function<void(int otg)> hook) { changed_ = std::move(hook); }

  // Why the OTG's selected clock cannot run (empty when it can): a DP DTO
  // divides the DP reference, so while the pixel-rate control enables it
  // with a phase above its modulo it gives no clock of that rate.
  std::string clock_problem(int otg) const;

  struct OtgState {
    bool running = false;
    uint32_t h_total = 0, v_total = 0;            // pixels and lines (register + 1)
    uint32_t h_blank_start = 0, h_blank_end = 0;
    uint32_t v_blank_start = 0, v_blank_end = 0;
    uint32_t h_active = 0, v_active = 0;          // blank start - blank end
    bool blanked = false;
    uint32_t pixel_clock_khz = 0;
  };
  OtgState otg(int inst) const;

  struct HubpState {
    uint64_t requested_address = 0;   // primary surface, as last programmed
    uint64_t in_use_address = 0;      // what the pipe scans out now
    bool flip_pending = false;
    uint32_t pitch = 0;               // pixels (register + 1)
    uint32_t pixel_format = 0;        // the surface-config code
    uint32_t viewport_width = 0, viewport_height = 0;
    uint32_t viewport_x = 0, viewport_y = 0;
    uint32_t swizzle = 0;
    bool blanked = false;
    bool clock_on = false;
    int otg = 0;                       // VTG select
  };
  HubpState hubp(int inst);

  // What the encoders of DIG k programmed.
  struct DigState {
    int fe_source_otg = 0;            // the timing generator the front end takes
    bool dp_stream_enabled = false;
    uint32_t dp_pixel_encoding = 0;   // the DP pixel-format codes
    uint32_t dp_component_depth = 0;
    uint32_t dp_vid_m = 0, dp_vid_n = 0, dp_vid_n_multiply = 0;
    uint64_t dp_video_started_ns = 0;  // when the video stream enable last went on
    bool tmds_ycbcr422 = false;
    bool hdmi_scrambling = false, hdmi_clock_rate_quarter = false;
    uint32_t hdmi_deep_color_depth = 0;
    bool hdmi_deep_color = false;
    bool be_enabled = false;          // DIG back end (set by the PHY's BIOS enable)
    uint32_t be_mode = 0;             // DIG mode code
    uint32_t fe_select = 0;           // front-end bit set of the back end
    uint32_t lane_count = 0;          // DP lanes (configuration + 1)
    uint32_t training_pattern = 0;
    bool training_complete = false;
    bool fec_enabled = false;
    uint32_t dp_dsc_mode = 0;         // the stream's DSC mode (0: sent uncompressed)
    uint32_t dp_dsc_slice_width = 0;
  };
  DigState dig(int inst) const;
  // The AVI infoframe the HDMI encoder of DIG k sends (packet 0 of its
  // generic packet memory, sent while its send bit is set): the three
  // header bytes, then the checksum and the 27 data bytes; empty when none
  // is sent.
  std::vector<uint8_t> hdmi_avi_infoframe(int inst) const;
  // The audio the stream encoder of DIG k sends on a link: the DIG's HDMI
  // and secondary-stream registers, and its audio formatter (the DIG's own
  // before DCN 3, the separate AFMT block of the same instance from DCN 3).
  AudioSignal audio_signal(int inst, AudioSignal::Link link, uint32_t tmds_khz) const;
  // The picture parameter set the DP encoder of DIG k sends in its PPS
  // secondary data packet (the 128 payload bytes of packets 7 to 10 of its
  // generic packet memory, or of the video packet generator's slots 11 to
  // 14 on DCN 3), while that packet is enabled and marked as the PPS;
  // empty when none is sent.
  std::vector<uint8_t> dp_pps_packet(int inst) const;
  // The DCN 3 engines keep the packets in each stream's video packet
  // generator in place of the DIG's memory: a data index (in dwords) and a
  // data port that advances it.
  void install_vpg();

  // Test switches.
  // A held DIG keeps its stream status, packet lock and update-pending bits busy.
  void hold_dig_busy(int dig, bool hold);
  // The USB-C PHY of DIG k: in alternate mode or not, with four DP lanes or two.
  void set_usbc(int dig, bool alt_mode, bool four_lanes);
  // The DIG back end switched on by the PHY's enable command, which also
  // selects its hot-plug pin when given one (hpd 0-5).
  void set_dig_be_enabled(int dig, bool on, int hpd = -1);
  void set_otg_underflow(int otg, bool on);
  void set_hubp_underflow(int hubp, uint32_t status);
  // A power-gated pipe's control register reads 0.
  void set_hubp_power_gated(int hubp, bool gated);
  void hold_pstate_allow(bool hold) { hold_pstate_ = hold; }
  // The p-state flag reads clear for the next n reads of the debug data.
  void delay_pstate_allow(int reads) { pstate_delay_reads_ = reads; }
  void hold_vmid_update(bool hold) { hold_vmid_ = hold; }

 private:
  struct Raster {
    uint32_t line = 0, pixel = 0;
    uint64_t frame = 0;
    bool vblank = false;
  };
  uint32_t otg_byte(int inst, uint32_t rel) const;
  uint32_t hubp_byte(int inst, uint32_t rel) const;
  uint32_t peek_otg(int inst, uint32_t rel) const;
  bool otg_running(int inst) const;
  Raster raster(int inst) const;
  // Position in pixels since the OTG started (0 when stopped), at a
  // virtual time, and the virtual time at which it reaches p.
  uint64_t pixels(int inst) const;
  uint64_t pixels_at(int inst, uint64_t t) const;
  uint64_t ns_at_pixel(int inst, uint64_t p) const;
  // The clock the OTG's registers select (kHz), the pixels it carries per
  // second (the clock times the pixels per cycle of its horizontal timing
  // divider), and the raster moved onto that rate when it changed.
  uint32_t pixel_clock_khz(int inst) const;
  uint32_t pixel_rate_khz(int inst) const;
  void retime(int inst);
  void otg_control_written(int inst);
  void lock_written(int inst, uint32_t value, uint32_t old);
  void force_count_written(int inst, uint32_t value);
  bool reset_occurred(int inst);
  void latch_flip(int inst);
  void install_otg(int inst);
  void install_hubp(int inst);
  void install_hub();
  void install_dig(int inst);
  void install_mpcc(int inst);
  void install_dpp(int inst);
  // Whether OTG o passed a vertical blank start since it was at the pixel.
  bool vblank_since(int o, uint64_t since_pixels) const;
  void dmdata_updated(int hubp);
  uint32_t dig_byte(int inst, uint32_t rel) const;

  RegisterFile& regs_;
  uint32_t seg2_;
  uint32_t clock_khz_[6];
  uint32_t dp_ref_khz_ = 0;
  bool started_[6] = {};
  // The raster runs at run_khz_ from start_ns_ on, base_pixels_ then.
  uint32_t run_khz_[6];
  uint64_t start_ns_[6] = {};
  uint64_t base_pixels_[6] = {};
  uint64_t frames_before_[6] = {};
  bool otg_underflow_[6] = {};
  // The reset trigger of each OTG: armed since this time, and whether the
  // reset occurred.
  bool reset_armed_[6] = {};
  uint64_t reset_armed_at_[6] = {};
  bool reset_occurred_[6] = {};
  // Per HUBP: flip pending since this time (virtual ns) and the raster
  // position of its OTG then.
  bool pending_[6] = {};
  uint64_t pending_pixels_[6] = {};
  uint32_t hubp_underflow_[6] = {};
  // Per HUBP: dynamic metadata updated and not yet sent (and the raster
  // position of its OTG then), or sent.
  bool dmdata_pending_[6] = {};
  uint64_t dmdata_pixels_[6] = {};
  bool dmdata_done_[6] = {};
  bool hubp_gated_[6] = {};
  bool hold_pstate_ = false;
  int pstate_delay_reads_ = 0;
  bool hold_vmid_ = false;
  bool dig_busy_[6] = {};
  uint64_t dp_video_started_ns_[6] = {};
  // The generic packet memory of each DIG: 16 slots of a header dword and
  // eight payload dwords, written through the index the packet control
  // register selects.
  uint32_t generic_[6][16][9] = {};
  bool vpg_ = false;
  uint32_t vpg_data_[6][256] = {};
  std::function<void(int otg)> changed_;
  void changed(int otg) {
    if (changed_) changed_(otg);
  }
};

}  // namespace sim
