#pragma once
// The TCP link that serves RealTraffic the user aircraft's position, in the line protocol of the
// Aerowinx PSX simulator: the program is the server, RealTraffic the client. The program asks
// once per traffic run for RealTraffic's version and level ("Qs999=version"), then sends the
// position ("Qs121=") once a second and, at the professional level, the simulator time
// ("Qs123=") every 15 seconds; "exit" says goodbye.
//
// Threads: everything runs on the start-up worker, which becomes the main-loop thread, except
// gf_closeRealTrafficLink, which the exit worker calls. No call blocks the main loop: waiting for
// RealTraffic to come back is a look at the listening socket at each position send, and a send
// to a RealTraffic that stopped reading fails after a bounded time.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// True while RealTraffic reports its professional level; the program's clock then follows the
// traffic timestamps.
extern std::atomic<bool> rtProfessional;
// True from an accepted connection until a send fails or the link is closed.
extern std::atomic<bool> rtConnected;

// The user aircraft's values that the position line is made of.
struct UserPose {
    double latitude = 0.0;    // degrees
    double longitude = 0.0;   // degrees
    double pitch = 0.0;       // radians
    double bank = 0.0;        // radians
    double heading = 0.0;     // true heading, radians
    double altitude = 0.0;    // feet
    double groundSpeed = 0.0; // knots
};

// The user aircraft's values for the position line, from the main-loop thread's copy of the
// user aircraft (main-loop thread).
UserPose gf_userPoseForRealTraffic();

// The position line: pitch and bank (radians x 100000) and altitude (ft x 1000) as whole
// numbers; heading, latitude and longitude in radians with six decimals; ground speed (kt x
// 1000) in the shortest form that reads back as the same double. Ends with CR LF.
std::string gf_positionLine(const UserPose& user);

// Opens the listening socket on 127.0.0.1 at the port (decimal text). Throws
// vtm::SysErrorException: 1 for a port text that names no port, 2 to 6 for the socket calls.
void gf_openRealTrafficServer(std::string_view portText);

// With RealTraffic on this PC: waits for RealTraffic to connect and asks for its version and
// level, which set rtProfessional and the edition text. A RealTraffic that goes away during the
// exchange is waited for again. Returns without a connection only when an exit is under way or
// the link was closed. A reply that is not a JSON object, or whose "version" is not a text or
// "level" not a number, throws the JSON library's exception.
void gf_waitForRealTraffic();

// Sends "Qs123=" with the seconds in milliseconds while connected, for seconds > 0. A failed
// send means RealTraffic has gone.
void gf_sendSimTime(int64_t seconds);

// With RealTraffic on this PC and a valid user position: sends the position line while
// connected (a failed send means RealTraffic has gone: realTrafficGone is raised so the main
// loop removes its live aircraft, and the feed is reset); otherwise takes RealTraffic's connection when it has come back, without
// waiting for it.
void gf_sendUserPosition();

// RealTraffic went away after a failed send: the main loop removes every live aircraft and
// clears it. Raised by the thread that sent, exchanged by the main-loop thread.
extern std::atomic<bool> realTrafficGone;

// Sends "exit" while connected and closes both sockets. Ends a wait for RealTraffic on the other
// thread; from its start that thread leaves the link alone, so the close ends within a second
// whatever the link was doing. Sends and waits on the link then do nothing until the next
// gf_openRealTrafficServer. Any thread.
void gf_closeRealTrafficLink();
