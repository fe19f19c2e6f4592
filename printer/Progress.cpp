#include "printer/Progress.h"

namespace {
ProgressSink* gSink = nullptr;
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
