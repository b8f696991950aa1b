// The owner of the test binaries' precompiled header (CMakeLists.txt,
// ORV_TEST_PCH): the header is built with this target's flags.
