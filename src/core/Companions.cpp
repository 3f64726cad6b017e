// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Companions.h"

#include "platform/Text.h"

#include <QVarLengthArray>
#include <algorithm>

#include <array>

namespace Companions
{

namespace
{

// An extension of up to eight ASCII letters or digits, lower-cased, packed into one
// number: the kinds are found without making a text.
constexpr quint64 packed(std::string_view ext)
{
    // Each character takes eight bits, the last one lowest: "jpg" becomes 0x6A7067. Eight
    // characters fill the number exactly; a ninth would push the first one out.
    quint64 code = 0;
    for (char c : ext)
        code = (code << 8) | quint8(c);
    return code;
}

struct KnownExtension {
    quint64 code;
    Kind kind;
};

// Built at compile time. Entries must be lower case and at most eight characters, because kindOf()
// lower-cases what it looks up and turns longer extensions away before the search.
constexpr auto kKnown = [] {
    constexpr std::pair<std::string_view, Kind> names[] = {
        // Pictures a phone or camera shows as the photo itself.
        {"jpg", Kind::image},
        {"jpeg", Kind::image},
        {"jpe", Kind::image},
        {"heic", Kind::image},
        {"heif", Kind::image},
        {"hif", Kind::image},
        {"avif", Kind::image},
        {"png", Kind::image},
        {"webp", Kind::image},
        {"gif", Kind::image},
        {"tif", Kind::image},
        {"tiff", Kind::image},
        {"bmp", Kind::image},
        {"jxl", Kind::image},
        // Camera raw files.
        {"dng", Kind::raw},
        {"cr2", Kind::raw},
        {"cr3", Kind::raw},
        {"crw", Kind::raw},
        {"nef", Kind::raw},
        {"nrw", Kind::raw},
        {"arw", Kind::raw},
        {"srf", Kind::raw},
        {"sr2", Kind::raw},
        {"raf", Kind::raw},
        {"orf", Kind::raw},
        {"rw2", Kind::raw},
        {"rwl", Kind::raw},
        {"pef", Kind::raw},
        {"srw", Kind::raw},
        {"x3f", Kind::raw},
        {"3fr", Kind::raw},
        {"iiq", Kind::raw},
        {"erf", Kind::raw},
        {"mrw", Kind::raw},
        {"mos", Kind::raw},
        {"kdc", Kind::raw},
        {"dcr", Kind::raw},
        // Videos, among them the moving half of a Live Photo.
        {"mov", Kind::video},
        {"mp4", Kind::video},
        {"m4v", Kind::video},
        {"3gp", Kind::video},
        {"avi", Kind::video},
        {"mts", Kind::video},
        {"m2ts", Kind::video},
        {"mkv", Kind::video},
        // What editors, phones and cameras write beside a picture.
        {"xmp", Kind::sidecar},
        {"aae", Kind::sidecar},
        {"thm", Kind::sidecar},
        {"dop", Kind::sidecar},
        {"pp3", Kind::sidecar},
        {"lrv", Kind::sidecar},
    };
    std::array<KnownExtension, std::size(names)> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = {packed(names[i].first), names[i].second};
    return table;
}();

// Hash tables and sorting take the low bits: mix the high bits down (splitmix64).
quint64 mixed(quint64 h)
{
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// FNV-1a over UTF-16 units. Passing an earlier result as `h` continues that hash, which is how
// leads() joins a folder and a stem without building a text. No separator goes between them, so
// different pairs can share a hash and equality has to be checked afterwards.
quint64 unitsHash(QStringView units, bool lowerAscii, quint64 h = 0xCBF29CE484222325ull)
{
    for (QChar c : units)
        h = (h ^ (lowerAscii ? Text::asciiLower(c.unicode()) : c.unicode())) * 0x100000001B3ull;
    return h;
}

bool sameStem(QStringView a, QStringView b)
{
    // The cheap test comes first and makes no text: same length, and equal unit by unit apart from
    // ASCII case.
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
            return Text::asciiLower(x.unicode()) == Text::asciiLower(y.unicode());
        }))
        return true;
    // Two plain ASCII stems that failed the test above cannot become equal by folding, so the
    // costly step is left to the rest. There, "é" stored as one unit equals "e" followed by a
    // combining accent, although the lengths differ.
    if (Text::isAscii(a) && Text::isAscii(b))
        return false;
    return Text::nfc(Text::lowercased(a.toString())) == Text::nfc(Text::lowercased(b.toString()));
}

// One file that may belong to a group.
struct Member {
    // Covers both folder and stem, so files of different folders normally land in different runs
    // after sorting.
    quint64 hash;
    qint32 position;
    Kind kind;
};

QStringView stemOf(const RenameFile& file)
{
    return FileUrl::stemView(file.url.lastPathComponentView());
}

// Settles one group, given in list order: the lead, and who follows it.
void settle(const std::vector<RenameFile>& files, const std::vector<Member>& group,
            std::vector<qint32>& leads)
{
    // A file without a partner keeps the -1 that leads() filled in.
    if (group.size() < 2)
        return;
    const Member* lead = &group.front();
    // Relies on the order of the Kind enumerators: a smaller value is a stronger claim to lead.
    // The strict comparison keeps the earliest in the list among equals, so of a.jpg and a.heic
    // the first one listed leads.
    for (const Member& m : group)
        if (m.kind < lead->kind)
            lead = &m;
    // Views into the list's own paths: no text is made per file.
    auto extensionOf = [&](const Member& m) {
        return FileUrl::extensionView(files[size_t(m.position)].url.lastPathComponentView());
    };
    // The extensions already spoken for in this group, the lead's first. Followers all get the
    // same stem, so two with one extension would get the same name: with a.jpg leading, a.mov
    // follows, and A.MOV after it stands alone.
    QVarLengthArray<QStringView, 8> extensions;
    extensions.push_back(extensionOf(*lead));
    for (const Member& m : group) {
        if (&m == lead || m.kind == lead->kind)
            continue;
        const QStringView ext = extensionOf(m);
        if (std::any_of(extensions.begin(), extensions.end(),
                        [&](QStringView e) { return e.compare(ext, Qt::CaseInsensitive) == 0; }))
            continue;
        extensions.push_back(ext);
        // The lead's own entry is never written, so it stays -1 and no chain arises: a file that
        // is followed follows nobody itself. holdBack() and splitGroups() look only one step up
        // and depend on this.
        leads[size_t(m.position)] = lead->position;
    }
}

} // namespace

Kind kindOf(QStringView extension)
{
    if (extension.isEmpty() || extension.size() > 8)
        return Kind::other;
    quint64 code = 0;
    for (QChar c : extension) {
        const char16_t u = Text::asciiLower(c.unicode());
        // Checked before the cast to eight bits, which would drop the high byte: U+016A would turn
        // into 0x6A, the letter "j", and "Ūpg" would pass for "jpg".
        if (u >= 0x80)
            return Kind::other;
        code = (code << 8) | quint8(u);
    }
    for (const KnownExtension& known : kKnown)
        if (known.code == code)
            return known.kind;
    return Kind::other;
}

// Hashes each candidate's folder and stem, sorts so that possible partners lie side by side, then
// confirms each run by real comparison before settle() picks its lead. Hashes only narrow the
// search; a collision costs time but never joins strangers.
std::vector<qint32> leads(const std::vector<RenameFile>& files)
{
    std::vector<qint32> result(files.size(), -1);
    std::vector<Member> members;
    members.reserve(files.size());
    QStringView folder;
    quint64 folderHash = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const QStringView name = files[i].url.lastPathComponentView();
        const Kind kind = kindOf(FileUrl::extensionView(name));
        // Must be dropped here: Kind::other has the lowest value, so in settle() such a file would
        // beat an image to the lead.
        if (kind == Kind::other)
            continue;
        // A list holds long runs of files of one folder.
        if (folder.isNull() || files[i].url.folderPathView() != folder) {
            // The folder is hashed with its letter case kept, matching the exact comparison of
            // folders further down.
            folder = files[i].url.folderPathView();
            folderHash = unitsHash(folder, false);
        }
        const QStringView stem = FileUrl::stemView(name);
        // Names that are not plain ASCII hash by their folded form (lower case, composed),
        // the form sameStem compares: equal stems may differ in every unit as stored, and a
        // folder of Vietnamese names must not fall into one run that is compared pair by pair.
        const quint64 stemHash = Text::isAscii(stem) ? unitsHash(stem, true, folderHash)
                                                     : unitsHash(Text::nfc(Text::lowercased(stem.toString())),
                                                                 false, folderHash ^ 0x9E3779B97F4A7C15ull);
        members.push_back({mixed(stemHash), qint32(i), kind});
    }
    // The position breaks ties so that each run stays in list order, which settle() needs to
    // choose the earliest lead and the earliest of two equal extensions.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
    });

    std::vector<Member> group;
    std::vector<bool> taken;
    for (size_t begin = 0; begin < members.size();) {
        size_t end = begin + 1;
        while (end < members.size() && members[end].hash == members[begin].hash)
            ++end;
        if (end - begin > 1) {
            // One hash may hold several groups: split the run by folder and stem.
            taken.assign(end - begin, false);
            // Each pass takes the first file not yet placed and gathers all that match it.
            // Normally one pass places the whole run; only colliding hashes need more.
            for (size_t first = begin; first < end; ++first) {
                if (taken[first - begin])
                    continue;
                const RenameFile& a = files[size_t(members[first].position)];
                group.clear();
                for (size_t other = first; other < end; ++other) {
                    if (taken[other - begin])
                        continue;
                    const RenameFile& b = files[size_t(members[other].position)];
                    if (other == first || (a.url.folderPathView() == b.url.folderPathView() &&
                                           sameStem(stemOf(a), stemOf(b)))) {
                        taken[other - begin] = true;
                        group.push_back(members[other]);
                    }
                }
                settle(files, group, result);
            }
        }
        begin = end;
    }
    return result;
}

QString followingName(const RenameFile& lead, const QString& leadNewName, const RenameFile& file,
                      const RenameRules& rules)
{
    // The lead's current extension tells where its new stem ends: "Trip.2024.jpg" with a lead of
    // extension "jpg" gives "Trip.2024", and a video beside it becomes "Trip.2024.mov".
    QString name = leadNewName.left(stemLength(leadNewName, lead.ext()));
    const QString ext = file.ext();
    if (!ext.isEmpty())
        name += u'.' + (rules.lowercaseExtension ? Text::lowercased(ext) : ext);
    return name;
}

void holdBack(const std::vector<RenameFile>& files, const std::vector<QString>& newNames,
              const std::vector<qint32>& leads, std::vector<Problem>& problems)
{
    // A companion that already has a problem keeps its own, and one whose new name equals its
    // present one is not marked, since it has no move to wait for.
    for (size_t i = 0; i < leads.size(); ++i) {
        const qint32 lead = leads[i];
        if (lead >= 0 && problems[size_t(lead)] != Problem::none && problems[i] == Problem::none &&
            !Text::canonicallyEqual(newNames[i], files[i].url.lastPathComponentView()))
            problems[i] = Problem::heldBack;
    }
}

qsizetype stemLength(QStringView newName, QStringView extension)
{
    // The size test keeps the index of the dot from going below zero. For "a.JPG" and "jpg" the
    // dot is expected at 5 - 3 - 1 = 1, is found there, and the stem length is 1.
    if (!extension.isEmpty() && newName.size() > extension.size() &&
        newName[newName.size() - extension.size() - 1] == u'.' &&
        newName.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0)
        return newName.size() - extension.size() - 1;
    return FileUrl::stemView(newName).size();
}

qsizetype splitGroups(const std::vector<RenameFile>& files, const std::vector<qint32>& leads,
                      const std::vector<QString>& newNames)
{
    // Indexed by the lead's position, so a group counts once however many of its companions drift
    // away.
    std::vector<bool> split(files.size(), false);
    qsizetype count = 0;
    for (size_t i = 0; i < leads.size(); ++i) {
        const qint32 lead = leads[i];
        if (lead < 0 || split[size_t(lead)])
            continue;
        const QStringView mine(newNames[i].constData(), stemLength(newNames[i], files[i].ext()));
        const QString& theirs = newNames[size_t(lead)];
        const QStringView leadStem(theirs.constData(), stemLength(theirs, files[size_t(lead)].ext()));
        // Uses the same comparison that formed the groups, so a difference in letter case alone is
        // no split: "A1.jpg" with "a1.mov" still pairs, while "001.jpg" with "002.mov" counts.
        if (!sameStem(mine, leadStem)) {
            split[size_t(lead)] = true;
            ++count;
        }
    }
    return count;
}

} // namespace Companions
