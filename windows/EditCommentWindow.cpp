// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/EditCommentWindow.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileRules.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

// Lets the user edit the comment of one profile record in a modal dialog. The constructor caps the
// field's length, turns the button box's signals into commands and puts the focus in the field.
// SetProfile then fills the label and the field, and GetComment reads the edited text back; the
// record itself is never written here. The bundle is held by reference, so it must outlive the
// dialog.
EditCommentWindow::EditCommentWindow(const Bundle& bundle, QWidget* parentWindow)
    : CarbonModalDialog(bundle, QStringLiteral("EditComment"), QStringLiteral("EditComment"), parentWindow),
      mBundle(bundle), mProfile(this, FourCharCode("prof"), 0), mComment(this, FourCharCode("comm"), 0)
{
    mComment.SetMaxCharacters(kCommentLimit);
    // The standard buttons carry no command of their own: they send OK and
    // Cancel as a menu item would, and Return in the field presses OK.
    if (auto* box = GetWindowRef() ? GetWindowRef()->findChild<QDialogButtonBox*>() : nullptr) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setDefault(true);
        QObject::connect(box, &QDialogButtonBox::accepted, box, [this] { SendCommandToWindow(this, kHICommandOK); });
        QObject::connect(box, &QDialogButtonBox::rejected, box,
                         [this] { SendCommandToWindow(this, kHICommandCancel); });
    }
    if (QWidget* field = mComment.GetControlRef())
        field->setFocus(Qt::OtherFocusReason);
}

EditCommentWindow::~EditCommentWindow() = default;

void EditCommentWindow::SetProfile(const ColorProfile& record)
{
    // The record is const, so its kind goes into a local ColorProfile that can be given this
    // dialog's bundle. The file name is filled in last, so a "%1" inside it is not taken for a
    // placeholder.
    ColorProfile shown;
    shown.SetBundle(&mBundle);
    shown.SetZanType(record.GetZanType());
    // "RGB 3 — name.icc": what the list's row shows of it.
    mProfile.SetText(QStringLiteral("%1 %2 \u2014 %3")
                         .arg(shown.GetZanTypeAsString())
                         .arg(record.GetProfileID())
                         .arg(record.GetFileName()));
    SetComment(record.GetComments());
}

void EditCommentWindow::SetComment(const QString& text)
{
    // Selected after it is set, so that typing replaces the old comment at once.
    mComment.SetText(text);
    if (auto* field = mComment.As<QLineEdit>())
        field->selectAll();
}

QString EditCommentWindow::GetComment() { return mComment.CopyText(); }
