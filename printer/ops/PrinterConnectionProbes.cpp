// SPDX-License-Identifier: GPL-3.0-or-later
// The capability probes and their answer cache.

#include "printer/PrinterConnection.h"

#include "base/TickClock.h"
#include "printer/Progress.h"
#include "printer/ops/PrinterProbeAnswers.h"
#include "printer/pjl/PJLCommands.h"

// An empty cache means "not asked yet", so a successful but empty answer is asked for again next
// time. The caller's cache is left untouched on failure.
PrinterStatus PrinterConnection::AskCached(const QByteArray& command, QByteArray& cache, PJLEcho echo)
{
    if (!cache.isEmpty())
        return kPrinterOK;
    // Only a complete answer is cached: a cut-off one would otherwise be
    // taken for the printer's word until the next Refresh.
    QByteArray reply;
    const PrinterStatus status = DoPJLCommand(command, &reply, PJLAnswer::kText, echo);
    if (status != kPrinterOK)
        return status;
    cache = reply;
    return kPrinterOK;
}

// Not cached, unlike the other probes: it has to show that the printer answers now. The tick count
// makes the echoed text differ from one call to a later one.
PrinterStatus PrinterConnection::PJLPrinterAvailable()
{
    QByteArray reply;
    return DoPJLCommand(PJLEchoCommand(TickCount()), &reply, PJLAnswer::kText, PJLEcho::kMatch);
}

ProbeAnswer PrinterConnection::PJLPrinterHasFileSystem()
{
    const PrinterStatus status = AskCached(kPJLInfoFileSystem, mFileSystemReply, PJLEcho::kSkipLine);
    // The answer is examined only after a good status; on failure the cache is empty and says
    // nothing about volumes.
    return ProbeAnswer::From(status, status == kPrinterOK && FileSystemAnswerHasVolume(mFileSystemReply));
}

ProbeAnswer PrinterConnection::PJLPrinterSupportsProfiles()
{
    const PrinterStatus status = AskCached(kPJLInfoRevision, mRevisionReply, PJLEcho::kSkipLine);
    return ProbeAnswer::From(status, status == kPrinterOK && RevisionAnswerHandlesProfiles(mRevisionReply));
}

PrinterStatus PrinterConnection::PJLPrinterModelName()
{
    const PrinterStatus status = AskCached(kPJLInfoID, mIDReply, PJLEcho::kSkipLine);
    if (status != kPrinterOK)
        return status;
    // Worked out again on each successful call, also when the answer came from the cache; on
    // failure the earlier name stays.
    mModelName = ModelNameFromIDAnswer(mIDReply);
    return kPrinterOK;
}

PrinterStatus PrinterConnection::PJLPrinterSupportICCProfile()
{
    const PrinterStatus status = AskCached(kPJLInquireICCSupport, mICCSupportReply, PJLEcho::kMatch);
    if (status != kPrinterOK)
        return status;
    const QByteArray line = FirstAnswerLine(mICCSupportReply);
    const Result<ICCVersionRange> range = ParseICCSupportLine(line);
    // An answer that does not parse still counts as success and sets the default range, so
    // kPrinterOK does not prove that the printer named its versions.
    mVersionMin = range ? range->min : kDefaultVersionMin;
    mVersionMax = range ? range->max : kDefaultVersionMax;
    return kPrinterOK;
}

ProbeAnswer PrinterConnection::PrinterAvailable()
{
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    return ProbeAnswer::From(PJLPrinterAvailable(), true);
}

ProbeAnswer PrinterConnection::FileSystemExists()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingForFilesystem"));
    return PJLPrinterHasFileSystem();
}

ProbeAnswer PrinterConnection::PrinterHandlesProfiles()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingProfileSupport"));
    return PJLPrinterSupportsProfiles();
}

ProbeAnswer PrinterConnection::PrinterSupportICCProfiles()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingICCSupport"));
    // The answer rests on the status alone; the range itself is fetched through the two getters
    // below.
    return ProbeAnswer::From(PJLPrinterSupportICCProfile(), true);
}

uint32_t PrinterConnection::GetSupportProfileVersionMin() const { return mVersionMin; }

uint32_t PrinterConnection::GetSupportProfileVersionMax() const { return mVersionMax; }

uint64_t PrinterConnection::GetAvailableSpace()
{
    ProgressDialogStatus(QStringLiteral("ProgressGettingFilesystemInfo"));
    // This call also fills mFileSystemReply, which is parsed next, so it must come first. A result
    // of 0 can mean a full volume, no volume, a failed request or an unreadable answer.
    if (!PJLPrinterHasFileSystem().yes())
        return 0;
    const Result<uint64_t> space = ParseFreeSpace(mFileSystemReply);
    return space ? *space : 0;
}

// Emptying the answers makes the next probe or catalogue request ask the printer again. Values
// already derived from them, such as the model name and the version range, keep their old contents
// until their probe succeeds again.
void PrinterConnection::Refresh()
{
    mRevisionReply.clear();
    mFileSystemReply.clear();
    mProfileInfoReply.clear();
    mIDReply.clear();
    mICCSupportReply.clear();
}
