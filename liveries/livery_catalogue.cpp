/*
 * Answers lookups in the one shared livery catalogue, maintains its special titles and empties it
 * for a rebuild.
 */
#include "liveries/livery_catalogue.h"

#include "refdata/similar_models.h"

#include <utility>

LiveryCatalogue liveryCatalogue;

bool gf_typeHasLivery(const std::string& type)
{
    return liveryCatalogue.paxByType.contains(type) || liveryCatalogue.cargoByType.contains(type);
}

bool gf_airlineHasLivery(const std::string& airline, const std::string& type)
{
    const auto found = liveryCatalogue.byAirline.find(airline);
    return found != liveryCatalogue.byAirline.end() && found->second.contains(type);
}

std::vector<std::string> gf_liveryAirlines()
{
    std::vector<std::string> airlines;
    airlines.reserve(liveryCatalogue.byAirline.size());
    // Two keys that share their first three characters give the same text twice.
    for (const auto& entry : liveryCatalogue.byAirline)
        airlines.push_back(entry.first.substr(0, 3));
    return airlines;
}

std::string_view gf_findCatalogueTitle(std::string_view title)
{
    // The search compares text, but the stored view is returned, so the result does not depend on
    // the lifetime of the caller's string.
    const auto found = liveryCatalogue.titleSet.find(title);
    return found == liveryCatalogue.titleSet.end() ? std::string_view() : *found;
}

void gf_addSpecialTitle(std::string_view title)
{
    liveryCatalogue.specialTitles.push_back(title);
    liveryCatalogue.specialTitleSet.insert(title);
}

bool gf_isSpecialTitle(std::string_view title)
{
    return liveryCatalogue.specialTitleSet.contains(title);
}

void gf_emptyLiveryCatalogue()
{
    // The assignment below replaces the whole structure, counts included, so they are copied out
    // first and put back afterwards.
    const auto matchCounts = liveryCatalogue.matchCounts;
    liveryCatalogue = LiveryCatalogue{};
    liveryCatalogue.matchCounts = matchCounts;
    gf_clearSimilarModels();
}
