#pragma once
// The report of a reader thread that ended by an exception; the main loop ends the run on it.

#include <atomic>
#include <string_view>

// A reader thread has failed; cleared by a restart.
extern std::atomic<bool> readerError;

// Shows "The {} has stopped with an error: {}" on the status line (logged), naming the traffic or
// the weather reader, and sets readerError. Any thread.
void gf_reportReaderError(bool traffic, std::string_view text);
