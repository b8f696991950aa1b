// The tests' registration (tests/support/test_registration.h): the one test
// factory class, and GoogleTest's registry record of a value-parameterised
// suite, compiled once here for all suites instead of once per fixture class
// in every test unit.
#include "tests/support/test_registration.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace orvtest::param {
namespace {

using ::testing::internal::CodeLocation;
using ::testing::internal::ParamGenerator;
using ::testing::internal::ParamGeneratorInterface;
using ::testing::internal::ParamIteratorInterface;

class ErasedGenerator;

// Lets GoogleTest walk parameters of differing types as one type, Value: the typed iterator sits
// behind it_, and the functions in ops_ do the work on it. This object owns it_ and destroys it
// once.
class ErasedIterator final : public ParamIteratorInterface<Value> {
 public:
  ErasedIterator(const ErasedGenerator* base, const Ops* ops, void* it) : base_(base), ops_(ops), it_(it) {}
  ~ErasedIterator() override { ops_->destroy_iterator(it_); }
  const ParamGeneratorInterface<Value>* BaseGenerator() const override;
  void Advance() override { ops_->advance(it_); }
  ParamIteratorInterface<Value>* Clone() const override {
    // The typed iterator is cloned too, because each copy destroys its own.
    return new ErasedIterator(base_, ops_, ops_->clone(it_));
  }
  const Value* Current() const override {
    // Current is const but must return a pointer, so the Value is kept in a mutable member; the
    // next call on this iterator overwrites it.
    value_ = Value{ops_->current(it_), ops_};
    return &value_;
  }
  bool Equals(const ParamIteratorInterface<Value>& other) const override {
    // The cast is unchecked and the generators are not compared, so both sides must be
    // ErasedIterators over the same typed iterator, as Begin and End of one generator give.
    return ops_->equals(it_, static_cast<const ErasedIterator&>(other).it_);
  }

 private:
  const ErasedGenerator* base_;
  const Ops* ops_;
  void* it_;
  mutable Value value_{};
};

// Owns the typed generator. Its iterators point back to it, and GoogleTest owns and deletes each
// one it is given.
class ErasedGenerator final : public ParamGeneratorInterface<Value> {
 public:
  ErasedGenerator(void* gen, const Ops* ops) : gen_(gen), ops_(ops) {}
  ~ErasedGenerator() override { ops_->destroy_generator(gen_); }
  ParamIteratorInterface<Value>* Begin() const override { return new ErasedIterator(this, ops_, ops_->begin(gen_)); }
  ParamIteratorInterface<Value>* End() const override { return new ErasedIterator(this, ops_, ops_->end(gen_)); }

 private:
  void* gen_;
  const Ops* ops_;
};

// Defined down here because turning the pointer into its base class needs ErasedGenerator to be
// complete.
const ParamGeneratorInterface<Value>* ErasedIterator::BaseGenerator() const { return base_; }

// The one suite type the registry sees.  Its suite set-up and tear-down are
// those of the fixture class of the suite that runs.
struct Suites;
// Built on first use, so a registration made during another unit's static initialisation already
// finds the map.
std::map<std::string, const Fixture*>& fixtures() {
  static std::map<std::string, const Fixture*> by_name;
  return by_name;
}
const Fixture* running_fixture() {
  const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
  if (!suite) return nullptr;
  std::string name = suite->name();
  // GoogleTest names an instantiated suite with its prefix, while the map is keyed by the bare
  // name: "Fast/QueueTest" is looked up as "QueueTest", and a name without a slash as it stands.
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto found = fixtures().find(name);
  return found == fixtures().end() ? nullptr : found->second;
}
struct Suites : ::testing::Test {
  using ParamType = Value;
  static void SetUpTestSuite() {
    // A fixture whose pointer is still testing::Test's own default has nothing to run and is
    // passed over.
    if (const Fixture* f = running_fixture(); f && f->set_up_suite != &::testing::Test::SetUpTestSuite)
      f->set_up_suite();
  }
  static void TearDownTestSuite() {
    if (const Fixture* f = running_fixture(); f && f->tear_down_suite != &::testing::Test::TearDownTestSuite)
      f->tear_down_suite();
  }
};

::testing::internal::ParameterizedTestSuiteInfo<Suites>* holder(const char* suite, const Fixture* fixture,
                                                               const char* file, int line) {
  // emplace keeps the first entry, so further tests and instantiations of a suite pass only with
  // the same Fixture pointer. The pointer is compared, not the contents.
  const auto [at, added] = fixtures().emplace(suite, fixture);
  if (!added && at->second != fixture) {
    // As GoogleTest refuses two fixture classes of one suite name.
    std::fprintf(stderr, "%s:%d: two different fixture classes are named %s; give them different names\n", file,
                 line, suite);
    std::fflush(stderr);
    std::abort();
  }
  // Every suite is registered with the type Suites, so GoogleTest's own check for mismatched
  // fixture types cannot tell two apart; the check above does that.
  return ::testing::UnitTest::GetInstance()->parameterized_test_registry().GetTestSuitePatternHolder<Suites>(
      suite, CodeLocation(file, line));
}

// One is made per test pattern; GoogleTest asks it for a factory for each parameter value, and
// only the value's pointer is passed on.
class MetaFactory final : public ::testing::internal::TestMetaFactoryBase<Value> {
 public:
  explicit MetaFactory(FactoryFn make) : make_(make) {}
  ::testing::internal::TestFactoryBase* CreateTestFactory(Value value) override { return make_(value.p); }

 private:
  FactoryFn make_;
};

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so messages show the typed parameter and not
// the bytes of Value.
void PrintTo(const Value& v, std::ostream* os) { v.ops->print(v.p, os); }

// Takes over gen: the ParamGenerator shares the new object among its copies, and the last one to
// go destroys gen through ops.
ParamGenerator<Value> erase_generator(void* gen, const Ops* ops) {
  return ParamGenerator<Value>(new ErasedGenerator(gen, ops));
}

// Tests and instantiations of a suite may arrive in either order: whichever comes first creates
// the holder, and GoogleTest combines them when it is initialised.
int add_test(const char* suite, const Fixture* fixture, const char* test, FactoryFn factory, const char* file,
             int line) {
  holder(suite, fixture, file, line)->AddTestPattern(suite, test, new MetaFactory(factory), CodeLocation(file, line));
  return 0;
}

// The generator is only stored here; GoogleTest calls it later, when it expands the suites into
// tests.
int add_instantiation(const char* suite, const Fixture* fixture, const char* prefix, GeneratorFn* generator,
                      NameFn* name, const char* file, int line) {
  return holder(suite, fixture, file, line)->AddTestSuiteInstantiation(prefix, generator, name, file, line);
}

}  // namespace orvtest::param

namespace orvtest {
namespace {

// GoogleTest calls CreateTest for each run of a test and deletes the result, so make_ must return
// a new object every time.
class TestFactory final : public ::testing::internal::TestFactoryBase {
 public:
  explicit TestFactory(MakeTestFn make) : make_(make) {}
  ::testing::Test* CreateTest() override { return make_(); }

 private:
  MakeTestFn make_;
};

}  // namespace

::testing::internal::TestFactoryBase* test_factory(MakeTestFn make) { return new TestFactory(make); }

}  // namespace orvtest
