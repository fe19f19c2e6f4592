// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/LocalText.h"

#include "base/Bundle.h"

#include <atomic>

namespace {
// Read from worker threads too (a restore checks files on several).
std::atomic<bool> gUseMainBundle {false};
} // namespace

void UseMainBundleForMessages() { gUseMainBundle = true; }

QString LocalText(const char* key, const char* english)
{
    if (gUseMainBundle) {
        const QString name = QString::fromLatin1(key);
        const QString text = Bundle::Main().CopyLocalizedString(name);
        if (text != name)
            return text;
    }
    return QString::fromUtf8(english);
}
