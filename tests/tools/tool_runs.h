#pragma once
// Helpers of the tools' tests: running a tool of the build as a process, the repository's files.

#include <filesystem>
#include <string>
#include <vector>

namespace tools_testing {

// A file of the source tree by its path from the repository's root.
std::filesystem::path gf_sourceFile(const std::string& relative);

// Runs the build's tool with the arguments; its exit code. What it writes to its standard
// output and error goes into output when given.
int gf_runTool(const std::string& tool, const std::vector<std::string>& arguments,
               std::string* output = nullptr);

} // namespace tools_testing
