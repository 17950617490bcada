#include "feed/qnh_reader.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "feed/feed_lamps.h"
#include "foundation/log.h"
#include "foundation/window_state.h"
#include "platform/ui/window.h"

namespace {

constexpr int32_t lowestQnh = 930;
constexpr int32_t highestQnh = 1080;
// Hundredths of an inch of mercury to hectopascals.
constexpr double hPaPerHundredthInHg = 0.33865307;
// Numbers beyond this cannot be a pressure and would not fit the conversions below.
constexpr double largestNumber = 2147483647.0;

void lf_logNoQnh(WeatherWarnings& warnings, std::string_view datagram)
{
    gf_logThrottled(warnings.noQnh, gf_log, [&] { return fmt::format("no QNH {}", datagram); });
}

void lf_logStrange(WeatherWarnings& warnings, std::string_view value, std::string_view datagram)
{
    gf_logThrottled(warnings.strange, gf_log,
                    [&] { return fmt::format("? Strange QNH {} found in {}", value, datagram); });
}

// The member's number as a whole number, or none (logged) when it has no reading. A member that
// cannot be read leaves the last valid QNH in place.
std::optional<int32_t> lf_readMember(const nlohmann::json& member, std::string_view datagram,
                                     WeatherWarnings& warnings)
{
    if (member.is_number_integer() || member.is_number_float()) {
        const double number = member.get<double>();
        if (!(std::abs(number) <= largestNumber)) {
            lf_logStrange(warnings, member.dump(), datagram);
            return std::nullopt;
        }
        if (member.is_number_integer())
            return static_cast<int32_t>(member.get<int64_t>());
        // Single precision, as RealTraffic's value is meant; halves away from zero.
        return static_cast<int32_t>(std::lround(static_cast<float>(number)));
    }
    if (member.is_string()) {
        try {
            return std::stoi(member.get<std::string>());
        } catch (const std::invalid_argument& error) {
            gf_logThrottled(warnings.invalidText, gf_logWarning, [&] {
                return fmt::format("QNH string invalid arg: {}", error.what());
            });
        } catch (const std::out_of_range& error) {
            gf_logThrottled(warnings.outOfRange, gf_logWarning, [&] {
                return fmt::format("QNH string out of range: {}", error.what());
            });
        }
        return std::nullopt;
    }
    lf_logNoQnh(warnings, datagram);
    return std::nullopt;
}

// The QNH of the weather text in hPa before the range check, or none (logged).
std::optional<int32_t> lf_readQnh(const nlohmann::json& weather, std::string_view datagram,
                                  WeatherWarnings& warnings)
{
    if (!weather.is_null() && !weather.is_object())
        throw std::invalid_argument("the weather text is not a JSON object");
    const auto member = weather.is_null() ? weather.end() : weather.find("QNH");
    if (member == weather.end() || member->is_null() ||
        ((member->is_object() || member->is_array()) && member->empty())) {
        lf_logNoQnh(warnings, datagram);
        return std::nullopt;
    }
    auto value = lf_readMember(*member, datagram, warnings);
    if (value && *value > highestQnh)
        value = static_cast<int32_t>(std::lround(*value * hPaPerHundredthInHg));
    return value;
}

void lf_weatherLampOn() { gf_setWeatherLamp(FeedLamp::Receiving); }

} // namespace

std::atomic<int32_t> currentQnh{standardQnh};

void WeatherWarnings::reset()
{
    for (LogThrottle* throttle : {&noQnh, &strange, &invalidText, &outOfRange, &exception})
        throttle->reset();
}
QnhReader qnhReader;

QnhReader::QnhReader() : UdpReader({"QNH Reader", false}) {}

void QnhReader::onDatagram()
{
    try {
        const auto weather = nlohmann::json::parse(currentDatagram);
        const auto qnh = lf_readQnh(weather, currentDatagram, warnings);
        if (!qnh)
            return;
        if (*qnh < lowestQnh || *qnh > highestQnh) {
            lf_logStrange(warnings, std::to_string(*qnh), currentDatagram);
            return;
        }
        store(*qnh);
    } catch (const std::exception& error) {
        gf_logThrottled(warnings.exception, gf_log, [&] {
            return fmt::format("Exception {}, in {}", error.what(), currentDatagram);
        });
    }
}

// A standard value is stored again every time, so that it turns a silent lamp back on.
void QnhReader::store(int32_t qnh)
{
    if (qnh == lastQnh.load() && qnh != standardQnh)
        return;
    lastQnh.store(qnh);
    currentQnh.exchange(qnh);
    windowState.qnhShown.store(qnh);
    FeedLamp silent = FeedLamp::Silent;
    windowState.weatherLamp.compare_exchange_strong(silent, FeedLamp::Receiving);
    ui::gf_invalidate(window_bands::statusPanel);
}

void QnhReader::onStopped() { gf_log("QNH Reader has stopped"); }

void gf_qnhReaderThread(int port) { qnhReader.run(port, lf_weatherLampOn); }
