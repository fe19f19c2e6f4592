// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonAlert.h"

#include "base/Bundle.h"
#include "toolkit/CarbonWindow.h"
#include "toolkit/NibLoader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace {
// The function-local static is built on first use, so a responder can be installed even while
// other static objects are still being initialised.
CarbonAlert::Responder& CurrentResponder()
{
    static CarbonAlert::Responder sResponder;
    return sResponder;
}

const char kButtonProperty[] = "alertButton";
} // namespace

// A virtual call from a constructor reaches this class's own Initialize, even when a subclass
// overrides it.
CarbonAlert::CarbonAlert(const Bundle* bundle) : mBundle(bundle) { Initialize(); }

// The delegated constructor has already set the defaults and the bundle; the setters below replace
// the former and look their keys up in the latter.
CarbonAlert::CarbonAlert(int16_t alertType, const QString& messageKey, const QString& explanationKey,
                         const Bundle* bundle)
    : CarbonAlert(bundle)
{
    SetAlertType(alertType);
    SetErrorString(messageKey);
    SetExplanationString(explanationKey);
}

CarbonAlert::~CarbonAlert() = default;

void CarbonAlert::Initialize()
{
    mAlertType = kAlertNoteAlert;
    mPosition = 0;
    mMessage.clear();
    mExplanation.clear();
    // Until a setter adds others, an alert has this one button, titled OK.
    mDefaultText = ButtonText::Standard();
    mCancelText = ButtonText::None();
    mOtherText = ButtonText::None();
    mDefaultButton = 1;
    // Cancel stays 2 although button 2 does not exist yet, so adding its text is enough to make it
    // Escape's; Show checks that the button exists before answering with it.
    mCancelButton = 2;
    if (!mBundle)
        mBundle = &Bundle::Main();
}

void CarbonAlert::SetAlertType(int16_t alertType) { mAlertType = alertType; }
void CarbonAlert::SetPosition(uint16_t position) { mPosition = position; }
void CarbonAlert::SetErrorString(const QString& key) { mMessage = GetLocalizedPString(key); }
void CarbonAlert::SetExplanationString(const QString& key) { mExplanation = GetLocalizedPString(key); }
void CarbonAlert::SetDefaultButtonText(const QString& key)
{
    mDefaultText = ButtonText::Text(GetLocalizedPString(key));
}
void CarbonAlert::SetCancelButtonText(const QString& key) { mCancelText = ButtonText::Text(GetLocalizedPString(key)); }
void CarbonAlert::SetOtherButtonText(const QString& key) { mOtherText = ButtonText::Text(GetLocalizedPString(key)); }
void CarbonAlert::SetDefaultButtonText(const ButtonText& title) { mDefaultText = title; }
void CarbonAlert::SetCancelButtonText(const ButtonText& title) { mCancelText = title; }
void CarbonAlert::SetOtherButtonText(const ButtonText& title) { mOtherText = title; }
void CarbonAlert::SetDefaultButton(int16_t button) { mDefaultButton = button; }
void CarbonAlert::SetCancelButton(int16_t button) { mCancelButton = button; }

QString CarbonAlert::GetLocalizedPString(const QString& key) const
{
    return (mBundle ? *mBundle : Bundle::Main()).CopyLocalizedString(key);
}

const CarbonAlert::ButtonText& CarbonAlert::Button(int16_t button) const
{
    // Returned by reference, so it has to outlive the call.
    static const ButtonText sNone;
    switch (button) {
    case 1: return mDefaultText;
    case 2: return mCancelText;
    case 3: return mOtherText;
    default: return sNone;
    }
}

QString CarbonAlert::GetButtonTitle(int16_t button) const
{
    const ButtonText& text = Button(button);
    switch (text.kind) {
    case ButtonText::kText: return text.text;
    case ButtonText::kStandard:
        // The titles QMessageBox gives its standard buttons.
        return button == 1 ? QMessageBox::tr("OK")
            : button == 2  ? QMessageBox::tr("Cancel")
                           : QMessageBox::tr("Don't Save");
    case ButtonText::kNone: break;
    }
    return {};
}

namespace {

// How many lines text takes at width, wrapped as a label wraps it.
int LinesAt(const QStringList& paragraphs, const QFont& font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

// A short title would let a long text wrap into a narrow column, and a text
// a little longer than a line would leave its last word or two alone below
// it: a text gets the narrowest width, up to a readable line, that still
// takes no more lines than that line would, so its lines come out of even
// length. A readable line is some sixty Latin letters or forty of the
// font's average characters (wider in a font made for Japanese).
int AlertTextWidth(const QFont& font, const QString& text)
{
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    const QFontMetrics metrics(font);
    const int readable = std::max(metrics.horizontalAdvance(QLatin1Char('x')) * 60, metrics.averageCharWidth() * 40);
    const int lines = LinesAt(paragraphs, font, readable);
    int narrow = 1;
    int wide = readable;
    while (narrow < wide) {
        const int middle = (narrow + wide) / 2;
        if (LinesAt(paragraphs, font, middle) > lines)
            narrow = middle + 1;
        else
            wide = middle;
    }
    // A pixel or two over, as the label's own layout rounds its fractions.
    return wide + 2;
}

} // namespace

QMessageBox* CarbonAlert::CreateMessageBox() const
{
    // The alert belongs over the window the user was working in, even when
    // none is active (a progress window just went): the front window, else
    // the last shown top-level one. Without a parent it opens at a corner.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent)
        if (CarbonWindow* front = GetFrontWindow();
            front && front->GetWindowRef() && front->GetWindowRef()->isVisible())
            parent = front->GetWindowRef();
    if (!parent) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !top->isMinimized() && CarbonWindow::FromWidget(top))
                parent = top;
        }
    }
    auto* box = new QMessageBox(parent);
    box->setWindowModality(Qt::ApplicationModal);
    switch (mAlertType) {
    case kAlertStopAlert: box->setIcon(QMessageBox::Critical); break;
    case kAlertNoteAlert: box->setIcon(QMessageBox::Information); break;
    case kAlertCautionAlert: box->setIcon(QMessageBox::Warning); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setTextFormat(Qt::PlainText);
    box->setText(mMessage);
    box->setInformativeText(mExplanation);
    // A screen reader announces a window by its name and description: the
    // alert's own texts, not the program's name in its title.
    box->setAccessibleName(mMessage.isEmpty() ? mExplanation : mMessage);
    box->setAccessibleDescription(mMessage.isEmpty() ? QString() : mExplanation);
    // Texts may carry what a printer sent: never let them be taken for markup.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        if (!label->text().isEmpty())
            label->setMinimumWidth(AlertTextWidth(label->font(), label->text()));
    }

    const struct {
        int16_t number;
        QMessageBox::StandardButton standard;
        QMessageBox::ButtonRole role;
    } kButtons[] = {
        {1, QMessageBox::Ok, QMessageBox::AcceptRole},
        {2, QMessageBox::Cancel, QMessageBox::RejectRole},
        {3, QMessageBox::Discard, QMessageBox::DestructiveRole},
    };
    for (const auto& b : kButtons) {
        const ButtonText& text = Button(b.number);
        QAbstractButton* button = nullptr;
        if (text.kind == ButtonText::kStandard)
            button = box->addButton(b.standard);
        else if (text.kind == ButtonText::kText)
            button = box->addButton(text.text, b.role);
        if (!button)
            continue;
        button->setProperty(kButtonProperty, int(b.number));
        if (b.number == mDefaultButton)
            if (auto* push = qobject_cast<QPushButton*>(button))
                box->setDefaultButton(push);
        if (b.number == mCancelButton)
            box->setEscapeButton(button);
    }
    ShareStandardButtonIcons(box);
    return box;
}

int16_t CarbonAlert::Show()
{
    if (const Responder& responder = CurrentResponder())
        return responder(*this);

    // The box is a child of the active window and dies with it if that window is destroyed while
    // exec runs its event loop. QPointer then turns null, which the check below relies on to avoid
    // reading or deleting a dead box.
    QPointer<QMessageBox> box = CreateMessageBox();
    box->exec();
    int16_t clicked = 0;
    if (box) {
        if (QAbstractButton* button = box->clickedButton())
            clicked = static_cast<int16_t>(button->property(kButtonProperty).toInt());
        delete box.data();
    }
    // Closed without a button (the window went away under it): the answer
    // that does nothing. That is the cancel button where there is one, else
    // the second button, which alerts keep for the harmless choice even when
    // it is not Escape's (a collision alert's first button replaces a stored
    // profile). Only an alert with one button answers with it.
    if (clicked == 0) {
        // With buttons 1 and 2 and SetCancelButton(0), the first test fails and the answer is 2.
        // With the defaults alone, button 2 has kind kNone, so both tests fail and the answer is
        // 1.
        if (mCancelButton != 0 && Button(mCancelButton).kind != ButtonText::kNone)
            clicked = mCancelButton;
        else if (Button(2).kind != ButtonText::kNone)
            clicked = 2;
        else
            clicked = 1;
    }
    return clicked;
}

void CarbonAlert::ErrorDialog(const QString& messageKey, const QString& explanationKey, const Bundle* bundle)
{
    // With the button settings left at their defaults there is only OK to click, so the result of
    // Show is dropped.
    CarbonAlert alert(kAlertStopAlert, messageKey, explanationKey, bundle);
    alert.Show();
}

void CarbonAlert::SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }
