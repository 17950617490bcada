/*
 * Builds the lookup tables of the livery catalogue from the scanned list and logs what was found.
 * Liveries are first grouped by airline and type into byAirline, which owns the title texts; the
 * passenger and cargo tables built after it, by airline and then by type, hold only views into
 * those texts. For that reason byAirline must be complete before the others are built and its
 * titles must stay in place afterwards. The category summaries come last, because they read the
 * by-type tables, and they also enable or disable the traffic checkboxes. A flag makes the whole
 * build run once.
 */
#include "liveries/catalogue_build.h"

#include "foundation/log.h"
#include "foundation/window_state.h"
#include "liveries/livery.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_regcodes.h"
#include "platform/ui/window.h"
#include "refdata/dbase_queries.h"
#include "refdata/similar_models.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

constexpr std::size_t modelsPerLine = 20;
// Only room reserved in advance; a longer list still grows.
constexpr std::size_t typeListRoom = 15000;

std::string_view lf_plural(std::size_t count) { return count == 1 ? "" : "s"; }

// Groups the runs of equal airline and type of scannedLiveries. An insert never replaces, so an
// airline or a pair that comes again after another run keeps only its first run.
class ByAirlineBuilder {
public:
    void add(const Livery& livery)
    {
        // The collected entries belong to the old type, so they are put away before type_ changes.
        // For X/A320, X/B738, Y/B738 the second livery stores the A320 entries here. The third has
        // the same type, so nothing happens here and the airline test below stores the B738
        // entries under X.
        if (livery.type != type_) {
            flushEntries();
            type_ = livery.type;
        }
        if (livery.airline != airline_) {
            // Entries go first, since they must be in types_ before types_ is handed to the old
            // airline. When the type changed too, they are already stored and this call does
            // nothing.
            flushEntries();
            flushTypes();
            airline_ = livery.airline;
        }
        std::string title = livery.title;
        title.shrink_to_fit();
        entries_.push_back({std::move(title), livery.cargo});
    }

    // Groups are stored only when the next one begins, so without this call the last type and the
    // last airline would be lost.
    void finish()
    {
        flushEntries();
        flushTypes();
    }

private:
    void flushEntries()
    {
        // This also covers the first livery, which differs from the empty start values while
        // nothing is collected yet.
        if (entries_.empty())
            return;
        entries_.shrink_to_fit();
        // try_emplace leaves its argument alone when the key exists, so the clear below is what
        // drops a repeated run; after a real move it brings the vector back to a known empty
        // state.
        types_.try_emplace(type_, std::move(entries_));
        entries_.clear();
    }

    void flushTypes()
    {
        if (types_.empty())
            return;
        liveryCatalogue.byAirline.try_emplace(airline_, std::move(types_));
        types_.clear();
    }

    std::string airline_;
    std::string type_;
    std::vector<LiveryEntry> entries_;
    TypeLiveries types_;
};

void lf_buildByAirline()
{
    ByAirlineBuilder builder;
    for (const Livery& livery : scannedLiveries)
        builder.add(livery);
    builder.finish();
    // Views are taken only now: the title texts no longer move.
    for (const auto& [airline, types] : liveryCatalogue.byAirline)
        for (const auto& [type, entries] : types)
            for (const LiveryEntry& entry : entries)
                liveryCatalogue.titleSet.insert(entry.title);
}

// A copy of exactly its size, so a working list keeps the room reserved for it.
void lf_putNonEmpty(TypeTitles& table, const std::string& type,
                    const std::vector<std::string_view>& titles)
{
    // A type without titles gets no entry, so finding a type in a table filled here means that it
    // has at least one title.
    if (!titles.empty())
        table.try_emplace(type, titles.begin(), titles.end());
}

void lf_splitPaxCargo()
{
    // The titles pushed below are views of the strings in byAirline; no text is copied.
    for (const auto& [airline, types] : liveryCatalogue.byAirline) {
        TypeTitles pax;
        TypeTitles cargo;
        for (const auto& [type, entries] : types) {
            std::vector<std::string_view> paxTitles;
            std::vector<std::string_view> cargoTitles;
            for (const LiveryEntry& entry : entries)
                (entry.cargo ? cargoTitles : paxTitles).push_back(entry.title);
            lf_putNonEmpty(pax, type, paxTitles);
            lf_putNonEmpty(cargo, type, cargoTitles);
        }
        if (!pax.empty())
            liveryCatalogue.paxByAirline.try_emplace(airline, std::move(pax));
        if (!cargo.empty())
            liveryCatalogue.cargoByAirline.try_emplace(airline, std::move(cargo));
    }
}

// The texts are views into byAirline, so a record is valid only while that table stays unchanged.
struct TypeTitleRecord {
    std::string_view type;
    std::string_view airline;
    std::size_t position; // within the airline's liveries of the type
    std::string_view title;
    bool cargo;
};

// Every title with its type, ordered by type and, within a type, by airline and then as the
// scan listed them: for the sorted scan list this is the list's own order, whatever the order
// of the hash tables, so a choice without RANDOM is repeatable.
std::vector<TypeTitleRecord> lf_typeTitleRecords()
{
    std::vector<TypeTitleRecord> records;
    for (const auto& [airline, types] : liveryCatalogue.byAirline)
        for (const auto& [type, entries] : types)
            for (std::size_t i = 0; i < entries.size(); ++i)
                records.push_back({type, airline, i, entries[i].title, entries[i].cargo});
    // No two records share type, airline and position, so the order is complete and std::sort need
    // not be stable.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tie(a.type, a.airline, a.position) < std::tie(b.type, b.airline, b.position);
    });
    return records;
}

void lf_buildTypeTables()
{
    std::vector<std::string_view> pax;
    std::vector<std::string_view> cargo;
    pax.reserve(typeListRoom);
    cargo.reserve(typeListRoom);
    // Views a type key in byAirline, not the record, so it outlives the loop's temporary list.
    std::string_view currentType;
    const auto flush = [&] {
        const std::string type(currentType);
        // Both lists are copied into the tables and then cleared, which keeps their reserved room
        // for the next type.
        lf_putNonEmpty(liveryCatalogue.cargoByType, type, cargo);
        lf_putNonEmpty(liveryCatalogue.paxByType, type, pax);
        cargo.clear();
        pax.clear();
    };
    for (const TypeTitleRecord& record : lf_typeTitleRecords()) {
        if (record.type != currentType) {
            // At the first type both lists are still empty, and this stores nothing.
            flush();
            currentType = record.type;
        }
        (record.cargo ? cargo : pax).push_back(record.title);
    }
    // The last type has no successor to trigger its flush.
    flush();
}

// Twenty codes to a line, two blanks first; each code also joins the category list named.
void lf_logModelLines(bool forLight, bool forBuzjets, bool forRotorcraft,
                      const std::vector<std::string>& types)
{
    CategoryModels& models = liveryCatalogue.categoryModels;
    std::vector<std::string_view> line;
    for (const std::string& type : types) {
        if (forLight)
            models.light.push_back(type);
        else if (forBuzjets)
            models.buzjets.push_back(type);
        else if (forRotorcraft)
            models.rotorcraft.push_back(type);
        // The view refers to the caller's string, not to the copy in the category list, which may
        // move as that list grows.
        line.push_back(type);
        // 45 types give lines of 20, 20 and 5; the rest is logged after the loop.
        if (line.size() == modelsPerLine) {
            gf_log(fmt::format("  {}", fmt::join(line, ",")));
            line.clear();
        }
    }
    if (!line.empty())
        gf_log(fmt::format("  {}", fmt::join(line, ",")));
}

void lf_sortUnique(std::vector<std::string>& texts)
{
    // std::unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

void lf_logGenericLiveries()
{
    // ZZZ is the airline code that gf_readAirlineCodes gives for an empty code.
    const auto generic = liveryCatalogue.byAirline.find("ZZZ");
    if (generic == liveryCatalogue.byAirline.end()) {
        gf_log("No generic liveries");
        return;
    }
    std::vector<std::string> types;
    for (const auto& entry : generic->second)
        types.push_back(entry.first);
    lf_sortUnique(types);
    gf_log(fmt::format("{} model{} have a generic livery", types.size(), lf_plural(types.size())));
    // With all three flags false the types are logged but join no category list.
    lf_logModelLines(false, false, false, types);
}

// The traffic setting of a category that no live aircraft may be created of without liveries.
struct CategorySwitch {
    AircraftCategory category;
    // A reference, so that switching off below changes the setting itself and not a copy.
    CheckboxParameter& item;
    std::string_view installed; // what the log says is not installed
};

// A category missing from this table, such as BUZJETS, has no switch and passes through without
// effect.
void lf_noLiveryOfCategory(AircraftCategory category)
{
    const CategorySwitch switches[] = {
        {AircraftCategory::ROTORCRAFT, HELICOPTERS, "Helicopters"},
        {AircraftCategory::HIGH_PERF, HIGH_PERF_AIRCRAFT, "High Perf aircraft"},
        {AircraftCategory::LIGHT, LIGHT_AIRCRAFT, "light aircraft"},
    };
    for (const CategorySwitch& entry : switches) {
        if (entry.category != category)
            continue;
        // The setting is saved and logged only when it was on; the checkbox is disabled either
        // way, so that the user cannot switch on a category without liveries.
        if (entry.item.current) {
            entry.item.current = false;
            entry.item.save();
            entry.item.showCheckMark();
            gf_log(fmt::format("{} temporary switched off because you do not have {} installed",
                               entry.item.name, entry.installed));
        }
        ui::gf_setEnabled(entry.item.controlId, false);
    }
}

// A category that has liveries again (the other simulator family after a restart) lets the user
// switch its traffic on again.
void lf_enableCategoryCheckbox(AircraftCategory category)
{
    // Only the control is enabled. The setting keeps its value, so traffic switched off earlier
    // stays off until something else turns it on.
    if (category == AircraftCategory::ROTORCRAFT)
        ui::gf_setEnabled(HELICOPTERS.controlId, true);
    else if (category == AircraftCategory::HIGH_PERF)
        ui::gf_setEnabled(HIGH_PERF_AIRCRAFT.controlId, true);
    else if (category == AircraftCategory::LIGHT)
        ui::gf_setEnabled(LIGHT_AIRCRAFT.controlId, true);
}

// The titles of the category's types in one by-type table, and the types they belong to.
struct CategoryLiveries {
    std::size_t titles = 0;
    std::vector<std::string> types;
};

CategoryLiveries lf_categoryLiveries(const TypeTitles& table, AircraftCategory category)
{
    CategoryLiveries found;
    for (const auto& [type, titles] : table) {
        // The category is worked out from the type code, for each type of the table.
        if (gf_aircraftCategory(type) != category)
            continue;
        found.titles += titles.size();
        found.types.push_back(type);
    }
    return found;
}

void lf_logCategorySummary(AircraftCategory category)
{
    const std::string_view name = gf_categoryName(category);
    const CategoryLiveries pax = lf_categoryLiveries(liveryCatalogue.paxByType, category);
    const CategoryLiveries cargo = lf_categoryLiveries(liveryCatalogue.cargoByType, category);
    // A category counts as missing only when both tables have nothing for it; cargo liveries alone
    // are enough to keep its traffic available.
    if (pax.titles == 0 && cargo.titles == 0) {
        gf_log(fmt::format("Category {}: No livery found", name));
        lf_noLiveryOfCategory(category);
        return;
    }
    lf_enableCategoryCheckbox(category);
    std::string line =
        fmt::format("Category {}: {} pax liverie{}", name, pax.titles, lf_plural(pax.titles));
    if (cargo.titles > 0)
        line += fmt::format(" and {} cargo liverie{}", cargo.titles, lf_plural(cargo.titles));
    gf_log(line);
    std::vector<std::string> types = pax.types;
    // A type with both passenger and cargo liveries is in both lists; lf_sortUnique leaves it
    // once, so it is logged and added to its category only once.
    types.insert(types.end(), cargo.types.begin(), cargo.types.end());
    lf_sortUnique(types);
    // At most one flag is true, and for the remaining categories the types are only logged.
    lf_logModelLines(category == AircraftCategory::LIGHT, category == AircraftCategory::BUZJETS,
                     category == AircraftCategory::ROTORCRAFT, types);
}

// lf_logModelLines appends to these lists, so they are emptied before the summaries; otherwise
// types left from an earlier build would appear twice.
void lf_resetCategoryModels()
{
    CategoryModels& models = liveryCatalogue.categoryModels;
    for (auto* list : {&models.light, &models.buzjets, &models.rotorcraft}) {
        list->clear();
        list->reserve(32);
    }
}

} // namespace

void gf_processScannedLiveries()
{
    // The tables are filled with inserts that never replace, so a second pass over a filled
    // catalogue would not refresh it. To build anew, the flag has to be false again.
    if (liveryCatalogue.catalogueBuilt) {
        gf_log("Processing scanned liveries skipped; already done in previous start-up");
        return;
    }
    gf_log("\nProcessing scanned liveries");
    // The count is stored before the panel is invalidated, so the repaint shows the new number.
    windowState.liveriesCount = static_cast<int64_t>(scannedLiveries.size());
    ui::gf_invalidate(window_bands::statusPanel);
    lf_buildByAirline();
    lf_splitPaxCargo();
    gf_addInlineRegcodes();
    gf_applyRegcodeFiles();
    gf_log(fmt::format("{} registration codes", liveryCatalogue.regcodes.size()));
    lf_buildTypeTables();
    gf_log(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models",
                       liveryCatalogue.byAirline.size(), liveryCatalogue.paxByType.size(),
                       liveryCatalogue.cargoByType.size()));
    gf_buildSimilarModels();
    lf_logGenericLiveries();
    lf_resetCategoryModels();
    // Runs through all categories by number, which relies on the enumerators being 0 to
    // categoryCount - 1.
    for (std::size_t category = 0; category < categoryCount; ++category)
        lf_logCategorySummary(static_cast<AircraftCategory>(category));
    // Set last, so a build that ends early with an exception is not taken for a finished one.
    liveryCatalogue.catalogueBuilt = true;
}
