#pragma once
// The folders under the working folder that every start guarantees, and the move of the
// learned airport files of older versions (airports/learned2024) into airports/learned.

// In this order: creates output, output/info, output/errors, airports and airports/learned with
// its stock, simaddon and thirdparty folders when missing (each by itself, parents first);
// creates airports/my_simaddon and airports/my_thirdparty when they are not folders; removes
// airports/my_simaddon2024 and airports/my_thirdparty2024 with their content; copies the files of
// airports/learned2024 (stock, simaddon, and the publisher folders of thirdparty) over those of
// airports/learned, then removes airports/learned2024. The copies come first, so a failing copy
// leaves learned2024 for the next start. Any failure throws std::filesystem::filesystem_error.
void gf_createDataFolders();
