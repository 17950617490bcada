// The headless backend: no display. The loop runs on the thread that calls runMessageLoop and
// sleeps in poll() on an eventfd (woken by the other threads) and the close-signal pipe. After
// the queued events it paints the invalidated part into a recording, as the platform sends its
// paint message once the queue is empty.

#include "platform/ui/close_signals.h"
#include "platform/ui/headless_testing.h"
#include "platform/ui/window_core.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace ui::detail {
namespace {

// One eventfd for the life of the process: the other threads may wake it at any time.
class WakeEvent {
public:
    WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~WakeEvent()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int fd() const { return fd_; }
    void signal() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
    }
    void clear() const
    {
        uint64_t count = 0;
        [[maybe_unused]] const auto got = read(fd_, &count, sizeof count);
    }

private:
    int fd_;
};

WakeEvent& lf_wakeEvent()
{
    static WakeEvent event;
    return event;
}

void lf_wakeHeadless() { lf_wakeEvent().signal(); }

class HeadlessBackend : public WindowBackend {
public:
    bool open(const WindowSpec&, const Rect&) override
    {
        if (lf_wakeEvent().fd() < 0)
            return false;
        gf_setWakeFunction(lf_wakeHeadless);
        return true;
    }
    void show() override {}

    void runLoop() override
    {
        while (true) {
            gf_runQueued();
            if (gf_quitRequested())
                return;
            paintDamage();
            if (gf_quitRequested())
                return;
            waitForEvents();
        }
    }

    void controlCreated(ControlId) override {}
    void controlChanged(ControlId) override {}
    void focusChanged(ControlId) override {}
    void topmostChanged(bool) override {}
    void flush() override { paintDamage(); }

    void pressClose() override { gf_deliverClose(); }
    void click(ControlId id) override { gf_deliverCommand(id, Command::Clicked); }
    void type(ControlId id, const std::string& text, testing::Typing how) override
    {
        const auto state = gf_controlState(id);
        if (!state)
            return;
        gf_noteFocus(id);
        gf_updateControlText(id, how == testing::Typing::Append ? state->text + text : text);
    }
    void pressEnter(ControlId id) override { gf_deliverCommand(id, Command::EnterPressed); }
    std::optional<Rect> shownClientRect() override
    {
        const auto outer = gf_windowRect();
        if (!outer)
            return std::nullopt;
        const Rect client = gf_clientRect();
        return Rect{outer->left, outer->top, outer->left + client.width(),
                    outer->top + client.height()};
    }
    std::optional<Rgb> readPixel(int, int) override { return std::nullopt; }

private:
    static void paintDamage()
    {
        const auto damaged = gf_takeDamage();
        if (!damaged)
            return;
        testing::PaintRecording recording{*damaged, {}};
        testing::RecordingPainter painter(recording);
        gf_deliverPaint(painter);
        gf_keepPaint(recording);
    }

    static void waitForEvents()
    {
        pollfd watched[] = {{lf_wakeEvent().fd(), POLLIN, 0}, {gf_closeSignalFd(), POLLIN, 0}};
        const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
        if (poll(watched, count, -1) <= 0)
            return;
        if (watched[0].revents & POLLIN)
            lf_wakeEvent().clear();
        if (count == 2 && (watched[1].revents & POLLIN) && gf_takeCloseSignals())
            gf_deliverClose();
    }
};

} // namespace

std::unique_ptr<WindowBackend> gf_makeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace ui::detail
