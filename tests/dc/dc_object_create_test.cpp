// Creation and destruction of the Display Core object against a fake
// resource pool and a fake link layer: what creation fills in, the
// connector limits, virtual links, the generations without a pool, every
// allocation failure, the virtual-hardware environment, hardware init and
// the power states.
#include <gtest/gtest.h>

#include <iterator>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_machine.h"
#include "tests/dc/gpio_fake_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"

namespace dc_object_create {

using namespace orv;

// What the fakes saw.
struct Seen {
  // Counted after the allocation has succeeded, so a refused or failed pool leaves it alone and it
  // can be compared with pools_destroyed to find a leak.
  int pools_created = 0;
  int pools_destroyed = 0;
  // Links made by fake_link_create. Virtual links do not pass through that hook, so this count
  // pairs with links_destroyed and not with virtual_links_destroyed.
  int links_created = 0;
  int links_destroyed = 0;          // BIOS links
  int virtual_links_destroyed = 0;
  int virtual_encoders = 0;
  int init_hw = 0;
  int detect_calls = 0;
  int resumed = 0;
  int enc_cfg_init = 0;
  int bb_updates = 0;
  // Stays at -1 until the bounding-box hook runs, so a hook that never ran cannot be taken for one
  // that ran at depth 0, outside the floating-point section.
  int fpu_depth_in_bb = -1;
  dce_version pool_version = DCE_VERSION_UNKNOWN;
};
// Global because the hooks are plain function pointers with no argument for a test's own data.
// SetUp resets it, and a test that creates several objects resets it again where it compares
// absolute counts.
Seen seen;

// Knobs of the fakes.
struct Knobs {
  u8 connectors = 2;
  // This is a connector index, not a link index: the two drift apart as soon as one connector
  // fails. The default -1 matches no connector, because the comparison is made as int.
  int failing_connector = -1;   // link_create answers NULL for this index
  u32 pipes = 4;
  // Passed to the pool as it is. With NO_UNDERLAY_PIPE every pipe counts towards max_streams,
  // while a real index takes one pipe away.
  u32 underlay = NO_UNDERLAY_PIPE;
  u32 stream_encs = 6;
  u32 audios = 4;
  bool with_dmcu = false;
  bool pool_fails = false;
  bool edp_answers = true;
  bool bios_fw_valid = true;
  // Indexed by connector. Connector 1 is eDP by default, so a creation with two connectors has one
  // internal display unless a test changes or fails that connector.
  signal_type connector_signal[8] = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_EDP, SIGNAL_TYPE_DISPLAY_PORT,
                                     SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A,
                                     SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A};
};
// The hooks read these values when they are called, so a test has to set them before create().
Knobs knobs;

// --- The fake pool ---
struct fake_pool {
  // Has to stay the first member: the pool is handed out as a pointer to base, and
  // fake_pool_destroy gives that same pointer to kfree, which needs the address kzalloc returned.
  resource_pool base;
  // Embedded rather than allocated, so it is freed with the pool and adds nothing to the
  // allocation count that the failure tests walk through.
  dmcu dmcu_block;
};

// Installed as the pool's destroy function. It frees the whole fake_pool through the address of
// its first member and clears the caller's pointer.
void fake_pool_destroy(resource_pool** pool) {
  seen.pools_destroyed++;
  kfree(*pool);
  *pool = nullptr;
}

// Notes the nesting depth while the call is running, since that is the one moment at which the
// caller's floating-point section can be observed.
void fake_update_bb(dc*, clk_bw_params*) {
  seen.bb_updates++;
  seen.fpu_depth_in_bb = dc_fpu_depth();
}

constexpr resource_funcs kPoolFuncs = {.destroy = fake_pool_destroy, .update_bw_bounding_box = fake_update_bb};

// The version is recorded before any failure can return, so a test can see which generation was
// asked for even without a pool. kzalloc zeroes the rest, which leaves base.dmcu null unless
// with_dmcu is set.
resource_pool* fake_create_pool(dc* dc, const dc_init_data*, dce_version version) {
  seen.pool_version = version;
  if (knobs.pool_fails) return nullptr;
  auto* p = static_cast<fake_pool*>(kzalloc(sizeof(fake_pool), GFP_KERNEL));
  if (!p) return nullptr;
  seen.pools_created++;
  p->base.funcs = &kPoolFuncs;
  p->base.pipe_count = knobs.pipes;
  p->base.underlay_pipe_index = knobs.underlay;
  p->base.stream_enc_count = knobs.stream_encs;
  p->base.audio_count = knobs.audios;
  if (knobs.with_dmcu) {
    // Four different numbers, so that a mix-up of fields shows: the creation test expects
    // interface_version 1 as the firmware major version and build_version 4 as the build.
    p->dmcu_block.dmcu_version = {.interface_version = 1, .abm_version = 2, .psr_version = 3, .build_version = 4};
    p->base.dmcu = &p->dmcu_block;
  }
  // Ownership passes to the Display Core here, and the block comes back through fake_pool_destroy.
  return &p->base;
}

// --- The fake link layer ---
dc_link* fake_link_create(dc*, dc_context* ctx, u32 connector_index, u32 link_index) {
  // Refuses before allocating or counting, so a failed connector leaves nothing to undo. The cast
  // lets the default of -1 compare unequal to any real index.
  if (static_cast<int>(connector_index) == knobs.failing_connector) return nullptr;
  auto* link = static_cast<dc_link*>(kzalloc(sizeof(dc_link), GFP_KERNEL));
  if (!link) return nullptr;
  seen.links_created++;
  link->ctx = ctx;
  link->link_index = link_index;
  // The signal follows the connector and link_index follows the position in the table. The modulo
  // keeps the lookup inside the eight entries.
  link->connector_signal = knobs.connector_signal[connector_index % 8];
  return link;
}

void fake_link_destroy(dc_link** link) {
  // BIOS and virtual links share this destroy hook, and the signal is what tells them apart. It
  // has to be read before kfree.
  if ((*link)->connector_signal == SIGNAL_TYPE_VIRTUAL)
    seen.virtual_links_destroyed++;
  else
    seen.links_destroyed++;
  kfree(*link);
  *link = nullptr;
}

// Hands out addresses in static storage, so nothing here comes from the slab allocator. The bytes
// are never built into a real link_encoder, and the tests compare the pointer with null at most.
// After twelve calls the slots repeat.
link_encoder* fake_virtual_link_enc(dc_context*, graphics_object_id connector) {
  static char encoders[12][16];
  EXPECT_EQ(connector.id, 100u);
  return reinterpret_cast<link_encoder*>(encoders[seen.virtual_encoders++ % 12]);
}

// The answer ends up in the link's edp_sink_present, so detect_calls tells a probed panel from one
// that was marked absent without asking.
bool fake_detect(dc_link*) {
  seen.detect_calls++;
  return knobs.edp_answers;
}
void fake_resume(dc_link*) { seen.resumed++; }
void fake_enc_cfg_init(dc*, dc_state*) { seen.enc_cfg_init++; }

// Installed by address in SetUp, so it has to live at namespace scope for as long as any object
// made through it.
constexpr dc_layer_funcs kLayers = {
    .create_resource_pool = fake_create_pool,
    .link_create = fake_link_create,
    .link_destroy = fake_link_destroy,
    .virtual_link_encoder_create = fake_virtual_link_enc,
    .core_link_resume = fake_resume,
    .link_detect_sink = fake_detect,
    .link_enc_cfg_init = fake_enc_cfg_init,
};

// --- The fake video BIOS ---
u8 bios_connectors(dc_bios*) { return knobs.connectors; }
constexpr dc_vbios_funcs kBiosFuncs = {.get_connectors_number = bios_connectors};

// Not installed by the fixture. Each test that wants hardware init to succeed puts it into
// hwss.init_hw after create(), because the fake pool leaves that slot empty.
void rec_init_hw(dc*) { seen.init_hw++; }

// Each test adjusts knobs and init, calls create(), looks at the object and at seen, and ends with
// destroy(). Display Core calls that may log or allocate go through the simulated machine rather
// than straight from the test body.
class DcObjectCreate : public dctest::DcMachineTest {
 protected:
  // Owned by the fixture and lent to the object through vbios_override, so the object must be
  // destroyed before the fixture goes away.
  dc_bios bios{};
  dc_init_data init{};

  void SetUp() override {
    DcMachineTest::SetUp();
    // GoogleTest builds a new fixture for each test, but seen and knobs are globals and would
    // carry over from the previous test without this reset.
    seen = Seen{};
    knobs = Knobs{};
    dc_set_layers(&kLayers);
    bios.funcs = &kBiosFuncs;
    // The creation test expects this number again in all three reference clocks of the pool.
    bios.fw_info.crystal_frequency = 27000;
    init.asic_id.chip_family = 120;  // a DCE 8.0 part: its clock manager needs no registers
    init.asic_id.hw_internal_rev = 1;
    init.vbios_override = &bios;
    init.vendor_signature = 0xABCD;
    init.flags.allow_seamless_boot_optimization = true;
  }
  // Takes the fake layers out again, so that a later test in the same binary does not run into
  // these hooks.
  void TearDown() override { dc_set_layers(nullptr); }

  // Returns null when creation fails. The BIOS validity knob is copied here, so changing it
  // afterwards has no effect on an object that already exists.
  dc* create() {
    bios.fw_info_valid = knobs.bios_fw_valid;
    dc* made = nullptr;
    machine.run_program([&] { made = dc_create(&init); });
    return made;
  }
  // dc_destroy clears the local copy, and that is what the check looks at. The caller's own
  // pointer keeps its old value and must not be dereferenced afterwards.
  void destroy(dc* d) {
    machine.run_program([&] { dc_destroy(&d); });
    EXPECT_EQ(d, nullptr);
  }
};

TEST_F(DcObjectCreate, creation_fills_the_object_from_pool_links_and_init_data) {
  knobs.with_dmcu = true;
  // Remembers the length of the board so far, so that the search below cannot match a message
  // printed earlier.
  const size_t before = machine.board().size();
  dc* d = create();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(machine.board().find("Display Core initialized\n", before), std::string::npos);

  EXPECT_STREQ(d->versions.dc_ver, "3.2.149");
  EXPECT_STREQ(d->build_id, "production-build");
  EXPECT_EQ(d->versions.dmcu_version.fw_version_major, 1u);
  EXPECT_EQ(d->versions.dmcu_version.fw_version_build, 4u);
  EXPECT_TRUE(d->config.allow_seamless_boot_optimization);
  EXPECT_EQ(d->vendor_signature, 0xABCDu);
  ASSERT_NE(d->ctx, nullptr);
  EXPECT_EQ(d->ctx->dc, d);
  EXPECT_EQ(d->ctx->dce_version, DCE_VERSION_8_0);
  EXPECT_EQ(seen.pool_version, DCE_VERSION_8_0);
  EXPECT_EQ(d->ctx->dc_bios, &bios);
  EXPECT_FALSE(d->ctx->created_bios);
  EXPECT_NE(d->ctx->gpio_service, nullptr);
  EXPECT_NE(d->ctx->perf_trace, nullptr);
  ASSERT_NE(d->res_pool, nullptr);
  EXPECT_EQ(d->res_pool->ref_clocks.xtalin_clock_inKhz, 27000u);
  EXPECT_EQ(d->res_pool->ref_clocks.dccg_ref_clock_inKhz, 27000u);
  EXPECT_EQ(d->res_pool->ref_clocks.dchub_ref_clock_inKhz, 27000u);
  ASSERT_NE(d->clk_mgr, nullptr);
  EXPECT_EQ(seen.bb_updates, 1);
  EXPECT_EQ(seen.fpu_depth_in_bb, 1);  // inside the floating-point section
  ASSERT_NE(d->current_state, nullptr);
  EXPECT_EQ(d->current_state->clk_mgr, d->clk_mgr);
  // A new object holds the one reference to its state.
  EXPECT_EQ(refcount_read(&d->current_state->refcount), 1u);
  EXPECT_EQ(seen.enc_cfg_init, 1);
  EXPECT_NE(d->vm_helper, nullptr);
  EXPECT_NE(d->bw_dceip, nullptr);
  EXPECT_NE(d->bw_vbios, nullptr);

  EXPECT_EQ(d->caps.max_streams, 4u);  // min(4 pipes, 6 encoders)
  EXPECT_EQ(d->caps.max_audios, 4u);
  EXPECT_EQ(d->caps.max_links, 2u);
  EXPECT_EQ(d->caps.linear_pitch_alignment, 64);
  EXPECT_EQ(d->caps.max_optimizable_video_width, 5120u);
  EXPECT_EQ(d->caps.num_of_internal_disp, 1u);  // the eDP connector
  EXPECT_EQ(d->caps.internal_disp_caps_word, 0u);

  destroy(d);
  EXPECT_EQ(seen.pools_destroyed, 1);
  EXPECT_EQ(seen.links_destroyed, 2);
}

// The result is the smaller of the stream encoders and the pipes left without the underlay. Row
// one has 4 pipes less 1, so 3 against 6 encoders gives 3; in row three 6 pipes against 5 encoders
// gives 5.
TEST_F(DcObjectCreate, max_streams_leaves_out_the_underlay_pipe) {
  struct Case {
    u32 pipes, underlay, encoders, want;
  };
  const Case cases[] = {{4, 3, 6, 3}, {4, NO_UNDERLAY_PIPE, 6, 4}, {6, NO_UNDERLAY_PIPE, 5, 5}, {6, 5, 5, 5}};
  for (const Case& c : cases) {
    knobs.pipes = c.pipes;
    knobs.underlay = c.underlay;
    knobs.stream_encs = c.encoders;
    dc* d = create();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caps.max_streams, c.want) << c.pipes << "/" << c.underlay << "/" << c.encoders;
    destroy(d);
  }
}

TEST_F(DcObjectCreate, connector_table_limit_is_eight) {
  knobs.connectors = 8;
  dc* d = create();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->link_count, 8);
  EXPECT_EQ(d->caps.max_links, 8u);
  destroy(d);

  // Cleared so that the counts below describe the refused creation alone and not the
  // eight-connector object before it.
  seen = Seen{};
  knobs.connectors = 9;
  const size_t before = machine.board().size();
  EXPECT_EQ(create(), nullptr);
  EXPECT_NE(machine.board().find("DC: Number of connectors 9 exceeds maximum of 8!\n", before), std::string::npos);
  // What was built before the links goes again.
  EXPECT_EQ(seen.pools_created, 1);
  EXPECT_EQ(seen.pools_destroyed, 1);
  EXPECT_EQ(seen.links_created, 0);
}

// Connectors 0, 2 and 3 become links 0, 1 and 2, and the virtual link takes index 3. Code that
// walks links up to link_count relies on there being no null entry.
TEST_F(DcObjectCreate, a_connector_without_link_leaves_no_gap) {
  knobs.connectors = 4;
  knobs.failing_connector = 1;
  init.num_virtual_links = 1;
  dc* d = create();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->link_count, 4);  // three BIOS links and the virtual one
  for (u32 i = 0; i < 4; ++i) {
    ASSERT_NE(d->links[i], nullptr);
    EXPECT_EQ(d->links[i]->link_index, i);
    EXPECT_EQ(d->links[i]->dc, d);
  }
  EXPECT_EQ(d->links[1]->connector_signal, SIGNAL_TYPE_DISPLAY_PORT);  // connector 2
  EXPECT_EQ(d->caps.num_of_internal_disp, 0u);                         // the eDP connector failed
  destroy(d);
  EXPECT_EQ(seen.links_destroyed, 3);
  EXPECT_EQ(seen.virtual_links_destroyed, 1);
}

TEST_F(DcObjectCreate, virtual_links_follow_the_bios_links) {
  knobs.connectors = 2;
  init.num_virtual_links = 2;
  dc* d = create();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->link_count, 4);
  for (u32 i = 2; i < 4; ++i) {
    const dc_link* link = d->links[i];
    EXPECT_EQ(link->link_index, i);
    EXPECT_EQ(link->connector_signal, SIGNAL_TYPE_VIRTUAL);
    EXPECT_EQ(link->link_id.id, 100u);
    EXPECT_EQ(link->link_id.type, OBJECT_TYPE_CONNECTOR);
    EXPECT_EQ(link->link_id.enum_id, 1u);
    EXPECT_EQ(link->psr_settings.psr_version, DC_PSR_VERSION_UNSUPPORTED);
    // The status points into its own link, so a link copied by value would still point at the
    // capabilities of the first one.
    EXPECT_EQ(link->link_status.dpcd_caps, &link->dpcd_caps);
    EXPECT_EQ(link->dc, d);
    EXPECT_EQ(link->ctx, d->ctx);
    EXPECT_NE(link->link_enc, nullptr);
  }
  EXPECT_EQ(seen.virtual_encoders, 2);
  EXPECT_EQ(d->caps.max_links, 4u);
  destroy(d);
  EXPECT_EQ(seen.virtual_links_destroyed, 2);
}

TEST_F(DcObjectCreate, virtual_links_beyond_the_table_are_refused) {
  knobs.connectors = 8;
  init.num_virtual_links = 5;  // 13 links do not fit a table of 12
  EXPECT_EQ(create(), nullptr);
  // Zero even though the eight BIOS connectors alone would fit: the total is checked before the
  // first link is made.
  EXPECT_EQ(seen.links_created, 0);
  // Compared with each other rather than with a number, so the check holds whether or not the pool
  // was already built when creation gave up.
  EXPECT_EQ(seen.pools_destroyed, seen.pools_created);
}

TEST_F(DcObjectCreate, a_chip_without_a_display_generation_fails_cleanly) {
  dc_set_layers(nullptr);  // the built table: every generation has its pool
  // No generation at all: the GPIO service already refuses it.
  init.asic_id.chip_family = 130;
  // Family 130 with revision 50 lies in a gap between two known ranges, as the table in
  // generation_from_family_and_revision also shows.
  init.asic_id.hw_internal_rev = 50;
  const size_t before = machine.board().size();
  EXPECT_EQ(create(), nullptr);
  EXPECT_NE(machine.board().find("dc_construct: failed to create the GPIO service\n", before), std::string::npos)
      << machine.board().substr(before);
}

// Calls the pool factory directly with a nearly empty object, because a version like these would
// not get that far through dc_create.
TEST_F(DcObjectCreate, no_pool_past_the_generation_table) {
  dc_set_layers(nullptr);
  dc d{};
  dc_context ctx{};
  d.ctx = &ctx;
  for (const int v : {12, -1, 22}) {
    const std::string want = "DC: no resource pool for display generation " + std::to_string(v) + "\n";
    // Starts out non-null, so the null check proves that the call really returned null.
    resource_pool* pool = reinterpret_cast<resource_pool*>(1);
    const std::string board = on_board([&] { pool = dc_create_resource_pool(&d, nullptr, static_cast<dce_version>(v)); });
    EXPECT_EQ(pool, nullptr);
    EXPECT_NE(board.find(want), std::string::npos) << board;
  }
}

TEST_F(DcObjectCreate, a_failing_pool_fails_creation) {
  knobs.pool_fails = true;
  EXPECT_EQ(create(), nullptr);
  EXPECT_EQ(seen.pools_created, 0);
}

// One clean run measures how many allocations a creation makes, then each of them is made to fail
// in turn. Whatever the outcome, pools and BIOS links destroyed must equal those created.
TEST_F(DcObjectCreate, every_allocation_failure_gives_null_and_undoes_what_was_built) {
  knobs.connectors = 2;
  init.num_virtual_links = 1;
  // Count the allocations of a successful creation first.
  u64 allocations = 0;
  // Only dc_create lies between the two readings of the counter. The object is destroyed in the
  // same run, so the loop starts from a clean slate.
  machine.run_program([&] {
    const u64 start = slab_allocations;
    dc* d = dc_create(&init);
    allocations = slab_allocations - start;
    dc_destroy(&d);
  });
  ASSERT_GT(allocations, 5u);
  for (u64 fail = 1; fail <= allocations; ++fail) {
    seen = Seen{};
    dc* d = reinterpret_cast<dc*>(1);
    machine.run_program([&] {
      // The trigger is an absolute allocation number. If the counter stands at 100, fail = 1 sets
      // it to 101, which is the next allocation.
      slab_fail_at = slab_allocations + fail;
      d = dc_create(&init);
      // Switched off at once, so that the destroy below and the next round do not meet a leftover
      // failure.
      slab_fail_at = 0;
    });
    if (d) {
      // An allocation whose failure is not fatal (the GPIO service's own
      // pin tables, for one) may still leave a working object.
      destroy(d);
    }
    // Also holds as 0 == 0 for the early failures, where creation stopped before it reached the
    // pool. The failing allocation's number is printed with a mismatch.
    EXPECT_EQ(seen.pools_destroyed, seen.pools_created) << fail;
    EXPECT_EQ(seen.links_destroyed, seen.links_created) << fail;
  }
}

// The construction's first records, in their order, each with its message
// when it cannot be had (the object itself is allocation 1); a creation
// that succeeds owns the DCN calculation records, and destroying it frees
// them with the rest.
TEST_F(DcObjectCreate, the_first_records_fail_in_order_with_their_messages) {
  const char* const messages[] = {"dc_construct: failed to create dc->vm_helper", "dc_construct: failed to create dceip",
                                  "dc_construct: failed to create vbios", "dc_construct: failed to create dcn_soc",
                                  "dc_construct: failed to create dcn_ip"};
  for (u64 i = 0; i < std::size(messages); ++i) {
    const size_t before = machine.board().size();
    dc* d = reinterpret_cast<dc*>(1);
    machine.run_program([&] {
      // The object takes the first allocation, so i = 0 aims at the second one, vm_helper, and i =
      // 4 at the sixth, dcn_ip.
      slab_fail_at = slab_allocations + 2 + i;
      d = dc_create(&init);
      slab_fail_at = 0;
    });
    EXPECT_EQ(d, nullptr) << messages[i];
    const std::string shown = machine.board().substr(before);
    // Message i has to appear and the other four must not, which shows that creation stops at the
    // first record it cannot get.
    for (u64 j = 0; j < std::size(messages); ++j)
      EXPECT_EQ(shown.find(messages[j]) != std::string::npos, i == j) << messages[i] << " / " << messages[j];
  }
  dc* d = create();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->dcn_soc, nullptr);
  EXPECT_NE(d->dcn_ip, nullptr);
  // The addresses are copied out while the object is alive, since reading them through d after the
  // destroy would touch freed memory.
  struct Record {
    const char* name;
    const void* p;
  } const records[] = {{"vm_helper", d->vm_helper}, {"dceip", d->bw_dceip}, {"vbios", d->bw_vbios},
                       {"dcn_soc", d->dcn_soc},     {"dcn_ip", d->dcn_ip},    {"ctx", d->ctx},
                       {"dc", d}};
  // Shows that the blocks are in use beforehand; without this the check after the destroy could
  // pass for addresses that were free all along.
  machine.run_program([&] {
    for (const Record& r : records) EXPECT_FALSE(kmalloc_block_is_free(r.p)) << r.name;
  });
  destroy(d);
  // The old addresses are only looked up, not dereferenced. This follows the destroy directly,
  // because a later allocation could take the same blocks again.
  machine.run_program([&] {
    for (const Record& r : records) EXPECT_TRUE(kmalloc_block_is_free(r.p)) << r.name << " freed with the object";
  });
}

// Creation returns early in this environment: the BIOS override given in init is not taken over,
// and pool, state and links stay empty. Later calls have to cope with those null members.
TEST_F(DcObjectCreate, virtual_hardware_has_context_and_versions_only) {
  init.dce_environment = DCE_ENV_VIRTUAL_HW;
  dc* d = create();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->ctx, nullptr);
  EXPECT_STREQ(d->versions.dc_ver, "3.2.149");
  EXPECT_EQ(d->res_pool, nullptr);
  EXPECT_EQ(d->current_state, nullptr);
  EXPECT_EQ(d->link_count, 0);
  EXPECT_EQ(d->ctx->dc_bios, nullptr);
  EXPECT_EQ(d->caps.linear_pitch_alignment, 64);
  EXPECT_EQ(seen.pools_created, 0);

  // Hardware init does nothing without a display engine.
  d->hwss.init_hw = rec_init_hw;
  machine.run_program([&] { dc_hardware_init(d); });
  // Nor is there a video BIOS whose scratch register would note the end
  // of accelerated mode.
  machine.run_program([&] { dc_disable_accelerated_mode(d); });
  EXPECT_EQ(seen.init_hw, 0);
  destroy(d);
}

// Links 0, 2 and 3 are eDP, but the first two are probed and the third is left alone, so
// detect_calls is 2 and not 3.
TEST_F(DcObjectCreate, hardware_init_probes_edp_panels_then_initialises) {
  knobs.connectors = 4;
  knobs.connector_signal[0] = SIGNAL_TYPE_EDP;
  knobs.connector_signal[2] = SIGNAL_TYPE_EDP;
  knobs.connector_signal[3] = SIGNAL_TYPE_EDP;  // a third eDP is not probed
  knobs.connector_signal[1] = SIGNAL_TYPE_HDMI_TYPE_A;
  dc* d = create();
  ASSERT_NE(d, nullptr);
  d->hwss.init_hw = rec_init_hw;
  machine.run_program([&] { dc_hardware_init(d); });
  EXPECT_EQ(seen.detect_calls, 2);
  EXPECT_TRUE(d->links[0]->edp_sink_present);
  EXPECT_TRUE(d->links[2]->edp_sink_present);
  EXPECT_FALSE(d->links[3]->edp_sink_present);
  EXPECT_EQ(seen.init_hw, 1);

  // A configuration without a panel marks them absent without probing.
  d->config.edp_not_connected = true;
  // The second init leaves detect_calls at 2 and clears the earlier result, while init_hw still
  // runs.
  machine.run_program([&] { dc_hardware_init(d); });
  EXPECT_EQ(seen.detect_calls, 2);
  EXPECT_FALSE(d->links[0]->edp_sink_present);
  EXPECT_EQ(seen.init_hw, 2);

  machine.run_program([&] { dc_resume(d); });
  // Resume reaches all four links, whatever their signal.
  EXPECT_EQ(seen.resumed, 4);
  destroy(d);
}

TEST_F(DcObjectCreate, hardware_init_without_init_hw_reports) {
  dc* d = create();
  ASSERT_NE(d, nullptr);
  const size_t before = machine.board().size();
  machine.run_program([&] { dc_hardware_init(d); });
  EXPECT_NE(machine.board().find("DC: the hardware sequencer has no init_hw\n", before), std::string::npos);
  destroy(d);
}

// D3 clears the state in place instead of replacing it, so pointers held elsewhere stay valid. The
// reference count and the mode library survive the clearing, and D0 then fills in the clock
// manager again.
TEST_F(DcObjectCreate, low_power_keeps_the_state_object_and_d0_reinitialises) {
  dc* d = create();
  ASSERT_NE(d, nullptr);
  d->hwss.init_hw = rec_init_hw;
  dc_state* state = d->current_state;
  // Recognisable values in the mode library, to show below that clearing the state passed over
  // them.
  state->bw_ctx.dml.project = static_cast<dml_project>(3);
  state->bw_ctx.dml.ip.max_num_dpp = 6;
  machine.run_program([&] {
    // With a second holder the count is 2, a value that neither zeroing the state nor setting it
    // up afresh with one reference would leave behind.
    dc_retain_state(state);  // someone else holds it too
    dc_set_power_state(d, DC_ACPI_CM_POWER_STATE_D3);
  });
  EXPECT_EQ(d->current_state, state);
  EXPECT_EQ(refcount_read(&state->refcount), 2u);
  EXPECT_EQ(state->stream_count, 0);
  EXPECT_EQ(state->clk_mgr, nullptr);  // zeroed whole
  EXPECT_EQ(seen.init_hw, 0);
  // ... but for its mode library.
  EXPECT_EQ(state->bw_ctx.dml.project, static_cast<dml_project>(3));
  EXPECT_EQ(state->bw_ctx.dml.ip.max_num_dpp, 6u);

  // A precondition of the message check below, which is about an object that has no such service.
  ASSERT_EQ(d->ctx->dmub_srv, nullptr);
  const size_t before = machine.board().size();
  machine.run_program([&] { dc_set_power_state(d, DC_ACPI_CM_POWER_STATE_D0); });
  EXPECT_EQ(machine.board().find("DMCUB PHY init failed", before), std::string::npos)
      << "no display microcontroller: no PHY init to wait for";
  EXPECT_EQ(d->current_state, state);
  EXPECT_EQ(state->clk_mgr, d->clk_mgr);
  EXPECT_EQ(refcount_read(&state->refcount), 2u);
  EXPECT_EQ(seen.init_hw, 1);
  // Gives back the extra reference taken above, so that the object's own is the last one when it
  // is destroyed.
  machine.run_program([&] { dc_release_state(state); });
  destroy(d);
}

TEST_F(DcObjectCreate, dmub_notifications_follow_the_debug_switch) {
  dc* d = create();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(dc_enable_dmub_notifications(d));
  d->debug.enable_dmub_aux_for_legacy_ddc = true;
  EXPECT_TRUE(dc_enable_dmub_notifications(d));
  destroy(d);
}

// Needs no machine, because it calls a lookup on a plain id. Rows sit on both sides of the range
// edges: family 125 gives 8.1 at 128, 8.3 from 129 to 254, and 8.1 again at 255.
TEST(DcObjectAsicId, generation_from_family_and_revision) {
  struct Case {
    u32 family, rev;
    dce_version want;
  };
  const Case cases[] = {
      {110, 0, DCE_VERSION_6_1},    {110, 1, DCE_VERSION_6_0},    {110, 59, DCE_VERSION_6_0},
      {110, 60, DCE_VERSION_6_4},   {110, 69, DCE_VERSION_6_4},   {110, 70, DCE_VERSION_6_1},
      {120, 7, DCE_VERSION_8_0},    {125, 128, DCE_VERSION_8_1},  {125, 129, DCE_VERSION_8_3},
      {125, 254, DCE_VERSION_8_3},  {125, 255, DCE_VERSION_8_1},  {130, 19, DCE_VERSION_UNKNOWN},
      {130, 20, DCE_VERSION_10_0},  {130, 39, DCE_VERSION_10_0},  {130, 40, DCE_VERSION_UNKNOWN},
      {130, 50, DCE_VERSION_UNKNOWN}, {130, 60, DCE_VERSION_10_0}, {130, 79, DCE_VERSION_10_0},
      {130, 80, DCE_VERSION_11_2},  {130, 109, DCE_VERSION_11_2}, {130, 110, DCE_VERSION_11_22},
      {130, 115, DCE_VERSION_11_22}, {135, 0, DCE_VERSION_11_0},  {141, 39, DCE_VERSION_12_0},
      {141, 40, DCE_VERSION_12_1},  {141, 254, DCE_VERSION_12_1}, {141, 255, DCE_VERSION_12_0},
      {142, 128, DCN_VERSION_1_0},  {142, 129, DCN_VERSION_1_01}, {142, 144, DCN_VERSION_1_01},
      {142, 145, DCN_VERSION_2_1},  {142, 254, DCN_VERSION_2_1},  {142, 255, DCN_VERSION_1_0},
      {143, 39, DCN_VERSION_2_0},   {143, 40, DCN_VERSION_3_0},   {143, 59, DCN_VERSION_3_0},
      {143, 60, DCN_VERSION_3_02},  {143, 69, DCN_VERSION_3_02},  {143, 70, DCN_VERSION_3_03},
      {143, 254, DCN_VERSION_3_03}, {143, 255, DCN_VERSION_2_0},  {144, 0, DCN_VERSION_3_01},
      {146, 0, DCE_VERSION_UNKNOWN}, {146, 1, DCN_VERSION_3_1},   {146, 254, DCN_VERSION_3_1},
      {146, 255, DCE_VERSION_UNKNOWN}, {150, 1, DCE_VERSION_UNKNOWN},
  };
  for (const Case& c : cases) {
    hw_asic_id id{};
    id.chip_family = c.family;
    id.hw_internal_rev = c.rev;
    EXPECT_EQ(resource_parse_asic_id(id), c.want) << c.family << " rev " << c.rev;
  }
}

int g_power_down = 0;
void rec_power_down(dc*) { g_power_down++; }

TEST_F(DcObjectCreate, power_down_on_boot_only_with_a_display_engine) {
  dc* d = create();
  ASSERT_NE(d, nullptr);
  machine.run_program([&] { dc_power_down_on_boot(d); });  // no slot: nothing
  d->hwss.power_down_on_boot = rec_power_down;
  // The same call as before, now with the slot filled: the count of 1 shows that the first call
  // did nothing and this one reached the hook.
  machine.run_program([&] { dc_power_down_on_boot(d); });
  EXPECT_EQ(g_power_down, 1);
  // Changed on a live object, so the slot is still filled and the environment alone has to stop
  // the call.
  d->ctx->dce_environment = DCE_ENV_VIRTUAL_HW;
  machine.run_program([&] { dc_power_down_on_boot(d); });
  EXPECT_EQ(g_power_down, 1);
  // Set back before the destroy, so that an object with a pool and links is not torn down under
  // the virtual-hardware setting.
  d->ctx->dce_environment = DCE_ENV_PRODUCTION_DRV;
  destroy(d);
}

int g_released = 0;
void rec_release(dc*) { g_released++; }

TEST_F(DcObjectCreate, hardware_release_only_through_its_slot) {
  dc* d = create();
  ASSERT_NE(d, nullptr);
  // The slot is still empty here. The call has to return quietly, and the count of 1 below belongs
  // to the second call.
  machine.run_program([&] { dc_hardware_release(d); });
  d->hwss.hardware_release = rec_release;
  machine.run_program([&] { dc_hardware_release(d); });
  EXPECT_EQ(g_released, 1);
  destroy(d);
}

// The largest table that is accepted: 8 BIOS links and 4 virtual ones make 12, so the last link
// sits at index 11. One more virtual link would be refused.
TEST_F(DcObjectCreate, twelve_links_fill_the_table) {
  knobs.connectors = 8;
  init.num_virtual_links = 4;
  dc* d = create();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->link_count, 12);
  EXPECT_EQ(d->links[11]->connector_signal, SIGNAL_TYPE_VIRTUAL);
  destroy(d);
}


// What the last arm asked for.
timing_generator* armed_tg = nullptr;
int armed_width = -1;
// Returning true reports the interrupt as armed, which lets the enable go on to its register
// writes. Generator and width are kept for the test to compare.
bool arm_ok(timing_generator* tg, u8 width) {
  armed_tg = tg;
  armed_width = width;
  return true;
}

// The Display Core arms a DCE V-blank through the timing generator of the
// pipe in its current state: a pipe without one, or whose generator has no
// way to arm it, refuses the enable with its message; one that arms lets it
// through, armed two lines wide.
TEST_F(DcObjectCreate, a_vblank_enable_arms_the_pipes_timing_generator_or_fails) {
  dc* d = create();
  ASSERT_NE(d, nullptr);
  gpiofake::FakeRegs fake;
  fake.cgs.ops = &gpiofake::kFakeOps;
  // The register fake lives on this test's stack, so the object's own device is saved here and put
  // back before the object is destroyed.
  zeduve_cgs_device* const saved_cgs = d->ctx->cgs_device;
  d->ctx->cgs_device = &fake.cgs;
  irq_service* svc = nullptr;
  irq_service_init_data init_data = {.ctx = d->ctx};
  // The service is made directly for this test and works on the object's context, through which it
  // finds the current state and its pipes.
  machine.run_program([&] { svc = dal_irq_service_dce110_create(&init_data); });
  ASSERT_NE(svc, nullptr);
  static const timing_generator_funcs no_arm = {};
  static const timing_generator_funcs arms = {.arm_vert_intr = arm_ok};
  timing_generator tg{};
  struct Case {
    const char* name;
    timing_generator* tg;
    const timing_generator_funcs* funcs;
    bool result;
  } cases[] = {
      {"no_timing_generator", nullptr, nullptr, false},
      {"no_funcs", &tg, nullptr, false},
      {"no_arm_hook", &tg, &no_arm, false},
      {"arms", &tg, &arms, true},
  };
  for (const Case& c : cases) {
    // One generator serves all the cases, so its function table is set anew each time; in the
    // first case the pipe does not point at it at all.
    tg.funcs = c.funcs;
    // VBLANK2 belongs to pipe 1, as the sources count from one and the pipes from zero.
    d->current_state->res_ctx.pipe_ctx[1].stream_res.tg = c.tg;
    // Starts as the opposite of the expected result, so a call that never assigned it would fail
    // the check.
    bool r = !c.result;
    const std::string board = on_board([&] { r = dal_irq_service_set(svc, DC_IRQ_SOURCE_VBLANK2, true); });
    EXPECT_EQ(r, c.result) << c.name;
    // The message has to appear exactly when the enable is refused, so the arming case also proves
    // that it stays silent.
    EXPECT_EQ(board.find("Failed to get VBLANK!\n") != std::string::npos, !c.result) << c.name << board;
    if (c.result) {
      EXPECT_EQ(armed_tg, &tg);
      EXPECT_EQ(armed_width, 2);
    }
  }
  // The generator is a local variable, so the state must not keep its address when the object is
  // destroyed.
  d->current_state->res_ctx.pipe_ctx[1].stream_res.tg = nullptr;
  // Destroyed while the context it was created with still exists, and before the register fake is
  // taken away.
  machine.run_program([&] { dal_irq_service_destroy(&svc); });
  d->ctx->cgs_device = saved_cgs;
  destroy(d);
}

}  // namespace dc_object_create
