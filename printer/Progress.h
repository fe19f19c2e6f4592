// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the printer link tells the user what it is doing without knowing who
// listens. The window installs the progress window here, tesselctl its own
// terminal reporter, tests a recording sink. With no sink installed the calls
// do nothing.
//
// Status(key): an operation begins; key is a localisation key such as
//   "ProgressConnecting", not yet localised.
// Busy(): called on every poll while the link waits for the printer, so it
//   must be cheap when there is nothing to do.
// Reset(): an operation or flow ends or begins afresh.
// Amount(done, total): so many bytes of a transfer of total have gone.
// Silent(): the link is up and the printer has said nothing for a while.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void Status(const QString& key) = 0;
    virtual void Busy() = 0;
    virtual void Reset() = 0;
    virtual void Amount(qint64 done, qint64 total)
    {
        (void)done;
        (void)total;
    }
    virtual void Silent() {}
};

// The sink stays owned by the caller, which must uninstall it (null) before
// destroying it. The sink is the calling thread's own: links that run on
// other threads report to nobody unless they install one of their own.
void SetProgressSink(ProgressSink* sink);
ProgressSink* GetProgressSink();

void ProgressDialogStatus(const QString& key);
void ProgressDialogBusy();
void ProgressDialogReset();
void ProgressDialogAmount(qint64 done, qint64 total);
void ProgressDialogSilent();
