/*
 * Adds and deletes profiles on a printer and reports each run as one WorkflowOutcome. Add and
 * Delete open the link, send their commands and close it, then hand over to Confirm, which reads
 * the catalogue again and judges by what it lists. CheckProfile and CheckVersion stand apart: Add
 * does not call them, so a caller that wants these checks makes them itself. Once a run has tried
 * to connect, it resets the progress display on its way out, whatever the outcome.
 */
#include "printer/ProfileWorkflow.h"

#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

namespace {

// Kind and number identify a record only together: an RGB record 5 is no match for a link profile
// 5.
bool ListHoldsRecord(const ProfileList& list, ZanType kind, uint32_t profileID)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const ColorProfile* record = list.GetProfile(i);
        if (record->GetZanType() == kind && record->GetProfileID() == profileID)
            return true;
    }
    return false;
}

// Refresh has to come first: it empties the cached catalogue answer, from which GetProfileList
// would otherwise build a list that predates the change.
std::shared_ptr<ProfileList> ReadAfresh(PrinterConnection& connection)
{
    connection.Refresh();
    return connection.GetProfileList();
}

} // namespace

const char* ToString(WorkflowOutcome outcome)
{
    switch (outcome) {
    case WorkflowOutcome::kDone: return "kDone";
    case WorkflowOutcome::kProfileNotUsable: return "kProfileNotUsable";
    case WorkflowOutcome::kVersionRefused: return "kVersionRefused";
    case WorkflowOutcome::kFileUnreadable: return "kFileUnreadable";
    case WorkflowOutcome::kPrinterUnavailable: return "kPrinterUnavailable";
    case WorkflowOutcome::kNumberUsed: return "kNumberUsed";
    case WorkflowOutcome::kDeleteFailed: return "kDeleteFailed";
    case WorkflowOutcome::kUploadFailed: return "kUploadFailed";
    case WorkflowOutcome::kListUnavailable: return "kListUnavailable";
    }
    return "unknown outcome";
}

// An empty reader is replaced by ReadAfresh, so Confirm can call mReader without testing it.
ProfileWorkflow::ProfileWorkflow(PrinterConnection& connection, CatalogueReader reader)
    : mConnection(connection)
    , mReader(reader ? std::move(reader) : CatalogueReader(ReadAfresh))
{
}

// RGB and link profiles leave no choice. Any other derived kind gives both remaining kinds, with
// kZanTypePrinter first whichever of the two was derived.
std::vector<ZanType> ProfileWorkflow::OfferedKinds(ZanType derived)
{
    switch (derived) {
    case kZanTypeRGB: return {kZanTypeRGB};
    case kZanTypeCMYKLink: return {kZanTypeCMYKLink};
    default: return {kZanTypePrinter, kZanTypeCMYKSim};
    }
}

WorkflowOutcome ProfileWorkflow::CheckProfile(const ColorProfile& profile)
{
    return profile.IsValidProfile() ? WorkflowOutcome::kDone : WorkflowOutcome::kProfileNotUsable;
}

// The range is the one the connection's ICC support probe stored last, so the result speaks for
// this printer only after that probe has run.
WorkflowOutcome ProfileWorkflow::CheckVersion(const ColorProfile& profile) const
{
    return profile.IsValidVersion(mConnection.GetSupportProfileVersionMin(), mConnection.GetSupportProfileVersionMax())
        ? WorkflowOutcome::kDone
        : WorkflowOutcome::kVersionRefused;
}

WorkflowOutcome ProfileWorkflow::Add(const ColorProfile& profile, const QByteArray& bytes,
                                     const ReplaceQuestion& replace)
{
    // Stays false on the paths that end before Confirm, so it tells whether this run read the
    // catalogue again.
    mReread = false;
    if (bytes.isNull())
        return WorkflowOutcome::kFileUnreadable;
    const ZanType kind = profile.GetZanType();
    const uint32_t profileID = profile.GetProfileID();
    const QByteArray profileName = profile.GetName();
    const QByteArray infoName = profile.GetInfoName();
    // Tested before Connect, so a profile without its names costs no exchange with the printer and
    // leaves no link to close.
    if (profileName.isNull() || infoName.isNull())
        return WorkflowOutcome::kProfileNotUsable;

    // A link that does not open has nothing to close.
    if (mConnection.Connect() != kPrinterOK) {
        ProgressDialogReset();
        return WorkflowOutcome::kPrinterUnavailable;
    }
    // Ends a run whose link is still open. The successful upload does not use it, because Confirm
    // has to run after the disconnect and does the reset itself.
    auto endWith = [this](WorkflowOutcome outcome) {
        mConnection.Disconnect();
        ProgressDialogReset();
        return outcome;
    };
    if (!mConnection.PrinterAvailable())
        return endWith(WorkflowOutcome::kPrinterUnavailable);

    switch (mConnection.IsProfileIDUsed(kind, static_cast<int32_t>(profileID))) {
    case ProfileIDUse::kUnknown:
        // We cannot tell whether the number is taken; going on could
        // overwrite a stored profile without asking.
        return endWith(WorkflowOutcome::kPrinterUnavailable);
    case ProfileIDUse::kUsed: {
        ProgressDialogReset();
        // A missing question counts as a refusal, so a stored profile is deleted only after an
        // explicit yes. The link stays open while the question is asked.
        const bool replaces = replace && replace(kind, profileID);
        ProgressDialogReset();
        if (!replaces)
            return endWith(WorkflowOutcome::kNumberUsed);
        if (mConnection.DeleteProfile(kind, static_cast<int32_t>(profileID)) != kPrinterOK)
            return endWith(WorkflowOutcome::kDeleteFailed);
        break;
    }
    case ProfileIDUse::kFree:
        break;
    }

    const UploadResult upload =
        mConnection.UploadProfile(profileName, bytes, infoName, profile.CopyInfoDownloadString());
    if (!upload.ok())
        return endWith(WorkflowOutcome::kUploadFailed);
    mConnection.Disconnect();
    return Confirm(kind, profileID, true);
}

WorkflowOutcome ProfileWorkflow::Delete(ZanType kind, uint32_t profileID)
{
    mReread = false;
    if (mConnection.Connect() != kPrinterOK) {
        ProgressDialogReset();
        return WorkflowOutcome::kPrinterUnavailable;
    }
    // The status is kept so that the link is closed in both cases before the outcome is decided.
    const int32_t status = mConnection.DeleteProfile(kind, static_cast<int32_t>(profileID));
    mConnection.Disconnect();
    if (status != kPrinterOK) {
        ProgressDialogReset();
        return WorkflowOutcome::kDeleteFailed;
    }
    return Confirm(kind, profileID, false);
}

WorkflowOutcome ProfileWorkflow::Confirm(ZanType kind, uint32_t profileID, bool shouldHold)
{
    // The uploads and the deletion are never answered: only the catalogue
    // tells whether the printer carried them out.
    mReread = true;
    const std::shared_ptr<ProfileList> list = mReader(mConnection);
    ProgressDialogReset();
    // No list means the catalogue could not be read, which leaves open whether the change took
    // effect; that is why it has an outcome of its own.
    if (!list)
        return WorkflowOutcome::kListUnavailable;
    // After Delete of RGB 5, shouldHold is false: a list that still holds RGB 5 gives true !=
    // false and so kDeleteFailed.
    if (ListHoldsRecord(*list, kind, profileID) != shouldHold)
        return shouldHold ? WorkflowOutcome::kUploadFailed : WorkflowOutcome::kDeleteFailed;
    return WorkflowOutcome::kDone;
}
