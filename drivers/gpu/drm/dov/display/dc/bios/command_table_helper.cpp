// The translations every generation's helper table shares, and the choice
// of a helper table by display generation.
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"

#include "include/drm/drm_print.h"

namespace orv {

// Maps the driver's own id numbers to the byte codes that BIOS command tables expect, and picks
// the table of translation functions for a display generation. The two selector functions hand
// back a pointer to a constant table; callers then translate through its slots, many of which
// point at the shared functions below. Translations that return bool report an unknown id with
// false and leave the output alone, while those that return a code fall back to a fixed value. The
// control-block writer calls back through the table it is given, so generation-specific slots take
// effect there too.
bool dal_bios_parser_init_cmd_tbl_helper(const cmd_tbl_helper** h, dce_version dce) {
  switch (dce) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: *h = dal_cmd_tbl_helper_dce60_get_table(); return true;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: *h = dal_cmd_tbl_helper_dce80_get_table(); return true;
    case DCE_VERSION_10_0:
    case DCE_VERSION_11_0: *h = dal_cmd_tbl_helper_dce110_get_table(); return true;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22: *h = dal_cmd_tbl_helper_dce112_get_table(); return true;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "dal_bios_parser_init_cmd_tbl_helper", __LINE__);
      return false;
  }
}

// Differs from the first selector from DCE 11.2 on: those generations, and the DCE 12 and DCN ones
// that the first selector rejects, get the second DCE 11.2 table. On false *h is not written, so
// the caller must set it to null beforehand if it tests the pointer.
bool dal_bios_parser_init_cmd_tbl_helper2(const cmd_tbl_helper** h, dce_version dce) {
  switch (dce) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: *h = dal_cmd_tbl_helper_dce60_get_table(); return true;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: *h = dal_cmd_tbl_helper_dce80_get_table(); return true;
    case DCE_VERSION_10_0:
    case DCE_VERSION_11_0: *h = dal_cmd_tbl_helper_dce110_get_table(); return true;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22:
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1:
    case DCN_VERSION_1_0:
    case DCN_VERSION_1_01:
    case DCN_VERSION_2_0:
    case DCN_VERSION_2_1:
    case DCN_VERSION_3_0:
    case DCN_VERSION_3_01:
    case DCN_VERSION_3_02:
    case DCN_VERSION_3_03:
    case DCN_VERSION_3_1: *h = dal_cmd_tbl_helper_dce112_get_table2(); return true;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "dal_bios_parser_init_cmd_tbl_helper2", __LINE__);
      return false;
  }
}

namespace {

// Shared body of both controller translations; name only labels the log line. Ids 1 to 6 become
// zero-based, so 3 gives 2, and the undefined id 0 gives 0xFF and still succeeds.
bool controller_id_to_atom_common(u32 id, u8* atom_id, bool underlay, const char* name) {
  if (!atom_id) {
    DRM_DEBUG_DRIVER("%s():%d\n", name, __LINE__);
    return false;
  }
  switch (id) {
    case 0: *atom_id = 0xFF; return true;
    case 1: case 2: case 3: case 4: case 5: case 6: *atom_id = u8(id - 1); return true;
    case CONTROLLER_ID_UNDERLAY0:
      if (underlay) {
        *atom_id = 0x10;
        return true;
      }
      // Without underlay support this id joins the unknown ones: it is logged, false is returned
      // and *atom_id keeps its old value.
      break;
    default: break;
  }
  DRM_DEBUG_DRIVER("%s():%d\n", name, __LINE__);
  return false;
}

// A result of 0 is ambiguous: id 0 maps to it, and an unknown id returns it as well. The log line
// is the sole sign of a failed lookup.
u8 encoder_id_to_atom_common(u32 id, bool with_21, const char* name) {
  switch (id) {
    case 0: return 0;
    case 1: case 2: case 3: case 4: case 5: return u8(id);
    case 6: return 0x0F;
    case 7: return 0x12;
    case 8: return 0x13;
    case 9: return 0x15;
    case 10: return 0x16;
    case 11: return 0x18;
    case 12: return 0x19;
    case 13: return 0x1E;
    case 14: return 0x1F;
    case 15: return 0x20;
    case 16: return 0x21;
    case 17: return 0x22;
    case 18: return 0x23;
    case 19: return 0x24;
    case 20: return 0x25;
    case 21:
      // Both variants return 0 for id 21; the flag just decides whether the id counts as known or
      // is logged.
      if (with_21) return 0;
      break;
    default: break;
  }
  DRM_DEBUG_DRIVER("%s():%d\n", name, __LINE__);
  return 0;
}

}  // namespace

bool dal_cmd_table_helper_controller_id_to_atom(u32 id, u8* atom_id) {
  return controller_id_to_atom_common(id, atom_id, true, "dal_cmd_table_helper_controller_id_to_atom");
}

bool dal_cmd_table_helper_controller_id_to_atom2(u32 id, u8* atom_id) {
  return controller_id_to_atom_common(id, atom_id, false, "dal_cmd_table_helper_controller_id_to_atom2");
}

u8 dal_cmd_table_helper_encoder_action_to_atom(u32 action) {
  switch (action) {
    case ENCODER_CONTROL_DISABLE: return 0;
    case ENCODER_CONTROL_ENABLE: return 1;
    case ENCODER_CONTROL_SETUP: return 0x0F;
    case ENCODER_CONTROL_INIT: return 0x07;
    // An unknown action yields the same code as disable.
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "encoder_action_to_atom", __LINE__);
      return 0;
  }
}

u32 dal_cmd_table_helper_encoder_mode_bp_to_atom(u32 signal, bool enable_dp_audio) {
  switch (signal) {
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK: return 2;
    case SIGNAL_TYPE_HDMI_TYPE_A: return 3;
    case SIGNAL_TYPE_LVDS: return 1;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_DISPLAY_PORT_MST:
    case SIGNAL_TYPE_EDP:
    // The audio flag matters for this group alone: 5 with audio, 0 without.
    case SIGNAL_TYPE_VIRTUAL: return enable_dp_audio ? 5 : 0;
    default: return 15;
  }
}

bool dal_cmd_table_helper_engine_bp_to_atom(u32 engine_id, u32* atom_engine_id) {
  if (!atom_engine_id) return false;
  static constexpr u8 map[8] = {3, 9, 10, 11, 12, 13, 14, 0};
  // The bound must be tested before the table is read, since the map has eight entries. Engine 1
  // gives 9, and engine 7 succeeds with 0.
  if (engine_id >= 8) return false;
  *atom_engine_id = map[engine_id];
  return true;
}

bool dal_cmd_table_helper_clock_source_id_to_ref_clk_src(u32 id, u32* ref_clk_src_id) {
  const char* name = "dal_cmd_table_helper_clock_source_id_to_ref_clk_src";
  if (!ref_clk_src_id) {
    DRM_DEBUG_DRIVER("%s():%d\n", name, __LINE__);
    return false;
  }
  // The codes do not follow the order of the ids: DCPLL is 2 and the external source 3. PLL0 has
  // no case here, so it fails like any unknown id.
  switch (id) {
    case CLOCK_SOURCE_ID_UNDEFINED: *ref_clk_src_id = 0xFF; return true;
    case CLOCK_SOURCE_ID_PLL1: *ref_clk_src_id = 0; return true;
    case CLOCK_SOURCE_ID_PLL2: *ref_clk_src_id = 1; return true;
    case CLOCK_SOURCE_ID_EXTERNAL: *ref_clk_src_id = 3; return true;
    case CLOCK_SOURCE_ID_DCPLL: *ref_clk_src_id = 2; return true;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", name, __LINE__);
      return false;
  }
}

u8 dal_cmd_table_helper_transmitter_bp_to_atom(u32 t) {
  // Transmitters share a code in pairs, so the low bit is lost here; the control-block writer puts
  // it back as a separate flag.
  switch (t) {
    case 0: case 1: case 8: return 0;
    case 2: case 3: return 1;
    case 4: case 5: return 2;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "dal_cmd_table_helper_transmitter_bp_to_atom", __LINE__);
      return 0;
  }
}

u8 dal_cmd_table_helper_encoder_id_to_atom(u32 id) {
  return encoder_id_to_atom_common(id, false, "dal_cmd_table_helper_encoder_id_to_atom");
}

u8 dal_cmd_table_helper_encoder_id_to_atom2(u32 id) {
  return encoder_id_to_atom_common(id, true, "dal_cmd_table_helper_encoder_id_to_atom2");
}

void dal_cmd_table_helper_assign_control_parameter(const cmd_tbl_helper* h, const bios_encoder_control* control,
                                                   dig_encoder_v1_block* block) {
  // Fills bytes 0 to 5 and leaves 6 and 7 as the caller set them. The clock is stored in tens of
  // its input unit, low byte first: 148500 becomes 14850, or 0x3A02, stored as 0x02 then 0x3A.
  // Bits above the low sixteen are dropped.
  u8* b = block->b;
  const u32 clk = control->pixel_clock / 10;
  b[0] = u8(clk);
  b[1] = u8(clk >> 8);
  u8 config = 0;
  // Marks the second transmitter of a pair. Transmitter 3 sets 0x04, and its pair code 1 shifted
  // by three adds 0x08, giving 0x0C.
  if (control->transmitter == 1 || control->transmitter == 3 || control->transmitter == 5) config |= 0x04;
  config |= u8((h->transmitter_bp_to_atom(control->transmitter) & 3) << 3);
  b[2] = config;
  b[3] = h->encoder_action_to_atom(control->action);
  b[4] = u8(h->encoder_mode_bp_to_atom(control->signal, control->enable_dp_audio != 0));
  b[5] = u8(control->lanes_number);
}

u8 dal_cmd_table_helper_clock_source_id_to_atom_phy_clk_src_id(u32 id) {
  switch (id) {
    case CLOCK_SOURCE_ID_PLL0: return 2;
    case CLOCK_SOURCE_ID_PLL1: return 0;
    case CLOCK_SOURCE_ID_PLL2: return 1;
    case CLOCK_SOURCE_ID_EXTERNAL: return 3;
    // Unknown sources share code 0 with PLL1, and nothing is logged.
    default: return 0;
  }
}

// Shifts to one-based codes, so 0 to 5 become 1 to 6 and 0 is left to mean no valid pin.
u8 dal_cmd_table_helper_hpd_sel_to_atom(u32 id) { return id <= 5 ? u8(id + 1) : 0; }

u8 dal_cmd_table_helper_phy_id_to_atom(u32 t) {
  if (t >= 1 && t <= 5) return u8(t);
  // Transmitter 9 takes the code after the 1 to 5 range. Transmitter 0 and unknown values both end
  // as 0.
  if (t == 9) return 6;
  return 0;
}

}  // namespace orv
