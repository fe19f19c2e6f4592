// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/CarbonAlert.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleFactory>
#include <QWidget>

namespace {

// Supplies what the toolkit tests share: one QApplication, the bundle of test forms, helpers that
// pump the event loop, and a fixture that redirects the settings and clears the alert responder.
// This style answers 1 to the button icon hint and passes other hints to the style it wraps.
// ScopedButtonIconsStyle installs it and later restores the former style by name.
class ButtonIconsStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

ScopedButtonIconsStyle::ScopedButtonIconsStyle() : mPreviousStyle(QApplication::style()->name())
{
    // setStyle deletes the style it replaces, so the proxy wraps a new instance created by name,
    // which it then owns.
    QApplication::setStyle(new ButtonIconsStyle(QStyleFactory::create(mPreviousStyle)));
}

ScopedButtonIconsStyle::~ScopedButtonIconsStyle() { QApplication::setStyle(mPreviousStyle); }

void EnsureTestApplication()
{
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv for its whole life, so they must be static.
    static int argc = 1;
    static char name[] = "toolkit-test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends; never deleted while tests run.
    static QApplication* sApplication = new QApplication(argc, argv);
    (void)sApplication;
}

const Bundle& TestUiBundle()
{
    static const Bundle sBundle(QStringLiteral(TESSEL_SOURCE_DIR "/tests/toolkit/ui"));
    return sBundle;
}

void ProcessPendingEvents()
{
    for (int round = 0; round < 10; ++round) {
        // processEvents alone does not run deferred deletions posted outside an event loop, so
        // they are sent explicitly, before and after each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool ShowAndActivate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // The round limit ends the wait if the window never becomes active.
    for (int round = 0; round < 200 && QApplication::activeWindow() != window; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return QApplication::activeWindow() == window;
}

void ToolkitTest::SetUp()
{
    EnsureTestApplication();
    ASSERT_TRUE(mSettingsDir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mSettingsDir.path());
}

void ToolkitTest::TearDown()
{
    CarbonAlert::SetResponder({});
    ProcessPendingEvents();
}

// fontconfig keeps caches that it never frees; they are not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
