// The PJL exchange engine: UEL framing, the command, reading the answer,
// and the death timer that ends a wait on a silent printer.

#include "printer/PrinterConnection.h"

#include "base/TickClock.h"
#include "printer/PJLAnswerReader.h"
#include "printer/PJLCommands.h"
#include "printer/Progress.h"
#include "printer/ProtocolLog.h"

#include <algorithm>

namespace {

// A byte count a transport reported is success to our callers.
int32_t Settle(int32_t status) { return status > 0 ? kPrinterOK : status; }

constexpr uint32_t kUELSize = sizeof kPJLUniversalExit - 1;

} // namespace

int32_t PrinterConnection::DoPJLCommand(const QByteArray& command, QByteArray* reply, PJLAnswer answer, PJLEcho echo)
{
    ProtocolLog::Request(mConnectInfo.address, command);
    int32_t status = Open();
    if (status < 0) {
        ProtocolLog::Failure(mConnectInfo.address, command, status);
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
    status = Write(out.constData(), uint32_t(out.size()));
    if (reply && status >= 0) {
        status = echo == PJLEcho::kMatch ? GetPJLResponse(*reply, answer, command)
                                         : GetPJLResponse(*reply, answer, {}, command);
    }
    if (reply && status >= 0 && ProtocolLogEnabled()) {
        // A binary answer holds its body first; the text after it is logged
        // line by line, the body summarised.
        const qsizetype body = answer == PJLAnswer::kBinary ? std::min(mAnswerBodySize, reply->size()) : 0;
        ProtocolLog::Answer(mConnectInfo.address, reply->mid(body), body,
                            answer == PJLAnswer::kBinary ? reply->left(ProtocolLog::kHeadBytes) : QByteArray());
    }
    // The closing UEL goes out only after a complete answer.
    if (reply && status >= 0)
        status = SendUEL();
    Close();
    if (status < 0)
        ProtocolLog::Failure(mConnectInfo.address, command, status);
    return Settle(status);
}

int32_t PrinterConnection::GetPJLResponse(QByteArray& reply, PJLAnswer answer, const QByteArray& echo,
                                          const QByteArray& request)
{
    // The silence timer, re-armed by every byte, but never past the
    // answer's own deadline.
    const uint32_t deadline = TickCount() + kAnswerDeadlineTicks;
    auto rearm = [&] {
        resetDeathTimer();
        if (TicksUntil(deadline, mDeathTime) < 0)
            mDeathTime = deadline;
    };
    rearm();
    PJLAnswerReader reader(reply, answer, echo, request);
    const std::unique_ptr<char[]> buffer(new char[kTextReadSize]);
    int32_t status = kPrinterOK;
    while (status >= 0) {
        const PJLAnswerReader::ReadRequest next = reader.NextRead();
        status = next.delimited ? ReadThrough(buffer.get(), next.size, next.delimiter) : Read(buffer.get(), next.size);
        if (checkForDeath())
            status = TicksUntil(deadline, TickCount()) <= 0 ? kPrinterAnswerTooSlow : kPrinterTimedOut;
        if (status <= 0)
            continue;
        rearm();
        // A transport never hands over more than asked; don't trust it to.
        reader.Feed(buffer.get(), std::min<uint32_t>(uint32_t(status), next.size));
        if (reader.Done())
            break;
    }
    cancelDeathTimer();
    mAnswerBodySize = reader.GetBodySize();
    if (status >= 0)
        status = reader.GetFailure();
    if (status < 0)
        DropLink();
    return status < 0 ? status : kPrinterOK;
}

int32_t PrinterConnection::SendUEL()
{
    int32_t status = Open();
    if (status < 0)
        return status;
    status = Write(kPJLUniversalExit, kUELSize);
    Close();
    return status < 0 ? status : kPrinterOK;
}

// --- Death timer ---------------------------------------------------------------

void PrinterConnection::resetDeathTimer()
{
    mDeathTime = TickCount() + kDeathTicks;
    mDeathTimerArmed = true;
}

void PrinterConnection::cancelDeathTimer() { mDeathTimerArmed = false; }

bool PrinterConnection::checkForDeath()
{
    ProgressDialogBusy();
    if (mDeathTimerArmed && TicksUntil(mDeathTime, TickCount()) <= 0)
        mDeathTimerArmed = false;
    return !mDeathTimerArmed;
}
