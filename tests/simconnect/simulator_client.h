#pragma once
// A test client of the simulator stand-in: one connection and every record it was given.

#include "platform/simconnect/simconnect.h"
#include "platform/simconnect/simulator_control.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// One delivered record, copied out of the callback.
struct Received {
    std::vector<std::byte> bytes;

    std::uint32_t id() const { return as<SIMCONNECT_RECV>().id; }
    template <class Record>
    Record as() const
    {
        Record record;
        std::memcpy(static_cast<void*>(&record), bytes.data(),
                    std::min(sizeof record, bytes.size()));
        return record;
    }
    // A value of the data block of a data reply, at its offset within the block.
    template <class Value>
    Value field(std::size_t offset) const
    {
        Value value{};
        std::memcpy(&value, bytes.data() + sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) + offset,
                    sizeof value);
        return value;
    }
    std::string text(std::size_t offset) const
    {
        return reinterpret_cast<const char*>(bytes.data() + sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) +
                                             offset);
    }
};

class SimulatorClient {
public:
    // Opens the connection (the simulator must be running).
    void open()
    {
        ASSERT_EQ(SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0), S_OK);
    }

    HRESULT dispatch() { return SimConnect_CallDispatch(handle, &SimulatorClient::collect, this); }

    // Dispatches until the condition holds on what was received; false after the timeout.
    bool dispatchUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return testing_support::waitFor(
            [&] {
                dispatch();
                return condition();
            },
            timeout);
    }

    std::vector<Received> ofKind(std::uint32_t id) const
    {
        std::vector<Received> found;
        for (const auto& record : records)
            if (record.id() == id)
                found.push_back(record);
        return found;
    }

    // Data replies of one request.
    std::vector<Received> replies(std::uint32_t requestId,
                                  std::uint32_t kind = SIMCONNECT_RECV_ID_SIMOBJECT_DATA) const
    {
        std::vector<Received> found;
        for (const auto& record : ofKind(kind))
            if (record.as<SIMCONNECT_RECV_SIMOBJECT_DATA>().requestId == requestId)
                found.push_back(record);
        return found;
    }

    std::vector<Received> events(std::uint32_t eventId,
                                 std::uint32_t kind = SIMCONNECT_RECV_ID_EVENT) const
    {
        std::vector<Received> found;
        for (const auto& record : ofKind(kind))
            if (record.as<SIMCONNECT_RECV_EVENT>().eventId == eventId)
                found.push_back(record);
        return found;
    }

    std::uint32_t lastPacketId() const
    {
        std::uint32_t packetId = 0;
        EXPECT_EQ(SimConnect_GetLastSentPacketID(handle, &packetId), S_OK);
        return packetId;
    }

    SimConnectHandle handle = 0;
    std::vector<Received> records;
    // Called for every record inside the dispatch, after it was kept.
    std::function<void(const Received&)> onRecord;

private:
    static void collect(SIMCONNECT_RECV* record, std::uint32_t size, void* context)
    {
        auto& client = *static_cast<SimulatorClient*>(context);
        EXPECT_EQ(size, record->size);
        const auto* bytes = reinterpret_cast<const std::byte*>(record);
        client.records.push_back({{bytes, bytes + size}});
        if (client.onRecord)
            client.onRecord(client.records.back());
    }
};

// The settings of the tests: a short second, a user aircraft on the ground at an airport.
inline SimulatorSettings gf_testSettings()
{
    SimulatorSettings settings;
    settings.secondMs = 50;
    settings.frameRate = 100;
    settings.groundAltitude = -11;
    settings.user.latitude = 52.3086;
    settings.user.longitude = 4.7639;
    settings.user.altitude = -11;
    settings.user.heading = 240;
    settings.user.groundSpeed = 3;
    settings.userTitle = "Airbus A320 Neo Asobo";
    settings.userModel = "A20N";
    return settings;
}
