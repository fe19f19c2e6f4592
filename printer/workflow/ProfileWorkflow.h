// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/workflow/WorkflowResult.h"
#include "profile/ProfileData.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ColorProfile;
class KeepFolder;
class PrinterConnection;
struct KeptProfile;
class ProfileList;
enum class ProfileIDUse : uint8_t;

// What every front end proposes for a local profile before the user (or an
// option, or a manifest) changes it.
struct ProfileProposal {
    std::vector<ZanType> kinds; // the kinds it may be stored as
    ZanType kind = kZanTypeNone; // the kind proposed
    uint32_t profileID = 1; // the lowest number of that kind the list leaves free
    QString comment; // its description, cut to the comment limit
};

// The catalogue's record of that kind and number, or null.
const ColorProfile* FindStoredProfile(const ProfileList& list, ZanType kind, uint32_t profileID);

// The add and delete sequences that every front end runs, in the order the
// printer needs them, asking the caller at the one decision (replace a stored
// profile or not). Nothing is reported as done that the printer's catalogue,
// read again afterwards, does not show.
//
// The connection is borrowed and must outlive the call; each call brackets its
// exchanges with its own Connect and Disconnect, so a caller may already hold
// the link open. Main thread only; while the printer is awaited the progress
// sink may dispatch user-interface events (see PrinterConnection).
class ProfileWorkflow {
public:
    // Asked, with the link open, when the chosen number is taken; true
    // replaces the stored profile (deleted first), false ends with kNumberUsed.
    using ReplaceQuestion = std::function<bool(ZanType kind, uint32_t profileID)>;
    // Reads the catalogue again once something was sent; null when it could
    // not be read. The window shows what it reads; the default asks the
    // connection afresh (Refresh, then GetProfileList) on the link the caller
    // holds, and once more on a fresh link when that fails at once.
    using CatalogueReader = std::function<std::shared_ptr<ProfileList>(PrinterConnection&)>;
    // Asked, with the link open, when the stored profile to be replaced
    // cannot be kept (why: the printer does not hand it back, or the folder
    // does not take it); true replaces it all the same, so that it is lost
    // if the new one fails. Without a question the replace is refused.
    using UnkeptQuestion = std::function<bool(const KeptProfile& why)>;

    explicit ProfileWorkflow(PrinterConnection& connection, CatalogueReader reader = {});
    ~ProfileWorkflow();

    // Where a stored profile goes before a replace deletes it: by default a
    // new dated folder (KeepFolder's default), made on the first replace and
    // shared by every Add of this workflow; null keeps nothing.
    void SetKeepFolder(std::shared_ptr<KeepFolder> folder);
    const std::shared_ptr<KeepFolder>& GetKeepFolder() const { return mKeepFolder; }
    void SetUnkeptQuestion(UnkeptQuestion question) { mUnkept = std::move(question); }
    // What the last Add made of the profile it was to replace: kept (where),
    // or why not; null when it replaced nothing.
    const KeptProfile* LastKept() const { return mKept.get(); }

    // The kinds a profile of that derived kind may be stored as: an RGB
    // profile only as RGB, a device link only as a link, anything else as a
    // printer profile or a CMYK simulation. The edit dialog offers these.
    static std::vector<ZanType> OfferedKinds(ZanType derived);

    // The proposal for profile: its offered kinds; kind when given, else
    // its default one (DefaultStoredKind); the lowest number of that kind
    // list leaves free (1 without a list, or when none is free up to the
    // configured maximum); its description as the comment.
    static ProfileProposal Propose(const ColorProfile& profile, const ProfileList* list,
                                   std::optional<ZanType> kind = std::nullopt);

    // Whether a local file may go to a printer at all (no printer asked).
    static WorkflowResult CheckProfile(const ColorProfile& profile);
    // Whether the printer takes the file's ICC version, by the range it
    // states (asked once per Refresh of the connection). A profile outside
    // the default range is kPrinterUnavailable when the printer does not
    // answer, never kVersionRefused; one inside it passes as before.
    WorkflowResult CheckVersion(const ColorProfile& profile);

    // Stores profile under the kind, number and comment set on it: printer
    // available, number check, the caller's decision on a collision (then the
    // stored profile is read back into the keep folder and deleted), the
    // profile file, the kind's directory listing it at its full size (else
    // it is removed again), its info file, then the catalogue read again
    // must list it. A replace whose new profile did not take puts the kept
    // one back (kReplaceUndone, or kReplaceLost when that fails too).
    // bytes are the file's bytes as GetProfileData or GetProfileBytes gave
    // them (null: the file no longer holds them); a file that stops giving
    // them mid-upload is kFileUnreadable, its partial copy removed.
    WorkflowResult Add(const ColorProfile& profile, const ProfileData& bytes, const ReplaceQuestion& replace);

    // Deletes both files of the profile, then the catalogue read again must
    // no longer list it.
    WorkflowResult Delete(ZanType kind, uint32_t profileID);

    // Rewrites the info file of a stored profile (record: its catalogue
    // entry) with the new comment: the same six lines under the same file
    // name, dated today; the comment's line breaks become spaces. The
    // profile file is left alone. Nothing is sent when the printer no longer
    // stores the number; the catalogue read again must show the comment.
    WorkflowResult EditComment(const ColorProfile& record, const QString& comment);
    // The info file text EditComment sends, for a date as yyyyMMdd.
    static QString CommentedInfoText(const ColorProfile& record, const QString& comment, const QString& date);

    // True once the reader has run in the last Add or Delete (something was
    // sent), so the caller knows whether its view is already fresh.
    bool CatalogueReread() const { return mReread; }

private:
    // Opens the workflow's level of the link and asks whether the printer
    // answers and whether the number is taken: kDone with the level open and
    // use set, else the result with the level closed again.
    WorkflowResult Begin(ZanType kind, uint32_t profileID, ProfileIDUse& use);
    // Closes the workflow's level of the link and ends with result.
    WorkflowResult End(WorkflowResult result);
    // Whether the kind's directory lists the profile file at exactly size
    // bytes; false when the listing fails too.
    bool ProfileStoredWhole(const QByteArray& profileName, qsizetype size);
    // Both files of the profile's number, on the link as it is; true once
    // the kind's directory no longer lists the profile file.
    bool RemoveProfileFiles(const QByteArray& profileName);
    // The failed upload's outcome once its profile file has been removed,
    // or kUploadFailedFileLeft when it could not be.
    WorkflowResult UploadFailedRemoving(const QByteArray& profileName);
    // Disconnects, reads the catalogue again and checks for the record.
    WorkflowResult Confirm(ZanType kind, uint32_t profileID, bool shouldHold);
    // The stored profile read back into the keep folder before a replace,
    // or the caller's leave to go on without; kDone to go on.
    WorkflowResult KeepStored(ZanType kind, uint32_t profileID);
    // After a replace whose new profile did not take (outcome, the link as
    // it is): the kept profile stored again, then its info file; the
    // outcome to report.
    WorkflowResult PutBack(WorkflowResult outcome);
    // The upload part of Add, from the profile file on; the link is open.
    WorkflowResult Upload(const ColorProfile& profile, const ProfileData& bytes);

    PrinterConnection& mConnection;
    CatalogueReader mReader;
    bool mReread = false;
    std::shared_ptr<KeepFolder> mKeepFolder;
    UnkeptQuestion mUnkept;
    std::unique_ptr<KeptProfile> mKept;
};
