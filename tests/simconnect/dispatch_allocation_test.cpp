// The program polls the stand-in's dispatch every millisecond: a dispatch with nothing to
// deliver must not allocate. Every allocation of this test binary is counted while the calling
// thread asks for it.

#include "tests/simconnect/simulator_client.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool countAllocations = false;
thread_local std::size_t allocations = 0;

} // namespace

// Every form that pairs with the plain operator delete is replaced, so that the memory of each
// is given back the way it was taken (also under the address sanitizer).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (countAllocations)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size)
{
    if (void* memory = operator new(size, std::nothrow))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

TEST(SimulatorDispatch, AllocatesNothingWhenNothingIsQueued)
{
    SimulatorSettings settings = gf_testSettings();
    // While no flight runs no frames and no periodic data are due.
    settings.flightRunning = false;
    gf_simulatorStart(settings);
    SimulatorClient client;
    client.open();
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, 201, "Sim"), S_OK);
    ASSERT_TRUE(client.dispatchUntil([&] { return client.records.size() == 2; }));

    countAllocations = true;
    for (int call = 0; call < 1000; ++call)
        client.dispatch();
    countAllocations = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(client.records.size(), 2u);
    gf_simulatorStop();
}

} // namespace
