#include "CoreTestSupport.h"

#include "core/NameValidation.h"

#include <QFile>

using namespace CoreTest;
using namespace Qt::StringLiterals;

namespace {

const QString kEmpty = QStringLiteral("Tên trống");
const QString kForbidden = QStringLiteral("Tên không được có dấu / hoặc :");
const QString kTooLong = QStringLiteral("Tên quá dài");
const QString kDuplicate = QStringLiteral("Trùng tên với file khác trong danh sách");
const QString kTaken = QStringLiteral("Đã có file tên này trong thư mục");

struct Row {
    QString what;
    QStringList current;   // the list's files, relative to a fresh folder
    QStringList renamed;   // the new name of each
    QStringList expected;  // the problem of each, "" for none
    QStringList onDisk = {};  // made before checking: "name", "folder/" or "link->target"
};

QString ascii(int bytes) { return QString(bytes - 4, u'n') + QStringLiteral(".jpg"); }
// "ế" is three bytes in UTF-8 but one character.
QString vietnamese(int letters) { return QStringLiteral("ế").repeated(letters); }

std::vector<Row> rows()
{
    const QString name300 = vietnamese(100);
    return {
        {u"unchanged names are never flagged, whatever they look like"_s,
         {u"a:b.jpg"_s, u".hidden"_s, name300}, {u"a:b.jpg"_s, u".hidden"_s, name300}, {u""_s, u""_s, u""_s}},
        {u"a change of normalisation only is no change"_s,
         {u"Nguyễn.jpg"_s}, {QStringLiteral("Nguye\u0302\u0303n.jpg")}, {u""_s}},
        {u"empty names and names beginning with a dot"_s,
         {u"photo.jpg"_s, u"photo"_s, u"x.txt"_s, u"y.txt"_s}, {u".jpg"_s, u""_s, u".x"_s, u".y.txt"_s}, {kEmpty, kEmpty, kEmpty, kEmpty}},
        {u"slash or colon anywhere, extension included"_s,
         {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}, {u"a/b.jpg"_s, u"10:30.jpg"_s, u"c.j:pg"_s}, {kForbidden, kForbidden, kForbidden}},
        {u"the UTF-8 length limit"_s,
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, {ascii(255), ascii(256), vietnamese(85), vietnamese(86), name300},
         {u""_s, kTooLong, u""_s, kTooLong, kTooLong}},
        {u"a forbidden character wins over the length"_s,
         {u"a.jpg"_s}, {QStringLiteral("/") + ascii(300)}, {kForbidden}},
        {u"the same new name, ignoring case, in one folder"_s,
         {u"one.jpg"_s, u"two.jpg"_s}, {u"A.jpg"_s, u"a.jpg"_s}, {kDuplicate, kDuplicate}},
        {u"canonically equal new names collide"_s,
         {u"one.jpg"_s, u"two.jpg"_s}, {QStringLiteral("\u00E9.jpg"), QStringLiteral("e\u0301.jpg")}, {kDuplicate, kDuplicate}},
        {u"the unchanged neighbour keeps its name quietly"_s,
         {u"x.jpg"_s, u"y.jpg"_s}, {u"x.jpg"_s, u"X.jpg"_s}, {u""_s, kDuplicate}},
        {u"different folders may share a name"_s,
         {u"d1/a.jpg"_s, u"d2/b.jpg"_s}, {u"c.jpg"_s, u"c.jpg"_s}, {u""_s, u""_s}},
        {u"a swap is fine: each target is a file of the list"_s,
         {u"a.jpg"_s, u"b.jpg"_s}, {u"b.jpg"_s, u"a.jpg"_s}, {u""_s, u""_s}, {u"a.jpg"_s, u"b.jpg"_s}},
        {u"a name taken by a file outside the list"_s,
         {u"a.jpg"_s}, {u"b.jpg"_s}, {kTaken}, {u"a.jpg"_s, u"b.jpg"_s}},
        {u"a name taken by a folder"_s,
         {u"a.jpg"_s}, {u"b"_s}, {kTaken}, {u"a.jpg"_s, u"b/"_s}},
        {u"a link to an existing file takes the name, a dangling one does not"_s,
         {u"a.jpg"_s, u"b.jpg"_s}, {u"link"_s, u"dangling"_s}, {kTaken, u""_s}, {u"a.jpg"_s, u"b.jpg"_s, u"link->a.jpg"_s, u"dangling->missing"_s}},
        {u"a letter-case rename is never blocked, even by a file of that spelling"_s,
         {u"photo.jpg"_s}, {u"Photo.jpg"_s}, {u""_s}, {u"photo.jpg"_s, u"Photo.jpg"_s}},
    };
}

void make(const Folder& folder, const QString& entry)
{
    if (entry.endsWith(u'/')) {
        folder.mkdir(entry);
    } else if (entry.contains(QStringLiteral("->"))) {
        const QStringList parts = entry.split(QStringLiteral("->"));
        ASSERT_TRUE(QFile::link(folder.path(parts[1]), folder.path(parts[0])));
    } else {
        folder.create(entry);
    }
}

TEST(NameValidation, ProblemsInTheirOrder)
{
    for (const Row& row : rows()) {
        Folder folder;
        folder.mkdir(QStringLiteral("d1"));
        folder.mkdir(QStringLiteral("d2"));
        for (const QString& entry : row.onDisk)
            make(folder, entry);
        const std::vector<RenameFile> files = folder.files(row.current);
        const std::vector<QString> renamed(row.renamed.begin(), row.renamed.end());

        QStringList got;
        for (NameValidation::Problem problem : NameValidation::check(files, renamed))
            got << NameValidation::text(problem).value_or(QString());
        EXPECT_EQ(got, row.expected) << row.what.toStdString();
    }
}

TEST(NameValidation, PlanCarriesTheProblemsAndItsDerivedMembers)
{
    Folder folder;
    folder.create(QStringLiteral("taken.jpg"));
    RenameRules rules;
    rules.find = QStringLiteral("x");
    rules.replace = QStringLiteral("taken");
    const RenamePlan plan = RenameEngine::plan(folder.files(list({"x.jpg", "y.jpg"})), rules);
    EXPECT_EQ(problems(plan), list({"Đã có file tên này trong thư mục", ""}));
    EXPECT_EQ(plan.problemCount(), 1);
    EXPECT_FALSE(plan.canApply());  // a problem anywhere blocks the batch

    rules.replace = QStringLiteral("free");
    EXPECT_TRUE(RenameEngine::plan(folder.files(list({"x.jpg", "y.jpg"})), rules).canApply());
    rules.find.clear();
    const RenamePlan unchanged = RenameEngine::plan(folder.files(list({"x.jpg", "y.jpg"})), rules);
    EXPECT_FALSE(unchanged.canApply());  // nothing would change
    EXPECT_EQ(unchanged.problemCount(), 0);

    const RenamePlan empty = RenameEngine::plan({}, RenameRules());
    EXPECT_TRUE(empty.items.empty());
    EXPECT_FALSE(empty.canApply());
    EXPECT_EQ(empty.problemCount(), 0);
}

TEST(NameValidation, DuplicatesAcrossThreadSlicesAreFound)
{
    // Long lists are checked in slices on several threads; the counts are list-wide.
    Folder folder;
    QStringList names;
    for (int i = 0; i < 6000; ++i)
        names << QStringLiteral("f%1.jpg").arg(i);
    std::vector<QString> renamed(names.begin(), names.end());
    renamed[10] = QStringLiteral("same.jpg");
    renamed[5990] = QStringLiteral("SAME.jpg");
    const std::vector<NameValidation::Problem> got = NameValidation::check(folder.files(names), renamed);
    for (size_t i = 0; i < got.size(); ++i) {
        const auto expected = (i == 10 || i == 5990) ? NameValidation::Problem::duplicateInList : NameValidation::Problem::none;
        ASSERT_EQ(got[i], expected) << i;
    }
}

}  // namespace
