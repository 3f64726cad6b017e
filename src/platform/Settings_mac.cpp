// SPDX-License-Identifier: GPL-3.0-or-later
// The system-wide preferences of macOS, through CFPreferences.
#include "platform/Settings.h"

#include <CoreFoundation/CoreFoundation.h>

namespace Settings
{

std::optional<QStringList> globalTextList(const QString& key)
{
    const CFStringRef cfKey = key.toCFString();
    CFPropertyListRef value = CFPreferencesCopyValue(cfKey, kCFPreferencesAnyApplication,
                                                     kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    CFRelease(cfKey);
    if (!value)
        return std::nullopt;
    std::optional<QStringList> result;
    if (CFGetTypeID(value) == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        QStringList list;
        bool allText = true;
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            const auto item = CFArrayGetValueAtIndex(array, i);
            if (CFGetTypeID(item) != CFStringGetTypeID()) {
                allText = false;
                break;
            }
            list.append(QString::fromCFString(static_cast<CFStringRef>(item)));
        }
        if (allText)
            result = list;
    }
    CFRelease(value);
    return result;
}

} // namespace Settings
