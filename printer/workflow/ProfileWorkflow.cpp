// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/workflow/ProfileWorkflow.h"

#include "base/TesselInfo.h"
#include "base/TickClock.h"
#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/pjl/PJLCommands.h"
#include "printer/workflow/KeepFolder.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "profile/ProfileRules.h"

#include <QDate>

namespace {

// The value of one "Key=" line of an info file text.
QString InfoLine(const QString& text, QLatin1StringView key)
{
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return {};
}

// Ends every level of the link and opens as many again, so the next exchange
// goes out on a fresh link: after a failed download nothing that follows on
// the old one can be trusted.
void RenewLink(PrinterConnection& connection)
{
    const int32_t depth = connection.GetOpenCount();
    for (int32_t i = 0; i < depth; ++i)
        connection.Close();
    for (int32_t i = 0; i < depth; ++i) {
        if (connection.Open() != kPrinterOK)
            break;
    }
}

std::shared_ptr<ProfileList> ReadAfresh(PrinterConnection& connection)
{
    // On the link the caller holds, if any: the printer takes its requests
    // in order, so the catalogue it answers comes after what was sent.
    const uint32_t started = TickCount();
    connection.Refresh();
    std::shared_ptr<ProfileList> list = connection.GetProfileList();
    // A printer that ended the link after the last download fails the
    // request at once: once more, on a fresh link. One that fell silent has
    // had its 20 seconds.
    if (!list && !connection.IsCancelled()
        && TicksSince(started, TickCount()) < int32_t(connection.GetTimeoutTicks())) {
        RenewLink(connection);
        connection.Refresh();
        list = connection.GetProfileList();
    }
    return list;
}

} // namespace

const ColorProfile* FindStoredProfile(const ProfileList& list, ZanType kind, uint32_t profileID)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const ColorProfile* record = list.GetProfile(i);
        if (record->GetZanType() == kind && record->GetProfileID() == profileID)
            return record;
    }
    return nullptr;
}

ProfileWorkflow::ProfileWorkflow(PrinterConnection& connection, CatalogueReader reader)
    : mConnection(connection), mReader(reader ? std::move(reader) : CatalogueReader(ReadAfresh)),
      mKeepFolder(std::make_shared<KeepFolder>())
{
}

ProfileWorkflow::~ProfileWorkflow() = default;

void ProfileWorkflow::SetKeepFolder(std::shared_ptr<KeepFolder> folder) { mKeepFolder = std::move(folder); }

std::vector<ZanType> ProfileWorkflow::OfferedKinds(ZanType derived)
{
    switch (derived) {
    case kZanTypeRGB: return {kZanTypeRGB};
    case kZanTypeCMYKLink: return {kZanTypeCMYKLink};
    default: return {kZanTypePrinter, kZanTypeCMYKSim};
    }
}

ProfileProposal ProfileWorkflow::Propose(const ColorProfile& profile, const ProfileList* list,
                                         std::optional<ZanType> kind)
{
    ProfileProposal proposal;
    const ZanType stored = DefaultStoredKind(profile.GetZanType());
    proposal.kinds = OfferedKinds(stored);
    proposal.kind = kind.value_or(stored);
    if (list)
        proposal.profileID = ProposedProfileID(list->GetProfileIDList(proposal.kind), TesselInfo::GetProfileIDMax());
    proposal.comment = profile.GetDescription().left(kCommentLimit);
    return proposal;
}

WorkflowResult ProfileWorkflow::CheckProfile(const ColorProfile& profile)
{
    return profile.IsValidProfile() ? WorkflowOutcome::kDone : WorkflowOutcome::kProfileNotUsable;
}

WorkflowResult ProfileWorkflow::CheckVersion(const ColorProfile& profile)
{
    const Readiness asked = CheckReadiness(mConnection, kAskVersions);
    if (profile.IsValidVersion(asked.versions.min, asked.versions.max))
        return WorkflowOutcome::kDone;
    // Unanswered, the range is only the default one: a profile outside it
    // may well suit the printer, which is unavailable.
    return asked.ready() ? WorkflowResult(WorkflowOutcome::kVersionRefused) : asked.result;
}

WorkflowResult ProfileWorkflow::Add(const ColorProfile& profile, const ProfileData& bytes,
                                    const ReplaceQuestion& replace)
{
    mReread = false;
    mKept.reset();
    if (bytes.isNull())
        return WorkflowOutcome::kFileUnreadable;
    const ZanType kind = profile.GetZanType();
    const uint32_t profileID = profile.GetProfileID();
    if (profile.GetName().isNull() || profile.GetInfoName().isNull())
        return WorkflowOutcome::kProfileNotUsable;

    ProfileIDUse use = ProfileIDUse::kUnknown;
    if (const WorkflowResult begun = Begin(kind, profileID, use); !begun.done())
        return begun;
    const bool replacing = use == ProfileIDUse::kUsed;
    if (replacing) {
        ProgressDialogReset();
        const bool replaces = replace && replace(kind, profileID);
        ProgressDialogReset();
        if (!replaces)
            return End(WorkflowOutcome::kNumberUsed);
        if (const WorkflowResult kept = KeepStored(kind, profileID); !kept.done())
            return End(kept);
        if (const PrinterStatus deleted = mConnection.DeleteProfile(kind, static_cast<int32_t>(profileID));
            deleted != kPrinterOK)
            return End({WorkflowOutcome::kDeleteFailed, deleted});
    }
    WorkflowResult outcome = Upload(profile, bytes);
    // Whether a failed upload left the number empty cannot be told from an
    // unread catalogue: nothing is put back over what may be the new one.
    if (replacing && outcome != WorkflowOutcome::kDone && outcome != WorkflowOutcome::kListUnavailable)
        outcome = PutBack(outcome);
    // The kept bytes are in the folder; only its path is needed now.
    if (mKept)
        mKept->stored.bytes.clear();
    return outcome;
}

WorkflowResult ProfileWorkflow::Upload(const ColorProfile& profile, const ProfileData& bytes)
{
    const QByteArray profileName = profile.GetName();
    const QByteArray infoName = profile.GetInfoName();
    // A download is never answered, and a printer may take it all and keep
    // only part (a full card, a write error): the info file goes out only
    // once the kind's directory lists the profile file at its full size, so
    // a truncated profile never reaches the catalogue.
    if (const PrinterStatus sent = mConnection.SendProfile(profileName, bytes); sent != kPrinterOK) {
        if (sent != kPrinterProfileUnreadable && sent != kPrinterCancelled)
            return End({WorkflowOutcome::kUploadFailed, sent});
        // A cancelled upload is removed as a failed one is.
        if (sent == kPrinterCancelled)
            return End({UploadFailedRemoving(profileName).what, sent});
        // The printer may keep what arrived before the file gave out.
        return End({RemoveProfileFiles(profileName) ? WorkflowOutcome::kFileUnreadable
                                                    : WorkflowOutcome::kUploadFailedFileLeft,
                    sent});
    }
    // Rewritten while it was read block by block, the file went out as a
    // mixture of two versions that no one ever wrote.
    if (bytes.ChangedSinceOpened())
        return End(RemoveProfileFiles(profileName) ? WorkflowOutcome::kFileChanged
                                                   : WorkflowOutcome::kUploadFailedFileLeft);
    if (!ProfileStoredWhole(profileName, bytes.size()))
        return End(UploadFailedRemoving(profileName));
    if (const PrinterStatus sent = mConnection.SendInfo(infoName, profile.CopyInfoDownloadString());
        sent != kPrinterOK) {
        // Part of the info file may have arrived; both files go.
        RenewLink(mConnection);
        return End({UploadFailedRemoving(profileName).what, sent});
    }
    mConnection.Disconnect();
    const WorkflowResult confirmed = Confirm(profile.GetZanType(), profile.GetProfileID(), true);
    if (confirmed != WorkflowOutcome::kUploadFailed)
        return confirmed;
    // The printer kept the profile file but its catalogue has no entry for
    // it: the info file went into the link's buffers and was dropped (a full
    // disk). Unlisted, the file could be neither seen nor deleted later.
    if (const PrinterStatus connected = mConnection.Connect(); connected != kPrinterOK) {
        ProgressDialogReset();
        return {WorkflowOutcome::kUploadFailedFileLeft, connected};
    }
    return End(UploadFailedRemoving(profileName));
}

WorkflowResult ProfileWorkflow::KeepStored(ZanType kind, uint32_t profileID)
{
    if (!mKeepFolder)
        return WorkflowOutcome::kDone;
    mKept = std::make_unique<KeptProfile>(mKeepFolder->Keep(mConnection, kind, profileID));
    if (mKept->ok())
        return WorkflowOutcome::kDone;
    // A printer that stopped answering would not take the new one either.
    if (mKept->outcome == KeptProfile::kNotRead && mKept->stored.outcome == StoredProfile::kNoAnswer)
        return {WorkflowOutcome::kPrinterUnavailable, PrinterStatus(mKept->stored.status)};
    ProgressDialogReset();
    const bool goOn = mUnkept && mUnkept(*mKept);
    ProgressDialogReset();
    if (goOn)
        return WorkflowOutcome::kDone;
    return mKept->outcome == KeptProfile::kNotWritten ? WorkflowOutcome::kKeepUnwritable
                                                      : WorkflowOutcome::kKeepRefused;
}

WorkflowResult ProfileWorkflow::PutBack(WorkflowResult outcome)
{
    if (!mKept || !mKept->ok())
        return WorkflowOutcome::kReplaceLost;
    // The old profile under its old name and comment: profile file first,
    // its info file only once the profile is stored whole. Read from its
    // kept file, it brings its own creation date, which the info file shows.
    ColorProfile old(mKept->file);
    old.SetZanType(mKept->kind);
    old.SetProfileID(mKept->id);
    old.SetFileName(mKept->fileName);
    old.SetComments(mKept->comment);
    const QByteArray profileName = old.GetName();
    if (const PrinterStatus connected = mConnection.Connect(); connected != kPrinterOK) {
        ProgressDialogReset();
        return {WorkflowOutcome::kReplaceLost, connected};
    }
    if (mConnection.SendProfile(profileName, ProfileData(mKept->stored.bytes)) != kPrinterOK
        || !ProfileStoredWhole(profileName, mKept->stored.bytes.size())
        || mConnection.SendInfo(old.GetInfoName(), old.CopyInfoDownloadString()) != kPrinterOK)
        return End(WorkflowOutcome::kReplaceLost);
    mConnection.Disconnect();
    if (!Confirm(mKept->kind, mKept->id, true).done())
        return WorkflowOutcome::kReplaceLost;
    // A file that could not be sent as checked is its own message; the
    // printer holds what it held before.
    if (outcome == WorkflowOutcome::kFileUnreadable || outcome == WorkflowOutcome::kFileChanged)
        return outcome;
    return WorkflowOutcome::kReplaceUndone;
}

WorkflowResult ProfileWorkflow::Delete(ZanType kind, uint32_t profileID)
{
    mReread = false;
    if (const PrinterStatus connected = mConnection.Connect(); connected != kPrinterOK) {
        ProgressDialogReset();
        return {WorkflowOutcome::kPrinterUnavailable, connected};
    }
    const PrinterStatus status = mConnection.DeleteProfile(kind, static_cast<int32_t>(profileID));
    mConnection.Disconnect();
    if (status != kPrinterOK) {
        ProgressDialogReset();
        return {WorkflowOutcome::kDeleteFailed, status};
    }
    return Confirm(kind, profileID, false);
}

WorkflowResult ProfileWorkflow::Begin(ZanType kind, uint32_t profileID, ProfileIDUse& use)
{
    // A link that does not open has nothing to close.
    if (const PrinterStatus connected = mConnection.Connect(); connected != kPrinterOK) {
        ProgressDialogReset();
        return {WorkflowOutcome::kPrinterUnavailable, connected};
    }
    if (const Readiness ready = CheckReadiness(mConnection, kAskAvailable); !ready.ready())
        return End(ready.result);
    PrinterStatus unanswered = kPrinterOK;
    use = mConnection.IsProfileIDUsed(kind, static_cast<int32_t>(profileID), &unanswered);
    // We cannot tell whether the number is taken; going on could overwrite
    // a stored profile without asking.
    if (use == ProfileIDUse::kUnknown)
        return End({WorkflowOutcome::kPrinterUnavailable, unanswered});
    return WorkflowOutcome::kDone;
}

WorkflowResult ProfileWorkflow::End(WorkflowResult result)
{
    mConnection.Disconnect();
    ProgressDialogReset();
    return result;
}

WorkflowResult ProfileWorkflow::Confirm(ZanType kind, uint32_t profileID, bool shouldHold)
{
    // The uploads and the deletion are never answered: only the catalogue
    // tells whether the printer carried them out.
    mReread = true;
    const std::shared_ptr<ProfileList> list = mReader(mConnection);
    ProgressDialogReset();
    if (!list)
        return WorkflowOutcome::kListUnavailable;
    if ((FindStoredProfile(*list, kind, profileID) != nullptr) != shouldHold)
        return shouldHold ? WorkflowOutcome::kUploadFailed : WorkflowOutcome::kDeleteFailed;
    return WorkflowOutcome::kDone;
}

bool ProfileWorkflow::ProfileStoredWhole(const QByteArray& profileName, qsizetype size)
{
    const qsizetype split = profileName.lastIndexOf('\\');
    if (split < 0)
        return false;
    ProgressDialogStatus(QStringLiteral("ProgressVerifyingProfile"));
    QByteArray listing;
    if (mConnection.PJLGetDirectoryListing(profileName.left(split), listing) != kPrinterOK)
        return false;
    const std::optional<uint64_t> listed = ListedFileSize(listing, profileName.mid(split + 1));
    return listed && *listed == uint64_t(size);
}

bool ProfileWorkflow::RemoveProfileFiles(const QByteArray& profileName)
{
    // A file the catalogue does not show could be neither seen nor deleted
    // later. Deletions are never answered: only the directory tells. A
    // cancel stopped the upload; its clean-up still goes out (and may be
    // cancelled in its turn).
    mConnection.ResetCancel();
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePatternForName(profileName);
    if (pattern.isEmpty())
        mConnection.PJLDeleteFile(profileName);
    else
        mConnection.PJLDeleteFiles(pattern);
    const qsizetype split = profileName.lastIndexOf('\\');
    if (split < 0)
        return false;
    QByteArray listing;
    if (mConnection.PJLGetDirectoryListing(profileName.left(split), listing) != kPrinterOK)
        return false;
    return !ListedFileSize(listing, profileName.mid(split + 1)).has_value();
}

WorkflowResult ProfileWorkflow::UploadFailedRemoving(const QByteArray& profileName)
{
    return RemoveProfileFiles(profileName) ? WorkflowOutcome::kUploadFailed : WorkflowOutcome::kUploadFailedFileLeft;
}

QString ProfileWorkflow::CommentedInfoText(const ColorProfile& record, const QString& comment, const QString& date)
{
    ColorProfile info;
    info.SetZanType(record.GetZanType());
    info.SetProfileID(record.GetProfileID());
    info.SetFileName(record.GetFileName());
    info.SetComments(comment);
    QStringList lines = info.CopyInfoDownloadString().split(QStringLiteral("\r\n"));
    // The printer shows the day the entry last changed.
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("Date=")))
            line = QStringLiteral("Date=") + date;
    }
    return lines.join(QStringLiteral("\r\n"));
}

WorkflowResult ProfileWorkflow::EditComment(const ColorProfile& record, const QString& comment)
{
    mReread = false;
    const ZanType kind = record.GetZanType();
    const uint32_t profileID = record.GetProfileID();
    const QByteArray infoName = record.GetInfoName();
    if (infoName.isNull())
        return WorkflowOutcome::kCommentFailed;
    const QDate today = QDate::currentDate();
    const QString date = QStringLiteral("%1%2%3")
                             .arg(today.year(), 4, 10, QLatin1Char('0'))
                             .arg(today.month(), 2, 10, QLatin1Char('0'))
                             .arg(today.day(), 2, 10, QLatin1Char('0'));
    const QString text = CommentedInfoText(record, comment, date);

    ProfileIDUse use = ProfileIDUse::kUnknown;
    if (const WorkflowResult begun = Begin(kind, profileID, use); !begun.done())
        return begun;
    // An info file without its profile would be a catalogue entry that
    // names nothing.
    if (use == ProfileIDUse::kFree)
        return End(WorkflowOutcome::kCommentFailed);
    if (const PrinterStatus sent = mConnection.SendInfo(infoName, text); sent != kPrinterOK)
        return End({WorkflowOutcome::kCommentFailed, sent});
    mConnection.Disconnect();

    mReread = true;
    const std::shared_ptr<ProfileList> list = mReader(mConnection);
    ProgressDialogReset();
    if (!list)
        return WorkflowOutcome::kListUnavailable;
    const ColorProfile* stored = FindStoredProfile(*list, kind, profileID);
    if (!stored || stored->GetComments() != InfoLine(text, QLatin1StringView("Comment=")))
        return WorkflowOutcome::kCommentFailed;
    return WorkflowOutcome::kDone;
}
