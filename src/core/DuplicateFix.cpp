// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DuplicateFix.h"

#include "core/Companions.h"
#include "core/NameValidation.h"
#include "platform/Text.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>

namespace DuplicateFix
{

namespace
{

// Keys compare as the duplicate check compares names: the folder as it stands, the
// name with letter case ignored and under canonical equivalence.
QString keyOf(const RenameFile& file, const QString& name)
{
    return file.url.folderPathView() % u'/' % Text::nfc(Text::lowercased(name));
}

} // namespace

QString numbered(const QString& newName, qsizetype stemLength, qint64 number)
{
    return newName.left(stemLength) % u'-' % QString::number(number) % QStringView(newName).mid(stemLength);
}

void apply(const std::vector<RenameFile>& files, std::vector<QString>& newNames,
           const std::vector<qint32>& leads)
{
    const size_t count = files.size();
    std::vector<QString> keys(count);
    QHash<QString, qint32> planned; // key → how many files of the list get it
    planned.reserve(qsizetype(count));
    bool collision = false;
    for (size_t i = 0; i < count; ++i) {
        keys[i] = keyOf(files[i], newNames[i]);
        collision = ++planned[keys[i]] > 1 || collision;
    }
    if (!collision)
        return;

    // The files of each unit: a lone file, or a lead with its companions.
    std::vector<std::vector<qint32>> followers(leads.empty() ? 0 : count);
    for (size_t i = 0; i < leads.size(); ++i)
        if (leads[i] >= 0)
            followers[size_t(leads[i])].push_back(qint32(i));
    auto forEachMember = [&](size_t unit, auto&& visit) {
        visit(unit);
        if (!followers.empty())
            for (qint32 m : followers[unit])
                visit(size_t(m));
    };
    auto isUnit = [&](size_t i) { return leads.empty() || leads[i] < 0; };

    // Names that stay as they are hold them first, wherever they stand in the list.
    QSet<QString> claimed;
    std::vector<bool> settled(count, false);
    for (size_t u = 0; u < count; ++u) {
        if (!isUnit(u))
            continue;
        bool unchanged = true;
        forEachMember(u, [&](size_t i) {
            unchanged =
                unchanged && Text::canonicallyEqual(newNames[i], files[i].url.lastPathComponentView());
        });
        if (!unchanged)
            continue;
        settled[u] = true;
        forEachMember(u, [&](size_t i) { claimed.insert(keys[i]); });
    }

    // The next number to try for a name, so that a burst of a thousand takes its
    // numbers in one pass rather than trying them all again for every file.
    QHash<QString, qint64> nextNumber;
    for (size_t u = 0; u < count; ++u) {
        if (!isUnit(u) || settled[u])
            continue;
        bool free = true;
        forEachMember(u, [&](size_t i) { free = free && !claimed.contains(keys[i]); });
        if (!free) {
            qint64& number = nextNumber[keys[u]];
            number = std::max<qint64>(number, 2);
            for (;; ++number) {
                bool fits = true;
                forEachMember(u, [&](size_t i) {
                    if (!fits)
                        return;
                    const QString candidate =
                        numbered(newNames[i], Companions::stemLength(newNames[i], files[i].ext()), number);
                    const QString key = keyOf(files[i], candidate);
                    fits = !planned.contains(key) && !claimed.contains(key);
                });
                if (fits)
                    break;
            }
            forEachMember(u, [&](size_t i) {
                newNames[i] =
                    numbered(newNames[i], Companions::stemLength(newNames[i], files[i].ext()), number);
                keys[i] = keyOf(files[i], newNames[i]);
            });
            ++number;
        }
        forEachMember(u, [&](size_t i) { claimed.insert(keys[i]); });
    }
}

qsizetype fixableCount(const RenamePlan& plan)
{
    qsizetype count = 0;
    for (const RenamePlan::Item& item : plan.items)
        count += item.problem == Problem::duplicate ? 1 : 0;
    return count;
}

} // namespace DuplicateFix
