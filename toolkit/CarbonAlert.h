// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class Bundle;
class QMessageBox;

// A standard alert: a message and an explanation from the localised strings
// (the key itself when the table has no entry), up to three buttons numbered
// 1 (default text), 2 (cancel text) and 3 (other text), and the number of the
// button the user clicked. Built, configured, shown once and destroyed by the
// code that needs it.
class CarbonAlert {
public:
    enum AlertType : int16_t {
        kAlertStopAlert = 0,
        kAlertNoteAlert = 1,
        kAlertCautionAlert = 2,
        kAlertPlainAlert = 3,
    };
    // A button's title: the platform's standard title for that button, no
    // button at all, or a text of our own.
    struct ButtonText {
        enum Kind { kNone, kStandard, kText } kind = kNone;
        QString text;
        static ButtonText None() { return {kNone, {}}; }
        static ButtonText Standard() { return {kStandard, {}}; }
        static ButtonText Text(const QString& title) { return {kText, title}; }
    };

    // bundle null means the main bundle.
    explicit CarbonAlert(const Bundle* bundle = nullptr);
    CarbonAlert(int16_t alertType, const QString& messageKey, const QString& explanationKey,
                const Bundle* bundle = nullptr);
    virtual ~CarbonAlert();

    virtual void SetAlertType(int16_t alertType);
    // 0: the platform's default placement (over the active window).
    virtual void SetPosition(uint16_t position);
    virtual void SetErrorString(const QString& key);
    virtual void SetExplanationString(const QString& key);
    // From a key: the localised title, which adds the button.
    virtual void SetDefaultButtonText(const QString& key);
    virtual void SetCancelButtonText(const QString& key);
    virtual void SetOtherButtonText(const QString& key);
    virtual void SetDefaultButtonText(const ButtonText& title);
    virtual void SetCancelButtonText(const ButtonText& title);
    virtual void SetOtherButtonText(const ButtonText& title);
    // Button numbers 1 to 3; 0 for none.
    virtual void SetDefaultButton(int16_t button);
    virtual void SetCancelButton(int16_t button);
    // Shows the alert modally; the number of the button clicked (1, 2 or 3).
    virtual int16_t Show();
    virtual void Initialize();
    virtual QString GetLocalizedPString(const QString& key) const;

    // A stop alert with an OK button, shown and gone before this returns.
    static void ErrorDialog(const QString& messageKey, const QString& explanationKey, const Bundle* bundle = nullptr);

    int16_t GetAlertType() const { return mAlertType; }
    const QString& GetMessage() const { return mMessage; }
    const QString& GetExplanation() const { return mExplanation; }
    // The titles the buttons show, after localisation; empty for no button.
    QString GetButtonTitle(int16_t button) const;
    int16_t GetDefaultButton() const { return mDefaultButton; }
    int16_t GetCancelButton() const { return mCancelButton; }

    // Builds the message box Show runs; the caller owns it. Buttons carry
    // their number as the property "alertButton".
    QMessageBox* CreateMessageBox() const;

    // For tests of code that raises alerts: while a responder is installed,
    // Show asks it instead of a person. It gets the alert and returns the
    // number of the button to press. An empty function uninstalls.
    using Responder = std::function<int16_t(const CarbonAlert&)>;
    static void SetResponder(Responder responder);

private:
    const ButtonText& Button(int16_t button) const;

    const Bundle* mBundle = nullptr;
    int16_t mAlertType = kAlertNoteAlert;
    uint16_t mPosition = 0;
    QString mMessage;
    QString mExplanation;
    ButtonText mDefaultText;
    ButtonText mCancelText;
    ButtonText mOtherText;
    int16_t mDefaultButton = 1;
    int16_t mCancelButton = 2;
};
