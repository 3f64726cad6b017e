// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include "language/Lang.h"
#include "platform/FileUrl.h"
#include "platform/JsonText.h"

#include <algorithm>

namespace Output
{

namespace
{

// Turns a rename plan, a result message or the rename history into the bytes the program prints,
// as JSON lines for scripts or as text for people. Nothing is written out here: the functions
// return their bytes and share no state. The JSON side appends straight to a byte array, while the
// readable side builds a QString and converts it to UTF-8 once at the end. In a readable plan the
// names pass through appendPrintable; in JSON they go through appendJsonString, with base64
// members beside those that are not valid text.
void appendOptionalString(QByteArray& out, const std::optional<QString>& text)
{
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

// Control characters of a name are shown as "?", as ls does, so that a name cannot
// move the cursor or change the terminal's colours. (The control characters are
// exactly U+0000–U+001F and U+007F–U+009F.) Appended in place: a preview of many
// files builds one text.
void appendPrintable(QString& out, QStringView name)
{
    // Only the part from here on is rewritten, and the pointer is taken after the append because
    // growing the string may move its buffer.
    const qsizetype at = out.size();
    out += name;
    QChar* c = out.data() + at;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = c[i].unicode();
        // One unit is swapped for one unit (a tab becomes "?"), so the length stays that of the
        // name and readablePlan can pad by it. Surrogates lie far above 0x9F and pass through.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c[i] = QLatin1Char('?');
    }
}

// A text that stands for bytes which are not UTF-8 (NativePath escapes each such
// byte as a lone surrogate, which JSON readers turn into U+FFFD) gets a second member
// beside it: `key`, the exact bytes in base64.
void appendBytesIfNotUtf8(QByteArray& out, const char* key, const QString& text)
{
    if (text.isValidUtf16())
        return;
    out += ", \"";
    out += key;
    out += "\": \"";
    // Base64 has no quotes, backslashes or control characters, so it needs no JSON escaping.
    out += NativePath::encode(text).toBase64();
    out += '"';
}

// The quotes are part of the returned text, because the null for a missing date must stand without
// them.
const char* dateSourceId(DateSource source)
{
    switch (source) {
    case DateSource::exif:
        return "\"exif\"";
    case DateSource::video:
        return "\"video\"";
    case DateSource::file:
        return "\"file\"";
    case DateSource::none:
        break;
    }
    return "null";
}

// Names longer than this do not push the second column further right.
constexpr qsizetype maxColumn = 40;

} // namespace

// An empty plan still gives the closing summary object, so the last line is the same kind of
// object whatever the plan holds.
QByteArray jsonPlan(const RenamePlan& plan)
{
    QByteArray out;
    out.reserve(qsizetype(plan.items.size()) * 160 + 64);
    for (const RenamePlan::Item& item : plan.items) {
        out += "{\"current\": ";
        appendJsonString(out, item.file.url.lastPathComponent());
        out += ", \"new\": ";
        appendJsonString(out, item.newName);
        // Adds nothing for valid text; otherwise it starts with its own comma, so it has to follow
        // a finished member.
        appendBytesIfNotUtf8(out, "newBytes", item.newName);
        out += ", \"problem\": ";
        appendOptionalString(out, Problems::text(item.problem, item.refusedBy));
        out += ", \"code\": ";
        if (item.hasProblem())
            appendJsonString(out, QString(Problems::id(item.problem)));
        else
            out += "null";
        out += ", \"changed\": ";
        out += item.changed() ? "true" : "false";
        out += ", \"path\": ";
        appendJsonString(out, item.file.url.path());
        appendBytesIfNotUtf8(out, "pathBytes", item.file.url.path());
        out += ", \"dateSource\": ";
        out += dateSourceId(item.file.dateSource);
        out += "}\n";
    }
    out += "{\"canApply\": ";
    out += plan.canApply() ? "true" : "false";
    out += ", \"problemCount\": ";
    out += QByteArray::number(plan.problemCount());
    out += "}\n";
    return out;
}

QByteArray jsonMessage(const std::optional<QString>& message)
{
    QByteArray out = "{\"message\": ";
    appendOptionalString(out, message);
    out += "}\n";
    return out;
}

QByteArray readablePlan(const RenamePlan& plan, const PlanHints& hints)
{
    // The widest current name sets the column, up to maxColumn: names of 12 and 55 units give 40,
    // names of 12 and 20 give 20.
    qsizetype column = 0;
    for (const RenamePlan::Item& item : plan.items)
        column = std::max(column, std::min(item.file.url.lastPathComponentView().size(), maxColumn));

    QString out;
    out.reserve(qsizetype(plan.items.size()) * (2 * column + 12) + 256);
    QStringView folder;
    qsizetype changed = 0;
    for (const RenamePlan::Item& item : plan.items) {
        // A heading is printed when the folder differs from that of the item before, so items of
        // one folder need to be adjacent to share it. The isNull test covers the first item, since
        // an empty path compares equal to the null view.
        if (item.file.url.folderPathView() != folder || folder.isNull()) {
            folder = item.file.url.folderPathView();
            appendPrintable(out, folder);
            out += QLatin1String(":\n");
        }
        const QStringView current = item.file.url.lastPathComponentView();
        out += QLatin1String("  ");
        appendPrintable(out, current);
        // Without this test a name of 55 units in a column of 40 would make resize shrink the text
        // and cut off its last 15 units.
        if (current.size() < column)
            out.resize(out.size() + column - current.size(), QLatin1Char(' '));
        out += QLatin1String("  ");
        if (item.changed()) {
            ++changed;
            out += u"→ ";
        } else {
            out += QLatin1String("= ");
        }
        appendPrintable(out, item.newName);
        out += QLatin1Char('\n');
        if (const std::optional<QString> problem = Problems::text(item.problem, item.refusedBy)) {
            out += QLatin1String("  ");
            // Two spaces, the column and two more put the "!" right under the arrow or "=" of the
            // line above.
            out.resize(out.size() + column, QLatin1Char(' '));
            out += QLatin1String("  ! ");
            out += *problem;
            out += QLatin1Char('\n');
        }
    }
    // One summary only: problems win over the count of changes, which reads "2/3" when two of
    // three names differ.
    if (plan.items.empty())
        out += L(QStringLiteral("Không có file nào.")) + QLatin1Char('\n');
    else if (plan.problemCount() > 0)
        out += LN(QStringLiteral("%d tên cần sửa"), plan.problemCount()) + QLatin1Char('\n');
    else
        out += L(QStringLiteral("%d/%d file sẽ đổi tên"), {changed, qsizetype(plan.items.size())}) +
               QLatin1Char('\n');
    // The hints come after whichever summary was chosen, each only when its count is above zero.
    if (hints.fixableDuplicates > 0)
        out += LN(QStringLiteral("%d tên trùng sẽ được đánh số -2, -3… nếu thêm --fix-duplicates"),
                  hints.fixableDuplicates) +
               QLatin1Char('\n');
    if (hints.splitGroups > 0)
        out += LN(QStringLiteral("%d nhóm ảnh và file đi kèm (Live Photo, RAW, file phụ) sẽ bị tách tên; "
                                 "--companions giữ chúng chung tên"),
                  hints.splitGroups) +
               QLatin1Char('\n');
    return out.toUtf8();
}

QByteArray readableHistory(const std::vector<RenameEngine::History::Entry>& entries)
{
    if (entries.empty())
        return L(QStringLiteral("Lịch sử đổi tên trống.")).toUtf8() + '\n';
    QString out;
    for (const RenameEngine::History::Entry& entry : entries) {
        // leftJustified pads but does not cut, so a longer id is still shown whole and pushes the
        // rest of its line right.
        out += entry.id.leftJustified(22);
        out += entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss  "));
        out += LN(QStringLiteral("%d file"), entry.count).leftJustified(12);
        if (!entry.folders.isEmpty())
            out += NativePath::displayed(entry.folders.front());
        // The first folder is already on the line, so a batch over three folders counts two others
        // here.
        if (entry.folders.size() > 1)
            out += u' ' + LN(QStringLiteral("(và %d thư mục khác)"), entry.folders.size() - 1);
        if (entry.undone)
            out += QStringLiteral("  [") + L(QStringLiteral("đã hoàn tác")) + u']';
        else if (entry.partlyUndone())
            out += QStringLiteral("  [") + L(QStringLiteral("đã hoàn tác một phần")) + u']';
        out += u'\n';
    }
    return out.toUtf8();
}

QByteArray jsonHistory(const std::vector<RenameEngine::History::Entry>& entries)
{
    QByteArray out;
    for (const RenameEngine::History::Entry& entry : entries) {
        out += "{\"id\": ";
        appendJsonString(out, entry.id);
        out += ", \"time\": ";
        // UTC keeps the output independent of the machine's time zone, unlike the local time of
        // the readable list.
        appendJsonString(out, entry.time.toUTC().toString(Qt::ISODateWithMs));
        out += ", \"folders\": [";
        for (qsizetype i = 0; i < entry.folders.size(); ++i) {
            if (i > 0)
                out += ", ";
            appendJsonString(out, entry.folders[i]);
        }
        out += "], \"count\": " + QByteArray::number(entry.count);
        // Follows entry.undone alone: a batch that is only partly undone, which the readable list
        // marks, is false here.
        out += entry.undone ? ", \"undone\": true}\n" : ", \"undone\": false}\n";
    }
    return out;
}

} // namespace Output
