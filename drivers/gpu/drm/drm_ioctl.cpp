// The request dispatcher, the core request table and the core handlers
// (version, unique name, client, statistics, capabilities, interface
// version).
#include "include/drm/drm_atomic_uapi.h"
#include "include/drm/drm_color_mgmt.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_lease.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_prime.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_vblank.h"
#include "include/drm/drm_syncobj.h"
#include "include/drm/drm_print.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// Accepts a command and does nothing, so table entries that point here still report success once
// the permission checks have passed.
int drm_ioctl_noop(drm_device*, void*, drm_file*) {
  DRM_DEBUG("\n");
  return 0;
}

// Refuses a command by number. Unlike an empty table slot, an entry with this handler still goes
// through the permission checks, so a caller may see -EACCES before it sees -EINVAL.
int drm_ioctl_invalid(drm_device*, void*, drm_file*) { return -EINVAL; }

// Indexed directly by command number: the row's position must equal the number inside its drm_ioc
// value, so a new command replaces a {} row and is never inserted between rows. An empty row has
// no handler and drm_ioctl_entry answers it with -EINVAL. The size in the first field decides how
// much zero-filled buffer a handler can count on, so it has to cover the record the handler casts
// its data to. The flags are enforced by drm_ioctl_kernel before the handler runs.
const drm_ioctl_desc drm_ioctls[DRM_CORE_IOCTL_COUNT] = {
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x00, 36), DRM_RENDER_ALLOW, drm_version, "DRM_IOCTL_VERSION"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x01, 8), 0, drm_getunique, "DRM_IOCTL_GET_UNIQUE"},
    {drm_ioc(DRM_IOC_OUT, 0x02, 4), 0, drm_getmagic, "DRM_IOCTL_GET_MAGIC"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x03, 16), DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOWR(0x03, struct drm_irq_busid)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x04, 24), 0, drm_ioctl_invalid, "DRM_IOWR(0x04, struct drm_map)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x05, 24), 0, drm_getclient, "DRM_IOCTL_GET_CLIENT"},
    {drm_ioc(DRM_IOC_OUT, 0x06, 124), 0, drm_getstats, "DRM_IOCTL_GET_STATS"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x07, 16), DRM_MASTER, drm_setversion, "DRM_IOCTL_SET_VERSION"},
    {drm_ioc(DRM_IOC_IN, 0x08, 8), 0, drm_modeset_ctl_ioctl, "DRM_IOCTL_MODESET_CTL"},
    {drm_ioc(DRM_IOC_IN, 0x09, 8), DRM_RENDER_ALLOW, drm_gem_close_ioctl, "DRM_IOCTL_GEM_CLOSE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0A, 8), DRM_AUTH, drm_gem_flink_ioctl, "DRM_IOCTL_GEM_FLINK"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0B, 16), DRM_AUTH, drm_gem_open_ioctl, "DRM_IOCTL_GEM_OPEN"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x0C, 16), DRM_RENDER_ALLOW, drm_getcap, "DRM_IOCTL_GET_CAP"},
    {drm_ioc(DRM_IOC_IN, 0x0D, 16), 0, drm_setclientcap, "DRM_IOCTL_SET_CLIENT_CAP"},
    {},  // 0x0E
    {},  // 0x0F
    {drm_ioc(DRM_IOC_IN, 0x10, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOCTL_SET_UNIQUE"},
    {drm_ioc(DRM_IOC_IN, 0x11, 4), DRM_MASTER, drm_authmagic, "DRM_IOCTL_AUTH_MAGIC"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x12, 4), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_noop, "DRM_IOCTL_BLOCK"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x13, 4), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_noop, "DRM_IOCTL_UNBLOCK"},
    {drm_ioc(DRM_IOC_IN, 0x14, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x14, struct drm_control)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x15, 24), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOWR(0x15, struct drm_map)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x16, 24), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOWR(0x16, struct drm_buf_desc)"},
    {drm_ioc(DRM_IOC_IN, 0x17, 24), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x17, struct drm_buf_desc)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x18, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOWR(0x18, struct drm_buf_info)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x19, 12), DRM_AUTH, drm_ioctl_invalid, "DRM_IOWR(0x19, struct drm_buf_map)"},
    {drm_ioc(DRM_IOC_IN, 0x1A, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOW(0x1a, struct drm_buf_free)"},
    {drm_ioc(DRM_IOC_IN, 0x1B, 24), DRM_AUTH, drm_ioctl_invalid, "DRM_IOW(0x1b, struct drm_map)"},
    {drm_ioc(DRM_IOC_IN, 0x1C, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x1c, struct drm_ctx_priv_map)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x1D, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOWR(0x1d, struct drm_ctx_priv_map)"},
    {drm_ioc(0, 0x1E, 0), 0, drm_setmaster_ioctl, "DRM_IOCTL_SET_MASTER"},
    {drm_ioc(0, 0x1F, 0), 0, drm_dropmaster_ioctl, "DRM_IOCTL_DROP_MASTER"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x20, 8), DRM_AUTH | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOWR(0x20, struct drm_ctx)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x21, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOWR(0x21, struct drm_ctx)"},
    {drm_ioc(DRM_IOC_IN, 0x22, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x22, struct drm_ctx)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x23, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOWR(0x23, struct drm_ctx)"},
    {drm_ioc(DRM_IOC_IN, 0x24, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x24, struct drm_ctx)"},
    {drm_ioc(DRM_IOC_IN, 0x25, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x25, struct drm_ctx)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x26, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOWR(0x26, struct drm_ctx_res)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x27, 4), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_noop, "DRM_IOCTL_ADD_DRAW"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x28, 4), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_noop, "DRM_IOCTL_RM_DRAW"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x29, 40), DRM_AUTH, drm_ioctl_invalid, "DRM_IOWR(0x29, struct drm_dma)"},
    {drm_ioc(DRM_IOC_IN, 0x2A, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOW(0x2a, struct drm_lock)"},
    {drm_ioc(DRM_IOC_IN, 0x2B, 8), DRM_AUTH, drm_ioctl_invalid, "DRM_IOW(0x2b, struct drm_lock)"},
    {drm_ioc(DRM_IOC_IN, 0x2C, 8), DRM_AUTH, drm_ioctl_noop, "DRM_IOCTL_FINISH"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x2D, 12), DRM_RENDER_ALLOW, drm_prime_handle_to_fd_ioctl, "DRM_IOCTL_PRIME_HANDLE_TO_FD"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x2E, 12), DRM_RENDER_ALLOW, drm_prime_fd_to_handle_ioctl, "DRM_IOCTL_PRIME_FD_TO_HANDLE"},
    {},  // 0x2F
    {},  // 0x30
    {},  // 0x31
    {},  // 0x32
    {},  // 0x33
    {},  // 0x34
    {},  // 0x35
    {},  // 0x36
    {},  // 0x37
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x38, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOWR(0x38, struct drm_scatter_gather)"},
    {drm_ioc(DRM_IOC_IN, 0x39, 8), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_invalid, "DRM_IOW(0x39, struct drm_scatter_gather)"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x3A, 16), DRM_UNLOCKED, drm_wait_vblank_ioctl, "DRM_IOCTL_WAIT_VBLANK"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x3B, 24), 0, drm_crtc_get_sequence_ioctl, "DRM_IOCTL_CRTC_GET_SEQUENCE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0x3C, 24), 0, drm_crtc_queue_sequence_ioctl, "DRM_IOCTL_CRTC_QUEUE_SEQUENCE"},
    {},  // 0x3D
    {},  // 0x3E
    {drm_ioc(DRM_IOC_IN, 0x3F, 24), DRM_AUTH | DRM_MASTER | DRM_ROOT_ONLY, drm_ioctl_noop, "DRM_IOCTL_UPDATE_DRAW"},
    {},  // 0x40
    {},  // 0x41
    {},  // 0x42
    {},  // 0x43
    {},  // 0x44
    {},  // 0x45
    {},  // 0x46
    {},  // 0x47
    {},  // 0x48
    {},  // 0x49
    {},  // 0x4A
    {},  // 0x4B
    {},  // 0x4C
    {},  // 0x4D
    {},  // 0x4E
    {},  // 0x4F
    {},  // 0x50
    {},  // 0x51
    {},  // 0x52
    {},  // 0x53
    {},  // 0x54
    {},  // 0x55
    {},  // 0x56
    {},  // 0x57
    {},  // 0x58
    {},  // 0x59
    {},  // 0x5A
    {},  // 0x5B
    {},  // 0x5C
    {},  // 0x5D
    {},  // 0x5E
    {},  // 0x5F
    {},  // 0x60
    {},  // 0x61
    {},  // 0x62
    {},  // 0x63
    {},  // 0x64
    {},  // 0x65
    {},  // 0x66
    {},  // 0x67
    {},  // 0x68
    {},  // 0x69
    {},  // 0x6A
    {},  // 0x6B
    {},  // 0x6C
    {},  // 0x6D
    {},  // 0x6E
    {},  // 0x6F
    {},  // 0x70
    {},  // 0x71
    {},  // 0x72
    {},  // 0x73
    {},  // 0x74
    {},  // 0x75
    {},  // 0x76
    {},  // 0x77
    {},  // 0x78
    {},  // 0x79
    {},  // 0x7A
    {},  // 0x7B
    {},  // 0x7C
    {},  // 0x7D
    {},  // 0x7E
    {},  // 0x7F
    {},  // 0x80
    {},  // 0x81
    {},  // 0x82
    {},  // 0x83
    {},  // 0x84
    {},  // 0x85
    {},  // 0x86
    {},  // 0x87
    {},  // 0x88
    {},  // 0x89
    {},  // 0x8A
    {},  // 0x8B
    {},  // 0x8C
    {},  // 0x8D
    {},  // 0x8E
    {},  // 0x8F
    {},  // 0x90
    {},  // 0x91
    {},  // 0x92
    {},  // 0x93
    {},  // 0x94
    {},  // 0x95
    {},  // 0x96
    {},  // 0x97
    {},  // 0x98
    {},  // 0x99
    {},  // 0x9A
    {},  // 0x9B
    {},  // 0x9C
    {},  // 0x9D
    {},  // 0x9E
    {},  // 0x9F
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA0, 64), 0, drm_mode_getresources, "DRM_IOCTL_MODE_GETRESOURCES"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA1, 104), 0, drm_mode_getcrtc, "DRM_IOCTL_MODE_GETCRTC"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA2, 104), DRM_MASTER, drm_mode_setcrtc, "DRM_IOCTL_MODE_SETCRTC"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA3, 28), DRM_MASTER, drm_mode_cursor_ioctl, "DRM_IOCTL_MODE_CURSOR"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA4, 32), 0, drm_mode_gamma_get_ioctl, "DRM_IOCTL_MODE_GETGAMMA"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA5, 32), DRM_MASTER, drm_mode_gamma_set_ioctl, "DRM_IOCTL_MODE_SETGAMMA"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA6, 20), 0, drm_mode_getencoder, "DRM_IOCTL_MODE_GETENCODER"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA7, 80), 0, drm_mode_getconnector, "DRM_IOCTL_MODE_GETCONNECTOR"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA8, 72), DRM_MASTER, drm_ioctl_noop, "DRM_IOCTL_MODE_ATTACHMODE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA9, 72), DRM_MASTER, drm_ioctl_noop, "DRM_IOCTL_MODE_DETACHMODE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xAA, 64), 0, drm_mode_getproperty_ioctl, "DRM_IOCTL_MODE_GETPROPERTY"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xAB, 16), DRM_MASTER, drm_connector_property_set_ioctl, "DRM_IOCTL_MODE_SETPROPERTY"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xAC, 16), 0, drm_mode_getblob_ioctl, "DRM_IOCTL_MODE_GETPROPBLOB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xAD, 28), 0, drm_mode_getfb, "DRM_IOCTL_MODE_GETFB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xAE, 28), 0, drm_mode_addfb_ioctl, "DRM_IOCTL_MODE_ADDFB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xAF, 4), 0, drm_mode_rmfb_ioctl, "DRM_IOCTL_MODE_RMFB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB0, 24), DRM_MASTER, drm_mode_page_flip_ioctl, "DRM_IOCTL_MODE_PAGE_FLIP"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB1, 24), DRM_MASTER, drm_mode_dirtyfb_ioctl, "DRM_IOCTL_MODE_DIRTYFB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB2, 32), 0, drm_mode_create_dumb_ioctl, "DRM_IOCTL_MODE_CREATE_DUMB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB3, 16), 0, drm_mode_mmap_dumb_ioctl, "DRM_IOCTL_MODE_MAP_DUMB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB4, 4), 0, drm_mode_destroy_dumb_ioctl, "DRM_IOCTL_MODE_DESTROY_DUMB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB5, 16), 0, drm_mode_getplane_res, "DRM_IOCTL_MODE_GETPLANERESOURCES"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB6, 32), 0, drm_mode_getplane, "DRM_IOCTL_MODE_GETPLANE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB7, 48), DRM_MASTER, drm_mode_setplane, "DRM_IOCTL_MODE_SETPLANE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB8, 104), 0, drm_mode_addfb2_ioctl, "DRM_IOCTL_MODE_ADDFB2"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xB9, 32), 0, drm_mode_obj_get_properties_ioctl, "DRM_IOCTL_MODE_OBJ_GETPROPERTIES"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBA, 24), DRM_MASTER, drm_mode_obj_set_property_ioctl, "DRM_IOCTL_MODE_OBJ_SETPROPERTY"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBB, 36), DRM_MASTER, drm_mode_cursor2_ioctl, "DRM_IOCTL_MODE_CURSOR2"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBC, 56), DRM_MASTER, drm_mode_atomic_ioctl, "DRM_IOCTL_MODE_ATOMIC"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBD, 16), 0, drm_mode_createblob_ioctl, "DRM_IOCTL_MODE_CREATEPROPBLOB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBE, 4), 0, drm_mode_destroyblob_ioctl, "DRM_IOCTL_MODE_DESTROYPROPBLOB"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xBF, 8), DRM_RENDER_ALLOW, drm_syncobj_create_ioctl, "DRM_IOCTL_SYNCOBJ_CREATE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC0, 8), DRM_RENDER_ALLOW, drm_syncobj_destroy_ioctl, "DRM_IOCTL_SYNCOBJ_DESTROY"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC1, 16), DRM_RENDER_ALLOW, drm_syncobj_handle_to_fd_ioctl, "DRM_IOCTL_SYNCOBJ_HANDLE_TO_FD"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC2, 16), DRM_RENDER_ALLOW, drm_syncobj_fd_to_handle_ioctl, "DRM_IOCTL_SYNCOBJ_FD_TO_HANDLE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC3, 32), DRM_RENDER_ALLOW, drm_syncobj_wait_ioctl, "DRM_IOCTL_SYNCOBJ_WAIT"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC4, 16), DRM_RENDER_ALLOW, drm_syncobj_reset_ioctl, "DRM_IOCTL_SYNCOBJ_RESET"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC5, 16), DRM_RENDER_ALLOW, drm_syncobj_signal_ioctl, "DRM_IOCTL_SYNCOBJ_SIGNAL"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC6, 24), DRM_MASTER, drm_mode_create_lease_ioctl, "DRM_IOCTL_MODE_CREATE_LEASE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC7, 16), DRM_MASTER, drm_mode_list_lessees_ioctl, "DRM_IOCTL_MODE_LIST_LESSEES"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC8, 16), DRM_MASTER, drm_mode_get_lease_ioctl, "DRM_IOCTL_MODE_GET_LEASE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xC9, 4), DRM_MASTER, drm_mode_revoke_lease_ioctl, "DRM_IOCTL_MODE_REVOKE_LEASE"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xCA, 40), DRM_RENDER_ALLOW, drm_syncobj_timeline_wait_ioctl, "DRM_IOCTL_SYNCOBJ_TIMELINE_WAIT"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xCB, 24), DRM_RENDER_ALLOW, drm_syncobj_query_ioctl, "DRM_IOCTL_SYNCOBJ_QUERY"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xCC, 32), DRM_RENDER_ALLOW, drm_syncobj_transfer_ioctl, "DRM_IOCTL_SYNCOBJ_TRANSFER"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xCD, 24), DRM_RENDER_ALLOW, drm_syncobj_timeline_signal_ioctl, "DRM_IOCTL_SYNCOBJ_TIMELINE_SIGNAL"},
    {drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xCE, 104), 0, drm_mode_getfb2_ioctl, "DRM_IOCTL_MODE_GETFB2"},
};

namespace {

// Copies one descriptor string to the program's buffer: its length is
// answered in full, at most the program's length is copied.
int drm_copy_field(u32* length, u32 buf, const char* value) {
  // A missing string counts as empty and not as an error, so drm_version carries on with its
  // remaining strings.
  if (!value) {
    WARN_ONCE(true, "BUG: the value to copy was not set!");
    *length = 0;
    return 0;
  }
  // With a 7-character value and a program length of 4, four bytes are copied and 7 is answered. A
  // program can therefore pass length 0 to learn the size and call again with enough room. No
  // terminating zero is copied, and a zero buffer address skips the copy but still answers the
  // length.
  const size_t len = strlen(value);
  const u32 n = len < *length ? static_cast<u32>(len) : *length;
  *length = static_cast<u32>(len);
  if (n && buf && copy_to_user(user_ptr<void>(static_cast<uintptr_t>(buf)), value, n)) return -EFAULT;
  return 0;
}

}  // namespace

// The record is 36 bytes: three 32-bit version numbers, then three pairs of a 32-bit length and a
// 32-bit buffer address. The strings are copied in the order name, date, desc, and the first
// failing copy stops the rest.
int drm_version(drm_device* dev, void* data, drm_file*) {
  auto* v = static_cast<drm_version_rec*>(data);
  v->version_major = dev->driver->major;
  v->version_minor = dev->driver->minor;
  v->version_patchlevel = dev->driver->patchlevel;
  int err = drm_copy_field(&v->name_len, v->name, dev->driver->name);
  if (!err) err = drm_copy_field(&v->date_len, v->date, dev->driver->date);
  if (!err) err = drm_copy_field(&v->desc_len, v->desc, dev->driver->desc);
  return err;
}

int drm_getunique(drm_device* dev, void* data, drm_file* file) {
  auto* u = static_cast<drm_unique_rec*>(data);
  int ret = 0;
  // drm_setversion frees and replaces master->unique under this same mutex, so the pointer and its
  // length must be read and the copy finished before it is released.
  mutex_lock(&dev->master_mutex);
  drm_master* master = file->master;
  const u32 len = master ? static_cast<u32>(master->unique_len) : 0;
  // The name is copied whole or not at all. With a 12-byte name and room for 10, nothing is
  // copied, the call still succeeds and the program reads back 12. A file without a master gets
  // length 0.
  if (u->unique_len >= len && len &&
      copy_to_user(user_ptr<void>(static_cast<uintptr_t>(u->unique)), master->unique, len))
    ret = -EFAULT;
  // After a failed copy the program's own length stays in the record.
  if (!ret) u->unique_len = len;
  mutex_unlock(&dev->master_mutex);
  return ret;
}

int drm_getclient(drm_device*, void* data, drm_file* file) {
  auto* c = static_cast<drm_client_rec*>(data);
  // Only one client is ever listed, the caller itself, so a program that counts idx upwards stops
  // at 1 with -EINVAL.
  if (c->idx != 0) return -EINVAL;
  c->auth = file->authenticated;
  c->pid = task_pid_nr(current_task());
  c->uid = 65534;
  c->magic = 0;
  c->iocs = 0;
  return 0;
}

int drm_getstats(drm_device*, void* data, drm_file*) {
  memset(data, 0, sizeof(drm_stats_rec));
  return 0;
}

// Negotiates two versions in one call: the interface version (di) and the driver version (dd). A
// major of -1 means that half is not requested and is skipped. The mutex covers the whole
// exchange, because it changes both dev->if_version and the master's unique name.
int drm_setversion(drm_device* dev, void* data, drm_file* file) {
  auto* sv = static_cast<drm_set_version_rec*>(data);
  int ret = 0;
  mutex_lock(&dev->master_mutex);
  if (sv->drm_di_major != -1) {
    if (sv->drm_di_major != 1 || sv->drm_di_minor < 0 || sv->drm_di_minor > 4) {
      ret = -EINVAL;
      goto done;
    }
    // Major 1 minor 4 becomes 0x10004, so plain integer comparison orders the versions. The device
    // keeps the highest version requested so far; a later request for a lower one does not take it
    // back.
    const int if_version = 0x10000 + sv->drm_di_minor;
    if (if_version > dev->if_version) dev->if_version = if_version;
    // From minor 1 on, the request also rebuilds the master's unique name. The old string is freed
    // and both fields are cleared first, so the pointer never refers to freed memory while the new
    // name is being made.
    if (sv->drm_di_minor >= 1 && file->master) {
      drm_master* master = file->master;
      kfree(master->unique);
      master->unique = nullptr;
      master->unique_len = 0;
      if (dev->dev && dev->dev->bus == &pci_bus_type) {
        ret = drm_pci_set_busid(dev, master);
        if (ret) goto done;
      } else if (!WARN_ON(!dev->unique)) {
        // The master owns its own copy, since the kfree above releases it on the next request. The
        // length is set only if the copy was made, which keeps it at 0 whenever the pointer is
        // null.
        master->unique = kstrdup(dev->unique, GFP_KERNEL);
        if (master->unique) master->unique_len = static_cast<int>(strlen(dev->unique));
      }
    }
  }
  // The driver's major must match exactly, while the minor may be anything from 0 up to the
  // driver's own. A refusal here does not undo the interface half, which has already taken effect.
  if (sv->drm_dd_major != -1) {
    if (sv->drm_dd_major != dev->driver->major || sv->drm_dd_minor < 0 || sv->drm_dd_minor > dev->driver->minor)
      ret = -EINVAL;
  }
done:
  // Success and failure both end here, and the request is overwritten with the supported versions.
  // drm_ioctl_entry copies the record back even when the handler fails, so a refused program can
  // still read what it should ask for. The requested values must not be needed after this point.
  sv->drm_di_major = 1;
  sv->drm_di_minor = 4;
  sv->drm_dd_major = dev->driver->major;
  sv->drm_dd_minor = dev->driver->minor;
  mutex_unlock(&dev->master_mutex);
  return ret;
}

// Answers in two stages. The first switch holds the capabilities that any driver can be asked
// about; the second is reached only with DRIVER_MODESET. An unknown number therefore gives
// -EOPNOTSUPP on a driver without modesetting and -EINVAL on one with it. A new capability belongs
// in the first switch if it must work without modesetting.
int drm_getcap(drm_device* dev, void* data, drm_file*) {
  auto* req = static_cast<drm_get_cap_rec*>(data);
  req->value = 0;
  switch (req->capability) {
    case 5:
      // The two directions are separate bits: a driver with only prime_fd_to_handle answers 1, one
      // with only prime_handle_to_fd answers 2, and one with both answers 3.
      if (dev->driver->prime_fd_to_handle) req->value |= 1;
      if (dev->driver->prime_handle_to_fd) req->value |= 2;
      return 0;
    case 6:
      req->value = 1;
      return 0;
    case 0x13:
      req->value = drm_core_check_feature(dev, DRIVER_SYNCOBJ);
      return 0;
    case 0x14:
      req->value = drm_core_check_feature(dev, DRIVER_SYNCOBJ_TIMELINE);
      return 0;
  }
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  const drm_mode_config& mc = dev->mode_config;
  switch (req->capability) {
    case 1:
      req->value = dev->driver->dumb_create ? 1 : 0;
      break;
    case 2:
    case 0x12:
      req->value = 1;
      break;
    case 3:
      req->value = mc.preferred_depth;
      break;
    case 4:
      req->value = mc.prefer_shadow;
      break;
    case 7:
      req->value = mc.async_page_flip;
      break;
    case 8:
      // A driver that left the size at 0 is reported as 64, here and for the height below.
      req->value = mc.cursor_width ? mc.cursor_width : 64;
      break;
    case 9:
      req->value = mc.cursor_height ? mc.cursor_height : 64;
      break;
    case 0x10:
      req->value = mc.allow_fb_modifiers;
      break;
    case 0x11: {
      // A flip to a target vblank works only when every CRTC can do it.
      req->value = 1;
      // One CRTC without the hook is enough to turn the answer to 0; a device with no CRTCs keeps
      // the 1.
      drm_crtc* crtc;
      drm_for_each_crtc(crtc, dev) {
        if (!crtc->funcs->page_flip_target) req->value = 0;
      }
      break;
    }
    default:
      return -EINVAL;
  }
  return 0;
}

// Records per open file what the program says it can handle. The settings live in the drm_file, so
// other openers of the device are not affected. The request has the same layout as the one for
// drm_getcap, but here value is an input.
int drm_setclientcap(drm_device* dev, void* data, drm_file* file) {
  auto* req = static_cast<drm_get_cap_rec*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  // Values that need more than 32 bits are refused before the capability is even looked at, so
  // they give -EINVAL also where the driver lacks the feature.
  if (req->value >> 32) return -EINVAL;
  switch (req->capability) {
    case 1:
      if (req->value > 1) return -EINVAL;
      file->stereo_allowed = req->value;
      return 0;
    case 2:
      if (req->value > 1) return -EINVAL;
      file->universal_planes = req->value;
      return 0;
    case 3:
      if (!drm_core_check_feature(dev, DRIVER_ATOMIC)) return -EOPNOTSUPP;
      // The test looks only at the first letter of the calling task's name. Such a task is refused
      // for value 1 but can still enable atomic with value 2, so the two values must stay distinct
      // here although they set the same flags below.
      if (current_task()->comm[0] == 'X' && req->value == 1) {
        printk(KERN_INFO "broken atomic modeset userspace detected, disabling atomic\n");
        return -EOPNOTSUPP;
      }
      if (req->value > 2) return -EINVAL;
      // Atomic brings the other two flags with it in both directions. Value 0 also clears
      // universal_planes and aspect_ratio_allowed when they had been switched on separately
      // through capabilities 2 and 4.
      file->atomic = req->value != 0;
      file->universal_planes = req->value != 0;
      file->aspect_ratio_allowed = req->value != 0;
      return 0;
    case 4:
      if (req->value > 1) return -EINVAL;
      file->aspect_ratio_allowed = req->value;
      return 0;
    case 5:
      // Order matters to the program: capability 3 has to be enabled first, or this is refused
      // with -EINVAL whatever the value.
      if (!file->atomic || req->value > 1) return -EINVAL;
      file->writeback_connectors = req->value;
      return 0;
    default:
      return -EINVAL;
  }
}

// Checks the table flags against the calling file and then runs the handler on a record already in
// kernel memory. The checks come before any lock or handler call, so a refused request changes
// nothing.
long drm_ioctl_kernel(drm_file* file, drm_ioctl_t func, void* kdata, u32 flags) {
  drm_device* dev = file->minor->dev;
  // drm_ioctl_entry tests this as well, but the device may go away while the record is being
  // copied in, and this function can also be called directly.
  if (drm_dev_is_unplugged(dev)) return -ENODEV;
  if ((flags & DRM_ROOT_ONLY) && !drm_file_is_privileged(file)) return -EACCES;
  // Render clients are exempt from authentication, but the RENDER_ALLOW test below then decides
  // for them. DRM_IOCTL_GEM_FLINK, for instance, has DRM_AUTH alone: a render client passes this
  // line and is turned away two lines later.
  if ((flags & DRM_AUTH) && !drm_is_render_client(file) && !file->authenticated) return -EACCES;
  if ((flags & DRM_MASTER) && !drm_is_current_master(file)) return -EACCES;
  if (!(flags & DRM_RENDER_ALLOW) && drm_is_render_client(file)) return -EACCES;
  // Handlers of legacy drivers run one at a time under the global mutex unless their entry has
  // DRM_UNLOCKED, which in the core table only DRM_IOCTL_WAIT_VBLANK does. For other drivers
  // nothing is held, so handlers must lock what they share, as drm_setversion does with
  // master_mutex.
  if (drm_core_check_feature(dev, DRIVER_LEGACY) && !(flags & DRM_UNLOCKED)) {
    mutex_lock(&drm_global_mutex);
    long r = func(dev, kdata, file);
    mutex_unlock(&drm_global_mutex);
    return r;
  }
  return func(dev, kdata, file);
}

// The way in for a request: it finds the descriptor by command number, copies the program's record
// into a kernel buffer, runs the handler through drm_ioctl_kernel and copies the record back. The
// handler and permissions come from the descriptor, never from cmd; cmd contributes only its
// number, its size and its direction bits.
long drm_ioctl_entry(drm_file* file, u32 cmd, user_ptr<void> arg) {
  drm_device* dev = file->minor->dev;
  if (drm_dev_is_unplugged(dev)) return -ENODEV;
  if (drm_ioc_type(cmd) != DRM_IOCTL_BASE) return -ENOTTY;

  const unsigned int nr = drm_ioc_nr(cmd);
  const drm_ioctl_desc* ioctl;
  if (nr >= DRM_COMMAND_BASE && nr < DRM_COMMAND_END) {
    // Driver commands are numbered from DRM_COMMAND_BASE, so the first one is entry 0 of the
    // driver's table. Numbers outside the driver range, below or above it, are looked up in the
    // core table.
    const unsigned int index = nr - DRM_COMMAND_BASE;
    if (index >= static_cast<unsigned int>(dev->driver->num_ioctls)) goto err_invalid;
    ioctl = &dev->driver->ioctls[index];
  } else {
    if (nr >= DRM_CORE_IOCTL_COUNT) goto err_invalid;
    ioctl = &drm_ioctls[nr];
  }
  {
    // These variables sit in a block of their own because C++ does not allow the gotos above to
    // jump over initialised variables into their scope.
    const u32 drv_size = drm_ioc_size(ioctl->cmd);
    u32 in_size = drm_ioc_size(cmd), out_size = in_size;
    // Data moves in a direction only if both the descriptor and the program's command name it.
    // DRM_IOCTL_MODESET_CTL is input only, so a program that adds the output bit still gets
    // nothing written back.
    if (!(ioctl->cmd & cmd & DRM_IOC_IN)) in_size = 0;
    if (!(ioctl->cmd & cmd & DRM_IOC_OUT)) out_size = 0;
    // Program and kernel may disagree on the record size, and the buffer takes the larger. If the
    // descriptor says 32 and the program passes 24 both ways, the buffer is 32, bytes 24 to 31 are
    // zeroed and 24 are copied back. With 40 from the program the buffer is 40, and the handler's
    // record fills just the first 32.
    u32 ksize = drv_size;
    if (in_size > ksize) ksize = in_size;
    if (out_size > ksize) ksize = out_size;

    DRM_DEBUG("comm=\"%s\" pid=%d, dev=0x%lx, auth=%d, %s\n", current_task()->comm,
              static_cast<int>(task_pid_nr(current_task())), drm_minor_devnum(file->minor), file->authenticated,
              ioctl->name);
    // Empty table slots end here, before a buffer is allocated, so there is nothing to free.
    if (!ioctl->func) {
      DRM_DEBUG("no function\n");
      return -EINVAL;
    }
    // Core records are at most 124 bytes, so they stay on the stack unless the program passes a
    // larger size. The alignment lets handlers cast the buffer to records with 64-bit fields.
    alignas(8) unsigned char stack_kdata[128];
    unsigned char* kdata = stack_kdata;
    if (ksize > sizeof(stack_kdata)) {
      kdata = static_cast<unsigned char*>(kmalloc(ksize, GFP_KERNEL));
      if (!kdata) return -ENOMEM;
    }
    long retcode = 0;
    // The record comes from the program: read it through the checked copy.
    if (copy_from_user(kdata, arg, in_size) != 0) retcode = -EFAULT;
    if (!retcode) {
      // Clears everything the program did not supply. Handlers then see missing fields as 0, and
      // stale stack or heap bytes cannot travel back with the output. For an output-only command
      // in_size is 0 and the whole buffer is cleared.
      memset(kdata + in_size, 0, ksize - in_size);
      retcode = drm_ioctl_kernel(file, ioctl->func, kdata, ioctl->flags);
      // Done even when the handler failed, which drm_setversion relies on to report the supported
      // versions. A fault in this copy replaces the handler's own result.
      if (copy_to_user(arg, kdata, out_size) != 0) retcode = -EFAULT;
    }
    // Paths after the allocation all come through here, so any new early exit must set retcode
    // instead of returning.
    if (kdata != stack_kdata) kfree(kdata);
    if (retcode)
      DRM_DEBUG("comm=\"%s\", pid=%d, ret=%ld\n", current_task()->comm,
                static_cast<int>(task_pid_nr(current_task())), retcode);
    return retcode;
  }

err_invalid:
  DRM_DEBUG("invalid ioctl: comm=\"%s\", pid=%d, dev=0x%lx, auth=%d, cmd=0x%02x, nr=0x%02x\n",
            current_task()->comm, static_cast<int>(task_pid_nr(current_task())), drm_minor_devnum(file->minor),
            file->authenticated, cmd, nr);
  return -EINVAL;
}

// Looks up the permission flags of a core command. Driver commands answer false, since their flags
// are in a driver's table and no device is passed in. On false, flags is left untouched; true does
// not mean that the slot has a handler.
bool drm_ioctl_flags(unsigned int nr, unsigned int* flags) {
  if (nr >= DRM_COMMAND_BASE && nr < DRM_COMMAND_END) return false;
  if (nr >= DRM_CORE_IOCTL_COUNT) return false;
  *flags = drm_ioctls[nr].flags;
  return true;
}

}  // namespace orv
