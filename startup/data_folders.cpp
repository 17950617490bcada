/*
 * Brings the folder tree into the state a start expects and carries older learned files over into
 * it. The receiving folders are created first, then the older files are copied, and their source
 * is deleted last. Nothing is caught here, so any failing step ends the whole sequence.
 */
#include "startup/data_folders.h"

#include <filesystem>
#include <string>

#include "foundation/folders.h"

namespace fs = std::filesystem;

namespace {

// The path with the first "2024" of its text removed: learned2024/stock/X -> learned/stock/X.
fs::path lf_without2024(const fs::path& path)
{
    std::string text = path.string();
    // Only the first occurrence goes, so learned2024/stock/X2024.txt becomes
    // learned/stock/X2024.txt. No folder ahead of learned2024 in the path may hold "2024".
    if (const auto at = text.find("2024"); at != std::string::npos)
        text.erase(at, 4);
    return text;
}

void lf_copyEntriesOf(const fs::path& folder)
{
    // Overwriting lets an interrupted copy be repeated at the next start. Without the recursive
    // option, folders among the entries are passed over.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        fs::copy(entry.path(), lf_without2024(entry.path()), fs::copy_options::overwrite_existing);
}

void lf_copyOlderLearnedFiles()
{
    for (const fs::path& folder : {paths::learned2024Stock, paths::learned2024Simaddon}) {
        if (fs::exists(folder))
            lf_copyEntriesOf(folder);
    }
    if (!fs::exists(paths::learned2024Thirdparty))
        return;
    for (const fs::directory_entry& publisher : fs::directory_iterator(paths::learned2024Thirdparty)) {
        if (!publisher.is_directory())
            continue;
        const fs::path target = lf_without2024(publisher.path());
        // fs::copy does not create the folder it copies into.
        if (!fs::exists(target))
            fs::create_directory(target);
        lf_copyEntriesOf(publisher.path());
    }
}

} // namespace

void gf_createDataFolders()
{
    for (const fs::path& folder :
         {paths::output, paths::outputInfo, paths::outputErrors, paths::airports, paths::learned,
          paths::learnedStock, paths::learnedSimaddon, paths::learnedThirdparty}) {
        if (!fs::exists(folder))
            fs::create_directory(folder);
    }
    for (const fs::path& folder : {paths::mySimaddon, paths::myThirdparty}) {
        // A plain file of that name makes the creation fail.
        if (!fs::is_directory(folder))
            fs::create_directory(folder);
    }
    for (const fs::path& folder : {paths::mySimaddon2024, paths::myThirdparty2024}) {
        if (fs::exists(folder))
            fs::remove_all(folder);
    }
    if (!fs::exists(paths::learned2024))
        return;
    lf_copyOlderLearnedFiles();
    fs::remove_all(paths::learned2024);
}
