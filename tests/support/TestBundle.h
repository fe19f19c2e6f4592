// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Bundle.h"

#include <QTemporaryDir>
#include <memory>

// The shipped resource folder of the source tree, in a chosen language.
const Bundle& ShippedBundle(const QString& language = QStringLiteral("en"));

// A throw-away resource folder written by the test: an Info.json and, per
// language, a Localizable.json and an InfoPlist.json.
class ScratchBundle {
public:
    ScratchBundle();

    void WriteInfo(const QByteArray& json);
    void WriteStrings(const QString& language, const QByteArray& json);
    void WriteInfoOverrides(const QString& language, const QByteArray& json);

    // A bundle over the folder as written so far.
    Bundle Make(const QString& language = QStringLiteral("en")) const;
    QString Path() const { return mDir.path(); }

private:
    void Write(const QString& name, const QByteArray& bytes);
    QTemporaryDir mDir;
};
