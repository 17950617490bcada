/*
 * Turns the file names of one folder level into airport codes, without entering subfolders or
 * reading any file.
 */
#include "airportdata/thirdparty_airports.h"

#include "foundation/folders.h"
#include "foundation/text_utils.h"

#include <filesystem>

namespace fs = std::filesystem;

std::vector<std::string> gf_thirdpartyAirportCodes()
{
    std::vector<std::string> codes;
    codes.reserve(512);
    for (const fs::directory_entry& entry : fs::directory_iterator(paths::myThirdparty)) {
        if (!entry.is_regular_file() || !gf_equalsUpper(".XML", entry.path().extension().string()))
            continue;
        std::string code = entry.path().stem().string();
        // Only the length is checked: KMCI.xml gives KMCI, KMCI_old.xml is passed over.
        if (code.size() == 4)
            codes.push_back(std::move(code));
    }
    return codes;
}
