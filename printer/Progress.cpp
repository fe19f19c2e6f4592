// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/Progress.h"

namespace {
// Per thread: a sink (a window, a terminal line) belongs to the thread that
// installed it, and a printer link run on another thread must not call it.
thread_local ProgressSink* gSink = nullptr;
} // namespace

void SetProgressSink(ProgressSink* sink) { gSink = sink; }
ProgressSink* GetProgressSink() { return gSink; }

void ProgressDialogStatus(const QString& key)
{
    if (gSink)
        gSink->Status(key);
}

void ProgressDialogBusy()
{
    if (gSink)
        gSink->Busy();
}

void ProgressDialogReset()
{
    if (gSink)
        gSink->Reset();
}

void ProgressDialogAmount(qint64 done, qint64 total)
{
    if (gSink)
        gSink->Amount(done, total);
}

void ProgressDialogSilent()
{
    if (gSink)
        gSink->Silent();
}
