// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns SIGTERM and SIGINT into a Qt signal. The handler writes the signal number as one byte to
// gPipe[1]; a notifier on gPipe[0] then runs Drain in the event loop, which emits Quit.
int gPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

extern "C" void OnQuitSignal(int signalNumber)
{
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    // Nothing else is safe inside a signal handler.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("tessel: no pipe for the quit signals");
        return;
    }
    mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &QuitSignals::Drain);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // The handlers go before the pipe closes, so none writes to a closed descriptor.
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    delete mNotifier;
    for (int& fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitSignals::Drain()
{
    char bytes[16];
    ssize_t n = 0;
    int last = 0;
    // The non-blocking read empties the pipe; several waiting signals give one Quit, carrying the
    // last number.
    while ((n = ::read(gPipe[0], bytes, sizeof(bytes))) > 0)
        last = bytes[n - 1];
    if (last)
        emit Quit(last);
}
