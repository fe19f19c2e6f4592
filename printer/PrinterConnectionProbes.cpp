// The capability probes and their answer cache.

#include "printer/PrinterConnection.h"

#include "base/TickClock.h"
#include "printer/PJLCommands.h"
#include "printer/PrinterProbeAnswers.h"
#include "printer/Progress.h"

// Asks the printer about its abilities and turns the answers into a yes, a no or a value. The
// query probes go through AskCached, which sends a command only while that query's cache is empty;
// after that the stored bytes are parsed again until Refresh clears them. The bool methods report
// progress, then test a probe's result for 0, so a failed exchange reads as a no.
PrinterStatus PrinterConnection::AskCached(const QByteArray& command, QByteArray& cache, PJLEcho echo)
{
    // Empty means not asked yet, so a successful but empty reply is asked for again on the next
    // call.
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

PrinterStatus PrinterConnection::PJLPrinterAvailable()
{
    QByteArray reply;
    // Bypasses the caches, since an old reply says nothing about whether the printer answers now.
    // The tick count varies the echo text between calls.
    return DoPJLCommand(PJLEchoCommand(TickCount()), &reply, PJLAnswer::kText, PJLEcho::kMatch);
}

int32_t PrinterConnection::PJLPrinterHasFileSystem()
{
    const PrinterStatus status = AskCached(kPJLInfoFileSystem, mFileSystemReply, PJLEcho::kSkipLine);
    if (status != kPrinterOK)
        return status;
    // Three outcomes share the result: 0 for yes, 1 for no, negative for a failed exchange, such
    // as -3259 after a time-out.
    return FileSystemAnswerHasVolume(mFileSystemReply) ? 0 : 1;
}

int32_t PrinterConnection::PJLPrinterSupportsProfiles()
{
    const PrinterStatus status = AskCached(kPJLInfoRevision, mRevisionReply, PJLEcho::kSkipLine);
    if (status != kPrinterOK)
        return status;
    return RevisionAnswerHandlesProfiles(mRevisionReply) ? 0 : 1;
}

PrinterStatus PrinterConnection::PJLPrinterModelName()
{
    const PrinterStatus status = AskCached(kPJLInfoID, mIDReply, PJLEcho::kSkipLine);
    if (status != kPrinterOK)
        return status;
    mModelName = ModelNameFromIDAnswer(mIDReply);
    return kPrinterOK;
}

PrinterStatus PrinterConnection::PJLPrinterSupportICCProfile()
{
    const PrinterStatus status = AskCached(kPJLInquireICCSupport, mICCSupportReply, PJLEcho::kMatch);
    if (status != kPrinterOK)
        return status;
    const QByteArray line = FirstAnswerLine(mICCSupportReply);
    mICCSupportText = QString::fromLatin1(line);
    const Result<ICCVersionRange> range = ParseICCSupportLine(line);
    // A line that does not parse still counts as success and leaves the default range. A failed
    // exchange returned earlier, keeping the previous text and range.
    mVersionMin = range ? range->min : kDefaultVersionMin;
    mVersionMax = range ? range->max : kDefaultVersionMax;
    return kPrinterOK;
}

bool PrinterConnection::PrinterAvailable()
{
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    return PJLPrinterAvailable() == 0;
}

bool PrinterConnection::FileSystemExists()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingForFilesystem"));
    return PJLPrinterHasFileSystem() == 0;
}

bool PrinterConnection::PrinterHandlesProfiles()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingProfileSupport"));
    return PJLPrinterSupportsProfiles() == 0;
}

bool PrinterConnection::PrinterSupportICCProfiles()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingICCSupport"));
    return PJLPrinterSupportICCProfile() == 0;
}

uint32_t PrinterConnection::GetSupportProfileVersionMin() const { return mVersionMin; }

uint32_t PrinterConnection::GetSupportProfileVersionMax() const { return mVersionMax; }

uint64_t PrinterConnection::GetAvailableSpace()
{
    ProgressDialogStatus(QStringLiteral("ProgressGettingFilesystemInfo"));
    // Must run before the parse below: it fills mFileSystemReply, or finds it already filled and
    // sends nothing.
    if (PJLPrinterHasFileSystem() != 0)
        return 0;
    const Result<uint64_t> space = ParseFreeSpace(mFileSystemReply);
    return space ? *space : 0;
}

// Drops only the raw replies. The model name, ICC text and version range keep their old values
// until their probes succeed again.
void PrinterConnection::Refresh()
{
    mRevisionReply.clear();
    mFileSystemReply.clear();
    mProfileInfoReply.clear();
    mIDReply.clear();
    mICCSupportReply.clear();
}
