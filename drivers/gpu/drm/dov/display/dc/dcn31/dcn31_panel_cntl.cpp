// DCN 3.1 panel control through the DMUB firmware.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_panel_cntl.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

constexpr u8 kSubTypeHwInit = 0;
constexpr u8 kSubTypeQuery = 1;
// inst, current backlight, the three PWM registers and the status byte.
constexpr u8 kPayloadBytes = 21;
constexpr u8 kStatusBacklightOn = 0x1;
constexpr u8 kStatusPanelPowered = 0x2;

// Clearing the whole command first lets callers pass an uninitialised stack buffer: in a query,
// the PWM and status fields go out as 0.
void build_command(const panel_cntl* p, u8 sub_type, dmub_rb_cmd* cmd) {
  *cmd = {};
  cmd->panel_cntl.header.type = DMUB_CMD__PANEL_CNTL;
  cmd->panel_cntl.header.sub_type = sub_type;
  cmd->panel_cntl.header.payload_bytes = kPayloadBytes & DMUB_PAYLOAD_BYTES_MASK;
  cmd->panel_cntl.inst = p->inst;
}

// Sends the query; the reply stands in `cmd`.  False without a service or
// without a reply.
bool query_backlight_info(panel_cntl* p, dmub_rb_cmd* cmd) {
  dc_dmub_srv* dmub = p->ctx->dmub_srv;
  if (!dmub) return false;
  build_command(p, kSubTypeQuery, cmd);
  return dc_dmub_srv_cmd_with_reply_data(dmub, cmd);
}

// The reply carries no second control register, so that field is stored as 0. The other three are
// what dcn31_panel_cntl_hw_init sends back later.
void store_reply(panel_cntl* p, const dmub_cmd_panel_cntl& reply) {
  p->stored_backlight_registers.BL_PWM_CNTL = reply.bl_pwm_cntl;
  p->stored_backlight_registers.BL_PWM_CNTL2 = 0;
  p->stored_backlight_registers.BL_PWM_PERIOD_CNTL = reply.bl_pwm_period_cntl;
  p->stored_backlight_registers.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV = reply.bl_pwm_ref_div1;
}

}  // namespace

// Takes the address of the caller's pointer so that it can clear it, which makes a second call do
// nothing. Only the record is freed; the context is borrowed.
void dcn31_panel_cntl_destroy(panel_cntl** p) {
  if (!p || !*p) return;
  kfree(*p);
  *p = nullptr;
}

// Sends the stored registers down and replaces them with those in the reply. A result of 0 can
// mean a missing service, a failed command or a reported level of 0; on the first two the stored
// registers stay as they were.
u32 dcn31_panel_cntl_hw_init(panel_cntl* p) {
  dc_dmub_srv* dmub = p->ctx->dmub_srv;
  if (!dmub) return 0;
  dmub_rb_cmd cmd;
  build_command(p, kSubTypeHwInit, &cmd);
  cmd.panel_cntl.bl_pwm_cntl = p->stored_backlight_registers.BL_PWM_CNTL;
  cmd.panel_cntl.bl_pwm_period_cntl = p->stored_backlight_registers.BL_PWM_PERIOD_CNTL;
  cmd.panel_cntl.bl_pwm_ref_div1 = p->stored_backlight_registers.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV;
  if (!dc_dmub_srv_cmd_with_reply_data(dmub, &cmd)) return 0;
  store_reply(p, cmd.panel_cntl);
  return cmd.panel_cntl.current_backlight;
}

// A failed query reads as "off". A status of 0x2 gives false here, since 0x2 & 0x1 is 0, but true
// in dcn31_is_panel_powered.
bool dcn31_is_backlight_on(panel_cntl* p) {
  dmub_rb_cmd cmd;
  if (!query_backlight_info(p, &cmd)) return false;
  return (cmd.panel_cntl.status_flags & kStatusBacklightOn) != 0;
}

bool dcn31_is_panel_powered(panel_cntl* p) {
  dmub_rb_cmd cmd;
  if (!query_backlight_info(p, &cmd)) return false;
  return (cmd.panel_cntl.status_flags & kStatusPanelPowered) != 0;
}

// If the query fails, the earlier stored values remain and the next hardware init sends those.
void dcn31_store_backlight_level(panel_cntl* p) {
  dmub_rb_cmd cmd;
  if (!query_backlight_info(p, &cmd)) return;
  store_reply(p, cmd.panel_cntl);
}

u32 dcn31_get_current_backlight(panel_cntl* p) {
  dmub_rb_cmd cmd;
  if (!query_backlight_info(p, &cmd)) return 0;
  return cmd.panel_cntl.current_backlight;
}

namespace {

constexpr panel_cntl_funcs dcn31_link_panel_cntl_funcs = {
    .destroy = dcn31_panel_cntl_destroy,
    .hw_init = dcn31_panel_cntl_hw_init,
    .is_panel_backlight_on = dcn31_is_backlight_on,
    .is_panel_powered_on = dcn31_is_panel_powered,
    .store_backlight_level = dcn31_store_backlight_level,
    .get_current_backlight = dcn31_get_current_backlight,
};

}  // namespace

// Both arguments must be non-null, as neither is checked.
void dcn31_panel_cntl_construct(panel_cntl* p, const panel_cntl_init_data* init_data) {
  p->funcs = &dcn31_link_panel_cntl_funcs;
  p->ctx = init_data->ctx;
  p->inst = init_data->inst;
}

}  // namespace orv
