// The machine start-up the container tests use, shared with this binary.
#include "tests/containers/fixture.cpp"
