// The DCN 3.02 hardware sequencer: the DCN 3.0 one with power gating of
// five HUBP, DPP and DSC domains.  The domains sit where the DCN sequencer
// record puts them: HUBP i in domain 2i, DPP i in 2i + 1, DSC i in 16 + i.
#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "include/drm/drm_print.h"

#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

constexpr unsigned int kGatedInstances = 5;
constexpr unsigned int kDscDomainBase = 16;

// Power-state machine status of a domain: powered up, gated.
constexpr u32 kPgStatusOn = 0;
constexpr u32 kPgStatusGated = 2;
constexpr unsigned int kPgPollUs = 1;
constexpr unsigned int kPgPollTries = 1000;

// Gates or ungates one domain and waits for the power-state machine; the
// wait reports its own time-out and the operation goes on.
void set_domain_power(dce_hwseq* hws, unsigned int domain, bool power_on) {
  REG_UPDATE(DOMAIN_PG_CONFIG[domain], DOMAIN_POWER_GATE, power_on ? 0u : 1u);
  REG_WAIT(DOMAIN_PG_STATUS[domain], DOMAIN_PGFSM_PWR_STATUS, power_on ? kPgStatusOn : kPgStatusGated, kPgPollUs,
           kPgPollTries);
}

}  // namespace

void dcn302_hw_sequencer_construct(dc* dc) {
  dcn30_hw_sequencer_construct(dc);
  if (!dc->hwseq) return;
  dc->hwseq->funcs.dpp_pg_control = dcn302_dpp_pg_control;
  dc->hwseq->funcs.hubp_pg_control = dcn302_hubp_pg_control;
  dc->hwseq->funcs.dsc_pg_control = dcn302_dsc_pg_control;
}

void dcn302_dpp_pg_control(dce_hwseq* hws, unsigned int dpp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_dpp_power_gate) return;
  if (!REG(DOMAIN_PG_CONFIG[1])) return;
  if (dpp_inst >= kGatedInstances) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn302_dpp_pg_control", __LINE__);
    return;
  }
  set_domain_power(hws, 2 * dpp_inst + 1, power_on);
}

void dcn302_hubp_pg_control(dce_hwseq* hws, unsigned int hubp_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_hubp_power_gate) return;
  if (!REG(DOMAIN_PG_CONFIG[0])) return;
  if (hubp_inst >= kGatedInstances) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn302_hubp_pg_control", __LINE__);
    return;
  }
  set_domain_power(hws, 2 * hubp_inst, power_on);
}

void dcn302_dsc_pg_control(dce_hwseq* hws, unsigned int dsc_inst, bool power_on) {
  if (hws->ctx->dc->debug.disable_dsc_power_gate) return;
  if (!REG(DOMAIN_PG_CONFIG[kDscDomainBase])) return;

  // Domain requests need the IP request enable; raise it for the change
  // and put it back as it was.
  u32 org_ip_request_cntl = 0;
  REG_GET(DC_IP_REQUEST_CNTL, IP_REQUEST_EN, &org_ip_request_cntl);
  if (org_ip_request_cntl == 0) REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 1);

  if (dsc_inst < kGatedInstances)
    set_domain_power(hws, kDscDomainBase + dsc_inst, power_on);
  else
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn302_dsc_pg_control", __LINE__);

  if (org_ip_request_cntl == 0) REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, 0);
}

}  // namespace orv
