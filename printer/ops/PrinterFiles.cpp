// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads and the PJL file operations (download, directories, deletion).

#include "printer/ops/PrinterFiles.h"

#include "printer/Progress.h"
#include "printer/pjl/PJLCommands.h"
#include "printer/pjl/ProtocolLog.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Every pair of adjacent bytes exchanged; an odd last byte goes unchanged.
// in may be out (a block exchanged where it lies), but no other overlap:
// each run is loaded whole before it is stored. count is even except for
// the last block. The pairs go as 16-bit words in runs of a fixed length, a
// loop the compiler turns into vector shifts (at -O2 too); a byte loop ran
// at a fraction of the socket's speed.
void SwapPairs(const char* in, char* out, qsizetype count)
{
    constexpr qsizetype kRun = 16;
    const qsizetype pairs = count / 2;
    qsizetype i = 0;
    for (; i + kRun <= pairs; i += kRun) {
        uint16_t words[kRun];
        std::memcpy(words, in + 2 * i, sizeof words);
        for (uint16_t& word : words)
            word = uint16_t((word << 8) | (word >> 8));
        std::memcpy(out + 2 * i, words, sizeof words);
    }
    for (; i < pairs; ++i) {
        const char first = in[2 * i];
        out[2 * i] = in[2 * i + 1];
        out[2 * i + 1] = first;
    }
    if (count % 2)
        out[count - 1] = in[count - 1];
}

} // namespace

PrinterFiles::PrinterFiles(PJLSession& session) : mSession(session) {}

PrinterStatus PrinterFiles::SendProfile(const QByteArray& name, const ProfileData& bytes)
{
    ProgressDialogStatus(QStringLiteral("ProgressUploadingProfile"));
    // Bytes in memory are exchanged where they lie; a file is read a block
    // at a time straight into the outgoing block and exchanged there, so a
    // large file never sits whole in fresh memory.
    const char* held = bytes.constData();
    const auto fill = [&](qsizetype at, qsizetype count, char* out) {
        if (held) {
            SwapPairs(held + at, out, count);
            return true;
        }
        if (!bytes.Read(at, count, out))
            return false;
        SwapPairs(out, out, count);
        return true;
    };
    if (ProtocolLogEnabled()) {
        // The first bytes as they go out, pairs exchanged.
        QByteArray head(std::min(bytes.size(), ProtocolLog::kHeadBytes), Qt::Uninitialized);
        if (fill(0, head.size(), head.data()))
            mLogHead = head;
    }
    return DownloadBlock(name, bytes.size(), fill);
}

PrinterStatus PrinterFiles::SendInfo(const QByteArray& name, const QString& text)
{
    ProgressDialogStatus(QStringLiteral("ProgressUploadingProfileInfo"));
    return PJLDownload(name, text);
}

UploadResult PrinterFiles::UploadProfile(const QByteArray& profileName, const ProfileData& profileBytes,
                                         const QByteArray& infoName, const QString& infoText)
{
    PrinterStatus status = SendProfile(profileName, profileBytes);
    if (status != kPrinterOK)
        return {UploadResult::kProfile, status};
    status = SendInfo(infoName, infoText);
    if (status == kPrinterOK)
        return {};
    // The failure may have been the link's, so the removal goes out on a
    // fresh one; both files of the number go, in case part of the info file
    // arrived.
    mSession.DropLink();
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePatternForName(profileName);
    const PrinterStatus removal = pattern.isEmpty() ? PJLDeleteFile(profileName) : PJLDeleteFiles(pattern);
    if (removal != kPrinterOK)
        return {UploadResult::kRemoval, status, removal};
    return {UploadResult::kInfo, status};
}

PrinterStatus PrinterFiles::PJLDownload(const QByteArray& name, const QByteArray& bytes)
{
    if (ProtocolLogEnabled())
        mLogHead = bytes.left(ProtocolLog::kHeadBytes);
    return DownloadBlock(name, bytes.size(), [&](qsizetype at, qsizetype count, char* out) {
        std::memcpy(out, bytes.constData() + at, size_t(count));
        return true;
    });
}

PrinterStatus PrinterFiles::DownloadBlock(const QByteArray& name, qsizetype size, const BodyFill& fill)
{
    const QByteArray head = std::exchange(mLogHead, QByteArray());
    if (!IsSafePJLName(name) || size > std::numeric_limits<int32_t>::max()) {
        ProtocolLog::Failure(mSession.GetAddress(), "@PJL FSDOWNLOAD NAME=" + name, kPrinterBadArgument);
        return kPrinterBadArgument;
    }
    const QByteArray command = PJLDownloadCommand(uint32_t(size), name);
    ProtocolLog::Download(mSession.GetAddress(), command, size, head);

    PrinterStatus status = mSession.Open();
    if (status != kPrinterOK) {
        ProtocolLog::Failure(mSession.GetAddress(), command, status);
        return status;
    }
    // The UEL and the command line ride on the first block of data, the
    // closing UEL on the last: a file that fits one block is one write.
    const qsizetype uel = sizeof kPJLUniversalExit - 1;
    const qsizetype capacity = uel + command.size() + std::min(size, kDownloadBlockSize) + uel;
    const std::unique_ptr<char[]> buffer(new char[size_t(capacity)]);
    std::memcpy(buffer.get(), kPJLUniversalExit, size_t(uel));
    std::memcpy(buffer.get() + uel, command.constData(), size_t(command.size()));
    qsizetype used = uel + command.size();
    qsizetype at = 0;
    do {
        // A send the kernel takes at once never waits, so a cancel is
        // looked for between blocks too.
        if (mSession.IsCancelled()) {
            status = kPrinterCancelled;
            break;
        }
        const qsizetype count = std::min(kDownloadBlockSize, size - at);
        if (!fill(at, count, buffer.get() + used)) {
            // The printer waits for the rest of the announced body and would
            // take the next command as part of it: only a new link ends it.
            mSession.DropLink();
            status = kPrinterProfileUnreadable;
            break;
        }
        used += count;
        at += count;
        if (at == size) {
            std::memcpy(buffer.get() + used, kPJLUniversalExit, size_t(uel));
            used += uel;
        }
        status = PrinterStatusFromCount(mSession.Write(buffer.get(), uint32_t(used)));
        used = 0;
        ProgressDialogAmount(at, size);
    } while (status == kPrinterOK && at < size);
    // The printer still waits for the rest of the body.
    if (status == kPrinterCancelled)
        mSession.DropLink();
    mSession.Close();
    if (status != kPrinterOK)
        ProtocolLog::Failure(mSession.GetAddress(), command, status);
    return status;
}

PrinterStatus PrinterFiles::PJLDownload(const QByteArray& name, const QString& text)
{
    // An empty text makes no file and sends nothing.
    if (text.isEmpty())
        return kPrinterOK;
    // UTF-16 big-endian, no byte-order mark. A QString holds UTF-16 code
    // units already, so nothing can fail to encode.
    QByteArray encoded(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        encoded[2 * i] = char(unit >> 8);
        encoded[2 * i + 1] = char(unit & 0xFF);
    }
    return PJLDownload(name, encoded);
}

PrinterStatus PrinterFiles::CreateProfileDirectories()
{
    if (mDirectoriesCreated)
        return kPrinterOK;
    const QByteArray directories[] = {ProfileParentDirectory(), ProfileDirectory(kZanTypeRGB),
                                      ProfileDirectory(kZanTypeCMYKSim), ProfileDirectory(kZanTypeCMYKLink),
                                      ProfileDirectory(kZanTypePrinter)};
    for (const QByteArray& directory : directories) {
        const PrinterStatus status = PJLCreateDirectory(directory);
        if (status != kPrinterOK)
            return status;
    }
    mDirectoriesCreated = true;
    return kPrinterOK;
}

PrinterStatus PrinterFiles::DeleteProfile(ZanType kind, int32_t profileID)
{
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePattern(kind, profileID);
    if (pattern.isEmpty())
        return kPrinterBadKind;
    return PJLDeleteFiles(pattern);
}

PrinterStatus PrinterFiles::PJLGetDirectoryListing(const QByteArray& directory, QByteArray& reply)
{
    if (!IsSafePJLName(directory))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLDirectoryListCommand(directory), &reply, PJLAnswer::kText, PJLEcho::kSkipLine);
}

PrinterStatus PrinterFiles::PJLCreateDirectory(const QByteArray& directory)
{
    if (!IsSafePJLName(directory))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLMakeDirectoryCommand(directory), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

PrinterStatus PrinterFiles::PJLDeleteFile(const QByteArray& name)
{
    if (!IsSafePJLName(name))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLDeleteCommand(name), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

PrinterStatus PrinterFiles::PJLDeleteFiles(const QByteArray& pattern)
{
    if (!IsSafePJLName(pattern))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLWildDeleteCommand(pattern), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}
