// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/Progress.h"
#include "printer/transport/PrinterTransport.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class Bundle;
class CarbonProgressWindow;
class PrinterConnection;

// Progress reporting in the GUI: the printer link's ProgressDialogStatus,
// ProgressDialogBusy and ProgressDialogReset land here once the application
// has called InstallProgressWindow.
//
// The window appears only when a wait lasts half a second (30 ticks) after
// the last reset, and stays until the next reset. While it is shown, every
// busy call and status change dispatches pending events. A transfer shows
// its amount ("1.50 MB of 30.00 MB") on a determinate bar, and a printer
// that took the link but says nothing is named as such. While a cancel
// handler is set the window offers Cancel.
class ProgressWindowSink final : public ProgressSink {
public:
    explicit ProgressWindowSink(const Bundle& bundle);
    ~ProgressWindowSink() override;

    // Made hidden on first use, with an indeterminate bar and no Cancel
    // button; never null.
    CarbonProgressWindow* GetProgressDialog();
    // What Cancel (the button, Escape, the close box) does; null takes
    // Cancel away. The window then says "Cancelling…" until the next reset.
    void SetCancelHandler(std::function<void()> handler);
    const std::function<void()>& GetCancelHandler() const { return mCancelHandler; }
    bool IsVisible() const { return mVisible; }

    void Status(const QString& key) override;
    void Busy() override;
    void Reset() override;
    void Amount(qint64 done, qint64 total) override;
    void Silent() override;

    // See ProgressBatch.
    void BeginBatch(int count);
    void BatchStep(int index, const QString& text);
    void EndBatch();
    bool InBatch() const { return mBatchCount > 0; }

private:
    void ShowDescription();
    // The bar as the batch, the amount or neither wants it, with Cancel
    // while a handler is set.
    void ApplyBar();

    const Bundle& mBundle;
    std::unique_ptr<CarbonProgressWindow> mWindow;
    bool mVisible = false;
    QString mStatus;
    // The earliest tick at which Busy may show the window; 0 before the
    // first reset, so a wait before any reset shows it at once.
    uint32_t mTime = 0;
    // While a batch runs: its steps, and the line that names the current one.
    int mBatchCount = 0;
    QString mBatchLine;
    // The transfer under way: per mille done (-1: none) and its line.
    int mPermille = -1;
    QString mAmountLine;
    QString mSilentLine;
    std::function<void()> mCancelHandler;
};

// Long work of many steps (a backup, a restore) in the application's progress
// window: the window shows at once with a bar of count steps, and stays up
// until the batch ends, whatever the printer flows of its steps reset on the
// way. Each step's line stands above the link's own status. Does nothing
// unless a progress window sink is the installed one.
class ProgressBatch {
public:
    explicit ProgressBatch(int count);
    ~ProgressBatch();
    ProgressBatch(const ProgressBatch&) = delete;
    ProgressBatch& operator=(const ProgressBatch&) = delete;

    // Step index (from 0) begins; text names it ("Backing up RGB 5 (1 of 3)…").
    void Step(int index, const QString& text);

private:
    ProgressWindowSink* mSink = nullptr;
};

// Printer work the user may stop: while it lives, the progress window offers
// Cancel (the button, Escape, the close box), which stops the exchange under
// way on connection at once (PrinterConnection::Cancel). Work nests; a cancel
// stops every level of it. CancelAll stops all that live and all made from
// then on: the application is quitting.
class CancellableWork {
public:
    explicit CancellableWork(PrinterConnection* connection);
    ~CancellableWork();
    CancellableWork(const CancellableWork&) = delete;
    CancellableWork& operator=(const CancellableWork&) = delete;

    bool Cancelled() const { return mCancelled; }
    void Cancel();

    static void CancelAll();
    static bool Quitting();

private:
    PrinterConnection* mConnection;
    CancellableWork* mOuter;
    std::function<void()> mOuterHandler;
    bool mCancelled = false;
};

// CreatePrinterConnection whose availability check Cancel and a quit stop,
// as they stop CancellableWork: then null, with failure kPrinterCancelled.
std::unique_ptr<PrinterConnection> CreateCancellableConnection(ConnectionType type, const PrinterConnectInfo& info,
                                                               PrinterStatus* failure = nullptr);
// That check on a connection made unchecked: kPrinterCancelled when stopped.
PrinterStatus CheckAvailableCancellably(PrinterConnection& connection);

// Makes the application's progress window the printer link's progress sink.
// The sink and its window go with the application object at the latest (its
// destructor removes them while widgets still may be deleted), so that
// nothing outlives Qt.
void InstallProgressWindow();
// Uninstalls it and destroys the window, which saves its position. May be
// called earlier than the application's end, and more than once.
void RemoveProgressWindow();
// The installed sink's window (installing the sink when needed).
CarbonProgressWindow* GetProgressDialog();
