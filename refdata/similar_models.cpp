#include "refdata/similar_models.h"

#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "liveries/livery_catalogue.h"
#include "refdata/dbase.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

// The entry at `position` followed by every other entry of the group that has a livery, joined
// by commas; empty when no other entry has one.
std::string lf_similarText(const std::vector<std::string>& group, std::size_t position)
{
    std::string text = group[position];
    bool anyOther = false;
    for (std::size_t other = 0; other < group.size(); ++other) {
        if (other == position || !gf_typeHasLivery(group[other]))
            continue;
        text += ',';
        text += group[other];
        anyOther = true;
    }
    return anyOther ? text : std::string();
}

// One text per type of every group that has a similar type with a livery, sorted and each kept
// once, so that a type of several groups meets the group whose text sorts lowest first.
std::vector<std::string> lf_sortedSimilarTexts()
{
    std::vector<std::string> texts;
    for (const auto& group : dbase.similar_types)
        for (std::size_t position = 0; position < group.size(); ++position)
            if (std::string text = lf_similarText(group, position); !text.empty())
                texts.push_back(std::move(text));
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

void lf_buildSimilarModelsWithLivery()
{
    for (const std::string& text : lf_sortedSimilarTexts()) {
        std::vector<std::string> entries = gf_splitComma(text);
        std::string key = std::move(entries.front());
        entries.erase(entries.begin());
        dbase.similarModelsWithLivery.try_emplace(std::move(key), std::move(entries));
    }
}

// For each type the airline has no livery of: the similar types it has liveries of.
std::unordered_map<std::string, std::vector<std::string>>
lf_airlineSimilarModels(const std::string& airline)
{
    std::unordered_map<std::string, std::vector<std::string>> models;
    for (const auto& [type, similar] : dbase.similarModelsWithLivery) {
        if (gf_airlineHasLivery(airline, type))
            continue;
        std::vector<std::string> owned;
        std::copy_if(similar.begin(), similar.end(), std::back_inserter(owned),
                     [&](const std::string& t) { return gf_airlineHasLivery(airline, t); });
        if (!owned.empty())
            models.emplace(type, std::move(owned));
    }
    return models;
}

} // namespace

void gf_buildSimilarModels()
{
    // A catalogue built again (for the other simulator family) must not meet the types of the
    // previous one.
    gf_clearSimilarModels();
    lf_buildSimilarModelsWithLivery();
    for (const std::string& airline : gf_liveryAirlines()) {
        if (dbase.airlineSimilarModels.contains(airline))
            continue;
        if (auto models = lf_airlineSimilarModels(airline); !models.empty())
            dbase.airlineSimilarModels.emplace(airline, std::move(models));
    }
    gf_log(fmt::format("{} similar model definitions", dbase.similarModelsWithLivery.size()));
}

void gf_clearSimilarModels()
{
    dbase.similarModelsWithLivery.clear();
    dbase.airlineSimilarModels.clear();
}
