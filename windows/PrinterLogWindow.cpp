// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/PrinterLogWindow.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "toolkit/CarbonAlert.h"
#include "windows/CommandCodes.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QThread>

namespace {

// Keeps the protocol log of the run in memory and shows it in a window that can clear it or save
// it. A line enters through LogLine, is brought to the application's thread if needed, and reaches
// Keep, which stores it, drops old ones and calls the listener. The window sets that listener to
// append to its text view. Saving reads the record, not the view. The window refers to the record
// without owning it, so the record must outlive the window.
constexpr uint32_t kClearLog = FourCharCode("clrl");
constexpr uint32_t kSaveLog = FourCharCode("savl");

} // namespace

PrinterLogRecord::PrinterLogRecord() { SetProtocolLogSink(this); }

// Queued calls hold their own share of mAlive, so they can still read it once the record is gone,
// and then drop their line. They run in the main thread, so the record must be destroyed there:
// the flag is a plain bool without a lock.
PrinterLogRecord::~PrinterLogRecord()
{
    *mAlive = false;
    SetProtocolLogSink(nullptr);
}

void PrinterLogRecord::LogLine(const QString& line)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application there is no event loop to queue to, so the line is kept directly. A
    // line from the main thread can overtake one still queued from another thread.
    if (!application || QThread::currentThread() == application->thread()) {
        Keep(line);
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [this, alive = mAlive, line] {
            if (*alive)
                Keep(line);
        },
        Qt::QueuedConnection);
}

void PrinterLogRecord::Keep(const QString& line)
{
    mLines.append(line);
    // A line built by appending has room to grow; kept, it would hold that
    // room until it leaves, and the bound on characters would not bound memory.
    mLines.last().squeeze();
    // Counts UTF-16 units, so the limit of 524288 is about 1 MiB of text. A single longer line is
    // still kept, alone.
    mCharacters += line.size();
    // The oldest lines go first; the newest always stays.
    while (mLines.size() > 1 && (mLines.size() > kLineLimit || mCharacters > kCharacterLimit)) {
        // Subtracted before the removal, while the line's size can still be read.
        mCharacters -= mLines.constFirst().size();
        mLines.removeFirst();
    }
    if (mListener)
        mListener(line);
}

PrinterLogWindow::PrinterLogWindow(const Bundle& bundle, PrinterLogRecord& record)
    : CarbonBaseWindow(bundle, QStringLiteral("PrinterLog"), QStringLiteral("PrinterLog")), mBundle(bundle),
      mRecord(record)
{
    SetSaveChooser(nullptr);
    auto* view = qobject_cast<QPlainTextEdit*>(FindControl({FourCharCode("logt"), 0}));
    if (view) {
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setMaximumBlockCount(int(PrinterLogRecord::kLineLimit));
        // Filled before the listener is set; both happen in the main thread, so no line is missed
        // or shown twice between them.
        view->setPlainText(record.Lines().join(QLatin1Char('\n')));
    }
    mRecord.SetListener([view](const QString& line) {
        if (!view)
            return;
        // New lines stay in sight unless the user scrolled back to read.
        QScrollBar* bar = view->verticalScrollBar();
        // Asked before appending, because the new line can raise the maximum and the bar would
        // then no longer seem to be at the end.
        const bool following = bar->value() >= bar->maximum();
        view->appendPlainText(line);
        if (following)
            bar->setValue(bar->maximum());
    });
}

// The listener holds a plain pointer to the view, so it must go before the base class takes the
// window down.
PrinterLogWindow::~PrinterLogWindow() { mRecord.SetListener(nullptr); }

void PrinterLogWindow::Close() { Hide(); }

void PrinterLogWindow::Show()
{
    // The first time over the window it reports on, not at a corner.
    if (!mPlaced && mCommandTarget && mCommandTarget->GetWindowRef()) {
        // Until there is a target with a window, each Show tries again; after that the window
        // stays where the user put it.
        Reposition(mCommandTarget->GetWindowRef(), kWindowCenterOnParentWindow);
        mPlaced = true;
    }
    CarbonBaseWindow::Show();
    // Opened to see what happened last.
    if (auto* view = qobject_cast<QPlainTextEdit*>(FindControl({FourCharCode("logt"), 0})))
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

bool PrinterLogWindow::HandleCommand(uint32_t command)
{
    switch (command) {
    case kCommandPrinterLog:
        Show();
        Select();
        return true;
    case kHICommandCancel:
        // Escape closes the log, as it does any window of its kind.
        Close();
        return true;
    case kClearLog:
        mRecord.Clear();
        if (auto* view = qobject_cast<QPlainTextEdit*>(FindControl({FourCharCode("logt"), 0})))
            view->clear();
        return true;
    case kSaveLog: {
        const QString path = mSaveChooser(GetWindowRef());
        if (!path.isEmpty())
            SaveTo(path);
        return true;
    }
    // A target that does not handle the command leaves it to the base class.
    default:
        // Only the list's own commands: Close and Minimize stay this window's.
        if (mCommandTarget
            && (command == FourCharCode("adpm") || command == FourCharCode("edcm") || command == FourCharCode("delp")
                || command == FourCharCode("refp") || command == FourCharCode("expp") || command == FourCharCode("bkup")
                || command == FourCharCode("rstr"))
            && mCommandTarget->HandleCommand(command))
            return true;
        return CarbonBaseWindow::HandleCommand(command);
    }
}

QString PrinterLogWindow::Text() const
{
    QString text;
    for (const QString& line : mRecord.Lines())
        text += line + QLatin1Char('\n');
    return text;
}

bool PrinterLogWindow::SaveTo(const QString& path)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was. An empty log writes 0 bytes, which counts as success.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(Text().toUtf8()) >= 0 && file.commit())
        return true;
    CarbonAlert::ErrorDialog(QStringLiteral("LogSaveError"), QStringLiteral("LogSaveErrorDesc"), &mBundle);
    return false;
}

void PrinterLogWindow::SetSaveChooser(SaveChooser chooser)
{
    if (!chooser) {
        // The lambda captures the bundle rather than this window.
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent) {
            return QFileDialog::getSaveFileName(parent, bundle.CopyLocalizedString(QStringLiteral("LogSaveTitle")),
                                                QStringLiteral("tessel-printer.log"));
        };
    }
    mSaveChooser = std::move(chooser);
}
