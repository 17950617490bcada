/*
 * Writes the log through one stream guarded by one mutex. The four logging functions differ at
 * most in their prefix and all end in lf_writeLine, which drops the line while the stream is
 * closed. Opening rotates the backups first, because it truncates the file. The mutex is not
 * recursive, so gf_openLog and gf_closeLog write their own lines while they do not hold it.
 */
#include "foundation/log.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/version.h"

#include <fstream>
#include <mutex>

#include <fmt/format.h>

namespace {

std::ofstream g_logFile;
std::mutex g_logMutex;

const std::filesystem::path logPath{"Log.txt"};

std::filesystem::path lf_generation(const std::filesystem::path& file, std::string_view digits)
{
    // Log.txt with the digits 00 becomes Log00.txt in the same folder.
    std::filesystem::path name = file.stem();
    name += digits;
    name += file.extension();
    return file.parent_path() / name;
}

// Line ends are CR LF, as a text-mode stream writes them on the program's home platform; a line
// end inside a text becomes CR LF the same way.
void lf_writeText(std::string_view text)
{
    // Remembers the last character so that a CR LF already in the text does not gain a second CR.
    char previous = '\0';
    for (const char c : text) {
        if (c == '\n' && previous != '\r')
            g_logFile.put('\r');
        g_logFile.put(c);
        previous = c;
    }
}

void lf_writeLine(std::string_view prefix, std::string_view text)
{
    const std::lock_guard lock(g_logMutex);
    if (!g_logFile.is_open())
        return;
    // The prefix goes before the first line only; further lines inside the text start without it.
    g_logFile << prefix;
    lf_writeText(text);
    g_logFile << "\r\n";
    // Flushed line by line so that the last lines are not left in the stream's buffer if the
    // program dies.
    g_logFile.flush();
}

} // namespace

void gf_rotateBackups(const std::filesystem::path& file)
{
    if (!file.filename().has_extension())
        return;
    const auto name0 = lf_generation(file, "0");
    const auto name00 = lf_generation(file, "00");
    namespace fs = std::filesystem;
    // The older copy moves on first; in the other order name0 would be overwritten before it was
    // saved and both backups would be equal.
    if (fs::exists(name0))
        fs::copy_file(name0, name00, fs::copy_options::overwrite_existing);
    if (fs::exists(file))
        fs::copy_file(file, name0, fs::copy_options::overwrite_existing);
}

void gf_openLog()
{
    gf_rotateBackups(logPath);
    {
        const std::lock_guard lock(g_logMutex);
        // Binary, because the CR is already written by hand and text mode could add another.
        g_logFile.open(logPath, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!g_logFile.is_open()) {
            g_logFile.clear();
            throw vtm::SysErrorException(40, "Failed to write file " + logPath.string());
        }
    }
    gf_log(fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(std::time(nullptr)),
                       "Morvane", programVersion.toString(), "MSFS 2020/2024"));
}

void gf_closeLog()
{
    gf_log(gf_utcTimeText(std::time(nullptr)));
    const std::lock_guard lock(g_logMutex);
    g_logFile.close();
}

void gf_log(std::string_view text) { lf_writeLine({}, text); }

void gf_logString(std::string_view text) { lf_writeLine({}, text); }

void gf_logWarning(std::string_view text) { lf_writeLine("===> ", text); }

void gf_logIndented(std::string_view text) { lf_writeLine("          ", text); }
