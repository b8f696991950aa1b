// What the board BIOS's display command tables do on the legacy display
// chips: the GPU's boot firmware behind the BIOS service window latches the
// CRTC timing, enable, blank, lock and gating, the pixel PLLs with their
// spread spectrum and the display-engine clock into the display registers,
// records each DIG encoder, transmitter, external encoder and DAC, answers
// DAC load detection in BIOS scratch 0, powers the eDP panel (whose
// hot-plug pin rises after a delay), and carries AUX transactions to the DP
// sink on each DDC line's AUX channel.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ddc.h"
#include "sim/display/dp_sink.h"
#include "sim/gpu/register_file.h"

namespace sim {

class BiosDisplay {
 public:
  explicit BiosDisplay(RegisterFile& regs) : regs_(regs) {}

  // One table's work.  `ps` holds the parameter bytes as the table pushed
  // them (answers are written into it); `fb` the scratch bytes the table
  // pushed (the AUX table's request at scratch bytes 4-23), `reply` gets
  // the scratch bytes to hand back.  False: the firmware refuses (unknown
  // table, parameters it cannot act on).
  bool run(uint32_t table, std::vector<uint8_t>& ps, const std::vector<uint8_t>& fb, std::vector<uint8_t>* reply);

  // Every table run: its index and parameter bytes as they arrived.
  struct Call {
    uint32_t table;
    std::vector<uint8_t> ps;
    std::vector<uint8_t> fb;   // the scratch bytes pushed with them (the AUX request)
  };
  std::vector<Call> calls;
  // The table indexes of the calls, in order (for sequence checks).
  std::vector<uint32_t> sequence() const;

  // Encoders as the tables left them.
  struct Dig {
    bool set_up = false;
    bool video_on = false;
    int pattern = 0;            // 0 none, 1-4 the training pattern the encoder sends
    uint32_t mode = 0, lanes = 0, link_rate = 0, pixel_clock = 0, panel_mode = 0, bpc_code = 0;
    std::vector<uint8_t> actions;
  };
  Dig dig[7];
  struct Transmitter {
    bool enabled = false;
    bool backlight = false;
    bool initialised = false;
    uint8_t lane_set = 0;
    uint32_t lanes = 0, mode = 0, dig_mask = 0;
    // The symbol clock the enable gave the PHY (10 kHz): a DisplayPort
    // link's symbol rate (the link rate / 10: 27000 for 2.7 Gb/s), a TMDS
    // link's clock (per link).
    uint32_t symbol_clock_10khz = 0;
    uint8_t connector = 0;      // the connector object id the enable named
    int hpd = -1;               // the hot-plug pin the enable named (-1: none)
    std::vector<uint8_t> actions;
  };
  Transmitter uniphy[7];   // by PHY id
  Transmitter lvtma;
  std::vector<uint8_t> external_actions;
  bool dac_enabled[2] = {};
  bool dvo_enabled = false;
  int crtc_source[6] = {-1, -1, -1, -1, -1, -1};   // the encoder code each CRTC was given

  // The firmware-information boards (DCN): their encoder (1.5),
  // transmitter (1.6) and pixel-clock (1.7) tables take other parameter
  // layouts; the pixel clock each CRTC was given (kHz) and the PLL it runs
  // on (-1: none yet).
  bool firmware_tables = false;
  // The display engine's DIG back end the transmitter's enable and disable
  // actions switch (the firmware tables program it on the chip), with the
  // hot-plug pin the enable gives it (-1: none given).
  std::function<void(int dig, bool on, int hpd)> dig_back_end;
  // The pixel clock (kHz) the pixel-clock table gave a CRTC, for the engine
  // whose raster runs at it, with the PLL id the table named (the firmware
  // tables' DP DTO is kPllDpDto, their other ids PLLs).
  static constexpr uint8_t kPllDpDto = 11;
  std::function<void(int crtc, uint32_t khz, uint8_t pll)> crtc_clock;
  // The CRTC the enable-CRTC table starts or stops, and the timing the
  // CRTC-timing table gives a CRTC (the DCE 12 boards).
  std::function<void(int crtc, bool on)> crtc_enable;
  struct CrtcTiming {
    uint32_t h_active = 0, h_blank = 0, v_active = 0, v_blank = 0;
    uint32_t h_sync_offset = 0, h_sync_width = 0, v_sync_offset = 0, v_sync_width = 0;
    uint32_t misc = 0;
  };
  std::function<void(int crtc, const CrtcTiming& t)> crtc_timing;
  uint32_t pixel_clock_khz[6] = {};
  int pixel_pll[6] = {-1, -1, -1, -1, -1, -1};
  // The last set-pixel-clock call's misc byte per CRTC (revision 7 on the
  // firmware-table boards: bit 2, the 4:2:0 mode, runs the CRTC at twice
  // the PHY PLL, which carries the TMDS rate).
  uint8_t pixel_clock_misc[6] = {};

  // The display controllers' register blocks (dword offsets of each CRTC's
  // block on the DCE 6-11 layout; null: none).  Where they are given, the
  // overscan table (40) programs the controller's overscan borders and the
  // scaler table (33) its scaler: expansion scales the viewport (as the
  // surface registers give it) onto the active area less the borders, with
  // four taps each way and the filter's initial phase of a centred
  // sample; centring and disabling bypass it (the borders centre).
  const uint32_t* crtc_blocks = nullptr;
  // The display engine's generation (6, 8 or 10): DCE 6's horizontal
  // scaler phase has a meaning of its own (dce6_horizontal_init).
  int dce_generation = 8;
  static constexpr uint32_t kScalerTaps = 4;

  // Devices whose load DAC load detection finds (ATOM device bits: CRT1
  // 0x1, TV1 0x4, CRT2 0x10, CV 0x100); an external bridge's detection
  // senses CRT1.
  uint32_t loads = 0;

  // The eDP panel behind table 76's power actions.
  bool panel_power = false;
  // The panel's power sequencer (the engine's panel control registers,
  // byte offsets; 0: none).  The power actions switch the panel's supply
  // (digital on with its override: the control's DIGON bits), the
  // backlight actions the sequencer's target state (on: the whole
  // power-up sequence, backlight included); the state register's target
  // read-back reads on once the panel's power-up delays have passed and
  // drops at once when the target goes off (the sequencer leaves its on
  // state at the request, so a power-up right after a power-off is not
  // taken for a panel still on).  A panel the video BIOS left lit starts
  // with its supply on and the sequencer on.
  struct Sequencer {
    uint32_t cntl = 0, state = 0;
    uint32_t target = 0, digon = 0, digon_ovrd = 0;   // control fields
    uint32_t state_on = 0;                            // state register's target read-back
  };
  void attach_sequencer(const Sequencer& s, bool lit_by_bios);
  uint64_t power_up_ns = 10000000;     // target on -> state on (the panel's T1 + T2 and backlight delays)
  // Every switch of the sequencer's target, in order (true: on).
  std::vector<bool> sequencer_targets;
  uint64_t hpd_delay_ns = 20000000;   // 20 ms after power-on
  bool hpd_never_rises = false;
  int panel_hpd = 0;                  // the pin the panel raises
  bool panel_attached = false;        // the board has the panel: its pin follows its power
  bool hpd_high(int pin) const;

  // AUX: the sink on a DDC line's channel (created on first use), the sink
  // type table 79 answers for it, and the channel's faults.
  DpSink& sink(uint32_t line);
  bool has_sink(uint32_t line) const { return line < orv::regs::DDC_LINE_COUNT && sinks_[line] != nullptr; }
  uint8_t sink_type[orv::regs::DDC_LINE_COUNT] = {19, 19, 19, 19, 19, 19};
  enum class AuxFault { None, Timeout, FlagsNotZero, Error };
  AuxFault aux_fault = AuxFault::None;
  uint64_t aux_transactions = 0;

 private:
  void crtc_reg(uint32_t crtc, uint32_t r, uint32_t v);
  void crtc_bits(uint32_t crtc, uint32_t bits, bool on);
  void pixel_clock(const std::vector<uint8_t>& ps);
  void program_scaler(uint32_t crtc, uint8_t mode);
  bool run_firmware(uint32_t table, std::vector<uint8_t>& ps);
  void aux(std::vector<uint8_t>& ps, const std::vector<uint8_t>& fb, std::vector<uint8_t>* reply);
  RegisterFile& regs_;
  std::unique_ptr<DpSink> sinks_[orv::regs::DDC_LINE_COUNT];
  void set_supply(bool on);
  void set_target(bool on);
  uint32_t sequencer_state(uint32_t stored) const;
  uint64_t power_on_at_ = 0;
  Sequencer seq_;
  bool seq_target_ = false;
  uint64_t seq_on_at_ = 0;   // when the read-back turns on (the target on)
};

}  // namespace sim
