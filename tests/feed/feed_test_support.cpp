/*
 * Builds traffic lines and runs UDP readers for the feed tests. A line starts from 44 default
 * fields, which set() edits and text() joins with commas. A test sends it to a port found
 * beforehand, where a reader runs its body on a thread of its own, and then looks in Log.txt for
 * what the reader did. The socket helpers throw on failure, so that no test goes on with a broken
 * setup.
 */
#include "feed_test_support.h"

#include <chrono>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace feed_testing {

namespace {

constexpr std::size_t fieldCount = 44;

} // namespace

TrafficLine::TrafficLine() : fields_(fieldCount)
{
    set({{0, "qa"},           {1, "4840226"},   {2, "50.0333"},  {3, "8.5706"},
         {4, "12000"},        {5, "-1200"},     {6, "1000"},     {7, "245.5"},
         {8, "290"},          {9, "DLH4AB"},    {10, "A320"},    {11, "D-AIPA"},
         {12, "FRA"},         {13, "LHR"},      {14, "1736241302.25"},
         {15, "X"},           {16, "0"},        {17, "adsb_icao"}, {18, "11975"},
         {19, "0"},           {20, "300"},      {21, "0.78"},    {22, "0"},
         {23, "5"},           {24, "0"},        {25, "244"},     {26, "0"},
         {27, "0"},           {28, "A3"}});
    // The list above ends at field 28; fields 29 to 43 would otherwise stay empty.
    for (std::size_t field = 29; field < fieldCount; ++field)
        fields_[field] = "0";
}

TrafficLine& TrafficLine::set(std::size_t field, std::string_view value)
{
    // at() throws for an index of 44 or more instead of writing past the line.
    fields_.at(field) = value;
    return *this;
}

TrafficLine& TrafficLine::set(const std::vector<std::pair<std::size_t, std::string>>& edits)
{
    for (const auto& [field, value] : edits)
        set(field, value);
    return *this;
}

std::string TrafficLine::text() const
{
    std::string line;
    for (std::size_t field = 0; field < fields_.size(); ++field) {
        if (field > 0)
            line += ',';
        // Values are not quoted, so a comma inside one would shift the fields after it.
        line += fields_[field];
    }
    return line;
}

uint16_t gf_freePort()
{
    net::UdpSocket probe;
    // Port 0 lets the system choose; the number is known only after the bind.
    if (probe.open() != 0 || probe.bind(net::loopbackAddress, 0) != 0)
        throw std::runtime_error("no free UDP port");
    return probe.localPort();
}

void gf_sendDatagram(uint16_t port, std::string_view datagram)
{
    net::UdpSocket sender;
    if (sender.open() != 0 || sender.sendTo(net::loopbackAddress, port, datagram) != 0)
        throw std::runtime_error("sending a datagram failed");
}

std::vector<std::string> gf_logLinesWith(std::string_view text)
{
    std::vector<std::string> lines;
    for (const std::string& line : testing_support::readLines("Log.txt"))
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

ReaderThread::ReaderThread(UdpReader& reader, void (*body)(int), int port)
    : reader_(reader), thread_([this, body, port] {
          body(port);
          ended_.store(true);
      })
{
}

ReaderThread::~ReaderThread()
{
    if (!ended_.load())
        reader_.requestStop();
    thread_.join();
}

bool ReaderThread::stop(std::chrono::milliseconds timeout)
{
    // After a false return the thread still runs; joining is left to the destructor.
    reader_.requestStop();
    return testing_support::waitFor([this] { return ended(); }, timeout);
}

} // namespace feed_testing
