// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonControlPreferences.h"

#include "base/Bundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonControl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

CarbonControlPreferences::CarbonControlPreferences(const Bundle& bundle, QWidget* window)
    : mApplicationID(bundle.Identifier()), mWindow(window)
{
}

CarbonControlPreferences::CarbonControlPreferences(QWidget* window) : CarbonControlPreferences(Bundle::Main(), window)
{
}

CarbonControlPreferences::~CarbonControlPreferences() = default;

std::unique_ptr<QSettings> CarbonControlPreferences::OpenSettings(const QString& applicationID)
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, applicationID);
}

QSettings& CarbonControlPreferences::Settings()
{
    // Opened on first use, so that a test's QSettings::setPath made after
    // construction still counts.
    if (!mSettings)
        mSettings = OpenSettings(mApplicationID);
    return *mSettings;
}

int32_t CarbonControlPreferences::LoadPreference(const QString& key)
{
    const QVariant stored = Settings().value(key);
    if (!stored.isValid())
        return -1;
    bool ok = false;
    const int32_t value = stored.toInt(&ok);
    return ok ? value : -1;
}

int32_t CarbonControlPreferences::LoadPreference(int32_t defaultValue, const QString& key)
{
    const int32_t value = LoadPreference(key);
    return value == -1 ? defaultValue : value;
}

QString CarbonControlPreferences::LoadPreferenceString(const QString& key)
{
    const QVariant stored = Settings().value(key);
    return stored.isValid() ? stored.toString() : QString();
}

void CarbonControlPreferences::LoadWindowPreferences(const QString& topKey, const QString& leftKey)
{
    QWidget* window = mWindow;
    if (!window)
        return;
    const int16_t top = static_cast<int16_t>(LoadPreference(topKey));
    const int16_t left = static_cast<int16_t>(LoadPreference(leftKey));

    // A position on a screen that is no longer attached would put the window
    // out of reach; such a window is centred as if nothing were stored.
    bool reachable = false;
    if (top != -1 && left != -1) {
        const QPoint titleBar(left + 20, top + 10);
        for (const QScreen* screen : QGuiApplication::screens())
            reachable = reachable || screen->geometry().contains(titleBar);
    }
    if (reachable) {
        window->move(left, top);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void CarbonControlPreferences::LoadWindowSizePreferences(const QString& widthKey, const QString& heightKey)
{
    QWidget* window = mWindow;
    if (!window)
        return;
    const int32_t width = LoadPreference(widthKey);
    const int32_t height = LoadPreference(heightKey);
    if (width <= 0 || height <= 0)
        return;
    QSize size = QSize(width, height).expandedTo(window->minimumSize());
    // A size saved on a larger screen still fits this one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
}

void CarbonControlPreferences::SaveWindowSizePreferences(const QString& widthKey, const QString& heightKey)
{
    QWidget* window = mWindow;
    if (!window)
        return;
    // A maximised window keeps the size it comes back to.
    const QSize size =
        window->isMaximized() || window->isFullScreen() ? window->normalGeometry().size() : window->size();
    if (size.isEmpty())
        return;
    SavePreference(widthKey, size.width());
    SavePreference(heightKey, size.height());
}

void CarbonControlPreferences::SavePreference(const QString& key, int32_t value) { Settings().setValue(key, value); }

void CarbonControlPreferences::SavePreferenceString(const QString& key, const QString& value)
{
    if (value.isNull())
        return;
    Settings().setValue(key, value);
}

void CarbonControlPreferences::SaveWindowPreferences(const QString& topKey, const QString& leftKey)
{
    QWidget* window = mWindow;
    if (!window)
        return;
    // pos() of a window is its frame's top-left corner.
    const QPoint corner = window->pos();
    SavePreference(topKey, corner.y());
    SavePreference(leftKey, corner.x());
}

bool CarbonControlPreferences::WritePrefs()
{
    // QSettings keeps its first error for good, so each write is judged by a
    // fresh object. It shares the unwritten values with ours, which keeps
    // them in memory when the write fails.
    Settings();
    const std::unique_ptr<QSettings> writer = OpenSettings(mApplicationID);
    writer->sync();
    return writer->status() == QSettings::NoError;
}

bool CarbonControlPreferences::SynchronizePrefs()
{
    if (WritePrefs())
        return true;
    CarbonAlert::ErrorDialog(QStringLiteral("FileNotCreatedError"), QStringLiteral("FileNotCreatedDesc"));
    return false;
}

void CarbonControlPreferences::SetControlValueFromPrefs(CarbonControl& control, int32_t defaultValue,
                                                        const QString& key)
{
    control.SetValue(LoadPreference(defaultValue, key));
}
