// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for beyond files: "--help" and "--version" print a text
// and end the program before any window or hand-over; everything else names files.
namespace CommandLine
{

// The text to print when an argument before "--" asks for help or the version;
// absent when the arguments are files to open.
std::optional<QString> information(const QStringList& arguments);

// Files opened with the application arrive as paths or as URIs. Splits them into the
// local paths and the locations that are no file on this computer's disks (an
// sftp://, smb:// or mtp:// address the file manager could not mount for us), which
// are refused with a message rather than dropped without a word.
struct Opened {
    QStringList paths;
    QStringList refused;
};
Opened split(const QStringList& handed);

// The message that names the refused locations.
QString refusedMessage(const QStringList& refused);

} // namespace CommandLine
