// The memory input of the DCE 11.0 underlay pipe: the surface fetch of a
// two-plane video surface on separate luma and chroma paths (tiling, size,
// rotation, format, addresses), its arbitration, watermarks and page-table
// fetch.  It has no DMIF buffer request and no update lock.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_underlay.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace ul = regs::dce11_underlay;

namespace {

// The field is cleared before the new value goes in, and a value too wide for the field is cut by
// the mask instead of spilling into its neighbours. With mask 0xF0 and shift 4, a value of 0x12 is
// stored as 0x20.
u32 put(u32 v, ul::field f, u32 value) { return (v & ~f.mask) | ((value << f.shift) & f.mask); }
u32 get(u32 v, ul::field f) { return (v & f.mask) >> f.shift; }

// Read-modify-write of one register.
template <typename Fn>
void modify(mem_input* mi, u32 reg, const char* who, Fn&& fn) {
  // Register fields that fn leaves alone keep what the hardware held. The read and the write are
  // separate accesses with no lock of their own, so two callers on one register must be serialised
  // from outside.
  const u32 v = dm_read_reg(mi->ctx, reg, who);
  dm_write_reg(mi->ctx, reg, fn(v), who);
}
void wr(mem_input* mi, u32 reg, u32 v, const char* who) { dm_write_reg(mi->ctx, reg, v, who); }

// The registers of one path's watermarks.
struct WatermarkRegs {
  // select chooses which set of marks the following writes to the other three registers reach, so
  // it has to be programmed before each of them.
  u32 select, urgency, stutter, nb_pstate;
};
// The luma and chroma blocks differ only in their register addresses. Passing one of these two
// tables lets the same watermark code serve both paths.
constexpr WatermarkRegs kLumaMarks = {ul::mmDPGV0_WATERMARK_MASK_CONTROL, ul::mmDPGV0_PIPE_URGENCY_CONTROL,
                                      ul::mmDPGV0_PIPE_STUTTER_CONTROL, ul::mmDPGV0_PIPE_NB_PSTATE_CHANGE_CONTROL};
constexpr WatermarkRegs kChromaMarks = {ul::mmDPGV1_WATERMARK_MASK_CONTROL, ul::mmDPGV1_PIPE_URGENCY_CONTROL,
                                        ul::mmDPGV1_PIPE_STUTTER_CONTROL,
                                        ul::mmDPGV1_PIPE_NB_PSTATE_CHANGE_CONTROL};

// floor(log2), 0 for 0 and 1.
u32 log2_floor(u32 v) {
  // Counts how often v can be halved before it reaches zero: 4096 gives 12, and 6 gives 2 because
  // the remainder is dropped.
  u32 r = 0;
  while (v >>= 1) ++r;
  return r;
}

}  // namespace

// --- surface configuration -------------------------------------------------------------------------

static void enable(mem_input* mi) {
  modify(mi, ul::mmUNP_GRPH_ENABLE, __func__, [](u32 v) { return put(v, ul::UNP_GRPH_EN, 1); });
}

// Both control registers are built from zero and written whole, so whatever they held before is
// lost. The bank count, pipe configuration and array mode are given on the luma side only; the
// chroma register takes just its own bank shape, aspect, split and tile mode.
static void program_tiling(mem_input* mi, const dc_tiling_info* info) {
  const auto& t = info->gfx8;
  u32 luma = 0;
  luma = put(luma, ul::UNP_GRPH_NUM_BANKS, t.num_banks);
  luma = put(luma, ul::UNP_GRPH_BANK_WIDTH, t.bank_width);
  luma = put(luma, ul::UNP_GRPH_BANK_HEIGHT, t.bank_height);
  luma = put(luma, ul::UNP_GRPH_MACRO_TILE_ASPECT, t.tile_aspect);
  luma = put(luma, ul::UNP_GRPH_TILE_SPLIT, t.tile_split);
  luma = put(luma, ul::UNP_GRPH_MICRO_TILE_MODE, t.tile_mode);
  luma = put(luma, ul::UNP_GRPH_PIPE_CONFIG, t.pipe_config);
  luma = put(luma, ul::UNP_GRPH_ARRAY_MODE, t.array_mode);
  luma = put(luma, ul::UNP_GRPH_COLOR_EXPANSION_MODE, 1);
  // Placeholders for a graphics surface, whose real depth and format program_pixel_format merges
  // in later. For a video surface these zeros stay, as that path does not touch this register.
  luma = put(put(luma, ul::UNP_GRPH_DEPTH, 0), ul::UNP_GRPH_FORMAT, 0);
  wr(mi, ul::mmUNP_GRPH_CONTROL, luma, __func__);
  u32 chroma = 0;
  chroma = put(chroma, ul::UNP_GRPH_BANK_WIDTH, t.bank_width_c);
  chroma = put(chroma, ul::UNP_GRPH_BANK_HEIGHT, t.bank_height_c);
  chroma = put(chroma, ul::UNP_GRPH_MACRO_TILE_ASPECT, t.tile_aspect_c);
  chroma = put(chroma, ul::UNP_GRPH_TILE_SPLIT, t.tile_split_c);
  chroma = put(chroma, ul::UNP_GRPH_MICRO_TILE_MODE, t.tile_mode_c);
  wr(mi, ul::mmUNP_GRPH_CONTROL_C, chroma, __func__);
}

static void program_size_and_rotation(mem_input* mi, dc_rotation_angle rotation, const plane_size* size) {
  const char* who = __func__;
  rect luma = size->surface_size;
  rect chroma = size->chroma_size;
  // A quarter turn exchanges the axes, so position and size are swapped before the end coordinates
  // are derived. A 1920x1080 luma plane at the origin gets X end 1080 and Y end 1920, and its
  // 960x540 chroma plane gets 540 and 960. The pitches below still come from the unrotated
  // surface, because they describe the layout in memory.
  if (rotation == ROTATION_ANGLE_90 || rotation == ROTATION_ANGLE_270) {
    luma = {luma.y, luma.x, luma.height, luma.width};
    chroma = {chroma.y, chroma.x, chroma.height, chroma.width};
  }
  wr(mi, ul::mmUNP_GRPH_PITCH_L, u32(size->surface_pitch) & ul::UNP_SIZE_MASK, who);
  wr(mi, ul::mmUNP_GRPH_PITCH_C, u32(size->chroma_pitch) & ul::UNP_SIZE_MASK, who);
  wr(mi, ul::mmUNP_GRPH_SURFACE_OFFSET_X_L, 0, who);
  wr(mi, ul::mmUNP_GRPH_SURFACE_OFFSET_X_C, 0, who);
  wr(mi, ul::mmUNP_GRPH_SURFACE_OFFSET_Y_L, 0, who);
  wr(mi, ul::mmUNP_GRPH_SURFACE_OFFSET_Y_C, 0, who);
  // The ends are start plus extent, one past the last pixel: x 0 with width 1920 writes 1920, not
  // 1919.
  wr(mi, ul::mmUNP_GRPH_X_END_L, u32(luma.x + luma.width) & ul::UNP_SIZE_MASK, who);
  wr(mi, ul::mmUNP_GRPH_X_END_C, u32(chroma.x + chroma.width) & ul::UNP_SIZE_MASK, who);
  wr(mi, ul::mmUNP_GRPH_Y_END_L, u32(luma.y + luma.height) & ul::UNP_SIZE_MASK, who);
  wr(mi, ul::mmUNP_GRPH_Y_END_C, u32(chroma.y + chroma.height) & ul::UNP_SIZE_MASK, who);
  // The bound check guards the table lookup; a rotation outside the enum is programmed as code 0.
  const u32 r = u32(rotation) < ROTATION_ANGLE_COUNT ? ul::UNP_ROTATION_CODE[rotation] : 0;
  wr(mi, ul::mmUNP_HW_ROTATION, r, who);
}

static void program_pixel_format(mem_input* mi, surface_pixel_format format) {
  const char* who = __func__;
  // Relies on the enum order: values below SURFACE_PIXEL_FORMAT_VIDEO_BEGIN are treated as
  // graphics formats. Depth follows the pixel size (8 bits is 0, 16 is 1, 32 is 2, 64 is 3), and
  // fmt tells apart layouts of equal size, such as ARGB1555 with 0 and RGB565 with 1.
  if (format < SURFACE_PIXEL_FORMAT_VIDEO_BEGIN) {
    u32 depth = 0, fmt = 0;
    switch (format) {
      case SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS: break;
      case SURFACE_PIXEL_FORMAT_GRPH_ARGB1555: depth = 1; break;
      case SURFACE_PIXEL_FORMAT_GRPH_RGB565: depth = 1, fmt = 1; break;
      case SURFACE_PIXEL_FORMAT_GRPH_ARGB8888:
      case SURFACE_PIXEL_FORMAT_GRPH_ABGR8888: depth = 2; break;
      case SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010:
      case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010:
      case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS: depth = 2, fmt = 1; break;
      case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616:
      case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616:
      case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F:
      case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F: depth = 3; break;
      default: depth = 2; break;  // the packed 32-bit formats
    }
    // This register also holds the tiling fields, so depth and format are merged in rather than
    // written whole.
    modify(mi, ul::mmUNP_GRPH_CONTROL, who,
           [&](u32 v) { return put(put(v, ul::UNP_GRPH_DEPTH, depth), ul::UNP_GRPH_FORMAT, fmt); });
    // Clears the code a preceding video surface may have left, which would otherwise still apply
    // to the graphics surface.
    modify(mi, ul::mmUNP_GRPH_CONTROL_EXP, who, [](u32 v) { return put(v, ul::UNP_VIDEO_FORMAT, 0); });
    return;
  }
  // Only the two 4:2:0 orders have a code here; another video format writes 0, the same value a
  // graphics surface gets.
  u32 video = 0;
  if (format == SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB) video = ul::UNP_VIDEO_FORMAT_YCRCB420;
  if (format == SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR) video = ul::UNP_VIDEO_FORMAT_YCBCR420;
  modify(mi, ul::mmUNP_GRPH_CONTROL_EXP, who, [&](u32 v) { return put(v, ul::UNP_VIDEO_FORMAT, video); });
}

// Tiling has to come before the pixel format, because program_tiling rewrites the shared control
// register and would wipe the depth and format. A null tiling_info or plane_size skips its step
// and leaves the earlier register contents in force. The compression and mirror arguments have no
// effect on this pipe.
static void dce_mem_input_v_program_surface_config(mem_input* mi, surface_pixel_format format,
                                                   const dc_tiling_info* tiling_info, const plane_size* plane_size,
                                                   dc_rotation_angle rotation, const dc_plane_dcc_param* dcc,
                                                   bool horizontal_mirror) {
  (void)dcc, (void)horizontal_mirror;
  enable(mi);
  if (tiling_info) program_tiling(mi, tiling_info);
  if (plane_size) program_size_and_rotation(mi, rotation, plane_size);
  program_pixel_format(mi, format);
}

// --- addresses -------------------------------------------------------------------------------------

static void set_flip_control(mem_input* mi) {
  modify(mi, ul::mmUNP_FLIP_CONTROL, __func__,
         [](u32 v) { return put(v, ul::UNP_GRPH_SURFACE_UPDATE_PENDING_MODE, 1); });
}

static void program_pri_addr_l(mem_input* mi, PHYSICAL_ADDRESS_LOC address) {
  // Both address helpers write the high part first and the low part second, each masked to the
  // bits its register accepts.
  wr(mi, ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_L, address.high_part & ul::UNP_ADDRESS_HIGH_MASK, __func__);
  wr(mi, ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_L, address.low_part & ul::UNP_ADDRESS_LOW_MASK, __func__);
}

static void program_pri_addr_c(mem_input* mi, PHYSICAL_ADDRESS_LOC address) {
  wr(mi, ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_C, address.high_part & ul::UNP_ADDRESS_HIGH_MASK, __func__);
  wr(mi, ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_C, address.low_part & ul::UNP_ADDRESS_LOW_MASK, __func__);
}

// A graphics surface has a single plane and uses the luma path, leaving the chroma address
// registers as they were. A video surface needs both planes, with chroma written ahead of luma.
static void program_addr(mem_input* mi, const dc_plane_address* address) {
  switch (address->type) {
    case PLN_ADDR_TYPE_GRAPHICS: program_pri_addr_l(mi, address->grph.addr); break;
    case PLN_ADDR_TYPE_VIDEO_PROGRESSIVE:
      program_pri_addr_c(mi, address->video_progressive.chroma_addr);
      program_pri_addr_l(mi, address->video_progressive.luma_addr);
      break;
    default: DCE_BREAK(); break;  // the underlay scans out no other kind
  }
}

// A null address is refused before any register is touched. An immediate flip takes the same steps
// as a normal one, since flip_immediate is ignored.
static bool dce_mem_input_v_program_surface_flip_and_addr(mem_input* mi, const dc_plane_address* address,
                                                          bool flip_immediate) {
  (void)flip_immediate;
  if (!address) return false;
  set_flip_control(mi);
  program_addr(mi, address);
  // Remembers what was asked for; dce_mem_input_v_is_surface_pending copies it to current_address
  // once the hardware reports the update done.
  mi->request_address = *address;
  return true;
}

// More than a query: the first call that finds the update finished also moves request_address into
// current_address. Until somebody polls, current_address still names the earlier surface even if
// the flip has completed.
static bool dce_mem_input_v_is_surface_pending(mem_input* mi) {
  const u32 v = dm_read_reg(mi->ctx, ul::mmUNP_GRPH_UPDATE, __func__);
  if (get(v, ul::UNP_GRPH_SURFACE_UPDATE_PENDING)) return true;
  mi->current_address = mi->request_address;
  return false;
}

// --- arbitration and watermarks --------------------------------------------------------------------

static void dce110_allocate_mem_input_v(mem_input* mi, u32 h_total, u32 v_total, u32 pix_clk_khz,
                                        u32 total_stream_num) {
  (void)h_total, (void)v_total, (void)total_stream_num;
  // Without a pixel clock there is no duration to compute, and the division below would be by
  // zero, so the arbitration registers keep their values.
  if (pix_clk_khz == 0) return;
  const char* who = __func__;
  // One pixel period in picoseconds, rounded down: 10^9 divided by the clock in kHz. A 148500 kHz
  // clock gives 6734.
  const u32 pixel_duration_ps = 1000000000u / pix_clk_khz;
  modify(mi, ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_L, who,
         [&](u32 v) { return put(v, ul::DMIFV_PIXEL_DURATION, pixel_duration_ps); });
  modify(mi, ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_C, who,
         [&](u32 v) { return put(v, ul::DMIFV_PIXEL_DURATION, pixel_duration_ps); });
  wr(mi, ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_L, ul::DMIFV_ARBITRATION_CONTROL2_VALUE, who);
  wr(mi, ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_C, ul::DMIFV_ARBITRATION_CONTROL2_VALUE, who);
}

// The allocation above only programs registers and reserves no buffer, so there is nothing to give
// back.
static void dce110_free_mem_input_v(mem_input* mi, u32 total_stream_num) { (void)mi, (void)total_stream_num; }

// Set 1 receives the a mark and set 2 the b mark. The line time serves as the high watermark of
// both sets, while the low one differs. The urgency register is written whole, so its other fields
// become zero.
static void program_urgency_watermark(mem_input* mi, const WatermarkRegs& r, const dce_watermarks& urgent,
                                      u32 line_time) {
  const char* who = __func__;
  const int marks[2] = {urgent.a_mark, urgent.b_mark};
  for (u32 set = 1; set <= 2; ++set) {
    // Must precede the urgency write, or the mark would land in the set selected last. After the
    // loop set 2 stays selected.
    modify(mi, r.select, who, [&](u32 v) { return put(v, ul::DPGV_URGENCY_WATERMARK_MASK, set); });
    u32 v = put(0, ul::DPGV_URGENCY_HIGH_WATERMARK, line_time);
    v = put(v, ul::DPGV_URGENCY_LOW_WATERMARK, u32(marks[set - 1]));
    wr(mi, r.urgency, v, who);
  }
}

static void program_nbp_watermark(mem_input* mi, const WatermarkRegs& r, const dce_watermarks& nbp) {
  const char* who = __func__;
  const int marks[2] = {nbp.a_mark, nbp.b_mark};
  for (u32 set = 1; set <= 2; ++set) {
    modify(mi, r.select, who, [&](u32 v) { return put(v, ul::DPGV_NB_PSTATE_CHANGE_WATERMARK_MASK, set); });
    // Unlike the urgency register, this one is merged, so fields outside the four set here
    // survive. The enable and request bits are repeated for both sets.
    modify(mi, r.nb_pstate, who, [&](u32 v) {
      v = put(v, ul::DPGV_NB_PSTATE_CHANGE_ENABLE, 1);
      v = put(v, ul::DPGV_NB_PSTATE_CHANGE_URGENT_DURING_REQUEST, 1);
      v = put(v, ul::DPGV_NB_PSTATE_CHANGE_NOT_SELF_REFRESH_DURING_REQUEST, 1);
      return put(v, ul::DPGV_NB_PSTATE_CHANGE_WATERMARK, u32(marks[set - 1]));
    });
  }
}

static void program_stutter_watermark(mem_input* mi, const WatermarkRegs& r, const dce_watermarks& stutter) {
  const char* who = __func__;
  // The debug switch only clears the enable bit; both stutter marks are still programmed.
  const bool disabled = mi->ctx && mi->ctx->dc && mi->ctx->dc->debug.disable_stutter;
  modify(mi, r.select, who, [](u32 v) { return put(v, ul::DPGV_STUTTER_EXIT_SELECT, 1); });
  modify(mi, r.stutter, who, [&](u32 v) {
    v = put(v, ul::DPGV_STUTTER_ENABLE, disabled ? 0 : 1);
    v = put(v, ul::DPGV_STUTTER_IGNORE_FBC, 1);
    return put(v, ul::DPGV_STUTTER_EXIT_SELF_REFRESH_WATERMARK, u32(stutter.a_mark));
  });
  modify(mi, r.select, who, [](u32 v) { return put(v, ul::DPGV_STUTTER_EXIT_SELECT, 2); });
  // The second pass changes the mark alone; the enable and ignore bits were dealt with in the
  // first.
  modify(mi, r.stutter, who,
         [&](u32 v) { return put(v, ul::DPGV_STUTTER_EXIT_SELF_REFRESH_WATERMARK, u32(stutter.b_mark)); });
}

// The three helpers share the select register, but each changes only its own field there, so one
// does not disturb another's choice of set.
static void program_marks(mem_input* mi, const WatermarkRegs& r, const dce_watermarks& nbp,
                          const dce_watermarks& stutter, const dce_watermarks& urgent, u32 line_time) {
  program_urgency_watermark(mi, r, urgent, line_time);
  program_nbp_watermark(mi, r, nbp);
  program_stutter_watermark(mi, r, stutter);
}

// Covers the luma path only. A two-plane surface also needs the chroma entry below, which a caller
// must invoke separately. Of the two stutter arguments, the exit marks are used and the enter
// marks are dropped.
static void dce_mem_input_v_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                                  dce_watermarks stutter_enter, dce_watermarks urgent,
                                                  u32 total_dest_line_time_ns) {
  (void)stutter_enter;
  program_marks(mi, kLumaMarks, nbp, stutter_exit, urgent, total_dest_line_time_ns);
}

static void dce_mem_input_program_chroma_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter,
                                                       dce_watermarks urgent, u32 total_dest_line_time_ns) {
  program_marks(mi, kChromaMarks, nbp, stutter, urgent, total_dest_line_time_ns);
}

// --- page-table fetch ------------------------------------------------------------------------------

static void program_pte_plane(mem_input* mi, u32 control, u32 arbitration, const dce_mi_pte_setting& s, bool vertical) {
  // Named explicitly so that register accesses for both planes are attributed to the entry point
  // instead of this helper.
  const char* who = "dce_mem_input_v_program_pte_vm";
  modify(mi, control, who, [&](u32 v) {
    v = put(v, ul::UNP_DVMM_PAGE_WIDTH, log2_floor(s.page_width));
    v = put(v, ul::UNP_DVMM_PAGE_HEIGHT, log2_floor(s.page_height));
    return put(v, ul::UNP_DVMM_MIN_PTE_BEFORE_FLIP, vertical ? s.min_pte_vertical : s.min_pte_horizontal);
  });
  modify(mi, arbitration, who, [&](u32 v) {
    return put(put(v, ul::UNP_DVMM_PTE_REQ_PER_CHUNK, s.requests_per_chunk), ul::UNP_DVMM_MAX_PTE_REQ_OUTSTANDING,
               0xFF);
  });
}

// The settings are looked up by array mode, so without tiling information nothing is programmed
// and the previous page-table setup stays.
static void dce_mem_input_v_program_pte_vm(mem_input* mi, surface_pixel_format format,
                                           const dc_tiling_info* tiling_info, dc_rotation_angle rotation) {
  if (!tiling_info) return;
  const bool vertical = rotation == ROTATION_ANGLE_90 || rotation == ROTATION_ANGLE_270;
  // These comparisons depend on the order of the format enum. Graphics formats give class 0 for
  // both planes; video formats up to and including AYCBCR8888 give 0 for luma and 1 for chroma;
  // later ones give 2 for both.
  const u32 luma_class = format > SURFACE_PIXEL_FORMAT_VIDEO_AYCBCR8888 ? 2 : 0;
  u32 chroma_class = 0;
  if (format > SURFACE_PIXEL_FORMAT_VIDEO_AYCBCR8888)
    chroma_class = 2;
  else if (format >= SURFACE_PIXEL_FORMAT_VIDEO_BEGIN)
    chroma_class = 1;
  // Both planes are looked up with the one array mode, as the tiling description carries no
  // separate chroma value for it; only the class can make their settings differ.
  const dce_mi_pte_setting& luma = dce_mi_pte_setting_of(tiling_info->gfx8.array_mode, luma_class);
  const dce_mi_pte_setting& chroma = dce_mi_pte_setting_of(tiling_info->gfx8.array_mode, chroma_class);
  modify(mi, ul::mmUNP_PIPE_OUTSTANDING_REQUEST_LIMIT, "dce_mem_input_v_program_pte_vm",
         [](u32 v) { return put(put(v, ul::UNP_REQUEST_LIMIT_L, 0xFF), ul::UNP_REQUEST_LIMIT_C, 0xFF); });
  program_pte_plane(mi, ul::mmUNP_DVMM_PTE_CONTROL, ul::mmUNP_DVMM_PTE_ARB_CONTROL, luma, vertical);
  program_pte_plane(mi, ul::mmUNP_DVMM_PTE_CONTROL_C, ul::mmUNP_DVMM_PTE_ARB_CONTROL_C, chroma, vertical);
}

namespace {

// The functions above are local to this file and are reached through this table. It is constant
// and holds no per-pipe state, which lives in the mem_input passed to each call.
constexpr mem_input_funcs dce_mi_v_funcs = {
    .mem_input_program_display_marks = dce_mem_input_v_program_display_marks,
    .mem_input_program_chroma_display_marks = dce_mem_input_program_chroma_display_marks,
    .allocate_mem_input = dce110_allocate_mem_input_v,
    .free_mem_input = dce110_free_mem_input_v,
    .mem_input_program_surface_flip_and_addr = dce_mem_input_v_program_surface_flip_and_addr,
    .mem_input_program_pte_vm = dce_mem_input_v_program_pte_vm,
    .mem_input_program_surface_config = dce_mem_input_v_program_surface_config,
    .mem_input_is_flip_pending = dce_mem_input_v_is_surface_pending,
};

}  // namespace

// Sets just the table and the context and touches no hardware. The remaining fields, including the
// requested and current addresses, keep the zeros the caller supplied until the first flip. A null
// object is ignored.
void dce110_mem_input_v_construct(mem_input* mi, dc_context* ctx) {
  if (!mi) return;
  mi->funcs = &dce_mi_v_funcs;
  mi->ctx = ctx;
}

}  // namespace orv
