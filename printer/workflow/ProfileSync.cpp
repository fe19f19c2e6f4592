// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/workflow/ProfileSync.h"

#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "profile/ColorProfile.h"
#include "profile/IccReader.h"
#include "profile/ProfileList.h"

#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

// Where the ICC header keeps the fields its profile ID is computed without.
constexpr qsizetype kFlagsAt = 44;
constexpr qsizetype kIntentAt = 64;
constexpr qsizetype kProfileIDAt = 84;
constexpr qsizetype kProfileIDSize = 16;

enum class Bytes : uint8_t { kSame, kDiffer, kPrinterGone };

// The catalogue's texts and the folder's, as the info file would keep them:
// a comment with a line break is stored with a blank, and must still count
// as the same comment on the next run.
bool SameText(const QString& wanted, const QString& stored)
{
    const QString kept = ColorProfile::InfoFieldText(wanted);
    return (kept.isEmpty() && stored.isEmpty()) || kept == stored;
}

QByteArray StoredName(ZanType kind, uint32_t id)
{
    ColorProfile record;
    record.SetZanType(kind);
    record.SetProfileID(id);
    return record.GetName();
}

// The folder's side of each comparison: every file's header, and whether
// its profile ID is one its bytes yield, read on a few threads while the
// link asks the printer. The MD5 over each whole profile is most of a
// plan's own time. The header and the ID come from one read of the file.
class LocalFacts {
public:
    struct Facts {
        qsizetype size = -1; // -1: unreadable
        QByteArray header;
        bool verifiedID = false;
    };

    explicit LocalFacts(const std::vector<BackupEntry>& entries) : mEntries(entries), mFacts(entries.size())
    {
        constexpr size_t kFilesEach = 8;
        const size_t threads = std::clamp<size_t>(
            std::min<size_t>(entries.size() / kFilesEach, std::thread::hardware_concurrency()), 1, 4);
        for (size_t i = 0; i < threads && !entries.empty(); ++i)
            mThreads.emplace_back([this] { Work(); });
    }
    ~LocalFacts()
    {
        mStop = true;
        for (std::thread& thread : mThreads)
            thread.join();
    }
    LocalFacts(const LocalFacts&) = delete;
    LocalFacts& operator=(const LocalFacts&) = delete;

    // Waits until the entry's file has been read.
    const Facts& Of(const BackupEntry& entry)
    {
        const size_t index = size_t(&entry - mEntries.data());
        std::unique_lock lock(mMutex);
        mReady.wait(lock, [&] { return mDone.count(index) > 0; });
        return mFacts[index];
    }

private:
    void Work()
    {
        for (size_t i = mNext++; i < mEntries.size() && !mStop; i = mNext++) {
            Facts facts;
            const QByteArray bytes = mEntries[i].profile ? mEntries[i].profile->GetProfileBytes() : QByteArray();
            if (!bytes.isNull()) {
                facts.size = bytes.size();
                facts.header = bytes.left(kIccHeaderSize);
                facts.verifiedID = VerifiedProfileID(bytes).has_value();
            }
            std::lock_guard lock(mMutex);
            mFacts[i] = std::move(facts);
            mDone.insert(i);
            mReady.notify_all();
        }
    }

    const std::vector<BackupEntry>& mEntries;
    std::vector<Facts> mFacts;
    std::set<size_t> mDone;
    std::mutex mMutex;
    std::condition_variable mReady;
    std::atomic<size_t> mNext {0};
    std::atomic<bool> mStop {false};
    std::vector<std::thread> mThreads; // last: they start once the rest is built
};

// Compares one stored profile with the folder's bytes, reading as little of
// it back as tells them apart.
class ByteComparison {
public:
    ByteComparison(PrinterConnection& connection, const std::vector<BackupEntry>& entries)
        : mConnection(connection), mReadback(connection), mLocal(entries)
    {
    }

    Bytes Compare(SyncStep& step)
    {
        const QByteArray name = StoredName(step.kind, step.id);
        const qsizetype split = name.lastIndexOf('\\');
        if (split < 0)
            return Bytes::kDiffer;
        const QByteArray directory = name.left(split);
        auto listing = mListings.find(directory);
        if (listing == mListings.end()) {
            QByteArray reply;
            if (mConnection.PJLGetDirectoryListing(directory, reply) != kPrinterOK)
                return Bytes::kPrinterGone;
            listing = mListings.emplace(directory, reply).first;
        }
        const std::optional<uint64_t> listed = ListedFileSize(listing->second, name.mid(split + 1));
        if (!listed || *listed != step.entry->size)
            return Bytes::kDiffer;

        ProgressDialogStatus(QStringLiteral("ProgressReadingProfile"));
        const PJLUploadReply head = PJLUpload(mConnection, name, 0, uint32_t(kIccHeaderSize));
        if (head.status != kPrinterOK)
            return Bytes::kPrinterGone;
        // A file changed since the folder was checked is no match; its
        // upload then refuses it.
        const LocalFacts::Facts& local = mLocal.Of(*step.entry);
        if (uint64_t(local.size) != step.entry->size)
            return Bytes::kDiffer;
        // A printer that will not hand the header back cannot show that the
        // profile is the same; a replace keeps what it can.
        if (!head.refusal.isEmpty() || head.data.size() != kIccHeaderSize
            || ExchangeBytePairs(head.data) != local.header)
            return Bytes::kDiffer;
        if (local.verifiedID)
            return Bytes::kSame;

        StoredProfile stored = mReadback.Read(step.kind, step.id);
        if (stored.outcome == StoredProfile::kNoAnswer)
            return Bytes::kPrinterGone;
        if (!stored.ok())
            return Bytes::kDiffer;
        const QByteArray bytes = step.entry->profile->GetProfileBytes();
        return bytes.startsWith(local.header) && stored.bytes == bytes ? Bytes::kSame : Bytes::kDiffer;
    }

private:
    PrinterConnection& mConnection;
    ProfileReadback mReadback;
    std::map<QByteArray, QByteArray> mListings;
    LocalFacts mLocal;
};

bool IsUpload(SyncAction action) { return action == SyncAction::kAdd || action == SyncAction::kReplace; }

} // namespace

QString SyncActionWord(SyncAction action)
{
    switch (action) {
    case SyncAction::kKeep: return QStringLiteral("keep");
    case SyncAction::kAdd: return QStringLiteral("add");
    case SyncAction::kReplace: return QStringLiteral("replace");
    case SyncAction::kComment: return QStringLiteral("comment");
    case SyncAction::kDelete: return QStringLiteral("delete");
    case SyncAction::kExtra: return QStringLiteral("extra");
    }
    return {};
}

QString SyncResultWord(SyncStepResult result)
{
    switch (result) {
    case SyncStepResult::kPlanned: return QStringLiteral("planned");
    case SyncStepResult::kDone: return QStringLiteral("done");
    case SyncStepResult::kFailed: return QStringLiteral("failed");
    case SyncStepResult::kNotTried: return QStringLiteral("not-tried");
    }
    return {};
}

bool SyncPlan::Changes() const
{
    return std::any_of(steps.begin(), steps.end(), [](const SyncStep& step) { return step.Changes(); });
}

std::optional<QByteArray> VerifiedProfileID(const QByteArray& profile)
{
    if (profile.size() < kIccHeaderSize)
        return std::nullopt;
    const QByteArray id = profile.mid(kProfileIDAt, kProfileIDSize);
    if (id.count('\0') == kProfileIDSize)
        return std::nullopt;
    QByteArray zeroed = profile;
    std::fill_n(zeroed.begin() + kFlagsAt, 4, '\0');
    std::fill_n(zeroed.begin() + kIntentAt, 4, '\0');
    std::fill_n(zeroed.begin() + kProfileIDAt, kProfileIDSize, '\0');
    if (QCryptographicHash::hash(zeroed, QCryptographicHash::Md5) != id)
        return std::nullopt;
    return id;
}

SyncPlan PlanSync(PrinterConnection& connection, std::vector<BackupEntry>& entries, bool prune)
{
    SyncPlan plan;
    const std::shared_ptr<ProfileList> list = connection.GetProfileList();
    if (!list)
        return plan;
    // A catalogue that names a number twice is one stored profile.
    std::map<std::pair<int, uint32_t>, const ColorProfile*> stored;
    std::vector<const ColorProfile*> storedOrder;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ColorProfile* record = list->GetProfile(i);
        if (IsKnownZanType(record->GetZanType())
            && stored.emplace(std::pair<int, uint32_t>(record->GetZanType(), record->GetProfileID()), record).second)
            storedOrder.push_back(record);
    }

    ProfileWorkflow versions(connection);
    ByteComparison bytes(connection, entries);
    std::set<std::pair<int, uint32_t>> wanted;
    for (BackupEntry& entry : entries) {
        SyncStep step;
        step.kind = entry.kind;
        step.id = entry.id;
        step.fileName = entry.fileName;
        step.comment = entry.comment;
        step.entry = &entry;
        wanted.insert({entry.kind, entry.id});
        const auto found = stored.find({entry.kind, entry.id});
        if (found == stored.end()) {
            step.action = SyncAction::kAdd;
        } else {
            step.storedFileName = found->second->GetFileName();
            step.storedComment = found->second->GetComments();
            // Another file name is a replace whatever the bytes say.
            const Bytes same = SameText(step.fileName, step.storedFileName) ? bytes.Compare(step) : Bytes::kDiffer;
            if (same == Bytes::kPrinterGone) {
                plan.outcome = SyncPlan::kPrinterGone;
                return plan;
            }
            if (same == Bytes::kDiffer)
                step.action = SyncAction::kReplace;
            else if (!SameText(step.comment, step.storedComment))
                step.action = SyncAction::kComment;
            else
                step.action = SyncAction::kKeep;
        }
        if (IsUpload(step.action)) {
            if (const WorkflowResult taken = versions.CheckVersion(*entry.profile); !taken.done()) {
                step.result = SyncStepResult::kFailed;
                step.outcome = taken;
            }
        }
        plan.steps.push_back(std::move(step));
    }
    for (const ColorProfile* record : storedOrder) {
        if (wanted.count({record->GetZanType(), record->GetProfileID()}))
            continue;
        SyncStep step;
        step.action = prune ? SyncAction::kDelete : SyncAction::kExtra;
        step.kind = record->GetZanType();
        step.id = record->GetProfileID();
        step.fileName = step.storedFileName = record->GetFileName();
        step.comment = step.storedComment = record->GetComments();
        plan.steps.push_back(std::move(step));
    }
    plan.outcome = SyncPlan::kPlanned;
    return plan;
}

namespace {

class SyncRun {
public:
    SyncRun(PrinterConnection& connection, const SyncOptions& options)
        : mConnection(connection), mOptions(options), mWorkflow(connection, options.reader)
    {
        // A replace keeps the stored profile through the workflow, which puts
        // it back when the new one fails; a profile that cannot be kept is
        // not replaced.
        mWorkflow.SetKeepFolder(options.keep);
    }

    // True when the step was done.
    bool Run(SyncStep& step)
    {
        switch (step.action) {
        case SyncAction::kAdd: return Upload(step, false);
        case SyncAction::kReplace: return Upload(step, true);
        case SyncAction::kComment: {
            ColorProfile record;
            record.SetZanType(step.kind);
            record.SetProfileID(step.id);
            record.SetFileName(step.storedFileName);
            record.SetComments(step.storedComment);
            return Finish(step, mWorkflow.EditComment(record, step.comment));
        }
        case SyncAction::kDelete:
            if (!KeepBeforeDelete(step))
                return false;
            return Finish(step, mWorkflow.Delete(step.kind, step.id));
        case SyncAction::kKeep:
        case SyncAction::kExtra: return true;
        }
        return false;
    }

private:
    bool Finish(SyncStep& step, const WorkflowResult& outcome)
    {
        step.outcome = outcome;
        step.result = outcome.done() ? SyncStepResult::kDone : SyncStepResult::kFailed;
        return outcome.done();
    }

    bool Upload(SyncStep& step, bool replace)
    {
        ColorProfile& profile = *step.entry->profile;
        profile.SetZanType(step.kind);
        profile.SetProfileID(step.id);
        profile.SetComments(step.comment);
        profile.SetFileName(step.fileName);
        // Read again as it goes out, and held to the folder's checksum.
        ProfileData bytes = profile.GetProfileData();
        if (!bytes.isNull())
            bytes.ExpectSha256(step.entry->sha256);
        // An add finds the number free as planned; one taken since is not
        // overwritten.
        const auto question = [replace](ZanType, uint32_t) { return replace; };
        const WorkflowResult outcome = mWorkflow.Add(profile, bytes, question);
        if (const KeptProfile* kept = mWorkflow.LastKept())
            step.kept = *kept;
        return Finish(step, outcome);
    }

    // The stored profile read back into the keep folder first, so a
    // mistaken folder can be undone with restore.
    bool KeepBeforeDelete(SyncStep& step)
    {
        if (!mOptions.keep)
            return true;
        ColorProfile record;
        record.SetZanType(step.kind);
        record.SetProfileID(step.id);
        record.SetFileName(step.storedFileName);
        record.SetComments(step.storedComment);
        step.kept = mOptions.keep->Keep(mConnection, record);
        ProgressDialogReset();
        if (step.kept.ok())
            return true;
        return Finish(step,
                      step.kept.outcome == KeptProfile::kNotRead ? WorkflowOutcome::kKeepRefused
                                                                 : WorkflowOutcome::kKeepUnwritable);
    }

    PrinterConnection& mConnection;
    const SyncOptions& mOptions;
    ProfileWorkflow mWorkflow;
};

// The order that never leaves the printer holding less than it must:
// additions first, then what is changed in place, then deletions.
int Phase(SyncAction action)
{
    switch (action) {
    case SyncAction::kAdd: return 0;
    case SyncAction::kReplace:
    case SyncAction::kComment: return 1;
    case SyncAction::kDelete: return 2;
    case SyncAction::kKeep:
    case SyncAction::kExtra: break;
    }
    return -1;
}

} // namespace

bool CarryOutSync(PrinterConnection& connection, SyncPlan& plan, const SyncOptions& options)
{
    std::vector<SyncStep*> order;
    for (int phase = 0; phase < 3; ++phase) {
        for (SyncStep& step : plan.steps) {
            if (Phase(step.action) == phase)
                order.push_back(&step);
        }
    }
    // A profile refused while planning stops the printer before anything is sent.
    bool failed = std::any_of(order.begin(), order.end(),
                              [](const SyncStep* step) { return step->result == SyncStepResult::kFailed; });
    SyncRun run(connection, options);
    for (size_t i = 0; i < order.size(); ++i) {
        SyncStep& step = *order[i];
        if (step.result == SyncStepResult::kFailed)
            continue;
        if (failed) {
            step.result = SyncStepResult::kNotTried;
            continue;
        }
        if (options.starting)
            options.starting(int(i), int(order.size()), step);
        failed = !run.Run(step);
        ProgressDialogReset();
        if (options.finished)
            options.finished(step);
    }
    return !failed;
}
