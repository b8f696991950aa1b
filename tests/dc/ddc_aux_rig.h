// A rig for the AUX and I2C engines, the DDC service and DPCD access: a
// register file with the DCE 11.0 AUX/I2C/DDC-pin model on it, reached
// through a CGS device on a dc_context whose Display Core holds a resource
// pool with the six AUX engines and hardware I2C engines, a GPIO service of
// DCE 11.0 and a video BIOS that names DDC line n for connector n.  A DP
// sink sits on AUX channel 0 and a monitor's EDID EEPROM on every DDC line.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/display/dc_aux_i2c_model.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace ddcaux {

namespace ra = orv::regs::dce110_aux;
namespace ri = orv::regs::dce110_i2c;

struct Cgs {
  orv::zeduve_cgs_device dev{};  // first: the CGS handle points here
  sim::RegisterFile* regs = nullptr;
  std::vector<std::pair<orv::u32, orv::u32>> writes;
  std::vector<orv::u32> reads;
};

inline orv::u32 cgs_read(orv::zeduve_cgs_device* d, orv::u32 dword) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->reads.push_back(dword);
  sim::g_kernel->device_access();
  return orv::u32(c->regs->mmio_read(dword * 4, 4));
}

inline void cgs_write(orv::zeduve_cgs_device* d, orv::u32 dword, orv::u32 value) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->writes.push_back({dword, value});
  sim::g_kernel->device_access();
  c->regs->mmio_write(dword * 4, 4, value);
}

constexpr orv::zeduve_cgs_ops kCgsOps = {.read_register = cgs_read, .write_register = cgs_write};

// Connector n uses DDC line n; connector kNoI2cConnector has no I2C record.
constexpr orv::u32 kNoI2cConnector = 0x3F;
// Connector kBadShiftConnector names a clock pin past the register width.
constexpr orv::u32 kBadShiftConnector = 0x3E;
inline bool g_hw_assist = true;

inline orv::bios_parser_result fake_get_i2c_info(orv::dc_bios*, orv::graphics_object_id id, orv::bios_i2c_info* info) {
  const orv::u32 line = id.enum_id;
  if (id.id == kNoI2cConnector || line > 6) return orv::BP_RESULT_NORECORD;
  *info = {};
  // Line 6 is the VGA DDC line, which has no AUX channel.
  const orv::u32 mask_reg = line == 6 ? orv::regs::dce110_gpio::mmDC_GPIO_DDCVGA_MASK
                                      : orv::regs::dce110_gpio::mmDC_GPIO_DDC1_MASK + 4 * line;
  info->clk_a_register_index = mask_reg + orv::regs::dc_gpio::GPIO_A;
  info->clk_a_shift = id.id == kBadShiftConnector ? 32 : 0;
  info->hw_assist = g_hw_assist;
  info->line = line;
  info->engine_id = line;
  return orv::BP_RESULT_OK;
}

inline constexpr orv::dc_vbios_funcs kBiosFuncs = {.get_i2c_info = fake_get_i2c_info};

class DdcAuxTest : public dctest::DcMachineTest {
 protected:
  sim::RegisterFile regs{0x20000};
  sim::DcAuxI2cModel model{regs};
  sim::DpSink sink;
  sim::DdcLine lines[6];
  Cgs cgs;
  orv::dc_context ctx{};
  std::unique_ptr<orv::dc> dc = std::make_unique<orv::dc>();
  orv::resource_pool pool{};
  orv::resource_caps caps{};
  orv::dc_bios bios{};
  orv::dce110_aux_registers aux_regs[6] = {};
  orv::dce_aux engines[6] = {};
  orv::dce_i2c_registers i2c_regs[6] = {};
  orv::dce_i2c_hw hw_i2c[6] = {};
  orv::dc_link link{};
  orv::ddc_service* ddc = nullptr;

  void SetUp() override {
    DcMachineTest::SetUp();
    g_hw_assist = true;
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    ctx.dce_version = orv::DCE_VERSION_11_0;
    ctx.dc = dc.get();
    ctx.dc_bios = &bios;
    bios.funcs = &kBiosFuncs;
    bios.fw_info.crystal_frequency = 100000;
    dc->ctx = &ctx;
    dc->res_pool = &pool;
    dc->caps.i2c_speed_in_khz = 100;
    dc->caps.i2c_speed_in_khz_hdcp = 100;
    caps.num_ddc = 6;
    pool.res_cap = &caps;
    for (orv::u32 i = 0; i < 6; ++i) {
      aux_regs[i] = orv::dce110_aux_regs(i);
      orv::dce110_aux_engine_construct(&engines[i], &ctx, i, orv::DCE_AUX_POLLING_TIMEOUT_PERIOD, &aux_regs[i],
                                       &orv::dce110_aux_mask, &orv::dce110_aux_shift, false);
      pool.engines[i] = &engines[i];
      i2c_regs[i] = orv::dce110_i2c_hw_regs(i);
      orv::dce_i2c_hw_construct_dce10(&hw_i2c[i], &ctx, i, &i2c_regs[i], &orv::dce110_i2c_shift,
                                      &orv::dce110_i2c_mask);
      pool.hw_i2cs[i] = &hw_i2c[i];
      model.line[i] = &lines[i];
    }
    model.aux[0].sink = &sink;
    sink.attach_i2c(0x50, &lines[0].eeprom.data_slave);
    sink.attach_i2c(0x30, &lines[0].eeprom.segment_slave);
    run([&] { ctx.gpio_service = orv::dal_gpio_service_create(orv::DCE_VERSION_11_0, 0, &ctx); });
    link.ctx = &ctx;
    link.dc = dc.get();
    link.ep_type = orv::DISPLAY_ENDPOINT_PHY;
    ddc = make_service(0, &link);
    link.ddc = ddc;
  }

  void TearDown() override {
    run([&] {
      if (ddc) orv::dal_ddc_service_destroy(&ddc);
      orv::dal_gpio_service_destroy(&ctx.gpio_service);
    });
  }

  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }

  orv::ddc_service* make_service(orv::u32 line, orv::dc_link* l, orv::u32 connector = 19) {
    orv::ddc_service* s = nullptr;
    run([&] {
      orv::ddc_service_init_data init = {.id = orv::dal_graphics_object_id_init(connector, line, 3), .ctx = &ctx,
                                         .link = l};
      s = orv::dal_ddc_service_create(&init);
    });
    return s;
  }

  orv::u32 peek(orv::u32 dword) const { return regs.peek(dword * 4); }
  void poke(orv::u32 dword, orv::u32 v) { regs.poke(dword * 4, v); }
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (w.first == dword) out.push_back(w.second);
    return out;
  }
  static orv::u32 field(orv::u32 v, orv::u32 mask) { return (v & mask) >> __builtin_ctz(mask); }
  // Virtual time now, in µs.
  static orv::u64 now_us() { return sim::g_kernel->now / 1000; }

  // A 128-byte EDID base block with a bounded pattern and extensions.
  static std::vector<orv::u8> edid(int blocks) {
    std::vector<orv::u8> e(128 * blocks);
    for (size_t i = 0; i < e.size(); ++i) e[i] = orv::u8(i * 7 + 3);
    return e;
  }
};

}  // namespace ddcaux
