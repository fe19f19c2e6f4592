// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a stored profile goes before anything replaces or deletes it: a
// folder in backup format (PrinterBackup.h), so that "tesselctl restore"
// puts the profile back as it was. One folder grows by one profile per Keep
// and is shared by every replace of one run (an add, a restore, a sync).
//
// The default is a new dated folder under $XDG_STATE_HOME/tessel/replaced
// (~/.local/state when that is unset), made on the first Keep.

#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/PrinterBackup.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class ColorProfile;
class PrinterConnection;

// What keeping one stored profile came to.
struct KeptProfile {
    enum Outcome : uint8_t {
        kKept, // file holds the profile; the folder's manifest lists it
        kNotRead, // the printer did not hand it back whole (stored says why)
        kNotWritten, // the folder could not take it (error)
    };
    Outcome outcome = kNotRead;
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName; // as the catalogue says
    QString comment;
    StoredProfile stored; // the read back; its bytes are the profile when kKept
    QString folder; // the keep folder, absolute
    QString file; // the kept profile file, absolute; empty unless kKept
    QString error; // why the folder could not take it
    bool noCatalogue = false; // kNotRead before the read: the catalogue could not be read

    bool ok() const { return outcome == kKept; }
    // Why it was not kept, in plain words ("the printer refused to read ...").
    QString Explanation() const;
};

class KeepFolder {
public:
    // A new dated folder under DefaultParent().
    KeepFolder();
    // That folder, made when missing; what it already holds as a backup stays.
    explicit KeepFolder(const QString& folder);

    // $XDG_STATE_HOME/tessel/replaced, or ~/.local/state/tessel/replaced.
    static QString DefaultParent();

    // The folder, absolute; for the default, empty until the first Keep made it.
    const QString& Path() const { return mPath; }

    // Reads the stored profile of that kind and number back on the link the
    // caller holds (the catalogue first, for its file name and comment) and
    // adds it to the folder: its file, then the manifest rewritten whole.
    KeptProfile Keep(PrinterConnection& connection, ZanType kind, uint32_t id);
    // The same for a catalogue record the caller already holds.
    KeptProfile Keep(PrinterConnection& connection, const ColorProfile& record);

private:
    // The folder made and its manifest read; empty, or why not.
    QString Prepare();

    bool mDated = false;
    bool mPrepared = false;
    QString mPath;
    QString mPrinterName;
    std::vector<BackedUpProfile> mProfiles;
    std::vector<QByteArray> mEntryTexts; // mProfiles' manifest entries, laid out once
};
