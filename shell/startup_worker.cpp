#include "shell/startup_worker.h"

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/startup_config.h"
#include "shell/exit_restart.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace {

std::jthread startUpWorker;

std::string lf_formatProductTwice(std::string_view text)
{
    return fmt::format(fmt::runtime(text), "Morvane", "Morvane");
}

// The program works relative to its own folder, the one that holds docs.
void lf_checkProgramFolder()
{
    std::error_code error;
    const auto status = std::filesystem::status(paths::docs, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw std::filesystem::filesystem_error("status", paths::docs, error);
    if (!std::filesystem::is_directory(status))
        throw vtm::UserErrorException(41, lf_formatProductTwice("{} must be run from the {} folder!"));
}

void lf_startUpMRVN()
{
    ++workerCount;
    try {
        lf_checkProgramFolder();
        gf_startUpConfiguration();
    } catch (...) {
        gf_reportException("lf_startUpMRVN");
    }
    --workerCount;
}

} // namespace

void gf_startStartUpWorker()
{
    std::jthread next(lf_startUpMRVN);
    if (startUpWorker.joinable()) {
        startUpWorker.request_stop();
        startUpWorker.join();
    }
    startUpWorker = std::move(next);
}

void gf_stopStartUpWorker()
{
    if (!startUpWorker.joinable())
        return;
    startUpWorker.request_stop();
    startUpWorker.join();
}
