// The display's connectors of a booted board, found by name.
#pragma once

#include <string>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "tests/programs/program_board.h"

namespace programs {

// The display's connector named `name` (as "DP-1"), or null.
inline orv::zeduve_dm_connector* dm_connector_named(const char* name) {
  orv::zeduve_device* adev = ProgramBoard::adev();
  if (!adev) return nullptr;
  orv::zeduve_dm_connector* found = nullptr;
  orv::drm_connector_list_iter iter;
  orv::drm_connector* c;
  orv::drm_connector_list_iter_begin(orv::adev_to_drm(adev), &iter);
  drm_for_each_connector_iter(c, &iter) {
    if (c->funcs == &orv::zeduve_dm_connector_funcs && std::string(c->name) == name)
      found = orv::to_zeduve_dm_connector(c);
  }
  orv::drm_connector_list_iter_end(&iter);
  return found;
}

}  // namespace programs
