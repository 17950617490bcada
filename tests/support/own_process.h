#pragma once
// A whole-program test that runs the program inside the test's process (gf_processStart) leaves
// behind what a process keeps: the request of its final exit, the simulator stand-in started from
// its scenario at the first use, what is read once per process. Such a test runs in a process of
// its own, so that the tests after it in the same binary start as the program's first run.

namespace testing_support {

// True where the calling test goes on: in the process started for it, or when the binary runs
// this test alone. Elsewhere it runs the test binary again for this one test, waits for it, fails
// the test when that run failed, and returns false.
bool inProcessOfItsOwn();

} // namespace testing_support
