#include "printer/PrinterConnection.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "base/TickClock.h"
#include "printer/PJLAnswerReader.h"
#include "printer/PJLCommands.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/PrinterConnectionUSB.h"
#include "printer/ProfileCatalogue.h"
#include "printer/Progress.h"
#include "printer/ProtocolLog.h"
#include "profile/ProfileList.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A byte count a transport reported is success to our callers.
int32_t Settle(int32_t status) { return status > 0 ? kPrinterOK : status; }

QByteArray FirstLine(const QByteArray& reply)
{
    const qsizetype end = reply.indexOf("\r\n");
    return end < 0 ? reply : reply.left(end);
}

// A printer's text: UTF-8 when the bytes are UTF-8, else Latin-1, as the
// ICC reader takes the 8-bit texts of profiles.
QString DecodePrinterText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Blanks, an optional sign, digits; 0 when there are none.
long long LeadingDecimal(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < std::numeric_limits<int32_t>::max())
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Hexadecimal digits of text[from, from + count) up to the first other
// character; only the characters that exist are read.
uint32_t HexGroup(const QByteArray& text, qsizetype from, qsizetype count)
{
    uint32_t value = 0;
    for (qsizetype i = from; i < from + count && i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

} // namespace

PrinterConnection::PrinterConnection(const PrinterConnectInfo& info) : mConnectInfo(info) {}

PrinterConnection::~PrinterConnection() = default;

std::unique_ptr<PrinterConnection> PrinterConnection::CreatePrinterConnection(ConnectionType type,
                                                                              const PrinterConnectInfo& info)
{
    std::unique_ptr<PrinterConnection> connection;
    switch (type) {
    case kConnectionTCP: connection = std::make_unique<PrinterConnectionTCP>(info); break;
    case kConnectionUSB: connection = std::make_unique<PrinterConnectionUSB>(info); break;
    default: return nullptr;
    }
    if (!connection->PrinterAvailable())
        return nullptr;
    return connection;
}

std::unique_ptr<PrinterConnection> PrinterConnection::CreatePrinterConnectionForDiscovery(ConnectionType type)
{
    switch (type) {
    case kConnectionTCP: return std::make_unique<PrinterConnectionTCP>();
    case kConnectionUSB: return std::make_unique<PrinterConnectionUSB>();
    default: return nullptr;
    }
}

ConnectionType PrinterConnection::GetConnectionType() const { return kConnectionUSB; }

const PrinterConnectInfo* PrinterConnection::GetConnectionInfo() const { return &mConnectInfo; }

int32_t PrinterConnection::Connect()
{
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    return Settle(Open());
}

int32_t PrinterConnection::Disconnect() { return Settle(Close()); }

QString PrinterConnection::CopyPrinterName()
{
    PJLPrinterModelName();
    if (mModelName.isNull())
        return QStringLiteral("<Unknown name>");
    // One multi-argument arg(), so a "%1" in a printer's model name stays text.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(mModelName, Bundle::Main().CopyLocalizedString(QStringLiteral("via")), CopyTransportName(),
             CopyAdditionalNameInfo());
}

QString PrinterConnection::CopyPrinterName(uint32_t index) { return QStringLiteral("Printer #%1").arg(index); }

QString PrinterConnection::CopyAdditionalNameInfo() { return QStringLiteral(""); }

// --- Probes -----------------------------------------------------------------

int32_t PrinterConnection::AskCached(const QByteArray& command, QByteArray& cache, PJLEcho echo)
{
    if (!cache.isEmpty())
        return kPrinterOK;
    // Only a complete answer is cached: a cut-off one would otherwise be
    // taken for the printer's word until the next Refresh.
    QByteArray reply;
    const int32_t status = DoPJLCommand(command, &reply, PJLAnswer::kText, echo);
    if (status < 0)
        return status;
    cache = reply;
    return kPrinterOK;
}

int32_t PrinterConnection::PJLPrinterAvailable()
{
    QByteArray reply;
    return DoPJLCommand(PJLEchoCommand(TickCount()), &reply, PJLAnswer::kText, PJLEcho::kMatch);
}

int32_t PrinterConnection::PJLPrinterHasFileSystem()
{
    const int32_t status = AskCached(kPJLInfoFileSystem, mFileSystemReply, PJLEcho::kSkipLine);
    if (status < 0)
        return status;
    return mFileSystemReply.contains("HDD0") || mFileSystemReply.contains("SD0") ? 0 : 1;
}

int32_t PrinterConnection::PJLPrinterSupportsProfiles()
{
    const int32_t status = AskCached(kPJLInfoRevision, mRevisionReply, PJLEcho::kSkipLine);
    if (status < 0)
        return status;
    return mRevisionReply.contains("CMSMDL") ? 0 : 1;
}

int32_t PrinterConnection::PJLPrinterModelName()
{
    const int32_t status = AskCached(kPJLInfoID, mIDReply, PJLEcho::kSkipLine);
    if (status < 0)
        return status;
    mModelName = DecodePrinterText(FirstLine(mIDReply));
    return kPrinterOK;
}

int32_t PrinterConnection::PJLPrinterSupportICCProfile()
{
    const int32_t status = AskCached(kPJLInquireICCSupport, mICCSupportReply, PJLEcho::kMatch);
    if (status < 0)
        return status;
    // "0200-0420": versions 2.0.0 to 4.2.0. A count of 0 or less, or no
    // number at all, means the printer states no range.
    const QByteArray line = FirstLine(mICCSupportReply);
    mICCSupportText = QString::fromLatin1(line);
    if (LeadingDecimal(line) > 0) {
        mVersionMin = HexGroup(line, 0, 4) << 16;
        mVersionMax = HexGroup(line, 5, 4) << 16;
    } else {
        mVersionMin = kDefaultVersionMin;
        mVersionMax = kDefaultVersionMax;
    }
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
    if (PJLPrinterHasFileSystem() != 0)
        return 0;
    // A line TAB "1:" TAB <field> TAB <free bytes>.
    static const QByteArray kMarker("\r\n\t1:\t");
    const qsizetype marker = mFileSystemReply.indexOf(kMarker);
    if (marker < 0)
        return 0;
    const qsizetype tab = mFileSystemReply.indexOf('\t', marker + kMarker.size());
    if (tab < 0)
        return 0;
    uint64_t value = 0;
    for (qsizetype i = tab + 1; i < mFileSystemReply.size(); ++i) {
        const char c = mFileSystemReply[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

void PrinterConnection::Refresh()
{
    mRevisionReply.clear();
    mFileSystemReply.clear();
    mProfileInfoReply.clear();
    mIDReply.clear();
    mICCSupportReply.clear();
}

// --- Catalogue ----------------------------------------------------------------

std::shared_ptr<ProfileList> PrinterConnection::GetProfileList()
{
    ProgressDialogStatus(QStringLiteral("ProgressGettingProfiles"));
    if (mProfileInfoReply.isEmpty()) {
        QByteArray reply;
        const int32_t status = DoPJLCommand(PJLCatalogueCommand(TesselInfo::GetProfileIDMax()), &reply,
                                            PJLAnswer::kBinary, PJLEcho::kSkipLine);
        if (status != kPrinterOK) {
            mProfileListText = QString();
            mProfileList.reset();
            return nullptr;
        }
        // Exactly the body the length announced: the text the printer may
        // send after it is no part of the catalogue.
        reply.truncate(mAnswerBodySize);
        mProfileInfoReply = reply;
        // An empty answer decodes to an empty text: the printer stores no
        // profile, and the list must say so.
        const std::optional<QString> text = DecodeCatalogueText(reply);
        mProfileListText = text ? *text : QString();
    }
    if (mProfileListText.isNull())
        return mProfileList;
    // A fresh list each time; whoever still holds the previous one keeps it.
    mProfileList = std::make_shared<ProfileList>();
    ParseProfileCatalogue(mProfileListText, *mProfileList);
    return mProfileList;
}

ProfileIDUse PrinterConnection::IsProfileIDUsed(ZanType kind, int32_t profileID)
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingConflicts"));
    // The number check shares the catalogue's cache and leaves it empty.
    mProfileInfoReply.clear();
    const QByteArray command = PJLProfileIDCheckCommand(kind, profileID);
    if (command.isEmpty())
        return ProfileIDUse::kUnknown;
    QByteArray reply;
    const int32_t status = DoPJLCommand(command, &reply, PJLAnswer::kBinary, PJLEcho::kSkipLine);
    mProfileInfoReply.clear();
    if (status != kPrinterOK)
        return ProfileIDUse::kUnknown;
    reply.truncate(mAnswerBodySize);
    const std::optional<QString> text = DecodeCatalogueText(reply);
    if (!text)
        return ProfileIDUse::kUnknown;
    // The printer answers a number it does not have with an error section.
    // A record of the number wins over any error line: a stored comment may
    // hold what reads as one, and taking it for "free" would replace the
    // stored profile without asking.
    ProfileList records;
    ParseProfileCatalogue(*text, records);
    for (int i = 0; i < records.GetCount(); ++i) {
        const ColorProfile* record = records.GetProfile(i);
        if (record->GetZanType() == kind && int64_t(record->GetProfileID()) == profileID)
            return ProfileIDUse::kUsed;
    }
    return CatalogueReportsError(*text) ? ProfileIDUse::kFree : ProfileIDUse::kUsed;
}

// --- Uploads and file operations ------------------------------------------------

namespace {

// A profile goes out in blocks of this size, each exchanged into one buffer
// that is reused: a whole swapped copy of a large profile would cost as much
// as the sending itself and double the memory the upload holds.
constexpr qsizetype kSwapBlockSize = 1 << 20;

// Every pair of adjacent bytes exchanged; an odd last byte goes unchanged.
// count is even except for the last block. The pairs go as 16-bit words in
// runs of a fixed length, a loop the compiler turns into vector shifts (at
// -O2 too); a byte loop ran at a fraction of the socket's speed.
void SwapPairs(const char* __restrict in, char* __restrict out, qsizetype count)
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
        out[2 * i] = in[2 * i + 1];
        out[2 * i + 1] = in[2 * i];
    }
    if (count % 2)
        out[count - 1] = in[count - 1];
}

} // namespace

int32_t PrinterConnection::SendProfile(const QByteArray& name, const QByteArray& bytes)
{
    ProgressDialogStatus(QStringLiteral("ProgressUploadingProfile"));
    if (ProtocolLogEnabled()) {
        // The first bytes as they go out, pairs exchanged.
        QByteArray head(std::min(bytes.size(), ProtocolLog::kHeadBytes), Qt::Uninitialized);
        SwapPairs(bytes.constData(), head.data(), head.size());
        mLogHead = head;
    }
    return DownloadBlock(name, bytes.size(), [&]() -> int32_t {
        QByteArray block(std::min(bytes.size(), kSwapBlockSize), Qt::Uninitialized);
        for (qsizetype at = 0; at < bytes.size(); at += kSwapBlockSize) {
            const qsizetype count = std::min(kSwapBlockSize, bytes.size() - at);
            SwapPairs(bytes.constData() + at, block.data(), count);
            const int32_t status = Write(block.constData(), uint32_t(count));
            if (status < 0)
                return status;
        }
        return kPrinterOK;
    });
}

int32_t PrinterConnection::SendInfo(const QByteArray& name, const QString& text)
{
    ProgressDialogStatus(QStringLiteral("ProgressUploadingProfileInfo"));
    return PJLDownload(name, text);
}

UploadResult PrinterConnection::UploadProfile(const QByteArray& profileName, const QByteArray& profileBytes,
                                              const QByteArray& infoName, const QString& infoText)
{
    int32_t status = SendProfile(profileName, profileBytes);
    if (status != kPrinterOK)
        return {UploadResult::kProfile, status};
    status = SendInfo(infoName, infoText);
    if (status == kPrinterOK)
        return {};
    // The failure may have been the link's, so the removal goes out on a
    // fresh one; both files of the number go, in case part of the info file
    // arrived.
    DropLink();
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePatternForName(profileName);
    const int32_t removal = pattern.isEmpty() ? PJLDeleteFile(profileName) : PJLDeleteFiles(pattern);
    if (removal != kPrinterOK)
        return {UploadResult::kRemoval, status, removal};
    return {UploadResult::kInfo, status};
}

int32_t PrinterConnection::PJLDownload(const QByteArray& name, const QByteArray& bytes)
{
    if (ProtocolLogEnabled())
        mLogHead = bytes.left(ProtocolLog::kHeadBytes);
    return DownloadBlock(name, bytes.size(), [&] { return Write(bytes.constData(), uint32_t(bytes.size())); });
}

int32_t PrinterConnection::DownloadBlock(const QByteArray& name, qsizetype size,
                                         const std::function<int32_t()>& writeBody)
{
    const QByteArray head = std::exchange(mLogHead, QByteArray());
    if (!IsSafePJLName(name) || size > std::numeric_limits<int32_t>::max()) {
        ProtocolLog::Failure(mConnectInfo.address, "@PJL FSDOWNLOAD NAME=" + name, kPrinterBadArgument);
        return kPrinterBadArgument;
    }
    const QByteArray command = PJLDownloadCommand(uint32_t(size), name);
    ProtocolLog::Download(mConnectInfo.address, command, size, head);

    int32_t status = Open();
    if (status < 0) {
        ProtocolLog::Failure(mConnectInfo.address, command, status);
        return status;
    }
    status = SendUEL();
    if (status < 0) {
        Close();
        return status;
    }
    // The data follows the command line directly.
    status = Write(command.constData(), uint32_t(command.size()));
    if (status >= 0)
        status = writeBody();
    if (status >= 0)
        status = SendUEL();
    Close();
    if (status < 0)
        ProtocolLog::Failure(mConnectInfo.address, command, status);
    return Settle(status);
}

int32_t PrinterConnection::PJLDownload(const QByteArray& name, const QString& text)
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

int32_t PrinterConnection::CreateProfileDirectories()
{
    if (mDirectoriesCreated)
        return kPrinterOK;
    const QByteArray directories[] = {ProfileParentDirectory(), ProfileDirectory(kZanTypeRGB),
                                      ProfileDirectory(kZanTypeCMYKSim), ProfileDirectory(kZanTypeCMYKLink),
                                      ProfileDirectory(kZanTypePrinter)};
    for (const QByteArray& directory : directories) {
        const int32_t status = PJLCreateDirectory(directory);
        if (status != kPrinterOK)
            return status;
    }
    mDirectoriesCreated = true;
    return kPrinterOK;
}

int32_t PrinterConnection::DeleteProfile(ZanType kind, int32_t profileID)
{
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePattern(kind, profileID);
    if (pattern.isEmpty())
        return kPrinterBadKind;
    return PJLDeleteFiles(pattern);
}

int32_t PrinterConnection::PJLGetDirectoryListing(const QByteArray& directory, QByteArray& reply)
{
    if (!IsSafePJLName(directory))
        return kPrinterBadArgument;
    return DoPJLCommand(PJLDirectoryListCommand(directory), &reply, PJLAnswer::kText, PJLEcho::kSkipLine);
}

int32_t PrinterConnection::PJLCreateDirectory(const QByteArray& directory)
{
    if (!IsSafePJLName(directory))
        return kPrinterBadArgument;
    return DoPJLCommand(PJLMakeDirectoryCommand(directory), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

int32_t PrinterConnection::PJLDeleteFile(const QByteArray& name)
{
    if (!IsSafePJLName(name))
        return kPrinterBadArgument;
    return DoPJLCommand(PJLDeleteCommand(name), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

int32_t PrinterConnection::PJLDeleteFiles(const QByteArray& pattern)
{
    if (!IsSafePJLName(pattern))
        return kPrinterBadArgument;
    return DoPJLCommand(PJLWildDeleteCommand(pattern), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

// --- Transport (the levels are counted here for every transport) ---------------

int32_t PrinterConnection::Open()
{
    if (!mLinkUp) {
        const int32_t status = OpenLink();
        if (status < 0)
            return status;
        mLinkUp = true;
    }
    ++mOpenCount;
    return kPrinterOK;
}

int32_t PrinterConnection::Close()
{
    if (mOpenCount <= 0) {
        mOpenCount = 0;
        return kPrinterOK;
    }
    if (--mOpenCount > 0 || !mLinkUp)
        return kPrinterOK;
    mLinkUp = false;
    return CloseLink();
}

void PrinterConnection::DropLink()
{
    if (!mLinkUp)
        return;
    mLinkUp = false;
    CloseLink();
}

int32_t PrinterConnection::OpenLink() { return kPrinterOK; }

int32_t PrinterConnection::CloseLink() { return kPrinterOK; }

void PrinterConnection::DiscardWaiting() {}

int32_t PrinterConnection::Read(char*, uint32_t) { return 0; }

int32_t PrinterConnection::ReadThrough(char* buffer, uint32_t maximum, char)
{
    return maximum == 0 ? 0 : Read(buffer, 1);
}

int32_t PrinterConnection::Write(const char*, uint32_t) { return 0; }

// --- The exchange ---------------------------------------------------------------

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
    status = SendUEL();
    if (status < 0) {
        Close();
        return status;
    }
    status = Write(command.constData(), uint32_t(command.size()));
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
    if (status >= 0)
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
    status = Write(kPJLUniversalExit, sizeof kPJLUniversalExit - 1);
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
