#pragma once
// The add-on airport pack of the 2024 simulator: the folder airports/my_simaddon is refilled
// from the download server's pack when the server names a newer version than MYSIMADDON24_VERSION
// or the folder is missing. Runs on the start-up worker, before the airport lookup reads the
// folder.

// True when the folder was refilled and the new version stored. The folder is emptied only
// after the new archive has opened and shown at least one file; the version is stored only
// when every file was written. Each file entry becomes <stem of its name>.txt in the folder
// (folders of the archive are not reproduced, a later entry of the same stem winning).
// Throws vtm::UserErrorException 5 when the folder cannot be emptied and
// std::filesystem::filesystem_error when it cannot be made or the archive cannot be removed.
bool gf_updateSimaddonPack();
