// ABM through the DMUB firmware: the set-up registers, then levels,
// configuration tables and the fractional PWM as firmware commands.
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

struct abm_regs {
  abm* a;
  const dce_abm_registers& r() const { return *a->regs; }
  const dce_abm_shift& s() const { return *a->abm_shift; }
  const dce_abm_mask& m() const { return *a->abm_mask; }
  void write(u32 reg, u32 v) const {
    if (reg) dm_write_reg(a->ctx, reg, v, "dmub_abm");
  }
  u32 read(u32 reg) const { return reg ? dm_read_reg(a->ctx, reg, "dmub_abm") : 0; }
  void update(u32 reg, u8 shift, u32 mask, u32 v) const {
    if (reg && mask) generic_reg_update_ex(a->ctx, reg, 1, shift, mask, v);
  }
};

// One bit per panel instance; instances beyond the mask's byte get none.
u8 panel_bit(unsigned int inst) { return inst < 8 ? static_cast<u8>(1u << inst) : 0; }

template <typename T>
void send(abm* a, const T& req) {
  static_assert(sizeof(T) == sizeof(dmub_rb_cmd));
  dmub_rb_cmd cmd;
  memcpy(&cmd, &req, sizeof(cmd));
  dc_dmub_srv* srv = a->ctx->dmub_srv;
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
}

void send_value(abm* a, u8 sub_type, u32 value, u8 panel_mask) {
  dmub_cmd_abm_value req{};
  req.header.type = DMUB_CMD__ABM;
  req.header.sub_type = sub_type;
  req.header.payload_bytes = DMUB_ABM_VALUE_PAYLOAD_BYTES;
  req.value = value;
  req.version = DMUB_ABM_CMD_VERSION;
  req.panel_mask = panel_mask;
  send(a, req);
}

void dmub_abm_init(abm* a, u32 backlight) {
  dce_abm_program_registers(a, backlight, DMUB_ABM_SAMPLE_RATE_RESET, DMUB_ABM_SAMPLE_RATE);

  // Every eDP panel of the context gets the fractional PWM setting.
  const u32 edps = a->ctx->dc_edp_id_count;
  const u8 mask = edps >= 8 ? 0xFF : static_cast<u8>((1u << edps) - 1);
  const dc* core = a->ctx->dc;
  const u32 fractional = core && core->config.disable_fractional_pwm ? 0 : 1;
  send_value(a, DMUB_CMD__ABM_SET_PWM_FRAC, fractional, mask);
}

bool dmub_abm_apply_level(abm* a, unsigned int level) {
  // The first two eDP links in the core's order; a panel's bit is set
  // while its link is active.
  u8 mask = 0;
  const dc* core = a->ctx->dc;
  if (core) {
    u32 edp = 0;
    const u32 count = core->link_count < MAX_LINKS ? core->link_count : MAX_LINKS;
    for (u32 i = 0; i < count && edp < DMUB_ABM_MAX_EDP_PANELS; ++i) {
      const dc_link* link = core->links[i];
      if (!link || link->connector_signal != SIGNAL_TYPE_EDP) continue;
      if (link->link_status.link_active) mask |= panel_bit(edp);
      ++edp;
    }
  }
  send_value(a, DMUB_CMD__ABM_SET_LEVEL, level, mask);
  return true;
}

unsigned int dmub_abm_get_current_backlight(abm* a) {
  const abm_regs x{a};
  return x.read(x.r().BL1_PWM_CURRENT_ABM_LEVEL);
}

unsigned int dmub_abm_get_target_backlight(abm* a) {
  const abm_regs x{a};
  return x.read(x.r().BL1_PWM_TARGET_ABM_LEVEL);
}

bool dmub_abm_load_config(abm* a, const char* src, unsigned int bytes, unsigned int inst) {
  const dc_dmub_srv* srv = a->ctx->dmub_srv;
  dmub_srv* dmub = srv ? srv->dmub : nullptr;
  // The table goes through the service's scratch window; one that does
  // not fit would overrun it.
  if (!dmub || !dmub->scratch_mem_fb.cpu_addr || bytes > dmub->scratch_mem_fb.size || bytes > 0xFFFF) {
    DRM_ERROR("%s: ABM configuration of %u bytes does not fit the DMUB scratch window\n", "dmub_abm_load_config",
              bytes);
    return false;
  }
  memcpy(dmub->scratch_mem_fb.cpu_addr, src, bytes);
  dmub_flush_buffer_mem(&dmub->scratch_mem_fb);

  dmub_cmd_abm_init_config req{};
  req.header.type = DMUB_CMD__ABM;
  req.header.sub_type = DMUB_CMD__ABM_INIT_CONFIG;
  req.header.payload_bytes = DMUB_ABM_INIT_CONFIG_PAYLOAD_BYTES;
  req.src = dmub->scratch_mem_fb.gpu_addr;
  req.bytes = static_cast<u16>(bytes);
  req.version = DMUB_ABM_CMD_VERSION;
  req.panel_mask = panel_bit(inst);
  send(a, req);
  return true;
}

}  // namespace

constexpr abm_funcs dmub_abm_funcs = {
    .abm_init = dmub_abm_init,
    .set_abm_level = dmub_abm_apply_level,
    .set_abm_immediate_disable = nullptr,
    .set_pipe = nullptr,
    .set_backlight_level_pwm = nullptr,
    .get_current_backlight = dmub_abm_get_current_backlight,
    .get_target_backlight = dmub_abm_get_target_backlight,
    .init_abm_config = dmub_abm_load_config,
};

// The DMUB ABM is the DCE one's record with the firmware's operations.
abm* dmub_abm_create(dc_context* ctx, const dce_abm_registers* regs, const dce_abm_shift* abm_shift,
                     const dce_abm_mask* abm_mask) {
  abm* a = dce_abm_create(ctx, regs, abm_shift, abm_mask);
  if (a) a->funcs = &dmub_abm_funcs;
  return a;
}

void dmub_abm_free(abm** a) { dce_abm_destroy(a); }

}  // namespace orv
