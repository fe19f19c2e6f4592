// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue request and the single-number check that shares its cache.

#include "printer/PrinterConnection.h"

#include "base/TesselInfo.h"
#include "printer/Progress.h"
#include "printer/ops/ProfileCatalogue.h"
#include "printer/pjl/PJLCommands.h"
#include "profile/ProfileList.h"

std::shared_ptr<ProfileList> PrinterConnection::GetProfileList()
{
    ProgressDialogStatus(QStringLiteral("ProgressGettingProfiles"));
    if (mProfileInfoReply.isEmpty()) {
        QByteArray reply;
        const PrinterStatus status = DoPJLCommand(PJLCatalogueCommand(TesselInfo::GetProfileIDMax()), &reply,
                                                  PJLAnswer::kBinary, PJLEcho::kSkipLine);
        if (status != kPrinterOK) {
            mProfileListText = QString();
            mProfileList.reset();
            return nullptr;
        }
        // Exactly the body the length announced: the text the printer may
        // send after it is no part of the catalogue.
        reply.truncate(mSession.GetAnswerBodySize());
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

ProfileIDUse PrinterConnection::IsProfileIDUsed(ZanType kind, int32_t profileID, PrinterStatus* status)
{
    auto unknown = [status](PrinterStatus why) {
        if (status)
            *status = why;
        return ProfileIDUse::kUnknown;
    };
    ProgressDialogStatus(QStringLiteral("ProgressCheckingConflicts"));
    // The number check shares the catalogue's cache and leaves it empty.
    mProfileInfoReply.clear();
    const QByteArray command = PJLProfileIDCheckCommand(kind, profileID);
    if (command.isEmpty())
        return unknown(kPrinterBadKind);
    QByteArray reply;
    const PrinterStatus asked = DoPJLCommand(command, &reply, PJLAnswer::kBinary, PJLEcho::kSkipLine);
    mProfileInfoReply.clear();
    if (asked != kPrinterOK)
        return unknown(asked);
    reply.truncate(mSession.GetAnswerBodySize());
    const std::optional<QString> text = DecodeCatalogueText(reply);
    if (!text)
        return unknown(kPrinterUnexpectedAnswer);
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
