// SPDX-License-Identifier: GPL-3.0-or-later
// The PJL exchange engine: the nesting of the link, UEL framing, the command,
// reading the answer, and the death timer that ends a wait on a silent
// printer.

#include "printer/pjl/PJLSession.h"

#include "base/TickClock.h"
#include "printer/Progress.h"
#include "printer/pjl/PJLAnswerReader.h"
#include "printer/pjl/PJLCommands.h"
#include "printer/pjl/ProtocolLog.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr uint32_t kUELSize = sizeof kPJLUniversalExit - 1;

std::atomic<uint32_t> gDefaultTimeoutTicks {PJLSession::kDeathTicks};

uint32_t ClampTimeout(uint32_t ticks) { return std::clamp<uint32_t>(ticks, 1, PJLSession::kMaxTimeoutTicks); }

} // namespace

PJLSession::PJLSession(std::unique_ptr<PrinterTransport> transport, const QByteArray& address)
    : mTransport(std::move(transport)), mAddress(address)
{
    mTransport->SetWaiter(*this);
}

// No orderly disconnect: the transport's own destructor lets a held link go.
PJLSession::~PJLSession() = default;

void PJLSession::SetTimeoutTicks(uint32_t ticks) { mTimeoutTicks = ClampTimeout(ticks); }

void PJLSession::SetDefaultTimeoutTicks(uint32_t ticks)
{
    gDefaultTimeoutTicks.store(ClampTimeout(ticks), std::memory_order_relaxed);
}

uint32_t PJLSession::GetDefaultTimeoutTicks() { return gDefaultTimeoutTicks.load(std::memory_order_relaxed); }

// --- The link (its levels are counted here for every transport) ---------------

PrinterStatus PJLSession::Open()
{
    if (IsCancelled()) {
        DropLink();
        return kPrinterCancelled;
    }
    if (!mLinkUp) {
        const PrinterStatus status = mTransport->OpenLink();
        if (status != kPrinterOK)
            return status;
        mLinkUp = true;
    }
    ++mOpenCount;
    return kPrinterOK;
}

PrinterStatus PJLSession::Close()
{
    if (mOpenCount <= 0) {
        mOpenCount = 0;
        return kPrinterOK;
    }
    if (--mOpenCount > 0)
        return kPrinterOK;
    // The sequence a cancel stopped is over; the next one may run.
    ResetCancel();
    if (!mLinkUp)
        return kPrinterOK;
    mLinkUp = false;
    return mTransport->CloseLink();
}

void PJLSession::DropLink()
{
    if (!mLinkUp)
        return;
    mLinkUp = false;
    if (IsCancelled())
        mTransport->AbortLink();
    else
        mTransport->CloseLink();
}

int32_t PJLSession::Read(char* buffer, uint32_t maximum) { return mTransport->Read(buffer, maximum); }

int32_t PJLSession::ReadThrough(char* buffer, uint32_t maximum, char delimiter)
{
    return mTransport->ReadThrough(buffer, maximum, delimiter);
}

int32_t PJLSession::Write(const char* buffer, uint32_t length) { return mTransport->Write(buffer, length); }

void PJLSession::DiscardWaiting() { mTransport->DiscardWaiting(); }

// --- The exchange ---------------------------------------------------------------

PrinterStatus PJLSession::DoPJLCommand(const QByteArray& command, QByteArray* reply, PJLAnswer answer, PJLEcho echo)
{
    ProtocolLog::Request(mAddress, command);
    PrinterStatus status = Open();
    if (status != kPrinterOK) {
        ProtocolLog::Failure(mAddress, command, status);
        return status;
    }
    // Nothing that arrived before the command can be its answer.
    DiscardWaiting();
    // One write for what goes out before the answer: a job that reads none
    // carries its closing UEL in it too.
    QByteArray out;
    out.reserve(2 * kUELSize + command.size());
    out.append(kPJLUniversalExit, kUELSize).append(command);
    if (!reply)
        out.append(kPJLUniversalExit, kUELSize);
    status = PrinterStatusFromCount(Write(out.constData(), uint32_t(out.size())));
    if (reply && status == kPrinterOK) {
        status = echo == PJLEcho::kMatch ? GetPJLResponse(*reply, answer, command)
                                         : GetPJLResponse(*reply, answer, {}, command);
    }
    if (reply && status == kPrinterOK && ProtocolLogEnabled()) {
        // A binary answer holds its body first; the text after it is logged
        // line by line, the body summarised.
        const qsizetype body = answer == PJLAnswer::kBinary ? std::min(mAnswerBodySize, reply->size()) : 0;
        ProtocolLog::Answer(mAddress, reply->mid(body), body,
                            answer == PJLAnswer::kBinary ? reply->left(ProtocolLog::kHeadBytes) : QByteArray());
    }
    // The closing UEL goes out only after a complete answer.
    if (reply && status == kPrinterOK)
        status = SendUEL();
    // A write a cancel cut short leaves the printer mid-command.
    if (status == kPrinterCancelled)
        DropLink();
    Close();
    if (status != kPrinterOK)
        ProtocolLog::Failure(mAddress, command, status);
    return status;
}

PrinterStatus PJLSession::GetPJLResponse(QByteArray& reply, PJLAnswer answer, const QByteArray& echo,
                                         const QByteArray& request)
{
    // The silence timer, re-armed by every byte, but never past the
    // answer's own deadline.
    const uint32_t deadline = TickCount() + std::max(kAnswerDeadlineTicks, mTimeoutTicks);
    bool capped = false;
    auto rearm = [&] {
        resetDeathTimer();
        capped = TicksUntil(deadline, mDeathTime) < 0;
        if (capped)
            mDeathTime = deadline;
    };
    rearm();
    PJLAnswerReader reader(reply, answer, echo, request);
    const std::unique_ptr<char[]> buffer(new char[kTextReadSize]);
    // A byte count, 0 for nothing yet, or a status.
    int32_t got = 0;
    while (got >= 0) {
        const PJLAnswerReader::ReadRequest next = reader.NextRead();
        got = next.delimited ? ReadThrough(buffer.get(), next.size, next.delimiter) : Read(buffer.get(), next.size);
        if (checkForDeath())
            got = IsCancelled() ? kPrinterCancelled : capped ? kPrinterAnswerTooSlow : kPrinterTimedOut;
        if (got <= 0)
            continue;
        rearm();
        // A transport never hands over more than asked; don't trust it to.
        reader.Feed(buffer.get(), std::min<uint32_t>(uint32_t(got), next.size));
        if (reader.Done())
            break;
    }
    cancelDeathTimer();
    mAnswerBodySize = reader.GetBodySize();
    const PrinterStatus status = got < 0 ? PrinterStatus(got) : reader.GetFailure();
    if (status != kPrinterOK)
        DropLink();
    return status;
}

PrinterStatus PJLSession::SendUEL()
{
    PrinterStatus status = Open();
    if (status != kPrinterOK)
        return status;
    status = PrinterStatusFromCount(Write(kPJLUniversalExit, kUELSize));
    Close();
    return status;
}

// --- Death timer ---------------------------------------------------------------

void PJLSession::resetDeathTimer()
{
    mDeathTime = TickCount() + mTimeoutTicks;
    mDeathTimerArmed = true;
    mSilenceSaid = false;
}

void PJLSession::cancelDeathTimer() { mDeathTimerArmed = false; }

bool PJLSession::checkForDeath()
{
    ProgressDialogBusy();
    // A printer that took the link and then says nothing is not one that
    // cannot be reached: the user is told once the silence lasts.
    constexpr int32_t kSilenceTicks = 2 * kTicksPerSecond;
    if (mLinkUp && mDeathTimerArmed && !mSilenceSaid
        && TicksSince(mDeathTime - mTimeoutTicks, TickCount()) >= kSilenceTicks) {
        mSilenceSaid = true;
        ProgressDialogSilent();
    }
    // The busy call may have run the Cancel button's handler.
    if (IsCancelled())
        mDeathTimerArmed = false;
    if (mDeathTimerArmed && TicksUntil(mDeathTime, TickCount()) <= 0)
        mDeathTimerArmed = false;
    return !mDeathTimerArmed;
}
