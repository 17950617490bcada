#pragma once
// Replacing a file whole and durably: the new content goes into a temporary file in the target's
// folder, is flushed to the disk, and is renamed over the target, whose folder is then flushed
// too. A crash or a power cut leaves the old file or the new one, never half of one. A target
// that is a symbolic link is followed: the link stays and the file it names gets the content.
// An existing target's permissions carry over to the new file.
//
// Threads: any; the caller orders two replacements of one file (they never share a temporary
// file).

#include <filesystem>
#include <string_view>

// False when any step failed; the temporary file is gone then and the target as it was.
bool gf_platformReplaceFile(const std::filesystem::path& path, std::string_view content);
