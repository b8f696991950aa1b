// DDC buses: the GPIO_I2C records of the video BIOS, one bit-banged I2C
// adapter per record, the device's 16 bus slots and the lookup by BIOS id.
//
// Every bus is bit-banged: the BIOS's hardware I2C engine is never chosen
// (`zeduve_hw_i2c` is 0), and so multimedia buses are never created.
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr bool zeduve_hw_i2c = false;

constexpr u32 GPIO_I2C_RECORD_BYTES = 27;
constexpr u32 GPIO_I2C_FIRST_RECORD = 4;
constexpr u32 DDC_HALF_CLOCK_US = 10;
constexpr u32 DDC_TIMEOUT_US = 2200;

zeduve_device* chan_adev(zeduve_i2c_chan* i2c) { return drm_to_adev(i2c->dev); }

void rmw(zeduve_device* adev, u32 reg, u32 clear, u32 set) {
  u32 v = RREG32(reg);
  v = (v & ~clear) | set;
  WREG32(reg, v);
}

// Data table 10's records: where the first one starts and how many there
// are, counting only those that lie wholly inside the image.
bool gpio_i2c_records(zeduve_device* adev, u32* first, u32* count) {
  u16 size;
  u8* table;
  if (zeduve_atomrom_get_data_table(adev, ATOM_DT_GPIO_I2C, &size, nullptr, nullptr, &table)) return false;
  const u32 start = static_cast<u32>(table - adev->bios);
  u32 n = size > GPIO_I2C_FIRST_RECORD ? (size - GPIO_I2C_FIRST_RECORD) / GPIO_I2C_RECORD_BYTES : 0;
  const u32 room = adev->bios_size > start + GPIO_I2C_FIRST_RECORD
                       ? (adev->bios_size - start - GPIO_I2C_FIRST_RECORD) / GPIO_I2C_RECORD_BYTES
                       : 0;
  if (n > room) n = room;
  *first = start + GPIO_I2C_FIRST_RECORD;
  *count = n;
  return true;
}

// --- bit-bang callbacks --------------------------------------------------------------

int pre_xfer(i2c_adapter* adap) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(i2c_get_adapdata(adap));
  zeduve_device* adev = chan_adev(i2c);
  const zeduve_i2c_bus_rec* rec = &i2c->rec;
  mutex_lock(&i2c->mutex);
  // Pads to DDC mode.
  if (rec->hw_capable) rmw(adev, rec->mask_clk_reg, 1u << 16, 0);
  // Output values low, both pins released.
  rmw(adev, rec->a_clk_reg, rec->a_clk_mask, 0);
  rmw(adev, rec->a_data_reg, rec->a_data_mask, 0);
  rmw(adev, rec->en_clk_reg, rec->en_clk_mask, 0);
  rmw(adev, rec->en_data_reg, rec->en_data_mask, 0);
  // The pins under software control.
  rmw(adev, rec->mask_clk_reg, 0, rec->mask_clk_mask);
  (void)RREG32(rec->mask_clk_reg);
  rmw(adev, rec->mask_data_reg, 0, rec->mask_data_mask);
  (void)RREG32(rec->mask_data_reg);
  return 0;
}

void post_xfer(i2c_adapter* adap) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(i2c_get_adapdata(adap));
  zeduve_device* adev = chan_adev(i2c);
  const zeduve_i2c_bus_rec* rec = &i2c->rec;
  rmw(adev, rec->mask_clk_reg, rec->mask_clk_mask, 0);
  (void)RREG32(rec->mask_clk_reg);
  rmw(adev, rec->mask_data_reg, rec->mask_data_mask, 0);
  (void)RREG32(rec->mask_data_reg);
  mutex_unlock(&i2c->mutex);
}

int get_clock(void* data) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(data);
  zeduve_device* adev = chan_adev(i2c);
  return (RREG32(i2c->rec.y_clk_reg) & i2c->rec.y_clk_mask) != 0;
}

int get_data(void* data) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(data);
  zeduve_device* adev = chan_adev(i2c);
  return (RREG32(i2c->rec.y_data_reg) & i2c->rec.y_data_mask) != 0;
}

// A high state releases the pin (pulled up), a low one drives it low.
void set_clock(void* data, int state) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(data);
  zeduve_device* adev = chan_adev(i2c);
  const u32 m = i2c->rec.en_clk_mask;
  rmw(adev, i2c->rec.en_clk_reg, state ? m : 0, state ? 0 : m);
}

void set_data(void* data, int state) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(data);
  zeduve_device* adev = chan_adev(i2c);
  const u32 m = i2c->rec.en_data_mask;
  rmw(adev, i2c->rec.en_data_reg, state ? m : 0, state ? 0 : m);
}

}  // namespace

void zeduve_atomrom_i2c_init(zeduve_device* adev) {
  u32 first, count;
  if (!gpio_i2c_records(adev, &first, &count)) return;
  if (count > ZEDUVE_MAX_I2C_BUS) count = ZEDUVE_MAX_I2C_BUS;
  for (u32 i = 0; i < count; ++i) {
    const zeduve_i2c_bus_rec rec = zeduve_atomrom_i2c_record(adev, first + i * GPIO_I2C_RECORD_BYTES);
    if (!rec.valid) continue;
    char name[16];
    snprintf(name, sizeof name, "0x%x", rec.i2c_id);
    adev->i2c_bus[i] = zeduve_i2c_create(adev_to_drm(adev), &rec, name);
  }
}

void zeduve_atomrom_i2c_fini(zeduve_device* adev) { zeduve_i2c_fini(adev); }

void zeduve_i2c_init(zeduve_device* adev) {
  if (zeduve_hw_i2c) DRM_INFO("hw_i2c forced on, you may experience display detection problems!\n");
  zeduve_atomrom_i2c_init(adev);
}

zeduve_i2c_chan* zeduve_i2c_create(drm_device* dev, const zeduve_i2c_bus_rec* rec, const char* name) {
  if (rec->mm_i2c && !zeduve_hw_i2c) return nullptr;
  auto* i2c = static_cast<zeduve_i2c_chan*>(kzalloc(sizeof(zeduve_i2c_chan), GFP_KERNEL));
  if (!i2c) return nullptr;
  i2c->rec = *rec;
  i2c->adapter.class_ = I2C_CLASS_DDC;
  i2c->adapter.dev.parent = dev->dev;
  i2c->dev = dev;
  i2c_set_adapdata(&i2c->adapter, i2c);
  mutex_init(&i2c->mutex, "&i2c->mutex");
  // The BIOS's hardware engine serves a hardware-capable bus only when
  // `zeduve_hw_i2c` is set; it never is, so every bus is bit-banged.
  if (rec->hw_capable && zeduve_hw_i2c) {
    snprintf(i2c->adapter.name, sizeof(i2c->adapter.name), "ZEDUVE i2c hw bus %s", name);
    i2c->adapter.algo = &zeduve_atomrom_i2c_algo;
    if (i2c_add_adapter(&i2c->adapter)) {
      kfree(i2c);
      return nullptr;
    }
    return i2c;
  }
  snprintf(i2c->adapter.name, sizeof(i2c->adapter.name), "ZEDUVE i2c bit bus %s", name);
  i2c->adapter.algo_data = &i2c->bit;
  i2c->bit.pre_xfer = pre_xfer;
  i2c->bit.post_xfer = post_xfer;
  i2c->bit.setsda = set_data;
  i2c->bit.setscl = set_clock;
  i2c->bit.getsda = get_data;
  i2c->bit.getscl = get_clock;
  i2c->bit.half_period_us = DDC_HALF_CLOCK_US;
  i2c->bit.timeout = static_cast<int>(usecs_to_jiffies(DDC_TIMEOUT_US));
  i2c->bit.data = i2c;
  if (i2c_bit_add_bus(&i2c->adapter)) {
    DRM_ERROR("Failed to register bit i2c %s\n", name);
    kfree(i2c);
    return nullptr;
  }
  return i2c;
}

void zeduve_i2c_destroy(zeduve_i2c_chan* i2c) {
  if (!i2c) return;
  WARN_ON(i2c->has_aux);
  i2c_del_adapter(&i2c->adapter);
  kfree(i2c);
}

void zeduve_i2c_add(zeduve_device* adev, const zeduve_i2c_bus_rec* rec, const char* name) {
  for (int i = 0; i < ZEDUVE_MAX_I2C_BUS; ++i) {
    if (!adev->i2c_bus[i]) {
      adev->i2c_bus[i] = zeduve_i2c_create(adev_to_drm(adev), rec, name);
      return;
    }
  }
}

zeduve_i2c_chan* zeduve_i2c_lookup(zeduve_device* adev, const zeduve_i2c_bus_rec* rec) {
  for (int i = 0; i < ZEDUVE_MAX_I2C_BUS; ++i)
    if (adev->i2c_bus[i] && adev->i2c_bus[i]->rec.i2c_id == rec->i2c_id) return adev->i2c_bus[i];
  return nullptr;
}

void zeduve_i2c_fini(zeduve_device* adev) {
  for (int i = 0; i < ZEDUVE_MAX_I2C_BUS; ++i) {
    zeduve_i2c_destroy(adev->i2c_bus[i]);
    adev->i2c_bus[i] = nullptr;
  }
}

// --- the router mux in front of a connector's lines ----------------------------------

namespace {

// Register bytes of the router's mux chip, over the router's bus.
void router_get_byte(zeduve_i2c_chan* bus, u8 addr, u8 reg, u8* val) {
  u8 out = reg, in = 0;
  i2c_msg msgs[2] = {{addr, 0, 1, &out}, {addr, I2C_M_RD, 1, &in}};
  if (i2c_transfer(&bus->adapter, msgs, 2) == 2) {
    *val = in;
    DRM_DEBUG("val = 0x%02x\n", *val);
  } else {
    DRM_DEBUG("i2c 0x%02x 0x%02x read failed\n", reg, *val);
  }
}

void router_put_byte(zeduve_i2c_chan* bus, u8 addr, u8 reg, u8 val) {
  u8 out[2] = {reg, val};
  i2c_msg msg = {addr, 0, 2, out};
  if (i2c_transfer(&bus->adapter, &msg, 1) != 1) DRM_DEBUG("i2c 0x%02x 0x%02x write failed\n", reg, val);
}

// Register 3 makes the control pins outputs, register 1 sets their state.
void router_select(zeduve_connector* c, u8 control_pin, u8 state) {
  zeduve_i2c_chan* bus = c->router_bus;
  const u8 addr = c->router.i2c_addr;
  u8 val = 0;
  router_get_byte(bus, addr, 0x3, &val);
  val &= static_cast<u8>(~control_pin);
  router_put_byte(bus, addr, 0x3, val);
  router_get_byte(bus, addr, 0x1, &val);
  val &= static_cast<u8>(~control_pin);
  val |= state;
  router_put_byte(bus, addr, 0x1, val);
}

}  // namespace

void zeduve_i2c_router_select_ddc_port(zeduve_connector* c) {
  if (!c->router.ddc_valid || !c->router_bus) return;
  router_select(c, c->router.ddc_mux_control_pin, c->router.ddc_mux_state);
}

void zeduve_i2c_router_select_cd_port(zeduve_connector* c) {
  if (!c->router.cd_valid || !c->router_bus) return;
  router_select(c, c->router.cd_mux_control_pin, c->router.cd_mux_state);
}

bool zeduve_display_ddc_probe(zeduve_connector* c, bool use_aux) {
  // A connector without a DDC bus has no monitor to ask.
  if (!c->ddc_bus) return false;
  if (c->router.ddc_valid) zeduve_i2c_router_select_ddc_port(c);
  u8 out = 0;
  u8 buf[8] = {};
  i2c_msg msgs[2] = {{0x50, 0, 1, &out}, {0x50, I2C_M_RD, 8, buf}};
  i2c_adapter* adap = use_aux ? &c->ddc_bus->aux.ddc : &c->ddc_bus->adapter;
  if (i2c_transfer(adap, msgs, 2) != 2) return false;
  // A header with up to two wrong bytes still counts.
  return drm_edid_header_score(buf) >= 6;
}

}  // namespace orv
