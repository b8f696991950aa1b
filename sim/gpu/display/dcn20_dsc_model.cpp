// DCN 2.x and 3.x DSC encoders (see dcn20_dsc_model.h).
#include "sim/gpu/display/dcn20_dsc_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dsc.h"
#include "sim/gpu/register_file.h"

namespace sim {

using namespace orv::regs::dcn20;

// Decodes one encoder from the stored register values and keeps nothing between calls. An instance
// outside 0 to DSC_COUNT - 1 yields the default state, recognisable by an opp of -1 and slice
// counts of 0, since the slice counts decoded below start at 1.
DscEngineState read_dcn20_dsc(const RegisterFile& regs, uint32_t seg2, int inst) {
  DscEngineState s;
  if (inst < 0 || inst >= int(DSC_COUNT)) return s;
  // dsc_reg gives a dword index while peek takes a byte offset, hence the factor of 4.
  auto rd = [&](uint32_t rel) { return regs.peek(4 * dsc_reg(seg2, uint32_t(inst), rel)); };
// Pastes the register name into its DSC_ offset, mask and shift, so a field named with the wrong
// register fails to compile instead of reading other bits. It needs rd in scope and is undefined
// again once the plain fields are done.
#define ORV_F(reg, fld) ((rd(DSC_##reg) & reg##__##fld##_MASK) >> reg##__##fld##__SHIFT)
  s.clock_on = ORV_F(DSC_TOP_CONTROL, DSC_CLOCK_EN);
  s.forward = ORV_F(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_FORWARD_EN);
  s.opp = int(ORV_F(DSCRM_DSC_FORWARD_CONFIG, DSCRM_DSC_OPP_PIPE_SOURCE));
  s.input_format = ORV_F(DSCCIF_CONFIG0, INPUT_PIXEL_FORMAT);
  s.input_bpc = ORV_F(DSCCIF_CONFIG0, DSCCIF_BITS_PER_COMPONENT);
  s.input_width = ORV_F(DSCCIF_CONFIG1, DSCCIF_PIC_WIDTH);
  s.input_height = ORV_F(DSCCIF_CONFIG1, DSCCIF_PIC_HEIGHT);
  // The slice count fields hold the count less one: a field of 3 means 4 slices per line.
  s.slices_h = ORV_F(DSCC_CONFIG0, NUMBER_OF_SLICES_PER_LINE) + 1;
  s.slices_v = ORV_F(DSCC_CONFIG0, NUMBER_OF_SLICES_IN_VERTICAL_DIRECTION) + 1;
  s.rc_buffer_model_size = ORV_F(DSCC_CONFIG1, DSCC_RATE_CONTROL_BUFFER_MODEL_SIZE);

  DscPps& p = s.pps;
  // The major version is fixed here, as no register field is read for it; the minor version comes
  // from the hardware state.
  p.version_major = 1;
  p.version_minor = uint8_t(ORV_F(DSCC_PPS_CONFIG0, DSC_VERSION_MINOR));
  p.line_buf_depth = uint8_t(ORV_F(DSCC_PPS_CONFIG0, LINEBUF_DEPTH));
  p.bits_per_component = uint8_t(ORV_F(DSCC_PPS_CONFIG0, BITS_PER_COMPONENT));
  p.bits_per_pixel = uint16_t(ORV_F(DSCC_PPS_CONFIG1, BITS_PER_PIXEL));
  p.simple_422 = ORV_F(DSCC_PPS_CONFIG1, SIMPLE_422);
  p.convert_rgb = ORV_F(DSCC_PPS_CONFIG1, CONVERT_RGB);
  p.block_pred = ORV_F(DSCC_PPS_CONFIG1, BLOCK_PRED_ENABLE);
  p.native_422 = ORV_F(DSCC_PPS_CONFIG1, NATIVE_422);
  p.native_420 = ORV_F(DSCC_PPS_CONFIG1, NATIVE_420);
  p.chunk_size = uint16_t(ORV_F(DSCC_PPS_CONFIG1, CHUNK_SIZE));
  p.pic_width = uint16_t(ORV_F(DSCC_PPS_CONFIG2, PIC_WIDTH));
  p.pic_height = uint16_t(ORV_F(DSCC_PPS_CONFIG2, PIC_HEIGHT));
  p.slice_width = uint16_t(ORV_F(DSCC_PPS_CONFIG3, SLICE_WIDTH));
  p.slice_height = uint16_t(ORV_F(DSCC_PPS_CONFIG3, SLICE_HEIGHT));
  p.initial_xmit_delay = uint16_t(ORV_F(DSCC_PPS_CONFIG4, INITIAL_XMIT_DELAY));
  p.initial_scale_value = uint8_t(ORV_F(DSCC_PPS_CONFIG5, INITIAL_SCALE_VALUE));
  p.scale_increment_interval = uint16_t(ORV_F(DSCC_PPS_CONFIG5, SCALE_INCREMENT_INTERVAL));
  p.scale_decrement_interval = uint16_t(ORV_F(DSCC_PPS_CONFIG6, SCALE_DECREMENT_INTERVAL));
  p.first_line_bpg_offset = uint8_t(ORV_F(DSCC_PPS_CONFIG6, FIRST_LINE_BPG_OFFSET));
  p.second_line_bpg_offset = uint8_t(ORV_F(DSCC_PPS_CONFIG6, SECOND_LINE_BPG_OFFSET));
  p.nfl_bpg_offset = uint16_t(ORV_F(DSCC_PPS_CONFIG7, NFL_BPG_OFFSET));
  p.slice_bpg_offset = uint16_t(ORV_F(DSCC_PPS_CONFIG7, SLICE_BPG_OFFSET));
  p.nsl_bpg_offset = uint16_t(ORV_F(DSCC_PPS_CONFIG8, NSL_BPG_OFFSET));
  p.second_line_offset_adj = uint16_t(ORV_F(DSCC_PPS_CONFIG8, SECOND_LINE_OFFSET_ADJ));
  p.initial_offset = uint16_t(ORV_F(DSCC_PPS_CONFIG9, INITIAL_OFFSET));
  p.final_offset = uint16_t(ORV_F(DSCC_PPS_CONFIG9, FINAL_OFFSET));
  p.flatness_min_qp = uint8_t(ORV_F(DSCC_PPS_CONFIG10, FLATNESS_MIN_QP));
  p.flatness_max_qp = uint8_t(ORV_F(DSCC_PPS_CONFIG10, FLATNESS_MAX_QP));
  p.rc_model_size = uint16_t(ORV_F(DSCC_PPS_CONFIG10, RC_MODEL_SIZE));
  p.rc_edge_factor = uint8_t(ORV_F(DSCC_PPS_CONFIG11, RC_EDGE_FACTOR));
  p.rc_quant_incr_limit0 = uint8_t(ORV_F(DSCC_PPS_CONFIG11, RC_QUANT_INCR_LIMIT0));
  p.rc_quant_incr_limit1 = uint8_t(ORV_F(DSCC_PPS_CONFIG11, RC_QUANT_INCR_LIMIT1));
  p.rc_tgt_offset_low = uint8_t(ORV_F(DSCC_PPS_CONFIG11, RC_TGT_OFFSET_LO));
  p.rc_tgt_offset_high = uint8_t(ORV_F(DSCC_PPS_CONFIG11, RC_TGT_OFFSET_HI));
#undef ORV_F
  // Four 8-bit thresholds a register from PPS configuration 12 on; range 0
  // in the top of configuration 15, then two ranges a register.
  for (uint32_t i = 0; i < 14; ++i)
    p.rc_buf_thresh[i] = uint8_t(rd(DSC_DSCC_PPS_CONFIG12 + i / 4) >> (8 * (i % 4)));
  // Unpacks one 16-bit range entry: minimum QP in bits 0-4, maximum QP in bits 5-9, offset in bits
  // 10-15. For example 0xE8A3 gives a minimum of 3, a maximum of 5 and an offset of -6.
  auto range = [&](int i, uint32_t v) {
    p.range[i].min_qp = uint8_t(v & 0x1F);
    p.range[i].max_qp = uint8_t(v >> 5 & 0x1F);
    const uint32_t off = v >> 10 & 0x3F;
    // The offset is a 6-bit two's complement number, so bit 5 is its sign: 0x3A is 58, which
    // becomes 58 - 64 = -6, while 0x1F stays 31.
    p.range[i].bpg_offset = int8_t(off & 0x20 ? int(off) - 64 : int(off));
  };
  // The low half of this register holds thresholds 12 and 13, so range 0 is shifted down from the
  // top half.
  range(0, rd(DSC_DSCC_PPS_CONFIG15) >> 16);
  for (int i = 1; i < 15; ++i) {
    // Ranges 1 and 2 share configuration 16, and ranges 13 and 14 share configuration 22. The odd
    // range of each pair is in the low half and the even one in the high half.
    const uint32_t v = rd(DSC_DSCC_PPS_CONFIG16 + uint32_t(i - 1) / 2);
    range(i, (i % 2) ? v & 0xFFFF : v >> 16);
  }
  // The returned state is a snapshot; later register writes do not show in it.
  return s;
}

}  // namespace sim
