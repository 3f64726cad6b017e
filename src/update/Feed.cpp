// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/Feed.h"

#include "language/Lang.h"
#include "platform/Text.h"

#include <QStringDecoder>
#include <vector>

namespace
{

struct JsonMember;

// A JSON value that keeps each number as the text it was written with: the build
// number must be compared exactly, and a double cannot hold every 64-bit integer.
struct JsonValue {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    QString string;
    QByteArray number;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    const JsonValue* member(QStringView name) const;
};

struct JsonMember {
    QString name;
    JsonValue value;
};

// With a name given twice, the last one counts, as in most JSON readers.
const JsonValue* JsonValue::member(QStringView name) const
{
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->name == name)
            return &it->value;
    }
    return nullptr;
}

// Strict RFC 8259 reader. Deep nesting is refused rather than recursed into, since
// the feed comes from the network.
class JsonReader
{
public:
    explicit JsonReader(QByteArrayView text) : m_text(text) {}

    std::optional<JsonValue> document()
    {
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        JsonValue root;
        if (!value(root, 0))
            return std::nullopt;
        skipSpace();
        if (m_pos != m_text.size())
            return std::nullopt;
        return root;
    }

    qsizetype position() const { return m_pos; }

private:
    static constexpr int maxDepth = 256;

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    bool literal(QByteArrayView word)
    {
        if (m_text.sliced(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    bool value(JsonValue& out, int depth)
    {
        if (depth > maxDepth)
            return false;
        skipSpace();
        switch (peek()) {
        case '{':
            out.type = JsonValue::Type::object;
            return object(out, depth);
        case '[':
            out.type = JsonValue::Type::array;
            return array(out, depth);
        case '"':
            out.type = JsonValue::Type::string;
            return string(out.string);
        case 't':
            out.type = JsonValue::Type::boolean;
            return literal("true");
        case 'f':
            out.type = JsonValue::Type::boolean;
            return literal("false");
        case 'n':
            out.type = JsonValue::Type::null;
            return literal("null");
        default:
            out.type = JsonValue::Type::number;
            return number(out.number);
        }
    }

    bool object(JsonValue& out, int depth)
    {
        ++m_pos; // {
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            QString name;
            if (peek() != '"' || !string(name))
                return false;
            skipSpace();
            if (peek() != ':')
                return false;
            ++m_pos;
            JsonValue member;
            if (!value(member, depth + 1))
                return false;
            out.members.push_back(JsonMember{std::move(name), std::move(member)});
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool array(JsonValue& out, int depth)
    {
        ++m_pos; // [
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!value(item, depth + 1))
                return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool digits()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            ++m_pos;
        return m_pos > start;
    }

    bool number(QByteArray& out)
    {
        const qsizetype start = m_pos;
        if (peek() == '-')
            ++m_pos;
        if (peek() == '0') {
            ++m_pos;
        } else if (!digits()) {
            return false;
        }
        if (peek() == '.') {
            ++m_pos;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!digits())
                return false;
        }
        out = m_text.sliced(start, m_pos - start).toByteArray();
        return true;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::optional<char16_t> hexUnit()
    {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        char16_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hexValue(m_text[m_pos + k]);
            if (h < 0)
                return std::nullopt;
            unit = char16_t(unit * 16 + h);
        }
        m_pos += 4;
        return unit;
    }

    // Raw UTF-8 runs are validated as a whole at the end; escapes are added as the
    // code points they stand for (a lone surrogate is refused).
    bool string(QString& out)
    {
        ++m_pos; // opening quote
        QByteArray utf8;
        for (;;) {
            if (atEnd())
                return false;
            const char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                utf8.append(c);
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd())
                return false;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
                utf8.append('"');
                break;
            case '\\':
                utf8.append('\\');
                break;
            case '/':
                utf8.append('/');
                break;
            case 'b':
                utf8.append('\b');
                break;
            case 'f':
                utf8.append('\f');
                break;
            case 'n':
                utf8.append('\n');
                break;
            case 'r':
                utf8.append('\r');
                break;
            case 't':
                utf8.append('\t');
                break;
            case 'u': {
                auto unit = hexUnit();
                if (!unit)
                    return false;
                char32_t code = *unit;
                if (QChar::isLowSurrogate(*unit))
                    return false;
                if (QChar::isHighSurrogate(*unit)) {
                    if (!literal("\\u"))
                        return false;
                    auto low = hexUnit();
                    if (!low || !QChar::isLowSurrogate(*low))
                        return false;
                    code = QChar::surrogateToUcs4(*unit, *low);
                }
                utf8.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decoder.decode(utf8);
        return !decoder.hasError();
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// Walks the decoded tree into the feed records, remembering where it is so that a
// failure names the member at fault.
class FeedBuilder
{
public:
    std::optional<FeedError> error;

    std::optional<Feed> feed(const JsonValue& root)
    {
        if (!expect(root, JsonValue::Type::object, {}))
            return std::nullopt;
        const JsonValue* apps = required(root, u"apps", QStringLiteral("apps"), JsonValue::Type::array);
        if (!apps)
            return std::nullopt;
        Feed result;
        for (size_t i = 0; i < apps->items.size(); ++i) {
            auto app = this->app(apps->items[i], QStringLiteral("apps[%1]").arg(i));
            if (!app)
                return std::nullopt;
            result.apps.append(std::move(*app));
        }
        return result;
    }

private:
    bool fail(const QString& path)
    {
        error = FeedError{FeedError::Kind::structure, 0, path};
        return false;
    }

    bool expect(const JsonValue& value, JsonValue::Type type, const QString& path)
    {
        return value.type == type || fail(path);
    }

    const JsonValue* required(const JsonValue& object, QStringView name, const QString& path,
                              JsonValue::Type type)
    {
        const JsonValue* member = object.member(name);
        if (!member || member->type != type) {
            fail(path);
            return nullptr;
        }
        return member;
    }

    std::optional<Feed::App> app(const JsonValue& value, const QString& path)
    {
        if (!expect(value, JsonValue::Type::object, path))
            return std::nullopt;
        const JsonValue* id = required(value, u"id", path + QStringLiteral(".id"), JsonValue::Type::string);
        const JsonValue* versions =
            id ? required(value, u"versions", path + QStringLiteral(".versions"), JsonValue::Type::array)
               : nullptr;
        if (!versions)
            return std::nullopt;
        Feed::App result{id->string, {}};
        for (size_t i = 0; i < versions->items.size(); ++i) {
            auto version = this->version(versions->items[i], path + QStringLiteral(".versions[%1]").arg(i));
            if (!version)
                return std::nullopt;
            result.versions.append(std::move(*version));
        }
        return result;
    }

    std::optional<Feed::Version> version(const JsonValue& value, const QString& path)
    {
        if (!expect(value, JsonValue::Type::object, path))
            return std::nullopt;
        const JsonValue* text =
            required(value, u"version", path + QStringLiteral(".version"), JsonValue::Type::string);
        const JsonValue* build =
            text ? required(value, u"build", path + QStringLiteral(".build"), JsonValue::Type::number)
                 : nullptr;
        if (!build)
            return std::nullopt;
        const auto number = FeedNumbers::exactInteger(build->number);
        if (!number) {
            fail(path + QStringLiteral(".build"));
            return std::nullopt;
        }
        Feed::Version result{text->string, *number, {}, {}};
        if (!lines(value, u"notes", path, result.notes) || !lines(value, u"notes_en", path, result.notes_en))
            return std::nullopt;
        return result;
    }

    // An optional array of strings: absent and null both leave it absent.
    bool lines(const JsonValue& object, QStringView name, const QString& path,
               std::optional<QStringList>& out)
    {
        const JsonValue* member = object.member(name);
        if (!member || member->type == JsonValue::Type::null)
            return true;
        const QString memberPath = path + u'.' + name.toString();
        if (!expect(*member, JsonValue::Type::array, memberPath))
            return false;
        QStringList result;
        result.reserve(qsizetype(member->items.size()));
        for (size_t i = 0; i < member->items.size(); ++i) {
            if (!expect(member->items[i], JsonValue::Type::string,
                        memberPath + QStringLiteral("[%1]").arg(i)))
                return false;
            result.append(member->items[i].string);
        }
        out = std::move(result);
        return true;
    }
};

} // namespace

namespace FeedNumbers
{

std::optional<qint64> exactInteger(QByteArrayView literal)
{
    bool negative = false;
    qsizetype pos = 0;
    if (pos < literal.size() && literal[pos] == '-') {
        negative = true;
        ++pos;
    }
    QByteArray digits;
    while (pos < literal.size() && literal[pos] >= '0' && literal[pos] <= '9')
        digits.append(literal[pos++]);
    qint64 scale = 0; // the value is digits × 10^scale
    if (pos < literal.size() && literal[pos] == '.') {
        ++pos;
        while (pos < literal.size() && literal[pos] >= '0' && literal[pos] <= '9') {
            digits.append(literal[pos++]);
            --scale;
        }
    }
    if (pos < literal.size() && (literal[pos] == 'e' || literal[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < literal.size() && (literal[pos] == '+' || literal[pos] == '-'))
            negativeExponent = literal[pos++] == '-';
        qint64 exponent = 0;
        while (pos < literal.size() && literal[pos] >= '0' && literal[pos] <= '9') {
            // Saturate: anything past a million digits is out of range either way.
            exponent = std::min<qint64>(exponent * 10 + (literal[pos++] - '0'), 1'000'000);
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (pos != literal.size() || digits.isEmpty())
        return std::nullopt;

    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits = digits.sliced(first);
    if (digits.isEmpty())
        return 0;
    if (scale < 0) {
        // A whole number only if every digit after the point is a zero.
        if (-scale >= digits.size())
            return std::nullopt;
        for (qsizetype k = digits.size() + scale; k < digits.size(); ++k) {
            if (digits[k] != '0')
                return std::nullopt;
        }
        digits.chop(-scale);
    } else if (scale > 0) {
        if (digits.size() + scale > 19)
            return std::nullopt;
        digits.append(QByteArray(scale, '0'));
    }
    static constexpr QByteArrayView maxPositive = "9223372036854775807";
    static constexpr QByteArrayView maxNegative = "9223372036854775808";
    const QByteArrayView limit = negative ? maxNegative : maxPositive;
    if (digits.size() > limit.size() || (digits.size() == limit.size() && QByteArrayView(digits) > limit))
        return std::nullopt;
    // Accumulate on the negative side, which holds one more value than the positive.
    qint64 value = 0;
    for (char d : digits)
        value = value * 10 - (d - '0');
    return negative ? value : -value;
}

} // namespace FeedNumbers

QString FeedError::description() const
{
    if (kind == Kind::syntax)
        return L(QStringLiteral("Dữ liệu cập nhật không phải JSON hợp lệ (vị trí %d)."), {offset});
    return L(QStringLiteral("Dữ liệu cập nhật không đúng định dạng ở mục %@."),
             {path.isEmpty() ? QStringLiteral("/") : path});
}

std::variant<Feed, FeedError> Feed::decode(QByteArrayView body)
{
    JsonReader reader(body);
    const auto root = reader.document();
    if (!root)
        return FeedError{FeedError::Kind::syntax, reader.position(), {}};
    FeedBuilder builder;
    auto feed = builder.feed(*root);
    if (!feed)
        return *builder.error;
    return std::move(*feed);
}

Feed::Selection Feed::select(const QString& appID, qint64 currentBuild, const QString& languageCode) const
{
    const App* entry = nullptr;
    for (const App& app : apps) {
        if (Text::canonicallyEqual(app.id, appID)) {
            entry = &app;
            break;
        }
    }
    if (!entry || entry->versions.isEmpty())
        return {Outcome::noInformation, std::nullopt};

    const Version* newest = &entry->versions.first();
    for (const Version& version : entry->versions) {
        if (version.build > newest->build)
            newest = &version;
    }
    if (!(currentBuild < newest->build))
        return {Outcome::upToDate, std::nullopt};

    QStringList notes;
    if (languageCode == u"en" && newest->notes_en)
        notes = *newest->notes_en;
    else if (newest->notes)
        notes = *newest->notes;
    return {Outcome::newer, UpdateAvailable{newest->version, newest->build, notes}};
}
