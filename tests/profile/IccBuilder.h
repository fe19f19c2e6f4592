// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ColorProfile.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

// Small ICC profiles built in memory, well-formed unless a test breaks them
// on purpose. Little CMS opens what Build() returns.
class IccBuilder {
public:
    IccBuilder();

    IccBuilder& Version(uint32_t version);
    IccBuilder& DeviceClass(const char (&signature)[5]);
    IccBuilder& ColorSpace(const char (&signature)[5]);
    IccBuilder& Created(ProfileDateTime date);
    // Elements are laid out in this order, each on a four-byte boundary.
    IccBuilder& Tag(const char (&signature)[5], const QByteArray& element);

    // The header's size field states the length of the result.
    QByteArray Build() const;

private:
    uint32_t mVersion = 0x02100000;
    uint32_t mDeviceClass;
    uint32_t mColorSpace;
    ProfileDateTime mCreated {2023, 3, 14, 9, 30, 0};
    std::vector<std::pair<uint32_t, QByteArray>> mTags;
};

// Tag elements, from the type signature on.
QByteArray DescElement(const QByteArray& ascii); // 'desc' with its terminating null counted
QByteArray TextElement(const QByteArray& text); // 'text' ending with a null
struct MlucString {
    const char* language;
    const char* country;
    QString text;
};
QByteArray MlucElement(const std::vector<MlucString>& records);

// In-place damage to a built profile.
void PutBigEndian32(QByteArray& bytes, int offset, uint32_t value);
// The byte offset of tag entry index in the tag table.
constexpr int TagEntryOffset(int index) { return 128 + 4 + 12 * index; }

// Writes bytes into dir under name and returns the file's path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
