// The trusted applications on a booted Zeda 20 board against the PSP
// model's scripted applications: XGMI identity and topology (with the
// bounds on what the application answers), the RAS status map, RAS, RAP
// and secure-display initialisation with their failures, terminate per
// chip, and a hardware init and resume that no application failure stops.
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/gpu/micro/psp_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace psp_ta {

using namespace orv;

// Boots a board and gives each test a view of the two things it checks: the commands the PSP model
// received (ta_cmds) and the lines the driver logged (mark, then lines). Answers are scripted
// through model().ta_script(). A script set before b.run() already applies to the hardware init
// done at boot, while one set inside the lambda applies to the calls that follow it. The image
// strings live here because the PSP context keeps raw pointers into them.
struct TaBoard {
  zt::Board b{zt::BoardConfig{.device = 0x66A0}};
  std::string rap_image = sim::fixtures::psp_image("TA-RAP", 256);
  std::string sd_image = sim::fixtures::psp_image("TA-SECUREDISPLAY", 256);
  // The model is reachable before b.run() starts, which lets a test script a failure for the boot
  // itself.
  sim::PspModel& model() { return *b.gpu->psp(); }
  zeduve_device* adev() { return zt::Board::adev(); }
  psp_context* psp() { return &adev()->psp; }
  // Commands of the trusted applications since the last clear.
  std::vector<std::string> ta_cmds() {
    std::vector<std::string> out;
    // Keeps loads (1), unloads (2) and invokes (3) in trace order. The trailing space in "cmd 3 "
    // matters: without it, commands 32 and 33 would match as well. Ring, TMR and firmware traffic
    // is dropped, so tests can compare the whole list for equality.
    for (const std::string& t : model().trace())
      if (t.rfind("cmd 1 PSP-TA", 0) == 0 || t.rfind("cmd 2 TA", 0) == 0 || t.rfind("cmd 3 ", 0) == 0)
        out.push_back(t);
    return out;
  }
  // A position in the log, taken just before the call under test. Passing it to lines() hides what
  // boot and earlier steps logged.
  size_t mark() const { return b.machine->board_lines().size(); }
  // The default part selects the driver's device-prefixed lines. An empty part matches every line,
  // which is needed for messages printed with another prefix such as "[drm]".
  std::vector<std::string> lines(size_t from, const std::string& part = "zeduve: ") {
    std::vector<std::string> out;
    const auto all = b.machine->board_lines();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].find(part) != std::string::npos) out.push_back(all[i]);
    return out;
  }
  // The images the board's TA file has no room for on this chip.
  void give_rap() {
    // The descriptor is put straight into the context, so the next psp_resume or
    // psp_rap_initialize finds an image. It points into rap_image and is valid only as long as
    // this TaBoard.
    psp()->ta_rap = {1, 1, u32(rap_image.size()), reinterpret_cast<const u8*>(rap_image.data())};
  }
  void give_sd() {
    psp()->ta_securedisplay = {1, 1, u32(sd_image.size()), reinterpret_cast<const u8*>(sd_image.data())};
  }
};

// Builds a request whose node ids are 0x100, 0x101 and so on. num_nodes is set to n even when n
// exceeds the node array, while filling stops at the array's end, so topology(65) is an oversized
// request that writes nothing out of bounds.
psp_xgmi_topology_info topology(u32 n) {
  psp_xgmi_topology_info t{};
  t.num_nodes = n;
  for (u32 i = 0; i < n && i < TA_XGMI__MAX_CONNECTED_NODES; ++i) t.nodes[i] = {0x100 + i, 0, 0, i, 0};
  return t;
}

}  // namespace psp_ta

using namespace orv;
using namespace psp_ta;

TEST(PspTa, hardware_init_loads_the_applications_and_suspend_and_resume_end_and_reload_them) {
  TaBoard t;
  t.b.run([&] {
    // The board's file carries RAS (and XGMI, which the hive set-up loads).
    EXPECT_EQ(t.model().ta_sessions(), (std::vector<std::string>{"TA-RAS"}));
    EXPECT_TRUE(t.psp()->ras_context.initialized);
    EXPECT_FALSE(t.psp()->securedisplay_context.initialized);
    EXPECT_FALSE(t.psp()->rap_context.initialized);
    EXPECT_EQ(t.b.lines_with("zeduve: RAP: optional rap ta ucode is not available").size(), 1u);
    EXPECT_EQ(t.b.lines_with("zeduve: SECUREDISPLAY: securedisplay ta ucode is not available").size(), 1u);
    // Cleared so that the list below holds the suspend's commands alone and not those of the boot.
    t.model().clear_trace();
    EXPECT_EQ(psp_suspend(t.adev()), 0);
    EXPECT_EQ(t.ta_cmds(), (std::vector<std::string>{"cmd 2 TA-RAS"}));
    t.give_rap();
    t.give_sd();
    t.model().clear_trace();
    EXPECT_EQ(psp_resume(t.adev()), 0);
    // The order is fixed: RAS, then RAP, then secure display. RAP and secure display each follow
    // their load with command 1, whose answer decides how the initialisation ends; RAS needs its
    // load only. The model shows the secure display name cut to "SECUREDIS".
    EXPECT_EQ(t.ta_cmds(), (std::vector<std::string>{"cmd 1 PSP-TA-RAS", "cmd 1 PSP-TA-RAP", "cmd 3 TA-RAP 1",
                                                       "cmd 1 PSP-TA-SECUREDIS", "cmd 3 TA-SECUREDIS 1"}));
    EXPECT_EQ(t.model().ta_sessions(), (std::vector<std::string>{"TA-RAS", "TA-RAP", "TA-SECUREDIS"}));
    t.model().clear_trace();
    EXPECT_EQ(psp_suspend(t.adev()), 0);
    EXPECT_EQ(t.ta_cmds(), (std::vector<std::string>{"cmd 2 TA-RAS", "cmd 2 TA-RAP", "cmd 2 TA-SECUREDIS"}));
    EXPECT_TRUE(t.model().ta_sessions().empty());
    // Suspend must also release each application's shared buffer. A buffer left behind would show
    // here as a non-null bo.
    for (psp_ta_shared* s : {&psp_ta_state_of(t.psp())->ras, &psp_ta_state_of(t.psp())->rap,
                             &psp_ta_state_of(t.psp())->securedisplay})
      EXPECT_EQ(s->bo, nullptr);
  });
}

// Failing applications at hardware init and resume: each is logged, the
// device comes up, and resume returns 0.
TEST(PspTa, no_application_failure_stops_hardware_init_or_resume) {
  TaBoard t;
  // Set before run() because RAS is loaded during the boot's own hardware init; inside the lambda
  // it would come too late.
  t.model().ta_script().ras_load_status = 0x55;
  t.b.run([&] {
    zeduve_ip_block* blk = zeduve_device_find_ip_block(t.adev(), DOV_IP_BLOCK_TYPE_PSP);
    ASSERT_NE(blk, nullptr);
    EXPECT_TRUE(blk->status.hw);
    EXPECT_EQ(t.b.lines_with("zeduve: RAS Init Status: 0x55").size(), 1u);
    EXPECT_FALSE(t.psp()->ras_context.initialized);
    EXPECT_TRUE(t.b.lines_with("Failed to initialize").empty());
    // Resume with a RAP that refuses and a secure display whose query fails.
    t.give_rap();
    t.give_sd();
    t.model().ta_script().securedisplay_status = 3;
    t.model().ta_script().securedisplay_query = 0x77;
    t.model().ta_script().rap_status = 2;
    ASSERT_EQ(psp_suspend(t.adev()), 0);
    // Taken after the suspend so that only lines from the resume are counted.
    const size_t from = t.mark();
    EXPECT_EQ(psp_resume(t.adev()), 0);
    // The number in brackets is the return value of the call and the second is the application's
    // own status. Here the command went through (0) but the application answered 2, which is
    // enough to leave RAP uninitialised.
    EXPECT_EQ(t.lines(from, "RAP TA initialize fail"), std::vector<std::string>{"zeduve: RAP TA initialize fail (0) status 2."});
    EXPECT_EQ(t.lines(from, "query securedisplay"),
              std::vector<std::string>{"zeduve: SECUREDISPLAY: query securedisplay TA failed. ret 0x77"});
    EXPECT_TRUE(t.psp()->securedisplay_context.initialized) << "a bad query status keeps it loaded";
    EXPECT_FALSE(t.psp()->rap_context.initialized);
    EXPECT_TRUE(t.lines(from, "Failed to initialize").empty());
  });
}

// The RAS status map: (status -> result, line).
TEST(PspTa, ras_statuses_map_to_results_and_lines) {
  TaBoard t;
  t.b.run([&] {
    ASSERT_TRUE(t.psp()->ras_context.initialized);
    struct Case {
      u32 status, if_version;
      u8 switch_off, blocked;
      int want;
      std::vector<std::string> lines;
    };
    // Several rows give -22 for different reasons and differ only in the logged line. The error
    // row prints the result as an unsigned 32-bit number, so -22 appears as 0xFFFFFFEA. Status
    // 0xA001 gives -11 without a line, and a blocked register access is logged although the call
    // succeeds.
    const Case cases[] = {
        {0, 0, 0, 0, 0, {}},
        {0xA001, 0, 0, 0, -11, {}},
        {0xA003, 0, 0, 0, -22, {"zeduve: RAS WARN: ras function unavailable"}},
        {0xA006, 0, 0, 0, -22, {"zeduve: RAS WARN: asd read or write failed"}},
        {0xA002, 0, 0, 0, -22, {"zeduve: RAS ERROR: ras function failed ret 0xFFFFFFEA"}},
        {1, 0, 0, 0, -22, {"zeduve: RAS ERROR: ras function failed ret 0xFFFFFFEA"}},
        // The application says its error switch is off: "unavailable".
        {0, 0, 1, 0, -22, {"zeduve: ECC switch disabled", "zeduve: RAS WARN: ras function unavailable"}},
        {0, 0, 0, 1, 0, {"zeduve: RAS internal register access blocked"}},
        {0, 3, 0, 0, -22, {"[drm] RAS: Unsupported Interface"}},
    };
    u8 features[TA_RAS_FEATURES_BYTES] = {1, 2, 3};
    u8 inject[TA_RAS_INJECT_BYTES] = {9};
    for (const Case& c : cases) {
      auto& s = t.model().ta_script();
      s.ras_status = c.status;
      s.ras_if_version = c.if_version;
      s.ras_ecc_switch_disabled = c.switch_off;
      s.ras_reg_access_blocked = c.blocked;
      // op is also the command number expected in the trace: 0 enables features, 1 disables them
      // and 2 injects an error. Each case runs through all three, since they must share one
      // mapping of statuses.
      for (int op = 0; op < 3; ++op) {
        const size_t from = t.mark();
        t.model().clear_trace();
        const int r = op == 2 ? psp_ras_trigger_error(t.psp(), inject) : psp_ras_enable_features(t.psp(), features, op == 0);
        EXPECT_EQ(r, c.want) << std::hex << c.status << " op " << op;
        std::vector<std::string> got;
        // Asks for all lines and filters by hand, because the "Unsupported Interface" message
        // starts with "[drm]" and the default filter would miss it.
        for (const std::string& l : t.lines(from, ""))
          if (l.find("RAS") != std::string::npos || l.find("ECC") != std::string::npos) got.push_back(l);
        EXPECT_EQ(got, c.lines) << std::hex << c.status;
        // Exactly one command goes out in every case, the unsupported interface version included,
        // so a failing status is not retried.
        EXPECT_EQ(t.ta_cmds(), std::vector<std::string>{"cmd 3 TA-RAS " + std::to_string(op)});
      }
    }
    // Not initialised: -22 without a command.
    t.psp()->ras_context.initialized = false;
    t.model().clear_trace();
    EXPECT_EQ(psp_ras_enable_features(t.psp(), features, true), -22);
    EXPECT_TRUE(t.ta_cmds().empty());
    t.psp()->ras_context.initialized = true;
  });
}

TEST(PspTa, xgmi_identity_and_topology) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    t.model().clear_trace();
    // Initialising sends two commands, the load and then command 0. The calls after it account for
    // commands 1 to 4 in the order they are made: node id, hive id, get topology, set topology.
    ASSERT_EQ(psp_xgmi_initialize(psp, false, true), 0);
    EXPECT_TRUE(psp->xgmi_context.initialized);
    u64 node = 0, hive = 0;
    EXPECT_EQ(psp_xgmi_get_node_id(psp, &node), 0);
    EXPECT_EQ(psp_xgmi_get_hive_id(psp, &hive), 0);
    EXPECT_EQ(node, 0x1000u);
    EXPECT_EQ(hive, 0xABC0u);
    psp_xgmi_topology_info top = topology(2);
    t.model().ta_script().hops = 3;
    EXPECT_EQ(psp_xgmi_get_topology_info(psp, 2, &top, false), 0);
    EXPECT_EQ(top.num_nodes, 2u);
    EXPECT_EQ(top.nodes[1].num_hops, 3);
    // The node id is the caller's own 0x100 + 1 and must survive the call, while hops and sharing
    // are filled in from the application's answer.
    EXPECT_EQ(top.nodes[1].node_id, 0x101u);
    EXPECT_EQ(top.nodes[1].is_sharing_enabled, 1);
    EXPECT_EQ(top.nodes[1].sdma_engine, 1u);
    EXPECT_EQ(psp_xgmi_set_topology_info(psp, 2, &top), 0);
    EXPECT_EQ(t.ta_cmds(), (std::vector<std::string>{"cmd 1 PSP-TA-XGMI", "cmd 3 TA-XGMI 0", "cmd 3 TA-XGMI 1",
                                                       "cmd 3 TA-XGMI 2", "cmd 3 TA-XGMI 3", "cmd 3 TA-XGMI 4"}));
    // 64 nodes are fine; 65 are refused by both without a command.
    t.model().clear_trace();
    // The limit applies to the count passed as an argument: the same record is accepted with 64
    // and refused with 65. The single traced command below belongs to the call with 64, so the
    // oversized and null calls stop before anything is sent.
    psp_xgmi_topology_info big = topology(65);
    EXPECT_EQ(psp_xgmi_get_topology_info(psp, 64, &big, false), 0);
    EXPECT_EQ(psp_xgmi_get_topology_info(psp, 65, &big, false), -22);
    EXPECT_EQ(psp_xgmi_set_topology_info(psp, 65, &big), -22);
    EXPECT_EQ(psp_xgmi_get_topology_info(psp, 1, nullptr, false), -22);
    EXPECT_EQ(t.ta_cmds(), std::vector<std::string>{"cmd 3 TA-XGMI 3"});
    // An application that answers more nodes than the record holds is refused,
    // the record untouched.
    for (int32_t n : {65, 1000, 0x7FFFFFFF}) {
      t.model().ta_script().topology_nodes = n;
      psp_xgmi_topology_info small = topology(2);
      const size_t from = t.mark();
      EXPECT_EQ(psp_xgmi_get_topology_info(psp, 2, &small, false), -22) << n;
      EXPECT_EQ(small.num_nodes, 2u);
      EXPECT_EQ(t.lines(from), std::vector<std::string>{"zeduve: XGMI topology of " + std::to_string(u32(n)) +
                                                         " nodes refused"});
    }
    t.model().ta_script().topology_nodes = -1;
  });
}

// Derareriz asks for the peer links only after feature version 0x2000000A.
TEST(PspTa, xgmi_peer_links_on_derareriz_after_the_feature_version) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    zeduve_device* a = t.adev();
    ASSERT_EQ(psp_xgmi_initialize(psp, false, true), 0);
    const u32 saved_chip = a->asic_type;
    const u32 saved_version = psp->ta_xgmi.feature_version;
    struct Case {
      u32 chip, version;
      bool ext;
      bool peer_cmd;
      u8 links;
    };
    // The comparison is strict: 0x2000000A sends no peer command and 0x2000000B does. A higher
    // version on Zeda 20 sends none either, so chip and version must both fit. The links column
    // counts only where the peer command is sent.
    const Case cases[] = {{CHIP_DERARERIZ, 0x2000000A, false, false, 0},
                          {CHIP_DERARERIZ, 0x2000000B, false, true, 2},
                          {CHIP_DERARERIZ, 0x2000000B, true, true, 7},   // extended data adds to 5
                          {CHIP_ZEDA20, 0x30000000, false, false, 0}};
    for (const Case& c : cases) {
      a->asic_type = c.chip;
      psp->ta_xgmi.feature_version = c.version;
      psp_xgmi_topology_info top = topology(2);
      // Starting from 5 tells the outcomes apart: the plain peer answer replaces it with 2,
      // extended data adds 2 to give 7, and without the peer command it stays 5.
      top.nodes[0].num_links = 5;
      top.nodes[1].num_links = 5;
      t.model().clear_trace();
      EXPECT_EQ(psp_xgmi_get_topology_info(psp, 2, &top, c.ext), 0);
      std::vector<std::string> want = {c.ext ? "cmd 3 TA-XGMI 3 extended" : "cmd 3 TA-XGMI 3"};
      if (c.peer_cmd) want.push_back("cmd 3 TA-XGMI 11");
      EXPECT_EQ(t.ta_cmds(), want) << std::hex << c.version;
      EXPECT_EQ(top.nodes[1].num_links, c.peer_cmd ? c.links : 5) << std::hex << c.version;
    }
    a->asic_type = saved_chip;
    psp->ta_xgmi.feature_version = saved_version;
  });
}

// Terminate: UNLOAD_TA except on Vovudaru and a CPU-connected Derareriz;
// the shared buffer goes in every case.
TEST(PspTa, xgmi_terminate_per_chip) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    zeduve_device* a = t.adev();
    const u32 saved = a->asic_type;
    struct Case {
      u32 chip;
      bool cpu;
      bool unload;
    };
    // Derareriz appears twice because the chip alone does not decide: only the CPU connection
    // turns its unload off.
    const Case cases[] = {{CHIP_ZEDA20, false, true}, {CHIP_VOVUDARU, false, false},
                          {CHIP_DERARERIZ, false, true}, {CHIP_DERARERIZ, true, false}};
    for (const Case& c : cases) {
      a->asic_type = c.chip;
      a->gmc.xgmi.connected_to_cpu = c.cpu;
      // Each round loads the application again, since the terminate of the round before cleared
      // the context and released the buffer.
      ASSERT_EQ(psp_xgmi_initialize(psp, false, true), 0);
      t.model().clear_trace();
      EXPECT_EQ(psp_xgmi_terminate(psp), 0);
      EXPECT_EQ(t.ta_cmds(), c.unload ? std::vector<std::string>{"cmd 2 TA-XGMI"} : std::vector<std::string>{})
          << c.chip;
      // Holds for the rows without an unload command too. Skipping the command must not skip the
      // clean-up on the driver's side.
      EXPECT_FALSE(psp->xgmi_context.initialized);
      EXPECT_EQ(psp_ta_state_of(psp)->xgmi.bo, nullptr);
      EXPECT_EQ(psp_xgmi_get_node_id(psp, nullptr), -22);
      u64 id;
      EXPECT_EQ(psp_xgmi_get_node_id(psp, &id), -22) << "no buffer after terminate";
    }
    // The real chip type goes back before the last call, so that the board is not torn down as
    // another chip.
    a->asic_type = saved;
    a->gmc.xgmi.connected_to_cpu = false;
    EXPECT_EQ(psp_xgmi_terminate(psp), 0) << "nothing to do";
  });
}

TEST(PspTa, rap_initialise_and_invoke) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    t.give_rap();
    u32 status = 0;
    // An unloaded RAP is not an error for a valid command, but the command number is still
    // checked: 1 and 2 are accepted and 3 gives -22 whether or not the application is there.
    EXPECT_EQ(psp_rap_invoke(psp, 1, &status), 0) << "not loaded: nothing";
    EXPECT_EQ(psp_rap_invoke(psp, 3, &status), -22);
    struct Case {
      u32 status;
      bool loaded;
    };
    // Only status 1 counts as success. With 2 or 0 the application was loaded, so it has to be
    // unloaded again and its buffer released, yet psp_rap_initialize still returns 0 because RAP
    // is optional.
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
      t.model().ta_script().rap_status = c.status;
      t.model().clear_trace();
      EXPECT_EQ(psp_rap_initialize(psp), 0);
      EXPECT_EQ(psp->rap_context.initialized, c.loaded);
      std::vector<std::string> want = {"cmd 1 PSP-TA-RAP", "cmd 3 TA-RAP 1"};
      if (!c.loaded) want.push_back("cmd 2 TA-RAP");
      EXPECT_EQ(t.ta_cmds(), want) << c.status;
      EXPECT_EQ(psp_ta_state_of(psp)->rap.bo != nullptr, c.loaded);
      if (c.loaded) {
        // A status of 9 reaches the caller through the pointer while the call itself returns 0.
        // Callers must look at both.
        t.model().ta_script().rap_status = 9;
        EXPECT_EQ(psp_rap_invoke(psp, 2, &status), 0);
        EXPECT_EQ(status, 9u);
        EXPECT_EQ(psp_rap_unload(psp), 0);
        EXPECT_FALSE(psp->rap_context.initialized);
      }
    }
    // An invoke that never answers fails the initialisation with its error.
    t.model().ta_script().rap_status = 1;
    // Command 3 is the invoke, so the load succeeds and only the query goes unanswered. Unlike a
    // bad status, this is a failed call, and its -22 is returned to the caller.
    t.model().faults().silent_cmd = 3;
    const size_t from = t.mark();
    EXPECT_EQ(psp_rap_initialize(psp), -22);
    t.model().faults().silent_cmd = 0;
    EXPECT_FALSE(psp->rap_context.initialized);
    EXPECT_EQ(t.lines(from, "RAP TA"), std::vector<std::string>{"zeduve: RAP TA initialize fail (-22) status 1."});
  });
}

TEST(PspTa, secure_display_query_failures) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    t.give_sd();
    // Differs from RAP, where an invoke without a loaded application returns 0.
    EXPECT_EQ(psp_securedisplay_invoke(psp, 1), -22) << "not loaded";
    t.model().faults().silent_cmd = 3;
    size_t from = t.mark();
    EXPECT_EQ(psp_securedisplay_initialize(psp), -22);
    t.model().faults().silent_cmd = 0;
    EXPECT_FALSE(psp->securedisplay_context.initialized);
    EXPECT_EQ(t.lines(from, "SECUREDISPLAY"), std::vector<std::string>{"zeduve: SECUREDISPLAY TA initialize fail."});
    // The same call works once the model answers again, so the failed attempt left nothing behind
    // that blocks a retry.
    EXPECT_EQ(psp_securedisplay_initialize(psp), 0);
    EXPECT_EQ(psp_securedisplay_invoke(psp, 2), 0);
    // Commands 1 and 2 are accepted; 3 is out of range even with the application loaded.
    EXPECT_EQ(psp_securedisplay_invoke(psp, 3), -22);
    t.model().clear_trace();
    EXPECT_EQ(psp_securedisplay_terminate(psp), 0);
    EXPECT_EQ(t.ta_cmds(), std::vector<std::string>{"cmd 2 TA-SECUREDIS"});
    EXPECT_FALSE(psp->securedisplay_context.initialized);
  });
}

TEST(PspTa, secure_display_unload_ends_the_session_and_terminate_keeps_the_context_when_it_fails) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    t.give_sd();
    ASSERT_EQ(psp_securedisplay_initialize(psp), 0);
    t.model().clear_trace();
    // Unload only ends the session. Clearing the initialized flag and releasing the buffer belong
    // to terminate, which does so after a successful unload.
    EXPECT_EQ(psp_securedisplay_unload(psp), 0);
    EXPECT_EQ(t.ta_cmds(), std::vector<std::string>{"cmd 2 TA-SECUREDIS"});
    EXPECT_TRUE(psp->securedisplay_context.initialized) << "unload alone leaves the context";
    EXPECT_NE(psp_ta_state_of(psp)->securedisplay.bo, nullptr);
    ASSERT_EQ(psp_securedisplay_initialize(psp), 0);
    // Leaves the unload command unanswered. Terminate must then keep both flag and buffer, since
    // the application may still be using that memory, and the second terminate can finish the job.
    t.model().faults().silent_cmd = 2;
    EXPECT_NE(psp_securedisplay_terminate(psp), 0);
    t.model().faults().silent_cmd = 0;
    EXPECT_TRUE(psp->securedisplay_context.initialized) << "a failed unload keeps it";
    EXPECT_NE(psp_ta_state_of(psp)->securedisplay.bo, nullptr);
    EXPECT_EQ(psp_securedisplay_terminate(psp), 0);
    EXPECT_FALSE(psp->securedisplay_context.initialized);
    EXPECT_EQ(psp_ta_state_of(psp)->securedisplay.bo, nullptr);
  });
}

// A virtual function runs none of RAS, RAP and secure display, and a
// missing image is only an info line.
TEST(PspTa, virtual_function_and_missing_images) {
  TaBoard t;
  t.b.run([&] {
    psp_context* psp = t.psp();
    // Ends the sessions opened at boot, so that the initialise calls below start from unloaded
    // applications.
    ASSERT_EQ(psp_suspend(t.adev()), 0);
    t.model().clear_trace();
    t.adev()->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    // Images are supplied on purpose: with them present, the empty command list can only be due to
    // the virtual function flag.
    t.give_rap();
    t.give_sd();
    EXPECT_EQ(psp_ras_initialize(psp), 0);
    EXPECT_EQ(psp_rap_initialize(psp), 0);
    EXPECT_EQ(psp_securedisplay_initialize(psp), 0);
    EXPECT_TRUE(t.ta_cmds().empty());
    t.adev()->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    // The descriptors are saved by value and put back at the end, because clearing them is the
    // test's way of making the images absent.
    const psp_fw_image ras = psp->ta_ras, sd = psp->ta_securedisplay, xgmi = psp->ta_xgmi;
    psp->ta_ras = psp->ta_securedisplay = psp->ta_xgmi = psp->ta_rap = {};
    const size_t from = t.mark();
    EXPECT_EQ(psp_ras_initialize(psp), 0);
    EXPECT_EQ(psp_rap_initialize(psp), 0);
    EXPECT_EQ(psp_securedisplay_initialize(psp), 0);
    // XGMI is the exception: its missing image is an error (-2) and adds no line to the list
    // checked below, while the other three return 0 with an info line.
    EXPECT_EQ(psp_xgmi_initialize(psp, false, true), -2);
    EXPECT_TRUE(t.ta_cmds().empty());
    EXPECT_EQ(t.lines(from), (std::vector<std::string>{"zeduve: RAS: optional ras ta ucode is not available",
                                                       "zeduve: RAP: optional rap ta ucode is not available",
                                                       "zeduve: SECUREDISPLAY: securedisplay ta ucode is not available"}));
    psp->ta_ras = ras;
    psp->ta_securedisplay = sd;
    psp->ta_xgmi = xgmi;
  });
}
