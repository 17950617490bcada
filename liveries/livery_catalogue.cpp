#include "liveries/livery_catalogue.h"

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
    for (const auto& entry : liveryCatalogue.byAirline)
        airlines.push_back(entry.first.substr(0, 3));
    return airlines;
}
