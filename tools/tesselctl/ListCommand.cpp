// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl list -p HOST [--json]: the profiles the printer stores.

#include "Command.h"
#include "JsonOutput.h"
#include "PrinterSession.h"

#include "printer/Progress.h"
#include "profile/ProfileList.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Fetches the printer's catalogue over a session and gives it out as a JSON array or as one line
// per profile. The session lives until the method returns, and the whole catalogue is in hand
// before any output starts, so a failed fetch prints no partial list.
int List(const CommandArguments& arguments)
{
    PrinterTarget target;
    if (!TargetOf(arguments, target))
        return kExitBadArguments;

    PrinterSession session(target);
    if (!session.Connection())
        return kExitPrinterUnavailable;
    const std::shared_ptr<ProfileList> list = CheckedCatalogue(*session.Connection());
    ProgressDialogReset();
    if (!list)
        return kExitPrinterUnavailable;

    if (JsonOutput()) {
        QJsonArray entries;
        for (int i = 0; i < list->GetCount(); ++i) {
            // The record belongs to the list and is only borrowed here.
            const ColorProfile* record = list->GetProfile(i);
            QJsonObject entry;
            entry.insert(QStringLiteral("kind"), StringOrNull(KindWord(record->GetZanType())));
            entry.insert(QStringLiteral("id"), static_cast<qint64>(record->GetProfileID()));
            entry.insert(QStringLiteral("fileName"), StringOrNull(record->GetFileName()));
            entry.insert(QStringLiteral("comment"), StringOrNull(record->GetComments()));
            entries.append(entry);
        }
        SetJsonField(QStringLiteral("profiles"), entries);
        return kExitDone;
    }
    QString text;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ColorProfile* record = list->GetProfile(i);
        // Four columns parted by tabs; an empty field keeps its tab, so the columns stay in place.
        // File name and comment are filled in one pass: set one after the other, a file called
        // "a%4.icc" would have the comment put into its name.
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(KindWord(record->GetZanType()))
                    .arg(record->GetProfileID())
                    .arg(PlainText(record->GetFileName()), PlainText(record->GetComments()));
    }
    PrintOut(text);
    return kExitDone;
}

const CommandRegistration kList({QStringLiteral("list"), "CtlListSummary", PrinterUse::kMany, {}, {}, List});

} // namespace
