#pragma once
// The user's application-data folders. On this platform they follow the XDG base directories:
// roaming = $XDG_CONFIG_HOME (default ~/.config), local = $XDG_DATA_HOME (default ~/.local/share).

#include <filesystem>

// The shell folder ids the program asks for, with the values of the Windows platform.
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;

// The current path of the shell folder, or an empty path when it cannot be found.
std::filesystem::path gf_platformShellFolder(int csidl);
