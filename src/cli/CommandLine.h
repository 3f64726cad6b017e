// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/RulesFile.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// What one run of nomira-cli is asked to do.
struct CommandLine {
    enum class Action { run, help, version };
    Action action = Action::run;
    QStringList paths;           // files and folders, as given
    RulesFile settings;          // the rules file, if any, with the rule options over it
    std::optional<QString> lang; // "vi" or "en"
    bool apply = false;
    bool undo = false;
    bool json = false;
    bool time = false;
    bool acceptPartial = false; // --apply renames the files within the limit of one add
    // Options given that have no effect under the other rules, each a sentence for
    // stderr; the run goes on.
    QStringList warnings;
    bool recursive = false; // folders give the files of their sub-folders too
    bool history = false;   // lists the rename history
    // --undo ID: the batch of the history to undo; without it --undo takes the newest
    // one not undone yet.
    std::optional<QString> undoId;
};

// The exit statuses of the program.
namespace ExitStatus
{
inline constexpr int done = 0;       // done, or nothing to do
inline constexpr int blocked = 1;    // some new names have problems: nothing moved
inline constexpr int usage = 2;      // bad options or rules file, a file or folder that is not there or
                                     // cannot be read, more files than one add takes
inline constexpr int rolledBack = 3; // the batch failed and every file is back
inline constexpr int stranded = 4;   // the batch failed and some files are not back
inline constexpr int refused = 5;    // an undo from the history moved nothing
inline constexpr int partial = 6;    // an undo from the history left some files alone
} // namespace ExitStatus

// The value of --lang, looked for before anything else so that every later message
// speaks that language; nothing when it is absent or not a language of ours.
std::optional<QString> languageArgument(const QStringList& args);

// The arguments after the program's name, or a one-line description of what is wrong
// with them (in the interface language). Reads the rules file named by --rules.
std::variant<CommandLine, QString> parseCommandLine(const QStringList& args);

// The --help text, in the interface language.
QString usageText();
// The part of the --help text about the rules beyond the plain ones, and their order.
QString moreUsageText();
// The part of the --help text about the rename history.
QString historyUsageText();
// The part of the --help text about saved presets.
QString presetUsageText();
