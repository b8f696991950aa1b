// The lock-order check (sim/os/lockcheck.h) and the hooks the runtime calls.
#include "sim/os/lockcheck.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "runtime/os/lockcheck.h"
#include "sim/os/kernel.h"

extern "C" char __executable_start[];
extern "C" char _end[];

namespace sim {

namespace {

// ---- classes (one registry per process: a class is a place in the code) ----

struct ClassInfo {
  std::string name;      // empty: named from `pc` when reported
  const char* kind;
  const void* pc;        // the work function, or the place that first took the lock
  bool many = false;     // several of the class may be held at once (a wait/wound class)
  uint32_t base = 0;     // a declared subclass: the class it nests in
  unsigned sub = 0;
};

constexpr const char* kKindNames[] = {"spin lock", "mutex",     "rw-semaphore", "semaphore", "rt-mutex", "ww-mutex",
                                      "work",      "workqueue", "timer",        "thread",    "pseudo-lock"};
constexpr unsigned kKinds = sizeof kKindNames / sizeof kKindNames[0];

const char* kind_name(uint8_t kind) { return kind < kKinds ? kKindNames[kind] : "lock"; }

struct Registry {
  std::vector<ClassInfo> classes{ClassInfo{"(none)", "", nullptr}};
  std::unordered_map<std::string, uint32_t> by_key;
  std::unordered_map<const void*, uint32_t> by_pc[kKinds];
  std::unordered_map<uint64_t, uint32_t> subclasses;  // (class, subclass) -> class
  uint32_t add(ClassInfo info) {
    classes.push_back(std::move(info));
    return uint32_t(classes.size() - 1);
  }
  uint32_t keyed(const std::string& key, uint8_t kind, const std::string& name) {
    auto [it, fresh] = by_key.try_emplace(key, 0);
    if (fresh) it->second = add(ClassInfo{name, kind_name(kind), nullptr});
    return it->second;
  }
  // A class known by a code address: a work function, a timer's callback, a
  // thread's function, or the place that first took a lock that was never
  // initialised.
  uint32_t at_pc(const void* pc, uint8_t kind) {
    auto [it, fresh] = by_pc[kind < kKinds ? kind : 0].try_emplace(pc, 0);
    if (fresh) it->second = add(ClassInfo{"", kind_name(kind), pc});
    return it->second;
  }
  // The class a nested lock call declares: one per class and subclass.
  uint32_t subclass(uint32_t cls, unsigned sub) {
    if (!sub || !cls) return cls;
    auto [it, fresh] = subclasses.try_emplace(uint64_t(cls) << 32 | sub, 0);
    if (fresh) {
      ClassInfo info = classes[cls];
      info.base = cls;
      info.sub = sub;
      it->second = add(std::move(info));
    }
    return it->second;
  }
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// ---- names of code addresses ----------------------------------------------

// The names of code addresses come from one addr2line process per test
// process, started at the first report and fed an address a line (it
// answers each at once), with the answers kept: a report names a few dozen
// frames, and reading a sanitizer build's debug information took seconds
// each time a process was started for a report or a class name.
class Addr2line {
 public:
  // "function at file:line" of one address, or "" when there is no answer.
  std::string name(uintptr_t addr) {
    if (auto it = cache_.find(addr); it != cache_.end()) return it->second;
    std::string s;
    if (start()) {
      // A helper that went away must not end this process through SIGPIPE.
      struct sigaction ign = {}, old = {};
      ign.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ign, &old);
      char line[1024];
      if (fprintf(to_, "%#lx\n", static_cast<unsigned long>(addr)) > 0 && fflush(to_) == 0 &&
          fgets(line, sizeof line, from_))
        s = line;
      else
        failed_ = true;
      sigaction(SIGPIPE, &old, nullptr);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    cache_[addr] = s;
    return s;
  }

 private:
  bool start() {
    if (failed_) return false;
    if (to_) return true;
    int in[2], out[2];
    if (pipe(in) != 0) return failed_ = true, false;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return failed_ = true, false;
    }
    const std::string exe = "/proc/" + std::to_string(getpid()) + "/exe";
    fflush(nullptr);
    // Spawned, not forked: a copy of the model's address space (its
    // reserved ranges and memory files) is what a fork would make first.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char* const argv[] = {const_cast<char*>("addr2line"), const_cast<char*>("-C"), const_cast<char*>("-f"),
                          const_cast<char*>("-p"), const_cast<char*>("-e"), const_cast<char*>(exe.c_str()), nullptr};
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, "addr2line", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (r != 0) {
      close(in[1]);
      close(out[0]);
      return failed_ = true, false;
    }
    // The helper's ends stay out of every later child's hands.
    fcntl(in[1], F_SETFD, FD_CLOEXEC);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    if (!to_ || !from_) return failed_ = true, false;
    return true;
  }

  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool failed_ = false;
  std::unordered_map<uintptr_t, std::string> cache_;
};

// "function at file:line" of each return address (the call before it), by
// the binary's debug information.
std::vector<std::string> symbolize(const std::vector<const void*>& pcs) {
  static Addr2line* a2l = new Addr2line;
  std::vector<std::string> out(pcs.size());
  for (size_t i = 0; i < pcs.size(); ++i) {
    std::string s = a2l->name(reinterpret_cast<uintptr_t>(pcs[i]) - 1);
    // The project's paths from its own folders on.
    static const char* const roots[] = {"/drivers/", "/runtime/", "/sim/", "/tests/", "/lib/", "/orvgfx/",
                                        "/include/", "/kernel/", "/tools/", "/fuzz/", "/bench/"};
    const size_t at = s.find(" at /");
    if (at != std::string::npos) {
      for (const char* r : roots) {
        const size_t p = s.find(r, at);
        if (p != std::string::npos) {
          s = s.substr(0, at + 4) + s.substr(p + 1);
          break;
        }
      }
    }
    if (s.empty()) {
      char buf[32];
      snprintf(buf, sizeof buf, "%p", pcs[i]);
      s = buf;
    }
    out[i] = s;
  }
  return out;
}

std::string class_name(uint32_t cls) {
  const ClassInfo& c = registry().classes[cls];
  if (c.base) return class_name(c.base) + " (nested, subclass " + std::to_string(c.sub) + ")";
  if (!c.name.empty()) return std::string(c.kind) + " " + c.name;
  const std::string where = symbolize({static_cast<const char*>(c.pc) + 1})[0];
  // A class named by its function: the work item's, the timer's callback,
  // the thread's function.
  if (!strcmp(c.kind, "work") || !strcmp(c.kind, "timer") || !strcmp(c.kind, "thread"))
    return std::string(c.kind) + " " + where.substr(0, where.find(" at "));
  return std::string(c.kind) + " first taken in " + where;
}

// The return addresses of the calling stack, innermost first, from `from`
// on when it is among them.
int backtrace_from(const void* from, const void** out, int max) {
  const void* all[64];
  int n = 0;
  auto* fp = static_cast<void**>(__builtin_frame_address(0));
  while (fp && n < 64) {
    const void* ret = fp[1];
    if (!ret) break;
    all[n++] = ret;
    auto* next = static_cast<void**>(fp[0]);
    if (next <= fp || reinterpret_cast<char*>(next) - reinterpret_cast<char*>(fp) > (1 << 20)) break;
    fp = next;
  }
  int start = 0;
  for (int i = 0; i < n; ++i)
    if (all[i] == from) {
      start = i;
      break;
    }
  int k = 0;
  for (int i = start; i < n && k < max; ++i) out[k++] = all[i];
  return k;
}

std::string context_name(Kernel& k) {
  char buf[64];
  if (k.irq_depth > 0) return "interrupt delivery";
  OsThread* t = k.current_thread();
  if (!t) return "the test body";
  const uint8_t* rec = k.ram_host + (orv::layout::record_of_slot(t->slot) - orv::layout::kKernelBase);
  char name[13] = {};
  memcpy(name, rec, 11);
  snprintf(buf, sizeof buf, "\"%s\" (pid %u)", name[0] ? name : t->name.c_str(), t->pid);
  return buf;
}

inline uint64_t mix(uint64_t chain, uint64_t cls) {
  uint64_t z = (chain ^ (cls + 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  return z ^ (z >> 29);
}
constexpr uint64_t kChainSeed = 0x1234567;
// What a held lock adds to its chain: a lock left over from an earlier work
// item orders nothing, so a chain with it is another chain.
inline uint64_t chain_key(const HeldLock& l) { return l.cls | (l.leaked ? 1ull << 40 : 0); }
inline void rechain(HeldLocks& h, int from) {
  for (int j = from; j < h.n; ++j) h.e[j].chain = mix(j ? h.e[j - 1].chain : kChainSeed, chain_key(h.e[j]));
}

// ORV_SIM_LOCK_FAULTS_GO_ON=1 reports every fault of a run and aborts none
// (to see them all at once); a spinning thread is still ended.
bool lock_faults_abort(const Kernel& k) {
  static const bool go_on = getenv("ORV_SIM_LOCK_FAULTS_GO_ON") && *getenv("ORV_SIM_LOCK_FAULTS_GO_ON") == '1';
  return k.config.abort_on_lock_fault && !go_on;
}

bool is_static(const void* p) {
  return p >= static_cast<const void*>(__executable_start) && p < static_cast<const void*>(_end);
}

}  // namespace

// ---- the check -----------------------------------------------------------------

// ORV_SIM_LOCK_ORDERS=FILE appends every order a machine recorded to FILE
// when it ends, a line each: the class held, the class taken, where.
LockCheck::~LockCheck() {
  const char* path = getenv("ORV_SIM_LOCK_ORDERS");
  if (!path || !*path || edges_.empty()) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  std::vector<const void*> pcs;
  for (const auto& [key, e] : edges_) pcs.push_back(e.stack[0] ? e.stack[0] : e.from_site);
  const std::vector<std::string> names = symbolize(pcs);
  size_t i = 0;
  for (const auto& [key, e] : edges_)
    fprintf(f, "%s\t%s\t%s\n", class_name(e.from).c_str(), class_name(e.to).c_str(), names[i++].c_str());
  fclose(f);
}

namespace {
inline uint32_t cache_slot(uintptr_t a) { return uint32_t((a * 0x9E3779B97F4A7C15ull) >> 52) & (4096 - 1); }
}  // namespace

uint32_t LockCheck::class_of(const void* lock, uint8_t kind, const void* site) {
  static_assert(kCacheSize == 4096);
  const uintptr_t a = reinterpret_cast<uintptr_t>(lock);
  CacheEntry& ce = cache_[cache_slot(a)];
  if (ce.addr == a && ce.gen == gen_) return ce.cls;
  uint32_t cls;
  auto it = classes_.find(a);
  if (it != classes_.end()) {
    cls = it->second;
  } else {
    // Never initialised: its own class in static data, else the class of
    // the place that took it first.
    Registry& r = registry();
    if (is_static(lock)) {
      char key[48];
      snprintf(key, sizeof key, "static %p", lock);
      auto [sit, fresh] = r.by_key.try_emplace(key, 0);
      if (fresh) sit->second = r.add(ClassInfo{"", kind_name(kind), site});
      cls = sit->second;
    } else {
      cls = r.at_pc(site, kind);
    }
    classes_.emplace(a, cls);
  }
  ce = {a, cls, gen_};
  return cls;
}

// Every address the cache holds is a key of classes_ (class_of enters it
// there first), so a change of one key needs only that key's slot mended:
// the cache keeps the other locks' classes across the inits and frees of
// the driver's objects, which once emptied it each time.
void LockCheck::set_class(const void* lock, uint32_t cls) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(lock);
  classes_[a] = cls;
  CacheEntry& ce = cache_[cache_slot(a)];
  if (ce.addr == a) ce.cls = cls;
}

void LockCheck::forget(uintptr_t start, uintptr_t end) {
  auto it = classes_.lower_bound(start);
  while (it != classes_.end() && it->first < end) {
    CacheEntry& ce = cache_[cache_slot(it->first)];
    if (ce.addr == it->first) ce.gen = 0;
    it = classes_.erase(it);
  }
}

void LockCheck::acquire(HeldLocks& h, const void* lock, uint32_t cls, const void* site, bool ordered) {
  const int top = h.n < HeldLocks::kMax ? h.n : HeldLocks::kMax;
  const uint64_t prev = top ? h.e[top - 1].chain : kChainSeed;
  const uint64_t chain = mix(prev, cls);
  if (h.n >= HeldLocks::kMax) {
    ++h.lost;
    return;
  }
  h.e[h.n++] = HeldLock{lock, site, chain, cls, false};
  if (!ordered || h.n == 1) return;
  if (!chains_.insert(chain).second) return;
  // The very lock taken again is no order of two locks (a spin lock nests,
  // the runtime warns of a recursive mutex itself, a timed down ends).
  for (int i = 0; i < h.n - 1; ++i)
    if (h.e[i].lock != lock) add_order(h.e[i], cls, site);
}

namespace {
// Takes the innermost hold of `lock` off h; false when h holds it not.
bool take_off(HeldLocks& h, const void* lock) {
  for (int i = h.n - 1; i >= 0; --i)
    if (h.e[i].lock == lock) {
      for (int j = i; j + 1 < h.n; ++j) h.e[j] = h.e[j + 1];
      --h.n;
      // The chains above it are those of the classes that stay.
      rechain(h, i);
      return true;
    }
  return false;
}
}  // namespace

void LockCheck::release(HeldLocks& h, const void* lock) {
  if (take_off(h, lock)) return;
  if (h.lost > 0) {
    --h.lost;
    return;
  }
  // Released where it was not taken (a semaphore given back by another
  // thread): taken off the context that holds it.
  auto known = classes_.find(reinterpret_cast<uintptr_t>(lock));
  if (known == classes_.end() || known->second == 0) return;
  Kernel* k = g_kernel;
  auto drop = [&](HeldLocks& o) { return &o != &h && take_off(o, lock); };
  if (drop(k->irq_held) || drop(k->controller.held)) return;
  bool done = false;
  k->for_each_thread([&](OsThread* t) {
    if (!done) done = drop(t->held);
  });
}

void LockCheck::work_returned(HeldLocks& h, const void* func) {
  int at = h.n - 1;
  while (at >= 0 && h.e[at].lock != func) --at;
  if (at < 0 || at == h.n - 1) return;
  const uint32_t work = h.e[at].cls;
  for (int i = at + 1; i < h.n; ++i) {
    HeldLock& l = h.e[i];
    if (l.leaked) continue;
    l.leaked = true;
    if (!leaks_noted.insert(uint64_t(work) << 32 | l.cls).second) continue;
    const std::vector<std::string> names = symbolize({l.site});
    char note[1024];
    snprintf(note, sizeof note, "lock check: %s returns from %s holding %s (taken at %s)",
             context_name(*g_kernel).c_str(), class_name(work).c_str(), class_name(l.cls).c_str(), names[0].c_str());
    fprintf(stderr, "sim: %s\n", note);
    notes.push_back(std::string("sim: ") + note);
    // A lock held past its work item is a fault of the run, as a cycle is:
    // the next item of the worker, or whoever waits for the lock, waits on.
    reports.push_back(note);
    if (lock_faults_abort(*g_kernel)) abort();
  }
  rechain(h, at + 1);
}

bool LockCheck::path(uint32_t from, uint32_t to, std::vector<uint32_t>& out) {
  if (from >= next_.size()) return false;
  std::unordered_map<uint32_t, uint32_t> parent;
  std::deque<uint32_t> todo{from};
  parent[from] = from;
  while (!todo.empty()) {
    const uint32_t c = todo.front();
    todo.pop_front();
    if (c >= next_.size()) continue;
    for (uint32_t n : next_[c]) {
      if (!parent.try_emplace(n, c).second) continue;
      if (n == to) {
        out.clear();
        for (uint32_t x = to; x != from; x = parent[x]) out.push_back(x);
        out.push_back(from);
        std::reverse(out.begin(), out.end());
        return true;
      }
      todo.push_back(n);
    }
  }
  return false;
}

void LockCheck::add_order(const HeldLock& from, uint32_t to, const void* site) {
  // A lock an earlier work item left held orders nothing the worker does
  // after it (the note of work_returned names it).
  if (from.leaked) return;
  // Two locks of one class held at once: a fault unless the class allows
  // several (a wait/wound context takes any number in any order); nested
  // objects declare their nesting by a subclass (a nested lock call).
  if (from.cls == to && registry().classes[to].many) return;
  const uint64_t key = uint64_t(from.cls) << 32 | to;
  if (edges_.count(key)) return;
  Kernel& k = *g_kernel;
  Edge e{};
  e.from = from.cls;
  e.to = to;
  e.thread = context_name(k);
  e.at_ns = k.now;
  e.from_site = from.site;
  const int got = backtrace_from(site, e.stack, kStackDepth);
  for (int i = got; i < kStackDepth; ++i) e.stack[i] = nullptr;
  const Edge& same = edges_.emplace(key, e).first->second;
  if (from.cls == to) {
    report_cycle(same, {to});
    return;
  }
  std::vector<uint32_t> back;
  const bool cycle = path(to, from.cls, back);
  const Edge& added = same;
  if (next_.size() <= std::max(from.cls, to)) next_.resize(std::max(from.cls, to) + 1);
  next_[from.cls].push_back(to);
  if (cycle) report_cycle(added, back);
}

void LockCheck::report_cycle(const Edge& added, const std::vector<uint32_t>& back) {
  // Every address of the report named in one call.
  std::vector<const Edge*> chain{&added};
  for (size_t i = 0; i + 1 < back.size(); ++i) chain.push_back(&edges_.at(uint64_t(back[i]) << 32 | back[i + 1]));
  std::vector<const void*> pcs;
  for (const Edge* e : chain) {
    pcs.push_back(e->from_site);
    for (const void* p : e->stack)
      if (p) pcs.push_back(p);
  }
  const std::vector<std::string> names = symbolize(pcs);
  size_t at = 0;
  std::string text = back.size() == 1 ? std::string("lock order: two locks of one class held at once, no nesting declared:")
                                      : "lock order: a cycle of " + std::to_string(back.size()) + " classes:";
  for (size_t i = 0; i < chain.size(); ++i) {
    const Edge& e = *chain[i];
    char head[160];
    snprintf(head, sizeof head, "\n  %s %s at %.3f ms: holding ", i == 0 ? "now" : "before", e.thread.c_str(),
             double(e.at_ns) / 1e6);
    text += head;
    text += class_name(e.from) + " (taken at " + names[at++] + ")\n    it takes " + class_name(e.to) + " at";
    for (const void* p : e.stack)
      if (p) text += "\n      " + names[at++];
  }
  fprintf(stderr, "sim: %s\n", text.c_str());
  reports.push_back(text);
  if (lock_faults_abort(*g_kernel)) abort();
}

}  // namespace sim

// ---- the hooks ---------------------------------------------------------------------

namespace orv::lockcheck {

using sim::g_kernel;
using sim::t_ctx;

namespace {
// The class of an init call's place, by its file name's pointer (a
// literal, __builtin_FILE) and line: the string key below is built once a
// place, not at every init (every lock of every object the driver makes).
// Two literals of one file give two entries of the same class.  A named
// class (a wait/wound class's name) takes the string path every time.
struct InitSite {
  const char* file;
  int line;
  Kind kind;
  bool operator==(const InitSite& o) const {
    return file == o.file && line == o.line && kind == o.kind;
  }
};
struct InitSiteHash {
  size_t operator()(const InitSite& s) const {
    uint64_t h = reinterpret_cast<uintptr_t>(s.file) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(s.line)) << 8 | uint64_t(s.kind);
    return size_t(h ^ (h >> 31));
  }
};
}  // namespace

void init(const void* lock, Kind kind, const char* file, int line, const char* name) {
  sim::Kernel* k = g_kernel;
  if (!k || !lock) return;
  static auto* sites = new std::unordered_map<InitSite, uint32_t, InitSiteHash>;
  const InitSite site{file, line, kind};
  if (auto it = name ? sites->end() : sites->find(site); it != sites->end()) {
    k->lockcheck->set_class(lock, it->second);
    return;
  }
  std::string key;
  if (name) {
    key = name;
  } else {
    key = file ? file : "?";
    key += ":" + std::to_string(line);
  }
  const uint32_t cls = sim::registry().keyed(std::string(1, char('0' + kind)) + key, kind, key);
  if (kind == kWwMutex) sim::registry().classes[cls].many = true;
  if (!name) sites->emplace(site, cls);
  k->lockcheck->set_class(lock, cls);
}

void acquire(const void* lock, Kind kind, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || sim::lockcheck_paused) return;
  sim::LockCheck& c = *k->lockcheck;
  if (const uint32_t cls = c.class_of(lock, kind, site)) c.acquire(k->held_here(), lock, cls, site, true);
}

void acquired_try(const void* lock, Kind kind, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || sim::lockcheck_paused) return;
  sim::LockCheck& c = *k->lockcheck;
  if (const uint32_t cls = c.class_of(lock, kind, site)) c.acquire(k->held_here(), lock, cls, site, false);
}

void acquire_nested(const void* lock, Kind kind, unsigned subclass, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  sim::LockCheck& c = *k->lockcheck;
  if (const uint32_t cls = c.class_of(lock, kind, site))
    c.acquire(k->held_here(), lock, sim::registry().subclass(cls, subclass), site, true);
}

void untracked(const void* lock) {
  if (sim::Kernel* k = g_kernel) k->lockcheck->set_class(lock, 0);
}

void release(const void* lock) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || sim::lockcheck_paused) return;
  k->lockcheck->release(k->held_here(), lock);
}

void forget(const void* start, size_t bytes) {
  sim::Kernel* k = g_kernel;
  if (!k) return;
  const uintptr_t a = reinterpret_cast<uintptr_t>(start);
  k->lockcheck->forget(a, a + bytes);
}

namespace {
uint32_t work_class(const void* func) { return sim::registry().at_pc(func, kWork); }
}  // namespace

void work_begin(const void* queue, const void* func) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || !func) return;
  sim::LockCheck& c = *k->lockcheck;
  sim::HeldLocks& h = k->held_here();
  const void* site = __builtin_return_address(0);
  if (queue) c.acquire(h, queue, c.class_of(queue, kWorkqueue, site), site, true);
  c.acquire(h, func, work_class(func), site, true);
}

void work_end(const void* queue, const void* func) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || !func) return;
  sim::LockCheck& c = *k->lockcheck;
  sim::HeldLocks& h = k->held_here();
  c.work_returned(h, func);
  c.release(h, func);
  if (queue) c.release(h, queue);
}

void wait_work(const void* func, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || !func) return;
  sim::LockCheck& c = *k->lockcheck;
  sim::HeldLocks& h = k->held_here();
  c.acquire(h, func, work_class(func), site, true);
  c.release(h, func);
}

void wait_queue(const void* queue, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || !queue) return;
  sim::LockCheck& c = *k->lockcheck;
  sim::HeldLocks& h = k->held_here();
  c.acquire(h, queue, c.class_of(queue, kWorkqueue, site), site, true);
  c.release(h, queue);
}

void queue_init(const void* queue, const char* name) {
  sim::Kernel* k = g_kernel;
  if (!k || !queue) return;
  const std::string key = name ? name : "?";
  k->lockcheck->set_class(queue, sim::registry().keyed("q" + key, kWorkqueue, "\"" + key + "\""));
}

void wait_returned() {
  sim::Kernel* k = g_kernel;
  sim::Context* ctx = t_ctx;
  if (!k || !ctx) return;
  sim::LockCheck& c = *k->lockcheck;
  if (c.spin_ctx != ctx || c.spin_now != k->now) {
    c.spin_ctx = ctx;
    c.spin_now = k->now;
    c.spin_count = 0;
    return;
  }
  if (++c.spin_count < sim::LockCheck::kSpinWaits) return;
  c.spin_count = 0;
  {
    // The report's strings go before the thread is unwound below, which
    // runs no destructor of this frame.
    const void* stack[sim::LockCheck::kStackDepth + 2];
    const int n = sim::backtrace_from(nullptr, stack, sim::LockCheck::kStackDepth + 2);
    std::vector<const void*> pcs(stack, stack + n);
    const std::vector<std::string> names = sim::symbolize(pcs);
    char head[200];
    snprintf(head, sizeof head, "spin: %s loops on a wait that returns at once (%u waits, virtual time stays at %.3f ms):",
             sim::context_name(*k).c_str(), sim::LockCheck::kSpinWaits, double(k->now) / 1e6);
    std::string text = head;
    for (const std::string& s : names) text += "\n      " + s;
    fprintf(stderr, "sim: %s\n", text.c_str());
    c.reports.push_back(std::move(text));
  }
  if (sim::lock_faults_abort(*k)) abort();
  // The spinning thread ends (the controller cannot: it spins on).
  if (sim::OsThread* t = k->current_thread()) {
    t->killed = true;
    k->unwind_to_start(t);
  }
}

}  // namespace orv::lockcheck

namespace orv::lockcheck {

namespace {
// The class of a pseudo-lock: a code address for timers and threads, a name
// for a section.  A named section other than fence signalling may be held
// several times at once (a commit tail waits for the previous commit's).
uint32_t pseudo_class(Kind kind, const void* key) {
  sim::Registry& r = sim::registry();
  if (kind != kSection) return r.at_pc(key, kind);
  // A section's class by its name's pointer first (the names are literals
  // of a few call sites), by its text once a pointer.
  static auto* by_pointer = new std::unordered_map<const void*, uint32_t>;
  if (auto it = by_pointer->find(key); it != by_pointer->end()) return it->second;
  const char* name = static_cast<const char*>(key);
  const uint32_t cls = r.keyed(std::string("s") + name, kind, std::string("\"") + name + "\"");
  if (strcmp(name, "fence signalling") != 0) r.classes[cls].many = true;
  by_pointer->emplace(key, cls);
  return cls;
}

// The token of the fence-signalling sections.
constinit const char fence_signalling_token = 0;
constexpr long kNoBound = 0x7fffffff;  // MAX_SCHEDULE_TIMEOUT
}  // namespace

void section_begin(const void* token, Kind kind, const void* key) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || !key) return;
  k->lockcheck->acquire(k->held_here(), token, pseudo_class(kind, key), __builtin_return_address(0), false);
}

void section_end(const void* token) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  k->lockcheck->release(k->held_here(), token);
}

void wait_section(Kind kind, const void* key, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx || !key) return;
  sim::LockCheck& c = *k->lockcheck;
  sim::HeldLocks& h = k->held_here();
  // Its own token: released at once, it matches no section held.
  static constinit const char wait_token = 0;
  c.acquire(h, &wait_token, pseudo_class(kind, key), site, true);
  c.release(h, &wait_token);
}

void fence_signalling_begin() {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  k->lockcheck->acquire(k->held_here(), &fence_signalling_token, pseudo_class(kSection, "fence signalling"),
                        __builtin_return_address(0), false);
}

void fence_signalling_end() { section_end(&fence_signalling_token); }

void wait_fence(long timeout, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  // A bound shorter than the job time-out ends the wait before a reset is
  // due: no deadlock with what the reset takes.
  const long job = k->lockcheck->job_timeout;
  if (timeout < kNoBound && (job <= 0 || timeout < job)) return;
  const bool processing = k->held_here().on_fence_processing > 0;
  wait_section(kSection, processing ? "fence processing" : "fence signalling", site);
}

namespace {
constinit const char fence_processing_token = 0;
}  // namespace

void fence_processing_begin() {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  k->lockcheck->acquire(k->held_here(), &fence_processing_token, pseudo_class(kSection, "fence processing"),
                        __builtin_return_address(0), false);
}

void fence_processing_end() { section_end(&fence_processing_token); }

void fence_wait_on_processing_begin() {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  ++k->held_here().on_fence_processing;
}

void fence_wait_on_processing_end() {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  if (k->held_here().on_fence_processing > 0) --k->held_here().on_fence_processing;
}

void job_timeout(long timeout) {
  sim::Kernel* k = g_kernel;
  if (!k || timeout <= 0 || timeout >= kNoBound) return;
  long& job = k->lockcheck->job_timeout;
  if (job <= 0 || timeout < job) job = timeout;
}

void completion_section(const void* completion, Kind kind, const void* key) {
  sim::Kernel* k = g_kernel;
  if (!k || !completion || !key) return;
  k->lockcheck->set_class(completion, pseudo_class(kind, key));
}

void wait_completion(const void* completion, const void* site) {
  sim::Kernel* k = g_kernel;
  if (!k || !t_ctx) return;
  sim::LockCheck& c = *k->lockcheck;
  const uint32_t cls = c.completion_class(completion);
  if (!cls) return;
  sim::HeldLocks& h = k->held_here();
  static constinit const char wait_token = 0;
  c.acquire(h, &wait_token, cls, site, true);
  c.release(h, &wait_token);
}

}  // namespace orv::lockcheck
