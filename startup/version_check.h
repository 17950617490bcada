#pragma once
// The program update check, once per process start: when the download server names a newer
// version, its installer archive is downloaded, checked and unpacked beside the program, and the
// start-up stops with a message that tells the user to exit and run it.

#include <string>

#include "foundation/version.h"

// "setup_Morvane_d_v{version}.zip": the installer archive on the server and in the working folder.
std::string gf_installerArchiveName(const Version& version);

// Asks the server for release/version.json. When its version is newer than the program's, the
// installer archive is downloaded; it is accepted only when its SHA-256 equals the version
// file's "sha256" and it holds exactly one file, which is written whole to
// install_new_version.exe. Then throws vtm::UserErrorException 99 naming the installer in the
// working folder; any failure on the way shows the "downloading/unzipping ... failed?" status
// and returns. A failing file removal throws std::filesystem::filesystem_error.
void gf_checkProgramVersion();
