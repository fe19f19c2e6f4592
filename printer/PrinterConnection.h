// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/TickClock.h"
#include "printer/PrinterSearch.h"
#include "printer/PrinterStatus.h"
#include "printer/ops/PrinterFiles.h"
#include "printer/ops/PrinterProbes.h"
#include "printer/pjl/PJLSession.h"
#include "printer/transport/PrinterTransport.h"
#include "profile/ProfileData.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class ProfileList;

// What a number check could tell. kUnknown (no link, time-out, an answer that
// does not decode) must be handled as a printer that does not answer: going
// on would overwrite a stored profile without asking.
enum class ProfileIDUse : uint8_t {
    kFree,
    kUsed,
    kUnknown,
};

// What callers hold of one printer: a PJL session over a transport (TCP, the
// USB plug-in, or a test's script), with the probes, the catalogue and the
// file operations on top of it, each in its own file under printer/ops/.
// The exchange, its death timer, cancel and time-out are the session's
// (printer/pjl/PJLSession.h); opening a link and moving bytes are the
// transport's (printer/transport/PrinterTransport.h). A fake of the
// transport is all a test needs to drive everything above it.
//
// Statuses are PrinterStatus (printer/PrinterStatus.h): kPrinterOK, or a
// negative value of its list. Read, ReadThrough and Write return a byte count
// or such a status, GetPrinterCount a count; a byte count never leaves the
// exchange.
//
// Answers are cached per request until Refresh. The catalogue comes back as a
// shared ProfileList that stays valid for whoever holds it, also after a new
// listing or the destruction of the connection.
//
// One thread drives a connection (not copyable); Cancel alone may be called
// from any thread.
class PrinterConnection {
public:
    // The ICC versions a printer takes when it does not say (2.0.0 to 3.9.0),
    // in the layout of an ICC header's version field.
    static constexpr uint32_t kDefaultVersionMin = 0x02000000;
    static constexpr uint32_t kDefaultVersionMax = 0x03900000;
    // The session's limits (printer/pjl/PJLSession.h), under their old names.
    static constexpr uint32_t kDeathTicks = PJLSession::kDeathTicks;
    static constexpr uint32_t kMaxTimeoutTicks = PJLSession::kMaxTimeoutTicks;
    static constexpr uint32_t kReadBufferSize = PJLSession::kReadBufferSize;
    static constexpr uint32_t kTextReadSize = PJLSession::kTextReadSize;
    static constexpr qsizetype kDownloadBlockSize = PrinterFiles::kDownloadBlockSize;
    static constexpr uint32_t kAnswerBodyLimit = PJLSession::kAnswerBodyLimit;
    static constexpr uint32_t kAnswerTextLimit = PJLSession::kAnswerTextLimit;
    static constexpr uint32_t kAnswerDeadlineTicks = PJLSession::kAnswerDeadlineTicks;

    // A connection to info's endpoint over transport.
    PrinterConnection(std::unique_ptr<PrinterTransport> transport, const PrinterConnectInfo& info = {});
    virtual ~PrinterConnection();
    PrinterConnection(const PrinterConnection&) = delete;
    PrinterConnection& operator=(const PrinterConnection&) = delete;

    // A new connection of that type to that endpoint, or null when the type
    // is unknown or the printer does not answer the echo probe. failure, when
    // given, receives why (kPrinterLookupFailed, kPrinterConnectionRefused,
    // kPrinterTimedOut, ...; kPrinterBadArgument for an unknown type), or
    // kPrinterOK.
    static std::unique_ptr<PrinterConnection>
    CreatePrinterConnection(ConnectionType type, const PrinterConnectInfo& info, PrinterStatus* failure = nullptr);
    // The same unchecked, null only for an unknown type: the caller runs
    // CheckAvailable where a cancel can reach the connection.
    static std::unique_ptr<PrinterConnection> MakePrinterConnection(ConnectionType type,
                                                                    const PrinterConnectInfo& info);
    // The echo probe CreatePrinterConnection makes, keeping the status: a
    // name that does not resolve and a refused connection are told apart
    // from a silent printer. Reports "ProgressConnecting".
    PrinterStatus CheckAvailable();
    // A connection with no endpoint, for enumerating printers; null for an
    // unknown type. No check is made.
    static std::unique_ptr<PrinterConnection> CreatePrinterConnectionForDiscovery(ConnectionType type);

    ConnectionType GetConnectionType() const { return mSession.Transport().GetConnectionType(); }
    // Borrowed; lives as long as the connection.
    const PrinterConnectInfo* GetConnectionInfo() const;

    // Open the link for a sequence of exchanges; every successful Connect is
    // paired with one Disconnect. Reports "ProgressConnecting".
    PrinterStatus Connect();
    PrinterStatus Disconnect();

    // "<model> <via> <transport> <additional info>", or "<Unknown name>" when
    // the model name cannot be read. Asks the printer when the ID answer is
    // not cached.
    QString CopyPrinterName();

    // Probes. Each reports its progress key; the yes/no ones tell "no" from
    // no answer, and the space is 0 when it cannot be read.
    uint64_t GetAvailableSpace();
    // The printer's catalogue, or null when the request failed. A new listing
    // replaces the connection's list but never frees one a caller still holds.
    std::shared_ptr<ProfileList> GetProfileList();
    // Yes when the printer echoed a fresh line.
    ProbeAnswer PrinterAvailable();
    ProbeAnswer FileSystemExists();
    ProbeAnswer PrinterHandlesProfiles();
    // Yes when the printer answered the ICC-support question, also with no
    // range of its own (the default one then holds).
    ProbeAnswer PrinterSupportICCProfiles();
    uint32_t GetSupportProfileVersionMin() const;
    uint32_t GetSupportProfileVersionMax() const;

    // Empties the five cached answers, so the next probe, display name or
    // listing asks the printer again.
    void Refresh();

    // The file operations (printer/ops/PrinterFiles.h).
    PrinterStatus SendProfile(const QByteArray& name, const ProfileData& bytes)
    {
        return mFiles.SendProfile(name, bytes);
    }
    PrinterStatus SendInfo(const QByteArray& name, const QString& text) { return mFiles.SendInfo(name, text); }
    // The parent and the four kind directories, once per connection.
    PrinterStatus CreateProfileDirectories() { return mFiles.CreateProfileDirectories(); }
    // Deletes both files of that number in the kind's directory;
    // kPrinterBadKind for a kind outside the four, with nothing sent.
    PrinterStatus DeleteProfile(ZanType kind, int32_t profileID) { return mFiles.DeleteProfile(kind, profileID); }

    // Printer enumeration, supplied by the TCP (SNMP) and USB connections;
    // none here. Indexes are those of the last GetPrinterCount.
    // CopyPrinterName(index) gives a null string past the end;
    // GetPrinterConnectInfo gives kPrinterIndexPastEnd and leaves the record
    // unchanged.
    virtual int32_t GetPrinterCount();
    virtual QString CopyPrinterName(uint32_t index);
    virtual PrinterStatus GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info);
    // The same enumeration taken a step at a time, for a window that must
    // not block while printers answer: BeginPrinterSearch starts a fresh one,
    // ContinuePrinterSearch takes what has come and never waits,
    // StopPrinterSearch ends it early (what was found stays). Indexes grow
    // as printers are found. Here, as for USB, the whole enumeration runs in
    // BeginPrinterSearch.
    virtual PrinterSearchState BeginPrinterSearch();
    virtual PrinterSearchState ContinuePrinterSearch();
    virtual void StopPrinterSearch() {}

    // The session's link and bytes (printer/pjl/PJLSession.h): Open and
    // Close nest, Read, ReadThrough and Write reach the transport.
    PrinterStatus Open() { return mSession.Open(); }
    PrinterStatus Close() { return mSession.Close(); }
    int32_t Read(char* buffer, uint32_t maximum) { return mSession.Read(buffer, maximum); }
    int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter)
    {
        return mSession.ReadThrough(buffer, maximum, delimiter);
    }
    int32_t Write(const char* buffer, uint32_t length) { return mSession.Write(buffer, length); }
    void DiscardWaiting() { mSession.DiscardWaiting(); }

    PrinterStatus PJLDownload(const QByteArray& name, const QByteArray& bytes)
    {
        return mFiles.PJLDownload(name, bytes);
    }
    PrinterStatus PJLDownload(const QByteArray& name, const QString& text) { return mFiles.PJLDownload(name, text); }
    PrinterStatus PJLPrinterAvailable();
    // Whether the printer has a file system / handles profiles, without
    // reporting progress.
    ProbeAnswer PJLPrinterHasFileSystem();
    ProbeAnswer PJLPrinterSupportsProfiles();
    PrinterStatus PJLPrinterModelName();
    PrinterStatus PJLPrinterSupportICCProfile();
    PrinterStatus PJLGetDirectoryListing(const QByteArray& directory, QByteArray& reply)
    {
        return mFiles.PJLGetDirectoryListing(directory, reply);
    }
    PrinterStatus PJLCreateDirectory(const QByteArray& directory) { return mFiles.PJLCreateDirectory(directory); }
    PrinterStatus PJLDeleteFile(const QByteArray& name) { return mFiles.PJLDeleteFile(name); }
    PrinterStatus PJLDeleteFiles(const QByteArray& pattern) { return mFiles.PJLDeleteFiles(pattern); }

    // The localised name of the transport ("TCP", "USB").
    QString CopyTransportName() { return mSession.Transport().CopyTransportName(); }
    // Appended to the display name: the transport's (TCP: the address).
    QString CopyAdditionalNameInfo() { return mSession.Transport().CopyAdditionalNameInfo(); }

    // The session's exchange (printer/pjl/PJLSession.h).
    PrinterStatus DoPJLCommand(const QByteArray& command, QByteArray* reply, PJLAnswer answer, PJLEcho echo)
    {
        return mSession.DoPJLCommand(command, reply, answer, echo);
    }
    PrinterStatus GetPJLResponse(QByteArray& reply, PJLAnswer answer, const QByteArray& echo = {},
                                 const QByteArray& request = {})
    {
        return mSession.GetPJLResponse(reply, answer, echo, request);
    }
    PrinterStatus SendUEL() { return mSession.SendUEL(); }

    // Asks the printer whether it stores a profile of that kind and number.
    // Shares the catalogue's cached answer and leaves it empty, so the next
    // listing asks again. Reports "ProgressCheckingConflicts". On kUnknown,
    // status (when given) is the failed exchange's, kPrinterBadKind for a
    // kind outside the four, or kPrinterUnexpectedAnswer for an answer that
    // could not be read.
    ProfileIDUse IsProfileIDUsed(ZanType kind, int32_t profileID, PrinterStatus* status = nullptr);

    UploadResult UploadProfile(const QByteArray& profileName, const ProfileData& profileBytes,
                               const QByteArray& infoName, const QString& infoText)
    {
        return mFiles.UploadProfile(profileName, profileBytes, infoName, infoText);
    }

    // Cancel and the time-out are the session's: see PJLSession. A
    // cancelled upload is cleaned up as a failed one: see ProfileWorkflow.
    void Cancel() { mSession.Cancel(); }
    bool IsCancelled() const { return mSession.IsCancelled(); }
    void ResetCancel() { mSession.ResetCancel(); }
    uint32_t GetCancelCount() const { return mSession.GetCancelCount(); }
    void SetTimeoutTicks(uint32_t ticks) { mSession.SetTimeoutTicks(ticks); }
    uint32_t GetTimeoutTicks() const { return mSession.GetTimeoutTicks(); }
    static void SetDefaultTimeoutTicks(uint32_t ticks) { PJLSession::SetDefaultTimeoutTicks(ticks); }
    static uint32_t GetDefaultTimeoutTicks() { return PJLSession::GetDefaultTimeoutTicks(); }

    PJLSession& Session() { return mSession; }
    PrinterTransport& Transport() { return mSession.Transport(); }

    // The first line of the printer's ID answer; null until read.
    const QString& GetModelName() const { return mModelName; }
    // The current nesting depth of Open/Close.
    int32_t GetOpenCount() const { return mSession.GetOpenCount(); }

protected:
    // Ends the link at once, whatever the nesting (PJLSession::DropLink).
    void DropLink() { mSession.DropLink(); }
    bool IsLinkUp() const { return mSession.IsLinkUp(); }

    // The session's death timer.
    void resetDeathTimer() { mSession.resetDeathTimer(); }
    void cancelDeathTimer() { mSession.cancelDeathTimer(); }
    bool checkForDeath() { return mSession.checkForDeath(); }
    bool IsDeathTimerArmed() const { return mSession.IsDeathTimerArmed(); }

    PrinterConnectInfo mConnectInfo;
    PJLSession mSession;
    PrinterFiles mFiles {mSession};
    QString mModelName;
    uint32_t mVersionMin = kDefaultVersionMin;
    uint32_t mVersionMax = kDefaultVersionMax;
    std::shared_ptr<ProfileList> mProfileList;
    // What the last whole-at-once BeginPrinterSearch found.
    int32_t mSearchCount = 0;

    // The answer cache; empty means not asked yet.
    QByteArray mRevisionReply;
    QByteArray mFileSystemReply;
    QByteArray mProfileInfoReply;
    QByteArray mIDReply;
    QByteArray mICCSupportReply;
    // The catalogue answer decoded; null until a listing succeeded.
    QString mProfileListText;

private:
    // Runs a cached probe's exchange when its cache is empty.
    PrinterStatus AskCached(const QByteArray& command, QByteArray& cache, PJLEcho echo);
};
