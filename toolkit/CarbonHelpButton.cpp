#include "toolkit/CarbonHelpButton.h"

#include "base/Bundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const std::vector<EventTypeSpec> kHelpButtonEvents = {{kEventClassControl, kEventControlHit}};
const char kHelpFolder[] = "help";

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
        !page.isEmpty() && file.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!opened)
        CarbonAlert::ErrorDialog(QStringLiteral("NoHelpError"), QStringLiteral("NoHelpDesc"), &bundle);
    return opened;
}
