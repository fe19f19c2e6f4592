// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"
#include "printer/pjl/PJLSession.h"
#include "profile/ProfileData.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// The outcome of UploadProfile: which file failed, with its status.
struct UploadResult {
    enum Step : uint8_t {
        kNone, // both files went out
        kProfile, // the profile file failed; its info file was not sent
        kInfo, // the profile went out, its info file failed; the profile
               // file was removed again
        kRemoval, // as kInfo, but removing the profile file failed too: it
                  // may still be on the printer, in no catalogue
    };
    Step failedStep = kNone;
    PrinterStatus status = kPrinterOK; // of the step that failed first
    PrinterStatus removalStatus = kPrinterOK; // of the removal, for kRemoval

    bool ok() const { return failedStep == kNone; }
};

// The file operations on one session: downloads (the profile and its info
// file), directories, deletion. Downloads are never answered; only a
// listing or the catalogue tells what the printer kept. Names and patterns
// must not hold a double quote or a control character (kPrinterBadArgument,
// nothing sent).
class PrinterFiles {
public:
    // A download goes out in blocks of this size through one reused buffer
    // (a whole copy of a large profile would cost as much as sending it).
    // Small enough that a block read from the file, exchanged and sent stays
    // in the processor's cache: 1 MiB blocks sent a 32 MiB profile about a
    // tenth slower on two cores, 128 KiB ones slower again.
    static constexpr qsizetype kDownloadBlockSize = 256 << 10;

    // session must outlive the operations.
    explicit PrinterFiles(PJLSession& session);

    // name is the printer-side file name. SendProfile sends the bytes with
    // every pair of adjacent bytes exchanged (an odd last byte goes
    // unchanged); SendInfo sends the text as UTF-16 big-endian, and nothing
    // at all for an empty text.
    PrinterStatus SendProfile(const QByteArray& name, const ProfileData& bytes);
    PrinterStatus SendInfo(const QByteArray& name, const QString& text);
    // Sends the profile file, then its info file only when the profile went
    // out: a failed profile never leaves a catalogue entry behind. When the
    // info file fails, the profile file is deleted again (with its number's
    // wildcard, on a fresh link), since a profile file the catalogue does not
    // show could be neither seen nor deleted.
    UploadResult UploadProfile(const QByteArray& profileName, const ProfileData& profileBytes,
                               const QByteArray& infoName, const QString& infoText);
    // The parent and the four kind directories, once per session.
    PrinterStatus CreateProfileDirectories();
    // Deletes both files of that number in the kind's directory;
    // kPrinterBadKind for a kind outside the four, with nothing sent.
    PrinterStatus DeleteProfile(ZanType kind, int32_t profileID);

    PrinterStatus PJLDownload(const QByteArray& name, const QByteArray& bytes);
    PrinterStatus PJLDownload(const QByteArray& name, const QString& text);
    PrinterStatus PJLGetDirectoryListing(const QByteArray& directory, QByteArray& reply);
    PrinterStatus PJLCreateDirectory(const QByteArray& directory);
    PrinterStatus PJLDeleteFile(const QByteArray& name);
    PrinterStatus PJLDeleteFiles(const QByteArray& pattern);

private:
    // Puts the body bytes [at, at + count) of a download at out.
    using BodyFill = std::function<bool(qsizetype at, qsizetype count, char* out)>;
    // FSDOWNLOAD of size bytes under name, their bytes taken from fill.
    PrinterStatus DownloadBlock(const QByteArray& name, qsizetype size, const BodyFill& fill);

    PJLSession& mSession;
    bool mDirectoriesCreated = false;
    // The first bytes of the download about to go out, for the protocol log.
    QByteArray mLogHead;
};
