// Starts every test of a binary from the state a new traffic run starts from, through the reset
// the program itself makes before a restart's run (gf_resetRunState), and with the environment
// the binary started with: a test never leans on, or trips over, what an earlier test of the same
// process left in the run's globals or in the environment. A binary runs its tests on one thread,
// so the reset comes between them, never beside one.

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shell/exit_restart.h"

extern char** environ;

namespace {

using Environment = std::map<std::string, std::string>;

Environment lf_currentEnvironment()
{
    Environment variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

void lf_restoreEnvironment(const Environment& wanted)
{
    for (const auto& [name, value] : lf_currentEnvironment()) {
        if (!wanted.contains(name))
            unsetenv(name.c_str());
    }
    for (const auto& [name, value] : wanted)
        setenv(name.c_str(), value.c_str(), 1);
}

class RunReset : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& /*test*/) override
    {
        lf_restoreEnvironment(startEnvironment_);
        gf_resetRunState();
    }

private:
    const Environment startEnvironment_ = lf_currentEnvironment();
};

// The listeners list owns the listener.
[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RunReset);
    return true;
}();

} // namespace
