// A rig for receiver capabilities and link detection on the DCE 11.0
// AUX/I2C model: the DDC/AUX rig's link, with a hot-plug pin (HPD1) named by
// the video BIOS, a link encoder whose maximum and USB-C alternate mode the
// test sets, and a DisplayPort receiver on AUX channel 0 whose capability
// bytes the test loads.  Detection reads EDIDs from the line-0 EEPROM,
// over I2C or over AUX.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "sim/fixtures/edid.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dcdetect {

namespace gp = orv::regs::dce110_gpio;

constexpr orv::u32 kHpdStatus = gp::mmDC_HPD1_INT_STATUS;
constexpr orv::u32 kHpdSenseDelayed = 1u << orv::regs::dc_gpio::HPD_SENSE_DELAYED_BIT;

inline bool g_no_hpd_record = false;

inline orv::bios_parser_result fake_hpd_info(orv::dc_bios*, orv::graphics_object_id, orv::bios_hpd_info* info) {
  if (g_no_hpd_record) return orv::BP_RESULT_NORECORD;
  *info = {.hpd_int_gpio_uid = 1, .hpd_active = 1};
  return orv::BP_RESULT_OK;
}

inline orv::bios_parser_result fake_gpio_pin_info(orv::dc_bios*, orv::u32, orv::bios_gpio_pin_info* info) {
  *info = {};
  info->offset = gp::mmDC_GPIO_HPD_MASK + orv::regs::dc_gpio::GPIO_A;
  info->mask = orv::regs::dc_gpio::HPD_MASKS[0];
  return orv::BP_RESULT_OK;
}

inline constexpr orv::dc_vbios_funcs kDetectBiosFuncs = {
    .get_i2c_info = ddcaux::fake_get_i2c_info,
    .get_hpd_info = fake_hpd_info,
    .get_gpio_pin_info = fake_gpio_pin_info,
};

// The link encoder's answers.
struct EncoderState {
  orv::dc_link_settings max = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ,
                               false, 0};
  int alt_mode_after = 0;  // queries before alternate mode is reported; < 0 never
  int alt_mode_queries = 0;
};
inline EncoderState g_enc;

inline void fake_get_max_link_cap(orv::link_encoder*, orv::dc_link_settings* s) { *s = g_enc.max; }
inline bool fake_is_in_alt_mode(orv::link_encoder*) {
  const int n = g_enc.alt_mode_queries++;
  return g_enc.alt_mode_after >= 0 && n >= g_enc.alt_mode_after;
}

inline constexpr orv::link_encoder_funcs kEncFuncs = {
    .is_in_alt_mode = fake_is_in_alt_mode,
    .get_max_link_cap = fake_get_max_link_cap,
};

// Calls of the sequencer's power-state slots.
inline int g_exit_pwr_calls = 0;
inline int g_optimize_pwr_calls = 0;
inline void fake_exit_pwr(const orv::dc*, orv::dc_state*) { ++g_exit_pwr_calls; }
inline void fake_optimize_pwr(const orv::dc*, orv::dc_state*) { ++g_optimize_pwr_calls; }

class DetectRig : public ddcaux::DdcAuxTest {
 protected:
  orv::link_encoder enc{};

  void SetUp() override {
    DdcAuxTest::SetUp();
    g_no_hpd_record = false;
    g_enc = EncoderState{};
    g_exit_pwr_calls = g_optimize_pwr_calls = 0;
    bios.funcs = &kDetectBiosFuncs;
    enc.funcs = &kEncFuncs;
    enc.ctx = &ctx;
    enc.id = orv::dal_graphics_object_id_init(13, 1, orv::OBJECT_TYPE_ENCODER);  // a UNIPHY
    link.link_enc = &enc;
    link.link_status.dpcd_caps = &link.dpcd_caps;
    link.psr_settings.psr_version = orv::DC_PSR_VERSION_UNSUPPORTED;
    pool.audio_support.hdmi_audio_native = true;
    pool.audio_support.hdmi_audio_on_dongle = true;
    dc->config.power_down_display_on_boot = true;
    use_connector(19);
  }

  void TearDown() override {
    run([&] {
      orv::dc_sink_release(link.local_sink);
      link.local_sink = nullptr;
    });
    DdcAuxTest::TearDown();
  }

  // Re-creates the link's DDC service for a connector id (line 0).
  void use_connector(orv::u32 connector_id) {
    if (ddc) run([&] { orv::dal_ddc_service_destroy(&ddc); });
    ddc = make_service(0, &link, connector_id);
    link.ddc = ddc;
    link.link_id = orv::dal_graphics_object_id_init(connector_id, 0, orv::OBJECT_TYPE_CONNECTOR);
    switch (connector_id) {
      case 12: link.connector_signal = orv::SIGNAL_TYPE_HDMI_TYPE_A; break;
      case 3: link.connector_signal = orv::SIGNAL_TYPE_DVI_SINGLE_LINK; break;
      case 14: link.connector_signal = orv::SIGNAL_TYPE_LVDS; break;
      case 20: link.connector_signal = orv::SIGNAL_TYPE_EDP; break;
      default: link.connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT; break;
    }
  }

  void set_hpd(bool high) { poke(kHpdStatus, high ? kHpdSenseDelayed : 0); }
  // A DP receiver on the connector holds the DDC clock line low.
  void set_dp_receiver_on_ddc(bool on) { lines[0].bus.stuck_scl = on; }

  // A DisplayPort 1.2 receiver: revision, rate, lanes (with enhanced
  // framing), down-spread, no downstream port, one sink.
  void load_receiver(orv::u8 rev = 0x12, orv::u8 rate = 0x14, orv::u8 lanes = 0x84, orv::u8 port = 0x00) {
    sink.load(0x000, {rev, rate, lanes, 0x01, 0x01, port, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    sink.dpcd[0x200] = 0x01;
  }

  static std::vector<orv::u8> monitor_edid(bool hdmi, orv::u16 product = 0x0001) {
    sim::fixtures::BaseBlock b;
    b.product = product;
    b.name = "ORV MONITOR";
    const sim::fixtures::Bytes base = sim::fixtures::base_block(b);
    if (!hdmi) return base;
    return sim::fixtures::join(base, {sim::fixtures::cta_block({sim::fixtures::cta_hdmi_vsdb(0x1000, 60)})});
  }

  bool detect(orv::dc_detect_reason reason = orv::DETECT_REASON_HPD) {
    bool r = false;
    run([&] { r = orv::dc_link_detect(&link, reason); });
    return r;
  }
  std::string detect_log(bool* result, orv::dc_detect_reason reason = orv::DETECT_REASON_HPD) {
    return on_board([&] { *result = orv::dc_link_detect(&link, reason); });
  }
  // Native requests of the receiver at an address.
  int native_requests(orv::u8 request, orv::u32 address) const {
    int n = 0;
    for (const auto& t : sink.trace) n += t.request == request && t.address == address;
    return n;
  }
  std::vector<orv::u8> writes_of(orv::u32 address) const {
    std::vector<orv::u8> out;
    for (const auto& t : sink.trace)
      if (t.request == sim::DpSink::kNativeWrite && t.address == address && !t.data.empty()) out.push_back(t.data[0]);
    return out;
  }
};

}  // namespace dcdetect
