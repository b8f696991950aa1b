// The in-kernel client's mode sets: probing (which connectors to light, the
// mode each gets, where the tiles of a tiled display sit and which CRTC
// drives each connector) and committing them, in one atomic transaction or
// through the legacy set-config path.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "drivers/gpu/drm/drm_client_pick.h"

namespace orv {

namespace {

// Where a connector's picture begins in the client's framebuffer. It stays at zero unless the
// connector shows a tile away from the origin.
struct client_offset {
  s32 x, y;
};

// What two modes must share to count as the same for cloning. Aspect ratio is not among the flags,
// so modes differing just in that still match.
constexpr unsigned kModeMatch =
    DRM_MODE_MATCH_TIMINGS | DRM_MODE_MATCH_CLOCK | DRM_MODE_MATCH_FLAGS | DRM_MODE_MATCH_3D_FLAGS;

// Connector slots in each mode set. A lone CRTC may drive up to 8 cloned connectors, while with
// several CRTCs each drives one. drm_client_modeset_probe checks the same limits before it fills a
// slot.
unsigned int client_connector_room(drm_device* dev) { return dev->mode_config.num_crtc == 1 ? 8 : 1; }

// Empties the mode sets for reuse: modes are destroyed and connector references put, while the
// CRTC pointers and the connector arrays stay. Both callers hold modeset_mutex.
void client_modesets_release(drm_client_dev* client) {
  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) {
    drm_mode_destroy(client->dev, modeset->mode);
    modeset->mode = nullptr;
    modeset->fb = nullptr;
    for (size_t i = 0; i < modeset->num_connectors; i++) {
      drm_connector_put(modeset->connectors[i]);
      modeset->connectors[i] = nullptr;
    }
    modeset->num_connectors = 0;
  }
}

// Returns null when the CRTC belongs to none of the client's mode sets.
drm_mode_set* client_find_modeset(drm_client_dev* client, drm_crtc* crtc) {
  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) if (modeset->crtc == crtc) return modeset;
  return nullptr;
}

drm_display_mode* client_first_mode(drm_connector* connector) {
  if (list_empty(&connector->modes)) return nullptr;
  return list_first_entry(&connector->modes, drm_display_mode, head);
}

// The first preferred mode that fits the limits. If a display prefers 3840x2160 and the limit is
// 1920x1080, the result is null even when smaller modes are listed, and the callers then try the
// first mode.
drm_display_mode* client_preferred_mode(drm_connector* connector, int width, int height) {
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    if (mode->h_display > width || mode->v_display > height) continue;
    if (mode->type & DRM_MODE_TYPE_PREFERRED) return mode;
  }
  return nullptr;
}

// Finds the mode asked for on the command line, or makes one. Null means that none was asked for
// or that creation failed.
drm_display_mode* client_cmdline_mode(drm_connector* connector) {
  drm_cmdline_mode* cmd = &connector->cmdline_mode;
  if (!cmd->specified) return nullptr;
  drm_display_mode* mode;
  // Reduced blanking or margins call for timings of their own, so the probed modes are not
  // searched for them.
  if (!cmd->rb && !cmd->margins) {
    // Up to two rounds: the first passes over interlaced modes, the second accepts them. For
    // 1920x1080 with 1080i listed before 1080p, round one returns 1080p; with 1080i alone, round
    // two returns it. An interlaced request needs one round.
    bool progressive_first = !cmd->interlace;
    for (;;) {
      list_for_each_entry(mode, &connector->modes, head) {
        // A match by name wins at once, whatever the mode's size or refresh rate.
        if (cmd->name[0] && strcmp(mode->name, cmd->name) == 0) return mode;
        if (mode->h_display != cmd->xres || mode->v_display != cmd->yres) continue;
        if (cmd->refresh_specified && drm_mode_vrefresh(mode) != cmd->refresh) continue;
        const bool interlaced = mode->flags & DRM_MODE_FLAG_INTERLACE;
        if (cmd->interlace ? !interlaced : (progressive_first && interlaced)) continue;
        return mode;
      }
      if (!progressive_first) break;
      progressive_first = false;
    }
  }
  mode = drm_mode_create_from_cmdline(connector->dev, cmd);
  // Linking the new mode into the connector's list gives it the same owner as the probed modes, so
  // callers do not free it.
  if (mode) list_add(&mode->head, &connector->modes);
  return mode;
}

drm_display_mode* client_non_tiled_mode(drm_connector* connector) {
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    // Differing from the tile size in one dimension is enough to count as non-tiled.
    if (mode->h_display != connector->tile_h_size || mode->v_display != connector->tile_v_size) return mode;
  }
  return nullptr;
}

drm_display_mode* client_tiled_mode(drm_connector* connector) {
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    // Both dimensions must equal the tile's, unlike in the non-tiled search.
    if (mode->h_display == connector->tile_h_size && mode->v_display == connector->tile_v_size) return mode;
  }
  return nullptr;
}

// Counts connected tiles, which callers compare with the grid size to see whether the whole tiled
// display is there.
int client_tiled_connected(drm_connector** connectors, unsigned int count) {
  int n = 0;
  for (unsigned int i = 0; i < count; i++)
    if (connectors[i]->has_tile && connectors[i]->status == connector_status_connected) n++;
  return n;
}

// A connector reaches a CRTC through an encoder that it can use and that can be fed by that CRTC;
// one such encoder is enough.
bool client_crtc_reachable(drm_connector* connector, drm_crtc* crtc) {
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, connector->dev) {
    if (!(connector->possible_encoders & drm_encoder_mask(encoder))) continue;
    if (encoder->possible_crtcs & drm_crtc_mask(crtc)) return true;
  }
  return false;
}

// The preferred target: every enabled connector gets its command-line,
// preferred or first mode; the tiles of a tiled display are placed pass by
// pass, each offset summing the modes of the tiles left of and above it.
void client_target_preferred(drm_connector** connectors, unsigned int count, drm_display_mode** modes,
                             client_offset* offsets, bool* enabled, int width, int height) {
  const int num_tiled = client_tiled_connected(connectors, count);
  // Connector indexes are below 32, so at most 32 connectors take part.
  const u64 mask = count >= 64 ? ~u64{0} : (u64{1} << count) - 1;
  // Bit i is set once connector i has been dealt with, whether it got a mode or was disabled. The
  // passes end when all bits are set.
  u64 configured = 0;
  // Tile locations are at most 255, so pass 256 is the last that can match.
  for (int pass = 0; (configured & mask) != mask && pass <= 257; pass++) {
    for (unsigned int i = 0; i < count && i < 64; i++) {
      drm_connector* connector = connectors[i];
      const u64 bit = u64{1} << i;
      if (configured & bit) continue;
      // Pass 0 strikes out the disabled connectors, so that later passes neither pick modes for
      // them nor wait for them.
      if (pass == 0) {
        if (!enabled[i]) configured |= bit;
        continue;
      }
      const int h_loc = connector->has_tile ? connector->tile_h_loc : 0;
      const int v_loc = connector->has_tile ? connector->tile_v_loc : 0;
      // Pass 1 takes the connectors at the origin: untiled ones and the tile at 0,0. Their offset
      // stays zero.
      if (pass == 1) {
        if (h_loc != 0 || v_loc != 0) continue;
      } else {
        // Later passes move outwards, so the tile at the origin already has its mode. For two
        // 1920-wide tiles side by side, pass 1 settles tile 0 and pass 2 places tile 1 at x =
        // 1920, y = 0.
        if (h_loc != pass - 1 && v_loc != pass - 1) continue;
        s32 x = 0, y = 0;
        for (unsigned int j = 0; j < count; j++) {
          drm_connector* c = connectors[j];
          if (!c->has_tile) continue;
          if (!modes[j]) {
            DRM_DEBUG_KMS("no modes for connector tiled %d %d\n", j, c->base.id);
            continue;
          }
          if (c->tile_h_loc < h_loc) x += modes[j]->h_display;
          if (c->tile_v_loc < v_loc) y += modes[j]->v_display;
        }
        offsets[i] = {x, y};
        DRM_DEBUG_KMS("returned %d %d for %d %d\n", x, y, h_loc, v_loc);
      }
      DRM_DEBUG_KMS("looking for cmdline mode on connector %d\n", connector->base.id);
      // The order of preference is command line, then preferred within the limits, then first in
      // the list.
      modes[i] = client_cmdline_mode(connector);
      if (!modes[i]) {
        DRM_DEBUG_KMS("looking for preferred mode on connector %d %d\n", connector->base.id,
                      connector->tile_group ? connector->tile_group->id : 0);
        modes[i] = client_preferred_mode(connector, width, height);
      }
      if (!modes[i]) modes[i] = client_first_mode(connector);
      if (connector->has_tile) {
        // For tiled connectors this replaces the choice made above, even a command-line one. With
        // one of two tiles connected, 1 < 2 selects a non-tiled mode, so the one panel does not
        // show half a picture. The result may be null, and the connector then gets no CRTC.
        if (num_tiled < connector->num_h_tile * connector->num_v_tile ||
            (h_loc == 0 && v_loc == 0 && !client_tiled_mode(connector))) {
          DRM_DEBUG_KMS("Falling back to non tiled mode on Connector %d\n", connector->base.id);
          modes[i] = client_non_tiled_mode(connector);
        } else {
          modes[i] = client_tiled_mode(connector);
        }
      }
      DRM_DEBUG_KMS("found mode %s\n", modes[i] ? modes[i]->name : "none");
      configured |= bit;
    }
  }
}

// The cloned target of a single-CRTC device lighting several connectors:
// one mode that every enabled connector shows.
bool client_target_cloned(drm_device* dev, drm_connector** connectors, unsigned int count,
                          drm_display_mode** modes, bool* enabled) {
  // Sharing a CRTC makes sense when there is just one, and needs at least two enabled connectors.
  // On false, modes may hold partial results, which the preferred target overwrites for the
  // enabled connectors.
  if (dev->mode_config.num_crtc > 1) return false;
  unsigned int num_enabled = 0;
  for (unsigned int i = 0; i < count; i++)
    if (enabled[i]) num_enabled++;
  if (num_enabled <= 1) return false;

  bool can_clone = true;
  for (unsigned int i = 0; i < count && can_clone; i++) {
    if (!enabled[i]) continue;
    // First try: each enabled connector must have a command-line mode, and all of these must match
    // one another.
    modes[i] = client_cmdline_mode(connectors[i]);
    if (!modes[i]) {
      can_clone = false;
      break;
    }
    for (unsigned int j = 0; j < i; j++) {
      if (!enabled[j]) continue;
      if (!drm_mode_match(modes[j], modes[i], kModeMatch)) can_clone = false;
    }
  }
  if (can_clone) {
    DRM_DEBUG_KMS("can clone using command line\n");
    return true;
  }

  // Second try: the standard 1024x768 at 60 Hz without reduced blanking, which each enabled
  // connector must list itself.
  drm_display_mode* dmt = drm_mode_find_dmt(dev, 1024, 768, 60, false);
  can_clone = dmt != nullptr;
  for (unsigned int i = 0; i < count && dmt; i++) {
    if (!enabled[i]) continue;
    modes[i] = nullptr;
    drm_display_mode* mode;
    list_for_each_entry(mode, &connectors[i]->modes, head) {
      // Stores the connector's own mode and not dmt, which is destroyed below. With several
      // matches the last one stays.
      if (drm_mode_match(mode, dmt, kModeMatch)) modes[i] = mode;
    }
    if (!modes[i]) can_clone = false;
  }
  // The lookup returned a mode of its own, so it is released here, whatever the outcome.
  drm_mode_destroy(dev, dmt);
  if (can_clone) {
    DRM_DEBUG_KMS("can clone using 1024x768\n");
    return true;
  }
  DRM_INFO("kms: can't enable cloning when we probably wanted to.\n");
  return false;
}

// What the hardware already shows, kept when every lit connector has its
// own CRTC (atomic drivers only).
bool client_firmware_config(drm_client_dev* client, drm_connector** connectors, unsigned int count,
                            drm_crtc** crtcs, drm_display_mode** modes, client_offset*, bool* enabled, int width,
                            int height) {
  drm_device* dev = client->dev;
  // The current routing is read from atomic state, which legacy drivers do not keep.
  if (!drm_drv_uses_atomic_modeset(dev)) return false;
  // The bit sets and the saved array below hold 32 connectors.
  if (count > 32) count = 32;
  bool save_enabled[32];
  // The loop clears entries of enabled as it drops connectors; the copy lets a rejected attempt
  // leave the caller's array unchanged.
  memcpy(save_enabled, enabled, count * sizeof(bool));
  drm_modeset_acquire_ctx ctx;
  // Connector and CRTC states may be read just under their modeset locks. On contention all locks
  // are dropped and the whole set is tried again.
  drm_modeset_acquire_init(&ctx, 0);
  while (drm_modeset_lock_all_ctx(dev, &ctx) != 0) drm_modeset_backoff(&ctx);

  const int num_tiled = client_tiled_connected(connectors, count);
  // A count of 32 is handled apart, because shifting a 32-bit value by 32 is undefined.
  const u32 mask = count == 32 ? ~0u : (1u << count) - 1;
  u32 configured = 0, seen;
  unsigned int num_enabled = 0, num_detected = 0;
  bool first = true, ok = true;
  do {
    // A round that settles no further connector ends the loop, even when some bits are still
    // missing.
    seen = configured;
    for (unsigned int i = 0; i < count; i++) {
      drm_connector* connector = connectors[i];
      const u32 bit = 1u << i;
      if (configured & bit) continue;
      // The first round looks at tiled connectors alone, so that tiles claim their CRTCs before
      // other connectors do.
      if (first && !connector->has_tile) continue;
      if (connector->status == connector_status_connected) num_detected++;
      if (!enabled[i]) {
        DRM_DEBUG_KMS("connector %s not enabled, skipping\n", connector->name);
        configured |= bit;
        continue;
      }
      if (connector->force == DRM_FORCE_OFF) {
        DRM_DEBUG_KMS("connector %s is disabled by user, skipping\n", connector->name);
        enabled[i] = false;
        continue;
      }
      drm_connector_state* cs = connector->state;
      // The hardware does not drive this connector now. For one forced on, that makes the whole
      // current setup unusable; any other is just left dark.
      if (!cs || !cs->best_encoder || WARN_ON(!cs->crtc)) {
        if (connector->force > DRM_FORCE_OFF) {
          ok = false;
          goto bail;
        }
        DRM_DEBUG_KMS("connector %s has no encoder or crtc, skipping\n", connector->name);
        enabled[i] = false;
        configured |= bit;
        continue;
      }
      drm_crtc* crtc = cs->crtc;
      // Two connectors on one CRTC are a cloned setup, which this function does not keep. The scan
      // relies on crtcs being all null on entry.
      for (unsigned int j = 0; j < count; j++) {
        if (crtcs[j] == crtc) {
          DRM_DEBUG_KMS("fallback: cloned configuration\n");
          ok = false;
          goto bail;
        }
      }
      DRM_DEBUG_KMS("looking for cmdline mode on connector %s\n", connector->name);
      modes[i] = client_cmdline_mode(connector);
      if (!modes[i]) {
        DRM_DEBUG_KMS("looking for preferred mode on connector %s %d\n", connector->name, connector->has_tile);
        modes[i] = client_preferred_mode(connector, width, height);
      }
      if (!modes[i] && !list_empty(&connector->modes)) {
        DRM_DEBUG_KMS("using first mode listed on connector %s\n", connector->name);
        modes[i] = client_first_mode(connector);
      }
      // Last resort: the mode that the CRTC is running, for a connector whose list is empty.
      if (!modes[i]) {
        DRM_DEBUG_KMS("looking for current mode on connector %s\n", connector->name);
        modes[i] = crtc->state ? &crtc->state->mode : &crtc->mode;
      }
      // An incomplete tiled display replaces the choice above with a non-tiled mode, as in the
      // preferred target.
      if (connector->has_tile && num_tiled < connector->num_h_tile * connector->num_v_tile) {
        DRM_DEBUG_KMS("Falling back to non tiled mode on Connector %d\n", connector->base.id);
        modes[i] = client_non_tiled_mode(connector);
      }
      crtcs[i] = crtc;
      DRM_DEBUG_KMS("connector %s on [CRTC:%d:%s]: %dx%d%s\n", connector->name, crtc->base.id, crtc->name,
                    modes[i] ? modes[i]->h_display : 0, modes[i] ? modes[i]->v_display : 0,
                    modes[i] && (modes[i]->flags & DRM_MODE_FLAG_INTERLACE) ? "i" : "");
      num_enabled++;
      configured |= bit;
    }
    first = false;
  } while ((configured & mask) != mask && configured != seen);

  // Rejects a setup that leaves a detected display dark while CRTCs are to spare. With 2 detected,
  // 1 enabled and 3 CRTCs it is refused; with a single CRTC, 1 < 1 is false and it is kept.
  if (num_enabled != num_detected && static_cast<int>(num_enabled) < dev->mode_config.num_crtc) {
    DRM_DEBUG_KMS("fallback: Not all outputs enabled\n");
    DRM_DEBUG_KMS("Enabled: %i, detected: %i\n", num_enabled, num_detected);
    ok = false;
  }
  // A setup in which no connector has a mode is no better than none, so it is refused as well.
  if (ok) {
    ok = false;
    for (unsigned int i = 0; i < count; i++)
      if (modes[i]) ok = true;
  }
bail:
  if (!ok) {
    DRM_DEBUG_KMS("Not using firmware configuration\n");
    // Just enabled is restored. The modes and crtcs written so far remain, and the caller clears
    // them after a false result.
    memcpy(enabled, save_enabled, count * sizeof(bool));
  }
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ok;
}

// Connector n's own score: one, and one more each for being connected, for
// a command-line mode and for a preferred mode within width x height.
int pick_own_score(drm_connector* connector, int width, int height) {
  // The result lies between 1 and 4: a connected display with a fitting preferred mode and no
  // command-line mode scores 3. Being at least 1, it makes lighting a connector beat leaving it
  // dark when the others score the same.
  int score = 1;
  if (connector->status == connector_status_connected) score++;
  if (connector->cmdline_mode.specified) score++;
  if (client_preferred_mode(connector, width, height)) score++;
  return score;
}

// The best CRTC assignment of connectors n and after, given the choices of
// the connectors before n in best_crtcs; returns its score and leaves the
// assignment in best_crtcs.
int pick_crtcs_exhaustive(drm_client_dev* client, drm_connector** connectors, unsigned int count,
                      drm_crtc** best_crtcs, drm_display_mode** modes, unsigned int n, int width, int height) {
  if (n == count) return 0;
  drm_device* dev = client->dev;
  drm_connector* connector = connectors[n];
  best_crtcs[n] = nullptr;
  // The baseline leaves connector n without a CRTC and solves the rest. Later choices must beat it
  // strictly, so on a tie the earlier one stays; pick_memo has to follow the same rule.
  int best_score = pick_crtcs_exhaustive(client, connectors, count, best_crtcs, modes, n + 1, width, height);
  if (!modes[n]) return best_score;
  // A scratch assignment for trials, because best_crtcs holds the best found so far. If the
  // allocation fails, the baseline is still a valid answer.
  auto** crtcs = static_cast<drm_crtc**>(kcalloc(count, sizeof(drm_crtc*), GFP_KERNEL));
  if (!crtcs) return best_score;

  const int my_score = pick_own_score(connector, width, height);

  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) {
    drm_crtc* crtc = modeset->crtc;
    if (!client_crtc_reachable(connector, crtc)) continue;
    unsigned int o;
    for (o = 0; o < n; o++)
      if (best_crtcs[o] == crtc) break;
    // The CRTC is already taken by connector o. With several CRTCs it is refused; a lone CRTC may
    // be shared if both connectors show equal modes.
    if (o < n) {
      if (dev->mode_config.num_crtc > 1) continue;
      if (!drm_mode_equal(modes[o], modes[n])) continue;
    }
    // The earlier choices are copied in because the deeper search checks them for conflicts; it
    // fills the entries after n.
    memcpy(crtcs, best_crtcs, n * sizeof(drm_crtc*));
    crtcs[n] = crtc;
    const int score = my_score + pick_crtcs_exhaustive(client, connectors, count, crtcs, modes, n + 1, width, height);
    if (score > best_score) {
      best_score = score;
      memcpy(best_crtcs, crtcs, count * sizeof(drm_crtc*));
    }
  }
  kfree(crtcs);
  return best_score;
}


// The same search with each sub-result kept.  The best assignment of
// connectors n and after depends on the earlier choices only through the
// CRTCs they use: on a device with several CRTCs a used one is refused, so
// the set of used CRTC indexes says all; on a single-CRTC device the CRTC is
// shared when the modes are equal to the mode of its first user, so the
// index of that first user says all.  Keyed by (n, that state), every
// sub-search runs once: connectors x states x CRTCs steps in place of the
// exhaustive search's connectors^CRTCs, and the same answer, ties included,
// because each step tries its choices in the same order with the same rule.
struct pick_entry {
  // Together with level this is the key of the entry; the same state at another level is another
  // sub-search.
  u32 state;
  u16 level;   // n + 1; 0 marks a free slot
  u16 choice;  // 1 + the chosen mode set's position; 0: connector n stays without a CRTC
  // The best total for connector n and those after it, without the scores of the connectors
  // before.
  int score;
};

// The context shared by the whole recursion. It owns the table, which drm_client_pick_crtcs frees,
// and borrows the arrays from the caller.
struct pick_search {
  drm_client_dev* client;
  drm_connector** connectors;
  unsigned int count;
  drm_display_mode** modes;
  int width, height;
  bool shared;  // a single-CRTC device: state is the first user's index + 1
  pick_entry* table;
  u32 capacity, used;  // capacity a power of two, kept at most three quarters full
  bool failed;         // the table could not grow
  // Dense form, for a few CRTCs on a device with several: the state is a
  // mask of compact bits (CRTC index -> bit), and the table has one entry
  // per (n, state), found by its index instead of by hashing.  It holds no
  // more entries than the hashed table reaches once every subset of CRTCs is
  // used, and stays small enough to come from the small-object heap.
  u32 states;        // 2^CRTCs in the dense form, else 0
  u8 bit_of[32];     // compact bit of each CRTC index
};

// The state bit of a CRTC on a device with several.
u32 pick_crtc_bit(const pick_search* s, const drm_crtc* crtc) {
  // The dense form renumbers the CRTCs so that the state can serve as an array index; the hashed
  // form can use the plain index mask.
  return s->states ? 1u << s->bit_of[drm_crtc_index(crtc)] : drm_crtc_mask(crtc);
}


u32 pick_hash(u32 level, u32 state, u32 capacity) {
  u32 h = level * 0x9E3779B1u ^ (state + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  // Masking replaces a modulo, which works because the capacity is a power of two.
  return h & (capacity - 1);
}

pick_entry* pick_slot(pick_entry* table, u32 capacity, u32 level, u32 state) {
  // Linear probing from the hashed slot, wrapping from the last entry to the first. It returns the
  // matching entry or the first free one. The table must keep a free slot, or a search for an
  // absent key would not end.
  for (u32 i = pick_hash(level, state, capacity);; i = (i + 1) & (capacity - 1)) {
    pick_entry* e = &table[i];
    if (!e->level || (e->level == level && e->state == state)) return e;
  }
}

bool pick_grow(pick_search* s) {
  // Starts at 64 entries and doubles from there.
  const u32 capacity = s->capacity ? s->capacity * 2 : 64;
  auto* table = static_cast<pick_entry*>(kcalloc(capacity, sizeof(pick_entry), GFP_KERNEL));
  // The old table is left in place on failure, for the caller to free.
  if (!table) return false;
  // Entries are inserted afresh, since a slot depends on the capacity.
  for (u32 i = 0; i < s->capacity; ++i)
    if (s->table[i].level) *pick_slot(table, capacity, s->table[i].level, s->table[i].state) = s->table[i];
  kfree(s->table);
  s->table = table;
  s->capacity = capacity;
  return true;
}

// The kept result of (n, state), or nullptr.
const pick_entry* pick_find(const pick_search* s, u32 level, u32 state) {
  if (s->states) {
    // Levels start at 1 and each has a row of states entries. With two CRTCs, so 4 states, level 3
    // and state 1 lie at index 2 * 4 + 1 = 9.
    const pick_entry* e = &s->table[(level - 1) * s->states + state];
    return e->level ? e : nullptr;
  }
  // The hashed table does not exist until the first result is stored, and probing it before that
  // would read through null.
  if (!s->capacity) return nullptr;
  const pick_entry* e = pick_slot(s->table, s->capacity, level, state);
  return e->level ? e : nullptr;
}

// State after connector n takes crtc.
u32 pick_next_state(const pick_search* s, u32 state, unsigned int n, const drm_crtc* crtc) {
  if (!crtc) return state;
  // The first user is stored as its index plus one, so that 0 can mean unused. If connector 2
  // takes the CRTC first the state becomes 3, and later sharers leave it at 3.
  if (s->shared) return state ? state : n + 1;
  return state | pick_crtc_bit(s, crtc);
}

// Returns the best score for connectors n and after, and stores the choice that led to it. The
// CRTCs are not written here; drm_client_pick_crtcs reads them back from the stored choices.
int pick_memo(pick_search* s, unsigned int n, u32 state) {
  if (n == s->count) return 0;
  if (const pick_entry* e = pick_find(s, n + 1, state)) return e->score;
  drm_connector* connector = s->connectors[n];
  // As in the exhaustive search, leaving connector n dark comes first and sets the score to beat.
  int best_score = pick_memo(s, n + 1, state);
  u16 choice = 0;
  // After a failed table growth the scores mean nothing. Each level returns at once, and the
  // caller starts over with the exhaustive search.
  if (s->failed) return 0;
  if (s->modes[n]) {
    const int my_score = pick_own_score(connector, s->width, s->height);
    drm_mode_set* modeset;
    u16 position = 0;
    drm_client_for_each_modeset(modeset, s->client) {
      drm_crtc* crtc = modeset->crtc;
      // Counted before any candidate is skipped, so that the number names the same mode set when
      // the choices are read back.
      position++;
      if (!client_crtc_reachable(connector, crtc)) continue;
      // On a shared device a nonzero state means that the CRTC is taken, and state - 1 is its
      // first user, whose mode must equal this one. Otherwise the CRTC's own bit tells whether it
      // is in use.
      if (s->shared ? state != 0 : (state & pick_crtc_bit(s, crtc)) != 0) {
        if (!s->shared) continue;
        if (!drm_mode_equal(s->modes[state - 1], s->modes[n])) continue;
      }
      const int score = my_score + pick_memo(s, n + 1, pick_next_state(s, state, n, crtc));
      if (s->failed) return 0;
      if (score > best_score) {
        best_score = score;
        choice = position;
      }
    }
  }
  // Stored once all sub-searches are done. No slot pointer is held across the recursion, because a
  // deeper call may replace the table.
  const pick_entry kept = {state, static_cast<u16>(n + 1), choice, best_score};
  if (s->states) {
    s->table[n * s->states + state] = kept;
    return best_score;
  }
  // Grows before the table would pass three quarters: at capacity 64 with 48 stored, 49 * 4 = 196
  // exceeds 192. A capacity of zero also passes the test, which makes the first allocation.
  if ((s->used + 1) * 4 > s->capacity * 3 && !pick_grow(s)) {
    s->failed = true;
    return 0;
  }
  *pick_slot(s->table, s->capacity, n + 1, state) = kept;
  s->used++;
  return best_score;
}

}  // namespace

// Opens the plain search to other files. The caller supplies count entries in crtcs, with the
// first n already chosen.
int drm_client_pick_crtcs_exhaustive(drm_client_dev* client, drm_connector** connectors, unsigned int count,
                                     drm_crtc** crtcs, drm_display_mode** modes, unsigned int n, int width,
                                     int height) {
  return pick_crtcs_exhaustive(client, connectors, count, crtcs, modes, n, width, height);
}

int drm_client_pick_crtcs(drm_client_dev* client, drm_connector** connectors, unsigned int count,
                          drm_crtc** crtcs, drm_display_mode** modes, int width, int height) {
  // The values follow the field order of pick_search, so a field added there must be added here at
  // the same place.
  pick_search s = {client, connectors, count, modes, width, height, client->dev->mode_config.num_crtc <= 1,
                   nullptr, 0, 0, false, 0, {}};
  // The state must tell every CRTC apart: one on a shared device, indexes
  // below 32 otherwise.
  unsigned int crtcs_seen = 0;
  // Tells whether state, level and choice can hold this device's values; if not, the exhaustive
  // search is used from the start.
  bool keyable = true;
  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) {
    crtcs_seen++;
    if (drm_crtc_index(modeset->crtc) >= 32) keyable = false;
  }
  // Level and choice are 16-bit fields that store an index plus one, which sets the two upper
  // bounds.
  if ((s.shared && crtcs_seen > 1) || count >= 0xFFFF || crtcs_seen >= 0xFFFF) keyable = false;
  // The dense form while its table stays within one small-object block.
  if (keyable && !s.shared && crtcs_seen <= 8 &&
      u64{count} * (u64{1} << crtcs_seen) * sizeof(pick_entry) <= KMALLOC_MAX_CLASS) {
    // Bits are given out in mode set order: CRTC indexes 0 and 5 become bits 0 and 1, so 4 states
    // suffice where the plain mask would need 64.
    u8 bit = 0;
    drm_client_for_each_modeset(modeset, client) s.bit_of[drm_crtc_index(modeset->crtc)] = bit++;
    s.states = 1u << crtcs_seen;
    // An empty connector list still asks for one entry, so that the allocation is not of size
    // zero.
    s.table = static_cast<pick_entry*>(kcalloc(count ? count * s.states : 1, sizeof(pick_entry), GFP_KERNEL));
    if (!s.table) s.states = 0;  // the hashed form, which grows as it needs
  }
  int score = 0;
  if (keyable) score = pick_memo(&s, 0, 0);
  // Nothing has been written to crtcs yet, so the exhaustive search starts afresh. The partly
  // filled table is dropped first.
  if (!keyable || s.failed) {
    kfree(s.table);
    return pick_crtcs_exhaustive(client, connectors, count, crtcs, modes, 0, width, height);
  }
  // Replays the best path: from the empty state, each stored choice gives connector n its CRTC and
  // leads to the state under which connector n + 1 was stored.
  u32 state = 0;
  for (unsigned int n = 0; n < count; ++n) {
    const pick_entry* e = pick_find(&s, n + 1, state);
    drm_crtc* crtc = nullptr;
    u16 position = 0;
    drm_client_for_each_modeset(modeset, client) {
      // Positions count from 1, so a choice of 0 matches no mode set and leaves crtc null.
      if (e && ++position == e->choice) crtc = modeset->crtc;
    }
    crtcs[n] = crtc;
    state = pick_next_state(&s, state, n, crtc);
  }
  kfree(s.table);
  return score;
}

// Puts each plane of the device into the atomic state, unrotated, and turns off all but the
// primary ones, so that no overlay or cursor stays over the client's picture. Errors go back to
// the caller, which retries on -EDEADLK.
int drm_client_modeset_reset_planes(drm_device* dev, drm_atomic_state* state) {
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
    if (IS_ERR(plane_state)) return static_cast<int>(PTR_ERR(plane_state));
    plane_state->rotation = DRM_MODE_ROTATE_0;
    if (plane->type != DRM_PLANE_TYPE_PRIMARY) {
      const int ret = drm_atomic_disable_plane_state(plane, plane_state);
      if (ret) return ret;
    }
  }
  return 0;
}

namespace {

// Builds one atomic state from all mode sets and either tests it or commits it. With active false
// the CRTCs keep their configuration but are switched off.
int client_commit_atomic(drm_client_dev* client, bool active, bool check) {
  drm_device* dev = client->dev;
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  int ret = 0;
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) {
    ret = -ENOMEM;
    goto out_ctx;
  }
  state->acquire_ctx = &ctx;
// Each try rebuilds the state from nothing, since a deadlock clears it.
retry:
  {
    // Comes before the loop because it resets all rotations; the loop then sets the wanted one on
    // primary planes that this call has already added to the state.
    ret = drm_client_modeset_reset_planes(dev, state);
    if (ret) goto out_state;
    drm_mode_set* modeset;
    drm_client_for_each_modeset(modeset, client) {
      unsigned int rotation;
      if (drm_client_rotation(modeset, &rotation)) {
        drm_plane_state* primary = drm_atomic_get_new_plane_state(state, modeset->crtc->primary);
        if (primary) primary->rotation = rotation;
      }
      ret = drm_atomic_set_config(modeset, state);
      if (ret) goto out_state;
      if (!active) {
        // drm_atomic_set_config has just added this CRTC's state, so the lookup finds it.
        drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, modeset->crtc);
        crtc_state->active = false;
      }
    }
    ret = check ? drm_atomic_check_only(state) : drm_atomic_commit(state);
  }
out_state:
  // Another task holds a lock that is needed here. The gathered state is dropped along with the
  // locks it relied on, and the build starts again after the backoff.
  if (ret == -EDEADLK) {
    drm_atomic_state_clear(state);
    drm_modeset_backoff(&ctx);
    goto retry;
  }
  // Puts this function's own reference, after success as well as failure; a commit still in
  // progress keeps its own.
  drm_atomic_state_put(state);
out_ctx:
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ret;
}

// Sets the CRTCs one after another under all modeset locks. Unlike the atomic way it is not all or
// nothing: on an error the CRTCs already set stay set.
int client_commit_legacy(drm_client_dev* client) {
  drm_device* dev = client->dev;
  int ret = 0;
  drm_modeset_lock_all(dev);
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    // Overlays and old rotations are cleared before the modes are set, so they do not carry over
    // into the client's picture.
    if (plane->type != DRM_PLANE_TYPE_PRIMARY) drm_plane_force_disable(plane);
    if (plane->rotation_property) drm_mode_plane_set_obj_prop(plane, plane->rotation_property, DRM_MODE_ROTATE_0);
  }
  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) {
    drm_crtc* crtc = modeset->crtc;
    // A null file, handle 0 and zero size hide the cursor. The newer hook is used where the driver
    // has both.
    if (crtc->funcs->cursor_set2) {
      ret = crtc->funcs->cursor_set2(crtc, nullptr, 0, 0, 0, 0, 0);
      if (ret) goto out;
    } else if (crtc->funcs->cursor_set) {
      ret = crtc->funcs->cursor_set(crtc, nullptr, 0, 0, 0);
      if (ret) goto out;
    }
    ret = drm_mode_set_config_internal(modeset);
    if (ret) goto out;
  }
out:
  drm_modeset_unlock_all(dev);
  return ret;
}

}  // namespace

int drm_client_modeset_create(drm_client_dev* client) {
  drm_device* dev = client->dev;
  const unsigned int num_crtc = static_cast<unsigned int>(dev->mode_config.num_crtc);
  // One entry more than there are CRTCs. It stays zeroed, and its null crtc ends the walks over
  // the mode sets.
  client->modesets = static_cast<drm_mode_set*>(kcalloc(num_crtc + 1, sizeof(drm_mode_set), GFP_KERNEL));
  if (!client->modesets) return -ENOMEM;
  // Must come before the connector arrays are allocated, because the failure path below calls
  // drm_client_modeset_free, which takes this mutex.
  mutex_init(&client->modeset_mutex, "&client->modeset_mutex");
  unsigned int i = 0;
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) client->modesets[i++].crtc = crtc;
  const unsigned int room = client_connector_room(dev);
  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) {
    modeset->connectors = static_cast<drm_connector**>(kcalloc(room, sizeof(drm_connector*), GFP_KERNEL));
    if (!modeset->connectors) {
      // Copes with a half-built set: the remaining connector arrays are null and no connectors are
      // counted yet.
      drm_client_modeset_free(client);
      return -ENOMEM;
    }
  }
  return 0;
}

void drm_client_modeset_free(drm_client_dev* client) {
  mutex_lock(&client->modeset_mutex);
  // Comes first, because it reads the connector arrays that the loop below frees.
  client_modesets_release(client);
  drm_mode_set* modeset;
  drm_client_for_each_modeset(modeset, client) kfree(modeset->connectors);
  mutex_unlock(&client->modeset_mutex);
  mutex_destroy(&client->modeset_mutex);
  kfree(client->modesets);
  client->modesets = nullptr;
}

// Works out which connectors to light, with which mode and on which CRTC, and stores the plan in
// the client's mode sets. Nothing reaches the hardware until one of the commit functions runs. A
// width or height of zero means the device's maximum.
int drm_client_modeset_probe(drm_client_dev* client, unsigned int width, unsigned int height) {
  drm_device* dev = client->dev;
  DRM_DEBUG_KMS("\n");
  if (!width) width = static_cast<unsigned int>(dev->mode_config.max_width);
  if (!height) height = static_cast<unsigned int>(dev->mode_config.max_height);

  drm_connector** connectors = nullptr;
  unsigned int count = 0;
  int ret = 0;
  {
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      // A writeback connector writes to memory and has no display to light.
      if (connector->connector_type == DRM_MODE_CONNECTOR_WRITEBACK) continue;
      // On failure the old array stays valid, so connectors is replaced just after the check and
      // the clean-up can still put what was collected.
      auto** grown = static_cast<drm_connector**>(krealloc(connectors, (count + 1) * sizeof(*connectors), GFP_KERNEL));
      if (!grown) {
        ret = -ENOMEM;
        break;
      }
      connectors = grown;
      // The iterator's reference ends when it moves on, so the array needs one of its own.
      drm_connector_get(connector);
      connectors[count++] = connector;
    }
    drm_connector_list_iter_end(&iter);
  }
  if (ret) goto free_connectors;
  // Nothing was allocated if no connector was found, so there is nothing to free.
  if (!count) return 0;

  {
    auto** crtcs = static_cast<drm_crtc**>(kcalloc(count, sizeof(drm_crtc*), GFP_KERNEL));
    auto** modes = static_cast<drm_display_mode**>(kcalloc(count, sizeof(drm_display_mode*), GFP_KERNEL));
    auto* offsets = static_cast<client_offset*>(kcalloc(count, sizeof(client_offset), GFP_KERNEL));
    auto* enabled = static_cast<bool*>(kcalloc(count, sizeof(bool), GFP_KERNEL));
    // All four are tested together; the clean-up frees whichever succeeded, as kfree accepts null.
    if (!crtcs || !modes || !offsets || !enabled) {
      DRM_ERROR("Memory allocation failed\n");
      ret = -ENOMEM;
      goto free_arrays;
    }

    // modeset_mutex is taken outside mode_config.mutex; code that needs both must keep this order
    // to avoid a deadlock.
    mutex_lock(&client->modeset_mutex);
    mutex_lock(&dev->mode_config.mutex);
    {
      int found = 0;
      // Probing comes first, because it refreshes the status and the mode lists that all later
      // decisions read.
      for (unsigned int i = 0; i < count; i++)
        found += connectors[i]->funcs->fill_modes(connectors[i], width, height);
      if (!found) DRM_DEBUG_KMS("No connectors reported connected with modes\n");

      bool any_enabled = false;
      for (unsigned int i = 0; i < count; i++) {
        drm_connector* c = connectors[i];
        // Non-desktop displays, such as headsets, are left alone here and in the second chance
        // below.
        enabled[i] = !c->display_info.non_desktop && c->status == connector_status_connected;
        DRM_DEBUG_KMS("connector %d enabled? %s\n", c->base.id,
                      c->display_info.non_desktop ? "non desktop" : (enabled[i] ? "yes" : "no"));
        any_enabled |= enabled[i];
      }
      // With no display surely connected, those of unknown status get a chance too. That is what a
      // bridge connector without detection reports unless it is panel-like.
      if (!any_enabled)
        for (unsigned int i = 0; i < count; i++)
          enabled[i] = !connectors[i]->display_info.non_desktop &&
                       connectors[i]->status != connector_status_disconnected;
    }
    if (!client_firmware_config(client, connectors, count, crtcs, modes, offsets, enabled, static_cast<int>(width),
                                static_cast<int>(height))) {
      // The rejected attempt may have left entries behind, and the steps below rely on empty
      // arrays for connectors that they do not touch.
      memset(modes, 0, count * sizeof(*modes));
      memset(crtcs, 0, count * sizeof(*crtcs));
      memset(offsets, 0, count * sizeof(*offsets));
      if (!client_target_cloned(dev, connectors, count, modes, enabled))
        client_target_preferred(connectors, count, modes, offsets, enabled, static_cast<int>(width),
                                static_cast<int>(height));
      DRM_DEBUG_KMS("picking CRTCs for %dx%d config\n", width, height);
      // The preferred target gives modes but no CRTCs, and so does cloning; this fills them in.
      // The score is of no use here.
      drm_client_pick_crtcs(client, connectors, count, crtcs, modes, static_cast<int>(width),
                            static_cast<int>(height));
    }
    mutex_unlock(&dev->mode_config.mutex);

    // The previous plan is dropped once the new one is complete, and before the mode sets are
    // filled again.
    client_modesets_release(client);
    for (unsigned int i = 0; i < count; i++) {
      drm_display_mode* mode = modes[i];
      drm_crtc* crtc = crtcs[i];
      // A connector without a mode or without a CRTC stays dark.
      if (!mode || !crtc) continue;
      drm_mode_set* modeset = client_find_modeset(client, crtc);
      if (!modeset) continue;
      DRM_DEBUG_KMS("desired mode %s set on crtc %d (%d,%d)\n", mode->name, crtc->base.id, offsets[i].x,
                    offsets[i].y);
      // Checked before the slot is written, since the connector array has 8 entries on a
      // single-CRTC device and 1 otherwise.
      if (WARN_ON_ONCE(modeset->num_connectors == 8 ||
                       (dev->mode_config.num_crtc > 1 && modeset->num_connectors == 1))) {
        ret = -EINVAL;
        break;
      }
      // With cloned connectors the same mode set comes round again, so the copy made for the
      // connector before is freed first.
      drm_mode_destroy(dev, modeset->mode);
      // The mode set owns a copy, because a later probe may rebuild the connector's list.
      modeset->mode = drm_mode_duplicate(dev, mode);
      if (!modeset->mode) {
        ret = -ENOMEM;
        break;
      }
      // A reference for the mode set, put by client_modesets_release. It is apart from the one of
      // the local array, which is put at the end.
      drm_connector_get(connectors[i]);
      modeset->connectors[modeset->num_connectors++] = connectors[i];
      modeset->x = static_cast<u32>(offsets[i].x);
      modeset->y = static_cast<u32>(offsets[i].y);
    }
    mutex_unlock(&client->modeset_mutex);
  free_arrays:
    kfree(crtcs);
    kfree(modes);
    kfree(offsets);
    kfree(enabled);
  }
free_connectors:
  for (unsigned int i = 0; i < count; i++) drm_connector_put(connectors[i]);
  kfree(connectors);
  return ret;
}

// Works out the rotation from the panel's mounting and the command line. True means that the
// primary plane can do it, and the caller sets it there. False with a connector present still
// leaves the wanted value in *rotation.
bool drm_client_rotation(drm_mode_set* modeset, unsigned int* rotation) {
  // Without a connector there is no panel to ask, and *rotation is not written.
  if (!modeset->num_connectors) return false;
  drm_connector* connector = modeset->connectors[0];
  drm_plane* plane = modeset->crtc->primary;
  switch (connector->display_info.panel_orientation) {
    case DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP: *rotation = DRM_MODE_ROTATE_180; break;
    case DRM_MODE_PANEL_ORIENTATION_LEFT_UP: *rotation = DRM_MODE_ROTATE_90; break;
    case DRM_MODE_PANEL_ORIENTATION_RIGHT_UP: *rotation = DRM_MODE_ROTATE_270; break;
    default: *rotation = DRM_MODE_ROTATE_0; break;
  }
  const drm_cmdline_mode* cmdline = &connector->cmdline_mode;
  if (cmdline->specified && cmdline->rotation_reflection) {
    const unsigned int cmd_rot = cmdline->rotation_reflection & DRM_MODE_ROTATE_MASK;
    if (cmd_rot) {
      // Rotations are single bits in steps of 90 degrees, so adding their bit numbers modulo 4
      // adds the angles. A panel value of 90 (bit 1) with 180 (bit 2) gives bit 3, which is 270;
      // 180 with 270 gives 5 % 4 = 1, which is 90.
      const unsigned int sum = (__builtin_ctz(*rotation) + __builtin_ctz(cmd_rot)) % 4;
      *rotation = (*rotation & ~DRM_MODE_ROTATE_MASK) | (1u << sum);
    }
    *rotation ^= cmdline->rotation_reflection & (DRM_MODE_REFLECT_X | DRM_MODE_REFLECT_Y);
  }
  // Quarter turns are refused even if the plane lists them, so the plane is used for 0, 180 and
  // reflections.
  if (*rotation & (DRM_MODE_ROTATE_90 | DRM_MODE_ROTATE_270)) return false;
  if (!plane || !plane->rotation_property) return false;
  u64 valid = 0;
  // The property lists bit numbers: values 0 and 2 give the mask 0b101, which admits 0 and 180
  // degrees. Any wanted bit outside the mask makes the answer false.
  for (u32 i = 0; i < plane->rotation_property->num_values; i++) valid |= u64{1} << plane->rotation_property->values[i];
  return (*rotation & ~valid) == 0;
}

// Tests the stored plan without touching the display. Legacy drivers have no test step, so the
// answer there is 0, which does not promise that a commit will succeed.
int drm_client_modeset_check(drm_client_dev* client) {
  if (!drm_drv_uses_atomic_modeset(client->dev)) return 0;
  mutex_lock(&client->modeset_mutex);
  const int ret = client_commit_atomic(client, true, true);
  mutex_unlock(&client->modeset_mutex);
  return ret;
}

// Commits the stored plan without asking whether a display master is active, so the caller must
// have settled that. It takes modeset_mutex itself, so the caller must not hold it.
int drm_client_modeset_commit_locked(drm_client_dev* client) {
  mutex_lock(&client->modeset_mutex);
  const int ret = drm_drv_uses_atomic_modeset(client->dev) ? client_commit_atomic(client, true, false)
                                                            : client_commit_legacy(client);
  mutex_unlock(&client->modeset_mutex);
  return ret;
}

int drm_client_modeset_commit(drm_client_dev* client) {
  drm_device* dev = client->dev;
  // While the claim is refused, as with a user-space master in control, the display is left alone
  // and -EBUSY is returned. The claim is held for the whole commit.
  if (!drm_master_internal_acquire(dev)) return -EBUSY;
  const int ret = drm_client_modeset_commit_locked(client);
  drm_master_internal_release(dev);
  return ret;
}

int drm_client_modeset_dpms(drm_client_dev* client, int mode) {
  drm_device* dev = client->dev;
  if (!drm_master_internal_acquire(dev)) return -EBUSY;
  int ret = 0;
  mutex_lock(&client->modeset_mutex);
  if (drm_drv_uses_atomic_modeset(dev)) {
    // The atomic way knows just on and off: standby, suspend and off all switch the CRTCs
    // inactive. The legacy way below passes the exact mode to each connector.
    ret = client_commit_atomic(client, mode == DRM_MODE_DPMS_ON, false);
  } else {
    drm_modeset_acquire_ctx ctx;
    DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, ret);
    {
      drm_mode_set* modeset;
      drm_client_for_each_modeset(modeset, client) {
        // A CRTC that is not running has no connectors to switch.
        if (!modeset->crtc->enabled) continue;
        for (size_t j = 0; j < modeset->num_connectors; j++) {
          drm_connector* connector = modeset->connectors[j];
          connector->funcs->dpms(connector, mode);
          // Keeps the property that user space reads in step with the state just set.
          drm_object_property_set_value(&connector->base, dev->mode_config.dpms_property, mode);
        }
      }
    }
    DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
  }
  mutex_unlock(&client->modeset_mutex);
  drm_master_internal_release(dev);
  return ret;
}

}  // namespace orv
