// SPDX-License-Identifier: GPL-3.0-or-later
// Every text that the source looks up must have an English entry that takes the
// same arguments; otherwise a new text ships untranslated or a translated format
// reads the wrong argument.
#include "language/Lang.h"
#include "language/StringsFile.h"
#include "platform/Bundle.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{

struct Use {
    QString key;
    QString where; // file:line, for the failure message
};

// A small scanner of C++ source: skips comments and unrelated literals, and after
// L( / LN( followed by QStringLiteral( or TR_KEY( reads the adjacent string literals
// as one key.
class KeyScanner
{
public:
    KeyScanner(const QString& text, const QString& file) : m_text(text), m_file(file) {}

    std::vector<Use> scan()
    {
        std::vector<Use> uses;
        while (m_pos < m_text.size()) {
            if (skipCommentOrLiteral())
                continue;
            const QChar c = m_text[m_pos];
            if (!isIdentStart(c)) {
                ++m_pos;
                continue;
            }
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isIdentPart(m_text[m_pos]))
                ++m_pos;
            const QStringView ident = QStringView(m_text).sliced(start, m_pos - start);
            const bool precededByMember =
                start > 0 && (m_text[start - 1] == u'.' || m_text[start - 1] == u'>');
            if (precededByMember)
                continue;
            if (ident == u"TR_KEY") {
                if (auto key = readCall(false))
                    uses.push_back({*key, location(start)});
            } else if (ident == u"L" || ident == u"LN") {
                if (auto key = readCall(true))
                    uses.push_back({*key, location(start)});
            }
        }
        return uses;
    }

private:
    static bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            if (m_text[m_pos].isSpace())
                ++m_pos;
            else if (!skipComment())
                return;
        }
    }

    bool skipComment()
    {
        if (m_text.mid(m_pos, 2) == u"//") {
            const qsizetype end = m_text.indexOf(u'\n', m_pos);
            m_pos = end < 0 ? m_text.size() : end;
            return true;
        }
        if (m_text.mid(m_pos, 2) == u"/*") {
            const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
            m_pos = end < 0 ? m_text.size() : end + 2;
            return true;
        }
        return false;
    }

    bool skipCommentOrLiteral()
    {
        if (skipComment())
            return true;
        const QChar c = m_text[m_pos];
        if (c == u'"') {
            (void)readLiteral();
            return true;
        }
        if (c == u'\'') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != u'\'') {
                if (m_text[m_pos] == u'\\')
                    ++m_pos;
                ++m_pos;
            }
            ++m_pos;
            return true;
        }
        return false;
    }

    bool expect(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool expectWord(const QString& word)
    {
        skipSpace();
        if (m_text.mid(m_pos, word.size()) == word) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    // `(` [QStringLiteral `(`] "a" "b" ...
    std::optional<QString> readCall(bool wrapped)
    {
        if (!expect(u'('))
            return std::nullopt;
        if (wrapped && !(expectWord(QStringLiteral("QStringLiteral")) && expect(u'(')))
            return std::nullopt;
        QString key;
        bool any = false;
        while (true) {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != u'"')
                break;
            key += readLiteral();
            any = true;
        }
        return any ? std::optional(key) : std::nullopt;
    }

    QString readLiteral()
    {
        ++m_pos;
        QString out;
        while (m_pos < m_text.size() && m_text[m_pos] != u'"') {
            if (m_text[m_pos] == u'\\' && m_pos + 1 < m_text.size()) {
                const QChar e = m_text[m_pos + 1];
                out += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
                m_pos += 2;
            } else {
                out += m_text[m_pos++];
            }
        }
        ++m_pos;
        return out;
    }

    QString location(qsizetype at) const
    {
        return m_file + u':' + QString::number(QStringView(m_text).first(at).count(u'\n') + 1);
    }

    const QString& m_text;
    QString m_file;
    qsizetype m_pos = 0;
};

std::vector<Use> collectUses()
{
    std::vector<Use> uses;
    QDirIterator it(QStringLiteral(NOMIRA_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const QString name = path.mid(QStringLiteral(NOMIRA_SOURCE_DIR).size() + 1);
        for (Use& use : KeyScanner(text, name).scan())
            uses.push_back(std::move(use));
    }
    return uses;
}

// The conversions of a format in order: "d" for integers, "@" for texts.
QString directives(const QString& format)
{
    static const QRegularExpression directive(QStringLiteral("%(%|0*[0-9]*(?:ll|l|q)?([di@]))"));
    QString kinds;
    for (const auto& match : directive.globalMatch(format)) {
        if (match.captured(1) != u"%")
            kinds += match.captured(2) == u"@" ? u'@' : u'd';
    }
    return kinds;
}

QHash<QString, QString> sourceTable()
{
    QFile file(QStringLiteral(NOMIRA_TABLE_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseStringsFile(file.readAll()).value_or(QHash<QString, QString>());
}

TEST(EnglishTable, ReadsWholeAndIsTheOneInTheBundle)
{
    const auto table = sourceTable();
    ASSERT_FALSE(table.isEmpty()) << "the English table does not parse";
    Bundle::setResourcesPathOverride(QString());
    const auto bundled = Lang::loadTable(QStringLiteral("en"));
    EXPECT_EQ(bundled.size(), table.size()) << "the bundle's copy is stale: re-run the configure step";
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        EXPECT_EQ(bundled.value(it.key()).toStdString(), it.value().toStdString())
            << "the bundle's copy is stale: re-run the configure step";
    }
}

TEST(EnglishTable, HasEveryKeyOfTheSourceWithItsDirectives)
{
    const auto table = sourceTable();
    const std::vector<Use> uses = collectUses();
    ASSERT_GT(uses.size(), 20u) << "the scanner found next to no keys";
    std::set<QString> reported;
    for (const Use& use : uses) {
        if (!reported.insert(use.key).second)
            continue;
        const auto it = table.constFind(use.key);
        if (it == table.cend()) {
            ADD_FAILURE() << "no English for \"" << use.key.toStdString() << "\" (" << use.where.toStdString()
                          << ")";
            continue;
        }
        EXPECT_EQ(directives(*it), directives(use.key))
            << "\"" << use.key.toStdString() << "\" → \"" << it->toStdString() << "\"";
    }
}

TEST(EnglishTable, EveryEntryTakesTheArgumentsOfItsKey)
{
    const auto table = sourceTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QString key = it.key();
        if (key.endsWith(QStringLiteral("#one"))) {
            key.chop(4);
            EXPECT_TRUE(table.contains(key)) << "singular without plain entry: " << key.toStdString();
        }
        EXPECT_EQ(directives(*it), directives(key)) << key.toStdString();
        EXPECT_FALSE(it->trimmed().isEmpty()) << key.toStdString();
    }
}

TEST(EnglishTable, CountedTextsHaveSingularForms)
{
    const auto table = sourceTable();
    const char* counted[] = {
        "%d tên cần sửa",
        "Đã trả lại tên cũ cho %d file.",
        "Đã đổi tên %d file. Bấm ⌘Z nếu muốn hoàn tác.",
        "Đã đổi tên %d file. Bấm Ctrl+Z nếu muốn hoàn tác.",
        "Chỉ lấy %d file đầu tiên.",
        "Lần đổi tên trước bị gián đoạn. Đã trả lại tên cũ cho %d file.",
    };
    for (const char* key : counted)
        EXPECT_TRUE(table.contains(QString::fromUtf8(key) + QStringLiteral("#one"))) << key;
}

TEST(EnglishTable, ScannerReadsSplitLiteralsAndSkipsComments)
{
    const QString source = QStringLiteral(
        "// L(QStringLiteral(\"in a comment\"))\n"
        "auto a = L(QStringLiteral(\"first \"\n  \"second\"), {1});\n"
        "/* LN(QStringLiteral(\"also a comment\"), 2) */ auto b = LN( QStringLiteral(\"%d x\"), n);\n"
        "auto c = TR_KEY(\"kept\"); auto d = obj.L(QStringLiteral(\"member\")); auto e = L(variable);\n"
        "auto f = ::L(QStringLiteral(\"global\"));\n"
        "const char* s = \"L(QStringLiteral(\\\"inside a literal\\\"))\";\n");
    std::vector<QString> keys;
    for (const Use& use : KeyScanner(source, QStringLiteral("x.cpp")).scan())
        keys.push_back(use.key);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("first second"), QStringLiteral("%d x"),
                                          QStringLiteral("kept"), QStringLiteral("global")}));
}

} // namespace
