// How the tests register with GoogleTest, cheaper to compile: the same
// tests, in the same order, with the same names, run the same way.
//
// Every test (TEST, TEST_F): GoogleTest's registration makes a factory class
// template of each test class (a class, its table of virtual functions and
// three functions), about 5,800 of the 61,000 functions of the Display Core
// tests' unit.  Here a test is made by one function of its class, handed to
// one factory class compiled once (tests/support/test_registration.cpp).
//
// Value-parameterised suites (TEST_P, INSTANTIATE_TEST_SUITE_P), registered
// through one parameter type for every suite.
//
// GoogleTest's own macros make the registry's suite record, its pattern
// holder, the test meta-factories and the suite's set-up resolver templates
// of every fixture class, so that each suite of a unit instantiated and
// generated the registry's whole registration loop (its vectors, shared
// pointers, name set and printer calls) again for its own fixture: about
// 100 ms of a test unit's compile per suite.  The macros below hand the
// registry one type, `orvtest::param::Value` (the address of a case and the
// functions that know its type), so that record is one class for all suites,
// compiled once in tests/support/test_registration.cpp.  Per suite are left only
// what must know the case's type: the generator's walk, the case's printer,
// the name function and each test's factory, a few small functions.
//
// What a test sees is GoogleTest's: the same tests in the same order and
// with the same names (prefix/suite.test/name), the same printed value of
// each case (`GetParam() = ...` in a listing), the same checks of case names,
// suites that are never instantiated reported as before, GetParam() and a
// fixture's SetUpTestSuite/TearDownTestSuite as before.  The suite's generator
// is the expression the test gives, converted to the suite's ParamType as
// GoogleTest converts it.
//
// Included after <gtest/gtest.h> (the tests' precompiled header, or
// `-include` for the units without it); a unit that includes GoogleTest's
// own header afterwards keeps these definitions (the header guards).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>

namespace orvtest::param {

// What the registry needs of one case type: the walk of a generator of it
// (the generator and its iterators are kept behind void pointers), and the
// printer of a case.
struct Ops {
  void* (*begin)(const void* gen);
  void* (*end)(const void* gen);
  void* (*clone)(const void* it);
  void (*advance)(void* it);
  const void* (*current)(const void* it);
  bool (*equals)(const void* it, const void* other);
  void (*destroy_iterator)(void* it);
  void (*destroy_generator)(void* gen);
  void (*print)(const void* value, std::ostream* os);
};

// One case as the registry holds it: valid while the registry walks its
// generator (a test's factory copies the case itself).
struct Value {
  const void* p;
  const Ops* ops;
};
// GoogleTest prints a case (its listing, its reports) as it prints the case
// itself.
void PrintTo(const Value& v, std::ostream* os);

template <class T>
struct OpsOf {
  using Gen = ::testing::internal::ParamGenerator<T>;
  using It = typename Gen::iterator;
  static void* begin(const void* g) { return new It(static_cast<const Gen*>(g)->begin()); }
  static void* end(const void* g) { return new It(static_cast<const Gen*>(g)->end()); }
  static void* clone(const void* it) { return new It(*static_cast<const It*>(it)); }
  static void advance(void* it) { ++*static_cast<It*>(it); }
  static const void* current(const void* it) { return &**static_cast<const It*>(it); }
  static bool equals(const void* a, const void* b) { return *static_cast<const It*>(a) == *static_cast<const It*>(b); }
  static void destroy_iterator(void* it) { delete static_cast<It*>(it); }
  static void destroy_generator(void* g) { delete static_cast<Gen*>(g); }
  static void print(const void* v, std::ostream* os) {
    ::testing::internal::UniversalTersePrinter<T>::Print(*static_cast<const T*>(v), os);
  }
  static constexpr Ops ops{&begin, &end, &clone, &advance, &current, &equals, &destroy_iterator, &destroy_generator,
                           &print};
};

// The generator of the registry's type over a generator of the cases (kept).
::testing::internal::ParamGenerator<Value> erase_generator(void* gen, const Ops* ops);
template <class T>
::testing::internal::ParamGenerator<Value> erase(const ::testing::internal::ParamGenerator<T>& gen) {
  return erase_generator(new ::testing::internal::ParamGenerator<T>(gen), &OpsOf<T>::ops);
}

// A fixture class as the registry tells suites apart: two classes of one
// name in one program are refused, as GoogleTest refuses them, and the
// class's suite set-up and tear-down run for each of its suites.
struct Fixture {
  void (*set_up_suite)();
  void (*tear_down_suite)();
};
// Derived from the fixture, as GoogleTest's own resolver is, so that a
// protected SetUpTestSuite is reached.
template <class S>
struct FixtureOf : S {
  static_assert(&S::SetUpTestCase == &::testing::Test::SetUpTestCase &&
                    &S::TearDownTestCase == &::testing::Test::TearDownTestCase,
                "a parameterised fixture sets up its suite in SetUpTestSuite/TearDownTestSuite");
  static constexpr Fixture fixture{&S::SetUpTestSuite, &S::TearDownTestSuite};
};
template <class S>
inline constexpr const Fixture* fixture = &FixtureOf<S>::fixture;

// A test's factory for one case (the case is copied into the factory, as
// GoogleTest's own factory does).
template <class TestClass>
::testing::internal::TestFactoryBase* make_factory(const void* value) {
  return new ::testing::internal::ParameterizedTestFactory<TestClass>(
      *static_cast<const typename TestClass::ParamType*>(value));
}

using FactoryFn = ::testing::internal::TestFactoryBase* (*)(const void* value);
using GeneratorFn = ::testing::internal::ParamGenerator<Value>();
using NameFn = std::string(const ::testing::TestParamInfo<Value>&);
int add_test(const char* suite, const Fixture* fixture, const char* test, FactoryFn factory, const char* file,
             int line);
int add_instantiation(const char* suite, const Fixture* fixture, const char* prefix, GeneratorFn* generator,
                      NameFn* name, const char* file, int line);

// The number of arguments of an instantiation after its suite, in an
// unevaluated operand only (GoogleTest's own check made a tuple of them).
template <class... A>
std::integral_constant<std::size_t, sizeof...(A)> count_args(const A&...);

}  // namespace orvtest::param

namespace orvtest {

// The factory of a test: it makes the test by `make` (GoogleTest's own
// factory does `new TestClass` too).
using MakeTestFn = ::testing::Test* (*)();
::testing::internal::TestFactoryBase* test_factory(MakeTestFn make);
template <class TestClass>
::testing::Test* make_test() {
  return new TestClass;
}

}  // namespace orvtest

// GoogleTest's own definition of a test but for its factory.
#undef GTEST_TEST_
#define GTEST_TEST_(test_suite_name, test_name, parent_class, parent_id)                                       \
  static_assert(sizeof(GTEST_STRINGIFY_(test_suite_name)) > 1, "test_suite_name must not be empty");           \
  static_assert(sizeof(GTEST_STRINGIFY_(test_name)) > 1, "test_name must not be empty");                       \
  class GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) : public parent_class {                              \
   public:                                                                                                      \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)() = default;                                             \
    ~GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)() override = default;                                   \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)                                                          \
    (const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &) = delete;                                      \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) & operator=(                                             \
        const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &) = delete; /* NOLINT */                      \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)                                                          \
    (GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &&) noexcept = delete;                                  \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) & operator=(                                             \
        GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &&) noexcept = delete; /* NOLINT */                  \
                                                                                                                \
   private:                                                                                                     \
    void TestBody() override;                                                                                   \
    static ::testing::TestInfo* const test_info_ GTEST_ATTRIBUTE_UNUSED_;                                       \
  };                                                                                                            \
                                                                                                                \
  ::testing::TestInfo* const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)::test_info_ =                   \
      ::testing::internal::MakeAndRegisterTestInfo(                                                             \
          #test_suite_name, #test_name, nullptr, nullptr, ::testing::internal::CodeLocation(__FILE__, __LINE__), \
          (parent_id), ::testing::internal::SuiteApiResolver<parent_class>::GetSetUpCaseOrSuite(__FILE__, __LINE__), \
          ::testing::internal::SuiteApiResolver<parent_class>::GetTearDownCaseOrSuite(__FILE__, __LINE__),      \
          ::orvtest::test_factory(&::orvtest::make_test<GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)>));  \
  void GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)::TestBody()

#undef TEST_P
#define TEST_P(test_suite_name, test_name)                                                                      \
  class GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) : public test_suite_name {                          \
   public:                                                                                                      \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)() {}                                                     \
    void TestBody() override;                                                                                   \
                                                                                                                \
   private:                                                                                                     \
    static int gtest_registering_dummy_ GTEST_ATTRIBUTE_UNUSED_;                                                \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)                                                          \
    (const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &) = delete;                                      \
    GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) & operator=(                                             \
        const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &) = delete; /* NOLINT */                      \
  };                                                                                                            \
  int GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)::gtest_registering_dummy_ =                            \
      ::orvtest::param::add_test(                                                                               \
          GTEST_STRINGIFY_(test_suite_name), ::orvtest::param::fixture<test_suite_name>,                      \
          GTEST_STRINGIFY_(test_name),                                                                          \
          &::orvtest::param::make_factory<GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)>, __FILE__,        \
          __LINE__);                                                                                            \
  void GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)::TestBody()

#undef INSTANTIATE_TEST_SUITE_P
#define INSTANTIATE_TEST_SUITE_P(prefix, test_suite_name, ...)                                                 \
  static ::testing::internal::ParamGenerator<::orvtest::param::Value>                                           \
      gtest_##prefix##test_suite_name##_EvalGenerator_() {                                                      \
    const ::testing::internal::ParamGenerator<test_suite_name::ParamType> gtest_cases_ =                        \
        GTEST_EXPAND_(GTEST_GET_FIRST_(__VA_ARGS__, DUMMY_PARAM_));                                             \
    return ::orvtest::param::erase(gtest_cases_);                                                               \
  }                                                                                                             \
  static ::std::string gtest_##prefix##test_suite_name##_EvalGenerateName_(                                     \
      const ::testing::TestParamInfo<::orvtest::param::Value>& gtest_erased_) {                                 \
    using gtest_param_type_ = test_suite_name::ParamType;                                                       \
    if (::testing::internal::AlwaysFalse()) {                                                                   \
      ::testing::internal::TestNotEmpty(GTEST_EXPAND_(GTEST_GET_SECOND_(                                        \
          __VA_ARGS__, ::testing::internal::DefaultParamName<gtest_param_type_>, DUMMY_PARAM_)));               \
      static_assert(decltype(::orvtest::param::count_args(__VA_ARGS__))::value <= 2, "Too Many Args!");         \
    }                                                                                                           \
    const ::testing::TestParamInfo<gtest_param_type_> info(                                                     \
        *static_cast<const gtest_param_type_*>(gtest_erased_.param.p), gtest_erased_.index);                   \
    return ((GTEST_EXPAND_(GTEST_GET_SECOND_(                                                                   \
        __VA_ARGS__, ::testing::internal::DefaultParamName<gtest_param_type_>, DUMMY_PARAM_))))(info);          \
  }                                                                                                             \
  static int gtest_##prefix##test_suite_name##_dummy_ GTEST_ATTRIBUTE_UNUSED_ =                                 \
      ::orvtest::param::add_instantiation(GTEST_STRINGIFY_(test_suite_name),                                    \
                                          ::orvtest::param::fixture<test_suite_name>, GTEST_STRINGIFY_(prefix), \
                                          &gtest_##prefix##test_suite_name##_EvalGenerator_,                     \
                                          &gtest_##prefix##test_suite_name##_EvalGenerateName_, __FILE__, __LINE__)
