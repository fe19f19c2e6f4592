// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

class Bundle;

// Generic reader of the information dictionary: arrays, dictionaries,
// strings, numbers, four-character codes and booleans. Derived classes name
// the top-level array and dictionary they read.
//
// Every string reader passes the string it found through a second, localised
// lookup: when that string is itself a key of the dictionary (as seen through
// the user's language), that key's value is returned instead.
//
// Missing entries never fail: a missing key, a value of the wrong type or an
// index past the end of an array reads as an empty string, an empty array or
// dictionary, or 0 for numbers and counts.
class PropertyList {
public:
    // bundle null means the main bundle; a given bundle must outlive the reader.
    explicit PropertyList(const Bundle* bundle = nullptr);
    virtual ~PropertyList();

    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

    virtual QString GetBundleInfoString();

    // Index-based readers over the top-level array named by GetArrayKey.
    virtual QString GetArrayKey() const = 0;
    virtual QJsonArray GetArray();
    virtual QJsonArray GetArray(const QString& key);
    virtual uint16_t GetArrayCount();
    virtual uint16_t GetArrayCount(const QString& key);
    virtual QJsonObject GetDictionary(int index);
    virtual QString GetString(int index, const QString& key);
    virtual QJsonValue GetCFNumber(int index, const QString& key);
    virtual uint16_t GetUInt16(int index, const QString& key);

    // Key-based readers over the dictionary that GetDictionary() returns.
    virtual QString GetDictionaryKey() const = 0;
    virtual QJsonObject GetDictionary();
    virtual QString GetString(const QString& key);
    virtual uint16_t GetUInt16(const QString& key);
    virtual QString GetStringFromArray(int index);
    virtual QString GetStringFromArray(const QString& key, int index);

protected:
    const Bundle& GetBundle() const { return *mBundle; }
    QString Localize(const QString& found) const;

private:
    const Bundle* mBundle;
    std::optional<QJsonArray> mCachedArray;
    std::optional<QJsonObject> mCachedDictionary;
};
