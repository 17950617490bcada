/*
 * Runs a built tool as a child process through the shell, returning its exit code and captured
 * text, and resolves source-tree paths against a root fixed at compile time.
 */
#include "tool_runs.h"

#include <cstdlib>
#include <sys/wait.h>

#include "tests/support/test_support.h"

namespace tools_testing {

namespace {

std::string lf_quoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::filesystem::path gf_sourceFile(const std::string& relative)
{
    return std::filesystem::path(MORVANE_SOURCE_DIR) / relative;
}

int gf_runTool(const std::string& tool, const std::vector<std::string>& arguments,
               std::string* output)
{
    const testing_support::TempFolder folder;
    const auto captured = folder.path() / "output.txt";
    // Tools are expected in the same folder as the main executable.
    std::string command
        = lf_quoted((std::filesystem::path(MORVANE_EXECUTABLE).parent_path() / tool).string());
    for (const auto& argument : arguments)
        command += " " + lf_quoted(argument);
    // The order matters: standard error follows standard output into the file only because that
    // was redirected first.
    command += " >" + lf_quoted(captured.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    if (output)
        *output = testing_support::readFile(captured);
    // -1 means that the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tools_testing
