// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The preview pane of the profile file chooser (windows/ProfileNavigation.h):
// the file's icon, a CIE xy diagram of the profile's gamut, and six label and
// value pairs (description, size, date, colour space, device class,
// copyright). Usage: preview->SetFile(path) on every selection change;
// SetFile({}) empties it. A file that is no readable profile shows nothing.

#include <QIcon>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "profile/ProfileGamut.h"

class Bundle;

// Whether path can be a profile at all, decided on at most its first 128
// bytes: a regular file (never a pipe or a device, which are not opened), of
// a sane size, whose header carries the ICC signature. The ICC reader has the
// last word; this keeps it from ever reading a large file that is no profile.
bool LooksLikeProfileFile(const QString& path);

class ProfilePreview : public QWidget {
    Q_OBJECT
public:
    // Layout constants, in pixels.
    static constexpr int kMargin = 10;
    static constexpr int kTextBlockHeight = 160;
    static constexpr int kMinIconRoom = 64; // the icon needs more room than this
    static constexpr int kMaxIconSide = 128;
    static constexpr int kValueIndent = 10;
    static constexpr int kMinDiagramSide = 48;

    // Where things go in a preview area.
    struct Layout {
        QRect textBlock; // the bottom 160 pixels inside the margins
        QRect icon; // empty when the room above the text block is 64 or less
        QRect diagram; // empty when no room is left for it
    };
    // textHeight is the text block's height: 160, or what TextBlockHeight asks.
    static Layout ComputeLayout(const QRect& area, int textHeight = kTextBlockHeight);
    // 160, or more when the six elements need more in the current fonts (a
    // large or a Japanese font), so that none is left out while the icon and
    // the diagram can give up room.
    int TextBlockHeight() const;

    // One label and value as drawn; value is the text shown (cut at its end
    // to the width).
    struct Element {
        QString label;
        QString value;
        QRect labelRect;
        QRect valueRect;
    };

    explicit ProfilePreview(const Bundle& bundle, QWidget* parent = nullptr);
    ~ProfilePreview() override;

    // Reads the profile at path (empty: none) and redraws.
    void SetFile(const QString& path);
    const QString& GetFile() const { return mPath; }
    // True when the file read as a profile and its preview is drawn.
    bool HasProfile() const { return mValid; }
    // The diagram's data. It is computed beside the event loop, since a large
    // CMYK profile's tables take Little CMS a good part of a second to read:
    // the texts and the icon show at once and the diagram joins them.
    const std::optional<ProfileGamut>& GetGamut() const { return mGamut; }
    bool IsComputingGamut() const { return mJob != nullptr; }

    // The elements the text block of area shows, in order; those that do
    // not fit are left out, the later ones first.
    std::vector<Element> LayoutElements(const QRect& area) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont LabelFont() const;
    QFont ValueFont() const;
    void DrawDiagram(class QPainter& painter, const QRect& square) const;
    void CollectGamut();

    const Bundle& mBundle;
    QString mPath;
    bool mValid = false;
    // Label and value texts, in the order drawn.
    std::vector<std::pair<QString, QString>> mTexts;
    QIcon mIcon;
    std::optional<ProfileGamut> mGamut;
    // The computation for the file shown, and every one still running (a
    // change of file leaves its result to nobody); each is joined once done,
    // and the destructor waits for those left.
    struct GamutJob* mJob = nullptr;
    std::vector<std::unique_ptr<struct GamutJob>> mJobs;
    QTimer mJobPoll;
};
