#include "files/BatchMove.h"

#include "files/BatchJournal.h"
#include "files/Rollback.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"
#include "platform/Uuid.h"

namespace RenameEngine
{

namespace
{

const QString tempPrefix = QStringLiteral(".nomira-");

ApplyResult failed(QString underlying, std::vector<FileUrl> stranded = {})
{
    ApplyResult result;
    result.error = ApplyError{std::move(underlying), std::move(stranded)};
    return result;
}

// Every changed item with its three names. The temporary names are drawn here,
// before any move, so that the journal can name them.
std::vector<BatchJournal::Entry> batchOf(const RenamePlan& plan)
{
    std::vector<BatchJournal::Entry> batch;
    for (const RenamePlan::Item& item : plan.items) {
        if (!item.changed())
            continue;
        const FileUrl folder = item.file.url.deletingLastPathComponent();
        batch.push_back({item.file.url, folder.appendingPathComponent(tempPrefix + newUuidString()),
                         folder.appendingPathComponent(item.newName)});
    }
    return batch;
}

} // namespace

RollbackOutcome rollBack(const std::vector<BatchJournal::Entry>& staged,
                         const std::function<bool(size_t index)>& mayBeAtFinal)
{
    RollbackOutcome outcome;
    QString ignored; // a failed move back is reported by where the file stays
    for (size_t i = 0; i < staged.size(); ++i) {
        const BatchJournal::Entry& move = staged[i];
        if (FileOps::entryExists(move.temp.path())) {
            if (FileOps::moveItem(move.temp.path(), move.original.path(), &ignored))
                ++outcome.restored;
            else
                outcome.stranded.push_back(move.temp);
        } else if (mayBeAtFinal(i) && FileOps::entryExists(move.final.path())) {
            if (FileOps::moveItem(move.final.path(), move.original.path(), &ignored))
                ++outcome.restored;
            else
                outcome.stranded.push_back(move.final);
        }
    }
    return outcome;
}

QString strandedText(const std::vector<FileUrl>& stranded)
{
#ifdef Q_OS_MACOS
    QString text =
        L(QStringLiteral("%d file chưa trả về được tên cũ, đang nằm dưới tên tạm bắt đầu bằng .nomira- "
                         "(file ẩn, bấm ⌘⇧. trong Finder để thấy):"),
          {qsizetype(stranded.size())});
#else
    QString text =
        L(QStringLiteral("%d file chưa trả về được tên cũ, đang nằm dưới tên tạm bắt đầu bằng .nomira- "
                         "(file ẩn, bấm Ctrl+H trong trình quản lý file để thấy):"),
          {qsizetype(stranded.size())});
#endif
    for (size_t i = 0; i < stranded.size() && i < 5; ++i)
        text += u'\n' + NativePath::displayed(stranded[i].path());
    return text;
}

QString ApplyError::errorDescription() const
{
    if (stranded.empty())
        return underlying;
    return underlying + u'\n' + strandedText(stranded);
}

ApplyResult apply(const RenamePlan& plan)
{
    const std::vector<BatchJournal::Entry> batch = batchOf(plan);
    if (batch.empty())
        return {};

    BatchJournal::Session journal;
    QString error;
    if (!journal.begin(batch, &error))
        return failed(error);

    // Phase 1: every file leaves its old name, so that exchanges and rotations
    // within the batch never meet a taken name in phase 2.
    std::vector<BatchJournal::Entry> staged;
    staged.reserve(batch.size());
    auto rollBackStaged = [&](QString underlying) {
        journal.enterRollback();
        RollbackOutcome outcome = rollBack(staged, [](size_t) { return true; });
        return failed(std::move(underlying), std::move(outcome.stranded));
    };
    for (const BatchJournal::Entry& entry : batch) {
        if (!FileOps::moveItem(entry.original.path(), entry.temp.path(), &error))
            return rollBackStaged(error);
        staged.push_back(entry);
    }

    journal.enterPhase2();
    for (const BatchJournal::Entry& entry : staged) {
        if (!FileOps::moveItem(entry.temp.path(), entry.final.path(), &error))
            return rollBackStaged(error);
    }

    ApplyResult result;
    result.moves.reserve(staged.size());
    for (const BatchJournal::Entry& entry : staged)
        result.moves.push_back({entry.final, entry.original});
    return result;
}

} // namespace RenameEngine
