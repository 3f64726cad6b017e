// SPDX-License-Identifier: GPL-3.0-or-later
// The open panel takes folders as chosen items, together with files.
#include "app/OpenPanel.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Types quoted names into the panel's file name field, accepts the dialog without showing it, and
// compares the chosen paths with the entries on disk. Two tables of cases run one after the other
// in the same temporary folder, each case with a panel of its own so that no earlier choice
// carries over. A last panel is checked for its message label and its dialog options.
std::vector<QString> paths(const std::vector<FileUrl>& urls)
{
    std::vector<QString> out;
    for (const FileUrl& url : urls)
        out.push_back(url.path());
    return out;
}

TEST(OpenPanelTest, AcceptsFoldersTogetherWithFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Ảnh")));
    // The unnamed QFile dies at the end of the statement and closes the file, so an empty a.txt is
    // left for the panel to find.
    QFile(dir.filePath(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly);

    struct Case {
        const char* name;
        QString typed;
        std::vector<QString> chosen;
    };
    const std::vector<Case> cases{
        {"folder and file",
         QStringLiteral("\"Ảnh\" \"a.txt\""),
         {dir.filePath(QStringLiteral("Ảnh")), dir.filePath(QStringLiteral("a.txt"))}},
        {"folder alone", QStringLiteral("\"Ảnh\""), {dir.filePath(QStringLiteral("Ảnh"))}},
        {"file alone", QStringLiteral("\"a.txt\""), {dir.filePath(QStringLiteral("a.txt"))}},
    };
    for (const Case& c : cases) {
        OpenPanel panel(nullptr, QStringLiteral("Pick"));
        panel.setDirectory(dir.path());
        auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(c.typed);
        panel.accept();
        EXPECT_EQ(panel.result(), QDialog::Accepted) << c.name;
        // Vectors compare in order, so the folder typed first must also be chosen first.
        EXPECT_EQ(paths(panel.chosen()), c.chosen) << c.name;
    }

    // Names that are not UTF-8: the dialog shows and hands over U+FFFD for their bytes;
    // the chosen items are the entries themselves, look-alikes all of them.
    const QByteArray root = QFile::encodeName(dir.path());
    // The byte 0xff never occurs in UTF-8, while ef bf bd is the proper encoding of U+FFFD itself.
    // The two folders differ on disk but read the same once decoded with replacement characters.
    ASSERT_EQ(::mkdir(root + "/trip\xff", 0755), 0);
    ASSERT_EQ(::mkdir(root + "/trip\xef\xbf\xbd", 0755), 0);
    const int fd = ::open(root + "/caf\xe9.txt", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // One typed name may stand for several entries: "trip" with U+FFFD must give both folders, the
    // one with the raw byte first.
    const std::vector<Case> bytes{
        {"a Latin-1 file",
         QStringLiteral("\"caf\uFFFD.txt\""),
         {dir.path() + NativePath::decode("/caf\xe9.txt")}},
        {"a folder and its look-alike",
         QStringLiteral("\"trip\uFFFD\""),
         {dir.path() + NativePath::decode("/trip\xff"),
          dir.path() + NativePath::decode("/trip\xef\xbf\xbd")}},
    };
    for (const Case& c : bytes) {
        OpenPanel panel(nullptr, QStringLiteral("Pick"));
        panel.setDirectory(dir.path());
        panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
        panel.accept();
        EXPECT_EQ(panel.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(paths(panel.chosen()), c.chosen) << c.name;
    }

    OpenPanel panel(nullptr, QStringLiteral("Chọn file, hoặc chọn thư mục để lấy mọi file bên trong."));
    auto* message = panel.findChild<QLabel*>(QStringLiteral("openPanelMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Chọn file, hoặc chọn thư mục để lấy mọi file bên trong."));
    // The platform's own dialog where it has one; none offscreen, so Qt's, with the message.
    EXPECT_FALSE(panel.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFiles);
}

} // namespace
