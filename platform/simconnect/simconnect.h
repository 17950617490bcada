#pragma once
// The simulator's client calls, as the program uses them. On this machine they are carried out by
// the in-process simulator stand-in (simulator_control.h drives it).
//
// Every call returns a result: 0 (S_OK) when the call was sent, a negative value when it was not.
// What the simulator makes of a sent call comes back later as records, delivered only inside
// SimConnect_CallDispatch, on the calling thread, in the order they arose; an error found in a
// sent call comes back as an EXCEPTION record that names the call's packet id.
// All calls may be made from several threads and from inside the dispatch callback.

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The connection, filled by SimConnect_Open; 0 is no connection.
using SimConnectHandle = std::uintptr_t;

// "None" for ids and indexes (the datum id of SimConnect_AddToDataDefinition, a group id).
inline constexpr std::uint32_t SIMCONNECT_UNUSED = 0xFFFFFFFFu;
// The object id that names the user aircraft in requests.
inline constexpr std::uint32_t SIMCONNECT_OBJECT_ID_USER = 0;
inline constexpr std::uint32_t SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;

// Data types of a data definition's variables.
inline constexpr std::uint32_t SIMCONNECT_DATATYPE_INT64 = 2;
inline constexpr std::uint32_t SIMCONNECT_DATATYPE_FLOAT64 = 4;
inline constexpr std::uint32_t SIMCONNECT_DATATYPE_STRING32 = 6; // 32 bytes, NUL-padded
inline constexpr std::uint32_t SIMCONNECT_DATATYPE_STRINGV = 11; // NUL-terminated, any length

// Periods of SimConnect_RequestDataOnSimObject.
inline constexpr std::uint32_t SIMCONNECT_PERIOD_NEVER = 0;
inline constexpr std::uint32_t SIMCONNECT_PERIOD_ONCE = 1;
inline constexpr std::uint32_t SIMCONNECT_PERIOD_SECOND = 4;

// Object types (by-type requests, the object added and removed events).
inline constexpr std::uint32_t SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT = 2;
inline constexpr std::uint32_t SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER = 3;

// Exception numbers of EXCEPTION records.
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_ERROR = 1;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_SIZE_MISMATCH = 2;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID = 3;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_VERSION_MISMATCH = 5;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED = 7;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS = 11;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED = 22;
inline constexpr std::uint32_t SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED = 23;

// Record kinds (the id of every record).
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_EXCEPTION = 1;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_OPEN = 2;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_QUIT = 3;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_EVENT = 4;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE = 5;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_EVENT_FILENAME = 6;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_EVENT_FRAME = 7;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_SIMOBJECT_DATA = 8;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE = 9;
inline constexpr std::uint32_t SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID = 12;

// Every record begins with this header; id tells which of the records below it is.
struct SIMCONNECT_RECV {
    std::uint32_t size = 0; // bytes of the whole record, a data block included
    std::uint32_t version = 1;
    std::uint32_t id = 0;
};

struct SIMCONNECT_RECV_EXCEPTION : SIMCONNECT_RECV {
    std::uint32_t exception = 0; // SIMCONNECT_EXCEPTION_...
    std::uint32_t sendId = 0;    // packet id of the call that failed, 0 when none
    std::uint32_t index = 0;     // which argument of that call (1 = the first after the handle)
};

struct SIMCONNECT_RECV_OPEN : SIMCONNECT_RECV {
    char applicationName[256] = {}; // NUL-terminated
    std::uint32_t applicationVersionMajor = 0;
    std::uint32_t applicationVersionMinor = 0;
    std::uint32_t applicationBuildMajor = 0;
    std::uint32_t applicationBuildMinor = 0;
};

struct SIMCONNECT_RECV_QUIT : SIMCONNECT_RECV {};

// A subscribed system event: eventId is the id given at the subscription.
struct SIMCONNECT_RECV_EVENT : SIMCONNECT_RECV {
    std::uint32_t groupId = SIMCONNECT_UNUSED;
    std::uint32_t eventId = 0;
    std::uint32_t data = 0; // "Sim": 1 while a flight runs, else 0
};

// "ObjectAdded" and "ObjectRemoved": data is the object id.
struct SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE : SIMCONNECT_RECV_EVENT {
    std::uint32_t objectType = 0; // SIMCONNECT_SIMOBJECT_TYPE_...
};

// A flight file was loaded (under the "FlightLoaded" subscription).
struct SIMCONNECT_RECV_EVENT_FILENAME : SIMCONNECT_RECV_EVENT {
    char fileName[260] = {}; // NUL-terminated
    std::uint32_t flags = 0;
};

struct SIMCONNECT_RECV_EVENT_FRAME : SIMCONNECT_RECV_EVENT {
    float frameRate = 0;
    float simSpeed = 1;
};

// A data reply: the data block follows the header, laid out from the definition's variables in
// their order (INT64 and FLOAT64 8 bytes, STRING32 32 bytes, STRINGV its text and a NUL).
// The block starts 8-byte aligned.
struct SIMCONNECT_RECV_SIMOBJECT_DATA : SIMCONNECT_RECV {
    std::uint32_t requestId = 0;
    std::uint32_t objectId = 0;
    std::uint32_t defineId = 0;
    std::uint32_t flags = 0;
    std::uint32_t entryNumber = 1; // 1-based number of this reply within its answer
    std::uint32_t outOf = 1;       // replies in the answer
    std::uint32_t defineCount = 0; // variables in the block

    const std::byte* data() const { return reinterpret_cast<const std::byte*>(this + 1); }
    std::size_t dataSize() const { return size - sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA); }
};
static_assert(sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) % 8 == 0);

// One reply of SimConnect_RequestDataOnSimObjectType, one per object found.
struct SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE : SIMCONNECT_RECV_SIMOBJECT_DATA {};

// The object id given to an accepted SimConnect_AICreateNonATCAircraft, sent when it appears.
struct SIMCONNECT_RECV_ASSIGNED_OBJECT_ID : SIMCONNECT_RECV {
    std::uint32_t requestId = 0;
    std::uint32_t objectId = 0;
};

// Where a new AI aircraft starts. Angles in degrees, altitude in feet, airspeed in knots.
struct SIMCONNECT_DATA_INITPOSITION {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    std::uint32_t onGround = 0;
    std::uint32_t airspeed = 0;
};

// The dispatch callback: called once per record inside SimConnect_CallDispatch.
using SimConnectDispatchProc = void (*)(SIMCONNECT_RECV* record, std::uint32_t size, void* context);

HRESULT SimConnect_Open(SimConnectHandle* handle, const char* name, void* window,
                        std::uint32_t userEvent, void* eventHandle, std::uint32_t configIndex);
HRESULT SimConnect_Close(SimConnectHandle handle);
HRESULT SimConnect_CallDispatch(SimConnectHandle handle, SimConnectDispatchProc dispatch,
                                void* context);

HRESULT SimConnect_SubscribeToSystemEvent(SimConnectHandle handle, std::uint32_t eventId,
                                          const char* systemEventName);
HRESULT SimConnect_UnsubscribeFromSystemEvent(SimConnectHandle handle, std::uint32_t eventId);

HRESULT SimConnect_AddToDataDefinition(SimConnectHandle handle, std::uint32_t defineId,
                                       const char* datumName, const char* unitsName,
                                       std::uint32_t datumType = SIMCONNECT_DATATYPE_FLOAT64,
                                       float epsilon = 0,
                                       std::uint32_t datumId = SIMCONNECT_UNUSED);
HRESULT SimConnect_ClearDataDefinition(SimConnectHandle handle, std::uint32_t defineId);

HRESULT SimConnect_MapClientEventToSimEvent(SimConnectHandle handle, std::uint32_t eventId,
                                            const char* eventName);
HRESULT SimConnect_AddClientEventToNotificationGroup(SimConnectHandle handle,
                                                     std::uint32_t groupId, std::uint32_t eventId,
                                                     bool maskable = false);
HRESULT SimConnect_SetNotificationGroupPriority(SimConnectHandle handle, std::uint32_t groupId,
                                                std::uint32_t priority);

HRESULT SimConnect_RequestDataOnSimObject(SimConnectHandle handle, std::uint32_t requestId,
                                          std::uint32_t defineId, std::uint32_t objectId,
                                          std::uint32_t period, std::uint32_t flags = 0,
                                          std::uint32_t origin = 0, std::uint32_t interval = 0,
                                          std::uint32_t limit = 0);
HRESULT SimConnect_RequestDataOnSimObjectType(SimConnectHandle handle, std::uint32_t requestId,
                                              std::uint32_t defineId, std::uint32_t radiusMetres,
                                              std::uint32_t objectType);
// data holds one data block of the definition; unitSize is its size in bytes.
HRESULT SimConnect_SetDataOnSimObject(SimConnectHandle handle, std::uint32_t defineId,
                                      std::uint32_t objectId, std::uint32_t flags,
                                      std::uint32_t arrayCount, std::uint32_t unitSize,
                                      const void* data);
HRESULT SimConnect_TransmitClientEvent(SimConnectHandle handle, std::uint32_t objectId,
                                       std::uint32_t eventId, std::uint32_t data,
                                       std::uint32_t groupId, std::uint32_t flags);

HRESULT SimConnect_AICreateNonATCAircraft(SimConnectHandle handle, const char* containerTitle,
                                          const char* tailNumber,
                                          SIMCONNECT_DATA_INITPOSITION initPosition,
                                          std::uint32_t requestId);
HRESULT SimConnect_AIRemoveObject(SimConnectHandle handle, std::uint32_t objectId,
                                  std::uint32_t requestId);
HRESULT SimConnect_AIReleaseControl(SimConnectHandle handle, std::uint32_t objectId,
                                    std::uint32_t requestId);
HRESULT SimConnect_AISetAircraftFlightPlan(SimConnectHandle handle, std::uint32_t objectId,
                                           const char* flightPlanPath, std::uint32_t requestId);

// The packet id of the last call sent on the connection.
HRESULT SimConnect_GetLastSentPacketID(SimConnectHandle handle, std::uint32_t* packetId);
