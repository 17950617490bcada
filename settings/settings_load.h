#pragma once
// The start-up load of parameters.xml into the settings items, and the migration of the settings
// of an older program version.

#include <functional>
#include <string_view>
#include <vector>

#include "settings/settings_items.h"

// The stored items in six lists; the order of each list is the order of the log lines and of
// the entries of a newly created file. 58 items, every stored key once.
struct ParameterLists {
    std::vector<std::reference_wrapper<BoolParameter>> plainFlags;
    std::vector<std::reference_wrapper<CheckboxParameter>> checkboxFlags;
    std::vector<std::reference_wrapper<IntParameter>> plainIntegers;
    std::vector<std::reference_wrapper<EditIntParameter>> editIntegers;
    std::vector<std::reference_wrapper<StringParameter>> plainTexts;
    std::vector<std::reference_wrapper<EditStringParameter>> editTexts;
};

ParameterLists gf_buildParameterLists();

// The start-up entry point (start-up worker, at every start-up, a restart included): loads
// parameters.xml into the items (or creates it with every default), completes it, migrates the
// settings of an older version and sets the lateral range's derived values. File system failures
// of the migration are thrown (std::filesystem::filesystem_error).
void gf_registerAndLoadParameters();

// Loads the file into the listed items, putting each loaded value into its control, appends the
// keys it lacks and writes it back, all under settingsFileMutex. A file that cannot be loaded is
// replaced by one with every default, after it has been kept as parameters0.xml; when it cannot
// be kept it is left as it is and the items take their defaults.
void gf_loadParameters(const ParameterLists& lists);

// True for the keys of the livery folders named by the user (they contain "lfolder").
bool gf_isFolderParameter(std::string_view key);
