// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "language/Lang.h"
#include "platform/Bundle.h"

#include <QUrl>

namespace CommandLine
{

std::optional<QString> information(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--"))
            break;
        if (arg == QLatin1String("--version") || arg == QLatin1String("-v")) {
            const QVariantMap info = Bundle::infoDictionary();
            return L(QStringLiteral("Nomira %@ (bản dựng %@)"),
                     {info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                      info.value(QStringLiteral("CFBundleVersion")).toString()}) +
                   QLatin1Char('\n');
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return L(QStringLiteral("Cách dùng: nomira [file hoặc thư mục…]\n\n"
                                    "Mở Nomira với các file đã cho; một thư mục mang vào mọi file ngay bên "
                                    "trong nó. Nếu Nomira đang mở, các file được thêm vào cửa sổ đó.\n\n"
                                    "  -h, --help     in hướng dẫn này rồi thoát\n"
                                    "  -v, --version  in phiên bản rồi thoát\n"));
    }
    return std::nullopt;
}

Opened split(const QStringList& handed)
{
    Opened opened;
    for (const QString& item : handed) {
        if (item.startsWith(QLatin1Char('/')))
            opened.paths << item;
        else if (!item.isEmpty())
            opened.refused << item;
    }
    return opened;
}

QString refusedMessage(const QStringList& refused)
{
    QStringList shown;
    for (const QString& item : refused)
        shown << QUrl(item).toDisplayString(QUrl::RemovePassword | QUrl::PreferLocalFile);
    return L(QStringLiteral("Nomira chỉ đổi tên được file trên ổ đĩa của máy này. Không thêm được: %@"),
             {shown.join(QStringLiteral(", "))});
}

} // namespace CommandLine
