#include "simlink/user_aircraft.h"

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "platform/ui/window.h"
#include "refdata/aircraft_category.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include <fmt/format.h>

std::string userTitle;
KnownHalfSpan userHalfSpan;

std::optional<double> KnownHalfSpan::get() const
{
    const double nm = nm_;
    if (std::isnan(nm))
        return std::nullopt;
    return nm;
}

namespace {

using TextToType = std::pair<std::string_view, std::string_view>;

// Some 737 add-ons give only "737" as their model; their titles tell the variant.
constexpr std::array<TextToType, 4> variantsOf737{{{"DG 737-800", "B738"},
                                                   {"DG 737-700", "B737"},
                                                   {"DG 737-600", "B736"},
                                                   {"DG 737-900", "B739"}}};
// Titles that name the type where the model does not; compared over the length of the first.
constexpr std::array<TextToType, 3> typesOfTitles{{{"Aerosoft A319", "A319"},
                                                   {"Aerosoft A320", "A320"},
                                                   {"Aerosoft A321", "A321"}}};
constexpr std::size_t titlePrefixLength = typesOfTitles[0].first.size();

// Stands in for an aircraft that gives no model.
constexpr std::string_view typeForNoModel = "CRJ7";
// Vehicles that are no aircraft get the span of a mid-sized airliner.
constexpr std::array<std::string_view, 2> specialVehicles{"camerapod", "Crew Vessel"};
constexpr std::string_view typeForSpecialVehicle = "E190";

// Models whose type sits right before this text, like "ATCCOM.AC_MODEL_B738.0.text".
constexpr std::string_view textModelSuffix = ".0.text";
constexpr std::size_t longestTypeLength = 4;

vtm::UserErrorException lf_noAircraftSelected()
{
    return vtm::UserErrorException(
        73, "It looks like you have not selected an aircraft as user vehicle");
}

bool lf_isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most maxBytes, backed off to the start of a character so none is split.
std::string_view lf_cutAtCharacter(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && lf_isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

// The text of a reply's block, up to its terminating zero or the block's end.
std::string_view lf_recordText(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    const auto* text = reinterpret_cast<const char*>(record.data());
    return {text, strnlen(text, record.dataSize())};
}

void lf_showUserAircraftText(std::string_view text)
{
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.userAircraftText = text;
    }
    ui::gf_invalidate(window_bands::statusPanel);
}

void lf_showSpanKnown(bool known)
{
    windowState.userSpanKnown = known;
    ui::gf_invalidate(window_bands::statusPanel);
}

// The type's half span, or the database's largest where the type has none.
double lf_halfSpanOrLargest(std::string_view type)
{
    const double halfSpan = gf_halfWingspanNm(type);
    return halfSpan != 0 ? halfSpan : dbase.maxHalfWingspan;
}

// The last four, three or two characters before the suffix at `at`, the first with a half span;
// the model itself when none has one.
std::string lf_typeBeforeSuffix(const std::string& model, std::size_t at)
{
    if (at < longestTypeLength)
        throw lf_noAircraftSelected();
    for (const std::size_t length : {4U, 3U, 2U}) {
        std::string type = model.substr(at - length, length);
        if (gf_halfWingspanNm(type) != 0)
            return type;
    }
    return model;
}

std::string lf_typeOf737(const std::string& title)
{
    for (const auto& [text, type] : variantsOf737)
        if (title.find(text) != std::string::npos)
            return std::string(type);
    return "737";
}

// The model as a type by the first rule that applies to it.
std::string lf_rewriteModel(const std::string& model)
{
    if (model == "A350-900")
        return "A359";
    if (const auto at = model.find(textModelSuffix); at != std::string::npos)
        return lf_typeBeforeSuffix(model, at);
    if (model.starts_with("$$:") && model.size() >= 5)
        return model.substr(3);
    if (model == "737")
        return lf_typeOf737(userTitle);
    return model;
}

bool lf_isSpecialVehicle(const std::string& model)
{
    for (const std::string_view vehicle : specialVehicles)
        if (model.find(vehicle) != std::string::npos)
            return true;
    return false;
}

std::optional<std::string_view> lf_typeOfTitle(const std::string& title)
{
    if (title.size() < titlePrefixLength)
        return std::nullopt;
    for (const auto& [prefix, type] : typesOfTitles)
        if (title.compare(0, titlePrefixLength, prefix) == 0)
            return type;
    return std::nullopt;
}

// The half span of the model; where the model gives none (or only the database's largest), the
// span of the type its title names, which then becomes the model and heads the log text.
std::optional<double> lf_knownHalfSpan(std::string& model, std::string& logText)
{
    if (model.size() <= longestTypeLength) {
        const double halfSpan = gf_halfWingspanNm(model);
        if (halfSpan != dbase.maxHalfWingspan)
            return halfSpan;
    }
    const auto type = lf_typeOfTitle(userTitle);
    if (!type)
        return std::nullopt;
    model = *type;
    logText = "SimConnect: User aircraft model deduced from title: " + model;
    const double halfSpan = gf_halfWingspanNm(model);
    if (halfSpan == 0)
        return std::nullopt;
    return halfSpan;
}

void lf_deriveUserType(std::string_view rawModel)
{
    gf_logIndented(fmt::format("model raw: {} ", rawModel));
    std::string model = lf_rewriteModel(std::string(rawModel));
    std::string logText = "SimConnect: User aircraft model: " + model;
    if (lf_isSpecialVehicle(model)) {
        lf_showSpanKnown(true);
        userHalfSpan.set(gf_halfWingspanNm(typeForSpecialVehicle));
        return;
    }
    const std::optional<double> halfSpan = lf_knownHalfSpan(model, logText);
    lf_showSpanKnown(halfSpan.has_value());
    if (halfSpan)
        logText += fmt::format(", half wing span: {:.1F} meter", *halfSpan * metresPerNm);
    else
        gf_showStatus(
            "User aircraft wing span unknown, max is taken instead, please report in my Forum!",
            true);
    logText += fmt::format(", category: {}", gf_categoryName(gf_aircraftCategory(model)));
    gf_logIndented(logText);
    userHalfSpan.set(halfSpan.value_or(dbase.maxHalfWingspan));
}

} // namespace

void gf_onUserTitle(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    const std::string_view received = lf_recordText(record);
    if (received.empty()) {
        gf_log("! title of your ac is empty?");
        return;
    }
    const std::string title(lf_cutAtCharacter(received, userTitleMaxBytes));
    if (title == userTitle)
        return;
    lf_showUserAircraftText(title);
    userTitle = title;
    gf_logIndented("SimConnect: User aircraft title: " + title);
}

void gf_onUserModel(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    const std::string_view model = lf_recordText(record);
    if (model.empty()) {
        lf_showUserAircraftText("Unknown (encrypted?) aircraft");
        gf_showStatus("171: No model info from your user aircraft received in SimConnect, CRJ7 is "
                      "taken instead",
                      true);
        userHalfSpan.set(lf_halfSpanOrLargest(typeForNoModel));
        return;
    }
    try {
        lf_deriveUserType(model);
    } catch (const vtm::UserErrorException&) {
        throw;
    } catch (const std::exception&) {
        throw lf_noAircraftSelected();
    }
}

void gf_resetUserAircraft()
{
    userTitle.clear();
    userHalfSpan.clear();
}
