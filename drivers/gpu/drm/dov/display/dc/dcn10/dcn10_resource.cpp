// The DCN 1.0 resource pool: the shared shift and mask records of the
// blocks, the block creators, the create table of the common construct,
// the construct itself with its capabilities and debug defaults, and the
// destruct that releases a whole or half-built pool.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn10_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// The construct takes num_timing_generator as the pipe count before fused-off pipes are removed,
// and create_ddc_engines takes num_ddc as the number of AUX and I2C pairs to build.
const resource_caps dcn10_res_cap = {
    .num_timing_generator = 4,
    .num_opp = 4,
    .num_video_plane = 4,
    .num_audio = 4,
    .num_stream_encoder = 4,
    .num_pll = 4,
    .num_dwb = 0,
    .num_ddc = 4,
};

// Chosen when the context's version is DCN_VERSION_1_01. It has one pipe less than the table above
// but still four DDC lines, so both variants build four AUX and four I2C engines.
const resource_caps dcn101_res_cap = {
    .num_timing_generator = 3,
    .num_opp = 3,
    .num_video_plane = 3,
    .num_audio = 3,
    .num_stream_encoder = 3,
    .num_pll = 3,
    .num_dwb = 0,
    .num_ddc = 4,
};

namespace {

namespace r10 = regs::dcn10;
namespace r20 = regs::dcn20;
namespace rd = regs::dce11_dmcu;

// Passed to the register-number helpers that the creators below share with DCN 2.0, which is how
// one set of helpers serves both generations.
constexpr u32 kBase = r10::DCN10_DISPLAY_BASE;
// The hardware's pipe count, not the usable one. It bounds the fuse loop in the construct and
// sizes the MPC.
constexpr u32 kMaxPipes = r10::PIPE_COUNT;
// Bounds the stream encoder's engine id as well as the link encoder's DDC channel and hot-plug
// line, each of which therefore has to lie in 0 to 3.
constexpr u32 kDigs = 4;

// No constructor runs, so T has to be usable from all-zero bytes. The creators and the destruct
// count on that: a pointer not yet set reads as null.
template <typename T>
T* zalloc() {
  // GFP_KERNEL may sleep, so the creators cannot run in atomic context. A failed allocation comes
  // back as null and the callers test for it.
  return static_cast<T*>(kzalloc(sizeof(T), GFP_KERNEL));
}

// --- Shared shift and mask records --------------------------------------------------------------

constexpr dcn_hubp_shift make_hubp_shift() {
  // Starting from zero matters: a field that neither list below names keeps shift 0 and, in the
  // twin record, mask 0.
  dcn_hubp_shift s{};
// The parameter is called `sh` because a parameter named `s` would also replace the record's name
// in `s.field`.
#define F(reg, field, sh, m) s.field = static_cast<u8>(sh);
// The extra DCN 1.0 list has no register column, hence a second macro with one argument less.
#define E(field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN20_HUBP_FIELDS(F)
  ORV_DCN10_HUBP_EXTRA_FIELD_BITS(E)
#undef F
#undef E
  return s;
}
// Twin of make_hubp_shift. It expands the same two lists, so each field gets its shift and its
// mask from the same entry.
constexpr dcn_hubp_mask make_hubp_mask() {
  dcn_hubp_mask m{};
// Here the mask parameter is `mk`, since `m` is the record being filled and must not be
// substituted.
#define F(reg, field, sh, mk) m.field = mk;
#define E(field, sh, mk) m.field = mk;
  ORV_DCN20_HUBP_FIELDS(F)
  ORV_DCN10_HUBP_EXTRA_FIELD_BITS(E)
#undef F
#undef E
  return m;
}
// Expands the DCN 2.0 list plus the bit positions for the names declared in dcn10_optc.h. The DCN
// 3.x members of the record stay 0 because no list here reaches them.
constexpr dcn_optc_shift make_optc_shift() {
  dcn_optc_shift s{};
#define F(reg, field, sh, m) s.field = static_cast<u8>(sh);
#define E(field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN20_OPTC_FIELDS(F)
  ORV_DCN10_OPTC_EXTRA_FIELD_BITS(E)
#undef F
#undef E
  return s;
}
constexpr dcn_optc_mask make_optc_mask() {
  dcn_optc_mask m{};
#define F(reg, field, sh, mk) m.field = mk;
#define E(field, sh, mk) m.field = mk;
  ORV_DCN20_OPTC_FIELDS(F)
  ORV_DCN10_OPTC_EXTRA_FIELD_BITS(E)
#undef F
#undef E
  return m;
}
// One list is enough here: the DCN 1.0 hubbub uses the DCN 2.0 field positions with no extras.
constexpr dcn_hubbub_shift make_hubbub_shift() {
  dcn_hubbub_shift s{};
#define F(reg, field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN20_HUBBUB_FIELDS(F)
#undef F
  return s;
}
constexpr dcn_hubbub_mask make_hubbub_mask() {
  dcn_hubbub_mask m{};
#define F(reg, field, sh, mk) m.field = mk;
  ORV_DCN20_HUBBUB_FIELDS(F)
#undef F
  return m;
}
// One record holds the DIG, AUX and HPD fields together, because stream encoders and link encoders
// are both given the same pair, kEncShift and kEncMask.
constexpr dcn10_enc_shift make_enc_shift() {
  dcn10_enc_shift s{};
#define F(reg, field, sh, m) s.field = static_cast<u8>(sh);
  ORV_DCN20_DIG_FIELDS(F)
  ORV_DCN20_AUX_FIELDS(F)
  ORV_DCN20_HPD_FIELDS(F)
#undef F
  return s;
}
constexpr dcn10_enc_mask make_enc_mask() {
  dcn10_enc_mask m{};
#define F(reg, field, sh, mk) m.field = mk;
  ORV_DCN20_DIG_FIELDS(F)
  ORV_DCN20_AUX_FIELDS(F)
  ORV_DCN20_HPD_FIELDS(F)
#undef F
  return m;
}

// These records are built at compile time and live as long as the driver. The block objects keep
// pointers to them, so they may not become locals; they can be shared because field positions do
// not depend on the instance.
constexpr dcn_hubp_shift kHubpShift = make_hubp_shift();
constexpr dcn_hubp_mask kHubpMask = make_hubp_mask();
constexpr dcn_optc_shift kOptcShift = make_optc_shift();
constexpr dcn_optc_mask kOptcMask = make_optc_mask();
constexpr dcn_hubbub_shift kHubbubShift = make_hubbub_shift();
constexpr dcn_hubbub_mask kHubbubMask = make_hubbub_mask();
constexpr dcn10_enc_shift kEncShift = make_enc_shift();
constexpr dcn10_enc_mask kEncMask = make_enc_mask();

// The input pixel processor has a single field, so it is written by hand: shift 0 with mask 0x1 is
// the lowest bit of the register.
constexpr dcn10_ipp_shift kIppShift = {.CURSOR_ENABLE = 0};
constexpr dcn10_ipp_mask kIppMask = {.CURSOR_ENABLE = 0x1};

// --- Sequencer record --------------------------------------------------------------------------

constexpr dcn_hwseq_reg_record make_hwseq_regs() {
  // One record for the whole sequencer. Registers not assigned below stay 0.
  dcn_hwseq_reg_record r{};
  r.DC_IP_REQUEST_CNTL = r10::hwseq_reg(r10::HWSEQ_DC_IP_REQUEST_CNTL);
  // Power gating has a configuration and a status register per domain, stored under the same index
  // so that a request and its acknowledgement can be paired.
  for (u32 d = 0; d < r10::HWSEQ_PG_DOMAINS; ++d) {
    r.DOMAIN_PG_CONFIG[d] = r10::domain_pg_config(d);
    r.DOMAIN_PG_STATUS[d] = r10::domain_pg_status(d);
  }
  // Adds the display index to the first enumerator, so the DVGA_CONTROL entries of the register
  // table have to be consecutive: v = 2 takes the entry two after HWSEQ_DVGA_CONTROL.
  for (u32 v = 0; v < static_cast<u32>(DCN_HWSEQ_VGA_DISPLAYS); ++v)
    r.DVGA_CONTROL[v] = r10::hwseq_reg(r10::HWSEQ_DVGA_CONTROL + v);
  r.VGA_TEST_CONTROL = r10::hwseq_reg(r10::HWSEQ_VGA_TEST_CONTROL);
  // The clock and hubbub registers are looked up in the DCN 2.0 tables with the DCN 1.0 base,
  // whereas hwseq_reg takes no base argument.
  r.REFCLK_CNTL = r20::dccg_reg(kBase, r20::DCCG_REFCLK_CNTL);
  r.DCHUBBUB_GLOBAL_TIMER_CNTL = r20::hubbub_reg(kBase, r20::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL);
  r.DIO_MEM_PWR_CTRL = r10::hwseq_reg(r10::HWSEQ_DIO_MEM_PWR_CTRL);
  r.DCCG_GATE_DISABLE_CNTL = r10::hwseq_reg(r10::HWSEQ_DCCG_GATE_DISABLE_CNTL);
  r.DCCG_GATE_DISABLE_CNTL2 = r10::hwseq_reg(r10::HWSEQ_DCCG_GATE_DISABLE_CNTL2);
  r.DCFCLK_CNTL = r10::hwseq_reg(r10::HWSEQ_DCFCLK_CNTL);
  // Comes from the DCE 11 I2C register list as a finished register number, so no base or lookup is
  // applied.
  r.MICROSECOND_TIME_BASE_DIV = regs::dce110_i2c::mmMICROSECOND_TIME_BASE_DIV;
  r.MILLISECOND_TIME_BASE_DIV = r10::hwseq_reg(r10::HWSEQ_MILLISECOND_TIME_BASE_DIV);
  r.DISPCLK_FREQ_CHANGE_CNTL = r20::dccg_reg(kBase, r20::DCCG_DISPCLK_FREQ_CHANGE_CNTL);
  r.RBBMIF_TIMEOUT_DIS = r10::hwseq_reg(r10::HWSEQ_RBBMIF_TIMEOUT_DIS);
  r.RBBMIF_TIMEOUT_DIS_2 = r10::hwseq_reg(r10::HWSEQ_RBBMIF_TIMEOUT_DIS_2);
  return r;
}

constexpr dcn_hwseq_field_shift make_hwseq_shift() {
  // Must assign the same ten fields as make_hwseq_mask. A field present in only one of the two
  // would be programmed with a zero shift or a zero mask.
  dcn_hwseq_field_shift s{};
  s.IP_REQUEST_EN = static_cast<u8>(r10::IP_REQUEST_EN.shift);
  s.DOMAIN_POWER_FORCEON = static_cast<u8>(r10::DOMAIN_POWER_FORCEON.shift);
  s.DOMAIN_POWER_GATE = static_cast<u8>(r10::DOMAIN_POWER_GATE.shift);
  s.DOMAIN_PGFSM_PWR_STATUS = static_cast<u8>(r10::DOMAIN_PGFSM_PWR_STATUS.shift);
  s.VGA_MODE_ENABLE = static_cast<u8>(r10::VGA_MODE_ENABLE.shift);
  s.VGA_TEST_ENABLE = static_cast<u8>(r10::VGA_TEST_ENABLE.shift);
  s.VGA_TEST_RENDER_START = static_cast<u8>(r10::VGA_TEST_RENDER_START.shift);
  // The DCN 2.0 header has separate __SHIFT and _MASK constants where the DCN 1.0 one has a shift
  // and mask pair, so these two fields are spelled differently from their neighbours.
  s.DCHUBBUB_GLOBAL_TIMER_ENABLE = static_cast<u8>(r20::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_ENABLE__SHIFT);
  s.DCHUBBUB_GLOBAL_TIMER_REFDIV = static_cast<u8>(r20::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_REFDIV__SHIFT);
  s.DCFCLK_GATE_DIS = static_cast<u8>(r10::DCFCLK_GATE_DIS.shift);
  return s;
}
// Counterpart of make_hwseq_shift; a new sequencer field needs a line in both.
constexpr dcn_hwseq_field_mask make_hwseq_mask() {
  dcn_hwseq_field_mask m{};
  m.IP_REQUEST_EN = r10::IP_REQUEST_EN.mask;
  m.DOMAIN_POWER_FORCEON = r10::DOMAIN_POWER_FORCEON.mask;
  m.DOMAIN_POWER_GATE = r10::DOMAIN_POWER_GATE.mask;
  m.DOMAIN_PGFSM_PWR_STATUS = r10::DOMAIN_PGFSM_PWR_STATUS.mask;
  m.VGA_MODE_ENABLE = r10::VGA_MODE_ENABLE.mask;
  m.VGA_TEST_ENABLE = r10::VGA_TEST_ENABLE.mask;
  m.VGA_TEST_RENDER_START = r10::VGA_TEST_RENDER_START.mask;
  m.DCHUBBUB_GLOBAL_TIMER_ENABLE = r20::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_ENABLE_MASK;
  m.DCHUBBUB_GLOBAL_TIMER_REFDIV = r20::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_REFDIV_MASK;
  m.DCFCLK_GATE_DIS = r10::DCFCLK_GATE_DIS.mask;
  return m;
}

// dcn10_hwseq_create hands these three out through pointers of the DCE types, so their real layout
// is known only to code that casts them back.
constexpr dcn_hwseq_reg_record kHwseqRegs = make_hwseq_regs();
constexpr dcn_hwseq_field_shift kHwseqShift = make_hwseq_shift();
constexpr dcn_hwseq_field_mask kHwseqMask = make_hwseq_mask();

// --- DMCU and ABM (the DCE 11 layout) ----------------------------------------------------------

constexpr dce_dmcu_registers make_dmcu_regs() {
  // These are complete register numbers, so neither base nor instance enters: there is a single
  // DMCU.
  dce_dmcu_registers r{};
  r.DMCU_CTRL = rd::mmDMCU_CTRL;
  r.DMCU_STATUS = rd::mmDMCU_STATUS;
  r.DMCU_RAM_ACCESS_CTRL = rd::mmDMCU_RAM_ACCESS_CTRL;
  r.DCI_MEM_PWR_STATUS = rd::mmDCI_MEM_PWR_STATUS;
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

// One list feeds both the shift and the mask builder, so the two cannot drift apart. Each name has
// to exist as a record member and as a constant in the DCE 11 header.
#define DCN10_DMCU_FIELDS(X)                                                                            \
  X(DMCU_IRAM_MEM_PWR_STATE) X(IRAM_HOST_ACCESS_EN) X(IRAM_WR_ADDR_AUTO_INC) X(IRAM_RD_ADDR_AUTO_INC)   \
  X(DMCU_ENABLE) X(UC_IN_STOP_MODE) X(UC_IN_RESET) X(MASTER_COMM_CMD_REG_BYTE0) X(MASTER_COMM_INTERRUPT) \
  X(SLAVE_COMM_INTERRUPT) X(STATIC_SCREEN1_INT_TO_UC_EN) X(STATIC_SCREEN2_INT_TO_UC_EN)                   \
  X(STATIC_SCREEN3_INT_TO_UC_EN) X(STATIC_SCREEN4_INT_TO_UC_EN) X(MAIN_INTERRUPT_TO_UC_EN)               \
  X(ABM_INTERRUPT_TO_UC_EN) X(DC_SMU_INT_ENABLE)

constexpr dce_dmcu_shift make_dmcu_shift() {
  dce_dmcu_shift s{};
// The one argument serves twice: `s.f` is the record member and `rd::f` the shift and mask pair of
// the same name.
#define X(f) s.f = static_cast<u8>(rd::f.shift);
  DCN10_DMCU_FIELDS(X)
#undef X
  return s;
}
constexpr dce_dmcu_mask make_dmcu_mask() {
  dce_dmcu_mask m{};
#define X(f) m.f = rd::f.mask;
  DCN10_DMCU_FIELDS(X)
#undef X
  return m;
}
#undef DCN10_DMCU_FIELDS

// The MASTER_COMM registers here are the same constants make_dmcu_regs uses, so the ABM and DMCU
// objects address the same command registers.
constexpr dce_abm_registers make_abm_regs() {
  dce_abm_registers r{};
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

// Two names per entry: the record member first, then the header constant. They differ for the
// three backlight levels, BL1_PWM_CURRENT_ABM_LEVEL, BL1_PWM_TARGET_ABM_LEVEL and
// BL1_PWM_USER_LEVEL, which all take their bits from BL1_PWM_LEVEL.
#define DCN10_ABM_FIELDS(X)                                                                         \
  X(ABM1_HG_NUM_OF_BINS_SEL, ABM1_HG_NUM_OF_BINS_SEL) X(ABM1_HG_VMAX_SEL, ABM1_HG_VMAX_SEL)        \
  X(ABM1_HG_BIN_BITWIDTH_SIZE_SEL, ABM1_HG_BIN_BITWIDTH_SIZE_SEL)                                   \
  X(ABM1_IPCSC_COEFF_SEL_R, ABM1_IPCSC_COEFF_SEL_R) X(ABM1_IPCSC_COEFF_SEL_G, ABM1_IPCSC_COEFF_SEL_G) \
  X(ABM1_IPCSC_COEFF_SEL_B, ABM1_IPCSC_COEFF_SEL_B) X(BL1_PWM_CURRENT_ABM_LEVEL, BL1_PWM_LEVEL)     \
  X(BL1_PWM_TARGET_ABM_LEVEL, BL1_PWM_LEVEL) X(BL1_PWM_USER_LEVEL, BL1_PWM_LEVEL)                   \
  X(ABM1_LS_MIN_PIXEL_VALUE_THRES, ABM1_LS_MIN_PIXEL_VALUE_THRES)                                   \
  X(ABM1_LS_MAX_PIXEL_VALUE_THRES, ABM1_LS_MAX_PIXEL_VALUE_THRES)                                   \
  X(ABM1_HG_REG_READ_MISSED_FRAME_CLEAR, ABM1_HG_REG_READ_MISSED_FRAME_CLEAR)                       \
  X(ABM1_LS_REG_READ_MISSED_FRAME_CLEAR, ABM1_LS_REG_READ_MISSED_FRAME_CLEAR)                       \
  X(ABM1_BL_REG_READ_MISSED_FRAME_CLEAR, ABM1_BL_REG_READ_MISSED_FRAME_CLEAR)                       \
  X(MASTER_COMM_INTERRUPT, MASTER_COMM_INTERRUPT) X(MASTER_COMM_CMD_REG_BYTE0, MASTER_COMM_CMD_REG_BYTE0) \
  X(MASTER_COMM_CMD_REG_BYTE1, MASTER_COMM_CMD_REG_BYTE1) X(MASTER_COMM_CMD_REG_BYTE2, MASTER_COMM_CMD_REG_BYTE2)

constexpr dce_abm_shift make_abm_shift() {
  dce_abm_shift s{};
// `f` picks the member and `h` the constant, so BL1_PWM_USER_LEVEL receives the shift of
// BL1_PWM_LEVEL.
#define X(f, h) s.f = static_cast<u8>(rd::h.shift);
  DCN10_ABM_FIELDS(X)
#undef X
  return s;
}
constexpr dce_abm_mask make_abm_mask() {
  dce_abm_mask m{};
#define X(f, h) m.f = rd::h.mask;
  DCN10_ABM_FIELDS(X)
#undef X
  return m;
}
#undef DCN10_ABM_FIELDS

constexpr dce_dmcu_registers kDmcuRegs = make_dmcu_regs();
constexpr dce_dmcu_shift kDmcuShift = make_dmcu_shift();
constexpr dce_dmcu_mask kDmcuMask = make_dmcu_mask();
constexpr dce_abm_registers kAbmRegs = make_abm_regs();
constexpr dce_abm_shift kAbmShift = make_abm_shift();
constexpr dce_abm_mask kAbmMask = make_abm_mask();

// Initialised by position, so the order has to follow the members of bios_scratch_registers. The
// construct stores this record's address in the BIOS object, which may outlive the pool; static
// storage keeps the pointer valid.
constexpr bios_scratch_registers kBiosScratchRegs = {r10::mmBIOS_SCRATCH_3, r10::mmBIOS_SCRATCH_6};

// The clock sources, audio endpoints, AUX and I2C engines keep the DCE 11
// register layout; the DCE pool's creators build them with these names.
constexpr dce_pool_desc kDcn10Desc = {
    .version = DCN_VERSION_1_0,
    .create_name = "dcn10_create_resource_pool",
    .construct_name = "dcn10_resource_construct",
    .clk_src_create_name = "dcn10_clock_source_create",
    .mi_create_name = "",
    .ipp_create_name = "dcn10_ipp_create",
    .ipp_fail_msg = "DC: failed to create input pixel processor!\n",
    .opp_fail_msg = "DC: failed to create output pixel processor!\n",
    .clk_scheme = DCE_CLK_COMBO_PHY,
    .pll_ids = {0, 0, 0},
    .num_plls = 0,
    .clk_src_construct = dce112_clk_src_construct,
    .tg = DCE_TG_110,
    .tg_offsets = nullptr,
    .mi = DCE_MI_DCE,
    .single_stream_dmif_limit = 0,
    .dce6_pixel_blocks = false,
    .xfm_lb_5124 = false,
    .xfm_clear_prescaler = false,
    .i2c_hw_construct = dce_i2c_hw_construct_dcn1,
    .i2c_mask = &dce110_i2c_mask,
    .sw_i2c = false,
    .irq = DCE_IRQ_110,
};

// --- Block objects with their per-instance register records -----------------------------------
// The object comes first, so freeing the object frees its records too.

struct pool_hubp {
  // The destruct frees a block through the pointer its creator returned, so this object has to
  // begin where the allocation begins.
  dcn10_hubp hubp;
  // The object above keeps a pointer to this record. Both share one allocation and one lifetime,
  // and neither may be moved on its own.
  dcn_hubp_registers regs;
};
struct pool_ipp {
  dcn10_ipp ipp;
  dcn10_ipp_registers regs;
};
struct pool_dpp {
  dcn10_dpp dpp;
  dcn_dpp_registers regs;
};
struct pool_opp {
  dcn10_opp opp;
  dcn_opp_registers regs;
};
struct pool_tg {
  optc tg;
  dcn_optc_registers regs;
};
struct pool_mpc {
  dcn10_mpc mpc;
  dcn_mpc_registers regs;
};
struct pool_hubbub {
  dcn10_hubbub hubbub;
  dcn_hubbub_registers regs;
};
struct pool_stream_enc {
  dcn10_stream_encoder enc;
  dcn10_stream_enc_registers regs;
};
struct pool_link_enc {
  dcn10_link_encoder enc;
  dcn10_link_enc_registers regs;
  // Indexed by DDC channel, while `regs` is indexed by PHY and `hpd` by hot-plug line. The three
  // indices are independent of each other.
  dcn10_link_enc_aux_registers aux;
  dcn10_link_enc_hpd_registers hpd;
};
// Turns the placement rule into a compile error: a member put in front of one of these objects
// would otherwise make kfree receive an address inside the allocation.
static_assert(__builtin_offsetof(pool_hubp, hubp) == 0 && __builtin_offsetof(pool_ipp, ipp) == 0 &&
              __builtin_offsetof(pool_dpp, dpp) == 0 && __builtin_offsetof(pool_opp, opp) == 0 &&
              __builtin_offsetof(pool_tg, tg) == 0 && __builtin_offsetof(pool_mpc, mpc) == 0 &&
              __builtin_offsetof(pool_hubbub, hubbub) == 0 && __builtin_offsetof(pool_stream_enc, enc) == 0 &&
              __builtin_offsetof(pool_link_enc, enc) == 0);

// The pool record: the pool, and the DCN 1.0 calculation records for a
// Display Core that brings none of its own (they then live as long as the
// pool, which clears dc's pointers when it goes).
struct dcn10_resource_pool {
  // First member, because the rest of the driver sees only the resource_pool and
  // dcn10_destroy_resource_pool casts it back.
  resource_pool base;
  // The Display Core the pool was built for, not owned. The destruct needs it to withdraw pointers
  // that lead into this allocation.
  dc* owner;
  // Lent to the Display Core only if its dcn_soc pointer is null when the pool is constructed;
  // otherwise it stays unused. The same holds for `ip`.
  dcn_soc_bounding_box soc;
  dcn_ip_params ip;
};
// Protects the cast in dcn10_destroy_resource_pool and the kfree that follows it.
static_assert(__builtin_offsetof(dcn10_resource_pool, base) == 0);

// `inst` is the hardware instance, which selects the registers, and not the slot in the pool.
// Returns null without a message when memory runs out; create_pipe reports it.
hubp* hubp_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_hubp>();
  if (!p) return nullptr;
  dcn20_hubp_regs_init(&p->regs, kBase, inst);
// Adds the registers that DCN 1.0 has beyond the DCN 2.0 set, computed from the same base and
// instance.
#define X(reg, off) p->regs.reg = r20::hubp_reg(kBase, inst, off);
  ORV_DCN10_HUBP_EXTRA_REG_OFFSETS(X)
#undef X
  p->regs.DCSURF_SURFACE_FLIP_INTERRUPT = r10::hubp_flip_interrupt_reg(inst);
  // Called once the register record is complete, and given its address inside this same
  // allocation.
  dcn10_hubp_construct(&p->hubp, ctx, inst, &p->regs, &kHubpShift, &kHubpMask);
  return &p->hubp.base;
}

// The cursor registers this block needs belong to other blocks: two are HUBP registers and one is
// a DPP register.
input_pixel_processor* ipp_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_ipp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_ipp_create", __LINE__);
    return nullptr;
  }
  p->regs.CURSOR_SETTINGS = r20::hubp_reg(kBase, inst, r20::HUBP_CURSOR_SETTINGS);
  p->regs.CURSOR_CONTROL = r20::hubp_reg(kBase, inst, r20::HUBP_CURSOR_CONTROL);
  // A temporary DPP record, filled just to learn the number of CURSOR0_CONTROL. The number is
  // copied out, so nothing points at the stack once the function returns.
  dcn_dpp_registers dpp_regs{};
  dcn20_dpp_regs_init(&dpp_regs, kBase, inst);
  p->regs.CURSOR0_CONTROL = dpp_regs.CURSOR0_CONTROL;
  dcn10_ipp_construct(&p->ipp, ctx, static_cast<int>(inst), &p->regs, &kIppShift, &kIppMask);
  return &p->ipp.base;
}

dpp* dpp_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_dpp>();
  if (!p) return nullptr;
  dcn20_dpp_regs_init(&p->regs, kBase, inst);
  // The DPP takes one combined field record where HUBP takes a shift and a mask record, and the
  // DCN 1.0 pool uses the DCN 2.0 one unchanged.
  dcn10_dpp_construct(&p->dpp, ctx, inst, &p->regs, &dcn20_dpp_fields);
  return &p->dpp.base;
}

output_pixel_processor* opp_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_opp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_opp_create", __LINE__);
    return nullptr;
  }
  // As for the DPP, register numbers come from the DCN 2.0 helper with the DCN 1.0 base, and the
  // fields from the shared DCN 2.0 record.
  dcn20_opp_regs_init(&p->regs, kBase, inst);
  dcn10_opp_construct(&p->opp, ctx, inst, &p->regs, &dcn20_opp_fields);
  return &p->opp.base;
}

timing_generator* tg_create(dc_context* ctx, u32 inst) {
  auto* p = zalloc<pool_tg>();
  if (!p) return nullptr;
  dcn20_optc_regs_init(&p->regs, kBase, inst);
// Fills the registers named in ORV_DCN10_OPTC_EXTRA_REGS, which the DCN 2.0 helper above has no
// entries for.
#define X(reg, off) p->regs.reg = r20::otg_reg(kBase, inst, off);
  ORV_DCN10_OPTC_EXTRA_REG_OFFSETS(X)
#undef X
  p->tg.base.inst = static_cast<int>(inst);
  p->tg.base.ctx = ctx;
  p->tg.tg_regs = &p->regs;
  p->tg.tg_shift = &kOptcShift;
  p->tg.tg_mask = &kOptcMask;
  // Has to stay last. optc1_construct takes nothing but the object, so instance, context and the
  // three record pointers must already be in it.
  optc1_construct(&p->tg);
  return &p->tg.base;
}

mpc* mpc_create(dc_context* ctx) {
  auto* p = zalloc<pool_mpc>();
  if (!p) return nullptr;
  // Sized by the hardware maximum and not by the number of usable pipes, so a part with fused-off
  // pipes still gets register numbers for all four positions.
  dcn20_mpc_regs_init(&p->regs, kBase, static_cast<int>(kMaxPipes), static_cast<int>(kMaxPipes));
  dcn10_mpc_construct(&p->mpc, ctx, &p->regs, &dcn20_mpc_fields, static_cast<int>(kMaxPipes));
  return &p->mpc.base;
}

hubbub* hubbub_create(dc_context* ctx) {
  auto* p = zalloc<pool_hubbub>();
  if (!p) return nullptr;
  dcn20_hubbub_regs_init(&p->regs, kBase);
  // The object handed on is the hubbub nested inside dcn10_hubbub, and the returned pointer is
  // that same `base`.
  hubbub1_construct(&p->hubbub.base, ctx, &p->regs, &kHubbubShift, &kHubbubMask);
  return &p->hubbub.base;
}

constexpr encoder_feature_support kLinkEncFeatures = {
    .flags = ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_CAP2 |
             ENCODER_FEATURE_CAP3,
    .max_hdmi_deep_color = COLOR_DEPTH_121212,
    .max_hdmi_pixel_clock = 600000,
    .hdmi_ycbcr420_supported = true,
    .dp_ycbcr420_supported = true,
    .fec_supported = false,
};

// --- Create table of the common construct ----------------------------------------------------

void dcn10_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  // The string names the reader to the register-access layer. The mask is applied before the
  // shift, so neighbouring pins cannot leak into the audio value.
  const u32 pins = dm_read_reg(ctx, r10::mmDC_PINSTRAPS, "read_dce_straps");
  straps->dc_pinstraps_audio = (pins & r10::DC_PINSTRAPS_AUDIO_MASK) >> r10::DC_PINSTRAPS_AUDIO_SHIFT;
}

// The table slot has no room for the pool description, so this wrapper supplies it.
audio* dcn10_create_audio(dc_context* ctx, unsigned int inst) { return dce_pool_audio_create(ctx, &kDcn10Desc, inst); }

stream_encoder* dcn10_stream_encoder_create(engine_id eng_id, dc_context* ctx) {
  // The engine id doubles as the register instance. As an unsigned number, a negative id becomes
  // very large, so the single comparison below rejects it along with ids of 4 and above.
  const u32 inst = static_cast<u32>(eng_id);
  if (inst >= kDigs) return nullptr;
  auto* p = zalloc<pool_stream_enc>();
  if (!p) return nullptr;
  dcn10_stream_enc_regs_init(&p->regs, kBase, inst);
  // The BIOS pointer is fetched with a guard against a null context. Both field records are the
  // ones the link encoders use too.
  dcn10_stream_encoder_construct(&p->enc, ctx, ctx ? ctx->dc_bios : nullptr, eng_id, &p->regs, &kEncShift,
                                 &kEncMask);
  return &p->enc.base;
}

dce_hwseq* dcn10_hwseq_create(dc_context* ctx) {
  auto* hws = zalloc<dce_hwseq>();
  if (!hws) return nullptr;
  hws->ctx = ctx;
  // The casts only carry the pointers through DCE-typed members. What they point at is still the
  // DCN record, so a reader has to cast back to dcn_hwseq_reg_record, and likewise for the shifts
  // and masks, before using a field.
  hws->regs = reinterpret_cast<const dce_hwseq_registers*>(&kHwseqRegs);
  hws->shifts = reinterpret_cast<const dce_hwseq_shift*>(&kHwseqShift);
  hws->masks = reinterpret_cast<const dce_hwseq_mask*>(&kHwseqMask);
  // The object comes zeroed, so any work-around not switched on here is off.
  hws->wa.wa_idle_hubp0_power_on = true;
  hws->wa.wa_false_optc_underflow = true;
  hws->wa.wa_hubbub_wm_change_req = true;
  return hws;
}

// Handed to resource_construct at the end of the pool construct, which receives it in place of the
// emulation table unless the environment is 1.
constexpr resource_create_funcs kCreateFuncs = {
    .read_dce_straps = dcn10_read_dce_straps,
    .create_audio = dcn10_create_audio,
    .create_stream_encoder = dcn10_stream_encoder_create,
    .create_hwseq = dcn10_hwseq_create,
};

// Hardware emulation builds only the sequencer object.
constexpr resource_create_funcs kCreateFuncsEmulation = {
    .read_dce_straps = nullptr,
    .create_audio = nullptr,
    .create_stream_encoder = nullptr,
    .create_hwseq = dcn10_hwseq_create,
};

// Stored in the pool by the construct. dcn_validate_bandwidth also has a weak definition in
// dcn10_pool_pending.cpp that refuses every state; an ordinary definition linked into the program
// takes its place without a change here.
constexpr resource_funcs kDcn10Funcs = {
    .destroy = dcn10_destroy_resource_pool,
    .panel_cntl_create = dcn10_panel_cntl_create,
    .link_enc_create = dcn10_link_encoder_create,
    .validate_bandwidth = dcn_validate_bandwidth,
    .validate_global = dcn10_validate_global,
    .acquire_idle_pipe_for_layer = dcn10_acquire_idle_pipe_for_layer,
    .validate_plane = dcn10_validate_plane,
    .add_stream_to_ctx = dcn10_add_stream_to_ctx,
    .patch_unknown_plane_state = dcn10_patch_unknown_plane_state,
    .find_first_free_match_stream_enc_for_link = dcn10_find_first_free_match_stream_enc_for_link,
};

// --- Construct steps -------------------------------------------------------------------------

void set_caps(dc* dc) {
  // Writes directly into the Display Core's capabilities. The plane entries are not set here,
  // since their number is known only after the fuses are applied; set_plane_caps adds them at the
  // end of the construct.
  dc_caps& caps = dc->caps;
  caps.max_video_width = 3840;
  caps.max_downscale_ratio = 200;
  caps.i2c_speed_in_khz = 100;
  caps.max_cursor_size = 256;
  caps.min_horizontal_blanking_period = 80;
  caps.max_slave_planes = 1;
  caps.max_slave_yuv_planes = 1;
  caps.max_slave_rgb_planes = 0;
  caps.is_apu = true;
  caps.post_blend_color_processing = false;
  caps.extended_aux_timeout_support = false;
  caps.force_dp_tps4_for_cp2520 = true;
  // Each DPP has input CSC, degamma (sRGB and BT.2020 curves in ROM),
  // regamma and output CSC; there is no colour stage after blending.
  caps.color.dpp = DC_COLOR_CAPS_DCN_ARCH | DC_COLOR_CAPS_GAMMA_CORR;
  caps.color.dgam_rom_caps = DC_DGAM_ROM_SRGB | DC_DGAM_ROM_BT2020;
}

void set_debug_defaults(dc* dc) {
  // Clears every debug option first, so anything a caller stored in dc->debug before the pool was
  // created is lost. Overrides have to be applied afterwards.
  dc->debug = {};
  // Environment 0 gets the normal defaults and every other value the reduced set below.
  if (dc->ctx->dce_environment == 0) {
    dc->debug.sanity_checks = true;
    // Not final: the construct turns this off again when the power-management functions provide
    // set_pme_workaround.
    dc->debug.az_endpoint_mute_only = true;
    dc->debug.disable_dcc = DCC_ENABLE;
    dc->debug.voltage_align_fclk = true;
    dc->debug.disable_stereo_support = true;
    dc->debug.vsr_support = true;
    dc->debug.pipe_split_policy = MPC_SPLIT_DYNAMIC;
  } else {
    // This option and the next make the construct skip dcn_bw_update_from_pplib and
    // dcn_bw_notify_pplib_of_wm_ranges, so they have to be set before those steps.
    dc->debug.disable_pplib_clock_request = true;
    dc->debug.disable_pplib_wm_range = true;
    dc->debug.disable_stutter = true;
    dc->debug.pipe_split_policy = MPC_SPLIT_AVOID;
  }
}

void set_plane_caps(dc* dc, u32 count) {
  // `count` is the number of pipes left after fusing, so a four-pipe part with one pipe disabled
  // reports three planes.
  dc->caps.max_planes = count;
  for (u32 i = 0; i < count && i < MAX_PLANES; ++i) {
    dc_plane_cap& cap = dc->caps.planes[i];
    // Resets the entry before filling it, so pixel formats and flags not named below read as
    // unsupported.
    cap = {};
    cap.type = DC_PLANE_TYPE_DCN_UNIVERSAL;
    cap.blends_with_above = 1;
    cap.blends_with_below = 1;
    cap.per_pixel_alpha = 1;
    cap.pixel_format_support.argb8888 = 1;
    cap.pixel_format_support.nv12 = 1;
    cap.pixel_format_support.fp16 = 1;
    cap.pixel_format_support.p010 = 1;
    cap.max_upscale_factor = {16000, 16000, 1};
    cap.max_downscale_factor = {250, 250, 1};
  }
}

// Creates all the sources first and checks them afterwards. On failure the ones that were created
// stay in the pool, and the destruct releases them.
bool create_clock_sources(resource_pool* pool, dc_context* ctx) {
  dc_bios* bios = ctx->dc_bios;
  const bool dcn101 = ctx->dce_version == DCN_VERSION_1_01;
  // The id and the register index advance together: slot 1 is PLL0 + 1 with register set 1. This
  // relies on consecutive enumerators for the PHY PLLs.
  pool->clock_sources[0] = dcn10_clock_source_create(ctx, bios, CLOCK_SOURCE_COMBO_PHY_PLL0, 0, false);
  pool->clock_sources[1] = dcn10_clock_source_create(ctx, bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + 1, 1, false);
  pool->clock_sources[2] = dcn10_clock_source_create(ctx, bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + 2, 2, false);
  // The 1.01 variant has three PLLs. Its slot 3 stays null and lies outside the count, so the
  // check below does not take it for a failure.
  if (!dcn101) pool->clock_sources[3] = dcn10_clock_source_create(ctx, bios, CLOCK_SOURCE_COMBO_PHY_PLL0 + 3, 3, false);
  pool->clk_src_count = dcn101 ? 3 : 4;
  // Kept apart from the array and not included in clk_src_count, so it needs its own check here
  // and its own release in the destruct. The last argument marks it as the DP source.
  pool->dp_clock_source = dcn10_clock_source_create(ctx, bios, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  for (u32 i = 0; i < pool->clk_src_count; ++i) {
    if (!pool->clock_sources[i]) {
      DRM_ERROR("DC: failed to create clock sources!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
      return false;
    }
  }
  // A missing DP source leaves every DP stream without a clock, so it
  // fails the construct as a missing PLL does.
  if (!pool->dp_clock_source) {
    DRM_ERROR("DC: failed to create clock sources!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  return true;
}

// `i` is the hardware instance that selects the registers and `j` the pool slot, and they diverge
// once a pipe is fused off. On failure the blocks already created remain in slot j for the
// destruct.
bool create_pipe(resource_pool* pool, dc_context* ctx, u32 i, u32 j) {
  pool->hubps[j] = hubp_create(ctx, i);
  if (!pool->hubps[j]) {
    DRM_ERROR("DC: failed to create memory input!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  pool->ipps[j] = ipp_create(ctx, i);
  if (!pool->ipps[j]) {
    DRM_ERROR("DC: failed to create input pixel processor!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  pool->dpps[j] = dpp_create(ctx, i);
  if (!pool->dpps[j]) {
    DRM_ERROR("DC: failed to create dpp!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  pool->opps[j] = opp_create(ctx, i);
  if (!pool->opps[j]) {
    DRM_ERROR("DC: failed to create output pixel processor!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  // The timing generator also keeps `i` as its inst, so after a fused-off pipe a generator's inst
  // no longer equals its index in the array.
  pool->timing_generators[j] = tg_create(ctx, i);
  if (!pool->timing_generators[j]) {
    DRM_ERROR("DC: failed to create tg!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  return true;
}

bool create_ddc_engines(resource_pool* pool, dc_context* ctx) {
  const int num_ddc = pool->res_cap->num_ddc;
  // Bounded by the capability table and by the array size, whichever is smaller. DDC lines are not
  // subject to the pipe fuses.
  for (int i = 0; i < num_ddc && i < static_cast<int>(MAX_DDC); ++i) {
    const u32 line = static_cast<u32>(i);
    pool->engines[i] = dcn10_aux_engine_create(ctx, line);
    if (!pool->engines[i]) {
      DRM_ERROR("DC:failed to create aux engine!!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
      return false;
    }
    // The AUX and I2C engines of one line share the index, so a line reaches either through the
    // same slot.
    pool->hw_i2cs[i] = dcn10_i2c_hw_create(ctx, line);
    if (!pool->hw_i2cs[i]) {
      DRM_ERROR("DC:failed to create hw i2c!!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
      return false;
    }
    // No software I2C engine is built for this pool; the slot is explicitly empty.
    pool->sw_i2cs[i] = nullptr;
  }
  return true;
}

void destroy_clock_source(clock_source** cs) {
  if (!*cs) return;
  // The spread-spectrum tables are reached through the clock source, so they have to go before the
  // source itself is freed.
  dce110_clk_src_release_ss_tables(*cs);
  kfree(*cs);
  *cs = nullptr;
}

template <typename T>
void free_and_clear(T** p) {
  // kfree accepts null, so empty slots need no test. Clearing the pointer afterwards keeps a
  // second pass over the same slot from freeing it twice.
  kfree(*p);
  *p = nullptr;
}

// Works for a pool at any stage of construction, because the zeroed allocation leaves every slot
// not yet reached null. It frees what the pool holds but not the pool record, which its two
// callers free.
void dcn10_resource_destruct(dcn10_resource_pool* pool10) {
  resource_pool* pool = &pool10->base;
  // Walks the whole array and not stream_enc_count, since a construct that failed part way may
  // have filled slots before the count was set.
  for (u32 i = 0; i < MAX_STREAM_ENCODERS; ++i) free_and_clear(&pool->stream_enc[i]);
  pool->stream_enc_count = 0;
  free_and_clear(&pool->mpc);
  free_and_clear(&pool->hubbub);
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (pool->opps[i]) {
      // A block with its own destroy function is released through it; one without is freed as a
      // plain allocation. The function gets the slot's address, so it can clear the slot as
      // dcn10_ipp_destroy does.
      if (pool->opps[i]->funcs && pool->opps[i]->funcs->opp_destroy)
        pool->opps[i]->funcs->opp_destroy(&pool->opps[i]);
      else
        free_and_clear(&pool->opps[i]);
    }
    free_and_clear(&pool->dpps[i]);
    if (pool->ipps[i]) {
      if (pool->ipps[i]->funcs && pool->ipps[i]->funcs->ipp_destroy)
        pool->ipps[i]->funcs->ipp_destroy(&pool->ipps[i]);
      else
        free_and_clear(&pool->ipps[i]);
    }
    free_and_clear(&pool->hubps[i]);
    // There is one interrupt service for the whole pool, so the first pass releases it. The later
    // passes rely on the call clearing pool->irqs through the address it is given.
    if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
    free_and_clear(&pool->timing_generators[i]);
  }
  for (u32 i = 0; i < MAX_DDC; ++i) {
    if (pool->engines[i]) dce_aux_engine_destroy(&pool->engines[i]);
    free_and_clear(&pool->hw_i2cs[i]);
    free_and_clear(&pool->sw_i2cs[i]);
  }
  for (u32 i = 0; i < MAX_AUDIOS; ++i) {
    audio* a = pool->audios[i];
    if (!a) continue;
    // Same choice as for the OPP and IPP, but the slot is cleared below in either case.
    if (a->funcs && a->funcs->destroy)
      a->funcs->destroy(&pool->audios[i]);
    else
      kfree(a);
    pool->audios[i] = nullptr;
  }
  pool->audio_count = 0;
  for (u32 i = 0; i < MAX_CLOCK_SOURCES; ++i) destroy_clock_source(&pool->clock_sources[i]);
  pool->clk_src_count = 0;
  destroy_clock_source(&pool->dp_clock_source);
  if (pool->abm) dce_abm_destroy(&pool->abm);
  if (pool->dmcu) dce_dmcu_destroy(&pool->dmcu);
  // Allocated by the construct as a plain block and null if that allocation failed, which kfree
  // tolerates.
  free_and_clear(&pool->pp_smu);

  // The calculation records the pool lent the Display Core go with it.
  dc* owner = pool10->owner;
  if (owner) {
    // Compares before clearing: a record the Display Core brought itself is not the pool's and is
    // left alone. Without this step dc would keep pointers into memory the caller is about to
    // free.
    if (owner->dcn_soc == &pool10->soc) owner->dcn_soc = nullptr;
    if (owner->dcn_ip == &pool10->ip) owner->dcn_ip = nullptr;
    // The construct may have published the pool here early, so a failed construct has to withdraw
    // it as well.
    if (owner->res_pool == pool) owner->res_pool = nullptr;
  }
}

resource_pool* construct_failed(dcn10_resource_pool* pool10) {
  // Has to run before the kfree, because it reads the pool record. The null result lets the
  // creator return this call directly.
  dcn10_resource_destruct(pool10);
  kfree(pool10);
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_create_resource_pool", __LINE__);
  return nullptr;
}

// The construct steps in their order; false after the failing step's
// messages, the half-built pool left for the destruct.
bool dcn10_resource_construct(u8 num_virtual_links, dc* dc, dcn10_resource_pool* pool10) {
  resource_pool* pool = &pool10->base;
  dc_context* ctx = dc->ctx;
  const bool dcn101 = ctx->dce_version == DCN_VERSION_1_01;

  // A set bit i means pipe i is disabled. The value is masked to the pipe bits here and used much
  // later, in the loop that builds the pipes.
  const u32 fuses = dm_read_reg(ctx, r10::mmCC_DC_PIPE_DIS, "read_pipe_fuses") & r10::DC_PIPE_DIS_MASK;
  // The BIOS object is optional at this point. It gets its scratch register numbers before any
  // block that is constructed with it.
  if (ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;

  pool->res_cap = dcn101 ? &dcn101_res_cap : &dcn10_res_cap;
  pool->funcs = &kDcn10Funcs;
  pool->underlay_pipe_index = NO_UNDERLAY_PIPE;
  // Provisional: this is the number of pipes to try. It is replaced further down by the number
  // actually built.
  pool->pipe_count = static_cast<u32>(pool->res_cap->num_timing_generator);
  if (dcn101) pool->pipe_count = 3;

  set_caps(dc);
  // Has to precede the tests of dc->debug below, since it overwrites the whole option record.
  set_debug_defaults(dc);

  if (!create_clock_sources(pool, ctx)) return false;

  // The object is given static register, shift and mask records, so nothing besides the object
  // itself has to be released later.
  pool->dmcu = dcn10_dmcu_create(ctx, &kDmcuRegs, &kDmcuShift, &kDmcuMask);
  if (!pool->dmcu) {
    DRM_ERROR("DC: failed to create dmcu!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  pool->abm = dce_abm_create(ctx, &kAbmRegs, &kAbmShift, &kAbmMask);
  if (!pool->abm) {
    DRM_ERROR("DC: failed to create abm!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }

  // The calculation records: the Display Core's own, or the pool's.
  if (!dc->dcn_soc) dc->dcn_soc = &pool10->soc;
  if (!dc->dcn_ip) dc->dcn_ip = &pool10->ip;
  // Runs after both pointers are set. They may lead to the pool's own records, which are still all
  // zero at this point.
  dcn10_resource_init_mode_lib(dc);

  // Optional, unlike the other objects here: if the allocation fails, the construct goes on
  // without power-management functions.
  pool->pp_smu = zalloc<pp_smu_funcs>();
  if (pool->pp_smu) {
    dm_pp_get_funcs(ctx, pool->pp_smu);
    // Tested after dm_pp_get_funcs has filled the table; an entry it leaves unset is still null
    // from the zeroed allocation.
    if (pool->pp_smu->v1.set_pme_workaround) dc->debug.az_endpoint_mute_only = false;
  }

  if (!dc->debug.disable_pplib_clock_request) dcn_bw_update_from_pplib(dc);
  dcn_bw_sync_calcs_and_dml(dc);
  if (!dc->debug.disable_pplib_wm_range) {
    // The next call receives only dc, so the pool has to be reachable through it by now. If a
    // later step fails, the destruct takes the pointer back.
    dc->res_pool = pool;
    dcn_bw_notify_pplib_of_wm_ranges(dc);
  }

  irq_service_init_data init = {.ctx = ctx};
  // The init record is a local, alive only for the duration of this call. A failure returns
  // without a message of its own.
  pool->irqs = dal_irq_service_dcn10_create(&init);
  if (!pool->irqs) return false;

  u32 j = 0;
  // Packs the usable pipes without gaps. With fuses 0b0010 on a four-pipe part, instances 0, 2 and
  // 3 land in slots 0, 1 and 2, and j ends at 3.
  for (u32 i = 0; i < pool->pipe_count && i < kMaxPipes; ++i) {
    if (fuses & (1u << i)) continue;
    if (!create_pipe(pool, ctx, i, j)) return false;
    ++j;
  }

  if (!create_ddc_engines(pool, ctx)) return false;

  // Has to follow the loop, which still counts against the original value. From here on the count
  // is the number of filled slots.
  pool->pipe_count = j;
  pool->timing_generator_count = j;
  // Both descriptions of the hardware get the same reduced count. dc->dcn_ip is not null here,
  // because the construct pointed it at the pool's record if it was missing.
  dc->dml.ip.max_num_dpp = j;
  dc->dcn_ip->max_num_dpp = static_cast<int>(j);

  pool->mpc = mpc_create(ctx);
  if (!pool->mpc) {
    DRM_ERROR("DC: failed to create mpc!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }
  pool->hubbub = hubbub_create(ctx);
  if (!pool->hubbub) {
    DRM_ERROR("DC: failed to create hubbub!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn10_resource_construct", __LINE__);
    return false;
  }

  // Only environment 1 selects the emulation table. Other non-zero environments use the full
  // table, although set_debug_defaults gave them the reduced options.
  const resource_create_funcs* create_funcs = ctx->dce_environment == 1 ? &kCreateFuncsEmulation : &kCreateFuncs;
  // Called after pipes, MPC and hubbub are in place. It adds what the create table describes, such
  // as audio, stream encoders and the sequencer object.
  if (!resource_construct(num_virtual_links, dc, pool, create_funcs)) return false;

  dcn10_hw_sequencer_construct(dc);

  // Uses the final pipe count, so it cannot move above the loop that applies the fuses.
  set_plane_caps(dc, pool->pipe_count);
  dc->cap_funcs.get_dcc_compression_cap = dcn10_get_dcc_compression_cap;
  return true;
}

}  // namespace

// --- Input pixel processor ----------------------------------------------------------------------

namespace {

// Both generations release the object with the same function; separate tables leave room for them
// to differ.
constexpr ipp_funcs kDcn10IppFuncs = {.ipp_destroy = dcn10_ipp_destroy};
constexpr ipp_funcs kDcn20IppFuncs = {.ipp_destroy = dcn10_ipp_destroy};

// Stores the pointers as given and copies no record, so the register, shift and mask records have
// to outlive the object. In this pool the first shares its allocation and the other two are
// static.
void ipp_fill(dcn10_ipp* ipp, dc_context* ctx, int inst, const ipp_funcs* funcs, const dcn10_ipp_registers* regs,
              const dcn10_ipp_shift* ipp_shift, const dcn10_ipp_mask* ipp_mask) {
  ipp->base.ctx = ctx;
  ipp->base.inst = static_cast<unsigned int>(inst);
  ipp->base.funcs = funcs;
  ipp->regs = regs;
  ipp->ipp_shift = ipp_shift;
  ipp->ipp_mask = ipp_mask;
}

}  // namespace

// Leaves the allocation to the caller. The function table installed here is what later leads the
// pool's destruct to dcn10_ipp_destroy.
void dcn10_ipp_construct(dcn10_ipp* ipp, dc_context* ctx, int inst, const dcn10_ipp_registers* regs,
                         const dcn10_ipp_shift* ipp_shift, const dcn10_ipp_mask* ipp_mask) {
  ipp_fill(ipp, ctx, inst, &kDcn10IppFuncs, regs, ipp_shift, ipp_mask);
}

// Differs from the DCN 1.0 variant only in the function table.
void dcn20_ipp_construct(dcn10_ipp* ipp, dc_context* ctx, int inst, const dcn10_ipp_registers* regs,
                         const dcn10_ipp_shift* ipp_shift, const dcn10_ipp_mask* ipp_mask) {
  ipp_fill(ipp, ctx, inst, &kDcn20IppFuncs, regs, ipp_shift, ipp_mask);
}

void dcn10_ipp_destroy(input_pixel_processor** ipp) {
  if (!ipp) return;
  // Frees the whole allocation that ipp_create made, register record included. An empty slot is
  // fine, as kfree ignores null.
  kfree(*ipp);
  *ipp = nullptr;
}

// --- Creators -------------------------------------------------------------------------------------

clock_source* dcn10_clock_source_create(dc_context* ctx, dc_bios* bios, clock_source_id id, u32 regs_index,
                                        bool dp_clk_src) {
  // The pool description supplies the DCE 11 register layout and dce112_clk_src_construct. The
  // create and construct steps of the source are the DCE pool's.
  return dce_pool_clock_source_create(ctx, bios, &kDcn10Desc, id, regs_index, dp_clk_src);
}

// Both engine wrappers pass the DDC line as the instance; create_ddc_engines calls them with the
// same number.
dce_aux* dcn10_aux_engine_create(dc_context* ctx, u32 inst) { return dce_pool_aux_engine_create(ctx, &kDcn10Desc, inst); }

dce_i2c_hw* dcn10_i2c_hw_create(dc_context* ctx, u32 inst) { return dce_pool_i2c_hw_create(ctx, &kDcn10Desc, inst); }

panel_cntl* dcn10_panel_cntl_create(const panel_cntl_init_data* init_data) { return dce_panel_cntl_create(init_data); }

link_encoder* dcn10_link_encoder_create(const encoder_init_data* enc_init_data) {
  if (!enc_init_data) return nullptr;
  u32 phy = 0;
  // Maps the transmitter to the index of its DIG registers, for example UNIPHY_C to 2. Any other
  // transmitter warns once and keeps index 0.
  switch (enc_init_data->transmitter) {
    case TRANSMITTER_UNIPHY_A: phy = 0; break;
    case TRANSMITTER_UNIPHY_B: phy = 1; break;
    case TRANSMITTER_UNIPHY_C: phy = 2; break;
    case TRANSMITTER_UNIPHY_D: phy = 3; break;
    default: WARN_ON_ONCE(true); break;
  }
  // The DDC channel and hot-plug line come from the video BIOS's connector
  // records; one the engine does not have would program another line's
  // registers, so the encoder is refused.
  const u32 channel = static_cast<u32>(enc_init_data->channel);
  // Converted to unsigned like the channel, so one upper bound also rejects negative enumerators,
  // such as one meaning no line at all.
  const u32 hpd = static_cast<u32>(enc_init_data->hpd_source);
  // Checked before anything is allocated, so refusing needs no clean-up.
  if (channel >= kDigs || hpd >= kDigs) {
    DRM_ERROR("DC: link encoder with DDC channel %u or HPD line %u outside the engine's four\n", channel, hpd);
    return nullptr;
  }
  auto* p = zalloc<pool_link_enc>();
  if (!p) return nullptr;
  dcn10_link_enc_regs_init(&p->regs, kBase, phy);
  dcn10_link_enc_aux_regs_init(&p->aux, kBase, channel);
  p->hpd.DC_HPD_CONTROL = r10::hpd_control_reg(hpd);
  // All three register records are in the same allocation as the encoder, so freeing the encoder
  // releases them too.
  dcn10_link_encoder_construct(&p->enc, enc_init_data, &kLinkEncFeatures, &p->regs, &p->aux, &p->hpd, &kEncShift,
                               &kEncMask);
  return &p->enc.base;
}

bool dcn10_get_dcc_compression_cap(const dc* dc, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  // Looks the hubbub up through dc on each call instead of keeping a pointer, so it follows the
  // pool's lifetime.
  hubbub* hb = dc && dc->res_pool ? dc->res_pool->hubbub : nullptr;
  // Returns false without touching `output` when there is no pool, no hubbub or no such operation.
  if (!hb || !hb->funcs || !hb->funcs->get_dcc_compression_cap) return false;
  return hb->funcs->get_dcc_compression_cap(hb, input, output);
}

// --- Pool -------------------------------------------------------------------------------------------

resource_pool* dcn10_create_resource_pool(const dc_init_data* init_data, dc* dc) {
  // The construct dereferences dc and its context without further tests, so both are checked here.
  if (!dc || !dc->ctx) return nullptr;
  auto* pool10 = zalloc<dcn10_resource_pool>();
  if (!pool10) return nullptr;
  // Set before the construct because a failure goes straight to the destruct, which needs the
  // owner to withdraw lent pointers.
  pool10->owner = dc;
  const int links = init_data ? init_data->num_virtual_links : 0;
  // Clamped before narrowing to eight bits: -1 becomes 0 and 300 becomes 255, where a bare cast
  // would turn 300 into 44.
  const u8 num_virtual_links = static_cast<u8>(links < 0 ? 0 : (links > 255 ? 255 : links));
  // On failure construct_failed has already released everything, including pool10, so the caller
  // only sees null.
  if (!dcn10_resource_construct(num_virtual_links, dc, pool10)) return construct_failed(pool10);
  return &pool10->base;
}

void dcn10_destroy_resource_pool(resource_pool** pool) {
  // Accepts a null argument and an already destroyed pool, whose pointer was cleared by the first
  // call.
  if (!pool || !*pool) return;
  auto* pool10 = reinterpret_cast<dcn10_resource_pool*>(*pool);
  // Blocks first, then the record that holds them; the same order as in construct_failed.
  dcn10_resource_destruct(pool10);
  kfree(pool10);
  *pool = nullptr;
}

}  // namespace orv
