// GPU model: PCI identity and BARs from the chip profile, the register router
// and the fixed registers the device core reads.
#include "sim/gpu/gpu.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_audio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_panel_cntl.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_panel_cntl.h"
#include "sim/machine.h"

#include "sim/gpu/display/dce_layout.h"
#include "sim/fixtures/display_boards.h"
#include "sim/gpu/display/dc_aux_i2c_model.h"
#include "sim/gpu/display/audio_endpoints.h"
#include "sim/gpu/display/dce_irq_model.h"
#include "sim/gpu/display/dce11_fbc_model.h"
#include "sim/gpu/display/dce_dmcu_model.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/display/dp_sink.h"
#include "sim/display/dp_mst_branch.h"
#include "sim/gpu/display/dce12_irq_model.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "sim/gpu/display/dcn20_irq_model.h"
#include "sim/gpu/display/dcn30_model.h"
#include "sim/gpu/display/dcn31_hubbub_model.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "sim/gpu/display/dmub_model.h"
#include "sim/gpu/ih_writer.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/discovery.h"
#include "sim/gpu/micro/psp_model.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/mp1_smu9.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/gpu/vi_soc_model.h"
#include "sim/gpu/engines/gc_v8_model.h"
#include "sim/gpu/memory/legacy_mc_model.h"
#include "sim/gpu/micro/rz_smc_model.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/gpu/micro/smu8_model.h"
#include "sim/fixtures/cz_power_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "sim/gpu/engines/sdma_model.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/engines/gc_v9_model.h"

#include <string.h>

#include <algorithm>
#include <cstdio>
#include "sim/os/kernel.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/duva_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smc_tables.h"

namespace sim {

namespace {
// The display pin-strap register of each engine generation, and its audio
// straps' value on boards that wire HDMI audio (bits 14-15: 2).
constexpr uint32_t kPinStrapsDce6 = 0x1917, kPinStrapsDce10 = 0x4818, kPinStrapsDce12 = 0x5556,
                   kPinStrapsDcn = 0x5D40;
constexpr uint32_t kPinStrapsHdmiAudio = 2u << 14;
}  // namespace

namespace {

// Where a SMU 7 DPM table keeps a level count and its levels' clocks: the
// chip's own table layout, as its power manager uploads it.
template <typename Table, auto Count, auto Levels, auto Frequency>
Smu7SmcModel::Config::Levels smu7_levels() {
  static const Table t{};
  const char* base = reinterpret_cast<const char*>(&t);
  const auto& levels = t.*Levels;
  Smu7SmcModel::Config::Levels l;
  l.count = uint32_t(reinterpret_cast<const char*>(&(t.*Count)) - base);
  l.base = uint32_t(reinterpret_cast<const char*>(&levels[0]) - base);
  l.stride = sizeof(levels[0]);
  l.frequency = uint32_t(reinterpret_cast<const char*>(&(levels[0].*Frequency)) - reinterpret_cast<const char*>(&levels[0]));
  return l;
}
const ChipProfile& profile_for(const GpuConfig& c) {
  int chip = c.chip >= 0 ? c.chip : chip_type_of_device(c.device_id);
  // A device the id table does not hold gets the profile of a recent chip,
  // so that the PCI layer's refusal can be tested on it.
  return chip_profile(chip >= 0 ? uint32_t(chip) : 30u);
}
uint64_t total_vram(const GpuConfig& c, const ChipProfile& p) {
  uint64_t window = c.vram_bytes ? c.vram_bytes : p.vram_bar_bytes;
  uint64_t total = c.vram_total ? c.vram_total : p.vram_bytes;
  return total < window ? window : total;
}
}  // namespace

Gpu::Gpu(const GpuConfig& config)
    : PciFunction(kVendor, config.device_id, kClassVga, config.revision),
      config_(config),
      profile_(profile_for(config)),
      regs_(config.mmio_bytes ? config.mmio_bytes : profile_.mmio_bytes),
      doorbells_(config.doorbell_bytes ? config.doorbell_bytes : profile_.doorbell_bytes),
      vram_file_(total_vram(config, profile_)),
      layout_(vram_file_.size(), config.vram_bytes ? config.vram_bytes : profile_.vram_bar_bytes) {
  set_config16(0x2C, config.subsystem_vendor);
  set_config16(0x2E, config.subsystem_device);
  set_config8(0x3D, 1);   // INTA
  add_memory_bar_window(0, vram_file_.fd(), vram_file_.bar_window(layout_.bar_bytes()), layout_.bar_bytes(), true, true);
  if (profile_.doorbell_bar >= 0) add_register_bar(profile_.doorbell_bar, doorbells_.size(), &doorbells_, true);
  add_register_bar(profile_.mmio_bar, regs_.size(), this, false);
  layout_.add_defaults();
  // The video BIOS: the ROM BAR, the SMUIO window and (while posted) VRAM
  // hold the board's image, each possibly broken.
  using fixtures::VbiosFault;
  if (!config.vbios.empty()) vbios_ = config.vbios;
  else if (config.synthetic_vbios) {
    fixtures::SyntheticBios b{profile_.chip, profile_.apu, config.device_id};
    b.panel_fitted = config.panel_fitted;
    vbios_ = fixtures::synthetic_vbios(b);
  }
  posted_at_power_on_ = config.posted >= 0 ? config.posted != 0 : (profile_.apu || profile_.chip >= 19);
  if (!config.rom.empty()) set_rom(config.rom);
  else if (!vbios_.empty()) {
    const std::string rom = fixtures::faulted_vbios(vbios_, config.rom_bar_vbios);
    if (!rom.empty()) set_rom(rom);
  }
  smuio_rom_ = !config.rom.empty() ? config.rom : fixtures::faulted_vbios(vbios_, config.smuio_vbios);
  if (config.rom_decode_off && rom_size() &&
      (profile_.family == GpuFamily::SI || profile_.family == GpuFamily::CIK || profile_.family == GpuFamily::VI)) {
    attach_rom_decode_off(*this);
  }
  if (posted_at_power_on_ && !vbios_.empty()) {
    const std::string copy = fixtures::faulted_vbios(vbios_, config.vram_vbios);
    vram_file_.write(0, copy.data(), copy.size());
  }
  {
    using namespace orv::regs;
    if (posted_at_power_on_) regs_.set_reset(4 * (mmBIOS_SCRATCH_0 + 7), BIOS_S7_ASIC_INIT_COMPLETE);
    regs_.on_write(4 * mmBIOS_SVC_DOORBELL, [this](uint32_t, uint32_t, uint32_t) { bios_service(); });
    regs_.on_write(4 * mmBIOS_SVC_DATA, [this](uint32_t, uint32_t v, uint32_t) {
      for (uint32_t i = 0; i < 4; ++i) svc_request_.push_back(uint8_t(v >> (8 * i)));
    });
    regs_.on_read(4 * mmBIOS_SVC_DATA, [this](uint32_t, uint32_t) {
      uint32_t v = 0;
      if (svc_data_at_ + 4 <= sizeof svc_data_)
        for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(svc_data_[svc_data_at_ + i]) << (8 * i);
      svc_data_at_ += 4;
      return v;
    });
  }

  // The router: every dword of the aperture, unnamed unless a profile row
  // names it.  Two rows on one dword must both be declared aliases.
  routes_.assign(regs_.size() / 4, Route{RegKind::Unnamed, 0});
  for (size_t i = 0; i < profile_.regs.size(); ++i) {
    const NamedReg& r = profile_.regs[i];
    if (r.dword >= routes_.size()) continue;   // reached through the PCIe space
    Route& slot = routes_[r.dword];
    if (slot.kind != RegKind::Unnamed && !(r.alias && profile_.regs[slot.reg].alias))
      fatal("registers %s and %s share dword 0x%x", profile_.regs[slot.reg].name, r.name, r.dword);
    slot = Route{r.kind, uint16_t(i)};
  }
  for (const IpBlockDesc& b : profile_.blocks) blocks_.push_back(StubIpBlock{b});
  if (profile_.chip < orv::CHIP_ZEDA10) {
    add_ddc_lines(ddc1_mask_of(profile_.chip));
    bios_display_ = std::make_unique<BiosDisplay>(regs_);
  }
  if (profile_.chip == orv::CHIP_ZIZA10 || profile_.chip == orv::CHIP_ZIZA12 || profile_.chip == orv::CHIP_ZIZA14)
    add_dcn20_display();
  if (dcn3x_display(profile_.chip)) add_dcn3x_display();
  if (dce_layout_of(profile_.chip))
    add_dce8();
  if (profile_.chip >= orv::CHIP_ZEDA10 && profile_.chip <= orv::CHIP_ZEDA20) add_dce12_display();
  if (dcn_apu_display()) add_dcn_apu_display();
  // The board firmware leaves the hot-plug pins of the board's external
  // connectors enabled (DC_HPD_EN; a built-in panel's pin stays off): the
  // legacy display sets the bit again, the Display Core relies on it.
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    if (p.hpd_pin < 0 || p.hpd_pin >= 6) continue;
    if ((p.connector_id & 0xFF) == 0x0E || (p.connector_id & 0xFF) == 0x14) continue;   // LVDS, eDP
    uint32_t enable = 0;
    if (const DceLayout* l = dce_layout_of(profile_.chip)) enable = 4 * (l->hpd_control + l->hpd_offsets[p.hpd_pin]);
    else if (dc_hpd1_status_) enable = 4 * (dc_hpd1_status_ + dc_hpd_stride_ * uint32_t(p.hpd_pin) + 2);
    if (!enable) continue;
    regs_.set_reset(enable, regs_.peek(enable) | orv::regs::dce8::DC_HPD_EN);
    regs_.poke(enable, regs_.peek(enable) | orv::regs::dce8::DC_HPD_EN);
  }
  // The eDP panel built into a board of the fixture image is always there
  // (an LVDS panel needs nothing: its EDID is in the video BIOS).
  if (config.vbios.empty() && config.synthetic_vbios && config.board_panels && config.panel_fitted)
    attach_board_panels();

  // The board firmware's IP discovery table: the register-base rows under
  // their hardware ids, and the video codec where the chip has one.
  if (reads_discovery() && config.discovery != GpuConfig::Discovery::Absent) {
    fixtures::DiscoverySpec spec;
    spec.dies.emplace_back();
    for (const RegBaseRow& r : profile_.reg_base) {
      const uint32_t hw = orv::zeduve_discovery_hw_id_of_row(r.ip);
      if (!hw) continue;
      bool dup = false;   // NBIO and NBIF share a hardware id; list it once
      for (const fixtures::DiscoveryIp& e : spec.dies[0]) dup |= e.hw_id == hw && e.instance == r.instance;
      if (!dup) spec.dies[0].push_back({uint16_t(hw), uint8_t(r.instance), 1, 0, 0, r.segments});
    }
    if (!config.discovery_gc.empty()) spec.gc = config.discovery_gc;
    spec.bad_signature = config.discovery == GpuConfig::Discovery::BadSignature;
    spec.bad_binary_checksum = config.discovery == GpuConfig::Discovery::BadChecksum;
    const std::string bin = fixtures::discovery_binary(spec);
    vram_file_.write(vram_file_.size() - 0x10000, bin.data(), bin.size());
  }

  // Power management: version 3, D0.
  add_capability(0x01, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
  // PCI Express v2, endpoint: 256-byte payload supported and set, 512-byte
  // read requests; link: 16 GT/s x16 capable and trained.
  PcieCap pcie;
  pcie.devcap = 0x1;
  pcie.devctl = 0x2020;
  pcie.lnkcap = 0x0104;
  pcie.lnksta = 0x0104;
  pcie.lnkcap2 = 0x1E;
  add_pcie_capability(pcie);
  // MSI, 64-bit, disabled.
  add_capability(0x05, {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // MSI-X, 64 vectors in the register BAR, disabled.
  add_msix_capability(64, uint8_t(profile_.mmio_bar), 0x40000 % regs_.size(), 0x41000 % regs_.size());
  if (profile_.family == GpuFamily::SOC15 || profile_.family == GpuFamily::NV) {
    psp_ = std::make_unique<PspModel>(*this);
    hubs_ = std::make_unique<Soc15HubModel>(*this);
  }
  // The data fabric's indirect configuration access (DF 3.6 of the discrete
  // Zeda 20, Vovudaru and Derareriz): the two data registers read and write
  // the halves of the 64-bit fabric register the address register selects.
  if (profile_.chip == orv::CHIP_ZEDA20 || profile_.chip == orv::CHIP_VOVUDARU || profile_.chip == orv::CHIP_DERARERIZ) {
    using orv::regs::smn_DF_FICAA3, orv::regs::smn_DF_FICADL3, orv::regs::smn_DF_FICADH3;
    pcie_.on_write([this](uint32_t a, uint32_t v) {
      if (a != smn_DF_FICADL3 && a != smn_DF_FICADH3) return;
      uint64_t& r = fica_[pcie_.peek(smn_DF_FICAA3)];
      r = a == smn_DF_FICADL3 ? (r & ~0xFFFFFFFFull) | v : (r & 0xFFFFFFFFull) | uint64_t{v} << 32;
    });
    pcie_.on_read([this](uint32_t a, uint32_t* v) {
      if (a != smn_DF_FICADL3 && a != smn_DF_FICADH3) return false;
      const auto it = fica_.find(pcie_.peek(smn_DF_FICAA3));
      const uint64_t r = it == fica_.end() ? 0 : it->second;
      *v = uint32_t(a == smn_DF_FICADL3 ? r : r >> 32);
      return true;
    });
  }
  if (has_gc9(profile_.chip)) gc9_ = std::make_unique<Gc9Model>(*this);
  if (profile_.family == GpuFamily::SI || profile_.family == GpuFamily::CIK) si_cik_ = std::make_unique<SiCikSoc>(*this);
  if (profile_.family == GpuFamily::VI) vi_soc_ = std::make_unique<ViSocModel>(*this);
  if (profile_.family == GpuFamily::VI) gc_v8_ = std::make_unique<GcV8Model>(*this);
  if (profile_.family == GpuFamily::SI || profile_.family == GpuFamily::CIK || profile_.family == GpuFamily::VI)
    legacy_mc_ = std::make_unique<LegacyMcModel>(*this);
  if (profile_.chip == orv::CHIP_RAZOZO || profile_.chip == orv::CHIP_VAVUZI || profile_.chip == orv::CHIP_ZODUDEV)
    rz_smc_ = std::make_unique<RzSmcModel>(*this);
  if (profile_.chip == orv::CHIP_ZIZA10 || profile_.chip == orv::CHIP_ZIZA14 || profile_.chip == orv::CHIP_ZIZA12) {
    mp1_ = std::make_unique<Mp1Model>(*this, mp1_ziza10_numbering());
    mp1_->load_ziza10(Mp1Model::ziza_board(profile_.chip));
  } else if (const Mp1Numbering* n = mp1_apu_numbering(profile_.chip)) {
    mp1_ = std::make_unique<Mp1Model>(*this, *n);
    mp1_->load_apu(Mp1Model::apu_board(profile_.chip));
  }
  // The SMU 9 firmwares of the Zeda boards start once the security
  // processor loaded their image; Daded's SMU10 firmware runs from power on.
  if (profile_.chip == orv::CHIP_ZEDA10 || profile_.chip == orv::CHIP_ZEDA12 || profile_.chip == orv::CHIP_ZEDA20) {
    const bool z10 = profile_.chip == orv::CHIP_ZEDA10;
    mp1_ = std::make_unique<Mp1Model>(*this, z10 ? mp1_zeda10_numbering() : mp1_zeda12_numbering());
    load_smu9_board(*mp1_, z10                                    ? Smu9Firmware::Chip::Zeda10
                           : profile_.chip == orv::CHIP_ZEDA12 ? Smu9Firmware::Chip::Zeda12
                                                                 : Smu9Firmware::Chip::Zeda20);
  }
  if (profile_.chip == orv::CHIP_DADED) {
    mp1_ = std::make_unique<Mp1Model>(*this, mp1_daded_numbering());
    load_smu10_board(*mp1_);
  }
  if (profile_.chip == orv::CHIP_VOVUDARU) {
    mp1_ = std::make_unique<Mp1Model>(*this, mp1_vovudaru_numbering());
    mp1_->load_vovudaru(Mp1Model::vovudaru_board());
  }
  if (profile_.chip == orv::CHIP_ROROZE_ZARUZOR || profile_.chip == orv::CHIP_DARA_ZUDIVEVO ||
      profile_.chip == orv::CHIP_REDIZAV_UZUVIVEZ || profile_.chip == orv::CHIP_DORIV_UROV) {
    mp1_ = std::make_unique<Mp1Model>(*this, mp1_roroze_numbering());
    mp1_->load_roroze(Mp1Model::roroze_board(profile_.chip));
  }
  if (profile_.chip == orv::CHIP_DERARERIZ) {
    mp1_ = std::make_unique<Mp1Model>(*this, mp1_derareriz_numbering());
    mp1_->load_derareriz(Mp1Model::derareriz_board());
  }
  if (profile_.family == GpuFamily::SI) si_smc_ = std::make_unique<SiSmcModel>(*this);
  if (profile_.chip == orv::CHIP_ZUVADIV || profile_.chip == orv::CHIP_VURURI) {
    Smu7SmcModel::Config c;
    c.ci = true;
    c.firmware_flags = orv::regs::smu7_ixFIRMWARE_FLAGS_VIVUR;   // CI keeps its flags there too
    c.tagged_image = true;
    c.sclk_levels = smu7_levels<orv::pk::ci_smc_dpm_table, &orv::pk::ci_smc_dpm_table::sclk_level_count,
                                &orv::pk::ci_smc_dpm_table::sclk_level, &orv::pk::ci_smc_graphics_level::sclk_frequency>();
    c.mclk_levels = smu7_levels<orv::pk::ci_smc_dpm_table, &orv::pk::ci_smc_dpm_table::mclk_level_count,
                                &orv::pk::ci_smc_dpm_table::mclk_level, &orv::pk::ci_smc_memory_level::mclk_frequency>();
    smu7_smc_ = std::make_unique<Smu7SmcModel>(*this, c);
  }
  // The discrete VI chips' SMC: it runs the image the driver uploads, keeps
  // its firmware flags where the chip's firmware has them, and loads the
  // graphics and copy engines' images of the driver's table of contents.
  if (profile_.family == GpuFamily::VI && profile_.chip != orv::CHIP_ZOZEDEZ && profile_.chip != orv::CHIP_RERADO) {
    namespace r = orv::regs;
    Smu7SmcModel::Config c;
    const bool ruzor = profile_.chip == orv::CHIP_RUZOR;
    c.vuzera = ruzor;
    c.firmware_flags = ruzor                              ? r::smu7_ixFIRMWARE_FLAGS_VUZERA
                       : profile_.chip == orv::CHIP_VIVUR ? r::smu7_ixFIRMWARE_FLAGS_VIVUR
                                                          : r::smu7_ixFIRMWARE_FLAGS_DUVA;
    c.feature_status = c.firmware_flags + 0x10;
    c.tagged_image = true;
    c.checks_images = true;
    c.load_status_soft_reg = ruzor ? 0x68 : 0x6C;
    // The chips whose DPM table levels carry their clocks.
    namespace pk = orv::pk;
    if (ruzor) {
      c.sclk_levels = smu7_levels<pk::vuzera_smc_dpm_table, &pk::vuzera_smc_dpm_table::sclk_level_count,
                                  &pk::vuzera_smc_dpm_table::sclk_level, &pk::vuzera_smc_graphics_level::sclk_frequency>();
      c.mclk_levels = smu7_levels<pk::vuzera_smc_dpm_table, &pk::vuzera_smc_dpm_table::mclk_level_count,
                                  &pk::vuzera_smc_dpm_table::mclk_level, &pk::ci_smc_memory_level::mclk_frequency>();
    } else if (profile_.chip == orv::CHIP_VIVUR) {
      c.sclk_levels =
          smu7_levels<pk::vivur_smc_dpm_table, &pk::vivur_smc_dpm_table::graphics_dpm_level_count,
                      &pk::vivur_smc_dpm_table::graphics_levels, &pk::vivur_smc_graphics_level::sclk_frequency>();
      c.mclk_levels =
          smu7_levels<pk::vivur_smc_dpm_table, &pk::vivur_smc_dpm_table::memory_dpm_level_count,
                      &pk::vivur_smc_dpm_table::memory_levels, &pk::vivur_smc_memory_level::mclk_frequency>();
    } else if (profile_.chip == orv::CHIP_DUVA) {
      c.sclk_levels = smu7_levels<pk::duva_smc_dpm_table, &pk::duva_smc_dpm_table::graphics_dpm_level_count,
                                  &pk::duva_smc_dpm_table::graphics_levels, &pk::duva_smc_graphics_level::sclk_frequency>();
      c.mclk_levels = smu7_levels<pk::duva_smc_dpm_table, &pk::duva_smc_dpm_table::memory_dpm_level_count,
                                  &pk::duva_smc_dpm_table::memory_levels, &pk::duva_smc_memory_level::mclk_frequency>();
    }
    smu7_smc_ = std::make_unique<Smu7SmcModel>(*this, c);
  }
  // The SMU8 firmware of the Zozedez and Rerado APUs runs from power on,
  // with the board's version and level counts; it keeps its feature status
  // itself.
  if (profile_.chip == orv::CHIP_ZOZEDEZ || profile_.chip == orv::CHIP_RERADO) {
    smu8_ = std::make_unique<Smu8Model>(*this);
    smu8_->set_version(fixtures::kCzSmuVersion);
    smu8_->tracks_features = true;
    smu8_->follows_load = true;
    smu8_->checks_images = true;
    const fixtures::CzSmuLevels l;
    smu8_->replies[orv::pk::SMU8_MSG_GetMaxSclkLevel] = l.sclk;
    smu8_->replies[orv::pk::SMU8_MSG_GetMaxUvdLevel] = l.uvd;
    smu8_->replies[orv::pk::SMU8_MSG_GetMaxEclkLevel] = l.eclk;
    smu8_->replies[orv::pk::SMU8_MSG_GetMaxAclkLevel] = l.aclk;
  }
  if (profile_.family == GpuFamily::SI || profile_.family == GpuFamily::CIK)
    gc_v6_v7_ = std::make_unique<GcV6V7Model>(*this);
  if (profile_.family == GpuFamily::NV) gc10_ = std::make_unique<Gc10Model>(*this);
  if (!SdmaModel::descs_of(*this).empty()) {
    // The copy engines' traps reach the driver through the interrupt ring.
    if (!ih_) ih_ = std::make_unique<IhWriter>(*this);
    sdma_ = std::make_unique<SdmaModel>(*this);
  }
  if (profile_.family == GpuFamily::SI || profile_.family == GpuFamily::CIK) {
    if (!ih_) ih_ = std::make_unique<IhWriter>(*this);
    legacy_sdma_ = std::make_unique<LegacySdmaModel>(*this);
  }
  if (profile_.family == GpuFamily::VI) sdma_vi_ = std::make_unique<SdmaViModel>(*this);
  // The HDP has no cache in the model: a flush request is done at once.
  const uint32_t req = named_dword("GPU_HDP_FLUSH_REQ"), done = named_dword("GPU_HDP_FLUSH_DONE");
  if (req != ~0u && done != ~0u)
    regs_.on_write(4 * req, [this, done](uint32_t, uint32_t v, uint32_t) { regs_.poke(4 * done, v); });
  // What the registers hold at power-on, with what the models set up then:
  // a power-off goes back to it.
  power_on_regs_ = regs_.image();
}

Gpu::~Gpu() = default;

bool Gpu::reads_discovery() const {
  return profile_.chip == orv::CHIP_VAZEZI || profile_.family == GpuFamily::NV;
}

uint32_t Gpu::named_dword(const char* name) const {
  for (const NamedReg& r : profile_.regs)
    if (strcmp(r.name, name) == 0) return r.dword;
  return ~0u;
}

uint32_t Gpu::named(const char* name) {
  const uint32_t d = named_dword(name);
  return d == ~0u ? 0 : uint32_t(regs_.peek(d * 4));
}

void Gpu::raise_nbio_ras_event(bool correctable, bool fatal) {
  const uint32_t d = named_dword("BIF_DOORBELL_INT_CNTL");
  if (d == ~0u) return;
  regs_.mmio_write(d * 4, 4, regs_.peek(d * 4) | orv::regs::DOORBELL_INT_RAS_CNTLR_STATUS);
  uint32_t g = pcie_.read(orv::regs::pcie_RAS_GLOBAL_STATUS_LO);
  if (correctable) g |= 1u;
  if (fatal) g |= 4u;
  pcie_.write(orv::regs::pcie_RAS_GLOBAL_STATUS_LO, g);
}

uint64_t Gpu::boot_framebuffer_offset() const {
  const VramLayout::Region* r = layout_.find("boot_fb");
  return r ? r->offset : 0;
}

void Gpu::set_strict(bool on, StrictHandler handler) {
  strict_ = on;
  strict_handler_ = std::move(handler);
}

void Gpu::strict_fault(uint32_t offset, bool write) {
  if (strict_handler_) strict_handler_(offset, write);
  else fatal("GPU %04x: %s of register 0x%x, which no header names", device(), write ? "write" : "read", offset);
}

uint64_t Gpu::window_position() const {
  return uint64_t(mm_index_hi_) << 31 | (mm_index_ & orv::regs::MM_INDEX_POS_MASK);
}

uint32_t Gpu::read32(uint32_t offset) {
  const Route& r = routes_[offset >> 2];
  switch (r.kind) {
    case RegKind::Unnamed:
      if (strict_) strict_fault(offset, false);
      return uint32_t(regs_.mmio_read(offset, 4));
    case RegKind::Plain: return uint32_t(regs_.mmio_read(offset, 4));
    case RegKind::MmIndex: return mm_index_;
    case RegKind::MmIndexHi: return mm_index_hi_;
    case RegKind::MmData:
      if (mm_index_ & orv::regs::MM_INDEX_VRAM) return vram_file_.read32(window_position());
      // Bit 31 clear: the index is a register byte offset.
      return (mm_index_ & ~3u) < regs_.size() && (mm_index_ >> 2) != (offset >> 2) ? read32(mm_index_ & ~3u) : 0;
    case RegKind::PcieIndex: return pcie_index_;
    case RegKind::PcieData: return pcie_.read(pcie_index_);
    case RegKind::SmcIndex: return smc_index_;
    case RegKind::SmcData: return smc_.read(smc_index_);
    case RegKind::PortIndex: return port_index_;
    case RegKind::PortData: return port_.read(port_index_);
    // The memory size is what the boot firmware wrote once it trained the
    // memory: 0 on a board that nothing has posted yet.
    case RegKind::Memsize:
      if (in_reset_) return 0xFFFFFFFFu;
      if (memsize_reading_) return memsize_reading_;
      return posted_at_power_on_ || memory_trained_ ? uint32_t(vram_file_.size() >> 20) : 0;
    case RegKind::Revision: return uint32_t(config_.revision & 0xF) << orv::regs::NBIO_STRAP0_REV_SHIFT;
    case RegKind::IovIdentifier: return config_.iov_identifier;
    case RegKind::RomIndex: return rom_index_;
    case RegKind::RomData: {
      const uint32_t v = rom_dword(rom_index_);
      rom_index_ += 4;
      return v;
    }
  }
  return 0;
}

bool Gpu::posted() const {
  using namespace orv::regs;
  return (regs_.peek(4 * (mmBIOS_SCRATCH_0 + 7)) & BIOS_S7_ASIC_INIT_COMPLETE) &&
         (clocks_set_ || posted_at_power_on_);
}

// The boot firmware behind the BIOS service window: it acts on the command
// when the doorbell is written and answers at once.
void Gpu::bios_service() {
  using namespace orv::regs;
  ++service_calls_;
  if (service_stuck_) return;
  const uint32_t cmd = regs_.peek(4 * mmBIOS_SVC_CMD);
  auto arg = [&](uint32_t i) { return 4 * (mmBIOS_SVC_ARG0 + i); };
  uint32_t status = BIOS_SVC_STATUS_DONE;
  switch (cmd) {
    case BIOS_SVC_SET_CLOCKS:
      if (!regs_.peek(arg(0)) || !regs_.peek(arg(1))) {
        status |= BIOS_SVC_STATUS_ERROR;
        break;
      }
      engine_clock_ = regs_.peek(arg(0));
      memory_clock_ = regs_.peek(arg(1));
      clocks_set_ = true;
      break;
    case BIOS_SVC_INIT_MEMORY:
      if (!clocks_set_) {
        status |= BIOS_SVC_STATUS_ERROR;
        break;
      }
      regs_.poke(arg(0), uint32_t(vram_file_.size() >> 20));
      memory_trained_ = true;
      // Once memory works the image is shadowed into VRAM, as a posted
      // board has it.
      vram_file_.write(0, vbios_.data(), vbios_.size());
      break;
    case BIOS_SVC_HW_I2C:
      if (!hw_i2c(regs_.peek(arg(0)), regs_.peek(arg(1)))) status |= BIOS_SVC_STATUS_ERROR;
      break;
    case BIOS_SVC_TABLE:
      if (!bios_table(regs_.peek(arg(0)), regs_.peek(arg(1)))) status |= BIOS_SVC_STATUS_ERROR;
      break;
    default: status |= BIOS_SVC_STATUS_ERROR;
  }
  svc_request_.clear();
  regs_.poke(4 * mmBIOS_SVC_STATUS, status);
}

// A display table's work: ARG1 gives the parameter dwords and the scratch
// dwords the table wrote to the data port, in that order; the answer is the
// parameter bytes, then any reply bytes.
bool Gpu::bios_table(uint32_t table, uint32_t counts) {
  const size_t ps_bytes = 4 * (counts & 0xFF), fb_bytes = 4 * ((counts >> 8) & 0xFF);
  svc_data_at_ = 0;
  if (!bios_display_ || svc_request_.size() != ps_bytes + fb_bytes) return false;
  std::vector<uint8_t> ps(svc_request_.begin(), svc_request_.begin() + long(ps_bytes));
  const std::vector<uint8_t> fb(svc_request_.begin() + long(ps_bytes), svc_request_.end());
  std::vector<uint8_t> reply;
  if (!bios_display_->run(table, ps, fb, &reply)) return false;
  if (dce_scanout_) dce_scanout_->bios_table_ran();
  if (dce_events_) dce_events_->rearm();
  memset(svc_data_, 0, sizeof svc_data_);
  size_t at = 0;
  for (uint8_t b : ps)
    if (at < sizeof svc_data_) svc_data_[at++] = b;
  for (uint8_t b : reply)
    if (at < sizeof svc_data_) svc_data_[at++] = b;
  return true;
}

// The I2C engine: arg0 holds speed, register index and two more bytes to
// write, arg1 the flags (1 write), the byte count, the 8-bit address and
// the line (a DDC line's GPIO_I2C id).  A write sends the register index
// and the count of further bytes; a read reads the count into the data port.
bool Gpu::hw_i2c(uint32_t arg0, uint32_t arg1) {
  using namespace orv::regs;
  hw_i2c_requests.push_back({arg0, arg1});
  svc_data_at_ = 0;
  const bool write = (arg1 & 0xFF) == 1;
  const uint32_t count = (arg1 >> 8) & 0xFF;
  const uint8_t addr = uint8_t(arg1 >> 16) & 0xFE;
  const uint32_t line = (arg1 >> 24) - DDC_LINE_ID0;
  if ((arg1 >> 24) < DDC_LINE_ID0 || line >= ddc_.size()) return false;
  if (write) {
    if (count > 2) return false;
    const uint8_t out[3] = {uint8_t(arg0 >> 8), uint8_t(arg0 >> 16), uint8_t(arg0 >> 24)};
    return ddc_[line]->engine_transfer(addr, out, 1 + count, nullptr, 0);
  }
  return ddc_[line]->engine_transfer(uint8_t(addr | 1), nullptr, 0, svc_data_, count);
}

// Each DDC line's mask and EN writes drive its wires; its Y register reads them.
void Gpu::add_ddc_lines(uint32_t ddc1_mask) {
  using namespace orv::regs;
  const uint32_t clk = 1u << DC_GPIO_DDC_CLK_BIT, data = 1u << DC_GPIO_DDC_DATA_BIT;
  for (uint32_t l = 0; l < DDC_LINE_COUNT; ++l) {
    ddc_.push_back(std::make_unique<DdcLine>());
    DdcLine* line = ddc_.back().get();
    const uint32_t mask = 4 * (ddc1_mask + DC_GPIO_DDC_STRIDE * l), en = mask + 4 * DC_GPIO_DDC_EN, y = mask + 4 * DC_GPIO_DDC_Y;
    auto drive = [this, line, mask, en, clk, data](uint32_t, uint32_t, uint32_t) {
      line->drive(regs_.peek(mask), regs_.peek(en), clk, data);
    };
    regs_.on_write(mask, drive);
    regs_.on_write(en, drive);
    regs_.on_read(y, [line, clk, data](uint32_t, uint32_t stored) { return line->read_y(stored, clk, data); });
  }
}

void Gpu::add_dcn20_display() {
  add_dcn_display(orv::regs::dcn20_gpio::mmDC_GPIO_DDC1_MASK, orv::regs::dcn20_gpio::mmDC_HPD1_INT_STATUS);
}

void Gpu::add_dcn_display(uint32_t ddc1_mask, uint32_t hpd1_status) {
  add_ddc_lines(ddc1_mask);
  dc_hpd1_status_ = hpd1_status;
  dc_hpd_stride_ = orv::regs::dcn20_irq::HPD_STRIDE;
  dc_hpd_source_ = 9;
  bios_display_ = std::make_unique<BiosDisplay>(regs_);
  bios_display_->firmware_tables = true;
  bios_display_->dig_back_end = [this](int dig, bool on, int hpd) { dcn20_model().set_dig_be_enabled(dig, on, hpd); };
  bios_display_->crtc_clock = [this](int crtc, uint32_t khz, uint8_t pll) {
    dcn20_model().bios_pixel_clock(crtc, khz, pll != BiosDisplay::kPllDpDto);
  };
  // A plugged sink holds the sense and the delayed sense of its pin's
  // status register.
  for (int pin = 0; pin < 6; ++pin) {
    const uint32_t status = 4 * (hpd1_status + orv::regs::dcn20_irq::HPD_STRIDE * uint32_t(pin));
    regs_.on_read(status, [this, pin](uint32_t, uint32_t stored) {
      constexpr uint32_t sensed = orv::regs::dce8::DC_HPD_SENSE | orv::regs::dc_irq::HPD_SENSE_DELAYED;
      return hpd_plugged_[pin] ? stored | sensed : stored & ~sensed;
    });
  }
  // The display-clock dividers change at once: both change-done bits of the
  // DENTIST control read set after any write.
  namespace ck = orv::regs::clk;
  regs_.on_write(4 * ck::mmDENTIST_DISPCLK_CNTL, [this](uint32_t at, uint32_t v, uint32_t) {
    regs_.poke(at, v | ck::DENTIST_DISPCLK_CHG_DONE_MASK | ck::DENTIST_DPPCLK_CHG_DONE_MASK);
  });
  // The hub, pipe and timing side answers from the start, as the engine
  // does, and the Display Core's AUX channels and I2C engine (which this
  // pool programs on the DCE 11.0 layout) run on the board's DDC lines.
  // Its vblanks latch flips and raise the display's vectors.
  dcn20_events_ = std::make_unique<Dcn20IrqModel>(*this, dcn20_model());
  // A power domain's state machine follows its gate at once (0 powered,
  // 2 gated); the sixth pipe's domains (10, 11) have no gate and stay on.
  namespace hs = orv::regs::dcn20_hwseq;
  for (uint32_t d = 0; d < hs::PG_DOMAINS; ++d) {
    if (!hs::pg_config_exists(d)) continue;
    const uint32_t status = 4 * (hs::SEG2_BASE + hs::domain_pg_status(d));
    regs_.on_write(4 * (hs::SEG2_BASE + hs::domain_pg_config(d)), [this, status](uint32_t, uint32_t v, uint32_t) {
      const uint32_t st = regs_.peek(status) & ~hs::DOMAIN_PGFSM_PWR_STATUS.mask;
      regs_.poke(status, st | ((v & hs::DOMAIN_POWER_GATE.mask) ? 2u << hs::DOMAIN_PGFSM_PWR_STATUS.shift : 0u));
    });
  }
  // The boot firmware leaves the hub's global timer running at half the
  // 100 MHz reference.
  namespace h = orv::regs::dcn20;
  regs_.poke(4 * h::hubbub_reg(h::DCN20_SEG2_BASE, h::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL),
             h::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_ENABLE_MASK | 2u);
  dc_aux_i2c_ = std::make_unique<DcAuxI2cModel>(regs_, false);
  for (size_t n = 0; n < ddc_.size() && n < 6; ++n) dc_aux_i2c_->line[n] = ddc_[n].get();
}

// The DCN 3.x boards: the DCN 2.0 display side, whose registers these
// engines keep, and the DMCUB on the display segment.  The DMCUB is made
// first: it puts the register file to its reset values.
void Gpu::add_dcn3x_display() {
  DmubModel::Config cfg;
  cfg.asic = dcn3x_dmub_asic(profile_.chip);
  // The location registers: the frame-buffer start the memory controller
  // has, and VRAM at the aperture base (discrete) or the VRAM base offset
  // (APU), as the driver describes the hub's view to the service.
  cfg.fb_location = [this](uint64_t* base, uint64_t* offset) {
    *base = mc_apertures().fb_start;
    *offset = profile_.apu ? mc_apertures().fb_offset : bar_address(0);
  };
  dmub_ = std::make_unique<DmubModel>(
      regs_,
      [this](uint64_t phys, uint64_t len) -> uint8_t* {
        const uint64_t vram = profile_.apu ? mc_apertures().fb_offset : bar_address(0);
        if (phys < vram) return nullptr;
        return vram_file_.span(phys - vram, len);
      },
      cfg);
  // The DDC lines of these engines sit on the DCN 1.0 GPIO registers, their
  // hot-plug pins on the DCN 2.0 ones.
  add_dcn_display(orv::regs::dcn10_gpio::mmDC_GPIO_DDC1_MASK, orv::regs::dcn21_irq::mmDC_HPD1_INT_STATUS);
  if (!profile_.apu) dcn30_smu_ = std::make_unique<Dcn30SmuMailbox>(regs_);
  else
    dcn3x_apu_smu_ = std::make_unique<Dcn3xApuSmuMailbox>(
        regs_, profile_.chip == orv::CHIP_VEZUDO_DURO,
        [this](uint64_t a, const void* in, uint64_t n) { return gpu_write(a, in, n); });
  // The DCN 3.1 board firmware runs the hub's global timer from its 48 MHz
  // reference undivided by two (24 MHz).
  // Its hub's return buffer takes new DET and compressed-buffer sizes at
  // once, and its display PLL runs at 3.6 GHz (75 x the 48 MHz reference).
  if (profile_.chip == orv::CHIP_VEZUDO_DURO) {
    namespace h = orv::regs::dcn20;
    regs_.poke(4 * h::hubbub_reg(h::DCN20_SEG2_BASE, h::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL),
               h::DCHUBBUB_GLOBAL_TIMER_CNTL__DCHUBBUB_GLOBAL_TIMER_ENABLE_MASK | 1u);
    dcn31_hubbub_ = std::make_unique<Dcn31HubbubModel>(regs_, h::DCN20_SEG2_BASE);
    namespace ck = orv::regs::clk;
    regs_.set_reset(4 * ck::mmDCN31_CLK1_CLK_PLL_REQ, 75u << ck::FbMult_int_SHIFT);
    regs_.poke(4 * ck::mmDCN31_CLK1_CLK_PLL_REQ, 75u << ck::FbMult_int_SHIFT);
  }
  // The DCN 3.01 and 3.1 Display Core sends the encoder, transmitter,
  // pixel-clock and power-gating commands to the DMCUB, which runs the
  // board firmware's tables (4, 76, 12, 13) on them.
  dmub_->on_vbios([this](uint8_t sub, uint8_t* payload, uint32_t bytes) {
    static constexpr uint32_t kTables[] = {4, 76, 12, 13};
    if (sub >= 4 || !bios_display_) return;
    std::vector<uint8_t> ps(payload, payload + bytes);
    bios_display_->run(kTables[sub], ps, {}, nullptr);
    memcpy(payload, ps.data(), bytes);
  });
}

// The audio endpoints of the DCE 12 and DCN engines: eight pins behind the
// index/data pairs the Display Core's pools name (those of DCE 10 and 11).
void Gpu::add_audio_endpoints() {
  namespace a = orv::regs::dce11_audio;
  if (audio_endpoints_) return;
  audio_endpoints_ = std::make_unique<AudioEndpoints>(
      regs_, a::mmAUDIO_F0_CODEC_ENDPOINT_INDEX, a::mmAUDIO_F0_CODEC_ENDPOINT_DATA, a::AUDIO_PIN_OFFSETS,
      int(sizeof(a::AUDIO_PIN_OFFSETS) / sizeof(a::AUDIO_PIN_OFFSETS[0])), a::AZ_ENDPOINT_REG_INDEX.mask);
}

// The DCE 12 boards (Zeda 10, 12 and 20): the DDC lines and hot-plug pins
// on the DCE 12 GPIO block, the firmware-information command tables (the
// DIG back end and pixel clock they program land in the DCE 12 engine),
// and the Display Core's AUX channels and I2C engine on the DCE 11 layout.
void Gpu::add_dce12_display() {
  namespace g = orv::regs::dce120_gpio;
  add_ddc_lines(g::mmDC_GPIO_DDC1_MASK);
  dc_hpd1_status_ = g::mmDC_HPD1_INT_STATUS;
  dc_hpd_stride_ = orv::regs::dce_link_enc::DCE12_HPD_STRIDE;
  dc_hpd_source_ = 42;
  dce12_ = std::make_unique<Dce12Model>(*this);
  regs_.set_reset(4 * kPinStrapsDce12, kPinStrapsHdmiAudio);   // HDMI audio wired
  add_audio_endpoints();
  dce12_events_ = std::make_unique<Dce12IrqModel>(*this, *dce12_);
  bios_display_ = std::make_unique<BiosDisplay>(regs_);
  bios_display_->firmware_tables = true;
  // In 4:2:0 the PHY PLL carries the TMDS rate, half the pixel rate; the
  // CRTC runs at the pixel rate (the pixel clock's double rate).
  bios_display_->crtc_clock = [this](int crtc, uint32_t khz, uint8_t) {
    const bool yuv420 = crtc >= 0 && crtc < 6 && (bios_display_->pixel_clock_misc[crtc] & 0x04);
    dce12_->set_pixel_clock_khz(crtc, yuv420 ? 2 * khz : khz);
  };
  bios_display_->crtc_enable = [this](int crtc, bool on) { dce12_->set_crtc_enabled(crtc, on); };
  bios_display_->crtc_timing = [this](int crtc, const BiosDisplay::CrtcTiming& t) {
    dce12_->set_crtc_timing(crtc, t.h_active, t.h_blank, t.h_sync_offset, t.v_active, t.v_blank, t.v_sync_offset);
    dce12_->set_crtc_sync(crtc, t.h_sync_width, t.v_sync_width, t.misc);
  };
  for (int pin = 0; pin < 6; ++pin) {
    const uint32_t status = 4 * (g::mmDC_HPD1_INT_STATUS + orv::regs::dce_link_enc::DCE12_HPD_STRIDE * uint32_t(pin));
    regs_.on_read(status, [this, pin](uint32_t, uint32_t stored) {
      constexpr uint32_t sensed = orv::regs::dce8::DC_HPD_SENSE | orv::regs::dc_irq::HPD_SENSE_DELAYED;
      return hpd_plugged_[pin] ? stored | sensed : stored & ~sensed;
    });
  }
  dc_aux_i2c_ = std::make_unique<DcAuxI2cModel>(regs_, false);
  for (size_t n = 0; n < ddc_.size() && n < 6; ++n) dc_aux_i2c_->line[n] = ddc_[n].get();
}

// An NV board: the receiver is the GPU's own, made on first use on the
// line's Display Core AUX channel.
DpSink* Gpu::dcn_dp_receiver(size_t line) {
  if (!dc_aux_i2c_ || line >= ddc_.size() || line >= 6) return nullptr;
  // The board's eDP panel is the line's receiver already.
  if (bios_display_ && bios_display_->has_sink(uint32_t(line))) return &bios_display_->sink(uint32_t(line));
  if (!dp_receivers_[line]) {
    auto sink = std::make_unique<DpSink>();
    sink->clock = [] { return Machine::current() ? Machine::current()->now_ns() : 0; };
    sink->attach_i2c(0x50, &ddc_[line]->eeprom.data_slave);
    sink->attach_i2c(0x30, &ddc_[line]->eeprom.segment_slave);
    dc_aux_i2c_->aux[line].sink = sink.get();
    dp_receivers_[line] = std::move(sink);
  }
  return dp_receivers_[line].get();
}

void Gpu::add_dce8() {
  namespace d = orv::regs::dce8;   // the sense, acknowledge and enable bits of every generation
  const DceLayout& l = *dce_layout_of(profile_.chip);
  for (int pin = 0; pin < 6; ++pin) {
    const uint32_t status = 4 * (l.hpd_int_status + l.hpd_offsets[pin]);
    const uint32_t control = 4 * (l.hpd_int_control + l.hpd_offsets[pin]);
    const uint32_t disp = 4 * l.disp_status[pin];
    // A plugged sink holds both the sense and the delayed sense (the sense
    // after the connect filter, which the Display Core's pins read); the
    // model has no filter delay.
    regs_.on_read(status, [this, pin](uint32_t, uint32_t stored) {
      constexpr uint32_t sensed = d::DC_HPD_SENSE | orv::regs::dc_irq::HPD_SENSE_DELAYED;
      return hpd_plugged(pin) ? stored | sensed : stored & ~sensed;
    });
    regs_.on_write(control, [this, control, disp](uint32_t, uint32_t v, uint32_t) {
      if (v & d::DC_HPD_INT_ACK) {
        regs_.poke(disp, regs_.peek(disp) & ~d::DISP_INT_HPD);
        regs_.poke(control, v & ~d::DC_HPD_INT_ACK);
      }
    });
  }
  dce_scanout_ = std::make_unique<DceScanout>(*this);
  // The board's audio pin straps: HDMI audio wired (the Display Core drives
  // an HDMI connector with HDMI signalling only then).
  regs_.set_reset(4 * (profile_.family == GpuFamily::VI ? kPinStrapsDce10 : kPinStrapsDce6), kPinStrapsHdmiAudio);
  // The board BIOS's scaler and overscan tables program the controllers.
  if (bios_display_) {
    bios_display_->crtc_blocks = l.crtc_offsets;
    bios_display_->dce_generation = l.generation;
  }
  // The Display Core's DCE pools run their hardware I2C engines (and AUX
  // channels) on the registers of zeduve_regs_dce_aux_i2c.h; the engine
  // drives the board's DDC lines, whose GPIO pins stay this model's.
  dc_aux_i2c_ = std::make_unique<DcAuxI2cModel>(regs_, false);
  for (size_t n = 0; n < ddc_.size() && n < 6; ++n) dc_aux_i2c_->line[n] = ddc_[n].get();
  // The display's interrupts go through the legacy interrupt ring.
  ih_ = std::make_unique<IhWriter>(*this);
  dce_events_ = std::make_unique<DceIrqModel>(*this);
  // The DCE 8 to 11 engines carry the display microcontroller, running from
  // power on (the driver loads no image for it on these chips); the Display
  // Core sends it a panel's PSR and backlight commands.  The DCE 6 engines
  // have none: nothing answers at its registers.
  if (profile_.family == GpuFamily::CIK || profile_.family == GpuFamily::VI) {
    dce_dmcu_ = std::make_unique<DceDmcuModel>(regs_);
    dce_dmcu_->set_state(orv::regs::dce11_dmcu::DMCU_RUNNING);
  }
  // Only the DCE 11.0 engine (the CZ APUs) has the frame-buffer compressor.
  if (profile_.chip == orv::CHIP_ZOZEDEZ || profile_.chip == orv::CHIP_RERADO)
    dce11_fbc_ = std::make_unique<Dce11FbcModel>(regs_);
  // The cursor the picture shows is what the CRTC's cursor registers say:
  // enable bit, address, size (minus one in each half), the position the
  // engine draws from and how far into the image it starts reading.
  dce_scanout_->set_cursor_source([this, layout = &l](int crtc) {
    if (crtc < 0 || crtc >= 6) return CursorState{};
    const uint32_t off = layout->crtc_offsets[crtc];
    auto at = [&](uint32_t r) { return 4 * (r + off); };
    return read_dce_cursor(regs_, {at(d::mmCUR_CONTROL), at(d::mmCUR_SURFACE_ADDRESS), at(d::mmCUR_SURFACE_ADDRESS_HIGH),
                                   at(d::mmCUR_SIZE), at(d::mmCUR_POSITION), at(d::mmCUR_HOT_SPOT)});
  });
}

DpSink* Gpu::attach_dp_receiver(size_t line, bool edp) {
  if (!bios_display_ || line >= ddc_.size() || line >= orv::regs::DDC_LINE_COUNT) return nullptr;
  DpSink& s = bios_display_->sink(uint32_t(line));
  set_up_dp_monitor(s, ddc_[line]->eeprom, edp);
  s.attached = true;
  // A native DP receiver biases the AUX pair so that the DDC clock wire
  // reads low: no I2C answers on the pins, the EDID is behind the AUX.
  ddc_[line]->bus.stuck_scl = true;
  bios_display_->sink_type[line] = edp ? 20 : 19;
  if (dc_aux_i2c_ && line < 6) dc_aux_i2c_->aux[line].sink = &s;
  return &s;
}

DpSink* Gpu::attach_edp_panel(size_t line, int hpd_pin) {
  DpSink* s = attach_dp_receiver(line, true);
  if (!s) return nullptr;
  BiosDisplay* bd = bios_display_.get();
  bd->panel_attached = true;
  bd->panel_hpd = hpd_pin;
  // The panel's power sequencer, in the engine's panel control: the DCE
  // one (DCE 8 to 12 and the DCN 1.0 and 2.x APUs) or DCN 3.01's own.  The
  // DCN 3.1 panel control asks the DMCUB instead.
  BiosDisplay::Sequencer seq;
  if (profile_.chip == orv::CHIP_VEROZUD) {
    namespace pc = orv::regs::dcn301_panel_cntl;
    seq = {4 * pc::mmPWRSEQ_CNTL, 4 * pc::mmPWRSEQ_STATE, pc::PANEL_BLON.mask, pc::PANEL_DIGON.mask,
           pc::PANEL_DIGON_OVRD.mask, pc::PANEL_PWRSEQ_TARGET_STATE_R.mask};
  } else if (profile_.chip != orv::CHIP_VEZUDO_DURO) {
    namespace pc = orv::regs::dce11_panel_cntl;
    seq = {4 * pc::mmLVTMA_PWRSEQ_CNTL, 4 * pc::mmLVTMA_PWRSEQ_STATE, pc::LVTMA_PWRSEQ_TARGET_STATE.mask,
           pc::LVTMA_DIGON.mask, pc::LVTMA_DIGON_OVRD.mask, pc::LVTMA_PWRSEQ_TARGET_STATE_R.mask};
  }
  if (seq.cntl) bd->attach_sequencer(seq, config_.panel_lit_by_bios);
  s->powered = [bd] { return bd->panel_power; };
  return s;
}

namespace {

// Whether a board path carries the sink of a monitor port (a hot-plug pin,
// the panel, DAC n); *lcd says whether it is the panel's.
bool carries_sink(const fixtures::BoardPath& p, Gpu::SinkPort port, int n, bool* lcd) {
  constexpr uint16_t kEdpConnector = 0x3114, kLvdsConnector = 0x310E;
  constexpr uint16_t kDacEncoders[2] = {0x2115, 0x2116};
  *lcd = p.connector_id == kEdpConnector || p.connector_id == kLvdsConnector;
  switch (port) {
    case Gpu::SinkPort::Hpd: return p.hpd_pin >= 0 && p.hpd_pin == n;
    case Gpu::SinkPort::Panel: return *lcd;
    case Gpu::SinkPort::Dac:
      for (uint16_t e : p.encoders)
        if (n >= 0 && n < 2 && e == kDacEncoders[n]) return true;
      return false;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> Gpu::sink_edid(SinkPort port, int n) const {
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    bool lcd = false;
    if (!carries_sink(p, port, n, &lcd)) continue;
    if (p.ddc_line >= 0 && size_t(p.ddc_line) < ddc_.size() && !ddc_[size_t(p.ddc_line)]->eeprom.data.empty())
      return ddc_[size_t(p.ddc_line)]->eeprom.data;
    if (lcd)
      if (const fixtures::BoardPanel* panel = fixtures::board_panel(profile_.chip))
        return fixtures::board_panel_edid(*panel);
  }
  return {};
}

const ScdcRegisters* Gpu::sink_scdc(SinkPort port, int n) const {
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    bool lcd = false;
    if (!carries_sink(p, port, n, &lcd)) continue;
    if (p.ddc_line >= 0 && size_t(p.ddc_line) < ddc_.size() && !ddc_[size_t(p.ddc_line)]->eeprom.data.empty())
      return &ddc_[size_t(p.ddc_line)]->scdc;
  }
  return nullptr;
}

const DpSink* Gpu::pin_dp_receiver(int pin) const {
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    if (p.hpd_pin < 0 || p.hpd_pin != pin || p.ddc_line < 0) continue;
    const size_t line = size_t(p.ddc_line);
    if (bios_display_ && bios_display_->has_sink(uint32_t(line))) return &bios_display_->sink(uint32_t(line));
    if (line < 6 && dp_receivers_[line]) return dp_receivers_[line].get();
  }
  return nullptr;
}

std::string Gpu::dp_sink_verdict(int pin, const DpStream& s) const {
  const DpSink* rx = pin_dp_receiver(pin);
  if (!rx) return "";
  // A DP++ adaptor (or nothing) on the connector: a passive adaptor passes
  // TMDS only, and no DisplayPort receiver locks to the stream.
  if (!rx->attached) return "DisplayPort signalling with no DisplayPort receiver";
  return dp_stream_verdict(*rx, s);
}

// The stream of the DCN scanout that reaches the pin, as its DP receiver
// decodes it; the earlier engines compress nothing.
std::string Gpu::sink_dsc_summary(int pin) const {
  const DpSink* rx = pin_dp_receiver(pin);
  Dcn20Scanout* scanout = const_cast<Gpu*>(this)->dcn20_scanout();
  if (!rx || !scanout) return "off";
  for (int otg = 0; otg < 6; ++otg) {
    DpStream s;
    if (scanout->dp_stream(otg, pin, &s)) return dp_dsc_summary(*rx, s);
  }
  return "off";
}

AudioSignal Gpu::sink_audio_signal(int pin) const {
  if (dce_scanout_) return dce_scanout_->audio_signal(pin);
  if (dce12_) return dce12_->audio_signal(pin);
  if (Dcn20Scanout* dcn = const_cast<Gpu*>(this)->dcn20_scanout()) return dcn->audio_signal(pin);
  return AudioSignal{};
}

std::string Gpu::sink_audio_summary(int pin) const {
  AudioSignal s = sink_audio_signal(pin);
  // The audio clock, at the registers the engine has (DCE 6 keeps DTO 1
  // at its own pair, every later engine beside DTO 0).
  {
    namespace a = orv::regs::dce11_audio;
    const bool dce6 = profile_.family == GpuFamily::SI;
    s.dto_source = regs_.peek(4 * a::mmDCCG_AUDIO_DTO_SOURCE);
    s.dto0_phase = regs_.peek(4 * a::mmDCCG_AUDIO_DTO0_PHASE);
    s.dto0_modulo = regs_.peek(4 * a::mmDCCG_AUDIO_DTO0_MODULE);
    s.dto1_phase = regs_.peek(4 * (dce6 ? orv::regs::dce6::mmDCCG_AUDIO_DTO1_PHASE : a::mmDCCG_AUDIO_DTO1_PHASE));
    s.dto1_modulo = regs_.peek(4 * (dce6 ? orv::regs::dce6::mmDCCG_AUDIO_DTO1_MODULE : a::mmDCCG_AUDIO_DTO1_MODULE));
  }
  AudioEndpointView e;
  const int pins = dce_events_ ? dce_events_->audio_pins() : audio_endpoints_ ? audio_endpoints_->pins() : 0;
  if (s.endpoint >= 0 && s.endpoint < pins) {
    namespace a = orv::regs::dce11_audio;
    e.present = true;
    e.speaker = audio_endpoint(s.endpoint, a::AZ_CHANNEL_SPEAKER);
    e.hot_plug = audio_endpoint(s.endpoint, a::AZ_HOT_PLUG_CONTROL);
    for (uint32_t code = 1; code <= 14; ++code)
      e.descriptor[code] = audio_endpoint(s.endpoint, a::AZ_AUDIO_DESCRIPTOR0 - 1 + code);
  }
  return sink_audio_report(e, s);
}

uint32_t Gpu::audio_endpoint(int endpoint, uint32_t reg) const {
  if (dce_events_) return dce_events_->endpoint(endpoint, reg);
  return audio_endpoints_ ? audio_endpoints_->endpoint(endpoint, reg) : 0;
}

void Gpu::set_audio_endpoint(int endpoint, uint32_t reg, uint32_t value) {
  if (dce_events_) dce_events_->set_endpoint(endpoint, reg, value);
  else if (audio_endpoints_) audio_endpoints_->set_endpoint(endpoint, reg, value);
}

std::string Gpu::sink_dp_link_summary(int pin) const {
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    bool lcd = false;
    if (!carries_sink(p, SinkPort::Hpd, pin, &lcd) || p.ddc_line < 0 || p.ddc_line >= 6) continue;
    const size_t line = size_t(p.ddc_line);
    const DpSink* rx = nullptr;
    if (bios_display_ && bios_display_->has_sink(uint32_t(line))) rx = &bios_display_->sink(uint32_t(line));
    else if (dcn_display() && dp_receivers_[line]) rx = dp_receivers_[line].get();
    if (!rx || !rx->attached) continue;
    const uint8_t rate = rx->dpcd[0x100], lanes = rx->dpcd[0x101] & 0x1F;
    if (!rate || !lanes) return "";
    const char* name = rate == 0x06   ? "RBR"
                       : rate == 0x0A ? "HBR"
                       : rate == 0x14 ? "HBR2"
                       : rate == 0x1E ? "HBR3"
                                      : nullptr;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", rate);
    return std::string(lcd ? "eDP " : "DP ") + (name ? name : code) + " x" + std::to_string(lanes);
  }
  return "";
}

std::string Gpu::tmds_sink_verdict(SinkPort port, int n, const WireTiming& sent,
                                   const std::vector<uint8_t>& avi, const HdmiSignal* encoder) const {
  // A native DisplayPort monitor on the pin takes no TMDS signal at all.
  if (port == SinkPort::Hpd)
    if (const DpSink* rx = pin_dp_receiver(n)) {
      const std::string dp = dp_tmds_verdict(*rx);
      if (!dp.empty()) return dp;
    }
  HdmiSignal signal;
  if (encoder) signal = *encoder;
  else signal.hdmi = !avi.empty();
  // The 4:2:0 stream the encoder sends, else the one its infoframe names.
  bool ycbcr420 = signal.encoding_known && signal.encoding == ColourFormat::Ycbcr420;
  if (!signal.encoding_known && !avi.empty()) {
    const AviInfoframe f = decode_avi_infoframe(avi.data(), avi.size());
    ycbcr420 = f.error.empty() && f.colour == ColourFormat::Ycbcr420;
  }
  const std::vector<uint8_t> edid = sink_edid(port, n);
  std::string verdict = monitor_verdict(edid, sent);
  // An HDMI sink also shows the video codes its EDID lists.
  if (!verdict.empty() && !hdmi_vic_offered(edid, sent, ycbcr420)) return verdict;
  const ScdcRegisters* scdc = sink_scdc(port, n);
  if (!scdc) return "";
  signal.tmds_khz = ycbcr420 ? sent.clock_khz / 2 : sent.clock_khz;
  signal.avi = avi;
  signal.timing = sent;
  // The connector's pins (a second TMDS link on the dual-link DVI and the
  // HDMI type B connectors) and a DP++ adaptor plugged into it.
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    bool lcd = false;
    if (!carries_sink(p, port, n, &lcd)) continue;
    const uint8_t kind = p.connector_id & 0xFF;
    signal.dual_link_connector = kind == 0x02 || kind == 0x04 || kind == 0x0D;
    if (p.ddc_line >= 0 && size_t(p.ddc_line) < ddc_.size())
      signal.adaptor_max_khz = ddc_[size_t(p.ddc_line)]->adaptor_max_tmds_khz;
    break;
  }
  return hdmi_sink_verdict(edid, *scdc, signal);
}

std::string Gpu::mst_stream_verdict(int pin, const uint32_t sat[3], int fe, const WireTiming& sent, int* port) {
  if (port) *port = 0;
  const DpMstBranch* hub = nullptr;
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths)
    if (!hub && p.hpd_pin >= 0 && p.hpd_pin == pin && p.ddc_line >= 0) hub = mst_hub(size_t(p.ddc_line));
  if (!hub) return "no MST hub on the pin";
  int start = 1, slots = -1;
  for (int e = 0; e < 6 && slots < 0; ++e) {
    const uint32_t half = sat[e / 2] >> (e % 2 ? 16 : 0);
    const int src = int(half & 0x7), count = int(half >> 8 & 0x3F);
    if (count && src == fe) slots = start;
    else start += count;
  }
  if (slots < 0) return "no time slots for the stream of DIG " + std::to_string(fe);
  const DpMstBranch::Port* reached = hub->port_at_slot(uint8_t(slots));
  if (!reached) return "the hub carries the stream's time slots to no port";
  if (port) *port = reached->number;
  return monitor_verdict(reached->edid, sent);
}

void Gpu::attach_board_panels() {
  constexpr uint16_t kEdpConnector = 0x3114, kLvdsConnector = 0x310E;
  const fixtures::BoardPanel* panel = fixtures::board_panel(profile_.chip);
  for (const fixtures::BoardPath& p : fixtures::display_board(profile_.chip).paths) {
    if (p.ddc_line < 0 || size_t(p.ddc_line) >= ddc_.size()) continue;
    // An LVDS panel with a DDC line answers its EDID there.
    if (p.connector_id == kLvdsConnector && panel) ddc_[size_t(p.ddc_line)]->eeprom.data = fixtures::board_panel_edid(*panel);
    if (p.connector_id != kEdpConnector) continue;
    if (panel) ddc_[size_t(p.ddc_line)]->eeprom.data = fixtures::board_panel_edid(*panel);
    DpSink* s = attach_edp_panel(size_t(p.ddc_line), p.hpd_pin);
    // The DCN APU panels offer panel self refresh (version 1, no link
    // training on exit): the display manager sets it up when asked to.
    if (s && dcn_apu_display()) {
      s->dpcd[DpSink::kDpcdPsrSupport] = 0x01;
      s->dpcd[DpSink::kDpcdPsrSupport + 1] = 0x01;
    }
  }
}

DpSink* Gpu::dp_receiver(size_t line) {
  if (dcn_display()) return dcn_dp_receiver(line);
  if (!bios_display_) return nullptr;
  if (line >= orv::regs::DDC_LINE_COUNT || !bios_display_->has_sink(uint32_t(line))) return nullptr;
  return &bios_display_->sink(uint32_t(line));
}

void Gpu::set_crtc_stuck(int crtc, bool stuck) {
  if (dce_scanout_ && crtc >= 0 && crtc < 6) dce_scanout_->set_stuck(crtc, stuck);
}

bool Gpu::raise_display_vector(uint32_t client, uint32_t source, uint32_t data) {
  IhWriter* ih = ih_writer();
  if (!ih) return false;
  IhWriter::Vector v;
  v.client = client;
  v.source = source;
  v.data[0] = data;
  return ih->raise(v);
}

DpMstBranch* Gpu::attach_mst_hub(size_t line, int hpd_pin) {
  if (line >= 6) return nullptr;
  DpSink* rx = dcn_display() ? dp_receiver(line) : attach_dp_receiver(line, false);
  if (!rx) return nullptr;
  // The hub's receiver is a native DP one: it holds the DDC clock wire low
  // as every native receiver does (attach_dp_receiver does it on the DCE
  // boards), which tells it from a DP++ adaptor.
  ddc_[line]->bus.stuck_scl = true;
  rx->attached = true;
  mst_hubs_[line] = std::make_unique<DpMstBranch>(rx);
  mst_hubs_[line]->on_attention = [this, hpd_pin] { hpd_short_pulse(hpd_pin); };
  return mst_hubs_[line].get();
}

void Gpu::detach_mst_hub(size_t line) {
  if (line >= 6 || !mst_hubs_[line]) return;
  if (DpSink* rx = dp_receiver(line)) rx->on_write = nullptr;
  mst_hubs_[line].reset();
}

DpSink* Gpu::new_mst_port_sink() {
  mst_port_sinks_.push_back(std::make_unique<DpSink>());
  DpSink* s = mst_port_sinks_.back().get();
  s->load(0x000, {0x12, 0x14, 0x84, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  s->dpcd[0x200] = 0x01;
  return s;
}

void Gpu::hot_plug(int pin, bool plugged) {
  if (dce_events_) dce_events_->set_hpd(pin, plugged);
  else set_hpd(pin, plugged);
}

void Gpu::hpd_short_pulse(int pin) {
  namespace d = orv::regs::dce8;
  namespace q = orv::regs::dc_irq;
  if (pin < 0 || pin >= 6 || !hpd_plugged(pin)) return;
  const DceLayout* l = dce_layout_of(profile_.chip);
  uint32_t control, enable;
  if (l) {
    control = 4 * (l->hpd_int_control + l->hpd_offsets[pin]);
    enable = 4 * (l->hpd_control + l->hpd_offsets[pin]);
  } else if (dc_hpd1_status_) {
    const uint32_t status = dc_hpd1_status_ + dc_hpd_stride_ * uint32_t(pin);
    control = 4 * (status + 1);
    enable = 4 * (status + 2);
  } else {
    return;
  }
  if (!(regs_.peek(enable) & d::DC_HPD_EN) || !(regs_.peek(control) & q::HPD_RX_INT_EN)) return;
  const bool ok = l ? raise_display_vector(0, 42, 6 + uint32_t(pin))
                    : raise_display_vector(4, dc_hpd_source_, 6 + uint32_t(pin));
  hpd_rx_interrupts_[pin] += ok;
}

uint32_t Gpu::hpd_int_control_offset(int pin) const {
  if (pin < 0 || pin >= 6) return ~0u;
  if (const DceLayout* l = dce_layout_of(profile_.chip)) return 4 * (l->hpd_int_control + l->hpd_offsets[pin]);
  if (dc_hpd1_status_) return 4 * (dc_hpd1_status_ + dc_hpd_stride_ * uint32_t(pin) + 1);
  return ~0u;
}

void Gpu::set_hpd(int pin, bool plugged) {
  namespace d = orv::regs::dce8;
  if (pin < 0 || pin >= 6 || hpd_plugged_[pin] == plugged) return;
  hpd_plugged_[pin] = plugged;
  const DceLayout* l = dce_layout_of(profile_.chip);
  if (!l) {
    // DCE 12 and DCN: the pin's interrupt control and enable beside its
    // status register.
    if (!dc_hpd1_status_) return;
    const uint32_t status = dc_hpd1_status_ + dc_hpd_stride_ * uint32_t(pin);
    const uint32_t control = regs_.peek(4 * (status + 1));
    if (!(regs_.peek(4 * (status + 2)) & d::DC_HPD_EN)) return;
    if (plugged != bool(control & orv::regs::dc_irq::HPD_INT_POLARITY)) return;
    if (!(control & orv::regs::dc_irq::HPD_INT_EN)) return;
    hpd_interrupts_[pin] += raise_display_vector(4, dc_hpd_source_, uint32_t(pin));
    return;
  }
  const uint32_t control = regs_.peek(4 * (l->hpd_int_control + l->hpd_offsets[pin]));
  const bool enabled = regs_.peek(4 * (l->hpd_control + l->hpd_offsets[pin])) & d::DC_HPD_EN;
  const bool on_connect = control & d::DC_HPD_INT_POLARITY;
  if (!enabled || plugged != on_connect) return;
  const uint32_t disp = 4 * l->disp_status[pin];
  regs_.poke(disp, regs_.peek(disp) | d::DISP_INT_HPD);
  if (control & d::DC_HPD_INT_EN) ++hpd_interrupts_[pin];
}

uint32_t Gpu::rom_dword(uint32_t byte_address) const {
  // The dword holding the address; bytes past the image read as erased
  // flash (0xFF).
  const uint32_t at = byte_address & ~3u;
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint64_t b = uint64_t(at) + i;
    const uint8_t byte = b < smuio_rom_.size() ? uint8_t(smuio_rom_[b]) : 0xFF;
    v |= uint32_t(byte) << (8 * i);
  }
  return v;
}

void Gpu::write32(uint32_t offset, uint32_t value) {
  const Route& r = routes_[offset >> 2];
  switch (r.kind) {
    case RegKind::Unnamed:
      if (strict_) strict_fault(offset, true);
      regs_.mmio_write(offset, 4, value);
      return;
    case RegKind::Plain: regs_.mmio_write(offset, 4, value); return;
    case RegKind::MmIndex: mm_index_ = value; return;
    case RegKind::MmIndexHi:
      mm_index_hi_ = value;
      ++mm_index_hi_writes_;
      return;
    case RegKind::MmData:
      if (mm_index_ & orv::regs::MM_INDEX_VRAM) vram_file_.write32(window_position(), value);
      else if ((mm_index_ & ~3u) < regs_.size() && (mm_index_ >> 2) != (offset >> 2)) write32(mm_index_ & ~3u, value);
      return;
    case RegKind::PcieIndex: pcie_index_ = value; return;
    case RegKind::PcieData: pcie_.write(pcie_index_, value); return;
    case RegKind::SmcIndex: smc_index_ = value; return;
    case RegKind::SmcData: smc_.write(smc_index_, value); return;
    case RegKind::PortIndex: port_index_ = value; return;
    case RegKind::PortData: port_.write(port_index_, value); return;
    case RegKind::RomIndex: rom_index_ = value; return;
    case RegKind::Memsize:
    case RegKind::Revision:
    case RegKind::IovIdentifier:
    case RegKind::RomData: return;   // read only
  }
}

void Gpu::config_write(uint32_t reg, unsigned size, uint32_t value) {
  if (reg == orv::regs::PCI_CONFIG_RESET_OFFSET && size == 4 && value == orv::regs::PCI_CONFIG_RESET_VALUE) {
    ++config_resets_;
    regs_.reset();
    mm_index_ = mm_index_hi_ = pcie_index_ = smc_index_ = rom_index_ = port_index_ = 0;
    return;
  }
  PciFunction::config_write(reg, size, value);
}

void Gpu::power_off() {
  if (!powered_) return;
  powered_ = false;
  ++power_offs_;
  regs_.restore(power_on_regs_);
  doorbells_.reset();
  mm_index_ = mm_index_hi_ = pcie_index_ = smc_index_ = rom_index_ = port_index_ = 0;
  mc_ = McApertures{.node_base = mc_.node_base};
  tlb_.clear();
  fw_catalogue_.clear();
  // The boot firmware's work is undone: a chip that is not posted at
  // power-on needs its clocks set and its memory trained again.
  clocks_set_ = memory_trained_ = false;
  engine_clock_ = memory_clock_ = 0;
  svc_request_.clear();
  svc_data_at_ = 0;
  if (mp1_) mp1_->power_lost();
  if (dmub_) dmub_->power_lost();
  for (size_t i = 0; i < power_off_hooks_.size(); ++i) {
    const PowerOffHook h = power_off_hooks_[i];
    if (auto a = h.alive.lock(); a && *a) h.hook();
  }
}

void Gpu::power_on() { powered_ = true; }

// ---- GPU address translation -----------------------------------------------------

void Gpu::mc_flush_tlb(uint32_t hub, uint32_t vmid) {
  if (hub < kMcHubs) ++tlb_flushes_[hub];
  if (vmid == 0) tlb_.clear();
}

void Gpu::mc_fault(McFaultKind kind, uint64_t addr, bool write) const {
  if (mc_quiet_) return;
  ++mc_faults_;
  mc_last_fault_ = McFault{kind, addr, write};
  if (mc_fault_hook_) mc_fault_hook_(addr, write);
}

bool Gpu::mc_resolve(uint64_t a, bool write, McTarget* t) const {
  // No apertures yet: a GPU address is a bus address.
  if (!mc_.programmed) return bus_target(a, t);
  // The VRAM physical address of an entry or table, as a VRAM offset.
  auto vram_pa = [&](uint64_t pa, McTarget* out) {
    const uint64_t local = mc_.fb_offset + mc_.node_base;
    if (pa < local || pa - local >= vram_size()) return false;
    *out = McTarget{true, pa - local};
    return true;
  };
  if (a >= mc_.sys_low && a <= mc_.sys_high) {
    if (a >= mc_.fb_start && a <= mc_.fb_end) {
      const uint64_t off = a - mc_.fb_start;
      if (off < mc_.node_base || off - mc_.node_base >= vram_size()) {
        mc_fault(McFaultKind::BadTarget, a, write);
        return false;
      }
      *t = McTarget{true, off - mc_.node_base};
      return true;
    }
    if (a >= mc_.agp_bot && a <= mc_.agp_top) {
      *t = McTarget{false, mc_.agp_base + (a - mc_.agp_bot)};
      return true;
    }
    mc_fault(McFaultKind::OutsideApertures, a, write);
    return false;
  }
  if (mc_.gart_enabled && a >= mc_.gart_start && a <= mc_.gart_end) {
    const uint64_t index = (a - mc_.gart_start) >> 12;
    McTarget table;
    uint64_t entry = 0;
    auto cached = strict_tlb_ ? tlb_.find(index) : tlb_.end();
    if (cached != tlb_.end()) {
      entry = cached->second;
    } else if (!vram_pa(mc_.gart_table + 8 * index, &table) || table.addr + 8 > vram_size() ||
               !vram_file_.read(table.addr, &entry, 8)) {
      mc_fault(McFaultKind::BadTarget, a, write);
      return false;
    } else if (strict_tlb_ && (entry & 1)) {
      tlb_[index] = entry;
    }
    if (!(entry & 1)) {
      mc_fault(McFaultKind::InvalidEntry, a, write);
      return false;
    }
    const uint64_t page = (entry & 0x0000FFFFFFFFF000ull) | (a & 0xFFF);
    if (entry & 2) {
      *t = McTarget{false, page};
      return true;
    }
    if (!vram_pa(page, t)) {
      mc_fault(McFaultKind::BadTarget, a, write);
      return false;
    }
    return true;
  }
  if (mc_.unmapped_is_physical) {
    *t = McTarget{false, a};
    return true;
  }
  mc_fault(McFaultKind::OutsideApertures, a, write);
  return false;
}

bool Gpu::bus_target(uint64_t a, McTarget* t) const {
  if (a >= vram_base() && a - vram_base() < vram_size()) {
    *t = McTarget{true, a - vram_base()};
    return true;
  }
  *t = McTarget{false, a};
  return true;
}

bool Gpu::bus_write(uint64_t a, const void* in, uint64_t bytes) {
  McTarget t;
  (void)bus_target(a, &t);
  if (t.vram) return t.addr + bytes <= vram_size() && vram_file_.write(t.addr, in, bytes);
  Kernel* k = kernel();
  uint8_t* host = k && t.addr + bytes <= 0x100000000ull ? k->phys_host(uint32_t(t.addr), uint32_t(bytes)) : nullptr;
  if (!host) return false;
  memcpy(host, in, bytes);
  return true;
}

bool Gpu::bus_read(uint64_t a, void* out, uint64_t bytes) const {
  McTarget t;
  (void)bus_target(a, &t);
  if (t.vram) {
    if (t.addr + bytes <= vram_size() && vram_file_.read(t.addr, out, bytes)) return true;
    memset(out, 0, bytes);
    return false;
  }
  Kernel* k = kernel();
  const uint8_t* host = k && t.addr + bytes <= 0x100000000ull ? k->phys_host(uint32_t(t.addr), uint32_t(bytes)) : nullptr;
  if (!host) {
    memset(out, 0, bytes);
    return false;
  }
  memcpy(out, host, bytes);
  return true;
}

Dcn20Model& Gpu::dcn20_model() {
  if (!dcn20_model_) {
    dcn20_model_ = std::make_unique<Dcn20Model>(regs_, dcn_seg2());
    regs_.set_reset(4 * kPinStrapsDcn, kPinStrapsHdmiAudio);   // HDMI audio wired
    add_audio_endpoints();
    // The DP reference of the DCN 3 engines' DP DTOs: 600 MHz on the
    // DCN 3.01 and 3.1 APUs, 730 MHz on the DCN 3.0 family.  The earlier
    // engines set a DP stream's clock by the pixel-clock table.
    const uint32_t chip = profile_.chip;
    if (chip == orv::CHIP_VEROZUD || chip == orv::CHIP_VEZUDO_DURO) dcn20_model_->set_dp_ref_khz(600000);
    else if (dcn3x_display(chip)) dcn20_model_->set_dp_ref_khz(730000);
    if (chip == orv::CHIP_VEROZUD || chip == orv::CHIP_VEZUDO_DURO || dcn3x_display(chip)) dcn20_model_->install_vpg();
  }
  return *dcn20_model_;
}

Dcn20Scanout* Gpu::dcn20_scanout() {
  const bool dcn20 = profile_.chip == orv::CHIP_ZIZA10 || profile_.chip == orv::CHIP_ZIZA12 ||
                     profile_.chip == orv::CHIP_ZIZA14 || dcn3x_display(profile_.chip) || dcn_apu_display();
  if (!dcn20_scanout_ && dcn20) dcn20_scanout_ = std::make_unique<Dcn20Scanout>(*this, dcn20_model(), dcn_seg2());
  return dcn20_scanout_.get();
}

// One access that does not cross a 4 KB page of the GPU address.
bool Gpu::mc_access(uint64_t gpu_addr, void* buf, uint64_t bytes, bool write) const {
  McTarget t;
  if (!mc_resolve(gpu_addr, write, &t)) {
    if (!write) memset(buf, 0, bytes);
    return false;
  }
  return target_access(t, gpu_addr, buf, bytes, write);
}

bool Gpu::target_access(const McTarget& t, uint64_t gpu_addr, void* buf, uint64_t bytes, bool write) const {
  if (t.vram) {
    if (t.addr + bytes > vram_size()) {
      if (mc_.programmed) mc_fault(McFaultKind::BadTarget, gpu_addr, write);
      if (!write) memset(buf, 0, bytes);
      return false;
    }
    Vram& v = const_cast<Vram&>(vram_file_);
    return write ? v.write(t.addr, buf, bytes) : v.read(t.addr, buf, bytes);
  }
  Kernel* k = kernel();
  uint8_t* host = k && t.addr + bytes <= 0x100000000ull ? k->phys_host(uint32_t(t.addr), uint32_t(bytes)) : nullptr;
  if (!host) {
    if (mc_.programmed) mc_fault(McFaultKind::BadTarget, gpu_addr, write);
    if (!write) memset(buf, 0, bytes);
    return false;
  }
  if (bytes == 4 && !(t.addr & 3)) {
    // Dwords the driver polls: atomic, ordered.
    if (write) __atomic_store_n(reinterpret_cast<uint32_t*>(host), *static_cast<uint32_t*>(buf), __ATOMIC_RELEASE);
    else *static_cast<uint32_t*>(buf) = __atomic_load_n(reinterpret_cast<const uint32_t*>(host), __ATOMIC_ACQUIRE);
    return true;
  }
  if (write) memcpy(host, buf, bytes);
  else memcpy(buf, host, bytes);
  return true;
}

bool Gpu::write_back32(uint64_t gpu_addr, uint32_t value) { return gpu_write(gpu_addr, &value, 4); }

bool Gpu::read_back32(uint64_t gpu_addr, uint32_t* value) const { return gpu_read(gpu_addr, value, 4); }

bool Gpu::gpu_span(uint64_t gpu_addr, uint8_t* p, uint64_t bytes, bool write) const {
  bool ok = true;
  while (bytes) {
    uint64_t n = std::min<uint64_t>(bytes, 4096 - (gpu_addr & 0xFFF));
    if (n == bytes) return ok & mc_access(gpu_addr, p, n, write);
    McTarget t;
    if (!mc_resolve(gpu_addr, write, &t)) {
      if (!write) memset(p, 0, n);
      ok = false;
    } else {
      // The pages after this one join it while they land right after it in
      // VRAM (a buffer or page table placed contiguously, the usual case).
      mc_quiet_ = true;
      while (t.vram && n < bytes) {
        McTarget u;
        if (!mc_resolve(gpu_addr + n, write, &u) || !u.vram || u.addr != t.addr + n) break;
        n += std::min<uint64_t>(bytes - n, 4096);
      }
      mc_quiet_ = false;
      ok &= target_access(t, gpu_addr, p, n, write);
    }
    gpu_addr += n;
    p += n;
    bytes -= n;
  }
  return ok;
}

bool Gpu::gpu_read(uint64_t gpu_addr, void* out, uint64_t bytes) const {
  return gpu_span(gpu_addr, static_cast<uint8_t*>(out), bytes, false);
}

bool Gpu::gpu_write(uint64_t gpu_addr, const void* in, uint64_t bytes) {
  return gpu_span(gpu_addr, static_cast<uint8_t*>(const_cast<void*>(in)), bytes, true);
}

uint64_t Gpu::mmio_read(uint32_t offset, unsigned size) {
  ++accesses_;
  if (Kernel* k = kernel()) k->device_access();
  if (!powered_) return size == 8 ? ~0ull : (size == 4 ? 0xFFFFFFFFull : (1ull << (8 * size)) - 1);
  if (offset >= regs_.size()) return ~0ull;
  uint32_t base = offset & ~3u;
  // A plain register's dword, as read32 reads it, without its dispatch.
  if (size == 4 && base == offset && routes_[base >> 2].kind == RegKind::Plain) return regs_.mmio_read(base, 4);
  if (size == 8) return read32(base) | uint64_t(read32(base + 4)) << 32;
  uint32_t v = read32(base) >> (8 * (offset & 3));
  return size == 4 ? v : v & ((1u << (8 * size)) - 1);
}

void Gpu::mmio_write(uint32_t offset, unsigned size, uint64_t value) {
  ++accesses_;
  if (offset < regs_.size()) {
    const RegKind k = routes_[offset >> 2].kind;
    if (k != RegKind::PcieIndex && k != RegKind::SmcIndex) ++writes_;
  }
  if (Kernel* k = kernel()) k->device_access();
  if (!powered_ || offset >= regs_.size()) return;
  uint32_t base = offset & ~3u;
  if (size == 8) {
    write32(base, uint32_t(value));
    write32(base + 4, uint32_t(value >> 32));
    return;
  }
  if (size == 4) return write32(base, uint32_t(value));
  // Sub-dword writes merge into the dword as read (without side effects for
  // plain registers; routed registers take the merged dword).
  // The ROM data register is read only, and reading it to merge would move
  // the ROM index.
  if (routes_[base >> 2].kind == RegKind::RomData) return;
  uint32_t shift = 8 * (offset & 3);
  uint32_t mask = ((1u << (8 * size)) - 1) << shift;
  uint32_t cur = routes_[base >> 2].kind <= RegKind::Plain ? regs_.peek(base) : read32(base);
  write32(base, (cur & ~mask) | ((uint32_t(value) << shift) & mask));
}

VmContexts* Gpu::vm_contexts(uint32_t hub) const {
  if (hub && hubs_)
    if (VmContexts* c = hubs_->contexts(hub)) return c;
  return vm_contexts_;
}

void Gpu::note_engine_work() {
  const Machine* m = Machine::current();
  if (!m) return;
  const uint64_t now = m->now_ns();
  // Only the window's IBs matter, and 20 of them fill it.
  if (work_times_.size() >= 20) work_times_.erase(work_times_.begin());
  work_times_.push_back(now);
}

uint32_t Gpu::engine_load() const {
  const Machine* m = Machine::current();
  if (!m) return 0;
  const uint64_t now = m->now_ns();
  uint64_t busy = 0;
  for (uint64_t t : work_times_)
    if (t + kLoadWindowNs > now) busy += kIbBusyNs;
  return busy >= kLoadWindowNs ? 100 : uint32_t(busy * 100 / kLoadWindowNs);
}

}  // namespace sim
