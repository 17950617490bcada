/*
 * Hands the failure text to the status line before raising readerError, so whoever sees the flag
 * finds the report already made.
 */
#include "foundation/reader_error.h"

#include <fmt/format.h>

#include "foundation/status_line.h"

std::atomic<bool> readerError{false};

void gf_reportReaderError(bool traffic, std::string_view text)
{
    gf_showStatus(fmt::format("The {} has stopped with an error: {}",
                              traffic ? "TrafficReader " : "WeatherReader", text),
                  true);
    readerError.exchange(true);
}
