#pragma once
// Values the start-up configuration sets at every start, before the readers, the simulator
// thread and the main loop start; they only read them afterwards.

// True when RealTraffic is installed on this PC: the UDP readers then bind 127.0.0.1 and handle
// every datagram, and the RealTraffic link opens its TCP server.
extern bool rtOnThisPc;
