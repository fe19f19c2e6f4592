// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonHelpButton.h"

#include "base/Bundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

const std::vector<EventTypeSpec> kHelpButtonEvents = {{kEventClassControl, kEventControlHit}};
const char kHelpFolder[] = "help";

void NoHelpAlert(const Bundle& bundle)
{
    CarbonAlert::ErrorDialog(QStringLiteral("NoHelpError"), QStringLiteral("NoHelpDesc"), &bundle);
}

// The desktop's opener starts whether or not a browser is there, and says
// only by its exit status that it found none; it may also stay with the
// browser it ran, so its end is awaited without holding anyone up.
bool OpenWithDesktop(const Bundle& bundle, const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, &bundle](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             NoHelpAlert(bundle);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, &bundle](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        NoHelpAlert(bundle);
    });
    process->start();
    return true;
}

} // namespace

CarbonHelpButton::CarbonHelpButton(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonControl(window, signature, number)
{
    Initialize();
}

CarbonHelpButton::~CarbonHelpButton() = default;

void CarbonHelpButton::Initialize() { RegisterForControlEvents(kHelpButtonEvents); }

void CarbonHelpButton::SetHelpBookName(const QString& name) { sHelpBookName = name; }

const QString& CarbonHelpButton::GetHelpBookName() { return sHelpBookName; }

void CarbonHelpButton::SetHelpPageName(const QString& name) { mHelpPageName = name; }

OSStatus CarbonHelpButton::HandleItemHit(QWidget*, ControlID, int16_t)
{
    const Bundle* bundle = GetWindow() ? GetWindow()->GetBundle() : nullptr;
    GotoPage(bundle ? *bundle : Bundle::Main(), mHelpPageName);
    return kEventNotHandledErr;
}

bool CarbonHelpButton::GotoPage(const Bundle& bundle, const QString& page)
{
    // The desktop's opener reports success once it has started, whether or
    // not the file exists, so a missing page is caught here.
    // The page in the language of the string tables (help/ja/...), else the
    // English one at the top of the folder.
    QFileInfo file(
        bundle.ResourcePath(QStringLiteral("%1/%2/%3").arg(QLatin1String(kHelpFolder), bundle.Language(), page)));
    if (bundle.Language() == QLatin1String("en") || !file.isFile())
        file = QFileInfo(bundle.ResourcePath(QStringLiteral("%1/%2").arg(QLatin1String(kHelpFolder), page)));
    const bool opened =
        !page.isEmpty() && file.isFile() && OpenWithDesktop(bundle, QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!opened)
        NoHelpAlert(bundle);
    return opened;
}
