// The display side of the SOC15 APU boards: Daded (DCN 1.0, with its DMCU)
// and Vazezi (DCN 2.1, with its DMCUB).  Both keep the DCN 2.0 block layout
// of the hub, timing, pipe and encoder registers (DCN 1.0 at its own
// segment base), and the DCN 1.0 GPIO block for their DDC lines and
// hot-plug pins; the shared DCN model, its interrupts and its renderer run
// them.
#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn10_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/display/dc_aux_i2c_model.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_dmcu_model.h"
#include "sim/gpu/display/dcn20_irq_model.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/dcn21_hub_model.h"
#include "sim/gpu/display/dmub_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/smu_display_mailbox.h"

namespace sim {

struct Gpu::DcnApuDisplay {
  std::unique_ptr<DceDmcuModel> dmcu;
  std::unique_ptr<Dcn21HubModel> hub21;
  std::unique_ptr<SmuDisplayMailbox> smu_mailbox;
};

bool Gpu::dcn_apu_display() const {
  return profile_.chip == orv::CHIP_DADED || profile_.chip == orv::CHIP_VAZEZI;
}

bool Gpu::dcn_display() const { return profile_.family == GpuFamily::NV || dcn_apu_display(); }

uint32_t Gpu::dcn_seg2() const {
  return profile_.chip == orv::CHIP_DADED ? orv::regs::dcn10::DCN10_DISPLAY_BASE : orv::regs::dcn20::DCN20_SEG2_BASE;
}

DceDmcuModel* Gpu::dmcu() {
  if (dce12_) return &dce12_->dmcu();
  if (dce_dmcu_) return dce_dmcu_.get();
  return dcn_apu_ ? dcn_apu_->dmcu.get() : nullptr;
}
SmuDisplayMailbox* Gpu::smu_display_mailbox() { return dcn_apu_ ? dcn_apu_->smu_mailbox.get() : nullptr; }

void Gpu::add_dcn_apu_display() {
  namespace g = orv::regs::dcn10_gpio;
  const bool dcn10 = profile_.chip == orv::CHIP_DADED;
  dcn_apu_ = std::shared_ptr<DcnApuDisplay>(new DcnApuDisplay);
  // The DMCUB first: it puts the register file to its reset values.  Its
  // location registers and memory are the APU's view, as on the DCN 3.x
  // APU boards.
  if (!dcn10) {
    DmubModel::Config c;
    c.asic = 2;   // DCN 2.1
    c.fb_location = [this](uint64_t* base, uint64_t* offset) {
      *base = mc_apertures().fb_start;
      *offset = mc_apertures().fb_offset;
    };
    dmub_ = std::make_unique<DmubModel>(
        regs_,
        [this](uint64_t phys, uint64_t len) -> uint8_t* {
          const uint64_t vram = mc_apertures().fb_offset;
          if (phys < vram) return nullptr;
          return vram_file_.span(phys - vram, len);
        },
        c);
  }
  add_ddc_lines(g::mmDC_GPIO_DDC1_MASK);
  // DCN 1.0's hot-plug pins beside its GPIO block, DCN 2.1's in the
  // display segment.
  const uint32_t hpd1_status = dcn10 ? g::mmDC_HPD1_INT_STATUS : orv::regs::dcn21_irq::mmDC_HPD1_INT_STATUS;
  dc_hpd1_status_ = hpd1_status;
  dc_hpd_stride_ = orv::regs::dcn10_irq::HPD_STRIDE;
  dc_hpd_source_ = 9;
  bios_display_ = std::make_unique<BiosDisplay>(regs_);
  if (dmub_) {
    // The DMCUB runs the display command tables the Display Core hands it
    // (encoder, transmitter, pixel clock, power gating: tables 4, 76, 12,
    // 13) as the BIOS service does; the payload is the table's parameters.
    dmub_->on_vbios([this](uint8_t sub, uint8_t* payload, uint32_t bytes) {
      static constexpr uint32_t kTables[] = {4, 76, 12, 13};
      if (sub >= 4 || !bios_display_) return;
      std::vector<uint8_t> ps(payload, payload + bytes);
      bios_display_->run(kTables[sub], ps, {}, nullptr);
      std::memcpy(payload, ps.data(), bytes);
    });
  }
  bios_display_->firmware_tables = true;
  bios_display_->dig_back_end = [this](int dig, bool on, int hpd) { dcn20_model().set_dig_be_enabled(dig, on, hpd); };
  bios_display_->crtc_clock = [this](int crtc, uint32_t khz, uint8_t pll) {
    dcn20_model().bios_pixel_clock(crtc, khz, pll != BiosDisplay::kPllDpDto);
  };
  // A plugged sink (or the powered eDP panel) holds the sense and the
  // delayed sense of its pin's status register.
  for (int pin = 0; pin < 6; ++pin) {
    const uint32_t status = 4 * (hpd1_status + orv::regs::dcn10_irq::HPD_STRIDE * uint32_t(pin));
    regs_.on_read(status, [this, pin](uint32_t, uint32_t stored) {
      constexpr uint32_t sensed = orv::regs::dce8::DC_HPD_SENSE | orv::regs::dc_irq::HPD_SENSE_DELAYED;
      return hpd_plugged(pin) ? stored | sensed : stored & ~sensed;
    });
  }
  // The display-clock dividers change at once.
  namespace ck = orv::regs::clk;
  regs_.on_write(4 * ck::mmDENTIST_DISPCLK_CNTL, [this](uint32_t at, uint32_t v, uint32_t) {
    regs_.poke(at, v | ck::DENTIST_DISPCLK_CHG_DONE_MASK | ck::DENTIST_DPPCLK_CHG_DONE_MASK);
  });
  dcn20_events_ = std::make_unique<Dcn20IrqModel>(*this, dcn20_model(),
                                                  dcn10 ? Dcn20IrqModel::dcn10_regs() : Dcn20IrqModel::dcn21_regs());
  // A power domain's state machine follows its gate at once (0 powered,
  // 2 gated).
  auto power_domain = [this](uint32_t config, uint32_t status, uint32_t gate_mask, uint32_t status_shift,
                             uint32_t status_mask) {
    regs_.on_write(4 * config, [this, status, gate_mask, status_shift, status_mask](uint32_t, uint32_t v, uint32_t) {
      const uint32_t st = regs_.peek(4 * status) & ~status_mask;
      regs_.poke(4 * status, st | ((v & gate_mask) ? 2u << status_shift : 0u));
    });
  };
  if (dcn10) {
    namespace r10 = orv::regs::dcn10;
    for (uint32_t d = 0; d < r10::HWSEQ_PG_DOMAINS; ++d)
      power_domain(r10::domain_pg_config(d), r10::domain_pg_status(d), r10::DOMAIN_POWER_GATE.mask,
                   r10::DOMAIN_PGFSM_PWR_STATUS.shift, r10::DOMAIN_PGFSM_PWR_STATUS.mask);
  } else {
    namespace hs = orv::regs::dcn20_hwseq;
    for (uint32_t d = 0; d < hs::PG_DOMAINS; ++d)
      if (hs::pg_config_exists(d))
        power_domain(hs::SEG2_BASE + hs::domain_pg_config(d), hs::SEG2_BASE + hs::domain_pg_status(d),
                     hs::DOMAIN_POWER_GATE.mask, hs::DOMAIN_PGFSM_PWR_STATUS.shift, hs::DOMAIN_PGFSM_PWR_STATUS.mask);
  }
  // The boot firmware leaves the hub's global timer running.
  namespace h = orv::regs::dcn20;
  regs_.set_reset(4 * h::hubbub_reg(dcn_seg2(), h::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL),
                  h::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_ENABLE_MASK | 2u);
  // The AUX channels and the I2C engine keep the DCE 11 layout.
  dc_aux_i2c_ = std::make_unique<DcAuxI2cModel>(regs_, false);
  for (size_t n = 0; n < ddc_.size() && n < 6; ++n) dc_aux_i2c_->line[n] = ddc_[n].get();

  // The display clock manager's requests to the SMU firmware (DCN 2.1
  // also asks its version, the APU board's).
  namespace m21 = orv::regs::clk::dcn21_msg;
  dcn_apu_->smu_mailbox = std::make_unique<SmuDisplayMailbox>(
      regs_, dcn10 ? ~0u : m21::GetSmuVersion, dcn10 ? 0u : Mp1Model::apu_board(profile_.chip).smu_version);

  if (dcn10) {
    dcn_apu_->dmcu = std::make_unique<DceDmcuModel>(regs_);
  } else {
    dcn_apu_->hub21 = std::make_unique<Dcn21HubModel>(regs_, dcn_seg2());
  }
}

}  // namespace sim
