// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RenameEngine.h"

#include "core/Companions.h"
#include "core/DuplicateFix.h"
#include "core/NameBuilder.h"
#include "core/NameValidation.h"
#include "core/Parallel.h"
#include "language/Lang.h"
#include "platform/Collator.h"
#include "platform/FileUrl.h"
#include "platform/Regex.h"
#include "platform/Text.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

// Below these sizes a second thread costs more than it saves.
constexpr qsizetype kNamesPerThread = 1500;
constexpr qsizetype kKeysPerThread = 2000;

// Where each file stands in the count of its numbering: its place in the list, or
// in its folder's share of the list when each folder counts from the start. A group
// counts once: companions take no number of their own.
std::vector<qint64> numberPositions(const std::vector<RenameFile>& files, bool perFolder,
                                    const std::vector<qint32>& leads)
{
    std::vector<qint64> positions(files.size());
    QHash<QStringView, qint64> counts;
    qint64 next = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!leads.empty() && leads[i] >= 0)
            continue;
        positions[i] = perFolder ? counts[files[i].url.folderPathView()]++ : next++;
    }
    return positions;
}

std::vector<QString> buildNames(const std::vector<RenameFile>& files, const RenameRules& rules,
                                const std::vector<qint32>& leads)
{
    std::vector<QString> names(files.size());
    const std::vector<qint64> positions = rules.numbering && (rules.numberPerFolder || !leads.empty())
                                              ? numberPositions(files, rules.numberPerFolder, leads)
                                              : std::vector<qint64>();
    const qsizetype count = qsizetype(files.size());
    Parallel::forEachSlice(
        count, Parallel::threadsFor(count, kNamesPerThread), [&](qsizetype begin, qsizetype end, int) {
            NameBuilder builder(rules);
            for (qsizetype i = begin; i < end; ++i) {
                if (!leads.empty() && leads[size_t(i)] >= 0)
                    continue; // named after its lead, below
                QString name =
                    builder.newName(files[size_t(i)], positions.empty() ? i : positions[size_t(i)]);
                // Bytes of a name that is not UTF-8 may join into a
                // letter once rules cut what lay between them: the
                // plan shows the name the disk will hold.
                names[size_t(i)] = NativePath::settled(name);
            }
        });
    for (size_t i = 0; i < leads.size(); ++i)
        if (leads[i] >= 0)
            names[i] =
                Companions::followingName(files[size_t(leads[i])], names[size_t(leads[i])], files[i], rules);
    return names;
}

} // namespace

namespace RenameEngine
{

// The names and problems of a plan, with what they were made from. The names depend
// on the list and the rules alone, the problems on the disk too: they hold again
// while every listing that answered for the disk is current, and never when a name
// had to be asked of the disk itself.
struct KeptPlan {
    RenameRules rules;
    std::vector<QString> names; // sharing their texts with the plan's items
    std::vector<Problem> problems;
    std::vector<FileSystemFamily> refusedBy;
    std::vector<qint32> leads; // empty unless companions follow their leads
    DiskBasis basis;           // with the keys of the list, which hold the list itself

    bool holdsFor(const std::vector<RenameFile>& list, const RenameRules& now, FolderListings& folders) const
    {
        if (basis.askedDisk || !basis.list || !identical(rules, now) ||
            !NameValidation::isListOf(*basis.list, list))
            return false;
        for (const auto& [folder, listing] : basis.listings)
            if (!folders.isCurrent(folder, listing.get()))
                return false;
        return true;
    }
};

RenamePlan plan(const std::vector<RenameFile>& files, const RenameRules& rules, PlanCache* cache)
{
    RenamePlan result;
    if (files.empty())
        return result;

    std::vector<QString> names;
    std::vector<Problem> problems;
    std::vector<FileSystemFamily> refusedBy;
    std::vector<qint32> leads;
    if (cache && cache->lastPlan && cache->lastPlan->holdsFor(files, rules, cache->folders)) {
        names = cache->lastPlan->names;
        problems = cache->lastPlan->problems;
        refusedBy = cache->lastPlan->refusedBy;
        leads = cache->lastPlan->leads;
    } else {
        if (rules.companions)
            leads = Companions::leads(files);
        names = buildNames(files, rules, leads);
        if (rules.fixDuplicates)
            DuplicateFix::apply(files, names, leads);
        DiskBasis basis;
        problems = NameValidation::check(files, names, cache, cache ? &basis : nullptr, &refusedBy);
        Companions::holdBack(files, names, leads, problems);
        if (cache)
            cache->lastPlan = std::make_shared<const KeptPlan>(
                KeptPlan{rules, names, problems, refusedBy, leads, std::move(basis)});
    }

    // Rules that cannot be carried out block every file, whatever else they would do.
    if (checkRules(rules))
        std::fill(problems.begin(), problems.end(), Problem::invalidRules);

    result.items.resize(files.size());
    const qsizetype count = qsizetype(files.size());
    Parallel::forEachSlice(count, Parallel::threadsFor(count, 4 * kNamesPerThread),
                           [&](qsizetype begin, qsizetype end, int) {
                               for (qsizetype k = begin; k < end; ++k) {
                                   const size_t i = size_t(k);
                                   RenamePlan::Item& item = result.items[i];
                                   item.file = files[i];
                                   item.newName = std::move(names[i]);
                                   item.problem = problems[i];
                                   item.refusedBy = refusedBy[i];
                                   if (!leads.empty())
                                       item.follows = leads[i];
                               }
                           });
    return result;
}

std::optional<RulesProblem> checkRules(const RenameRules& rules)
{
    if (!rules.useRegex || rules.find.isEmpty())
        return std::nullopt;
    const QString pattern = Text::nfc(rules.find);
    const std::optional<Regex::Error> error = Regex::check(pattern);
    if (!error)
        return std::nullopt;
    // ICU tells where it stood when it saw the fault, just past the character that
    // showed it: that character is the one named, counted from 1 in what was typed.
    const qsizetype typed = std::min(error->offset, rules.find.size());
    const qsizetype at = std::max<qsizetype>(1, QStringView(rules.find).first(typed).toUcs4().size());
    return RulesProblem{RulesProblem::Code::invalidPattern, error->kind, at};
}

QString text(const RulesProblem& problem)
{
    QString reason;
    switch (problem.reason) {
    case Regex::ErrorKind::syntax:
        reason = L(QStringLiteral("cú pháp không hợp lệ"));
        break;
    case Regex::ErrorKind::parenthesis:
        reason = L(QStringLiteral("dấu ngoặc ( ) không khớp nhau"));
        break;
    case Regex::ErrorKind::set:
        reason = L(QStringLiteral("thiếu dấu ] đóng tập ký tự"));
        break;
    case Regex::ErrorKind::escape:
        reason = L(QStringLiteral("ký tự thoát không hợp lệ"));
        break;
    case Regex::ErrorKind::repetition:
        reason = L(QStringLiteral("số lần lặp không hợp lệ"));
        break;
    case Regex::ErrorKind::range:
        reason = L(QStringLiteral("khoảng ký tự không hợp lệ"));
        break;
    case Regex::ErrorKind::lookBehind:
        reason = L(QStringLiteral("phần nhìn lại phía trước phải có độ dài giới hạn"));
        break;
    }
    return L(QStringLiteral("Biểu thức chính quy sai ở ký tự %d: %@"), {problem.position, reason});
}

std::vector<RenameFile> sorted(const std::vector<RenameFile>& files, SortOrder order)
{
    if (order == SortOrder::added || files.size() < 2)
        return files;

    const QString locale = order == SortOrder::name ? NameCollator::userLocaleName() : QString();
    const qsizetype count = qsizetype(files.size());
    std::vector<quint32> indices(files.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = quint32(i);
    // Ties fall back to the position in the list, which makes any sort stable.
    auto finish = [&](auto less) {
        Parallel::sortInParts(indices.begin(), indices.end(), less,
                              Parallel::threadsFor(count, 4 * kKeysPerThread) > 1 ? 2 : 1);
        std::vector<RenameFile> out;
        out.reserve(files.size());
        for (quint32 i : indices)
            out.push_back(files[i]);
        return out;
    };

    if (order == SortOrder::name) {
        // One sort key per name, compared as bytes, is several times cheaper than
        // asking the collator at every comparison.
        const int parts = Parallel::threadsFor(count, kKeysPerThread);
        std::vector<QByteArray> arenas(static_cast<size_t>(parts));
        std::vector<qsizetype> offsets(files.size());
        std::vector<int> arenaOf(files.size());
        Parallel::forEachSlice(count, parts, [&](qsizetype begin, qsizetype end, int part) {
            NameCollator collator(locale);
            QByteArray& arena = arenas[size_t(part)];
            arena.reserve((end - begin) * 24);
            for (qsizetype i = begin; i < end; ++i) {
                offsets[size_t(i)] = arena.size();
                arenaOf[size_t(i)] = part;
                collator.appendSortKey(files[size_t(i)].url.lastPathComponentView(), arena);
            }
        });
        std::vector<const char*> keys(files.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = arenas[size_t(arenaOf[i])].constData() + offsets[i];
        return finish([&](quint32 a, quint32 b) {
            const int c = std::strcmp(keys[a], keys[b]);
            return c != 0 ? c < 0 : a < b;
        });
    }

    struct DateKey {
        qint64 when;
        QString name; // without extension, composed
    };
    std::vector<DateKey> keys(files.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const RenameFile& file = files[i];
        keys[i].when =
            file.date.isValid() ? file.date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        keys[i].name = Text::nfc(file.name());
    }
    return finish([&](quint32 a, quint32 b) {
        if (keys[a].when != keys[b].when)
            return keys[a].when < keys[b].when;
        const int c = Text::codePointCompare(keys[a].name, keys[b].name);
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace RenameEngine

QString withoutVietnameseAccents(const QString& text)
{
    // The stroked d is a letter of its own, not d with a mark: folding leaves it be.
    QString out = text;
    if (out.contains(u'\u0111') || out.contains(u'\u0110')) {
        out.replace(u'\u0111', u'd');
        out.replace(u'\u0110', u'D');
    }
    return Text::withoutDiacritics(out);
}
