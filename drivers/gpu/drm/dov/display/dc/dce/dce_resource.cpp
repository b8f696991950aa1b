// The construction pattern the DCE resource pools share: the register
// records of the blocks, the block creators, the clock-source schemes, the
// per-pipe and per-DDC-line steps, the plane capabilities and the destruct
// that releases a whole or half-built pool.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_link_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce120_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_audio.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_ipp.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_audio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_clk_src.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace rc = regs::dce11_clk_src;
namespace ra = regs::dce11_audio;
namespace rd = regs::dce11_dmcu;
namespace rr = regs::dce_resource;

// --- Register records ---------------------------------------------------------
//
// The clock sources, audio endpoints, DMCU and ABM keep the DCE 11 layout
// on every DCE generation (their register headers); the pixel blocks, AUX
// and I2C records come from their blocks' builders.

constexpr u32 kClkSrcRecords = 6;

// Builds the register record of one PLL at compile time. The resync registers of successive PLLs
// are one address apart while the PLL control registers are kPllStride apart, so pll = 2 adds 2 to
// the former and 2 * kPllStride to the latter.
constexpr dce110_clk_src_regs clk_src_regs(u32 pll) {
  dce110_clk_src_regs r{};
  r.RESYNC_CNTL = rc::mmPIXCLK1_RESYNC_CNTL + pll;
  r.PIXCLK_RESYNC_CNTL = rc::mmPHYPLLA_PIXCLK_RESYNC_CNTL + pll;
  r.PLL_CNTL = rc::mmPLL_CNTL + rc::kPllStride * pll;
  // The DTO and pixel-rate registers belong to the timing generators, not to the PLL, so these
  // entries are the same in every record.
  for (u32 tg = 0; tg < CLK_SRC_MAX_TG; ++tg) {
    r.PHASE[tg] = rc::dp_dto_phase(tg);
    r.MODULO[tg] = rc::dp_dto_modulo(tg);
    r.PIXEL_RATE_CNTL[tg] = rc::pixel_rate_cntl(tg);
  }
  return r;
}

// Clock sources keep a pointer into this table, so it has to be static. Its index is the record
// argument of dce_pool_clock_source_create.
constexpr dce110_clk_src_regs kClkSrcRegs[kClkSrcRecords] = {clk_src_regs(0), clk_src_regs(1), clk_src_regs(2),
                                                              clk_src_regs(3), clk_src_regs(4), clk_src_regs(5)};

// Names must exist both as members of the shift and mask records and as fields in the clock-source
// register header, since the same name is used on both sides.
#define DCE_POOL_CLK_FIELDS(X)                                                                     \
  X(PLL_REF_DIV_SRC) X(DCCG_DEEP_COLOR_CNTL1) X(PHYPLLA_DCCG_DEEP_COLOR_CNTL)                      \
  X(PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE) X(PLL_POST_DIV_PIXCLK) X(PLL_REF_DIV) X(DP_DTO0_PHASE)      \
  X(DP_DTO0_MODULO) X(DP_DTO0_ENABLE)

// Starts from an all-zero record, so a member missing from the list keeps shift 0 and, in the mask
// record, mask 0.
constexpr dce110_clk_src_shift make_clk_src_shift() {
  dce110_clk_src_shift s{};
#define X(f) s.f = static_cast<u8>(rc::f.shift);
  DCE_POOL_CLK_FIELDS(X)
#undef X
  return s;
}
constexpr dce110_clk_src_mask make_clk_src_mask() {
  dce110_clk_src_mask m{};
#define X(f) m.f = rc::f.mask;
  DCE_POOL_CLK_FIELDS(X)
#undef X
  return m;
}
#undef DCE_POOL_CLK_FIELDS
constexpr dce110_clk_src_shift kClkSrcShift = make_clk_src_shift();
constexpr dce110_clk_src_mask kClkSrcMask = make_clk_src_mask();

// The pin counts come from the offset tables and bound the inst argument of dce_pool_audio_create.
constexpr u32 kAudioPins = sizeof(ra::AUDIO_PIN_OFFSETS) / sizeof(ra::AUDIO_PIN_OFFSETS[0]);
// The DCE 6 and 8 engines keep their endpoints' index/data pairs where the
// legacy display reaches them (dce_v8_0_regs.h), not at the DCE 10 pairs;
// DCE 6 has its DisplayPort audio clock (DTO 1) at its own pair as well
// (dce_v6_0_regs.h).
constexpr u32 kAudioPins8 = sizeof(regs::dce8::AUDIO_PIN_OFFSETS) / sizeof(regs::dce8::AUDIO_PIN_OFFSETS[0]);

// Picks the endpoint pair and the DTO 1 pair in audio_regs: dce6 differs from dce10 in both, dce8
// just in the endpoints.
enum class audio_layout { dce6, dce8, dce10 };

// Builds one pin's record. Just the endpoint index/data pair depends on the pin; the codec
// parameter and DTO registers are shared by the pins of a layout.
constexpr dce_audio_registers audio_regs(u32 pin, audio_layout l = audio_layout::dce10) {
  // True for the DCE 6 layout as well, because both older layouts use the dce8 endpoint addresses
  // and offsets.
  const bool dce8 = l != audio_layout::dce10;
  dce_audio_registers r{};
  r.AZ_F0_CODEC_ENDPOINT_INDEX = dce8 ? regs::dce8::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + regs::dce8::AUDIO_PIN_OFFSETS[pin]
                                      : ra::mmAUDIO_F0_CODEC_ENDPOINT_INDEX + ra::AUDIO_PIN_OFFSETS[pin];
  r.AZ_F0_CODEC_ENDPOINT_DATA = dce8 ? regs::dce8::mmAUDIO_F0_CODEC_ENDPOINT_DATA + regs::dce8::AUDIO_PIN_OFFSETS[pin]
                                     : ra::mmAUDIO_F0_CODEC_ENDPOINT_DATA + ra::AUDIO_PIN_OFFSETS[pin];
  r.AZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS = ra::mmAZ_F0_CODEC_FUNCTION_PARAMETER_STREAM_FORMATS;
  r.AZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES =
      ra::mmAZ_F0_CODEC_FUNCTION_PARAMETER_SUPPORTED_SIZE_RATES;
  r.AZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES = ra::mmAZ_F0_CODEC_FUNCTION_PARAMETER_POWER_STATES;
  r.DCCG_AUDIO_DTO_SOURCE = ra::mmDCCG_AUDIO_DTO_SOURCE;
  r.DCCG_AUDIO_DTO0_MODULE = ra::mmDCCG_AUDIO_DTO0_MODULE;
  r.DCCG_AUDIO_DTO0_PHASE = ra::mmDCCG_AUDIO_DTO0_PHASE;
  // Only the DCE 6 layout replaces the DTO 1 pair; its DTO 0 and source-select registers remain
  // the common ones.
  r.DCCG_AUDIO_DTO1_MODULE = l == audio_layout::dce6 ? regs::dce6::mmDCCG_AUDIO_DTO1_MODULE : ra::mmDCCG_AUDIO_DTO1_MODULE;
  r.DCCG_AUDIO_DTO1_PHASE = l == audio_layout::dce6 ? regs::dce6::mmDCCG_AUDIO_DTO1_PHASE : ra::mmDCCG_AUDIO_DTO1_PHASE;
  return r;
}
constexpr dce_audio_registers kAudioRegs[] = {audio_regs(0), audio_regs(1), audio_regs(2), audio_regs(3),
                                              audio_regs(4), audio_regs(5), audio_regs(6), audio_regs(7)};
// The arrays are written out by hand, so these checks stop the build when an offset table gains or
// loses a pin. Otherwise the bound in dce_pool_audio_create could let an index run past the array.
static_assert(sizeof(kAudioRegs) / sizeof(kAudioRegs[0]) == kAudioPins);
constexpr dce_audio_registers audio_regs8(u32 pin) { return audio_regs(pin, audio_layout::dce8); }
constexpr dce_audio_registers audio_regs6(u32 pin) { return audio_regs(pin, audio_layout::dce6); }
// Seven pins here against eight in the DCE 10 table, which is why dce_pool_audio_create chooses
// its limit by layout before it indexes.
constexpr dce_audio_registers kAudioRegs8[] = {audio_regs8(0), audio_regs8(1), audio_regs8(2), audio_regs8(3),
                                               audio_regs8(4), audio_regs8(5), audio_regs8(6)};
constexpr dce_audio_registers kAudioRegs6[] = {audio_regs6(0), audio_regs6(1), audio_regs6(2), audio_regs6(3),
                                               audio_regs6(4), audio_regs6(5), audio_regs6(6)};
static_assert(sizeof(kAudioRegs8) / sizeof(kAudioRegs8[0]) == kAudioPins8);
static_assert(sizeof(kAudioRegs6) / sizeof(kAudioRegs6[0]) == kAudioPins8);

// The first name is the member of the audio records, the second the field in the register header.
// They differ for the DTO registers: DTO 0 and DTO 1 share one MODULE and one PHASE field layout.
#define DCE_POOL_AUDIO_FIELDS(X)                                                                   \
  X(AZ_ENDPOINT_REG_INDEX, AZ_ENDPOINT_REG_INDEX)                                          \
  X(AZ_ENDPOINT_REG_DATA, AZ_ENDPOINT_REG_DATA)                                            \
  X(AUDIO_RATE_CAPABILITIES, AUDIO_RATE_CAPABILITIES) X(CLKSTOP, CLKSTOP) X(EPSS, EPSS)           \
  X(DCCG_AUDIO_DTO0_SOURCE_SEL, DCCG_AUDIO_DTO0_SOURCE_SEL) X(DCCG_AUDIO_DTO_SEL, DCCG_AUDIO_DTO_SEL) \
  X(DCCG_AUDIO_DTO0_MODULE, DCCG_AUDIO_DTO_MODULE) X(DCCG_AUDIO_DTO0_PHASE, DCCG_AUDIO_DTO_PHASE)  \
  X(DCCG_AUDIO_DTO1_MODULE, DCCG_AUDIO_DTO_MODULE) X(DCCG_AUDIO_DTO1_PHASE, DCCG_AUDIO_DTO_PHASE)  \
  X(DCCG_AUDIO_DTO2_USE_512FBR_DTO, DCCG_AUDIO_DTO2_USE_512FBR_DTO)

// Reads the second name of each pair from the header and stores it under the first;
// make_audio_mask does the same for the masks.
constexpr dce_audio_shift make_audio_shift() {
  dce_audio_shift s{};
#define X(f, h) s.f = static_cast<u8>(ra::h.shift);
  DCE_POOL_AUDIO_FIELDS(X)
#undef X
  return s;
}
constexpr dce_audio_mask make_audio_mask() {
  dce_audio_mask m{};
#define X(f, h) m.f = ra::h.mask;
  DCE_POOL_AUDIO_FIELDS(X)
#undef X
  return m;
}
#undef DCE_POOL_AUDIO_FIELDS
constexpr dce_audio_shift kAudioShift = make_audio_shift();
constexpr dce_audio_mask kAudioMask = make_audio_mask();

// One record serves the single microcontroller of the engine, so there is no instance argument.
// Members not assigned here stay 0.
constexpr dce_dmcu_registers make_dmcu_regs() {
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

// Fields of several DMCU registers in one flat list: member and header field have the same name,
// so one argument is enough here.
#define DCE_POOL_DMCU_FIELDS(X)                                                                     \
  X(DMCU_IRAM_MEM_PWR_STATE) X(IRAM_HOST_ACCESS_EN) X(IRAM_WR_ADDR_AUTO_INC) X(IRAM_RD_ADDR_AUTO_INC) \
  X(DMCU_ENABLE) X(UC_IN_STOP_MODE) X(UC_IN_RESET) X(MASTER_COMM_CMD_REG_BYTE0) X(MASTER_COMM_INTERRUPT) \
  X(SLAVE_COMM_INTERRUPT) X(STATIC_SCREEN1_INT_TO_UC_EN) X(STATIC_SCREEN2_INT_TO_UC_EN)                 \
  X(STATIC_SCREEN3_INT_TO_UC_EN) X(STATIC_SCREEN4_INT_TO_UC_EN) X(MAIN_INTERRUPT_TO_UC_EN)             \
  X(ABM_INTERRUPT_TO_UC_EN) X(DC_SMU_INT_ENABLE)

constexpr dce_dmcu_shift make_dmcu_shift() {
  dce_dmcu_shift s{};
#define X(f) s.f = static_cast<u8>(rd::f.shift);
  DCE_POOL_DMCU_FIELDS(X)
#undef X
  return s;
}
constexpr dce_dmcu_mask make_dmcu_mask() {
  dce_dmcu_mask m{};
#define X(f) m.f = rd::f.mask;
  DCE_POOL_DMCU_FIELDS(X)
#undef X
  return m;
}
#undef DCE_POOL_DMCU_FIELDS
constexpr dce_dmcu_registers kDmcuRegs = make_dmcu_regs();
constexpr dce_dmcu_shift kDmcuShift = make_dmcu_shift();
constexpr dce_dmcu_mask kDmcuMask = make_dmcu_mask();

// The ABM registers come from the DMCU's register header, and the record repeats the MASTER_COMM
// mailbox registers because the ABM reaches the microcontroller through them.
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
  // The same mailbox addresses as in make_dmcu_regs, so the DMCU and ABM objects share these
  // registers.
  r.MASTER_COMM_CNTL_REG = rd::mmMASTER_COMM_CNTL_REG;
  r.MASTER_COMM_CMD_REG = rd::mmMASTER_COMM_CMD_REG;
  r.MASTER_COMM_DATA_REG1 = rd::mmMASTER_COMM_DATA_REG1;
  r.BIOS_SCRATCH_2 = rd::mmBIOS_SCRATCH_2;
  return r;
}

// Pairs of record member and header field, as in the audio list. The current, target and user
// level members map to the same BL1_PWM_LEVEL field, since these three registers have one layout.
#define DCE_POOL_ABM_FIELDS(X)                                                                      \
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
#define X(f, h) s.f = static_cast<u8>(rd::h.shift);
  DCE_POOL_ABM_FIELDS(X)
#undef X
  return s;
}
constexpr dce_abm_mask make_abm_mask() {
  dce_abm_mask m{};
#define X(f, h) m.f = rd::h.mask;
  DCE_POOL_ABM_FIELDS(X)
#undef X
  return m;
}
#undef DCE_POOL_ABM_FIELDS
constexpr dce_abm_registers kAbmRegs = make_abm_regs();
constexpr dce_abm_shift kAbmShift = make_abm_shift();
constexpr dce_abm_mask kAbmMask = make_abm_mask();

// Shared by the pools: dce_pool_set_bios_scratch_regs stores a pointer to it in the BIOS object,
// so it must have static lifetime.
constexpr bios_scratch_registers kBiosScratchRegs = {rr::mmBIOS_SCRATCH_3, rr::mmBIOS_SCRATCH_6};

// Block objects with the register records their constructors point to; the
// object comes first, so freeing the object frees its records too.
struct pool_mem_input {
  // The memory input carries its own shift and mask copies, because dce_mem_input_shift_mask_init
  // fills records given by the caller instead of returning a shared table.
  mem_input mi;
  dce_mem_input_registers regs;
  dce_mem_input_shift shift;
  dce_mem_input_mask mask;
};
struct pool_ipp {
  dce_ipp ipp;
  dce_ipp_registers regs;
};
struct pool_transform {
  dce_transform xfm;
  dce_transform_registers regs;
};
// Just the register addresses are per pipe; shift and mask come from the tables of
// dce_opp_get_shift and dce_opp_get_mask.
struct pool_opp {
  dce110_opp opp;
  dce_opp_registers regs;
};
struct pool_aux {
  dce_aux aux;
  dce110_aux_registers regs;
};
struct pool_i2c_hw {
  dce_i2c_hw hw;
  dce_i2c_registers regs;
};
// The pool keeps pointers to the inner objects and frees through them, so an inner object at
// another offset would hand kfree an address it never allocated. The build stops if the member
// order changes.
static_assert(__builtin_offsetof(pool_mem_input, mi) == 0 && __builtin_offsetof(pool_ipp, ipp) == 0 &&
              __builtin_offsetof(pool_transform, xfm) == 0 && __builtin_offsetof(pool_opp, opp) == 0 &&
              __builtin_offsetof(pool_aux, aux) == 0 && __builtin_offsetof(pool_i2c_hw, hw) == 0);

// Returns zeroed memory and runs no constructor, so T must be usable from all-zero bytes.
// GFP_KERNEL may sleep, so the creators must run where sleeping is allowed. Null when memory runs
// out.
template <typename T>
T* zalloc() {
  return static_cast<T*>(kzalloc(sizeof(T), GFP_KERNEL));
}

}  // namespace

namespace {

// The DMCU's PSR steps go to the link's DCE link encoder; a DCE link
// encoder never drives a USB Type-C connector, so that hook stays empty.
void dmcu_psr_fast_training(dc_link* link, bool exit_link_training_required) {
  // A null link or one without an encoder is skipped silently, and the caller gets no report of
  // it.
  if (link && link->link_enc)
    dce110_link_encoder_psr_program_dp_dphy_fast_training(link->link_enc, exit_link_training_required);
}
void dmcu_psr_secondary_packet(dc_link* link, unsigned int sdp_transmit_line_num_deadline) {
  if (link && link->link_enc) dce110_link_encoder_psr_program_secondary_packet(link->link_enc, sdp_transmit_line_num_deadline);
}

}  // namespace

// Static, because dce_pool_create_dmcu_abm_irq stores its address in the DMCU object. Hooks not
// named here are null.
const dmcu_link_hooks dce_pool_dmcu_link_hooks = {
    .psr_program_dp_dphy_fast_training = dmcu_psr_fast_training,
    .psr_program_secondary_packet = dmcu_psr_secondary_packet,
};

// --- Block creators -------------------------------------------------------------

timing_generator* dce_pool_timing_generator_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  // Checked before the offset table is indexed and before anything is allocated.
  if (instance >= MAX_PIPES) return nullptr;
  auto* tg110 = zalloc<dce110_timing_generator>();
  if (!tg110) return nullptr;
  const s32 off = desc->tg_offsets[instance];
  // The same pipe offset goes into each of the three members of the offsets record.
  const dce110_timing_generator_offsets offsets = {off, off, off};
  switch (desc->tg) {
    case DCE_TG_80: dce80_timing_generator_construct(tg110, ctx, instance, &offsets); break;
    case DCE_TG_60: dce60_timing_generator_construct(tg110, ctx, instance, &offsets); break;
    case DCE_TG_120: dce120_timing_generator_construct(tg110, ctx, instance, &offsets); break;
    // An unlisted value of desc->tg falls back to the DCE 11.0 constructor.
    case DCE_TG_110:
    default: dce110_timing_generator_construct(tg110, ctx, instance, &offsets); break;
  }
  // The pool later passes this base pointer to kfree, so base must stay at the start of
  // dce110_timing_generator.
  return &tg110->base;
}

// Allocates the block with its records, fills the records for the generation, then runs the
// constructor that desc->mi selects. Returns null on lack of memory, an unknown version or an
// instance without registers.
mem_input* dce_pool_mem_input_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  auto* p = zalloc<pool_mem_input>();
  dce_mi_generation gen;
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->mi_create_name, __LINE__);
    return nullptr;
  }
  // The version is translated first, since gen is valid only after a successful lookup; the ||
  // keeps the register setup from running with an unset gen.
  if (!dce_mi_generation_of(desc->version, &gen) ||
      !dce_mem_input_regs_init(&p->regs, gen, static_cast<int>(instance))) {
    kfree(p);
    return nullptr;
  }
  dce_mem_input_shift_mask_init(&p->shift, &p->mask, gen);
  const int inst = static_cast<int>(instance);
  // The constructor is chosen by desc->mi and the register layout by desc->version, so a
  // descriptor has to keep the two consistent.
  switch (desc->mi) {
    case DCE_MI_112: dce112_mem_input_construct(&p->mi, ctx, inst, &p->regs, &p->shift, &p->mask); break;
    case DCE_MI_120: dce120_mem_input_construct(&p->mi, ctx, inst, &p->regs, &p->shift, &p->mask); break;
    case DCE_MI_60: dce60_mem_input_construct(&p->mi, ctx, inst, &p->regs, &p->shift, &p->mask); break;
    case DCE_MI_DCE:
    default: dce_mem_input_construct(&p->mi, ctx, inst, &p->regs, &p->shift, &p->mask); break;
  }
  // Set after the constructor, so the descriptor's limit is the value that remains. The cast keeps
  // the low 8 bits, so the limit must be below 256.
  p->mi.single_stream_dmif_limit = static_cast<u8>(desc->single_stream_dmif_limit);
  return &p->mi;
}

// Unlike the transform and output processor creators, this one does not give up when the version
// has no records of its own.
input_pixel_processor* dce_pool_ipp_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  auto* p = zalloc<pool_ipp>();
  if (!p) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->ipp_create_name, __LINE__);
    return nullptr;
  }
  if (instance >= MAX_PIPES) {
    kfree(p);
    return nullptr;
  }
  (void)dce_ipp_get_registers(desc->version, instance, &p->regs);
  const dce_ipp_shift* shift = dce_ipp_get_shift(desc->version);
  const dce_ipp_mask* mask = dce_ipp_get_mask(desc->version);
  // If either table is missing both are taken from DCE 11.2, so shift and mask come from the same
  // generation.
  if (!shift || !mask) {
    shift = dce_ipp_get_shift(DCE_VERSION_11_2);
    mask = dce_ipp_get_mask(DCE_VERSION_11_2);
  }
  if (desc->dce6_pixel_blocks)
    dce60_ipp_construct(&p->ipp, ctx, instance, &p->regs, shift, mask);
  else
    dce_ipp_construct(&p->ipp, ctx, instance, &p->regs, shift, mask);
  return &p->ipp.base;
}

transform* dce_pool_transform_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  auto* p = zalloc<pool_transform>();
  if (!p) return nullptr;
  // This lookup rejects an unknown version or pipe, so the shift and mask lookups below run for a
  // version that has records.
  if (!dce_transform_get_registers(desc->version, instance, &p->regs)) {
    kfree(p);
    return nullptr;
  }
  const dce_transform_shift* shift = dce_transform_get_shift(desc->version);
  const dce_transform_mask* mask = dce_transform_get_mask(desc->version);
  if (desc->dce6_pixel_blocks)
    dce60_transform_construct(&p->xfm, ctx, instance, &p->regs, shift, mask);
  else
    dce_transform_construct(&p->xfm, ctx, instance, &p->regs, shift, mask);
  // The descriptor's adjustments come after the constructor, so that they override whatever it has
  // set.
  if (desc->xfm_lb_5124) p->xfm.lb_memory_size = DCE112_LB_TOTAL_NUMBER_OF_ENTRIES;
  if (desc->xfm_clear_prescaler) p->xfm.prescaler_on = false;
  return &p->xfm.base;
}

// Follows the same steps as the transform: registers first, then the shared tables, then the
// constructor chosen by dce6_pixel_blocks. A pipe without registers frees the block and returns
// null.
output_pixel_processor* dce_pool_opp_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  auto* p = zalloc<pool_opp>();
  if (!p) return nullptr;
  if (!dce_opp_get_registers(desc->version, instance, &p->regs)) {
    kfree(p);
    return nullptr;
  }
  const dce_opp_shift* shift = dce_opp_get_shift(desc->version);
  const dce_opp_mask* mask = dce_opp_get_mask(desc->version);
  if (desc->dce6_pixel_blocks)
    dce60_opp_construct(&p->opp, ctx, instance, &p->regs, shift, mask);
  else
    dce110_opp_construct(&p->opp, ctx, instance, &p->regs, shift, mask);
  return &p->opp.base;
}

// One AUX engine per DDC line. The descriptor is unused because the register records are the same
// for the DCE generations.
dce_aux* dce_pool_aux_engine_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  (void)desc;
  if (instance >= MAX_DDC) return nullptr;
  auto* p = zalloc<pool_aux>();
  if (!p) return nullptr;
  p->regs = dce110_aux_regs(instance);
  // DCE has no extended AUX time-out (the capability flag stays clear).
  const bool ext_timeout = ctx && ctx->dc ? ctx->dc->caps.extended_aux_timeout_support : false;
  // This constructor takes the mask record before the shift record, the reverse of the other block
  // constructors here.
  dce110_aux_engine_construct(&p->aux, ctx, instance, DCE_AUX_POLLING_TIMEOUT_PERIOD, &p->regs, &dce110_aux_mask,
                              &dce110_aux_shift, ext_timeout);
  return &p->aux;
}

// Builds the hardware I2C engine of one DDC line; the generation's differences come from the
// descriptor's constructor and mask record.
dce_i2c_hw* dce_pool_i2c_hw_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance) {
  if (instance >= MAX_DDC) return nullptr;
  auto* p = zalloc<pool_i2c_hw>();
  if (!p) return nullptr;
  p->regs = dce110_i2c_hw_regs(instance);
  // DCE 6 and 8 keep a line's DDC setup and speed beside the GPIO service's
  // line setup, not where DCE 10 and later have them.
  if (desc->version < DCE_VERSION_10_0) {
    // These replace two addresses that dce110_i2c_hw_regs has just filled in, and must do so
    // before the constructor gets the record. The other registers keep the common addresses.
    p->regs.SETUP = regs::dce80_i2c::ddc_setup(instance);
    p->regs.SPEED = regs::dce80_i2c::ddc_speed(instance);
  }
  desc->i2c_hw_construct(&p->hw, ctx, instance, &p->regs, &dce110_i2c_shift, desc->i2c_mask);
  return &p->hw;
}

dce_i2c_sw* dce_pool_i2c_sw_create(dc_context* ctx) {
  auto* sw = zalloc<dce_i2c_sw>();
  if (!sw) return nullptr;
  dce_i2c_sw_init(ctx, sw);
  return sw;
}

// The record argument selects the register set and is separate from id: DP sources with the DTO or
// external id use record 0. The dp_clk_src flag is set after construction, on success.
clock_source* dce_pool_clock_source_create(dc_context* ctx, dc_bios* bios, const dce_pool_desc* desc,
                                           clock_source_id id, u32 record, bool dp_clk_src) {
  if (record >= kClkSrcRecords) return nullptr;
  auto* cs = zalloc<clock_source>();
  if (!cs) return nullptr;
  if (desc->clk_src_construct(cs, ctx, bios, id, &kClkSrcRegs[record], &kClkSrcShift, &kClkSrcMask)) {
    cs->dp_clk_src = dp_clk_src;
    return cs;
  }
  // A constructor that fails may already have built spread-spectrum tables, so they are released
  // before the object that points to them.
  dce110_clk_src_release_ss_tables(cs);
  kfree(cs);
  DRM_DEBUG_DRIVER("%s():%d\n", desc->clk_src_create_name, __LINE__);
  return nullptr;
}

audio* dce_pool_audio_create(dc_context* ctx, const dce_pool_desc* desc, unsigned int inst) {
  const bool dce8 = desc->dce8_audio_endpoints;
  // The bound depends on the layout: instance 7 exists with the DCE 10 endpoints but not with the
  // DCE 6 and 8 ones.
  if (inst >= (dce8 ? kAudioPins8 : kAudioPins)) return nullptr;
  const dce_audio_registers* r = !dce8                    ? &kAudioRegs[inst]
                                 : desc->dce6_pixel_blocks ? &kAudioRegs6[inst]
                                                           : &kAudioRegs8[inst];
  // The constructor follows dce6_pixel_blocks alone, while the register table above also needs
  // dce8_audio_endpoints; a DCE 6 descriptor sets both to get its own DTO 1 pair.
  return desc->dce6_pixel_blocks ? dce60_audio_create(ctx, inst, r, &kAudioShift, &kAudioMask)
                                 : dce_audio_create(ctx, inst, r, &kAudioShift, &kAudioMask);
}

// Any unlisted value of desc->irq gets the DCE 11.0 service. The init record lives on the stack,
// so it is valid just during the create call.
irq_service* dce_pool_irq_create(dc_context* ctx, const dce_pool_desc* desc) {
  irq_service_init_data init = {.ctx = ctx};
  switch (desc->irq) {
    case DCE_IRQ_60: return dal_irq_service_dce60_create(&init);
    case DCE_IRQ_80: return dal_irq_service_dce80_create(&init);
    case DCE_IRQ_120: return dal_irq_service_dce120_create(&init);
    case DCE_IRQ_110:
    default: return dal_irq_service_dce110_create(&init);
  }
}

// Maps a transmitter to its slot in a packed register table: 0 to 5 map to themselves and 9 takes
// the next slot, 6. Other values warn once and use slot 0, so the result is in range for a table
// of seven.
u32 dce_link_enc_regs_index(u32 transmitter) {
  if (transmitter <= 5) return transmitter;
  if (transmitter == 9) return 6;
  WARN_ON_ONCE(true);
  return 0;
}

// Reads the two strap registers at addresses the caller supplies and stores each field shifted
// down to bit 0.
void dce_pool_read_straps(dc_context* ctx, u32 hdmi_straps_reg, u32 pin_straps_reg, resource_straps* straps) {
  const u32 hdmi = dm_read_reg(ctx, hdmi_straps_reg, "read_dce_straps");
  straps->hdmi_disable = (hdmi & rr::HDMI_DISABLE_MASK) >> rr::HDMI_DISABLE_SHIFT;
  straps->audio_stream_number = (hdmi & rr::AUDIO_STREAM_NUMBER_MASK) >> rr::AUDIO_STREAM_NUMBER_SHIFT;
  const u32 pins = dm_read_reg(ctx, pin_straps_reg, "read_dce_straps");
  straps->dc_pinstraps_audio = (pins & rr::DC_PINSTRAPS_AUDIO_MASK) >> rr::DC_PINSTRAPS_AUDIO_SHIFT;
}

// --- Construct steps ---------------------------------------------------------------

void dce_pool_set_bios_scratch_regs(dc_context* ctx) {
  // Without a context or BIOS object there is nothing to set, and this is not treated as an error.
  if (ctx && ctx->dc_bios) ctx->dc_bios->regs = &kBiosScratchRegs;
}

// Fills the clock sources by scheme, then checks them in one place. A failure returns false and
// leaves the sources already made in the pool for dce_pool_destruct to release.
bool dce_pool_create_clock_sources(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc) {
  dc_bios* bios = ctx->dc_bios;
  // An external DP clock counts only if the BIOS object exists and its firmware info is valid;
  // otherwise the frequency field is not looked at.
  const bool external = bios && bios->fw_info_valid && bios->fw_info.external_clock_source_frequency_for_dp != 0;

  pool->clk_src_count = 0;
  // Tested before the external clock, so a combo-PHY pool ignores a reported external DP
  // frequency.
  if (desc->clk_scheme == DCE_CLK_COMBO_PHY) {
    for (u32 k = 0; k < kClkSrcRecords; ++k)
      pool->clock_sources[k] =
          dce_pool_clock_source_create(ctx, bios, desc, CLOCK_SOURCE_COMBO_PHY_PLL0 + k, k, false);
    pool->clk_src_count = kClkSrcRecords;
    // The DP source is a separate object with its own id and uses register record 0, the same
    // record as the first PLL.
    pool->dp_clock_source = dce_pool_clock_source_create(ctx, bios, desc, CLOCK_SOURCE_ID_DP_DTO, 0, true);
  } else if (external) {
    // With an external DP clock the PLLs are all free for pixel clocks, so pll_ids[k] goes to slot
    // k.
    pool->dp_clock_source = dce_pool_clock_source_create(ctx, bios, desc, CLOCK_SOURCE_ID_EXTERNAL, 0, true);
    for (u32 k = 0; k < desc->num_plls; ++k)
      pool->clock_sources[k] = dce_pool_clock_source_create(ctx, bios, desc, desc->pll_ids[k], k, false);
    pool->clk_src_count = desc->num_plls;
  } else if (desc->clk_scheme == DCE_CLK_EXTERNAL_OR_PLL && desc->num_plls > 0) {
    // Without an external clock the first PLL is given to DP and the rest move down a slot. With
    // num_plls = 3, pll_ids[0] serves DP, pll_ids[1] and pll_ids[2] land in slots 0 and 1, and the
    // count is 2.
    pool->dp_clock_source = dce_pool_clock_source_create(ctx, bios, desc, desc->pll_ids[0], 0, true);
    // The record index stays k, not k - 1, because it must match the physical PLL and not the pool
    // slot.
    for (u32 k = 1; k < desc->num_plls; ++k)
      pool->clock_sources[k - 1] = dce_pool_clock_source_create(ctx, bios, desc, desc->pll_ids[k], k, false);
    pool->clk_src_count = desc->num_plls - 1;
  }

  // Also catches a descriptor that matched no branch above, for instance one with no PLLs and no
  // external clock: the DP source is then still null.
  if (desc->clk_scheme != DCE_CLK_COMBO_PHY && !pool->dp_clock_source) {
    DRM_ERROR("DC: failed to create dp clock source!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    return false;
  }
  for (u32 i = 0; i < pool->clk_src_count; ++i) {
    // Creation does not stop at the first missing source; gaps are found here, over the
    // clk_src_count slots in use.
    if (!pool->clock_sources[i]) {
      DRM_ERROR("DC: failed to create clock sources!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
      return false;
    }
  }
  // The combo-PHY generations do not test their DP source; a missing one
  // still leaves DP streams without a clock, so it fails like a PLL.
  if (!pool->dp_clock_source) {
    DRM_ERROR("DC: failed to create clock sources!\n");
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    return false;
  }
  return true;
}

// Creates the engine-wide objects. On failure the parts already made stay in the pool, and the
// caller is expected to release them.
bool dce_pool_create_dmcu_abm_irq(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc) {
  // A display engine without the microcontroller has no DMCU tables, and
  // its ABM is the DMCU's: the pool leaves both empty, and every user of
  // them (the sequencer's start, PSR, the backlight, the clock manager's
  // PSR wait loop, the display manager's IRAM load) goes without.
  if (desc->dmcu) {
    pool->dmcu = dce_dmcu_create(ctx, &kDmcuRegs, &kDmcuShift, &kDmcuMask);
    if (!pool->dmcu) {
      DRM_ERROR("DC: failed to create dmcu!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
      return false;
    }
    // The hooks let the DMCU code reach the link encoder for its PSR steps without depending on it
    // directly.
    pool->dmcu->link_hooks = &dce_pool_dmcu_link_hooks;

    // Comes after the DMCU, so a pool with an ABM also has a DMCU.
    pool->abm = dce_abm_create(ctx, &kAbmRegs, &kAbmShift, &kAbmMask);
    if (!pool->abm) {
      DRM_ERROR("DC: failed to create abm!\n");
      DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
      return false;
    }
  }

  pool->irqs = dce_pool_irq_create(ctx, desc);
  // A missing interrupt service fails the step without a log message here.
  return pool->irqs != nullptr;
}

// The instance selects the hardware registers and index the slot in the pool arrays; they are
// separate so that a pipe can sit in a slot with another number.
bool dce_pool_create_pipe(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc, u32 instance, u32 index) {
  if (index >= MAX_PIPES) return false;
  // Each block is stored in the pool as soon as it exists, so when a later one fails
  // dce_pool_destruct finds and frees the earlier ones.
  pool->timing_generators[index] = dce_pool_timing_generator_create(ctx, desc, instance);
  if (!pool->timing_generators[index]) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    DRM_ERROR("DC: failed to create tg!\n");
    return false;
  }
  pool->mis[index] = dce_pool_mem_input_create(ctx, desc, instance);
  if (!pool->mis[index]) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    DRM_ERROR("DC: failed to create memory input!\n");
    return false;
  }
  pool->ipps[index] = dce_pool_ipp_create(ctx, desc, instance);
  if (!pool->ipps[index]) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    // The message comes from the descriptor because its wording differs between pools. It is
    // passed as an argument to "%s", so a percent sign in it is not read as a format.
    DRM_ERROR("%s", desc->ipp_fail_msg);
    return false;
  }
  pool->transforms[index] = dce_pool_transform_create(ctx, desc, instance);
  if (!pool->transforms[index]) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    DRM_ERROR("DC: failed to create transform!\n");
    return false;
  }
  pool->opps[index] = dce_pool_opp_create(ctx, desc, instance);
  if (!pool->opps[index]) {
    DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
    DRM_ERROR("%s", desc->opp_fail_msg);
    return false;
  }
  return true;
}

bool dce_pool_create_ddc_engines(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc) {
  // A pool whose capabilities are not set yet gets no engines and still succeeds, so res_cap must
  // be set before this step.
  const int num_ddc = pool->res_cap ? pool->res_cap->num_ddc : 0;
  // Also bounded by MAX_DDC, so a larger num_ddc cannot write past the engine arrays.
  for (int i = 0; i < num_ddc && i < static_cast<int>(MAX_DDC); ++i) {
    const u32 line = static_cast<u32>(i);
    pool->engines[i] = dce_pool_aux_engine_create(ctx, desc, line);
    if (!pool->engines[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
      DRM_ERROR("DC:failed to create aux engine!!\n");
      return false;
    }
    pool->hw_i2cs[i] = dce_pool_i2c_hw_create(ctx, desc, line);
    if (!pool->hw_i2cs[i]) {
      DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
      DRM_ERROR("DC:failed to create i2c engine!!\n");
      return false;
    }
    // The software engine is optional; without it the slot is cleared explicitly, so users can
    // test it for null.
    if (desc->sw_i2c) {
      pool->sw_i2cs[i] = dce_pool_i2c_sw_create(ctx);
      if (!pool->sw_i2cs[i]) {
        DRM_DEBUG_DRIVER("%s():%d\n", desc->construct_name, __LINE__);
        DRM_ERROR("DC:failed to create sw i2c!!\n");
        return false;
      }
    } else {
      pool->sw_i2cs[i] = nullptr;
    }
  }
  return true;
}

void dce_pool_set_plane_caps(dc* dc, u32 count, bool fp16, u32 min_size) {
  dc->caps.max_planes = count;
  // Writes stop at the end of the planes array even if count is larger.
  for (u32 i = 0; i < count && i < MAX_PLANES; ++i) {
    dc_plane_cap& cap = dc->caps.planes[i];
    // Clears the entry first, so capabilities not named below read as unsupported.
    cap = {};
    cap.type = DC_PLANE_TYPE_DCE_RGB;
    cap.pixel_format_support.argb8888 = 1;
    cap.pixel_format_support.fp16 = fp16 ? 1 : 0;
    cap.max_upscale_factor = {16000, 1, 1};
    cap.max_downscale_factor = {250, 1, 1};
    // The same minimum applies to width and height.
    cap.min_width = min_size;
    cap.min_height = min_size;
  }
}

// --- Destruct -------------------------------------------------------------------------

void dce_pool_destruct(resource_pool* pool) {
  if (!pool) return;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (pool->opps[i]) dce110_opp_destroy(&pool->opps[i]);
    // Frees the register records along with the transform, as they share one allocation. This
    // needs base to be first in dce_transform, as well as xfm first in pool_transform.
    kfree(pool->transforms[i]);
    pool->transforms[i] = nullptr;
    if (pool->ipps[i]) {
      // The hook gets the slot's address and must clear the slot if it frees the object; the kfree
      // below then sees null. If it leaves the object alone, that kfree releases it.
      if (pool->ipps[i]->funcs && pool->ipps[i]->funcs->ipp_destroy)
        pool->ipps[i]->funcs->ipp_destroy(&pool->ipps[i]);
      kfree(pool->ipps[i]);
      pool->ipps[i] = nullptr;
    }
    kfree(pool->mis[i]);
    pool->mis[i] = nullptr;
    kfree(pool->timing_generators[i]);
    pool->timing_generators[i] = nullptr;
  }
  for (u32 i = 0; i < MAX_DDC; ++i) {
    // The AUX engine goes through its own destroy function, which gets the slot's address; the I2C
    // engines are plain allocations.
    if (pool->engines[i]) dce_aux_engine_destroy(&pool->engines[i]);
    kfree(pool->hw_i2cs[i]);
    pool->hw_i2cs[i] = nullptr;
    kfree(pool->sw_i2cs[i]);
    pool->sw_i2cs[i] = nullptr;
  }
  for (u32 i = 0; i < MAX_STREAM_ENCODERS; ++i) {
    // Stream encoders are not made by the creators here but are still released with the pool, so
    // they must be kzalloc blocks whose pointer is the start of the allocation.
    kfree(pool->stream_enc[i]);
    pool->stream_enc[i] = nullptr;
  }
  pool->stream_enc_count = 0;
  for (u32 i = 0; i < MAX_CLOCK_SOURCES; ++i) {
    if (!pool->clock_sources[i]) continue;
    // The spread-spectrum tables hang off the clock source, so they must go while the object is
    // still there to point to them.
    dce110_clk_src_release_ss_tables(pool->clock_sources[i]);
    kfree(pool->clock_sources[i]);
    pool->clock_sources[i] = nullptr;
  }
  pool->clk_src_count = 0;
  // The DP source is an object of its own, not an alias of a slot in clock_sources, so it needs
  // its own release and is not freed twice.
  if (pool->dp_clock_source) {
    dce110_clk_src_release_ss_tables(pool->dp_clock_source);
    kfree(pool->dp_clock_source);
    pool->dp_clock_source = nullptr;
  }
  for (u32 i = 0; i < MAX_AUDIOS; ++i) {
    audio* a = pool->audios[i];
    if (!a) continue;
    // Here either the hook or kfree releases the object, not both, so a destroy hook must free the
    // audio object itself. The local pointer must not be used after this.
    if (a->funcs && a->funcs->destroy)
      a->funcs->destroy(&pool->audios[i]);
    else
      kfree(a);
    pool->audios[i] = nullptr;
  }
  pool->audio_count = 0;
  // The ABM goes before the DMCU, the reverse of their creation.
  if (pool->abm) dce_abm_destroy(&pool->abm);
  if (pool->dmcu) dce_dmcu_destroy(&pool->dmcu);
  if (pool->irqs) dal_irq_service_destroy(&pool->irqs);
}

// Accepts a null argument or an empty pointer and clears the caller's pointer, so a second call
// through the same variable does nothing.
void dce_pool_destroy(resource_pool** pool) {
  if (!pool || !*pool) return;
  dce_pool_destruct(*pool);
  kfree(*pool);
  *pool = nullptr;
}

// The common failure exit of the pool create functions: it frees a half-built pool and returns
// null, so the caller can return its result directly. The caller's own pointer is not cleared and
// must not be used afterwards.
resource_pool* dce_pool_fail(resource_pool* pool, const dce_pool_desc* desc) {
  dce_pool_destruct(pool);
  kfree(pool);
  DRM_DEBUG_DRIVER("%s():%d\n", desc->create_name, __LINE__);
  return nullptr;
}

}  // namespace orv

namespace orv {

// The records above sit in an unnamed namespace and cannot be named from other files, so these
// accessors hand out their addresses. The pointers refer to static constants and must not be
// freed.
const dce_dmcu_registers* dce_pool_dmcu_regs() { return &kDmcuRegs; }
const dce_dmcu_shift* dce_pool_dmcu_shift() { return &kDmcuShift; }
const dce_dmcu_mask* dce_pool_dmcu_mask() { return &kDmcuMask; }
const dce_abm_registers* dce_pool_abm_regs() { return &kAbmRegs; }
const dce_abm_shift* dce_pool_abm_shift() { return &kAbmShift; }
const dce_abm_mask* dce_pool_abm_mask() { return &kAbmMask; }

}  // namespace orv
