#pragma once

#include "base/TickClock.h"
#include "printer/PrinterStatus.h"
#include "printer/ops/PrinterProbes.h"
#include "profile/ProfileData.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ProfileList;

// The transport kind, stored in the preferences as this number.
enum ConnectionType : uint8_t {
    kConnectionUSB = 0,
    kConnectionTCP = 1,
};

// The endpoint of one printer: for TCP the host name or dotted address as the
// user typed it, for USB the address the plug-in reports for a device.
struct PrinterConnectInfo {
    QByteArray address;

    friend bool operator==(const PrinterConnectInfo&, const PrinterConnectInfo&) = default;
};

// The shape of an answer, as DoPJLCommand and GetPJLResponse are told it.
enum class PJLAnswer : uint8_t {
    kText, // text up to the form feed
    kBinary, // a 4-byte big-endian length, that many body bytes, then text up to the form feed
};

// Where the answer starts.
enum class PJLEcho : uint8_t {
    kSkipLine, // after the first LF (the printer's echo of the command line)
    kMatch, // after the printer has echoed the exact command text
};

// What a number check could tell. kUnknown (no link, time-out, an answer that
// does not decode) must be handled as a printer that does not answer: going
// on would overwrite a stored profile without asking.
enum class ProfileIDUse : uint8_t {
    kFree,
    kUsed,
    kUnknown,
};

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

// The link to one printer and the PJL engine on top of it.
//
// Every exchange is synchronous: UEL, one "@PJL" command line, the printer's
// answer when one is read, UEL. While the link waits for the printer a death
// timer (20 seconds unless SetTimeoutTicks says otherwise) runs on the tick
// clock (base/TickClock.h), re-armed by every byte that arrives, and Cancel
// ends the wait at once; each wait calls ProgressDialogBusy (printer/Progress.h), which
// may dispatch user-interface events, so callers must not start a second
// exchange on the same connection from inside one (one exchange at a time).
//
// Statuses are PrinterStatus (printer/PrinterStatus.h): kPrinterOK, or a
// negative value of its list. Read, ReadThrough and Write return a byte count
// or such a status, GetPrinterCount a count, the two yes/no probes also 1; a
// byte count never leaves this class.
//
// Subclasses supply the transport: OpenLink/CloseLink, Read/Write, and
// optionally ReadThrough and DiscardWaiting. The nesting of Open and Close is
// counted here, once for every transport, so that no two transports can
// disagree on what a nested or an unmatched Close does.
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
    // 20 seconds of silence end a wait, unless the time-out was set.
    static constexpr uint32_t kDeathTicks = 1200;
    // The longest time-out SetTimeoutTicks takes (a day): far inside the
    // range the wrapping tick difference can tell.
    static constexpr uint32_t kMaxTimeoutTicks = 24 * 3600 * kTicksPerSecond;
    // The most a binary body read asks for.
    static constexpr uint32_t kReadBufferSize = 1024;
    // The most a delimited read (echo line, text up to the form feed) asks
    // for: a buffering transport hands long text answers over in large runs.
    static constexpr uint32_t kTextReadSize = 64 * 1024;
    // A download goes out in blocks of this size through one reused buffer
    // (a whole copy of a large profile would cost as much as sending it).
    // Small enough that a block read from the file, exchanged and sent stays
    // in the processor's cache: 1 MiB blocks sent a 32 MiB profile about a
    // tenth slower on two cores, 128 KiB ones slower again.
    static constexpr qsizetype kDownloadBlockSize = 256 << 10;
    // The bounds of one answer, far above any real one, so that a printer
    // that never stops sending can take neither the memory nor the time: a
    // binary body may announce at most 16 MiB (a whole catalogue of four
    // kinds of 251 profiles is about 1 MB of UTF-16), the rest of an answer
    // (echo, status blocks, text) may come to at most 4 MiB (a directory
    // listing of 1000 entries is about 100 KB), and an answer must be
    // complete 2 minutes after its wait began, however steadily its bytes
    // arrive. Past any of them the exchange fails (kPrinterAnswerTooLong,
    // kPrinterAnswerTooSlow) and the link is closed.
    static constexpr uint32_t kAnswerBodyLimit = 16u << 20;
    static constexpr uint32_t kAnswerTextLimit = 4u << 20;
    static constexpr uint32_t kAnswerDeadlineTicks = 120 * 60;

    explicit PrinterConnection(const PrinterConnectInfo& info = {});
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
    // A connection with no endpoint, for enumerating printers; null for an
    // unknown type. No check is made.
    static std::unique_ptr<PrinterConnection> CreatePrinterConnectionForDiscovery(ConnectionType type);

    virtual ConnectionType GetConnectionType() const;
    // Borrowed; lives as long as the connection.
    virtual const PrinterConnectInfo* GetConnectionInfo() const;

    // Open the link for a sequence of exchanges; every successful Connect is
    // paired with one Disconnect. Reports "ProgressConnecting".
    virtual PrinterStatus Connect();
    virtual PrinterStatus Disconnect();

    // "<model> <via> <transport> <additional info>", or "<Unknown name>" when
    // the model name cannot be read. Asks the printer when the ID answer is
    // not cached.
    virtual QString CopyPrinterName();

    // Probes. Each reports its progress key; the yes/no ones tell "no" from
    // no answer, and the space is 0 when it cannot be read.
    virtual uint64_t GetAvailableSpace();
    // The printer's catalogue, or null when the request failed. A new listing
    // replaces the connection's list but never frees one a caller still holds.
    virtual std::shared_ptr<ProfileList> GetProfileList();
    // Yes when the printer echoed a fresh line.
    virtual ProbeAnswer PrinterAvailable();
    virtual ProbeAnswer FileSystemExists();
    virtual ProbeAnswer PrinterHandlesProfiles();
    // Yes when the printer answered the ICC-support question, also with no
    // range of its own (the default one then holds).
    virtual ProbeAnswer PrinterSupportICCProfiles();
    virtual uint32_t GetSupportProfileVersionMin() const;
    virtual uint32_t GetSupportProfileVersionMax() const;

    // Empties the five cached answers, so the next probe, display name or
    // listing asks the printer again.
    virtual void Refresh();

    // Uploads. name is the printer-side file name. SendProfile sends the
    // bytes with every pair of adjacent bytes exchanged (an odd last byte goes
    // unchanged); SendInfo sends the text as UTF-16 big-endian, and nothing at
    // all for an empty text. Callers uploading a profile use UploadProfile.
    virtual PrinterStatus SendProfile(const QByteArray& name, const ProfileData& bytes);
    virtual PrinterStatus SendInfo(const QByteArray& name, const QString& text);
    // The parent and the four kind directories, once per connection.
    virtual PrinterStatus CreateProfileDirectories();
    // Deletes both files of that number in the kind's directory;
    // kPrinterBadKind for a kind outside the four, with nothing sent.
    virtual PrinterStatus DeleteProfile(ZanType kind, int32_t profileID);

    // Printer enumeration, supplied by each transport. Indexes are those of
    // the last GetPrinterCount. CopyPrinterName(index) gives a null string
    // past the end; GetPrinterConnectInfo gives kPrinterIndexPastEnd and
    // leaves the record unchanged.
    virtual int32_t GetPrinterCount() = 0;
    virtual QString CopyPrinterName(uint32_t index);
    virtual PrinterStatus GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) = 0;

    // Transport. Open: when no link is up, establish one (OpenLink); on
    // success add one level and return 0, on failure leave the count and
    // return a negative status. Close: drop one level, ending the link at the
    // last (CloseLink, whose status it returns); a nested Close returns 0, and
    // a Close with no open level returns 0 and touches nothing.
    virtual PrinterStatus Open();
    virtual PrinterStatus Close();
    // At most maximum bytes that have arrived: their number (1 or more), 0
    // when nothing has arrived yet, or a negative status. Must come back
    // within a bounded time or end with kPrinterTimedOut once checkForDeath
    // reports expiry.
    virtual int32_t Read(char* buffer, uint32_t maximum);
    // As Read, but never delivers a byte past the first delimiter, so a
    // transport with a receive buffer can hand over a run of text at once
    // while the bytes after the delimiter stay for the next read. The base
    // version reads a single byte.
    virtual int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter);
    // Sends all length bytes in order: length, or a negative status.
    virtual int32_t Write(const char* buffer, uint32_t length);
    // Drops whatever the printer sent that nobody asked for yet (an
    // unsolicited status, the rest of an answer given up on) without
    // waiting, so that it is never read as the answer to the next command.
    // Nothing here; each transport that buffers or polls supplies it.
    virtual void DiscardWaiting();

    // PJL file operations. Names and patterns must not hold a double quote or
    // a control character (kPrinterBadArgument, nothing sent).
    virtual PrinterStatus PJLDownload(const QByteArray& name, const QByteArray& bytes);
    virtual PrinterStatus PJLDownload(const QByteArray& name, const QString& text);
    virtual PrinterStatus PJLPrinterAvailable();
    // Whether the printer has a file system / handles profiles, without
    // reporting progress.
    virtual ProbeAnswer PJLPrinterHasFileSystem();
    virtual ProbeAnswer PJLPrinterSupportsProfiles();
    virtual PrinterStatus PJLPrinterModelName();
    virtual PrinterStatus PJLPrinterSupportICCProfile();
    virtual PrinterStatus PJLGetDirectoryListing(const QByteArray& directory, QByteArray& reply);
    virtual PrinterStatus PJLCreateDirectory(const QByteArray& directory);
    virtual PrinterStatus PJLDeleteFile(const QByteArray& name);
    virtual PrinterStatus PJLDeleteFiles(const QByteArray& pattern);

    // The localised name of the transport ("TCP", "USB").
    virtual QString CopyTransportName() = 0;
    // Appended to the display name; empty here.
    virtual QString CopyAdditionalNameInfo();

    // One exchange: Open, drop what waits, UEL, the command, the answer when
    // reply is given, UEL, Close. The command goes out exactly as given; in
    // skip-line its answer must start with the echo of its own line. What
    // goes out before the answer is one Write (with the closing UEL, when
    // no answer is read), so a printer gets each request in one segment.
    virtual PrinterStatus DoPJLCommand(const QByteArray& command, QByteArray* reply, PJLAnswer answer, PJLEcho echo);
    // Reads one answer into reply (cleared first), as PJLAnswerReader
    // delimits it. echo is the command text to wait for; empty means the
    // answer starts after its first line, which must echo request when that
    // is given. Unsolicited status blocks before it are dropped. On failure
    // reply keeps the bytes collected so far, and the link is dropped when
    // the answer broke off (time-out, failed read, an answer too long, too
    // slow or not this request's): what follows on it cannot be trusted.
    virtual PrinterStatus GetPJLResponse(QByteArray& reply, PJLAnswer answer, const QByteArray& echo = {},
                                         const QByteArray& request = {});
    virtual PrinterStatus SendUEL();

    // Asks the printer whether it stores a profile of that kind and number.
    // Shares the catalogue's cached answer and leaves it empty, so the next
    // listing asks again. Reports "ProgressCheckingConflicts". On kUnknown,
    // status (when given) is the failed exchange's, kPrinterBadKind for a
    // kind outside the four, or kPrinterUnexpectedAnswer for an answer that
    // could not be read.
    ProfileIDUse IsProfileIDUsed(ZanType kind, int32_t profileID, PrinterStatus* status = nullptr);

    // Sends the profile file, then its info file only when the profile went
    // out: a failed profile never leaves a catalogue entry behind. When the
    // info file fails, the profile file is deleted again (with its number's
    // wildcard, on a fresh link), since a profile file the catalogue does not
    // show could be neither seen nor deleted.
    UploadResult UploadProfile(const QByteArray& profileName, const ProfileData& profileBytes,
                               const QByteArray& infoName, const QString& infoText);

    // Stops the exchange under way within one poll slice, from any thread
    // (a signal handler too: it only sets a flag) or from the event handling
    // ProgressDialogBusy runs during a wait. The wait ends with
    // kPrinterCancelled and the link is dropped; every exchange after it fails
    // the same way at once, nothing sent, until the outermost Close (or
    // Disconnect) ends the sequence or ResetCancel is called. A cancelled
    // upload is cleaned up as a failed one: see ProfileWorkflow.
    void Cancel() { mCancelled.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return mCancelled.load(std::memory_order_relaxed); }
    // Lets exchanges run again, for clean-up after a cancel.
    void ResetCancel() { mCancelled.store(false, std::memory_order_relaxed); }

    // The silence that ends a wait (connect, name lookup, an answer's gap
    // between bytes), in ticks of 1/60 s: 1 to kMaxTimeoutTicks, clamped.
    // A new connection takes GetDefaultTimeoutTicks. An answer may take
    // kAnswerDeadlineTicks or the time-out, whichever is longer.
    void SetTimeoutTicks(uint32_t ticks);
    uint32_t GetTimeoutTicks() const { return mTimeoutTicks; }
    // The time-out of connections made from now on, for the whole process
    // (tesselctl's --timeout, the window's preference); kDeathTicks until set.
    // Any thread.
    static void SetDefaultTimeoutTicks(uint32_t ticks);
    static uint32_t GetDefaultTimeoutTicks();

    // The first line of the printer's ID answer; null until read.
    const QString& GetModelName() const { return mModelName; }
    // The current nesting depth of Open/Close.
    int32_t GetOpenCount() const { return mOpenCount; }

protected:
    // The transport's own link: OpenLink establishes it to mConnectInfo and
    // returns 0 or a negative status; CloseLink ends it. Open and Close call
    // them at the outermost level only. The base versions do nothing.
    virtual PrinterStatus OpenLink();
    virtual PrinterStatus CloseLink();
    // Ends the link at once, whatever the nesting: after an answer that
    // cannot be trusted nothing more is read from it. The levels stay
    // counted; the next Open establishes a fresh link.
    void DropLink();
    bool IsLinkUp() const { return mLinkUp; }

    // The death timer, on the tick clock.
    void resetDeathTimer();
    void cancelDeathTimer();
    // Calls ProgressDialogBusy, then disarms the timer when it ran out.
    // True when the timer is not armed (expired, or never set).
    bool checkForDeath();
    bool IsDeathTimerArmed() const { return mDeathTimerArmed; }

    PrinterConnectInfo mConnectInfo;
    QString mModelName;
    int32_t mOpenCount = 0;
    bool mLinkUp = false;
    uint32_t mVersionMin = kDefaultVersionMin;
    uint32_t mVersionMax = kDefaultVersionMax;
    uint32_t mDeathTime = 0;
    bool mDeathTimerArmed = false;
    uint32_t mTimeoutTicks = GetDefaultTimeoutTicks();
    std::atomic<bool> mCancelled {false};
    bool mDirectoriesCreated = false;
    std::shared_ptr<ProfileList> mProfileList;

    // The answer cache; empty means not asked yet.
    QByteArray mRevisionReply;
    QByteArray mFileSystemReply;
    QByteArray mProfileInfoReply;
    QByteArray mIDReply;
    QByteArray mICCSupportReply;
    // The catalogue answer decoded; null until a listing succeeded.
    QString mProfileListText;
    // How many bytes of the last answer's reply came in its binary body.
    qsizetype mAnswerBodySize = 0;
    // The first bytes of the download about to go out, for the protocol log.
    QByteArray mLogHead;

private:
    // Puts the body bytes [at, at + count) of a download at out.
    using BodyFill = std::function<bool(qsizetype at, qsizetype count, char* out)>;
    // FSDOWNLOAD of size bytes under name, their bytes taken from fill.
    PrinterStatus DownloadBlock(const QByteArray& name, qsizetype size, const BodyFill& fill);
    // Runs a cached probe's exchange when its cache is empty.
    PrinterStatus AskCached(const QByteArray& command, QByteArray& cache, PJLEcho echo);
};
