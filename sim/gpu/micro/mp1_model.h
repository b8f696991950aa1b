// The MP1 power-management microcontroller: its mailbox (message, argument
// and response registers of MP1 segment 0), answered by the firmware's own
// message numbers (a numbering: each number names one of the generic
// operations of the shared message list), with the state the firmware keeps: versions, the
// enabled-feature bitmap, DPM level tables, the PPT limit and the table
// addresses.  Tables travel through the GPU's one address resolver.  The
// firmware starts by a direct upload through the PCIe indirect space, or
// once the security-processor model's catalogue holds an SMC image with a
// valid fixture tag; until then messages get no answer.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_types.h"

namespace sim {

class Gpu;

struct Mp1Message {
  uint32_t generic;    // generic message number; ~0u: the chip number is unknown
  std::string name;    // its printable name
  uint32_t chip_msg;   // the number written to the message register
  uint32_t arg;
  uint32_t reply;      // the argument register after the answer
  uint32_t response;   // the response code it ended with
};

// One write to a mailbox register, in order (reads are only counted).
struct Mp1Access {
  uint32_t reg;   // orv::regs::mmMP1_SMN_C2PMSG_66, _82 or _90
  uint32_t value;
};

// A firmware's numbering: which operation each message number asks for,
// and the firmware's number of each table.
struct Mp1Numbering {
  std::vector<std::pair<uint32_t, uint32_t>> messages;   // {firmware message number, generic message}
  std::vector<std::pair<uint32_t, uint32_t>> tables;     // {generic table, firmware table number}
};
// The numbering of the Ziza10 firmware (Ziza 10, 14 and 12).
const Mp1Numbering& mp1_ziza10_numbering();
// The numberings of the SMU 9 firmwares of Zeda10 and Zeda12 (their feature
// messages answer as the generic low-half ones; Zeda10's single 32-bit mask
// is the low half).
const Mp1Numbering& mp1_zeda10_numbering();
const Mp1Numbering& mp1_zeda12_numbering();
// The numbering of Daded's SMU10 firmware.
const Mp1Numbering& mp1_daded_numbering();
// The numberings of the Vovudaru and Derareriz firmwares.
const Mp1Numbering& mp1_vovudaru_numbering();
const Mp1Numbering& mp1_derareriz_numbering();
// The numbering of the Roroze Zaruzor firmware (Roroze Zaruzor, Dara
// Zudivevo, Redizav Uzuvivez, Doriv Urov).
const Mp1Numbering& mp1_roroze_numbering();
// The numberings of the APU firmwares (Vazezi, Ver Ozud, Dive Daredadiz,
// Vezudo Duro), and the one of a chip type (null for a chip without an APU
// script).
const Mp1Numbering& mp1_vazezi_numbering();
const Mp1Numbering& mp1_ver_ozud_numbering();
const Mp1Numbering& mp1_dive_daredadiz_numbering();
const Mp1Numbering& mp1_vezudo_duro_numbering();
const Mp1Numbering* mp1_apu_numbering(uint32_t chip);
// The numbering a test harness's own chip maps give (206 message entries,
// 14 table entries; a null table map keeps the generic table numbers).
Mp1Numbering mp1_numbering_of(const orv::smu_msg_mapping* message_map, const orv::smu_index_mapping* table_map);

class Mp1Model;

// A firmware's own behaviour beyond the shared operations: it sees every
// message first (its chip number and, when the numbering names one, the
// generic operation) and may answer it; what it leaves goes to the model's
// generic answers.  It names the chip numbers the numbering does not.
class Mp1Firmware {
 public:
  virtual ~Mp1Firmware() = default;
  // True when it answered: *reply is the argument register afterwards,
  // *response the response code.
  virtual bool answer(Mp1Model& mp1, uint32_t chip_msg, uint32_t generic, uint32_t arg, uint32_t* reply,
                      uint32_t* response) = 0;
  // The printable name of a chip message number, or null.
  virtual const char* name(uint32_t chip_msg) const = 0;
  // The fields a firmware keeps current in the metrics table it sends
  // (after the load the table follows by `live_metrics`).
  virtual void fill_metrics(Mp1Model&, std::vector<uint8_t>*) const {}
};

class Mp1Model {
 public:
  enum class Fault { None, NoAnswer, Respond, Late };
  struct FaultSpec {
    Fault kind = Fault::None;
    uint32_t code = 0;    // Respond: the response code
    uint32_t polls = 0;   // Late: response reads that still see 0
  };

  // A second model built on a GPU takes its mailbox and firmware flags over
  // from the first until it is destroyed.
  Mp1Model(Gpu& gpu, const Mp1Numbering& numbering);
  ~Mp1Model();
  Mp1Model(const Mp1Model&) = delete;
  Mp1Model& operator=(const Mp1Model&) = delete;
  // A harness's own maps (see mp1_numbering_of).
  Mp1Model(Gpu& gpu, const orv::smu_msg_mapping* message_map, const orv::smu_index_mapping* table_map = nullptr)
      : Mp1Model(gpu, mp1_numbering_of(message_map, table_map)) {}

  // --- Firmware start -----------------------------------------------------------
  bool started() const { return started_; }
  void start() { started_ = true; }            // as if the firmware had been loaded
  // The chip lost power: a discrete board's firmware is gone (it starts
  // again when the security processor or the direct upload brings it), an
  // APU's runs again from power-on; the mailbox reads as at power-on.
  void power_lost();
  void set_never_starts(bool on) { never_starts_ = on; }
  std::string uploaded_tag() const;            // of the image in SRAM, from its fifth byte

  // --- Faults -------------------------------------------------------------------
  void fault_message(uint32_t generic, FaultSpec f) { per_message_[generic] = f; }
  // From the n-th message (counted from 0) on, every message.
  void fault_from(size_t nth, FaultSpec f) {
    from_nth_ = nth;
    from_fault_ = f;
  }
  // A script that sees every answered message after the model's own answer
  // and may change its reply and response code (0: no answer).
  using Script = std::function<void(uint32_t generic, uint32_t arg, uint32_t* reply, uint32_t* response)>;
  void set_script(Script s) { script_ = std::move(s); }
  void clear_faults() {
    per_message_.clear();
    from_fault_ = {};
  }

  // --- State --------------------------------------------------------------------
  uint32_t smu_version = 0x00402C00;
  uint32_t if_version = 0x37;
  uint64_t enabled_features = 0;
  uint64_t allowed_features = 0;
  // What the board supports: enabling all features enables allowed AND this
  // (a firmware without an allowed mask enables all it supports).
  uint64_t supported_features = ~0ull;
  bool has_allowed_mask = true;
  // GET_UMC_FW_WA's reply (bit 0: no work-around, bit 1: the hybrid CDR one).
  uint32_t umc_fw_wa = 1;
  bool dpm_count_minus_one = true;   // GetDpmFreqByIndex level 0xFF answers count - 1
  struct DpmTable {
    std::vector<uint32_t> levels;   // MHz
    uint32_t dc_max = 0;
  };
  std::map<uint32_t, DpmTable> dpm;   // by chip clock number
  uint32_t ppt_limit = 0;
  // GetVoltageByDpm answers this plus the frequency (0.25 mV units).
  static constexpr uint32_t kVoltageBase = 2400;
  uint64_t driver_table = 0, tool_table = 0, dram_log = 0;
  // Bytes per chip table number that a transfer moves.
  std::map<uint32_t, uint32_t> table_bytes;
  // Scripted contents of the tables TransferTableSmu2Dram writes (metrics ...).
  std::map<uint32_t, std::vector<uint8_t>> smu_tables;
  // What TransferTableDram2Smu delivered, by chip table number.
  std::map<uint32_t, std::vector<uint8_t>> received;
  const std::vector<uint8_t>* pptable() const;

  // The board EEPROM at I2C address 0x50 behind the I2C_COMMANDS table: the
  // first two written bytes of a transfer set the byte address (high byte
  // first), further written bytes are stored, read bytes come from there
  // and land in byte 2 of their command.
  static constexpr uint32_t kEepromAddress = 0x50;
  std::vector<uint8_t> eeprom = std::vector<uint8_t>(256);
  uint32_t i2c_requests = 0;
  std::vector<uint8_t> last_i2c_request;
  // How the firmware reads the I2C request: the 72-byte form (8-byte head,
  // 4-byte commands {data, write, read data, stop/restart}) or the SMU 13
  // 52-byte form (4-byte head, 2-byte commands {data, stop 1 / restart 2 /
  // write 4}; a read's data replaces the command's data byte).
  enum class I2cLayout { Ziza10, Smu13 };
  I2cLayout i2c_layout = I2cLayout::Ziza10;

  // What the messages of the compute chips leave behind.
  uint32_t determinism_max = 0;        // EnableDeterminism's clock; 0 after DisableDeterminism
  uint32_t bad_pages = 0;              // SetNumBadHbmPagesRetired
  uint32_t df_cstate = ~0u;            // DFCstateControl
  uint32_t xgmi_power_down = ~0u;      // GmiPwrDnControl (0 allow, 1 forbid on SMU 13)
  uint32_t board_calibrations = 0;     // BoardPowerCalibration
  uint32_t btc_runs = 0;               // RunAfllBtc, RunDcBtc, RunBtc
  uint32_t mode1_resets = 0, mode2_resets = 0;   // GfxDeviceDriverReset 1 / 2, Mode1Reset
  uint32_t serial_top = 0, serial_bottom = 0;    // ReadSerialNumTop32 / Bottom32 replies
  uint32_t soft_min = 0, soft_max = 0;           // last SetSoftMin/MaxByFreq arguments
  uint32_t usb20_port = ~0u;                     // Enable2ndUSB20Port
  uint32_t gpo_mask = ~0u, disallow_gpo = ~0u;   // SetGpoFeaturePMask, DisallowGpo

  // The thermal block as the firmware keeps it: the fan's full-scale duty,
  // the measured duty and the tachometer period.
  void set_fan(uint32_t full_scale, uint32_t measured_duty, uint32_t tach_period);
  void set_gfx_vid(uint32_t code);
  // The die temperature, degrees: the metrics table's temperatures take
  // it, and the thermal block compares it with the limits of its interrupt
  // control (high in bits 0-7, low in bits 8-15): rising to the high one
  // raises the THM client's (15) source 0, falling below the low one its
  // source 1, each unless its mask bit (24, 25) is set or the block's
  // interrupt enable is 0.  Rising to the hardware's critical temperature
  // (bits 16-23: on the SMU 11 discrete boards the board firmware's
  // kBoardCriticalTemperature, which the driver keeps) trips the thermal
  // trigger: the SMU I/O client's (22) source 83 (the hardware
  // critical-temperature fault), unless the trigger is masked (bit 26) or
  // the block's hardware interrupt is off (bit 28 clear).
  void set_temperature(uint32_t degrees);
  uint32_t thermal_vectors() const { return thermal_vectors_; }
  uint32_t critical_vectors() const { return critical_vectors_; }
  static constexpr uint32_t kBoardCriticalTemperature = 125;

  // --- The Ziza10 script -------------------------------------------------------
  // A Ziza 10, 14 or 12 board: its firmware versions, the features it
  // supports, its level tables by firmware clock (0 GFXCLK .. 8 PHYCLK;
  // UCLK tops at `uclk_top` MHz), the table sizes its firmware moves, the
  // GET_UMC_FW_WA reply and a metrics table.
  struct Ziza10Board {
    uint32_t smu_version = 0x002A3B01;   // 42.59.1
    uint32_t if_version = 0x37;
    uint32_t uclk_top = 875;
    uint32_t umc_fw_wa = 1;
    uint64_t supported = ~0ull;
  };
  void load_ziza10(const Ziza10Board& b);
  // The board a Ziza GPU of the machine carries, by chip type.
  static Ziza10Board ziza_board(uint32_t chip);
  // --- The Vovudaru and Derareriz scripts ----------------------------------------
  // Vovudaru (SMU 11, 54.x firmware) and Derareriz (SMU 13): versions, the
  // features the board supports, level tables by firmware clock, table
  // sizes, the serial number and a metrics table.
  struct ComputeBoard {
    uint32_t smu_version;
    uint32_t if_version;
    uint64_t supported = ~0ull;
  };
  static ComputeBoard vovudaru_board() { return {0x00361A01, 0x17}; }   // 54.26.1
  static ComputeBoard derareriz_board() { return {0x00441D01, 0x7}; }   // 68.29.1
  void load_vovudaru(const ComputeBoard& b);
  void load_derareriz(const ComputeBoard& b);
  // The thermal block's fan registers of Vovudaru (0x8B-0x90): the duty of
  // 100 percent, the measured duty and the tachometer period.
  void set_vovudaru_fan(uint32_t full_scale, uint32_t measured_duty, uint32_t tach_period);
  // The SMU 13 fan register holding the duty of 100 percent (0x8C).
  void set_smu13_fan(uint32_t full_scale);
  // The SMU 13 interrupt vectors: {client, source, context}.
  struct IrqInjection {
    uint32_t client, source, context;
  };
  static const std::vector<IrqInjection>& smu13_interrupts();

  // --- The Roroze Zaruzor script ------------------------------------------------
  // A board of the family: firmware and interface versions, the features it
  // supports, level tables by firmware clock (0 GFXCLK .. 11 PHYCLK), the
  // table sizes (the PPTable of Doriv Urov is longer), a metrics table in
  // the layout the firmware version implies and the overdrive table.
  struct RorozeBoard {
    uint32_t chip = 0;
    uint32_t smu_version = 0x003A4300;   // 58.67.0
    uint32_t if_version = 0x40;
    uint64_t supported = ~0ull;
  };
  static RorozeBoard roroze_board(uint32_t chip);
  void load_roroze(const RorozeBoard& b);

  // Metrics fields of the script's table (byte offset, 16-bit value).
  void set_metrics16(uint32_t offset, uint16_t v);
  void set_metrics8(uint32_t offset, uint8_t v);
  void set_metrics32(uint32_t offset, uint32_t v);
  uint32_t metrics_table_no = 6;   // the firmware's number of its metrics table (set_metrics*)
  // The metrics table the firmware sends follows the engines' load: while
  // the graphics engine works, its activity, average GFXCLK (up to the top
  // of the GFXCLK range, or the soft maximum the driver set), socket power
  // (up to the power limit) and temperatures rise above the script's idle
  // values; an idle GPU sends the script's table as it is.  The byte
  // offsets of those 16-bit fields in the board's layout (on: a layout is
  // set).
  struct LiveMetrics {
    bool on = false;
    uint32_t activity = 0, gfxclk = 0, gfxclk2 = 0, power = 0, temps = 0, temp_count = 0;
  };
  LiveMetrics live_metrics;

  // --- The APU scripts ---------------------------------------------------------
  // An APU's firmware runs from power-on (the BIOS started it): it answers
  // the GFX clock range, the fabric clock, the package power limits, keeps
  // the GFX power status in SMUIO (bits 1-2 of register 0xC8: 0 off, 2 on)
  // and records the override and work-group requests.  The DPM clock table
  // and the metrics table are the bytes of smu_tables (firmware table
  // numbers below), which a test may edit.
  struct ApuBoard {
    uint32_t chip = 0;
    uint32_t smu_version = 0, if_version = 0;
    uint64_t features = 0;           // enabled from the start
    uint32_t gfx_min = 400, gfx_max = 1400, fclk = 1200;   // MHz
    uint32_t slow_ppt_mw = 15000, fast_ppt_mw = 30000;
  };
  void load_apu(const ApuBoard& b);
  // The board an APU of the machine carries, by chip type.
  static ApuBoard apu_board(uint32_t chip);
  bool apu() const { return apu_.chip != 0; }
  const ApuBoard& apu_state() const { return apu_; }
  uint32_t clock_table_id() const;   // firmware table numbers of the APU's tables
  uint32_t metrics_table_id() const;
  // Little-endian fields of a scripted table.
  void set_table16(uint32_t table, uint32_t offset, uint16_t v);
  void set_table32(uint32_t table, uint32_t offset, uint32_t v);
  // GFXOFF: with `gfx_never_on` a disallow leaves the status in transition.
  bool gfx_never_on = false;
  uint32_t gfx_status() const;
  void set_gfx_status(uint32_t status);
  uint32_t gfxclk_request = 0;       // the last RequestGfxclk (MHz)
  int64_t forced_vid = -1;           // the forced GFX voltage identifier; -1 none
  uint32_t active_wgp_request = 0;   // the last RequestActiveWgp

  // --- A firmware's own behaviour --------------------------------------------
  void set_firmware(std::unique_ptr<Mp1Firmware> f) { firmware_ = std::move(f); }
  Mp1Firmware* firmware() const { return firmware_.get(); }
  Gpu& gpu() { return gpu_; }
  void apply_load(std::vector<uint8_t>* metrics) const;   // live_metrics
  // An APU's metrics table as it sends it: while the graphics engine works
  // the current and average GFX clock rise towards the top of its range,
  // the GFX activity towards 100 %, the socket power towards the fast
  // power limit and the GFX and SOC temperatures by up to 25 degrees,
  // from the script's idle fields (in the chip's units).
  void apply_apu_load(std::vector<uint8_t>* metrics) const;

  // --- The SMU10 script (Daded) ------------------------------------------------
  // Its GFX clock range and fabric clock (MHz), the limits the driver set
  // by frequency (0: none), the DCEF clock hard minimums a display asked
  // for, in order, and the display count.
  struct Smu10State {
    uint32_t gfx_min = 200, gfx_max = 1400, fclk = 933;
    uint32_t hard_min_gfx = 0, soft_max_gfx = 0, hard_min_fclk = 0, soft_max_fclk = 0;
    uint32_t hard_min_socclk = 0, soft_max_socclk = 0;
    std::vector<uint32_t> dcefclk_requests;
    uint32_t displays = ~0u;
  };
  Smu10State smu10;

  // --- Observation --------------------------------------------------------------
  const std::vector<Mp1Message>& trace() const { return trace_; }
  const std::vector<Mp1Access>& writes() const { return writes_; }
  uint64_t response_reads() const { return response_reads_; }
  void clear_trace() {
    trace_.clear();
    writes_.clear();
  }
  // The generic numbers of the traced messages.
  std::vector<uint32_t> generic_trace() const;
  uint32_t mmio(uint32_t reg) const { return 4 * (base_ + reg); }   // byte offset of a mailbox register

 private:
  uint32_t temperature_ = 0, thermal_vectors_ = 0, critical_vectors_ = 0;
  // The thermal block's interrupt enable and control registers (dwords from
  // its base) and the critical temperature's field in the control.
  static constexpr uint32_t kThmIntEna = 10, kThmIntCtrl = 11, kThmCtfShift = 16;
  bool temperature_set_ = false;
  void on_message(uint32_t chip_msg);
  uint32_t dispatch(uint32_t generic, uint32_t arg, uint32_t* reply);
  bool check_started();
  FaultSpec fault_for(uint32_t generic) const;
  uint32_t table_id_of(uint32_t generic_table) const;
  bool run_i2c(uint32_t table_bytes);
  bool run_i2c_smu13(uint32_t table_bytes);
  bool apu_dispatch(uint32_t generic, uint32_t arg, uint32_t* reply, uint32_t* response);
  ApuBoard apu_;
  std::unique_ptr<Mp1Firmware> firmware_;
  bool active() const;
  static std::map<const Gpu*, std::vector<const Mp1Model*>>& owners();

  Gpu& gpu_;
  uint32_t base_;
  std::map<uint32_t, uint32_t> chip_to_generic_;
  std::map<uint32_t, uint32_t> table_numbers_;   // generic table -> firmware table
  bool started_ = false, never_starts_ = false;
  std::map<uint32_t, uint8_t> sram_;   // uploaded image bytes by SRAM offset
  uint32_t pub_ctrl_ = 0;
  std::map<uint32_t, FaultSpec> per_message_;
  Script script_;
  size_t from_nth_ = 0;
  FaultSpec from_fault_;
  size_t count_ = 0;
  uint32_t late_polls_ = 0, late_response_ = 0;
  size_t late_trace_ = 0;
  uint64_t response_reads_ = 0;
  std::vector<Mp1Message> trace_;
  std::vector<Mp1Access> writes_;
};

}  // namespace sim
