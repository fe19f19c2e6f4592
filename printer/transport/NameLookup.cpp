// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/transport/NameLookup.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

// Each lookup ends in exactly one Finish, which stores the result and wakes the waiter. The
// constructor calls it directly for a bad host, a numeric address or a thread that won't start, so
// Wait then returns true at once. Otherwise a detached worker calls it.
struct NameLookup::State {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    PrinterStatus status = kPrinterLookupFailed;
    std::vector<TcpAddress> addresses;

    void Finish(PrinterStatus result, std::vector<TcpAddress> found)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            status = result;
            addresses = std::move(found);
            finished = true;
        }
        // Notified after the lock is released, so the woken waiter doesn't run straight into a
        // held mutex.
        finishedChanged.notify_all();
    }
};

NameLookup::NameLookup(const QByteArray& host, uint16_t port, Resolver resolver) : mState(std::make_shared<State>())
{
    // An embedded NUL would make the resolver see another name than we show.
    if (host.isEmpty() || host.contains('\0')) {
        mState->Finish(kPrinterLookupFailed, {});
        return;
    }
    std::vector<TcpAddress> found;
    if (TcpSocket::ResolveNumeric(host.constData(), port, found) == kPrinterOK) {
        mState->Finish(kPrinterOK, std::move(found));
        return;
    }
    if (!resolver)
        resolver = &TcpSocket::Resolve;
    try {
        // The worker holds its own reference to the state and a copy of the name, so both outlive
        // a destroyed NameLookup.
        std::thread([state = mState, name = std::string(host.constData()), port, resolver = std::move(resolver)] {
            std::vector<TcpAddress> addresses;
            const PrinterStatus status = resolver(name.c_str(), port, addresses);
            state->Finish(status, std::move(addresses));
        }).detach();
    } catch (const std::system_error&) {
        mState->Finish(kPrinterSystemError, {});
    }
}

NameLookup::~NameLookup() = default;

bool NameLookup::Wait(int milliseconds)
{
    // The predicate covers a result that came before the wait, and spurious wake-ups.
    std::unique_lock<std::mutex> lock(mState->mutex);
    return mState->finishedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                            [this] { return mState->finished; });
}

PrinterStatus NameLookup::Status() const
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->finished ? mState->status : kPrinterLookupFailed;
}

std::vector<TcpAddress> NameLookup::TakeAddresses()
{
    // Moves the list out: a second call gets an empty one, while Status stays as it was.
    const std::lock_guard<std::mutex> lock(mState->mutex);
    return std::move(mState->addresses);
}
