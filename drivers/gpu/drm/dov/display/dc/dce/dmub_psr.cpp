// PSR through the DMUB firmware: ring commands for the set-up, switching
// and level, GPINT requests for the state and the residency.
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_psr.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

// Turns the self-refresh slots into firmware traffic: commands go through one send helper that
// queues, executes and waits, while state and residency are read by a GPINT request followed by
// its response. Callers reach the slots through the table that the create function attaches to the
// object. Raw states pass through the conversion here, and both the enable poll and the level
// change compare its result with the inactive state. A raw 0x21 becomes 4; an unlisted 0x12
// becomes 0 and so counts as inactive.
u32 dmub_psr_convert_state(u32 raw_state) {
  struct entry {
    u32 raw, state;
  };
  static constexpr entry kStates[] = {
      {0x00, 0},  {0x10, 1},  {0x11, 2},  {0x20, 3},  {0x21, 4},  {0x30, 5},  {0x31, 6},  {0x40, 7},
      {0x41, 8},  {0x42, 9},  {0x43, 10}, {0x44, 11}, {0x50, 12}, {0x51, 13}, {0x52, 14}, {0x53, 15},
  };
  for (const entry& e : kStates)
    if (e.raw == raw_state) return e.state;
  return DMUB_PSR_STATE_INACTIVE;
}

namespace {

template <typename T>
void send(dmub_psr* psr, const T& req) {
  // The whole command is copied from the request, so a request type of another size must fail to
  // compile instead of being read past its end.
  static_assert(sizeof(T) == sizeof(dmub_rb_cmd));
  dmub_rb_cmd cmd;
  memcpy(&cmd, &req, sizeof(cmd));
  dc_dmub_srv* srv = psr->ctx->dmub_srv;
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
}

dmub_cmd_header psr_header(u8 sub_type, u8 payload_bytes) {
  dmub_cmd_header h{};
  h.type = DMUB_CMD__PSR;
  h.sub_type = sub_type;
  h.payload_bytes = payload_bytes;
  return h;
}

dmub_srv* service_of(const dmub_psr* psr) {
  const dc_dmub_srv* srv = psr->ctx->dmub_srv;
  return srv ? srv->dmub : nullptr;
}

void send_simple(dmub_psr* psr, u8 sub_type, u8 panel_inst) {
  dmub_cmd_psr_simple req{};
  req.header = psr_header(sub_type, 0);
  req.cmd_version = DMUB_PSR_CMD_VERSION;
  req.panel_inst = panel_inst;
  send(psr, req);
}

// Asks again at once after a failed request, without a delay of its own. If every attempt used its
// full 30 us timeout, 1001 attempts would take about 30 ms. A missing service counts as no answer,
// and the caller's value is written on every path.
void dmub_psr_get_state(dmub_psr* psr, u32* state, u8 panel_inst) {
  dmub_srv* srv = service_of(psr);
  for (u32 attempt = 0; attempt < DMUB_PSR_STATE_ATTEMPTS; ++attempt) {
    if (srv && dmub_srv_send_gpint_command(srv, DMUB_GPINT__GET_PSR_STATE, panel_inst, DMUB_PSR_GPINT_TIMEOUT_US) ==
                   DMUB_STATUS_OK) {
      u32 raw = 0;
      (void)dmub_srv_get_gpint_response(srv, &raw);
      *state = dmub_psr_convert_state(raw);
      return;
    }
    // No answer this time: invalid until the firmware answers.
    *state = DMUB_PSR_STATE_INVALID;
  }
  WARN_ON_ONCE(true);
}

// Sends the version first, then programs the encoder, then sends the settings. True means that
// both commands were sent, not that the firmware accepted them.
bool dmub_psr_copy_settings(dmub_psr* psr, dc_link* link, const psr_setup* ctx, u8 panel_inst) {
  const dc* core = psr->ctx->dc;
  const pipe_ctx* pipe = nullptr;
  if (core && core->current_state) {
    for (u32 i = 0; i < MAX_PIPES; ++i) {
      const pipe_ctx* p = &core->current_state->res_ctx.pipe_ctx[i];
      if (p->stream && p->stream->link == link && link->connector_signal == SIGNAL_TYPE_EDP) {
        pipe = p;
        break;
      }
    }
  }
  // Both refusals come before the first command, so a false return leaves firmware and encoder
  // untouched.
  if (!pipe) return false;
  if (link->psr_settings.psr_version == DC_PSR_VERSION_UNSUPPORTED) return false;

  dmub_cmd_psr_set_version ver{};
  ver.header = psr_header(DMUB_CMD__PSR_SET_VERSION, DMUB_PSR_SET_VERSION_PAYLOAD_BYTES);
  ver.version =
      link->psr_settings.psr_version == DC_PSR_VERSION_1 ? DMUB_PSR_VERSION_1 : DMUB_PSR_VERSION_UNSUPPORTED;
  ver.cmd_version = DMUB_PSR_CMD_VERSION;
  ver.panel_inst = panel_inst;
  send(psr, ver);

  // The encoder's side of the self-refresh exit and the SDP deadline.
  link_encoder* enc = link->link_enc;
  if (enc && enc->funcs && enc->funcs->psr_program_dp_dphy_fast_training)
    enc->funcs->psr_program_dp_dphy_fast_training(enc, ctx->psr_exit_link_training_required);
  if (enc && enc->funcs && enc->funcs->psr_program_secondary_packet)
    enc->funcs->psr_program_secondary_packet(enc, ctx->sdp_transmit_line_num_deadline);

  dmub_cmd_psr_copy_settings req{};
  req.header = psr_header(DMUB_CMD__PSR_COPY_SETTINGS, DMUB_PSR_COPY_SETTINGS_PAYLOAD_BYTES);
  if (core && core->debug.visual_confirm == VISUAL_CONFIRM_PSR) req.debug_flags |= DMUB_PSR_DEBUG_VISUAL_CONFIRM;
  req.debug_flags |= DMUB_PSR_DEBUG_USE_HW_LOCK_MGR;
  // The level field is 16 bits wide, so higher bits are dropped: 0x12345 travels as 0x2345.
  req.psr_level = static_cast<u16>(ctx->psr_level & 0xFFFF);
  // A pipe without this block, an output processor or a timing generator leaves the matching
  // instance at 0 from the initialiser.
  if (pipe->plane_res.dpp) req.dpp_inst = static_cast<u8>(pipe->plane_res.dpp->inst);
  req.mpcc_inst = pipe->plane_res.mpcc_inst;
  if (pipe->stream_res.opp) req.opp_inst = static_cast<u8>(pipe->stream_res.opp->inst);
  if (pipe->stream_res.tg) req.otg_inst = static_cast<u8>(pipe->stream_res.tg->inst);
  req.digfe_inst = static_cast<u8>(ctx->engine_id);
  // The back end and the PHY are both named by the transmitter, so the two fields must stay equal.
  req.digbe_inst = static_cast<u8>(ctx->transmitter_id);
  req.dpphy_inst = static_cast<u8>(ctx->transmitter_id);
  req.aux_inst = static_cast<u8>(ctx->channel);
  req.smu_optimizations_en = ctx->allow_smu_optimizations ? 1 : 0;
  req.frame_delay = static_cast<u8>(ctx->frame_delay);
  req.frame_cap_ind = ctx->psr_frame_capture_indication_req ? 1 : 0;
  req.multi_disp_optimizations_en = ctx->allow_multi_disp_optimizations ? 1 : 0;
  req.init_sdp_deadline = static_cast<u16>(ctx->sdp_transmit_line_num_deadline);
  req.fec_enable_status = link->fec_state == dc_link_fec_enabled ? 1 : 0;
  if (core) req.fec_enable_delay_in100us = static_cast<u8>(core->debug.fec_enable_delay_in100us);
  req.cmd_version = DMUB_PSR_CMD_VERSION;
  req.panel_inst = panel_inst;
  send(psr, req);
  return true;
}

// With wait set, polls through the state slot after the command has gone out. The delays alone add
// up to 1001 times 500 us, about half a second, and the time of each state request comes on top.
void dmub_psr_enable(dmub_psr* psr, bool enable, bool wait, u8 panel_inst) {
  send_simple(psr, enable ? DMUB_CMD__PSR_ENABLE : DMUB_CMD__PSR_DISABLE, panel_inst);
  if (!wait) return;

  u32 poll = 0;
  for (; poll < DMUB_PSR_STATE_ATTEMPTS; ++poll) {
    u32 state = DMUB_PSR_STATE_INVALID;
    dmub_psr_get_state(psr, &state, panel_inst);
    // Enabling is done at any state other than 0, disabling only at 0 itself. Leaving the loop
    // early keeps the poll count below the warning limit of 1000.
    if (enable ? state != DMUB_PSR_STATE_INACTIVE : state == DMUB_PSR_STATE_INACTIVE) break;
    udelay(DMUB_PSR_ENABLE_POLL_US);
  }
  // The wanted state came only at the last poll, or not at all.
  WARN_ON_ONCE(poll >= DMUB_PSR_STATE_ATTEMPTS - 1);
}

void dmub_psr_apply_level(dmub_psr* psr, u16 psr_level, u8 panel_inst) {
  u32 state = DMUB_PSR_STATE_INVALID;
  dmub_psr_get_state(psr, &state, panel_inst);
  // The level is dropped, not stored, while the panel is inactive; a caller that wants it later
  // has to apply it again.
  if (state == DMUB_PSR_STATE_INACTIVE) return;

  dmub_cmd_psr_set_level req{};
  req.header = psr_header(DMUB_CMD__PSR_SET_LEVEL, DMUB_PSR_SET_LEVEL_PAYLOAD_BYTES);
  req.psr_level = psr_level;
  req.cmd_version = DMUB_PSR_CMD_VERSION;
  req.panel_inst = panel_inst;
  send(psr, req);
}

void dmub_psr_hold_static(dmub_psr* psr, u8 panel_inst) { send_simple(psr, DMUB_CMD__PSR_FORCE_STATIC, panel_inst); }

void dmub_psr_read_residency(dmub_psr* psr, u32* residency, u8 panel_inst) {
  dmub_srv* srv = service_of(psr);
  // The caller's residency value stays as it was when there is no service.
  if (!srv) return;
  // This request carries the panel in the high byte, so panel 1 gives 0x0100; the state request
  // passes the plain panel number.
  const u16 param = static_cast<u16>(panel_inst << 8);
  (void)dmub_srv_send_gpint_command(srv, DMUB_GPINT__PSR_RESIDENCY, param, DMUB_PSR_GPINT_TIMEOUT_US);
  (void)dmub_srv_get_gpint_response(srv, residency);
}

}  // namespace

constexpr dmub_psr_funcs dmub_psr_funcs_table = {
    .psr_copy_settings = dmub_psr_copy_settings,
    .psr_enable = dmub_psr_enable,
    .psr_get_state = dmub_psr_get_state,
    .psr_apply_level = dmub_psr_apply_level,
    .psr_hold_static = dmub_psr_hold_static,
    .psr_read_residency = dmub_psr_read_residency,
};

// The caller owns the returned object and gives it back through dmub_psr_destroy. The context is
// only borrowed and must outlive it.
dmub_psr* dmub_psr_create(dc_context* ctx) {
  dmub_psr* psr = static_cast<dmub_psr*>(kzalloc(sizeof(dmub_psr), GFP_KERNEL));
  if (!psr) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dmub_psr_create", 378);
    return nullptr;
  }
  psr->ctx = ctx;
  psr->funcs = &dmub_psr_funcs_table;
  return psr;
}

void dmub_psr_destroy(dmub_psr** dmub) {
  // A null object is fine because kfree ignores it, but the address of the pointer itself must be
  // valid.
  kfree(*dmub);
  *dmub = nullptr;
}

}  // namespace orv
