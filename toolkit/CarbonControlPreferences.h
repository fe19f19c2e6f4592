// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class Bundle;
class CarbonControl;
class QSettings;

// A mixin for windows and controls that remember settings: numbers and
// strings in the user's preferences of the application (an INI file in the
// user's configuration folder, named after the bundle identifier), and the
// position of a window.
//
// −1 marks a missing number: a stored −1 reads the same as no value.
// Values written reach the disk at SynchronizePrefs; a failed write raises
// the "FileNotCreatedError" alert and keeps the values in memory.
class CarbonControlPreferences {
public:
    // window may be null (no position to keep); it is borrowed.
    CarbonControlPreferences(const Bundle& bundle, QWidget* window);
    explicit CarbonControlPreferences(QWidget* window);
    CarbonControlPreferences(const CarbonControlPreferences&) = delete;
    CarbonControlPreferences& operator=(const CarbonControlPreferences&) = delete;

    virtual ~CarbonControlPreferences();
    // The stored number, or −1 when there is none (or it is not a number).
    virtual int32_t LoadPreference(const QString& key);
    // The stored number, or defaultValue when LoadPreference(key) gives −1.
    virtual int32_t LoadPreference(int32_t defaultValue, const QString& key);
    // The stored string; a null QString when there is none.
    virtual QString LoadPreferenceString(const QString& key);
    // Moves the window to the stored top-left corner (frame included), or
    // centres it on the main screen when either coordinate is missing.
    virtual void LoadWindowPreferences(const QString& topKey, const QString& leftKey);
    // Resizes the window (its inside, without the frame) to the stored size,
    // kept within its minimum and the screen; nothing when either is missing.
    void LoadWindowSizePreferences(const QString& widthKey, const QString& heightKey);
    virtual void LoadPreferences() = 0;
    virtual void SavePreference(const QString& key, int32_t value);
    // A null string stores nothing.
    virtual void SavePreferenceString(const QString& key, const QString& value);
    virtual void SaveWindowPreferences(const QString& topKey, const QString& leftKey);
    void SaveWindowSizePreferences(const QString& widthKey, const QString& heightKey);
    virtual bool SavePreferences() = 0;
    // Writes the preferences to disk; on failure shows "FileNotCreatedError"
    // and returns false.
    virtual bool SynchronizePrefs();

    // Sets control's value to the stored number, or to defaultValue.
    void SetControlValueFromPrefs(CarbonControl& control, int32_t defaultValue, const QString& key);

    // Writes the preferences to disk without an alert; false when that failed.
    bool WritePrefs();
    const QString& GetApplicationID() const { return mApplicationID; }
    QWidget* GetPreferencesWindow() const { return mWindow; }

    // The store of the application named applicationID, in the user's
    // configuration folder (QSettings::setPath moves it, as tests do).
    static std::unique_ptr<QSettings> OpenSettings(const QString& applicationID);

private:
    QSettings& Settings();

    QString mApplicationID;
    QPointer<QWidget> mWindow;
    std::unique_ptr<QSettings> mSettings;
};
