// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PropertyList.h"

#include "base/Bundle.h"

#include <algorithm>
#include <limits>

namespace {

// A number past the 16 bits is held at the nearest end rather than wrapped:
// a configured 70000 must not become 4464.
uint16_t ToUInt16(const QJsonValue& value)
{
    // A non-number or a fraction such as 2.5 takes the default 0. The clamp works on 64 bits
    // before the cast, so -5 becomes 0 and 70000 becomes 65535.
    return static_cast<uint16_t>(std::clamp<qint64>(value.toInteger(0), 0, std::numeric_limits<uint16_t>::max()));
}

} // namespace

PropertyList::PropertyList(const Bundle* bundle) : mBundle(bundle ? bundle : &Bundle::Main()) {}

PropertyList::~PropertyList() = default;

QString PropertyList::Localize(const QString& found) const
{
    if (found.isEmpty())
        return found;
    // One lookup only: the value found is not looked up in turn, so entries that name each other
    // cannot loop. A value that is not a string leaves the found text as it was.
    const std::optional<QJsonValue> value = mBundle->GetValueForInfoDictionaryKey(found);
    return value && value->isString() ? value->toString() : found;
}

QString PropertyList::GetBundleInfoString() { return GetString(QStringLiteral("CFBundleGetInfoString")); }

QJsonArray PropertyList::GetArray()
{
    // Filled at the first call, since GetArrayKey is virtual and cannot reach a derived class from
    // the base constructor. An empty array counts as cached too, so a missing key is not looked up
    // again.
    if (!mCachedArray)
        mCachedArray = GetArray(GetArrayKey());
    return *mCachedArray;
}

// Goes past the cache, which holds only the array named by GetArrayKey.
QJsonArray PropertyList::GetArray(const QString& key) { return mBundle->InfoDictionary().value(key).toArray(); }

uint16_t PropertyList::GetArrayCount() { return static_cast<uint16_t>(GetArray().size()); }

uint16_t PropertyList::GetArrayCount(const QString& key) { return static_cast<uint16_t>(GetArray(key).size()); }

QJsonObject PropertyList::GetDictionary(int index) { return GetArray().at(index).toObject(); }

QString PropertyList::GetString(int index, const QString& key)
{
    return Localize(GetDictionary(index).value(key).toString());
}

// The raw value, not localised; it is Undefined when the index or key is missing, which ToUInt16
// turns into 0.
QJsonValue PropertyList::GetCFNumber(int index, const QString& key) { return GetDictionary(index).value(key); }

uint16_t PropertyList::GetUInt16(int index, const QString& key) { return ToUInt16(GetCFNumber(index, key)); }

QJsonObject PropertyList::GetDictionary()
{
    if (!mCachedDictionary)
        mCachedDictionary = mBundle->InfoDictionary().value(GetDictionaryKey()).toObject();
    return *mCachedDictionary;
}

// Calls the virtual GetDictionary(), so a derived class that overrides it redirects this reader
// and GetUInt16(key) as well.
QString PropertyList::GetString(const QString& key) { return Localize(GetDictionary().value(key).toString()); }

uint16_t PropertyList::GetUInt16(const QString& key) { return ToUInt16(GetDictionary().value(key)); }

QString PropertyList::GetStringFromArray(int index) { return Localize(GetArray().at(index).toString()); }

QString PropertyList::GetStringFromArray(const QString& key, int index)
{
    // QJsonArray::at answers Undefined past either end, which reads as "".
    return Localize(GetArray(key).at(index).toString());
}
