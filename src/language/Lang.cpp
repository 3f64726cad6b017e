// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/Lang.h"

#include "language/StringsFile.h"
#include "platform/Bundle.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <QVariantMap>

namespace
{

const QString kChoiceKey = QStringLiteral("OlvoLanguage");
const QString kPlatformLanguagesKey = QStringLiteral("AppleLanguages");

// A table larger than this is no table of ours; refusing it keeps a broken install
// from eating memory.
constexpr qint64 kMaxTableSize = qint64(32) * 1024 * 1024;

QString localeFor(const QString& code)
{
    return code == QLatin1String("vi") ? QStringLiteral("vi_VN") : QStringLiteral("en_US");
}

QString codeFromLanguage(const QString& language)
{
    return language.startsWith(QLatin1String("vi")) ? QStringLiteral("vi") : QStringLiteral("en");
}

#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
// The language the environment asks for, by gettext's precedence; LANGUAGE may be a
// list such as "vi:en".
QString environmentLanguage()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        for (const QString& part : value.split(u':', Qt::SkipEmptyParts)) {
            if (!part.trimmed().isEmpty())
                return part.trimmed();
        }
    }
    return {};
}
#endif

QString firstPreferredLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}

// A table in the XML property-list form is accepted too, like the platform's own
// dictionary reader does; its values must all be texts.
std::optional<QHash<QString, QString>> tableFromPropertyList(const QByteArray& bytes)
{
    const auto root = Bundle::parsePropertyList(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QHash<QString, QString> table;
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

bool looksLikeXml(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(64).trimmed();
    return head.startsWith("<?xml") || head.startsWith("<plist") || head.startsWith("<!DOCTYPE");
}

} // namespace

namespace AppLanguages
{

QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::vi:
        return QStringLiteral("vi");
    case AppLanguage::en:
        return QStringLiteral("en");
    case AppLanguage::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<AppLanguage> fromRawValue(const QString& raw)
{
    for (AppLanguage language : allCases) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

QString title(AppLanguage language)
{
    switch (language) {
    case AppLanguage::vi:
        return QStringLiteral("Tiếng Việt");
    case AppLanguage::en:
        return QStringLiteral("English");
    case AppLanguage::system:
        break;
    }
    return L(QStringLiteral("Theo hệ thống"));
}

} // namespace AppLanguages

Lang& Lang::shared()
{
    // Made once, whichever thread comes first; it must still live on the main thread
    // so that its signals reach the views there.
    static Lang* const instance = [] {
        auto* lang = new Lang;
        if (QCoreApplication* app = QCoreApplication::instance(); app && lang->thread() != app->thread())
            lang->moveToThread(app->thread());
        return lang;
    }();
    return *instance;
}

Lang::Lang() : m_code(QStringLiteral("vi"))
{
    startUp();
}

void Lang::startUp()
{
    // The stored choice is only read here: nothing is written under "OlvoLanguage"
    // until the user picks a language.
    const QString stored = Settings::text(kChoiceKey).value_or(QString());
    m_choice = AppLanguages::fromRawValue(stored).value_or(AppLanguage::system);
    reload();
}

QString Lang::code() const
{
    std::lock_guard locker(m_lock);
    return m_code;
}

QString Lang::locale() const
{
    return localeFor(code());
}

QString Lang::translate(const QString& key) const
{
    return table(key).value_or(key);
}

std::optional<QString> Lang::table(const QString& key) const
{
    std::lock_guard locker(m_lock);
    if (m_table.isEmpty())
        return std::nullopt;
    const auto it = m_table.constFind(key);
    if (it == m_table.cend())
        return std::nullopt;
    return *it;
}

AppLanguage Lang::choice() const
{
    return m_choice;
}

void Lang::setChoice(AppLanguage choice)
{
    m_choice = choice;
    Settings::setText(kChoiceKey, AppLanguages::rawValue(choice));
    reload();
    // Announced once the new table is in place, so that whatever redraws reads it.
    emit changed();
}

void Lang::reload()
{
    const QString code = m_choice == AppLanguage::system ? systemCode() : AppLanguages::rawValue(m_choice);
    install(code, loadTable(code));
    if (m_choice == AppLanguage::system)
        Settings::remove(kPlatformLanguagesKey);
    else
        Settings::setTextList(kPlatformLanguagesKey, {code});
}

QString Lang::systemCode()
{
    // The system's own list, never the "AppleLanguages" this application stores for
    // itself.
#if defined(Q_OS_MACOS)
    const auto global = Settings::globalTextList(kPlatformLanguagesKey);
    return codeFromLanguage(global && !global->isEmpty() ? global->first() : firstPreferredLanguage());
#elif defined(Q_OS_WIN)
    return codeFromLanguage(firstPreferredLanguage());
#else
    const QString language = environmentLanguage();
    return codeFromLanguage(language.isEmpty() ? firstPreferredLanguage() : language);
#endif
}

QHash<QString, QString> Lang::loadTable(const QString& code)
{
    if (code == QLatin1String("vi"))
        return {};
    const auto url = Bundle::urlForResource(QStringLiteral("Localizable"), QStringLiteral("strings"), code);
    if (!url)
        return {};
    QFile file(url->path());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableSize)
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    const auto table = looksLikeXml(bytes) ? tableFromPropertyList(bytes) : parseStringsFile(bytes);
    return table.value_or(QHash<QString, QString>());
}

void Lang::install(const QString& code, QHash<QString, QString> table)
{
    // The old table is released after the lock, so that no reader waits on its
    // destruction.
    QHash<QString, QString> old;
    {
        std::lock_guard locker(m_lock);
        m_code = code;
        old = std::exchange(m_table, std::move(table));
    }
}

QString L(const QString& key)
{
    return Lang::shared().translate(key);
}

QString L(const QString& key, std::initializer_list<FormatArg> args)
{
    Lang& lang = Lang::shared();
    const QString format = lang.translate(key);
    return formatPrintf(format, std::span<const FormatArg>(args.begin(), args.size()), lang.locale());
}

QString LN(const QString& key, qint64 count)
{
    if (count != 1)
        return L(key, {count});
    Lang& lang = Lang::shared();
    const auto singular = lang.table(key + QStringLiteral("#one"));
    if (!singular)
        return L(key, {count});
    const FormatArg arg(count);
    return formatPrintf(*singular, std::span<const FormatArg>(&arg, 1), lang.locale());
}
