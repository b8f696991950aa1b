/*
 * Plays the SMU's mailbox for a simulated GPU: a write to the message register runs the request
 * inside that register write and leaves a reply and a response code for the driver to read. Chip
 * message numbers are first turned into generic ones, so one dispatcher serves boards with
 * different numberings. A loader fills in the board's versions, clock levels and tables, which
 * later requests read or change; table contents move through a driver buffer whose address has to
 * be sent first. Requests get no answer until the firmware counts as started, by direct upload or
 * through the security processor's load. Injected faults, an optional firmware object and a script
 * can alter each answer.
 */
#include "sim/gpu/micro/mp1_model.h"

#include <algorithm>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"

namespace sim {

namespace {

// Indexed directly by generic message number, so on_message checks the number against
// SMU_MSG_MAX_COUNT before looking a name up.
const char* const kNames[orv::SMU_MSG_MAX_COUNT] = {
#define MP1_MSG_NAME(name) #name,
    SMU_MESSAGE_TYPES(MP1_MSG_NAME)
#undef MP1_MSG_NAME
};

constexpr uint32_t kSramBytes = 256u << 10;

std::string valid_tag() { return std::string(fixtures::kFwModelTag) + fixtures::fw_kind_name(fixtures::FwKind::SMC); }

}  // namespace

// Turns the driver's message map round: the driver goes from generic to firmware number, the model
// needs {firmware, generic}. Tables stay {generic, firmware}. A null message map gives no
// messages, while a null table map numbers the tables as the driver does.
Mp1Numbering mp1_numbering_of(const orv::smu_msg_mapping* message_map, const orv::smu_index_mapping* table_map) {
  Mp1Numbering n;
  for (uint32_t g = 0; message_map && g < orv::SMU_MSG_MAX_COUNT; g++)
    if (message_map[g].valid_mapping) n.messages.push_back({message_map[g].map_to, g});
  for (uint32_t t = 0; t < orv::SMU_TABLE_COUNT; t++)
    if (!table_map) n.tables.push_back({t, t});
    else if (table_map[t].valid_mapping) n.tables.push_back({t, table_map[t].map_to});
  return n;
}

// The model that answers each GPU's MP1: the latest one built on it (a
// test's own model takes over from the board's until it goes).
// Never destroyed: a board made in a static (a fuzz target's) goes after
// the statics of this file.
std::map<const Gpu*, std::vector<const Mp1Model*>>& Mp1Model::owners() {
  static auto* m = new std::map<const Gpu*, std::vector<const Mp1Model*>>;
  return *m;
}

// The last entry is the model in charge. The PCIe hooks ask this first, so an older model on the
// same GPU ignores uploads and flag reads until the newer one is gone.
bool Mp1Model::active() const {
  auto it = owners().find(&gpu_);
  return it != owners().end() && !it->second.empty() && it->second.back() == this;
}

// Removes this model by value, not from the end, so models of one GPU can go in any order. If the
// newest goes, the one before it becomes active again.
Mp1Model::~Mp1Model() {
  auto it = owners().find(&gpu_);
  if (it == owners().end()) return;
  std::vector<const Mp1Model*>& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (v.empty()) owners().erase(it);
}

Mp1Model::Mp1Model(Gpu& gpu, const Mp1Numbering& numbering)
    : gpu_(gpu), base_(gpu.profile().base(orv::MP1_HWIP, 0, 0)) {
  owners()[&gpu_].push_back(this);
  using namespace orv::regs;
  // emplace keeps the first entry for a repeated key. With a list from mp1_numbering_of, two
  // generic messages sharing a firmware number resolve to the lower generic one.
  for (const auto& [number, generic] : numbering.messages) chip_to_generic_.emplace(number, generic);
  for (const auto& [generic, number] : numbering.tables) table_numbers_.emplace(generic, number);
  RegisterFile& r = gpu_.regs();
  // The mailbox starts out as if a previous message had finished, so a driver that waits for a
  // non-zero response before its first message does not hang.
  r.poke(mmio(mmMP1_SMN_C2PMSG_90), SMU_RESP_OK);
  r.on_write(mmio(mmMP1_SMN_C2PMSG_90), [this](uint32_t, uint32_t v, uint32_t) {
    writes_.push_back({orv::regs::mmMP1_SMN_C2PMSG_90, v});
  });
  r.on_write(mmio(mmMP1_SMN_C2PMSG_82), [this](uint32_t, uint32_t v, uint32_t) {
    writes_.push_back({orv::regs::mmMP1_SMN_C2PMSG_82, v});
  });
  // This write is the doorbell. on_message takes the argument from register 82 as it stands now,
  // so the driver has to write the argument first.
  r.on_write(mmio(mmMP1_SMN_C2PMSG_66), [this](uint32_t, uint32_t v, uint32_t) {
    writes_.push_back({orv::regs::mmMP1_SMN_C2PMSG_66, v});
    on_message(v);
  });
  // Plays a late answer. With late_polls_ at 3, three reads return 0, the third also stores the
  // real response, and the fourth read sees it. The message's trace entry is completed at the same
  // moment.
  r.on_read(mmio(mmMP1_SMN_C2PMSG_90), [this](uint32_t, uint32_t stored) -> uint32_t {
    ++response_reads_;
    if (!late_polls_) return stored;
    if (--late_polls_ == 0) {
      gpu_.regs().poke(mmio(orv::regs::mmMP1_SMN_C2PMSG_90), late_response_);
      if (late_trace_ < trace_.size()) trace_[late_trace_].response = late_response_;
    }
    return 0;
  });
  // The direct upload: the image into SRAM, then 1 and 0 to the public
  // control register; and the firmware flags.
  gpu_.pcie().on_write([this](uint32_t a, uint32_t v) {
    if (!active()) return;
    // The lower bound is tested first because the subtraction is unsigned and would wrap for
    // addresses below the SRAM. Each dword is kept as four bytes, lowest first, keyed by offset.
    if (a >= smnMP1_SRAM && a - smnMP1_SRAM < kSramBytes) {
      for (uint32_t i = 0; i < 4; i++) sram_[a - smnMP1_SRAM + i] = uint8_t(v >> (8 * i));
    } else if (a == smnMP1_PUB_CTRL) {
      // The firmware starts on the 0 that follows a 1; a 0 on its own does nothing. The uploaded
      // tag lacks its first four characters, hence the substr(4) on the expected one.
      if (v == 1) pub_ctrl_ = 1;
      else if (v == 0 && pub_ctrl_ == 1) {
        pub_ctrl_ = 0;
        if (!never_starts_ && uploaded_tag() == valid_tag().substr(4)) started_ = true;
      }
    }
  });
  // Returning false leaves the read to the normal path. For the two flag addresses the stored
  // value is kept except for the interrupts-enabled bit, which is worked out afresh at each read.
  gpu_.pcie().on_read([this](uint32_t a, uint32_t* v) {
    if (!active()) return false;
    if (a != smnMP1_FIRMWARE_FLAGS && a != smnMP1_SMU9_FIRMWARE_FLAGS) return false;
    *v = (gpu_.pcie().peek(a) & ~MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED) |
         (check_started() ? MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED : 0);
    return true;
  });
  // The board firmware sets the hardware's critical temperature in the
  // thermal block of the SMU 11 discrete boards.
  const ChipProfile& p = gpu_.profile();
  // A zero base means the chip has no thermal block at this instance, and nothing is written.
  if (const uint32_t thm = p.base(orv::THM_HWIP, 0, 0); thm && p.family == GpuFamily::NV && !p.apu) {
    r.set_reset(4 * (thm + kThmIntCtrl), kBoardCriticalTemperature << kThmCtfShift);
    r.poke(4 * (thm + kThmIntCtrl), kBoardCriticalTemperature << kThmCtfShift);
  }
}

// The direct upload never writes the image's first dword, so the tag is
// compared from its fifth byte on.
std::string Mp1Model::uploaded_tag() const {
  std::string t;
  for (uint32_t i = 4; i < FwCatalogue::kTagBytes; i++) {
    auto it = sram_.find(i);
    // A gap in the upload or a zero byte ends the tag, so with nothing uploaded the result is
    // empty.
    if (it == sram_.end() || !it->second) break;
    t.push_back(char(it->second));
  }
  return t;
}

void Mp1Model::power_lost() {
  // An APU's SMU firmware is the platform's: it runs again from power-on.
  // A discrete board's comes back only with the security processor's load.
  if (!gpu_.profile().apu) started_ = false;
  sram_.clear();
  // Forgetting the 1 means a 0 written after the power loss cannot start the firmware by itself.
  // Dropping the late polls abandons an answer still on its way, whose trace entry keeps
  // SMU_RESP_NONE.
  pub_ctrl_ = 0;
  late_polls_ = 0;
  gpu_.regs().poke(mmio(orv::regs::mmMP1_SMN_C2PMSG_90), orv::regs::SMU_RESP_OK);
}

// Notices a load through the security processor lazily, when a message arrives or the flags are
// read, by looking in the firmware catalogue. The result sticks until power is lost, but
// never_starts_ overrides it even then.
bool Mp1Model::check_started() {
  if (!started_ && !never_starts_) {
    const FwCatalogueEntry* e = gpu_.fw_catalogue().find(kPspFwTypeSmc);
    if (e && e->tag == fixtures::fw_kind_name(fixtures::FwKind::SMC)) started_ = true;
  }
  return started_ && !never_starts_;
}

// Null until the driver has sent a power-play table with TransferTableDram2Smu. The pointer leads
// into received, so a later transfer of the same table changes what it shows.
const std::vector<uint8_t>* Mp1Model::pptable() const {
  auto it = received.find(table_id_of(orv::SMU_TABLE_PPTABLE));
  return it == received.end() ? nullptr : &it->second;
}

std::vector<uint32_t> Mp1Model::generic_trace() const {
  std::vector<uint32_t> out;
  for (const Mp1Message& m : trace_) out.push_back(m.generic);
  return out;
}

// An unmapped table gives ~0u, which cannot match a transfer's table number because dispatch cuts
// that to 16 bits.
uint32_t Mp1Model::table_id_of(uint32_t generic_table) const {
  auto it = table_numbers_.find(generic_table);
  return it == table_numbers_.end() ? ~0u : it->second;
}

// Runs the I2C request just stored in received: an 8-byte header, then 4-byte commands of {data,
// direction, read result, flags}. In the flags, 1 is a stop and 2 a restart. False makes the
// transfer answer SMU_RESP_FAIL.
bool Mp1Model::run_i2c(uint32_t bytes) {
  std::vector<uint8_t>& req = received[table_id_of(orv::SMU_TABLE_I2C_COMMANDS)];
  ++i2c_requests;
  last_i2c_request = req;
  if (bytes < 8) return false;
  // The header holds the 8-bit form of the address, so 0xA0 becomes the 7-bit 0x50.
  const uint32_t slave = (req[2] | req[3] << 8) >> 1;
  const uint32_t count = req[4];
  // Keeps the loop inside the request: 136 bytes leave room for (136 - 8) / 4 = 32 commands.
  if (count > (bytes - 8) / 4) return false;
  uint32_t addr = 0, written = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint8_t* c = &req[8 + 4 * i];
    if (c[3] & 2) written = 0;   // a restart keeps the address
    if (c[1] == 1) {
      // The first two bytes written after a start are the EEPROM offset, high byte first: 0x01
      // then 0x20 gives 0x0120. Further bytes are data, stored at rising offsets that wrap at the
      // EEPROM's size.
      if (written < 2) addr = ((addr << 8) | c[0]) & 0xFFFF;
      else if (slave == kEepromAddress) eeprom[addr++ % eeprom.size()] = c[0];
      ++written;
    } else {
      // A read from another slave gives 0xFF, as an idle bus would. The whole command goes back to
      // its place in the driver's buffer, so driver_table must still point at this request.
      c[2] = slave == kEepromAddress ? eeprom[addr++ % eeprom.size()] : 0xFF;
      if (!gpu_.write_back32(driver_table + 8 + 4 * i, c[0] | c[1] << 8 | c[2] << 16 | uint32_t(c[3]) << 24))
        return false;
    }
    if (c[3] & 1) written = 0;
  }
  return true;
}

// The SMU 13 request: {port, speed, 8-bit address, count} and 24 commands
// of {data, configuration}.
bool Mp1Model::run_i2c_smu13(uint32_t bytes) {
  std::vector<uint8_t>& req = received[table_id_of(orv::SMU_TABLE_I2C_COMMANDS)];
  ++i2c_requests;
  last_i2c_request = req;
  if (bytes < 4) return false;
  const uint32_t slave = req[2] >> 1;
  const uint32_t count = req[3];
  // For the 52-byte table this allows (52 - 4) / 2 = 24 commands.
  if (count > (bytes - 4) / 2) return false;
  uint32_t addr = 0, written = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint8_t* c = &req[4 + 2 * i];
    if (c[1] & 2) written = 0;   // a restart keeps the address
    if (c[1] & 4) {
      if (written < 2) addr = ((addr << 8) | c[0]) & 0xFFFF;
      else if (slave == kEepromAddress) eeprom[addr++ % eeprom.size()] = c[0];
      ++written;
    } else {
      // Here the byte read replaces the command's data byte, as the two-byte command has no
      // separate result field.
      c[0] = slave == kEepromAddress ? eeprom[addr++ % eeprom.size()] : 0xFF;
      // Write-back works in dwords but a command takes two bytes, so the dword around it is sent.
      // Command 1 sits at byte 6 and goes out with command 0 in the dword at 4. This relies on the
      // table size being a multiple of 4.
      const uint32_t at = (4 + 2 * i) & ~3u;
      const uint32_t w = req[at] | req[at + 1] << 8 | req[at + 2] << 16 | uint32_t(req[at + 3]) << 24;
      if (!gpu_.write_back32(driver_table + at, w)) return false;
    }
    if (c[1] & 1) written = 0;
  }
  return true;
}

void Mp1Model::load_ziza10(const Ziza10Board& b) {
  smu_version = b.smu_version;
  if_version = b.if_version;
  umc_fw_wa = b.umc_fw_wa;
  ppt_limit = 180;
  supported_features = b.supported;
  dpm_count_minus_one = false;
  dpm.clear();
  dpm[0] = {{500, 1900}, 1900};                 // GFXCLK, fine-grained
  dpm[1] = {{480, 800, 1000, 1100}, 1100};      // SOCCLK
  dpm[2] = {{100, 500, 625, b.uclk_top}, b.uclk_top};
  dpm[3] = {{300, 700}, 700};                   // DCLK
  dpm[4] = {{300, 800}, 800};                   // VCLK
  dpm[5] = {{400, 1200}, 1200};                 // DCEFCLK
  dpm[6] = {{400, 1200}, 1200};                 // DISPCLK
  dpm[7] = {{400, 1200}, 1200};                 // PIXCLK
  dpm[8] = {{300, 810}, 810};                   // PHYCLK
  // Table number to size in bytes. A transfer of a table not listed here fails.
  table_bytes = {{0, 1192}, {1, 384}, {5, 102400}, {6, 120}, {8, 136}, {9, 64}, {10, 72}};
  std::vector<uint8_t>& m = smu_tables[6];
  m.assign(120, 0);
  const uint16_t clocks[9] = {1500, 1000, 875, 700, 800, 1200, 1200, 1200, 810};
  for (uint32_t i = 0; i < 9; i++) set_metrics16(2 * i, clocks[i]);
  set_metrics16(18, 1200);   // average GFXCLK (after deep sleep)
  set_metrics16(20, 990);
  set_metrics16(22, 870);
  set_metrics16(24, 15);     // GFX activity
  set_metrics16(26, 40);
  set_metrics8(28, 0x40);
  set_metrics8(29, 1);
  set_metrics8(30, 0);
  set_metrics16(32, 95);     // socket power
  const uint16_t temps[] = {55, 62, 58, 50, 52};   // edge, hotspot, memory, VR GFX, VR memory 0
  for (uint32_t i = 0; i < 5; i++) set_metrics16(34 + 2 * i, temps[i]);
  set_metrics16(46, 49);     // VR SOC
  set_metrics16(56, 0x8006); // throttler bits 1, 2, 15
  set_metrics16(62, 1650);   // fan RPM
  set_metrics16(64, 1510);   // average GFXCLK before deep sleep
  set_metrics8(68, 3);       // PCIe rate index
  set_metrics8(69, 16);      // PCIe width
  // Byte offsets into the metrics table filled above: activity 24, the two average GFXCLKs 18 and
  // 64, power 32, then five temperatures from 34. They must move with the layout, as apply_load
  // and set_temperature write through them.
  live_metrics = {true, 24, 18, 64, 32, 34, 5};
  // The overdrive table: GFXCLK 500 - 1900 MHz, curve points at 800, 1350
  // and 1900 MHz without voltages, UCLK up to the top level.
  std::vector<uint8_t>& od = smu_tables[9];
  od.assign(64, 0);
  const uint16_t od_fields[] = {500, 1900, 800, 0, 1350, 0, 1900, 0, uint16_t(b.uclk_top)};
  for (uint32_t i = 0; i < 9; i++) {
    od[2 * i] = uint8_t(od_fields[i]);
    od[2 * i + 1] = uint8_t(od_fields[i] >> 8);
  }
}

// Raises readings in proportion to the engine load. It works on the copy dispatch is about to
// send, so the idle values in smu_tables stay as they are and the rise does not build up. At load
// 50, a power of 95 under a limit of 180 becomes 95 + 85 * 50 / 100 = 137.
void Mp1Model::apply_load(std::vector<uint8_t>* metrics) const {
  const uint32_t load = gpu_.engine_load();
  const LiveMetrics& l = live_metrics;
  if (!load || metrics->size() < l.temps + 2 * l.temp_count) return;
  std::vector<uint8_t>& m = *metrics;
  auto get = [&](uint32_t o) { return uint32_t(m[o] | m[o + 1] << 8); };
  auto rise = [&](uint32_t o, uint32_t top) {
    if (o + 2 > m.size()) return;
    const uint32_t idle = get(o);
    // An idle value already at or above the top is kept, which also stops the unsigned subtraction
    // from wrapping.
    const uint32_t v = top > idle ? idle + (top - idle) * load / 100 : idle;
    m[o] = uint8_t(v);
    m[o + 1] = uint8_t(v >> 8);
  };
  uint32_t gfx_top = 0;
  if (auto it = dpm.find(0); it != dpm.end() && !it->second.levels.empty()) gfx_top = it->second.levels.back();
  // soft_max holds the clock number in its upper half and MHz in the lower, so it applies when the
  // clock is 0 (GFXCLK) and the limit is non-zero. With a limit of 1600 and load 50, an idle 1200
  // becomes 1400.
  if (soft_max >> 16 == 0 && (soft_max & 0xFFFF) && (soft_max & 0xFFFF) < gfx_top) gfx_top = soft_max & 0xFFFF;
  rise(l.activity, 100);   // GFX activity
  rise(l.gfxclk, gfx_top); // average GFXCLK, after and before deep sleep
  rise(l.gfxclk2, gfx_top);
  rise(l.power, ppt_limit);   // socket power
  // A temperature of zero stays zero; an idle 55 reaches 80 at full load.
  for (uint32_t i = 0; i < l.temp_count; i++)   // temperatures, up to 25 degrees more
    if (const uint32_t o = l.temps + 2 * i; get(o)) rise(o, get(o) + 25);
}

// Low half first: 0x89ABCDEF is stored as EF CD AB 89.
void Mp1Model::set_metrics32(uint32_t offset, uint32_t v) {
  set_metrics16(offset, uint16_t(v));
  set_metrics16(offset + 2, uint16_t(v >> 16));
}

// Writes to the table metrics_table_no names at that moment, so a loader has to set that number
// before it fills in readings. The table grows if the offset lies past its end.
void Mp1Model::set_metrics16(uint32_t offset, uint16_t v) {
  std::vector<uint8_t>& m = smu_tables[metrics_table_no];
  if (m.size() < offset + 2) m.resize(offset + 2);
  m[offset] = uint8_t(v);
  m[offset + 1] = uint8_t(v >> 8);
}

void Mp1Model::set_metrics8(uint32_t offset, uint8_t v) {
  std::vector<uint8_t>& m = smu_tables[metrics_table_no];
  if (m.size() < offset + 1) m.resize(offset + 1);
  m[offset] = v;
}

void Mp1Model::set_fan(uint32_t full_scale, uint32_t measured_duty, uint32_t tach_period) {
  const uint32_t thm = gpu_.profile().base(orv::THM_HWIP, 0, 0);
  RegisterFile& r = gpu_.regs();
  r.poke(4 * (thm + 104), full_scale & 0xFF);
  r.poke(4 * (thm + 108), (measured_duty & 0xFF) << 9);
  r.poke(4 * (thm + 107), tach_period);
}

// Sets each temperature reading and raises interrupts on crossings, not on levels: with a high
// limit of 100, going from 55 to 105 raises one and going on to 106 raises none.
void Mp1Model::set_temperature(uint32_t degrees) {
  const LiveMetrics& l = live_metrics;
  const std::vector<uint8_t>& m = smu_tables[metrics_table_no];
  // On the first call the starting point is the first temperature in the metrics table, so it has
  // to be read before the loop below overwrites it.
  const uint32_t edge = l.temp_count && m.size() >= l.temps + 2 ? uint32_t(m[l.temps] | m[l.temps + 1] << 8) : 0;
  const uint32_t was = temperature_set_ ? temperature_ : edge;
  temperature_set_ = true;
  temperature_ = degrees;
  for (uint32_t i = 0; i < l.temp_count; i++) set_metrics16(l.temps + 2 * i, uint16_t(degrees));
  const uint32_t thm = gpu_.profile().base(orv::THM_HWIP, 0, 0);
  constexpr uint32_t kThmClient = 15, kSmuioClient = 22, kCtfSource = 83;
  const uint32_t v = gpu_.regs().peek(4 * (thm + kThmIntCtrl));
  const uint32_t high = v & 0xFF, low = (v >> 8) & 0xFF, critical = (v >> kThmCtfShift) & 0xFF;
  int source = -1;
  // A high limit of zero is off. A low limit of zero cannot fire, since no unsigned value is below
  // it. Bits 24 and 25 mask the high and low alert.
  if (high && was < high && degrees >= high && !(v & 1u << 24)) source = 0;
  else if (was >= low && degrees < low && !(v & 1u << 25)) source = 1;
  IhWriter* ih = gpu_.ih_writer();
  // Without an interrupt writer the new temperature still counts, so the crossing is not reported
  // later.
  if (!ih) return;
  if (source >= 0 && gpu_.regs().peek(4 * (thm + kThmIntEna))) {
    IhWriter::Vector vec;
    vec.client = kThmClient;
    vec.source = uint32_t(source);
    if (ih->raise(vec)) ++thermal_vectors_;
  }
  // The critical temperature trips the hardware's thermal trigger, which
  // the SMU's I/O block raises while the trigger is unmasked (bit 26 clear)
  // and the block's hardware interrupt is on (bit 28).
  if (critical && was < critical && degrees >= critical && !(v & 1u << 26) && (v & 1u << 28)) {
    IhWriter::Vector vec;
    vec.client = kSmuioClient;
    vec.source = kCtfSource;
    if (ih->raise(vec)) ++critical_vectors_;
  }
}

void Mp1Model::set_gfx_vid(uint32_t code) {
  gpu_.regs().poke(4 * (gpu_.profile().base(orv::SMUIO_HWIP, 0, 0) + 4), (code & 0xFF) << 16);
}

// An entry for the message itself wins over the general fault, even one of kind None, which
// exempts the message. count_ is read before on_message raises it, so from_nth_ = 2 starts with
// the third message.
Mp1Model::FaultSpec Mp1Model::fault_for(uint32_t generic) const {
  auto it = per_message_.find(generic);
  if (it != per_message_.end()) return it->second;
  if (from_fault_.kind != Fault::None && count_ >= from_nth_) return from_fault_;
  return {};
}

void Mp1Model::on_message(uint32_t chip_msg) {
  using namespace orv::regs;
  RegisterFile& r = gpu_.regs();
  const uint32_t arg = r.peek(mmio(mmMP1_SMN_C2PMSG_82));
  auto it = chip_to_generic_.find(chip_msg);
  const uint32_t generic = it == chip_to_generic_.end() ? ~0u : it->second;
  const char* own = firmware_ && generic == ~0u ? firmware_->name(chip_msg) : nullptr;
  // Reply starts as the argument and response as 0, which is what the trace shows for a message
  // left unanswered.
  Mp1Message m{generic, generic < orv::SMU_MSG_MAX_COUNT ? kNames[generic] : own ? own : "unknown", chip_msg, arg, arg,
               0};
  const FaultSpec f = fault_for(generic);
  ++count_;
  // No answer means the response register stays at SMU_RESP_NONE and the request has no effect,
  // though it is traced and counted.
  if (!check_started() || f.kind == Fault::NoAnswer) {
    r.poke(mmio(mmMP1_SMN_C2PMSG_90), SMU_RESP_NONE);
    trace_.push_back(m);
    return;
  }
  uint32_t reply = arg;
  uint32_t response = SMU_RESP_CMD_UNKNOWN;
  // The firmware object gets the first chance, and dispatch runs if it declines. A Respond fault
  // replaces just the code afterwards, so the request's side effects still happen. The script
  // comes last and can change both reply and response.
  if (!firmware_ || !firmware_->answer(*this, chip_msg, generic, arg, &reply, &response))
    response = generic == ~0u ? SMU_RESP_CMD_UNKNOWN : dispatch(generic, arg, &reply);
  if (f.kind == Fault::Respond) response = f.code;
  if (script_) script_(generic, arg, &reply, &response);
  m.reply = reply;
  r.poke(mmio(mmMP1_SMN_C2PMSG_82), reply);
  if (f.kind == Fault::Late && f.polls) {
    late_polls_ = f.polls;
    late_response_ = response;
    // The index this message will have once it is pushed below, so the read hook can fill in its
    // response later.
    late_trace_ = trace_.size();
    r.poke(mmio(mmMP1_SMN_C2PMSG_90), SMU_RESP_NONE);
    m.response = SMU_RESP_NONE;
  } else {
    r.poke(mmio(mmMP1_SMN_C2PMSG_90), response);
    m.response = response;
  }
  trace_.push_back(m);
}

uint32_t Mp1Model::dispatch(uint32_t g, uint32_t arg, uint32_t* reply) {
  using namespace orv;
  using orv::regs::SMU_RESP_FAIL;
  using orv::regs::SMU_RESP_OK;
  auto lo = [](uint64_t v) { return uint32_t(v); };
  auto hi = [](uint64_t v) { return uint32_t(v >> 32); };
  // Each half is replaced without touching the other, so the driver can send the high and low
  // words in either order.
  auto set_lo = [](uint64_t& v, uint32_t w) { v = (v & ~0xFFFFFFFFull) | w; };
  auto set_hi = [](uint64_t& v, uint32_t w) { v = (v & 0xFFFFFFFFull) | uint64_t(w) << 32; };
  // An APU's own handling comes first; messages it does not take fall through to the common
  // switch.
  if (uint32_t response; apu() && apu_dispatch(g, arg, reply, &response)) return response;
  switch (g) {
    case SMU_MSG_TestMessage: *reply = arg + 1; return SMU_RESP_OK;
    case SMU_MSG_GetSmuVersion: *reply = smu_version; return SMU_RESP_OK;
    case SMU_MSG_GetDriverIfVersion: *reply = if_version; return SMU_RESP_OK;
    case SMU_MSG_SetAllowedFeaturesMaskLow: set_lo(allowed_features, arg); return SMU_RESP_OK;
    case SMU_MSG_SetAllowedFeaturesMaskHigh: set_hi(allowed_features, arg); return SMU_RESP_OK;
    case SMU_MSG_EnableAllSmuFeatures:
      // Unsupported features are dropped silently: an allowed mask of 0x0F with 0x3C supported
      // enables 0x0C.
      enabled_features = (has_allowed_mask ? allowed_features : ~0ull) & supported_features;
      return SMU_RESP_OK;
    case SMU_MSG_GET_UMC_FW_WA: *reply = umc_fw_wa; return SMU_RESP_OK;
    case SMU_MSG_RunBtc:
    case SMU_MSG_RunAfllBtc:
    case SMU_MSG_RunDcBtc: ++btc_runs; *reply = 1; return SMU_RESP_OK;
    case SMU_MSG_EnableDeterminism: determinism_max = arg; return SMU_RESP_OK;
    case SMU_MSG_DisableDeterminism: determinism_max = 0; return SMU_RESP_OK;
    case SMU_MSG_BoardPowerCalibration: ++board_calibrations; return SMU_RESP_OK;
    case SMU_MSG_SetNumBadHbmPagesRetired: bad_pages = arg; return SMU_RESP_OK;
    case SMU_MSG_DFCstateControl: df_cstate = arg; return SMU_RESP_OK;
    case SMU_MSG_GmiPwrDnControl: xgmi_power_down = arg; return SMU_RESP_OK;
    case SMU_MSG_Mode1Reset: ++mode1_resets; return SMU_RESP_OK;
    case SMU_MSG_GfxDeviceDriverReset:
      if (arg == 1) ++mode1_resets;
      else if (arg == 2) ++mode2_resets;
      else return SMU_RESP_FAIL;
      return SMU_RESP_OK;
    case SMU_MSG_ReadSerialNumTop32: *reply = serial_top; return SMU_RESP_OK;
    case SMU_MSG_ReadSerialNumBottom32: *reply = serial_bottom; return SMU_RESP_OK;
    case SMU_MSG_SetSoftMinByFreq: soft_min = arg; return SMU_RESP_OK;
    case SMU_MSG_SetSoftMaxByFreq: soft_max = arg; return SMU_RESP_OK;
    case SMU_MSG_Enable2ndUSB20Port: usb20_port = arg; return SMU_RESP_OK;
    case SMU_MSG_SetGpoFeaturePMask: gpo_mask = arg; return SMU_RESP_OK;
    case SMU_MSG_DisallowGpo: disallow_gpo = arg; return SMU_RESP_OK;
    case SMU_MSG_PowerUpVcn:
    case SMU_MSG_PowerDownVcn:
    case SMU_MSG_PowerUpJpeg:
    case SMU_MSG_PowerDownJpeg:
    case SMU_MSG_EnterBaco:
    case SMU_MSG_ExitBaco:
    case SMU_MSG_SetWorkloadMask:
    case SMU_MSG_OverridePcieParameters:
    case SMU_MSG_SetMinDeepSleepDcefclk: *reply = 1; return SMU_RESP_OK;
    case SMU_MSG_DisableAllSmuFeatures: enabled_features = 0; return SMU_RESP_OK;
    case SMU_MSG_EnableSmuFeaturesLow: enabled_features |= arg; return SMU_RESP_OK;
    case SMU_MSG_EnableSmuFeaturesHigh: enabled_features |= uint64_t(arg) << 32; return SMU_RESP_OK;
    // Widened before inverting, so the upper 32 bits of the mask are ones and the high features
    // survive.
    case SMU_MSG_DisableSmuFeaturesLow: enabled_features &= ~uint64_t(arg); return SMU_RESP_OK;
    case SMU_MSG_DisableSmuFeaturesHigh: enabled_features &= ~(uint64_t(arg) << 32); return SMU_RESP_OK;
    case SMU_MSG_GetEnabledSmuFeatures: *reply = arg ? hi(enabled_features) : lo(enabled_features); return SMU_RESP_OK;
    case SMU_MSG_GetEnabledSmuFeaturesLow: *reply = lo(enabled_features); return SMU_RESP_OK;
    case SMU_MSG_GetEnabledSmuFeaturesHigh: *reply = hi(enabled_features); return SMU_RESP_OK;
    // The firmware's GFX voltage (0.25 mV units) at a frequency of its curve.
    case SMU_MSG_GetVoltageByDpm: *reply = kVoltageBase + (arg & 0xFFFF); return SMU_RESP_OK;
    case SMU_MSG_SetPptLimit: ppt_limit = arg; return SMU_RESP_OK;
    case SMU_MSG_GetPptLimit: *reply = ppt_limit; return SMU_RESP_OK;
    case SMU_MSG_SetDriverDramAddrHigh: set_hi(driver_table, arg); return SMU_RESP_OK;
    case SMU_MSG_SetDriverDramAddrLow: set_lo(driver_table, arg); return SMU_RESP_OK;
    case SMU_MSG_SetToolsDramAddrHigh: set_hi(tool_table, arg); return SMU_RESP_OK;
    case SMU_MSG_SetToolsDramAddrLow: set_lo(tool_table, arg); return SMU_RESP_OK;
    case SMU_MSG_DramLogSetDramAddrHigh: set_hi(dram_log, arg); return SMU_RESP_OK;
    case SMU_MSG_DramLogSetDramAddrLow: set_lo(dram_log, arg); return SMU_RESP_OK;
    case SMU_MSG_TransferTableSmu2Dram:
    case SMU_MSG_TransferTableDram2Smu: {
      const uint32_t id = arg & 0xFFFF;
      auto sz = table_bytes.find(id);
      // An address of zero counts as not set, so the driver must send its buffer address before
      // any transfer.
      if (sz == table_bytes.end() || !driver_table) return SMU_RESP_FAIL;
      const uint32_t bytes = sz->second;
      if (g == SMU_MSG_TransferTableSmu2Dram) {
        // A copy, so the load adjustments below touch what is sent and not the board's table. A
        // table without contents goes out as zeros through the resize.
        std::vector<uint8_t> data = smu_tables[id];
        if (live_metrics.on && id == metrics_table_no) apply_load(&data);
        if (firmware_ && id == metrics_table_no) firmware_->fill_metrics(*this, &data);
        if (apu() && id == metrics_table_id()) apply_apu_load(&data);
        data.resize((bytes + 3) & ~3u, 0);
        for (uint32_t i = 0; i < bytes; i += 4) {
          const uint32_t w = data[i] | data[i + 1] << 8 | data[i + 2] << 16 | uint32_t(data[i + 3]) << 24;
          if (!gpu_.write_back32(driver_table + i, w)) return SMU_RESP_FAIL;
        }
      } else {
        std::vector<uint8_t> data((bytes + 3) & ~3u);
        for (uint32_t i = 0; i < bytes; i += 4) {
          uint32_t w;
          if (!gpu_.read_back32(driver_table + i, &w)) return SMU_RESP_FAIL;
          for (uint32_t k = 0; k < 4; k++) data[i + k] = uint8_t(w >> (8 * k));
        }
        // Drops the padding that whole-dword reads may have added, so the stored table has its
        // exact size.
        data.resize(bytes);
        received[id] = std::move(data);
        // An I2C request runs as soon as it arrives. It has to be stored first, because both
        // runners take it from received.
        if (id == table_id_of(orv::SMU_TABLE_I2C_COMMANDS) &&
            !(i2c_layout == I2cLayout::Smu13 ? run_i2c_smu13(bytes) : run_i2c(bytes)))
          return SMU_RESP_FAIL;
      }
      return SMU_RESP_OK;
    }
    case SMU_MSG_GetDpmFreqByIndex:
    case SMU_MSG_GetMinDpmFreq:
    case SMU_MSG_GetMaxDpmFreq:
    case SMU_MSG_GetDcModeMaxDpmFreq: {
      // The upper half of the argument is the clock number, the lower half the level index.
      auto t = dpm.find(arg >> 16);
      if (t == dpm.end() || t->second.levels.empty()) return SMU_RESP_FAIL;
      const std::vector<uint32_t>& l = t->second.levels;
      if (g == SMU_MSG_GetMinDpmFreq) *reply = l.front();
      else if (g == SMU_MSG_GetMaxDpmFreq) *reply = l.back();
      else if (g == SMU_MSG_GetDcModeMaxDpmFreq) *reply = t->second.dc_max;
      else {
        const uint32_t index = arg & 0xFFFF;
        // Index 0xFF asks for the level count. For a clock with four levels the answer is 4, or 3
        // on firmware that gives the highest index instead.
        if (index == 0xFF) *reply = uint32_t(l.size()) - (dpm_count_minus_one ? 1 : 0);
        else if (index < l.size()) *reply = l[index];
        else return SMU_RESP_FAIL;
      }
      return SMU_RESP_OK;
    }
    // Other known messages are accepted without effect, and the reply stays equal to the argument.
    default: return SMU_RESP_OK;
  }
}

}  // namespace sim
