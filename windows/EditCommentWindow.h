// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The dialog of "Edit Comment…" and of a double-click on a row of the main
// window: the stored profile's name and its comment, ready to be changed.
//
//     EditCommentWindow dialog(bundle, parentWidget);
//     dialog.SetProfile(record);                     // the catalogue entry
//     dialog.Show();
//     if (!CarbonModalDialog::RunCarbonModalDialog(&dialog)) use(dialog.GetComment());
//
// The field takes at most kCommentLimit characters (profile/ProfileRules.h);
// line breaks become spaces when the file is written.

#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonEditText.h"
#include "toolkit/CarbonModalDialog.h"

class Bundle;
class ColorProfile;

class EditCommentWindow : public CarbonModalDialog {
public:
    EditCommentWindow(const Bundle& bundle, QWidget* parentWindow);
    ~EditCommentWindow() override;

    // Shows the record's kind, number and file name, and its comment.
    void SetProfile(const ColorProfile& record);
    void SetComment(const QString& text);
    QString GetComment();

private:
    const Bundle& mBundle;
    CarbonControl mProfile;
    CarbonEditText mComment;
};
