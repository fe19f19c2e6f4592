// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Printer Log window (Window menu, 'plog'): the protocol log of this run,
// the same lines tesselctl --trace writes, shown live and savable to a file.
//
//     PrinterLogRecord record;                  // from the start of the run
//     PrinterLogWindow window(bundle, record);  // any time later
//     window.Show();
//
// The record keeps the lines from its creation, so the window shows what
// went before it was opened; it holds at most kLineLimit lines, the oldest
// going first.

#include "printer/pjl/ProtocolLog.h"
#include "toolkit/CarbonBaseWindow.h"

#include <QStringList>
#include <functional>
#include <vector>

class Bundle;

class PrinterLogRecord final : public ProtocolLogSink {
public:
    static constexpr qsizetype kLineLimit = 100000;
    // The record runs for the whole session, shown or not: without a
    // bound on its text every exchange would stay in memory for good.
    static constexpr qsizetype kCharacterLimit = 512 * 1024;

    // Installs itself as the protocol log's sink; the destructor removes it.
    PrinterLogRecord();
    ~PrinterLogRecord() override;
    PrinterLogRecord(const PrinterLogRecord&) = delete;
    PrinterLogRecord& operator=(const PrinterLogRecord&) = delete;

    // From any thread; the line is kept and handed on in the main thread.
    void LogLine(const QString& line) override;

    const QStringList& Lines() const { return mLines; }
    void Clear()
    {
        mLines.clear();
        mCharacters = 0;
    }
    // Called in the main thread for each new line; null for none.
    void SetListener(std::function<void(const QString&)> listener) { mListener = std::move(listener); }

private:
    void Keep(const QString& line);

    QStringList mLines;
    qsizetype mCharacters = 0; // of mLines together
    std::function<void(const QString&)> mListener;
    // Tells queued lines whether the record still exists.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

class PrinterLogWindow : public CarbonBaseWindow {
public:
    // Where "Save…" writes; an empty path when the user cancelled.
    using SaveChooser = std::function<QString(QWidget* parent)>;

    PrinterLogWindow(const Bundle& bundle, PrinterLogRecord& record);
    ~PrinterLogWindow() override;

    // Hides: the window comes back with its lines from the Window menu.
    void Close() override;
    // Placed over the window it reports on the first time; scrolled to the last line.
    void Show() override;
    bool HandleCommand(uint32_t command) override;

    // The lines shown, as they would be saved.
    QString Text() const;
    // Writes the lines, one a line; false after the "LogSaveError" alert.
    bool SaveTo(const QString& path);
    // null restores the desktop's save dialog.
    void SetSaveChooser(SaveChooser chooser);
    // Where the main window's list commands (Add Profiles…, Edit Comment…,
    // Delete, Refresh, Export, Back Up, Restore) go while this window is in front; null for none.
    void SetCommandTarget(CarbonWindow* target) { mCommandTarget = target; }

private:
    const Bundle& mBundle;
    PrinterLogRecord& mRecord;
    SaveChooser mSaveChooser;
    CarbonWindow* mCommandTarget = nullptr;
    bool mPlaced = false;
};
