// The integration tests run the real server in-process through the server tests' harness.
#include "tests/server/support/harness.cpp"  // NOLINT: one harness for both test modules
