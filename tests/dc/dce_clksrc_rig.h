// A rig for the DCE clock sources, audio endpoints, DMCU and ABM: a
// register file reached through a CGS device on a dc_context (every access
// logged and costing device time), a video BIOS whose command slots record
// what they were handed, and the blocks' register records built from the
// register headers, as the pools will build them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_audio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_clk_src.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"

namespace dceclk {

namespace rc = orv::regs::dce11_clk_src;
namespace ra = orv::regs::dce11_audio;
namespace rd = orv::regs::dce11_dmcu;

// Gives block tests a fake device to run against: a CGS device that leads to a simulated register
// file, a recording video BIOS, and the address, shift and mask records the blocks take. A block
// calls through ctx.cgs_device into kCgsOps, whose two functions cast the device pointer back to
// the rig's struct, log the access, charge device time and then touch the register file. The BIOS
// works the same way, with captureless slots that find their object from the dc_bios pointer. The
// fixture at the end ties these together, and its SetUp must have run before a register is
// accessed, because the register file pointer starts out null.
struct Cgs {
  orv::zeduve_cgs_device dev{};  // first: the context's CGS handle points here
  sim::RegisterFile* regs = nullptr;
  // A register written twice appears twice here, so a test can check a sequence of values that the
  // final register content would hide.
  std::vector<std::pair<orv::u32, orv::u32>> writes;  // (dword, value) in order
  // Holds dword indices without the values read, enough to prove that a register was or was not
  // looked at.
  std::vector<orv::u32> reads;
};

// The cast from the device to its Cgs is valid because dev is the first member. Moving another
// member ahead of it would make the cast point at the wrong bytes.
inline orv::u32 cgs_read(orv::zeduve_cgs_device* d, orv::u32 dword) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->reads.push_back(dword);
  sim::g_kernel->device_access();
  // Drivers address registers by dword index while the register file takes byte addresses, so
  // index 0x10 becomes byte address 0x40, read 4 bytes wide.
  return orv::u32(c->regs->mmio_read(dword * 4, 4));
}

// The log entry and the device time come before the register file sees the value, so whatever the
// register file does in response to a write finds the entry already in the log.
inline void cgs_write(orv::zeduve_cgs_device* d, orv::u32 dword, orv::u32 value) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->writes.push_back({dword, value});
  sim::g_kernel->device_access();
  c->regs->mmio_write(dword * 4, 4, value);
}

// One constant table serves every Cgs, since the functions keep no state of their own and reach it
// through the device pointer they are given.
inline constexpr orv::zeduve_cgs_ops kCgsOps = {.read_register = cgs_read, .write_register = cgs_write};

// The BIOS: records every command, answers with the configured results.
struct FakeBios {
  orv::dc_bios base{};  // first: the blocks hold a dc_bios pointer to it
  // base.funcs points at this member, so the table lives exactly as long as the object and a test
  // can replace a single slot in place.
  orv::dc_vbios_funcs funcs{};
  // Parameters are stored by value, so a test can inspect them after the caller's own struct has
  // gone out of scope.
  std::vector<orv::bios_pixel_clock_params> set_pixel_clock;
  std::vector<orv::bios_adjust_pixel_clock_params> adjust;
  // The flag beside the parameters is the enable argument: true for switching spread spectrum on,
  // false for switching it off.
  std::vector<std::pair<orv::bios_ss_params, bool>> ss;
  orv::bios_parser_result set_pixel_clock_result = orv::BP_RESULT_OK;
  orv::bios_parser_result ss_result = orv::BP_RESULT_OK;
  // When false, adjust_pixel_clock still records the request but fails and leaves the caller's
  // parameters as they were.
  bool adjust_ok = true;
  orv::u32 adjusted_khz = 0;  // 0: the clock asked for
  orv::u32 adjust_ref_div = 0, adjust_post_div = 0;
  // Spread-spectrum records per signal kind (index = as_signal_type).
  std::vector<orv::bios_ss_info> ss_tables[7];
  // An entry index, applied to whichever signal kind is read. The default of -1 fails no entry
  // that a table holds.
  int ss_info_fail_at = -1;  // index whose read fails
  // One shared list for the commands, so a test can check their order across kinds, such as spread
  // spectrum going off before the pixel clock is set. The two spread-spectrum queries leave no
  // entry here.
  std::vector<std::string> calls;

  // Relies on base being the first member, as the slots receive nothing but the dc_bios pointer.
  static FakeBios* of(orv::dc_bios* b) { return reinterpret_cast<FakeBios*>(b); }

  // The lambdas capture nothing, which is what lets them convert to the plain function pointers of
  // the table; they reach the object through of() instead.
  FakeBios() {
    funcs.set_pixel_clock = [](orv::dc_bios* b, orv::bios_pixel_clock_params* p) {
      of(b)->calls.push_back("set_pixel_clock");
      of(b)->set_pixel_clock.push_back(*p);
      return of(b)->set_pixel_clock_result;
    };
    funcs.adjust_pixel_clock = [](orv::dc_bios* b, orv::bios_adjust_pixel_clock_params* p) {
      FakeBios* f = of(b);
      f->calls.push_back("adjust_pixel_clock");
      // Recorded before the answers are written into *p below, so the log keeps the clock and
      // dividers as the caller passed them in.
      f->adjust.push_back(*p);
      if (!f->adjust_ok) return orv::BP_RESULT_FAILURE;
      // With adjusted_khz at 0, a request for 148500 comes back as 148500; with adjusted_khz at
      // 150000 the same request comes back as 150000.
      p->adjusted_pixel_clock = f->adjusted_khz ? f->adjusted_khz : p->pixel_clock;
      p->reference_divider = f->adjust_ref_div;
      p->pixel_clock_post_divider = f->adjust_post_div;
      return orv::BP_RESULT_OK;
    };
    funcs.enable_spread_spectrum_on_ppll = [](orv::dc_bios* b, orv::bios_ss_params* p, bool enable) {
      of(b)->calls.push_back(enable ? "ss_on" : "ss_off");
      of(b)->ss.push_back({*p, enable});
      // The configured result applies to switching on. Switching off reports success even when
      // ss_result is set to a failure.
      return enable ? of(b)->ss_result : orv::BP_RESULT_OK;
    };
    // The count ignores ss_info_fail_at, so a caller that loops over it can meet a failure in the
    // middle. The signal kind indexes ss_tables directly and must be below 7.
    funcs.get_ss_entry_number = [](orv::dc_bios* b, orv::as_signal_type s) {
      return static_cast<orv::u32>(of(b)->ss_tables[s].size());
    };
    funcs.get_spread_spectrum_info = [](orv::dc_bios* b, orv::as_signal_type s, orv::u32 i, orv::bios_ss_info* out) {
      FakeBios* f = of(b);
      // With three records and ss_info_fail_at at 1, the count is 3, entries 0 and 2 are returned
      // and entry 1 answers BP_RESULT_NORECORD. An index past the end gets the same answer, and
      // *out is not written in either case.
      if (static_cast<int>(i) == f->ss_info_fail_at || i >= f->ss_tables[s].size()) return orv::BP_RESULT_NORECORD;
      *out = f->ss_tables[s][i];
      return orv::BP_RESULT_OK;
    };
    base.funcs = &funcs;
    base.fw_info_valid = true;
    base.fw_info.crystal_frequency = 100000;  // 100 MHz
    // These limits are in kHz like the crystal: the PLL input may run from 1 MHz to 100 MHz, which
    // puts the 100 MHz crystal exactly on the upper bound.
    base.fw_info.min_input_pxl_clk_pll_frequency = 1000;
    base.fw_info.max_input_pxl_clk_pll_frequency = 100000;
    // The PLL output range is 600 MHz to 1200 MHz, so the upper bound is twice the lower one.
    base.fw_info.min_output_pxl_clk_pll_frequency = 600000;
    base.fw_info.max_output_pxl_clk_pll_frequency = 1200000;
    base.fw_info.external_clock_source_frequency_for_dp = 540000;
  }
  // A copy would carry a base.funcs that still points into the source object, so copying is ruled
  // out.
  FakeBios(const FakeBios&) = delete;
};

// The arguments are all u32, so a swapped pair compiles without complaint. Note the order: the
// modulation frequency in Hz goes into spread_spectrum_range, and the clock limit in kHz into
// target_clock_range.
inline orv::bios_ss_info ss_record(orv::u32 flags, orv::u32 percentage, orv::u32 divider, orv::u32 mod_hz,
                                   orv::u32 range_khz) {
  orv::bios_ss_info i{};
  i.flags = flags;
  i.spread_spectrum_percentage = percentage;
  i.spread_percentage_divider = divider;
  i.spread_spectrum_range = mod_hz;
  i.target_clock_range = range_khz;
  return i;
}

// Register records of instance `pll` of the clock sources, from the header.
inline orv::dce110_clk_src_regs clk_src_regs(orv::u32 pll) {
  orv::dce110_clk_src_regs r{};
  // pll counts from 0, so 0 gives the PIXCLK1 and PHYPLLA registers themselves. The two resync
  // registers of successive PLLs are adjacent dwords, while PLL_CNTL moves by kPllStride.
  r.RESYNC_CNTL = rc::mmPIXCLK1_RESYNC_CNTL + pll;
  r.PIXCLK_RESYNC_CNTL = rc::mmPHYPLLA_PIXCLK_RESYNC_CNTL + pll;
  r.PLL_CNTL = rc::mmPLL_CNTL + rc::kPllStride * pll;
  // The DTO registers are indexed by timing generator, not by PLL, so the records of different
  // PLLs carry the same three arrays.
  for (orv::u32 tg = 0; tg < orv::CLK_SRC_MAX_TG; ++tg) {
    r.PHASE[tg] = rc::dp_dto_phase(tg);
    r.MODULO[tg] = rc::dp_dto_modulo(tg);
    r.PIXEL_RATE_CNTL[tg] = rc::pixel_rate_cntl(tg);
  }
  return r;
}
// The shift and mask builders both expand this list, so a field added here reaches both records at
// once. Each name must exist in the two driver structs and in the register header.
#define DCECLK_FIELDS(X)                                                                             \
  X(PLL_REF_DIV_SRC) X(DCCG_DEEP_COLOR_CNTL1) X(PHYPLLA_DCCG_DEEP_COLOR_CNTL)                         \
  X(PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE) X(PLL_POST_DIV_PIXCLK) X(PLL_REF_DIV) X(DP_DTO0_PHASE)         \
  X(DP_DTO0_MODULO) X(DP_DTO0_ENABLE)
inline orv::dce110_clk_src_shift clk_src_shift() {
  orv::dce110_clk_src_shift s{};
// X is defined just for this expansion and removed after it, because the mask builder gives the
// same macro a different body.
#define X(f) s.f = rc::f.shift;
  DCECLK_FIELDS(X)
#undef X
  return s;
}
inline orv::dce110_clk_src_mask clk_src_mask() {
  orv::dce110_clk_src_mask m{};
// Same list as the shifts, taking .mask instead; a shift from one field paired with the mask of
// another would write the wrong bits.
#define X(f) m.f = rc::f.mask;
  DCECLK_FIELDS(X)
#undef X
  return m;
}

// The index and data registers are offset per pin, so each endpoint has its own pair. The
// remaining registers carry no offset and are shared by the endpoints. pin must be a valid index
// of AUDIO_PIN_OFFSETS.
inline orv::dce_audio_registers audio_regs(orv::u32 pin) {
  orv::dce_audio_registers r{};
  r.AZ_F0_CODEC_ENDPOINT_INDEX = ra::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + ra::AUDIO_PIN_OFFSETS[pin];
  r.AZ_F0_CODEC_ENDPOINT_DATA = ra::mmAUDIO_F0_CODEC_ENDPOINT_DATA + ra::AUDIO_PIN_OFFSETS[pin];
  r.AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS = ra::mmAZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS;
  r.AZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES =
      ra::mmAZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES;
  r.AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES = ra::mmAZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES;
  r.DCCG_AUDIO_DTO_SOURCE = ra::mmDCCG_AUDIO_DTO_SOURCE;
  r.DCCG_AUDIO_DTO0_MODULE = ra::mmDCCG_AUDIO_DTO0_MODULE;
  r.DCCG_AUDIO_DTO0_PHASE = ra::mmDCCG_AUDIO_DTO0_PHASE;
  r.DCCG_AUDIO_DTO1_MODULE = ra::mmDCCG_AUDIO_DTO1_MODULE;
  r.DCCG_AUDIO_DTO1_PHASE = ra::mmDCCG_AUDIO_DTO1_PHASE;
  return r;
}
// Written out by hand instead of from a field list because some driver fields take their position
// from a header field of another name. A field added here needs its partner in audio_mask.
inline orv::dce_audio_shift audio_shift() {
  orv::dce_audio_shift s{};
  s.AZ_ENDPOINT_REG_INDEX = ra::AZ_ENDPOINT_REG_INDEX.shift;
  s.AZ_ENDPOINT_REG_DATA = ra::AZ_ENDPOINT_REG_DATA.shift;
  s.AUDIO_RATE_CAPABILITIES = ra::AUDIO_RATE_CAPABILITIES.shift;
  s.CLKSTOP = ra::CLKSTOP.shift;
  s.EPSS = ra::EPSS.shift;
  s.DCCG_AUDIO_DTO0_SOURCE_SEL = ra::DCCG_AUDIO_DTO0_SOURCE_SEL.shift;
  s.DCCG_AUDIO_DTO_SEL = ra::DCCG_AUDIO_DTO_SEL.shift;
  // The header describes one module field and one phase field, used for both DTO0 and DTO1, as the
  // two DTOs differ in register address and not in layout.
  s.DCCG_AUDIO_DTO0_MODULE = ra::DCCG_AUDIO_DTO_MODULE.shift;
  s.DCCG_AUDIO_DTO0_PHASE = ra::DCCG_AUDIO_DTO_PHASE.shift;
  s.DCCG_AUDIO_DTO1_MODULE = ra::DCCG_AUDIO_DTO_MODULE.shift;
  s.DCCG_AUDIO_DTO1_PHASE = ra::DCCG_AUDIO_DTO_PHASE.shift;
  s.DCCG_AUDIO_DTO2_USE_512FBR_DTO = ra::DCCG_AUDIO_DTO2_USE_512FBR_DTO.shift;
  return s;
}
// Must stay line for line in step with audio_shift. A field left out keeps the mask 0 from the
// value initialisation.
inline orv::dce_audio_mask audio_mask() {
  orv::dce_audio_mask m{};
  m.AZ_ENDPOINT_REG_INDEX = ra::AZ_ENDPOINT_REG_INDEX.mask;
  m.AZ_ENDPOINT_REG_DATA = ra::AZ_ENDPOINT_REG_DATA.mask;
  m.AUDIO_RATE_CAPABILITIES = ra::AUDIO_RATE_CAPABILITIES.mask;
  m.CLKSTOP = ra::CLKSTOP.mask;
  m.EPSS = ra::EPSS.mask;
  m.DCCG_AUDIO_DTO0_SOURCE_SEL = ra::DCCG_AUDIO_DTO0_SOURCE_SEL.mask;
  m.DCCG_AUDIO_DTO_SEL = ra::DCCG_AUDIO_DTO_SEL.mask;
  // The mask side of the same sharing: both DTOs take the single module and phase descriptors.
  m.DCCG_AUDIO_DTO0_MODULE = ra::DCCG_AUDIO_DTO_MODULE.mask;
  m.DCCG_AUDIO_DTO0_PHASE = ra::DCCG_AUDIO_DTO_PHASE.mask;
  m.DCCG_AUDIO_DTO1_MODULE = ra::DCCG_AUDIO_DTO_MODULE.mask;
  m.DCCG_AUDIO_DTO1_PHASE = ra::DCCG_AUDIO_DTO_PHASE.mask;
  m.DCCG_AUDIO_DTO2_USE_512FBR_DTO = ra::DCCG_AUDIO_DTO2_USE_512FBR_DTO.mask;
  return m;
}

// The MASTER_COMM registers go from driver to microcontroller and the SLAVE_COMM ones carry the
// other direction. Neither depends on an instance, so the function takes no argument.
inline orv::dce_dmcu_registers dmcu_regs() {
  orv::dce_dmcu_registers r{};
  r.DMCU_CTRL = rd::mmDMCU_CTRL;
  r.DMCU_STATUS = rd::mmDMCU_STATUS;
  r.DMCU_RAM_ACCESS_CTRL = rd::mmDMCU_RAM_ACCESS_CTRL;
  r.DCI_MEM_PWR_STATUS = rd::mmDCI_MEM_PWR_STATUS;
  r.DMU_MEM_PWR_CNTL = rd::mmDMU_MEM_PWR_CNTL;
  r.DMCU_IRAM_WR_CTRL = rd::mmDMCU_IRAM_WR_CTRL;
  r.DMCU_IRAM_WR_DATA = rd::mmDMCU_IRAM_WR_DATA;
  r.MASTER_COMM_DATA_REG1 = rd::mmMASTER_COMM_DATA_REG1;
  r.MASTER_COMM_DATA_REG2 = rd::mmMASTER_COMM_DATA_REG2;
  r.MASTER_COMM_DATA_REG3 = rd::mmMASTER_COMM_DATA_REG3;
  r.MASTER_COMM_CMD_REG = rd::mmMASTER_COMM_CMD_REG;
  r.MASTER_COMM_CNTL_REG = rd::mmMASTER_COMM_CNTL_REG;
  r.SLAVE_COMM_DATA_REG1 = rd::mmSLAVE_COMM_DATA_REG1;
  r.SLAVE_COMM_DATA_REG2 = rd::mmSLAVE_COMM_DATA_REG2;
  r.SLAVE_COMM_DATA_REG3 = rd::mmSLAVE_COMM_DATA_REG3;
  r.SLAVE_COMM_CMD_REG = rd::mmSLAVE_COMM_CMD_REG;
  r.SLAVE_COMM_CNTL_REG = rd::mmSLAVE_COMM_CNTL_REG;
  r.DMCU_IRAM_RD_CTRL = rd::mmDMCU_IRAM_RD_CTRL;
  r.DMCU_IRAM_RD_DATA = rd::mmDMCU_IRAM_RD_DATA;
  r.DMCU_INTERRUPT_TO_UC_EN_MASK = rd::mmDMCU_INTERRUPT_TO_UC_EN_MASK;
  r.SMU_INTERRUPT_CONTROL = rd::mmSMU_INTERRUPT_CONTROL;
  r.DC_DMCU_SCRATCH = rd::mmDC_DMCU_SCRATCH;
  return r;
}
// Serves both DMCU builders below, in the same way as the clock source list.
#define DCEDMCU_FIELDS(X)                                                                              \
  X(DMCU_IRAM_MEM_PWR_STATE) X(IRAM_HOST_ACCESS_EN) X(IRAM_WR_ADDR_AUTO_INC) X(IRAM_RD_ADDR_AUTO_INC) \
  X(DMCU_ENABLE) X(UC_IN_STOP_MODE) X(UC_IN_RESET) X(MASTER_COMM_CMD_REG_BYTE0) X(MASTER_COMM_INTERRUPT) \
  X(SLAVE_COMM_INTERRUPT) X(STATIC_SCREEN1_INT_TO_UC_EN) X(STATIC_SCREEN2_INT_TO_UC_EN)                 \
  X(STATIC_SCREEN3_INT_TO_UC_EN) X(STATIC_SCREEN4_INT_TO_UC_EN) X(MAIN_INTERRUPT_TO_UC_EN)             \
  X(ABM_INTERRUPT_TO_UC_EN) X(DC_SMU_INT_ENABLE)
inline orv::dce_dmcu_shift dmcu_shift() {
  orv::dce_dmcu_shift s{};
#define X(f) s.f = rd::f.shift;
  DCEDMCU_FIELDS(X)
#undef X
  return s;
}
inline orv::dce_dmcu_mask dmcu_mask() {
  orv::dce_dmcu_mask m{};
#define X(f) m.f = rd::f.mask;
  DCEDMCU_FIELDS(X)
#undef X
  return m;
}

// The MASTER_COMM entries have the same addresses as in dmcu_regs, so ABM and DMCU blocks built on
// one rig share a single mailbox, and a test sees the writes of both in one log.
inline orv::dce_abm_registers abm_regs() {
  orv::dce_abm_registers r{};
  r.DC_ABM1_HG_SAMPLE_RATE = rd::mmDC_ABM1_HG_SAMPLE_RATE;
  r.DC_ABM1_LS_SAMPLE_RATE = rd::mmDC_ABM1_LS_SAMPLE_RATE;
  r.BL1_PWM_BL_UPDATE_SAMPLE_RATE = rd::mmBL1_PWM_BL_UPDATE_SAMPLE_RATE;
  r.DC_ABM1_HG_MISC_CTRL = rd::mmDC_ABM1_HG_MISC_CTRL;
  r.DC_ABM1_IPCSC_COEFF_SEL = rd::mmDC_ABM1_IPCSC_COEFF_SEL;
  r.BL1_PWM_CURRENT_ABM_LEVEL = rd::mmBL1_PWM_CURRENT_ABM_LEVEL;
  r.BL1_PWM_TARGET_ABM_LEVEL = rd::mmBL1_PWM_TARGET_ABM_LEVEL;
  r.BL1_PWM_USER_LEVEL = rd::mmBL1_PWM_USER_LEVEL;
  r.DC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES = rd::mmDC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES;
  r.DC_ABM1_HGLS_REG_READ_PROGRESS = rd::mmDC_ABM1_HGLS_REG_READ_PROGRESS;
  r.DC_ABM1_ACE_OFFSET_SLOPE_0 = rd::mmDC_ABM1_ACE_OFFSET_SLOPE_0;
  r.DC_ABM1_ACE_THRES_12 = rd::mmDC_ABM1_ACE_THRES_12;
  r.MASTER_COMM_CNTL_REG = rd::mmMASTER_COMM_CNTL_REG;
  r.MASTER_COMM_CMD_REG = rd::mmMASTER_COMM_CMD_REG;
  r.MASTER_COMM_DATA_REG1 = rd::mmMASTER_COMM_DATA_REG1;
  r.BIOS_SCRATCH_2 = rd::mmBIOS_SCRATCH_2;
  return r;
}
inline orv::dce_abm_shift abm_shift() {
  orv::dce_abm_shift s{};
  s.ABM1_HG_NUM_OF_BINS_SEL = rd::ABM1_HG_NUM_OF_BINS_SEL.shift;
  s.ABM1_HG_VMAX_SEL = rd::ABM1_HG_VMAX_SEL.shift;
  s.ABM1_HG_BIN_BITWIDTH_SIZE_SEL = rd::ABM1_HG_BIN_BITWIDTH_SIZE_SEL.shift;
  s.ABM1_IPCSC_COEFF_SEL_R = rd::ABM1_IPCSC_COEFF_SEL_R.shift;
  s.ABM1_IPCSC_COEFF_SEL_G = rd::ABM1_IPCSC_COEFF_SEL_G.shift;
  s.ABM1_IPCSC_COEFF_SEL_B = rd::ABM1_IPCSC_COEFF_SEL_B.shift;
  // The current, target and user level registers have one layout in the header, so the three
  // driver fields take the same descriptor.
  s.BL1_PWM_CURRENT_ABM_LEVEL = rd::BL1_PWM_LEVEL.shift;
  s.BL1_PWM_TARGET_ABM_LEVEL = rd::BL1_PWM_LEVEL.shift;
  s.BL1_PWM_USER_LEVEL = rd::BL1_PWM_LEVEL.shift;
  s.ABM1_LS_MIN_PIXEL_VALUE_THRES = rd::ABM1_LS_MIN_PIXEL_VALUE_THRES.shift;
  s.ABM1_LS_MAX_PIXEL_VALUE_THRES = rd::ABM1_LS_MAX_PIXEL_VALUE_THRES.shift;
  s.ABM1_HG_REG_READ_MISSED_FRAME_CLEAR = rd::ABM1_HG_REG_READ_MISSED_FRAME_CLEAR.shift;
  s.ABM1_LS_REG_READ_MISSED_FRAME_CLEAR = rd::ABM1_LS_REG_READ_MISSED_FRAME_CLEAR.shift;
  s.ABM1_BL_REG_READ_MISSED_FRAME_CLEAR = rd::ABM1_BL_REG_READ_MISSED_FRAME_CLEAR.shift;
  s.MASTER_COMM_INTERRUPT = rd::MASTER_COMM_INTERRUPT.shift;
  s.MASTER_COMM_CMD_REG_BYTE0 = rd::MASTER_COMM_CMD_REG_BYTE0.shift;
  s.MASTER_COMM_CMD_REG_BYTE1 = rd::MASTER_COMM_CMD_REG_BYTE1.shift;
  s.MASTER_COMM_CMD_REG_BYTE2 = rd::MASTER_COMM_CMD_REG_BYTE2.shift;
  return s;
}
// Follows abm_shift field by field, including the one level descriptor used three times.
inline orv::dce_abm_mask abm_mask() {
  orv::dce_abm_mask m{};
  m.ABM1_HG_NUM_OF_BINS_SEL = rd::ABM1_HG_NUM_OF_BINS_SEL.mask;
  m.ABM1_HG_VMAX_SEL = rd::ABM1_HG_VMAX_SEL.mask;
  m.ABM1_HG_BIN_BITWIDTH_SIZE_SEL = rd::ABM1_HG_BIN_BITWIDTH_SIZE_SEL.mask;
  m.ABM1_IPCSC_COEFF_SEL_R = rd::ABM1_IPCSC_COEFF_SEL_R.mask;
  m.ABM1_IPCSC_COEFF_SEL_G = rd::ABM1_IPCSC_COEFF_SEL_G.mask;
  m.ABM1_IPCSC_COEFF_SEL_B = rd::ABM1_IPCSC_COEFF_SEL_B.mask;
  m.BL1_PWM_CURRENT_ABM_LEVEL = rd::BL1_PWM_LEVEL.mask;
  m.BL1_PWM_TARGET_ABM_LEVEL = rd::BL1_PWM_LEVEL.mask;
  m.BL1_PWM_USER_LEVEL = rd::BL1_PWM_LEVEL.mask;
  m.ABM1_LS_MIN_PIXEL_VALUE_THRES = rd::ABM1_LS_MIN_PIXEL_VALUE_THRES.mask;
  m.ABM1_LS_MAX_PIXEL_VALUE_THRES = rd::ABM1_LS_MAX_PIXEL_VALUE_THRES.mask;
  m.ABM1_HG_REG_READ_MISSED_FRAME_CLEAR = rd::ABM1_HG_REG_READ_MISSED_FRAME_CLEAR.mask;
  m.ABM1_LS_REG_READ_MISSED_FRAME_CLEAR = rd::ABM1_LS_REG_READ_MISSED_FRAME_CLEAR.mask;
  m.ABM1_BL_REG_READ_MISSED_FRAME_CLEAR = rd::ABM1_BL_REG_READ_MISSED_FRAME_CLEAR.mask;
  m.MASTER_COMM_INTERRUPT = rd::MASTER_COMM_INTERRUPT.mask;
  m.MASTER_COMM_CMD_REG_BYTE0 = rd::MASTER_COMM_CMD_REG_BYTE0.mask;
  m.MASTER_COMM_CMD_REG_BYTE1 = rd::MASTER_COMM_CMD_REG_BYTE1.mask;
  m.MASTER_COMM_CMD_REG_BYTE2 = rd::MASTER_COMM_CMD_REG_BYTE2.mask;
  return m;
}

class DceBlockTest : public dctest::DcMachineTest {
 protected:
  sim::RegisterFile regs{0x40000};
  Cgs cgs;
  // Zeroed here and filled in by SetUp, so a pointer the test does not set stays null.
  orv::dc_context ctx{};

  // The base class goes first. The register file is attached before the context is given the
  // device, so nothing can reach a Cgs whose regs is still null.
  void SetUp() override {
    DcMachineTest::SetUp();
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    ctx.dce_version = orv::DCE_VERSION_11_0;
  }

  // Goes straight to the register file, so looking at a value adds nothing to the read log and
  // charges no device time through the CGS functions.
  orv::u32 peek(orv::u32 dword) const { return regs.peek(dword * 4); }
  // Presets made this way do not show up in writes_to, which therefore reports what the code under
  // test wrote.
  void poke(orv::u32 dword, orv::u32 v) { regs.poke(dword * 4, v); }
  // Keeps the order of the log: after writes (5, 3), (7, 9) and (5, 1), asking for register 5
  // gives {3, 1}. A register that was not written gives an empty list.
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (w.first == dword) out.push_back(w.second);
    return out;
  }
};

}  // namespace dceclk
