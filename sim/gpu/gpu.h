// A GPU of the driver's id table as the PCI bus shows it, built from its
// chip profile: VRAM behind a prefetchable 64-bit BAR 0 (a window onto the
// whole VRAM file), doorbells behind BAR 2 where the family has them, the
// register block behind BAR 2 on the oldest family and BAR 5 later.
//
// Register accesses go through a flat router: one array lookup gives the
// block handler and register id of a dword offset.  Registers no header names
// fall through to the register file, or are reported in strict mode.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "sim/display/ddc_pins.h"
#include "sim/display/monitor.h"
#include "sim/display/sink_audio.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/pci_function.h"
#include "sim/gpu/register_file.h"
#include "sim/gpu/vram.h"

namespace sim {

struct GpuConfig {
  uint16_t device_id = 0;
  uint8_t revision = 0;
  int chip = -1;                // chip type; -1: from the id table
  uint16_t subsystem_vendor = 0x1002;
  uint16_t subsystem_device = 0;
  uint64_t vram_bytes = 0;      // BAR 0 window; 0: the profile's
  uint64_t vram_total = 0;      // whole VRAM; 0: the profile's (at least the window)
  uint32_t doorbell_bytes = 0;  // 0: the profile's
  uint32_t mmio_bytes = 0;      // 0: the profile's
  uint32_t iov_identifier = 0;  // what the virtualisation identifier reads
  std::string rom;              // expansion ROM image; empty: the board's video BIOS (below), if any
  // The board's video BIOS and where the driver can find it.  Each source
  // can be broken on its own; the ACPI VFCT copy and the 0xC0000 shadow are
  // the machine's (MachineConfig), built with fixtures::faulted_vbios.
  bool synthetic_vbios = true;  // the board carries the profile's synthetic image
  // The fixture board's built-in eDP panel sits on its DDC line (false: the
  // line is left free, for tests that use the lines by themselves).
  bool board_panels = true;
  // The board's built-in panel (eDP or LVDS) is fitted.  False: the board
  // as sold without its panel: its video BIOS lists no panel path and no
  // panel table and nothing sits on the panel's lines, so a monitor is the
  // board's only screen.
  bool panel_fitted = true;
  // The video BIOS left the eDP panel lit at power-on: its supply and its
  // power sequencer are on (false: the panel starts off).
  bool panel_lit_by_bios = false;
  std::string vbios;            // the board's image; empty: the synthetic one
  int posted = -1;              // at power-on; -1: APUs and chips from ZEDA10 come up posted
  fixtures::VbiosFault vram_vbios = fixtures::VbiosFault::None;     // the copy in VRAM (while posted)
  fixtures::VbiosFault rom_bar_vbios = fixtures::VbiosFault::None;  // the expansion-ROM BAR
  // The board firmware left the ROM's bus decode off (SI to VI: bit 1 of
  // BUS_CNTL set at power-on): the expansion-ROM BAR reads as erased flash
  // while the bit is set.
  bool rom_decode_off = false;
  fixtures::VbiosFault smuio_vbios = fixtures::VbiosFault::None;    // the SMUIO ROM window
  // The IP discovery table the board firmware leaves at the top of VRAM on
  // the chips that read it (VAZEZI and the NV family); the test switches
  // give a table with a bad signature, a bad binary checksum or none at all
  // (zeros).
  enum class Discovery { Valid, BadSignature, Absent, BadChecksum };
  Discovery discovery = Discovery::Valid;
  // The table's GC info words from byte 12 on; empty: the fixture's
  // (a board with a different shader-engine layout gives its own).
  std::vector<uint32_t> discovery_gc;
  // The memory type the SI, CIK and VI memory controllers report (bits
  // 28-31 of MC miscellaneous 0: 5 GDDR5, 6 HBM, 0xB DDR3); -1: the chip's
  // (ChipProfile::memory_type).
  int memory_type = -1;
};

// An indirect register space behind an index/data pair.
class IndirectSpace {
 public:
  // A model claims addresses of the space: a read hook answers true when it
  // gave the value; write hooks run after the value was stored.
  using ReadHook = std::function<bool(uint32_t address, uint32_t* value)>;
  using WriteHook = std::function<void(uint32_t address, uint32_t value)>;
  void on_read(ReadHook h) { read_hooks_.push_back(std::move(h)); }
  void on_write(WriteHook h) { write_hooks_.push_back(std::move(h)); }

  uint32_t read(uint32_t address) const {
    uint32_t v;
    for (const ReadHook& h : read_hooks_)
      if (h(address, &v)) return v;
    return peek(address);
  }
  void write(uint32_t address, uint32_t value) {
    values_[address] = value;
    ++writes_;
    for (const WriteHook& h : write_hooks_) h(address, value);
  }
  // Model-side access: no hooks run.
  uint32_t peek(uint32_t address) const {
    auto it = values_.find(address);
    return it == values_.end() ? 0 : it->second;
  }
  void poke(uint32_t address, uint32_t value) { values_[address] = value; }
  uint64_t writes() const { return writes_; }

 private:
  std::unordered_map<uint32_t, uint32_t> values_;
  uint64_t writes_ = 0;
  std::vector<ReadHook> read_hooks_;
  std::vector<WriteHook> write_hooks_;
};

// A block that a family lists, answering "idle, ready" until its own model
// replaces it.
struct StubIpBlock {
  IpBlockDesc desc;
  bool idle() const { return true; }
  bool ready() const { return true; }
};

class PspModel;
class DceScanout;
class Dce12Model;
class Dce12IrqModel;
class DpSink;
struct DpStream;
class DpMstBranch;
class Dcn20Scanout;
class Dcn20Model;
class DcAuxI2cModel;
class DceIrqModel;
class AudioEndpoints;
class IhWriter;
class Dcn20IrqModel;
class DceDmcuModel;
class Dce11FbcModel;
class SmuDisplayMailbox;
class DmubModel;
class Dcn30SmuMailbox;
class Dcn3xApuSmuMailbox;
class Dcn31HubbubModel;
class SiCikSoc;
class ViSocModel;
class LegacyMcModel;
class GcV8Model;
class RzSmcModel;
class Mp1Model;
class SiSmcModel;
class Smu7SmcModel;
class Smu8Model;
class GcV6V7Model;
class Soc15HubModel;
class Gc9Model;
class VmContexts;
class Gc10Model;
class SdmaModel;
class LegacySdmaModel;
class SdmaViModel;

class Gpu : public PciFunction, private MmioHandler {
 public:
  static constexpr uint16_t kVendor = 0x1002;
  static constexpr uint32_t kClassVga = 0x030000;

  explicit Gpu(const GpuConfig& config);
  ~Gpu();

  const GpuConfig& config() const { return config_; }
  // What the virtualisation identifier reads from now on (bit 0: a virtual function).
  void set_iov_identifier(uint32_t v) { config_.iov_identifier = v; }
  const ChipProfile& profile() const { return profile_; }
  RegisterFile& regs() { return regs_; }
  RegisterFile& doorbells() { return doorbells_; }
  uint8_t* vram() const { return bar(0).host; }         // the BAR window
  uint64_t vram_size() const { return vram_file_.size(); }
  uint64_t vram_bar_size() const { return bar(0).size; }
  Vram& vram_file() { return vram_file_; }
  VramLayout& layout() { return layout_; }
  uint64_t vram_base() const { return bar_address(0); }
  int mmio_bar() const { return profile_.mmio_bar; }
  uint64_t mmio_base() const { return bar_address(profile_.mmio_bar); }
  uint64_t boot_framebuffer_offset() const override;

  // --- Router ---------------------------------------------------------------
  struct Route {
    RegKind kind;
    uint16_t reg;   // index into the profile's named registers
  };
  const Route& route(uint32_t dword) const { return routes_[dword < routes_.size() ? dword : 0]; }
  // Strict mode: an access to a register no header names calls the handler
  // (byte offset, write); without a handler the model stops with a message.
  using StrictHandler = std::function<void(uint32_t offset, bool write)>;
  void set_strict(bool on, StrictHandler handler = nullptr);
  uint64_t register_accesses() const { return accesses_; }
  // Writes into the register aperture that can change a value: all but
  // those of the PCIe and SMC index registers (every indirect read writes
  // its index).
  uint64_t register_writes() const { return writes_; }

  // Writes of the VRAM window's high index register (the driver rewrites it
  // only when the position's high part changes).
  uint64_t mm_index_hi_writes() const { return mm_index_hi_writes_; }

  // --- GPU addresses (VMID 0) --------------------------------------------------
  // The one translator of the model: every engine and microcontroller that
  // touches memory by GPU address goes through write_back32/read_back32 or
  // the bulk gpu_read/gpu_write, which resolve the same way.
  //
  // Until a memory-controller block programs the apertures (McApertures with
  // `programmed` false, the state of a board whose MC block is not live yet)
  // a GPU address is a bus address: in the VRAM BAR it reaches the VRAM file
  // (whole VRAM, from the BAR's start), elsewhere system memory.
  //
  // Once programmed, an MC address inside the system aperture resolves
  // through the framebuffer aperture (VRAM at address - fb_start) or the AGP
  // aperture (system memory at agp_base + address - agp_bot); one outside it
  // goes through the GART of context 0 when it lies in [gart_start,
  // gart_end]: entry (address - gart_start) / 4096 of the table at
  // `gart_table` (a VRAM physical address), entry = page address bits 12..47
  // | flags, bit 0 valid, bit 1 system page (else a VRAM physical address).
  // VRAM physical addresses are VRAM offsets + fb_offset.  Everything else —
  // an address outside every aperture, an entry without the valid bit, an
  // entry or aperture pointing past VRAM or at unbacked system memory — is a
  // fault: it is counted and recorded, a read gives 0 and a write is dropped,
  // and the call returns false.  A wrong aperture therefore gives wrong
  // bytes or a fault, never the right bytes by accident.
  struct McApertures {
    bool programmed = false;
    uint64_t fb_start = 0, fb_end = 0;     // framebuffer aperture, end inclusive
    uint64_t fb_offset = 0;                // VRAM's start in the hub's physical view
    uint64_t agp_base = 0, agp_bot = 0, agp_top = 0;   // AGP aperture [bot, top]
    uint64_t sys_low = 0, sys_high = 0;    // system aperture, end inclusive
    bool gart_enabled = false;             // context 0 translates through its table
    uint64_t gart_start = 0, gart_end = 0; // end inclusive
    uint64_t gart_table = 0;               // VRAM physical address of the table
    // Legacy system access mode 3: an address outside the system aperture
    // and the GART is a system (bus) address, not a fault.
    bool unmapped_is_physical = false;
    // A GPU of an XGMI hive: its own VRAM lies this far into the
    // framebuffer aperture and the hive's physical view (node index x
    // segment size); the rest of both belongs to its peers, which the
    // model does not reach (a fault).  Set by the board, kept by the hubs.
    uint64_t node_base = 0;
  };
  enum class McFaultKind { None, OutsideApertures, InvalidEntry, BadTarget };
  struct McFault {
    McFaultKind kind = McFaultKind::None;
    uint64_t addr = 0;
    bool write = false;
  };
  // Set by the memory-controller block models from what the driver programs
  // (and by tests standing in for a block that is not modelled yet).
  void set_mc_apertures(const McApertures& a) {
    mc_ = a;
    tlb_.clear();
  }
  const McApertures& mc_apertures() const { return mc_; }
  uint64_t mc_faults() const { return mc_faults_; }
  const McFault& mc_last_fault() const { return mc_last_fault_; }
  void clear_mc_faults() { mc_faults_ = 0; mc_last_fault_ = {}; }
  // TLB invalidations of a hub's VMID, as the hub models see them; counted so
  // a test can tell that a GART change was flushed.
  void mc_flush_tlb(uint32_t hub, uint32_t vmid);
  uint64_t mc_tlb_flushes(uint32_t hub) const { return hub < kMcHubs ? tlb_flushes_[hub] : 0; }
  static constexpr uint32_t kMcHubs = 3;
  // Strict TLB: GART translations of VMID 0 are cached from their first use
  // until an invalidation of VMID 0 completes (or the apertures change), so
  // a GART change without a flush shows stale bytes.  The hub model turns
  // it on when the driver enables the GART.
  void set_strict_tlb(bool on) {
    strict_tlb_ = on;
    tlb_.clear();
  }
  bool strict_tlb() const { return strict_tlb_; }
  // Called on every translator fault (the hub model reports it).
  void set_mc_fault_hook(std::function<void(uint64_t addr, bool write)> hook) { mc_fault_hook_ = std::move(hook); }
  // The VM hubs (SOC15 chips); null elsewhere.
  Soc15HubModel* hubs() { return hubs_.get(); }
  // A data-fabric register reached through the indirect configuration
  // access (DF 3.6 chips; 0 when never written).
  uint64_t fica(uint32_t address) const {
    const auto it = fica_.find(address);
    return it == fica_.end() ? 0 : it->second;
  }
  Gc9Model* gc9() { return gc9_.get(); }   // the chips with a GC 9 block
  // The client VMIDs' contexts the engines translate through (set by the
  // contexts model while it lives); null: only VMID 0 resolves.
  void set_vm_contexts(VmContexts* c) { vm_contexts_ = c; }
  VmContexts* vm_contexts() const { return vm_contexts_; }
  // Those of VM hub `hub` (a SOC15 chip's multimedia hubs have their own);
  // the default ones for hub 0 and on chips with one set.
  VmContexts* vm_contexts(uint32_t hub) const;

  bool write_back32(uint64_t gpu_addr, uint32_t value);
  bool read_back32(uint64_t gpu_addr, uint32_t* value) const;
  // Bulk access with the same resolution, page by page; false when any part
  // faulted (the rest is still done; faulted reads give zeros).
  bool gpu_read(uint64_t gpu_addr, void* out, uint64_t bytes) const;
  bool gpu_write(uint64_t gpu_addr, const void* in, uint64_t bytes);
  // A write by bus address that no hub translates (a client the driver put
  // in bus space, such as an IH ring allocated for DMA): the VRAM BAR or
  // system memory.
  bool bus_write(uint64_t bus_addr, const void* in, uint64_t bytes);
  // The read of the same kind (a display hub's AGP aperture reads system
  // memory by bus address); false (zeros) when the range is not backed.
  bool bus_read(uint64_t bus_addr, void* out, uint64_t bytes) const;
  // The model's view of where the driver put its write-back buffer (the GPU
  // address of slot 0), as the engines learn it from the ring registers;
  // until those exist a test tells it.
  void set_write_back_base(uint64_t gpu_addr) { wb_base_ = gpu_addr; }
  // Writes dword `dword` of the write-back buffer (slot s starts at dword 8 s).
  bool write_back_slot(uint32_t dword, uint32_t value) { return write_back32(wb_base_ + 4ull * dword, value); }

  // The configuration reset: the reset value written at the reset offset
  // puts every register back to its reset value.
  uint64_t config_resets() const { return config_resets_; }
  void config_write(uint32_t reg, unsigned size, uint32_t value) override;

  // The video-BIOS ROM window of SMUIO: the index register holds a byte
  // address into the board's ROM image (the expansion-ROM image of the
  // configuration); each read of the data register returns the
  // little-endian dword holding that address and advances the index by 4.
  uint32_t rom_index() const { return rom_index_; }
  uint32_t rom_dword(uint32_t byte_address) const;

  // --- Video BIOS and the BIOS service window --------------------------------
  const std::string& vbios() const { return vbios_; }
  bool posted_at_power_on() const { return posted_at_power_on_; }
  // Posted: scratch 7 bit 9 set, and the boot firmware has set the clocks
  // (or the board came up posted).
  bool posted() const;
  uint32_t engine_clock() const { return engine_clock_; }
  uint32_t memory_clock() const { return memory_clock_; }
  uint32_t service_calls() const { return service_calls_; }
  // A board whose boot firmware never answers the service window.
  void set_service_stuck(bool stuck) { service_stuck_ = stuck; }
  // The GPU's I2C engine behind the service window: each request's two
  // parameter dwords as the board BIOS's table handed them on.
  std::vector<std::pair<uint32_t, uint32_t>> hw_i2c_requests;
  // The chip's reset state: the NBIO memory-size register reads all ones
  // while it is set.
  void set_in_reset(bool on) { in_reset_ = on; }
  // What the memory-size register answers instead of the VRAM size (0: the size).
  void set_memsize_reading(uint32_t v) { memsize_reading_ = v; }
  // Whether the chip reads IP discovery by default (VAZEZI and the NV chips).
  bool reads_discovery() const;
  // A bus-interface RAS event of NBIO 7.4: raises the RAS-controller status
  // bit of the doorbell-interrupt control and the global RAS status
  // (correctable parity error and/or fatal error) in the PCIe space.
  void raise_nbio_ras_event(bool correctable, bool fatal);
  // A named register's current value (by name; 0 when the chip has none).
  uint32_t named(const char* name);
  // The dword offset of a named register (~0u when the chip has none).
  uint32_t named_dword(const char* name) const;

  // --- DDC pins ---------------------------------------------------------------
  // The legacy display's DDC lines (chips with a classic video BIOS), in the
  // order of the board BIOS's GPIO_I2C records; none on later chips.
  size_t ddc_lines() const { return ddc_.size(); }
  DdcLine& ddc(size_t line) { return *ddc_.at(line); }
  // What the board BIOS's display tables do (the same chips); null on
  // later chips.
  BiosDisplay* bios_display() { return bios_display_.get(); }
  // The Display Core's AUX channels and I2C engine (DCE 6/8 and the DCN 2.0
  // boards); null elsewhere.
  DcAuxI2cModel* dc_aux_i2c() { return dc_aux_i2c_.get(); }
  // --- DisplayPort receivers ----------------------------------------------------
  // The monitor's (or eDP panel's) DisplayPort receiver on a DDC line's AUX
  // channel: one sink that both the video BIOS's AUX table and the Display
  // Core's AUX engine reach, with the line's EDID behind it.  Null when the
  // line has none.
  DpSink* attach_dp_receiver(size_t line, bool edp);
  // The board's eDP panel on a DDC line and hot-plug pin: its receiver
  // answers while the panel is powered (the BIOS transmitter table's power
  // actions), and its pin rises the panel's delay after power-on.
  DpSink* attach_edp_panel(size_t line, int hpd_pin);
  // The DisplayPort receiver on DDC line n: on the boards before NV the one
  // attached above (null when none is); on an NV board the
  // GPU's own on the line's Display Core AUX channel, made on first use, the
  // line's EDID EEPROM behind it over I2C-over-AUX.
  DpSink* dp_receiver(size_t line);
  DpSink* dcn_dp_receiver(size_t line);

  // --- DCE 8 hot-plug pins and CRTC counters ---------------------------------
  // A monitor plugged into or pulled from pin n (0-5).  The pin's status
  // register senses it; while the pin is enabled, a change in the direction
  // its polarity waits for (set: connection, clear: disconnection) latches
  // the hot-plug bit of the pin's display interrupt status until the driver
  // acknowledges it, and counts an interrupt when the pin's interrupt is
  // enabled.
  void set_hpd(int pin, bool plugged);
  bool hpd_plugged(int pin) const {
    return pin >= 0 && pin < 6 &&
           (hpd_plugged_[pin] || (bios_display_ && bios_display_->panel_attached && bios_display_->hpd_high(pin)));
  }
  uint32_t hpd_interrupts(int pin) const { return pin >= 0 && pin < 6 ? hpd_interrupts_[pin] : 0; }
  // The byte offset of the pin's hot-plug interrupt control register (its
  // enable and polarity), ~0u when the display has none.
  uint32_t hpd_int_control_offset(int pin) const;
  // The EDID of the monitor at the end of a display path, which its
  // scanout holds the received timing to: the sink on hot-plug pin n, the
  // board's built-in panel (n unused), or the monitor on DAC n's (0 or 1)
  // connector.  The EDID the path's DDC line answers; a panel without one
  // has its table's EDID.  Empty when the board has no such path or the
  // line no EDID.
  enum class SinkPort { Hpd, Panel, Dac };
  std::vector<uint8_t> sink_edid(SinkPort port, int n) const;
  // The whole verdict of that sink on a timing it receives over TMDS: none
  // from a native DisplayPort monitor on the pin (dp_tmds_verdict), else the
  // EDID's timings, then, for an HDMI sink, its SCDC registers (on the
  // path's DDC line) and the AVI infoframe `avi` (empty: none sent).
  // `encoder`, when given, is what the source's HDMI encoder runs
  // (scrambler and 1/40 clock channel).
  std::string tmds_sink_verdict(SinkPort port, int n, const WireTiming& sent,
                                const std::vector<uint8_t>& avi = {},
                                const HdmiSignal* encoder = nullptr) const;
  // The SCDC registers of the sink's DDC line; null when the path has none.
  const ScdcRegisters* sink_scdc(SinkPort port, int n) const;
  // What the sink on hot-plug pin `pin` receives besides the picture, as
  // the monitor rows show it: its DSC decoder ("off", or the bits per
  // pixel and slices it decodes) and its audio ("none", or the formats the
  // source's endpoint advertises and whether audio packets flow).
  std::string sink_dsc_summary(int pin) const;
  // The DisplayPort receiver of the monitor on hot-plug pin `pin` (null
  // when there is none), and its verdict on a single stream it receives
  // (dp_stream_verdict; empty without a receiver).
  const DpSink* pin_dp_receiver(int pin) const;
  std::string dp_sink_verdict(int pin, const DpStream& s) const;
  std::string sink_audio_summary(int pin) const;
  // The audio the source sends with the lit stream to the sink on the pin.
  AudioSignal sink_audio_signal(int pin) const;
  // An audio endpoint's register (behind its index/data pair) as the
  // engine keeps it; a test may change one (0 / nothing without endpoints).
  uint32_t audio_endpoint(int endpoint, uint32_t reg) const;
  void set_audio_endpoint(int endpoint, uint32_t reg, uint32_t value);
  // The link the DisplayPort receiver on hot-plug pin `pin` runs, as the
  // source configured it in its DPCD (link rate and lane count set):
  // "DP HBR2 x4" ("DP 0x?? x4" for a rate code without a name); "" when the
  // pin's line has no receiver or its link is not configured.
  std::string sink_dp_link_summary(int pin) const;
  // The verdict of the monitor an MST stream reaches: the hub on hot-plug
  // pin `pin` carries the time slots the link encoder's stream allocation
  // table (its three registers, two entries each: source in bits 0-2 and
  // 16-18, slot count in bits 8-13 and 24-29; the slots after the MTP
  // header, in entry order) gives front end `fe` to the port its VC
  // payload table and payloads name; that port's monitor judges the
  // timing by its EDID.  *port: the port's number (0: none reached).
  std::string mst_stream_verdict(int pin, const uint32_t sat[3], int fe, const WireTiming& sent, int* port);
  // The engines without a legacy display block (DCE 12, DCN) keep each
  // pin's interrupt control beside its status (+1) and its enable (+2):
  // while the pin is enabled (DC_HPD_EN) a change in the direction the
  // polarity waits for raises the hot-plug vector (DCE 12: source 42, DCN:
  // source 9, data = pin, display client) when the interrupt is enabled.
  // A short pulse (a sink asking for attention without leaving the pin
  // low) raises the pin's short-pulse vector (data = 6 + pin) while the
  // pin is enabled and its HPD_RX interrupt is; on the DCE 6-11 engines
  // through the legacy ring (source 42).  Counted per pin.
  void hpd_short_pulse(int pin);
  uint32_t hpd_rx_interrupts(int pin) const { return pin >= 0 && pin < 6 ? hpd_rx_interrupts_[pin] : 0; }
  // A monitor change as the whole board sees it: through the legacy
  // display's event model where the chip has one (its vector), else
  // set_hpd.
  void hot_plug(int pin, bool plugged);
  // An MST hub on the DP receiver of a DDC line, owned by the GPU: its
  // attention requests are short pulses on the given pin; the receiver
  // holds the line's DDC clock low, as a native DP receiver does.  Null
  // when the line has no DP receiver.
  DpMstBranch* attach_mst_hub(size_t line, int hpd_pin);
  DpMstBranch* mst_hub(size_t line) { return line < 6 ? mst_hubs_[line].get() : nullptr; }
  // The hub on a DDC line leaves with its cable: its ports and what they
  // carried are gone, and the line's receiver is no branch any more
  // (nothing answers sideband messages).
  void detach_mst_hub(size_t line);
  // A DP 1.2 receiver for the monitor on a hub's port (its DPCD, which the
  // hub reads and writes for the source), owned by the GPU.
  DpSink* new_mst_port_sink();
  // A CRTC whose master enable is set counts scan positions: each read of
  // its H/V counter gives a new value, unless the CRTC is stuck.
  void set_crtc_stuck(int crtc, bool stuck);
  // The DCE 8 scanout: pictures, raster state, the gamma table (CIK chips;
  // null elsewhere).
  DceScanout* dce_scanout() { return dce_scanout_.get(); }
  // The DCE 12 display engine and its scanout (the Zeda chips; null
  // elsewhere).
  Dce12Model* dce12() { return dce12_.get(); }
  Dce12IrqModel* dce12_events() { return dce12_events_.get(); }
  // The DCN 2.0 scanout: pictures of the OTGs (the chips with a DCN 2.0
  // display; null elsewhere).  Made on first use, on the board's DCN 2.0
  // display model (Dcn20Model::attach).
  Dcn20Scanout* dcn20_scanout();
  // The DCN 2.0 display model on this GPU's registers, owned by the GPU and
  // made on first use (what Dcn20Model::attach answers).
  Dcn20Model& dcn20_model();
  // The display's events (vblank, vline, flip latching, hot-plug vectors,
  // cursor and audio endpoints) on the chips with a legacy display; null
  // elsewhere.  Its vectors go through ih_writer().
  DceIrqModel* dce_events() { return dce_events_.get(); }
  // The DCN 2.0 display's events (vblank, VUPDATE and flip vectors) on the
  // DCN 2.0 chips; null elsewhere.
  Dcn20IrqModel* dcn20_events() { return dcn20_events_.get(); }
  // The SOC15 APU boards' display (Daded on DCN 1.0, Vazezi on DCN 2.1),
  // which runs on the DCN model above; a DCN display is one of those or an
  // NV chip's.  The DMCU of Daded and of the DCE 12 engine (null
  // elsewhere).
  bool dcn_apu_display() const;
  bool dcn_display() const;
  // The DCN display's segment base (dwords): DCN 1.0's own on Daded, the
  // DCN 2.0 one elsewhere.
  uint32_t dcn_seg2() const;
  DceDmcuModel* dmcu();
  // The frame-buffer compressor of the DCE 11.0 engine (Zozedez, Rerado);
  // null elsewhere.
  Dce11FbcModel* dce11_fbc() { return dce11_fbc_.get(); }
  // The SMU's display mailbox the DCN 1.0 and 2.1 clock managers use.
  SmuDisplayMailbox* smu_display_mailbox();
  // The display microcontroller of Vazezi and the DCN 3.x boards; null
  // elsewhere.
  DmubModel* dmub() { return dmub_.get(); }
  // The SMU's display mailbox of the DCN 3.0 clock manager (the discrete
  // DCN 3.x boards); null elsewhere.
  Dcn30SmuMailbox* dcn30_smu() { return dcn30_smu_.get(); }
  // The same mailbox of the DCN 3.01 and 3.1 clock managers (the DCN 3.x
  // APU boards); null elsewhere.
  Dcn3xApuSmuMailbox* dcn3x_apu_smu() { return dcn3x_apu_smu_.get(); }
  // The interrupt ring's writer: the board's own on the chips with a legacy
  // display, or the one a test made last (its register hooks replace the
  // board's); null when there is none.
  IhWriter* ih_writer() { return ih_current_; }
  void adopt_ih_writer(IhWriter* w) { ih_current_ = w; }
  void drop_ih_writer(IhWriter* w) {
    if (ih_current_ == w) ih_current_ = nullptr;
  }

  IndirectSpace& pcie() { return pcie_; }
  // How often the driver lifted the ROM's decode-off bit (a board with
  // GpuConfig::rom_decode_off).
  uint32_t rom_decode_opens() const { return rom_decode_opens_; }
  void note_rom_decode_open() { ++rom_decode_opens_; }
  // The PCIe port space of NBIO 7.2 (Verozud, Vezudo Duro), by the byte
  // address its index register takes.
  IndirectSpace& pcie_port() { return port_; }
  // What the security-processor model accepted; the models it starts read it.
  FwCatalogue& fw_catalogue() { return fw_catalogue_; }
  // The security processor (SOC15 chips); null elsewhere.
  PspModel* psp() { return psp_.get(); }
  // The SoC pieces of the SI and CIK chips (PCIe link, port and PHY
  // spaces, PLLs); null on later families.
  SiCikSoc* si_cik() { return si_cik_.get(); }
  // The VI chips' SoC registers (ROM window, APU revision, video clocks,
  // PCIe counters); null on other families.
  ViSocModel* vi_soc() { return vi_soc_.get(); }
  // The legacy memory controller and MC sequencer (SI, CIK and VI), or null.
  LegacyMcModel* legacy_mc() { return legacy_mc_.get(); }
  GcV8Model* gc_v8() { return gc_v8_.get(); }   // the VI chips' graphics block
  // The SMC of the RZ APUs; null elsewhere.
  RzSmcModel* rz_smc() { return rz_smc_.get(); }
  // The SMU firmware of the Ziza chips (running their board's script once
  // the security processor loaded its image); null elsewhere.
  Mp1Model* mp1() { return mp1_.get(); }
  SiSmcModel* si_smc() { return si_smc_.get(); }
  // The SMU 7 SMC of the discrete CIK chips (Zuvadiv, Vururi), which the
  // powerkit block starts; null elsewhere.
  Smu7SmcModel* smu7_smc() { return smu7_smc_.get(); }
  // The SMU 7 SMC model that answers now: the latest built on this GPU.
  const Smu7SmcModel* smu7_answering() const { return smu7_answering_; }
  void set_smu7_answering(const Smu7SmcModel* m) { smu7_answering_ = m; }
  // The SMU8 firmware of the Zozedez and Rerado APUs, which the powerkit
  // block's SMU8 manager talks to; null elsewhere.
  Smu8Model* smu8() { return smu8_.get(); }
  // The graphics core of the SI and CIK chips (RLC, CP microcode, rings);
  // null on later families.
  GcV6V7Model* gc_v6_v7() { return gc_v6_v7_.get(); }
  // The GC 10 graphics block's handshakes (NV chips); null elsewhere.
  Gc10Model* gc10() { return gc10_.get(); }
  // The SDMA copy engines (the chips whose engines are modelled); null elsewhere.
  SdmaModel* sdma() { return sdma_.get(); }
  // The SI DMA and CIK SDMA engines; null elsewhere.
  LegacySdmaModel* legacy_sdma() { return legacy_sdma_.get(); }
  // The VI chips' copy engines; null elsewhere.
  SdmaViModel* sdma_vi() { return sdma_vi_.get(); }
  IndirectSpace& smc() { return smc_; }
  // The SMC index register, for models whose window auto-increments it.
  uint32_t smc_index() const { return smc_index_; }
  void set_smc_index(uint32_t v) { smc_index_ = v; }
  const std::vector<StubIpBlock>& ip_blocks() const { return blocks_; }

  // The register window as the processor reaches it.
  MmioHandler* mmio() { return this; }

  // --- Power -------------------------------------------------------------------
  // A system sleep cuts the chip's power: every register goes back to its
  // reset value, the doorbells and the memory-controller apertures are
  // gone, the security processor's firmware copies too, and each model with
  // state of its own (engines, microcontrollers, display engines) drops it
  // through the hooks below; VRAM is kept (self-refresh), and so is system
  // memory.  While off the register aperture reads all ones and takes no
  // writes.  The PCI configuration space stays: the platform restores it
  // before the driver's resume runs.
  void power_off();
  void power_on();
  bool powered() const { return powered_; }
  uint32_t power_offs() const { return power_offs_; }
  // What a power-off does to a model's own state: run after the registers
  // went back to their reset values.  The token's owner keeps it for as
  // long as the hook may run (a hook whose token expired is skipped).
  void on_power_off(std::weak_ptr<bool> alive, std::function<void()> hook) {
    power_off_hooks_.push_back({std::move(alive), std::move(hook)});
  }
  void on_power_off(std::function<void()> hook) { power_off_hooks_.push_back({self_alive_, std::move(hook)}); }

  // --- Engine load, as the power microcontrollers see it -----------------
  // The command engines note each IB they run; the power microcontrollers
  // report the graphics load, the temperature and, where their firmware
  // picks the clock levels, the clocks from it.  The load is the share of
  // the last 100 ms the graphics engine was busy, each IB counting 5 ms.
  static constexpr uint64_t kLoadWindowNs = 100'000'000;
  static constexpr uint64_t kIbBusyNs = 5'000'000;
  void note_engine_work();
  uint32_t engine_load() const;          // percent
  // 40 degrees idle, 1 more for each 2.5 % of load (80 at full load).
  uint32_t temperature_mdeg() const { return 40000 + engine_load() * 400; }

 private:
  uint64_t mmio_read(uint32_t offset, unsigned size) override;
  void mmio_write(uint32_t offset, unsigned size, uint64_t value) override;
  uint32_t read32(uint32_t offset);
  void write32(uint32_t offset, uint32_t value);
  void strict_fault(uint32_t offset, bool write);
  uint64_t window_position() const;

  GpuConfig config_;
  // The process's own copy of the chip's profile, kept to its end
  // (chip_profile): not copied for every GPU.
  const ChipProfile& profile_;
  RegisterFile regs_;
  RegisterFile doorbells_;
  Vram vram_file_;
  VramLayout layout_;
  std::vector<Route> routes_;
  std::vector<StubIpBlock> blocks_;
  IndirectSpace pcie_, smc_;
  IndirectSpace port_;   // the PCIe port space behind NBIO 7.2's port pair, by byte address
  FwCatalogue fw_catalogue_;
  uint32_t mm_index_ = 0, mm_index_hi_ = 0, pcie_index_ = 0, smc_index_ = 0, rom_index_ = 0, port_index_ = 0;
  bool strict_ = false;
  bool in_reset_ = false;
  uint32_t memsize_reading_ = 0;
  StrictHandler strict_handler_;
  uint64_t accesses_ = 0;
  uint64_t writes_ = 0;
  uint64_t mm_index_hi_writes_ = 0;
  uint64_t wb_base_ = 0;
  // Where one GPU address lands: VRAM offset or system (bus) address, and
  // the bytes left in its 4 KB page.
  struct McTarget {
    bool vram;
    uint64_t addr;
  };
  bool mc_resolve(uint64_t gpu_addr, bool write, McTarget* t) const;
  bool bus_target(uint64_t a, McTarget* t) const;
  void mc_fault(McFaultKind kind, uint64_t addr, bool write) const;
  bool mc_access(uint64_t gpu_addr, void* buf, uint64_t bytes, bool write) const;
  // The access to a resolved target, and a bulk access whose pages landing
  // one after another in VRAM go to the memory file as one access.
  bool target_access(const McTarget& t, uint64_t gpu_addr, void* buf, uint64_t bytes, bool write) const;
  bool gpu_span(uint64_t gpu_addr, uint8_t* buf, uint64_t bytes, bool write) const;
  // Set while a bulk access looks ahead: a page that does not resolve ends
  // the run without a fault, and faults when its own turn comes.
  mutable bool mc_quiet_ = false;
  McApertures mc_;
  VmContexts* vm_contexts_ = nullptr;
  mutable uint64_t mc_faults_ = 0;
  mutable McFault mc_last_fault_;
  uint64_t tlb_flushes_[kMcHubs] = {};
  bool strict_tlb_ = false;
  mutable std::unordered_map<uint64_t, uint64_t> tlb_;   // GART page index -> entry
  std::function<void(uint64_t, bool)> mc_fault_hook_;
  std::unique_ptr<Soc15HubModel> hubs_;
  std::unordered_map<uint32_t, uint64_t> fica_;   // the fabric registers behind the FICA pair, by address
  std::unique_ptr<Gc9Model> gc9_;
  uint64_t config_resets_ = 0;
  std::string vbios_, smuio_rom_;
  uint32_t rom_decode_opens_ = 0;
  bool posted_at_power_on_ = false, clocks_set_ = false, service_stuck_ = false;
  bool memory_trained_ = false;   // the boot firmware initialised the memory
  uint32_t engine_clock_ = 0, memory_clock_ = 0, service_calls_ = 0;
  void bios_service();
  bool hw_i2c(uint32_t arg0, uint32_t arg1);
  uint8_t svc_data_[4 * orv::regs::BIOS_SVC_DATA_DWORDS] = {};
  uint32_t svc_data_at_ = 0;
  std::vector<uint8_t> svc_request_;   // dwords a table wrote to the data port
  bool bios_table(uint32_t table, uint32_t counts);
  std::unique_ptr<BiosDisplay> bios_display_;
  std::vector<std::unique_ptr<DdcLine>> ddc_;
  // The DDC lines whose GPIO block starts at DDC1's MASK register (dword).
  void add_ddc_lines(uint32_t ddc1_mask);
  void attach_board_panels();
  // The DCN 2.0 display side: DDC lines and hot-plug pins on the DCN 2.0
  // GPIO registers, and the board firmware's display tables.
  void add_dcn20_display();
  // The same on the given DDC1 MASK and HPD1 status registers (dwords).
  void add_dcn_display(uint32_t ddc1_mask, uint32_t hpd1_status);
  // The DCN 3.x display side: the DCN 2.0 one and the DMCUB.
  void add_dcn3x_display();
  void add_dce12_display();
  void add_audio_endpoints();
  // The APU boards' display (gpu_dcn_apu.cpp), kept in one record.
  struct DcnApuDisplay;
  void add_dcn_apu_display();
  std::shared_ptr<DcnApuDisplay> dcn_apu_;
  bool hpd_plugged_[6] = {};
  uint32_t hpd_interrupts_[6] = {};
  uint32_t hpd_rx_interrupts_[6] = {};
  std::unique_ptr<DpMstBranch> mst_hubs_[6];
  std::vector<std::unique_ptr<DpSink>> mst_port_sinks_;
  // The DCE 12 and DCN pins: pin 0's status register (dwords, 0: none),
  // the pins' stride and the hot-plug source id.
  uint32_t dc_hpd1_status_ = 0, dc_hpd_stride_ = 8, dc_hpd_source_ = 0;
  bool raise_display_vector(uint32_t client, uint32_t source, uint32_t data);
  void add_dce8();
  std::unique_ptr<DceScanout> dce_scanout_;
  std::unique_ptr<Dce12Model> dce12_;
  std::unique_ptr<Dce12IrqModel> dce12_events_;   // after the engine it hooks, so destroyed first
  std::unique_ptr<Dcn20Model> dcn20_model_;
  std::unique_ptr<Dcn20IrqModel> dcn20_events_;   // after the model it hooks, so destroyed first
  std::unique_ptr<Dcn20Scanout> dcn20_scanout_;
  std::unique_ptr<DmubModel> dmub_;
  std::unique_ptr<Dcn30SmuMailbox> dcn30_smu_;
  std::unique_ptr<Dcn3xApuSmuMailbox> dcn3x_apu_smu_;
  std::unique_ptr<Dcn31HubbubModel> dcn31_hubbub_;
  std::unique_ptr<DpSink> dp_receivers_[6];
  std::unique_ptr<DcAuxI2cModel> dc_aux_i2c_;   // DCE 6/8: the Display Core's AUX and I2C engines
  IhWriter* ih_current_ = nullptr;
  std::unique_ptr<IhWriter> ih_;
  std::unique_ptr<DceIrqModel> dce_events_;
  std::unique_ptr<AudioEndpoints> audio_endpoints_;   // DCE 12 and DCN (DCE 6-11: dce_events_)
  // The display microcontroller of the CIK and VI chips' DCE engines, which
  // takes a panel's PSR and backlight (ABM) commands.
  std::unique_ptr<DceDmcuModel> dce_dmcu_;
  std::unique_ptr<Dce11FbcModel> dce11_fbc_;
  std::unique_ptr<PspModel> psp_;
  std::unique_ptr<SiCikSoc> si_cik_;
  std::unique_ptr<ViSocModel> vi_soc_;
  std::unique_ptr<LegacyMcModel> legacy_mc_;
  std::unique_ptr<GcV8Model> gc_v8_;
  std::unique_ptr<RzSmcModel> rz_smc_;
  std::unique_ptr<Mp1Model> mp1_;
  std::unique_ptr<SiSmcModel> si_smc_;
  const Smu7SmcModel* smu7_answering_ = nullptr;
  std::unique_ptr<Smu7SmcModel> smu7_smc_;
  std::unique_ptr<Smu8Model> smu8_;
  std::unique_ptr<GcV6V7Model> gc_v6_v7_;
  std::unique_ptr<Gc10Model> gc10_;
  std::unique_ptr<SdmaModel> sdma_;
  std::unique_ptr<LegacySdmaModel> legacy_sdma_;
  std::unique_ptr<SdmaViModel> sdma_vi_;
  std::vector<uint64_t> work_times_;   // virtual times of the last IBs (note_engine_work)
  bool powered_ = true;
  RegisterFile::Image power_on_regs_;
  std::shared_ptr<bool> self_alive_ = std::make_shared<bool>(true);
  uint32_t power_offs_ = 0;
  struct PowerOffHook {
    std::weak_ptr<bool> alive;
    std::function<void()> hook;
  };
  std::vector<PowerOffHook> power_off_hooks_;
};

inline std::shared_ptr<Gpu> make_gpu(uint16_t device_id, uint8_t revision = 0) {
  GpuConfig c;
  c.device_id = device_id;
  c.revision = revision;
  return std::make_shared<Gpu>(c);
}

}  // namespace sim
