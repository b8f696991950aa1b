// Connectors: the type table with its number allocators, initialisation,
// registration, the connector list iterator and the deferred free, cleanup,
// encoder attachment, tile groups, the legacy property set and the connector
// requests.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_sysfs.h"
#include "include/kernel/kernel_services.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Carries a connector from initialisation to its final free. drm_connector_init_common gives it a
// mode object, an index, a per-type number and a name and links it into the list in mode_config;
// registration then exposes it to user space, and drm_connector_cleanup takes it apart again.
// References decide the lifetime: a list walker holds one on its current connector and drops it
// under a spinlock, so a last put there is handed to a work item. connector_list_lock guards the
// list and its count, the connector's mutex guards changes of its registration state, and
// idr_mutex guards the tile groups.
struct connector_type_row {
  int type;
  const char* name;
};

// Indexed directly by connector type, without comparing the type field, so each row must sit at
// the position of its DRM_MODE_CONNECTOR_ value. HDMI-A has type 11 and is therefore the twelfth
// row.
constexpr connector_type_row drm_connector_enum_list[] = {
    {DRM_MODE_CONNECTOR_Unknown, "Unknown"},     {DRM_MODE_CONNECTOR_VGA, "VGA"},
    {DRM_MODE_CONNECTOR_DVII, "DVI-I"},          {DRM_MODE_CONNECTOR_DVID, "DVI-D"},
    {DRM_MODE_CONNECTOR_DVIA, "DVI-A"},          {DRM_MODE_CONNECTOR_Composite, "Composite"},
    {DRM_MODE_CONNECTOR_SVIDEO, "SVIDEO"},       {DRM_MODE_CONNECTOR_LVDS, "LVDS"},
    {DRM_MODE_CONNECTOR_Component, "Component"}, {DRM_MODE_CONNECTOR_9PinDIN, "DIN"},
    {DRM_MODE_CONNECTOR_DisplayPort, "DP"},      {DRM_MODE_CONNECTOR_HDMIA, "HDMI-A"},
    {DRM_MODE_CONNECTOR_HDMIB, "HDMI-B"},        {DRM_MODE_CONNECTOR_TV, "TV"},
    {DRM_MODE_CONNECTOR_eDP, "eDP"},             {DRM_MODE_CONNECTOR_VIRTUAL, "Virtual"},
    {DRM_MODE_CONNECTOR_DSI, "DSI"},             {DRM_MODE_CONNECTOR_DPI, "DPI"},
    {DRM_MODE_CONNECTOR_WRITEBACK, "Writeback"}, {DRM_MODE_CONNECTOR_SPI, "SPI"},
    {DRM_MODE_CONNECTOR_USB, "USB"},
};
constexpr unsigned int kConnectorTypes = sizeof(drm_connector_enum_list) / sizeof(drm_connector_enum_list[0]);
// Catches a row added or dropped by accident. It can't catch two swapped rows, which would give
// connectors the wrong names.
static_assert(kConnectorTypes == 21);

// One number allocator per connector type.
constinit ida drm_connector_type_ida[kConnectorTypes] = {};

// Release callback for the connector's reference count, run in the context of whoever drops the
// last reference. The ID is withdrawn before destroy so that a lookup can't reach a connector that
// is being torn down.
void drm_connector_free(kref* kref) {
  drm_connector* connector = container_of(kref, drm_connector, base.refcount);
  drm_mode_object_unregister(connector->dev, &connector->base);
  connector->funcs->destroy(connector);
}

// Drops a reference taken under the list lock: the last one queues the
// connector for the free work instead of freeing it here.
void drm_connector_put_safe(drm_connector* conn) {
  drm_mode_config* config = &conn->dev->mode_config;
  // The count is lowered directly rather than through kref_put, because the release callback would
  // run at once. A destroy that ends in drm_connector_cleanup takes connector_list_lock itself,
  // which the callers here already hold, and may sleep on a mutex.
  if (!refcount_dec_and_test(&conn->base.refcount.refcount)) return;
  llist_add(&conn->free_node, &config->connector_free_list);
  schedule_work(&config->connector_free_work);
}

// Applies the video option given on the kernel command line for this connector's name. Needs the
// name, dev and the property table to be set up already, since the orientation step attaches a
// property.
void drm_connector_get_cmdline_mode(drm_connector* connector) {
  char* option = nullptr;
  if (fb_get_options(connector->name, &option) || !option) return;
  drm_cmdline_mode* mode = &connector->cmdline_mode;
  if (!drm_mode_parse_cmdline(option, connector, mode)) return;
  // Zero means that no force was asked for, so connector->force then keeps its value.
  if (mode->force) {
    DRM_INFO("forcing %s connector %s\n", connector->name, drm_get_connector_force_name(mode->force));
    connector->force = mode->force;
  }
  if (mode->panel_orientation != DRM_MODE_PANEL_ORIENTATION_UNKNOWN) {
    DRM_INFO("cmdline forces connector %s panel_orientation to %d\n", connector->name, mode->panel_orientation);
    // The first known orientation wins in this setter, so one from the command line beats whatever
    // a driver reports after init.
    drm_connector_set_panel_orientation(connector, mode->panel_orientation);
  }
  // The 60 Hz is a fallback for this message alone; mode->refresh isn't changed when no rate was
  // given.
  DRM_DEBUG_KMS("cmdline mode for connector %s %s %dx%d@%dHz%s%s%s\n", connector->name, mode->name, mode->xres,
                mode->yres, mode->refresh_specified ? mode->refresh : 60, mode->rb ? " reduced blanking" : "",
                mode->margins ? " with margins" : "", mode->interlace ? " interlaced" : "");
}

// Shared body of both init functions. The standard properties must exist in mode_config before
// this runs, because they are attached at the end. A failing step releases what the earlier ones
// took and returns a negative errno, leaving the connector off the list; the connector's memory
// stays with the caller.
int drm_connector_init_common(drm_device* dev, drm_connector* connector, const drm_connector_funcs* funcs,
                              int connector_type) {
  drm_mode_config* config = &dev->mode_config;
  // The type indexes both the name table and the allocator array, so it is checked before anything
  // is acquired. With 21 types, 0 to 20 pass.
  if (connector_type < 0 || static_cast<unsigned int>(connector_type) >= kConnectorTypes) return -EINVAL;
  WARN_ON(drm_drv_uses_atomic_modeset(dev) && (!funcs->atomic_destroy_state || !funcs->atomic_duplicate_state));
  // Passing false reserves an ID but keeps the object out of lookups until
  // drm_mode_object_register publishes it at registration. From here on the last put ends in
  // drm_connector_free.
  int ret = __drm_mode_object_add(dev, &connector->base, DRM_MODE_OBJECT_CONNECTOR, false, drm_connector_free);
  if (ret) return ret;
  // The attach calls below, and the one reached from the command line step, store into this table,
  // so it must be linked first.
  connector->base.properties = &connector->properties;
  connector->dev = dev;
  connector->funcs = funcs;
  // Connector masks are 32 bits wide.
  ret = ida_alloc_max(&config->connector_ida, 31, GFP_KERNEL);
  if (ret < 0) {
    DRM_DEBUG_KMS("Failed to allocate %s connector index: %d\n", drm_connector_enum_list[connector_type].name, ret);
    drm_mode_object_unregister(dev, &connector->base);
    return ret;
  }
  // Indices run from 0 to 31, so a 33rd connector on one device fails above. A freed index can be
  // given out again.
  connector->index = static_cast<unsigned int>(ret);
  connector->connector_type = connector_type;
  // Numbers start at 1 and are kept per type across all devices, since the allocators are global.
  // The first two HDMI-A connectors become HDMI-A-1 and HDMI-A-2, while the first DP connector is
  // still DP-1.
  ret = ida_alloc_min(&drm_connector_type_ida[connector_type], 1, GFP_KERNEL);
  if (ret < 0) {
    ida_free(&config->connector_ida, connector->index);
    drm_mode_object_unregister(dev, &connector->base);
    return ret;
  }
  connector->connector_type_id = ret;
  connector->name = kasprintf(GFP_KERNEL, "%s-%d", drm_connector_enum_list[connector_type].name,
                              connector->connector_type_id);
  // The name is the last thing that can fail, so both numbers and the object ID have to be given
  // back here.
  if (!connector->name) {
    ida_free(&drm_connector_type_ida[connector_type], static_cast<unsigned int>(connector->connector_type_id));
    ida_free(&config->connector_ida, connector->index);
    drm_mode_object_unregister(dev, &connector->base);
    return -ENOMEM;
  }
  INIT_LIST_HEAD(&connector->probed_modes);
  INIT_LIST_HEAD(&connector->modes);
  mutex_init(&connector->mutex, "&connector->mutex");
  connector->edid_blob_ptr = nullptr;
  connector->tile_blob_ptr = nullptr;
  connector->epoch_counter = 0;
  connector->programmed_epoch = 0;
  connector->status = connector_status_unknown;
  // Must come before the command line step: the orientation setter acts only while the value is
  // unknown, and a later reset would wipe what the command line chose.
  connector->display_info.panel_orientation = DRM_MODE_PANEL_ORIENTATION_UNKNOWN;
  drm_connector_get_cmdline_mode(connector);
  u32 flags;
  // Linking comes after the lists, mutex and name are ready, because an iterator may pick the
  // connector up as soon as the lock is dropped.
  spin_lock_irqsave(&config->connector_list_lock, flags);
  list_add_tail(&connector->head, &config->connector_list);
  config->num_connector++;
  spin_unlock_irqrestore(&config->connector_list_lock, flags);
  // Virtual and writeback connectors get no EDID property here.
  if (connector_type != DRM_MODE_CONNECTOR_VIRTUAL && connector_type != DRM_MODE_CONNECTOR_WRITEBACK)
    drm_connector_attach_edid_property(connector);
  drm_object_attach_property(&connector->base, config->dpms_property, 0);
  drm_object_attach_property(&connector->base, config->link_status_property, 0);
  drm_object_attach_property(&connector->base, config->non_desktop_property, 0);
  drm_object_attach_property(&connector->base, config->tile_property, 0);
  // CRTC_ID is offered for atomic drivers, where routing is set through properties.
  if (drm_core_check_feature(dev, DRIVER_ATOMIC))
    drm_object_attach_property(&connector->base, config->prop_crtc_id, 0);
  return 0;
}

}  // namespace

// Returns null for a type beyond the table. The parameter is unsigned, so one comparison covers
// the whole range.
const char* drm_get_connector_type_name(unsigned int type) {
  return type < kConnectorTypes ? drm_connector_enum_list[type].name : nullptr;
}

// Has to run before the first connector is initialised, as the allocators are shared by every
// device.
void drm_connector_ida_init() {
  for (ida& i : drm_connector_type_ida) ida_init(&i);
}

void drm_connector_ida_destroy() {
  for (ida& i : drm_connector_type_ida) ida_destroy(&i);
}

// Finishes the puts that drm_connector_put_safe had to defer. It runs from a work queue with no
// lock held, so destroy may sleep and take connector_list_lock.
void drm_connector_free_work_fn(work_struct* work) {
  drm_mode_config* config = container_of(work, drm_mode_config, connector_free_work);
  drm_device* dev = container_of(config, drm_device, mode_config);
  u32 flags;
  spin_lock_irqsave(&config->connector_list_lock, flags);
  // The whole chain is detached in one step; a connector queued afterwards starts a new chain and
  // schedules the work again.
  llist_node* freed = llist_del_all(&config->connector_free_list);
  spin_unlock_irqrestore(&config->connector_list_lock, flags);
  while (freed) {
    // The link lies inside the connector, so it must be read before destroy releases that memory.
    llist_node* next = freed->next;
    drm_connector* connector = container_of(freed, drm_connector, free_node);
    drm_mode_object_unregister(dev, &connector->base);
    connector->funcs->destroy(connector);
    freed = next;
  }
}

int drm_connector_init(drm_device* dev, drm_connector* connector, const drm_connector_funcs* funcs,
                       int connector_type) {
  return drm_connector_init_common(dev, connector, funcs, connector_type);
}

int drm_connector_init_with_ddc(drm_device* dev, drm_connector* connector, const drm_connector_funcs* funcs,
                                int connector_type, i2c_adapter* ddc) {
  const int ret = drm_connector_init_common(dev, connector, funcs, connector_type);
  if (ret) return ret;
  // Stored after the common init has succeeded, so a failed call leaves ddc untouched.
  connector->ddc = ddc;
  return 0;
}

// Exposes one connector to user space. Before the device itself is registered this returns 0 and
// does nothing, and drm_connector_register_all picks the connector up later; a connector added at
// run time is registered by a direct call.
int drm_connector_register_if_dev_registered(drm_connector* connector) {
  if (!connector->dev->registered) return 0;
  int ret = 0;
  mutex_lock(&connector->mutex);
  // Registration happens once. A connector that is already registered, or was unregistered, is
  // left alone and reported as success.
  if (connector->registration_state != DRM_CONNECTOR_INITIALIZING) goto unlock;
  ret = drm_sysfs_connector_add(connector);
  if (ret) goto unlock;
  if (connector->funcs->late_register) {
    ret = connector->funcs->late_register(connector);
    if (ret) {
      // The state is still INITIALIZING here, so drm_connector_unregister would skip this
      // connector; the sysfs entry has to be removed on the spot.
      drm_sysfs_connector_remove(connector);
      goto unlock;
    }
  }
  // Publishing the ID comes after sysfs and the driver hook, so user space can't look up a half
  // registered connector. The hotplug event follows last, when a listener can already find it.
  drm_mode_object_register(connector->dev, &connector->base);
  connector->registration_state = DRM_CONNECTOR_REGISTERED;
  drm_sysfs_hotplug_event(connector->dev);
unlock:
  mutex_unlock(&connector->mutex);
  return ret;
}

// Undoes registration in reverse order, driver hook before sysfs. Any state other than REGISTERED
// makes it a no-op, so it may be called repeatedly.
void drm_connector_unregister(drm_connector* connector) {
  mutex_lock(&connector->mutex);
  if (connector->registration_state != DRM_CONNECTOR_REGISTERED) {
    mutex_unlock(&connector->mutex);
    return;
  }
  if (connector->funcs->early_unregister) connector->funcs->early_unregister(connector);
  drm_sysfs_connector_remove(connector);
  // Not set back to INITIALIZING, which means the connector can't be registered again.
  connector->registration_state = DRM_CONNECTOR_UNREGISTERED;
  mutex_unlock(&connector->mutex);
}

void drm_connector_unregister_all(drm_device* dev) {
  drm_connector_list_iter conn_iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &conn_iter);
  drm_for_each_connector_iter(connector, &conn_iter) drm_connector_unregister(connector);
  drm_connector_list_iter_end(&conn_iter);
}

// Expects dev->registered to be set, otherwise each call in the loop returns 0 without doing
// anything.
int drm_connector_register_all(drm_device* dev) {
  drm_connector_list_iter conn_iter;
  drm_connector* connector;
  int ret = 0;
  drm_connector_list_iter_begin(dev, &conn_iter);
  drm_for_each_connector_iter(connector, &conn_iter) {
    ret = drm_connector_register_if_dev_registered(connector);
    if (ret) break;
  }
  drm_connector_list_iter_end(&conn_iter);
  // Runs after the iterator has ended, which also dropped the reference held at the break.
  // Connectors that were not reached are skipped by their state.
  if (ret) drm_connector_unregister_all(dev);
  return ret;
}

// Releases everything init acquired; meant to be reached from the driver's destroy hook. May
// sleep, so it must not be called under a spinlock. The structure itself isn't freed here.
void drm_connector_cleanup(drm_connector* connector) {
  drm_device* dev = connector->dev;
  drm_mode_config* config = &dev->mode_config;
  if (connector->registration_state == DRM_CONNECTOR_REGISTERED) {
    WARN_ON(true);
    drm_connector_unregister(connector);
  }
  if (connector->tile_group) {
    drm_tile_group_put(dev, connector->tile_group);
    connector->tile_group = nullptr;
  }
  drm_display_mode *mode, *t;
  // The safe form of the loop is needed because each mode is freed while the list is being walked.
  list_for_each_entry_safe(mode, t, &connector->probed_modes, head) {
    list_del(&mode->head);
    drm_mode_destroy(dev, mode);
  }
  list_for_each_entry_safe(mode, t, &connector->modes, head) {
    list_del(&mode->head);
    drm_mode_destroy(dev, mode);
  }
  // Both numbers go back to their allocators, so a later connector may receive the same name and
  // index.
  ida_free(&drm_connector_type_ida[connector->connector_type], static_cast<unsigned int>(connector->connector_type_id));
  ida_free(&config->connector_ida, connector->index);
  kfree(connector->display_info.bus_formats);
  drm_mode_object_unregister(dev, &connector->base);
  kfree(connector->name);
  connector->name = nullptr;
  u32 flags;
  spin_lock_irqsave(&config->connector_list_lock, flags);
  // list_del needs the links intact, so this has to precede the memset below.
  list_del(&connector->head);
  config->num_connector--;
  spin_unlock_irqrestore(&config->connector_list_lock, flags);
  WARN_ON(connector->state && !connector->funcs->atomic_destroy_state);
  if (connector->state && connector->funcs->atomic_destroy_state)
    connector->funcs->atomic_destroy_state(connector, connector->state);
  mutex_destroy(&connector->mutex);
  // Wipes dev as well, which is why the line after it uses the local copy.
  memset(connector, 0, sizeof(*connector));
  if (dev->registered) drm_sysfs_hotplug_event(dev);
}

int drm_connector_attach_encoder(drm_connector* connector, drm_encoder* encoder) {
  // The legacy encoder must stay empty until the connector is routed.
  if (WARN_ON(connector->encoder)) return -EINVAL;
  // One bit per encoder index: encoders 0 and 2 give the mask 0b101. Attaching the same encoder
  // twice changes nothing.
  connector->possible_encoders |= drm_encoder_mask(encoder);
  return 0;
}

bool drm_connector_has_possible_encoder(drm_connector* connector, drm_encoder* encoder) {
  return (connector->possible_encoders & drm_encoder_mask(encoder)) != 0;
}

// A successful lookup takes a reference that the caller must drop with drm_connector_put. Returns
// null for an unknown ID or one that isn't a connector.
drm_connector* drm_connector_lookup(drm_device* dev, drm_file* file, u32 id) {
  drm_mode_object* mo = drm_mode_object_find(dev, file, id, DRM_MODE_OBJECT_CONNECTOR);
  return mo ? obj_to_connector(mo) : nullptr;
}

// Takes no lock and no reference; the walk starts at the list head because conn is null. Must be
// paired with drm_connector_list_iter_end, also after a break.
void drm_connector_list_iter_begin(drm_device* dev, drm_connector_list_iter* iter) {
  iter->dev = dev;
  iter->conn = nullptr;
}

// Moves to the next live connector and returns it with a reference held by the iterator, or null
// at the end. The lock is held per step, so the loop body may sleep. A caller that wants to keep
// the connector past the next step needs its own reference.
drm_connector* drm_connector_list_iter_next(drm_connector_list_iter* iter) {
  drm_connector* old_conn = iter->conn;
  drm_mode_config* config = &iter->dev->mode_config;
  u32 flags;
  spin_lock_irqsave(&config->connector_list_lock, flags);
  // The reference on the old connector keeps its list links valid between calls, so the walk can
  // resume from it.
  list_head* lhead = old_conn ? &old_conn->head : &config->connector_list;
  do {
    if (lhead->next == &config->connector_list) {
      iter->conn = nullptr;
      break;
    }
    lhead = lhead->next;
    iter->conn = list_entry(lhead, drm_connector, head);
    // Dead connectors are passed over.
  } while (!kref_get_unless_zero(&iter->conn->base.refcount));
  // Dropped only after the next entry has been found, since the old one is the starting point. The
  // lock is held, hence the deferring put.
  if (old_conn) drm_connector_put_safe(old_conn);
  spin_unlock_irqrestore(&config->connector_list_lock, flags);
  return iter->conn;
}

void drm_connector_list_iter_end(drm_connector_list_iter* iter) {
  drm_mode_config* config = &iter->dev->mode_config;
  iter->dev = nullptr;
  // Set when the loop was left early. After a full walk conn is null and no reference is left to
  // drop.
  if (iter->conn) {
    u32 flags;
    spin_lock_irqsave(&config->connector_list_lock, flags);
    drm_connector_put_safe(iter->conn);
    spin_unlock_irqrestore(&config->connector_list_lock, flags);
  }
}

namespace {

// Runs when the last reference to a tile group goes. It takes idr_mutex, so drm_tile_group_put
// must not be called with that mutex held.
void drm_tile_group_free(kref* kref) {
  drm_tile_group* tg = container_of(kref, drm_tile_group, refcount);
  drm_device* dev = tg->dev;
  mutex_lock(&dev->mode_config.idr_mutex);
  idr_remove(&dev->mode_config.tile_idr, static_cast<unsigned long>(tg->id));
  mutex_unlock(&dev->mode_config.idr_mutex);
  kfree(tg);
}

// Search key and result passed through idr_for_each.
struct tile_match {
  const u8* topology;
  drm_tile_group* found;
};

int tile_match_fn(int, void* p, void* data) {
  auto* m = static_cast<tile_match*>(data);
  auto* tg = static_cast<drm_tile_group*>(p);
  if (tg && !memcmp(tg->group_data, m->topology, sizeof(tg->group_data))) {
    // The count may already be zero while drm_tile_group_free waits for idr_mutex. Such a group is
    // reported as not found rather than revived.
    if (!kref_get_unless_zero(&tg->refcount)) tg = nullptr;
    m->found = tg;
    // A nonzero return stops idr_for_each.
    return 1;
  }
  return 0;
}

}  // namespace

void drm_tile_group_put(drm_device*, drm_tile_group* tg) { kref_put(&tg->refcount, drm_tile_group_free); }

// Finds the group for a 9-byte topology ID and returns it with a new reference, or null. The mutex
// keeps a matching group from being freed during the comparison.
drm_tile_group* drm_tile_group_get(drm_device* dev, const u8 topology[9]) {
  tile_match m{topology, nullptr};
  mutex_lock(&dev->mode_config.idr_mutex);
  idr_for_each(&dev->mode_config.tile_idr, tile_match_fn, &m);
  mutex_unlock(&dev->mode_config.idr_mutex);
  return m.found;
}

// Creates a group holding one reference for the caller, or returns null when memory or an ID can't
// be had. It doesn't look for an existing group with the same topology, so callers try
// drm_tile_group_get first.
drm_tile_group* drm_tile_group_create(drm_device* dev, const u8 topology[9]) {
  auto* tg = static_cast<drm_tile_group*>(kzalloc(sizeof(drm_tile_group), GFP_KERNEL));
  if (!tg) return nullptr;
  kref_init(&tg->refcount);
  memcpy(tg->group_data, topology, sizeof(tg->group_data));
  tg->dev = dev;
  mutex_lock(&dev->mode_config.idr_mutex);
  // IDs start at 1, and an end of 0 means no upper limit.
  const int ret = idr_alloc(&dev->mode_config.tile_idr, tg, 1, 0, GFP_KERNEL);
  if (ret >= 0) {
    tg->id = ret;
  } else {
    kfree(tg);
    tg = nullptr;
  }
  mutex_unlock(&dev->mode_config.idr_mutex);
  return tg;
}

// Legacy path for setting a connector property: DPMS goes to its own hook, anything else to
// set_property. Without a matching hook the result is -EINVAL.
int drm_connector_set_obj_prop(drm_mode_object* obj, drm_property* property, u64 value) {
  drm_connector* connector = obj_to_connector(obj);
  int ret = -EINVAL;
  if (property == connector->dev->mode_config.dpms_property) {
    // A driver that exposes "DPMS" without the slot refuses the change.
    ret = connector->funcs->dpms ? connector->funcs->dpms(connector, static_cast<int>(value)) : -EINVAL;
  } else if (connector->funcs->set_property) {
    ret = connector->funcs->set_property(connector, property, value);
  }
  // The stored value changes only once the driver has accepted it, so a refused change stays
  // invisible to readers.
  if (!ret) drm_object_property_set_value(&connector->base, property, value);
  return ret;
}

// Repackages the older connector request as a generic object request with the type fixed to
// connector, so both share one implementation.
int drm_connector_property_set_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* conn_set_prop = static_cast<drm_mode_connector_set_property*>(data);
  drm_mode_obj_set_property obj_set_prop{};
  obj_set_prop.value = conn_set_prop->value;
  obj_set_prop.prop_id = conn_set_prop->prop_id;
  obj_set_prop.obj_id = conn_set_prop->connector_id;
  obj_set_prop.obj_type = DRM_MODE_OBJECT_CONNECTOR;
  return drm_mode_obj_set_property_ioctl(dev, &obj_set_prop, file);
}

namespace {

// Decides whether a mode is listed for this file. It depends on the exposed marks the caller has
// set so far, so modes must be tested in list order. Of two modes equal but for 4:3 and 16:9, the
// first is listed and the second is dropped.
bool drm_mode_expose_to_userspace(const drm_display_mode* mode, const list_head* modes, const drm_file* file) {
  // Stereo modes only for files that asked for them.
  if (!file->stereo_allowed && (mode->flags & DRM_MODE_FLAG_3D_MASK)) return false;
  // Without aspect ratios, modes that differ only in aspect ratio show once.
  if (!file->aspect_ratio_allowed) {
    const drm_display_mode* mode_itr;
    list_for_each_entry(mode_itr, modes, head) {
      if (mode_itr->exposed &&
          drm_mode_match(mode_itr, mode,
                         DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_CLOCK | DRM_MODE_MATCH_FLAGS |
                             DRM_MODE_MATCH_3D_FLAGS))
        return false;
    }
  }
  return true;
}

}  // namespace

// Answers the connector query, normally called twice: first with zero counts to learn the sizes,
// then with buffers. Each array is copied only if the caller's room holds all of it, while the
// true count is reported either way. The lookup reference is dropped at out on every path after
// it.
int drm_mode_getconnector(drm_device* dev, void* data, drm_file* file) {
  auto* out_resp = static_cast<drm_mode_get_connector*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_connector* connector = drm_connector_lookup(dev, file, out_resp->connector_id);
  if (!connector) return -ENOENT;
  int ret = 0;
  const u32 encoders_count = static_cast<u32>(__builtin_popcount(connector->possible_encoders));
  if (out_resp->count_encoders >= encoders_count && encoders_count) {
    u32 copied = 0;
    const user_ptr<u32> encoder_ptr = u64_to_user_ptr<u32>(out_resp->encoders_ptr);
    drm_encoder* encoder;
    drm_for_each_encoder(encoder, dev) {
      if (!(connector->possible_encoders & drm_encoder_mask(encoder))) continue;
      if (copy_to_user(user_ptr<void>(encoder_ptr.offset(copied * sizeof(u32)).addr()), &encoder->base.id,
                       sizeof(u32))) {
        ret = -EFAULT;
        goto out;
      }
      copied++;
    }
  }
  out_resp->count_encoders = encoders_count;
  out_resp->connector_id = connector->base.id;
  out_resp->connector_type = static_cast<u32>(connector->connector_type);
  out_resp->connector_type_id = static_cast<u32>(connector->connector_type_id);

  mutex_lock(&dev->mode_config.mutex);
  // A mode count of zero asks for a fresh probe, which may be slow and changes connector state, so
  // just the current master gets it. Others read the modes from the last probe.
  if (out_resp->count_modes == 0) {
    if (drm_is_current_master(file))
      connector->funcs->fill_modes(connector, static_cast<u32>(dev->mode_config.max_width),
                                   static_cast<u32>(dev->mode_config.max_height));
    else
      DRM_DEBUG_KMS("User-space requested a forced probe on [CONNECTOR:%d:%s] but is not the DRM master, demoting "
                    "to read-only probe\n",
                    connector->base.id, connector->name);
  }
  out_resp->mm_width = connector->display_info.width_mm;
  out_resp->mm_height = connector->display_info.height_mm;
  out_resp->subpixel = connector->display_info.subpixel_order;
  out_resp->connection = static_cast<u32>(connector->status);
  {
    u32 mode_count = 0;
    drm_display_mode* mode;
    list_for_each_entry(mode, &connector->modes, head) {
      // The marks are scratch state under mode_config.mutex, set and cleared within one call; a
      // mark found here would be left over from an earlier one.
      WARN_ON(mode->exposed);
      if (drm_mode_expose_to_userspace(mode, &connector->modes, file)) {
        mode->exposed = true;
        mode_count++;
      }
    }
    // Only written whole: the caller's room must take every listed mode.
    const user_ptr<u8> mode_ptr = u64_to_user_ptr<u8>(out_resp->modes_ptr);
    u32 copied = 0;
    // With 8 listed modes and room for 5, nothing is copied and count_modes returns 8, so the
    // caller can retry with enough space.
    const bool write = out_resp->count_modes >= mode_count && mode_count;
    list_for_each_entry(mode, &connector->modes, head) {
      if (!mode->exposed) continue;
      // Cleared before the skip below, so the marks vanish even when nothing is written or a copy
      // has failed.
      mode->exposed = false;
      if (!write || ret) continue;
      drm_mode_modeinfo u_mode;
      drm_mode_to_uapi(&u_mode, mode);
      // A file that didn't ask for aspect ratios must not see flag bits it doesn't know.
      if (!file->aspect_ratio_allowed) u_mode.flags &= ~DRM_MODE_FLAG_PIC_AR_MASK;
      if (copy_to_user(user_ptr<void>(mode_ptr.offset(copied * sizeof(u_mode)).addr()), &u_mode, sizeof(u_mode)))
        ret = -EFAULT;  // the remaining marks are still cleared
      copied++;
    }
    if (!ret) out_resp->count_modes = mode_count;
  }
  mutex_unlock(&dev->mode_config.mutex);
  if (ret) goto out;

  (void)drm_modeset_lock(&dev->mode_config.connection_mutex, nullptr);
  // Connector states come with the atomic state: the legacy encoder answers.
  out_resp->encoder_id = connector->encoder ? connector->encoder->base.id : 0;
  // Runs after mode_config.mutex is released, under connection_mutex, which keeps routing and
  // property values steady while they are read.
  ret = drm_mode_object_get_properties(&connector->base, file->atomic, u64_to_user_ptr<u32>(out_resp->props_ptr),
                                       u64_to_user_ptr<u64>(out_resp->prop_values_ptr), &out_resp->count_props);
  drm_modeset_unlock(&dev->mode_config.connection_mutex);
out:
  drm_connector_put(connector);
  return ret;
}

}  // namespace orv
