// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Problem.h"

#include "language/Lang.h"

namespace Problems
{

QLatin1StringView id(Problem problem)
{
    switch (problem) {
    case Problem::none:
        break;
    case Problem::empty:
        return QLatin1StringView("empty");
    case Problem::forbidden:
        return QLatin1StringView("forbidden");
    case Problem::tooLong:
        return QLatin1StringView("tooLong");
    case Problem::duplicate:
        return QLatin1StringView("duplicate");
    case Problem::taken:
        return QLatin1StringView("taken");
    case Problem::invalidRules:
        return QLatin1StringView("invalidRules");
    case Problem::heldBack:
        return QLatin1StringView("heldBack");
    }
    return {};
}

QString fileSystemName(FileSystemFamily family)
{
    switch (family) {
    case FileSystemFamily::other:
        break;
    case FileSystemFamily::fat:
        return QStringLiteral("FAT");
    case FileSystemFamily::exfat:
        return QStringLiteral("exFAT");
    case FileSystemFamily::ntfs:
        return QStringLiteral("NTFS");
    case FileSystemFamily::smb:
        return QStringLiteral("SMB");
    }
    return {};
}

std::optional<QString> text(Problem problem, FileSystemFamily refusedBy)
{
    if (problem == Problem::forbidden && refusedBy != FileSystemFamily::other)
        return L(QStringLiteral("%@ không lưu được tên có %@, ký tự điều khiển, hay dấu chấm hoặc "
                                "khoảng trắng ở cuối"),
                 {fileSystemName(refusedBy), QStringLiteral("\\ * ? \" < > |")});
    switch (problem) {
    case Problem::none:
        return std::nullopt;
    case Problem::empty:
        return L(QStringLiteral("Tên trống"));
    case Problem::forbidden:
        return L(QStringLiteral("Tên không được có dấu / hoặc :"));
    case Problem::tooLong:
        return L(QStringLiteral("Tên quá dài"));
    case Problem::duplicate:
        return L(QStringLiteral("Trùng tên với file khác trong danh sách"));
    case Problem::taken:
        return L(QStringLiteral("Đã có file tên này trong thư mục"));
    case Problem::invalidRules:
        return L(QStringLiteral("Quy tắc tìm không hợp lệ"));
    case Problem::heldBack:
        return L(QStringLiteral("Đi cùng một file đang cần sửa tên"));
    }
    return std::nullopt;
}

} // namespace Problems
