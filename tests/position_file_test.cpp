/*
 * Tests the save and open commands of the position file layer in a temporary folder, without their
 * dialogs. Saving adds ".lif" unless the chosen name already ends in lowercase ".lif". It writes
 * exactly the document's Text(), or returns a message and leaves the folder empty. Opening either
 * loads the whole position with no message, or reports exactly one message through the callback
 * and keeps nothing of the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/board.h"
#include "game/positiondocument.h"
#include "platform/system/positionfile.h"
#include "tests/board_state.h"

namespace hexlife {
namespace {

// Whole contents of a file, or an empty array when it cannot be opened for reading.
QByteArray Contents(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The save command without its dialog: the name it writes under, the bytes, and what it says.
TEST(SavePosition, WritesTheDocumentUnderTheNameTheRuleGives) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ResetBoardState();
    // One live cell and delay 75 below, so a mistake in either the delay or the cells shows in the
    // bytes.
    Cells[4][5] = 1;
    PositionDocument document;
    document.SetDelay(75);
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"glider", "glider.lif"},
                 {"glider.lif", "glider.lif"},
                 {"glider.LIF", "glider.LIF.lif"},
                 {"a", "a.lif"}};
    // The extension check is case-sensitive, so "glider.LIF" gains a second one; "glider" and
    // "glider.lif" write the same file, the later save overwriting the earlier.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.chosen);
        const QString chosen = folder.filePath(QString::fromUtf8(test.chosen));
        const SaveOutcome outcome = SavePosition(chosen, document);
        EXPECT_TRUE(outcome.written);
        EXPECT_TRUE(outcome.message.isEmpty());
        EXPECT_EQ(outcome.name, folder.filePath(QString::fromUtf8(test.written)));
        EXPECT_EQ(Contents(outcome.name), QByteArray::fromStdString(document.Text()));
    }
}

TEST(SavePosition, AFailedSaveSaysSoAndWritesNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const PositionDocument document;
    // The chosen name lies in a subfolder that does not exist; the message names the path with
    // ".lif" already added.
    const QString missing = folder.filePath(QStringLiteral("no such folder/glider"));
    const SaveOutcome outcome = SavePosition(missing, document);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.message,
              QStringLiteral("Error! Can't write file ") + missing + QStringLiteral(".lif!"));
    // No partial file and no created folder may be left behind.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The open command without its dialog: what it reads, and each message, told while the file is
// still open.
TEST(OpenPosition, ReadsAWholePositionOrTellsWhyNot) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ResetBoardState();
    Cells[7][8] = 1;
    PositionDocument saved;
    saved.SetDelay(900);
    const std::string good = saved.Text();
    const QString fifo = folder.filePath(QStringLiteral("fifo.lif"));
    // A named pipe called fifo.lif: it exists but is not an ordinary file, and its case expects
    // the read-failure message.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char* what;
        const char* name;
        std::string contents;  // none: the file is not made
        bool read;
        QString message;  // %1: the full path
    } cases[] = {
        {"a good file", "good.lif", good, true, {}},
        {"no such file", "missing.lif", {}, false, QStringLiteral("Error! Can't read file %1!")},
        {"a FIFO", "fifo.lif", {}, false, QStringLiteral("Error! Can't read file %1!")},
        {"no delay", "empty.lif", " ", false, QStringLiteral("Error! This file is bad!")},
        {"cells cut short", "short.lif", good.substr(0, 40), false,
         QStringLiteral("Error! This file is bad!")},
        {"rules cut short", "rules.lif", "200\r\n1 1 x", false,
         QStringLiteral("Ошибка! Этот файл не соответствует формату")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const QString name = folder.filePath(QString::fromUtf8(test.name));
        // Empty contents mean no file is written, which is why the "no delay" case uses a single
        // space.
        if (!test.contents.empty()) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(test.contents.data(), static_cast<qint64>(test.contents.size()));
        }
        // Each case starts from a reset board with cell (7, 8) dead, so only a successful read can
        // make it live.
        ResetBoardState();
        PositionDocument document;
        std::vector<QString> told;
        const bool read = OpenPosition(
            name, document, [&told](const QString& message) { told.push_back(message); });
        EXPECT_EQ(read, test.read);
        if (test.read) {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(document.Delay(), 900);
            EXPECT_EQ(Cells[7][8], 1);
        } else {
            ASSERT_EQ(told.size(), 1u);
            // Messages holding %1 get the full path put in; the others must match as written.
            EXPECT_EQ(told[0], test.message.contains(QLatin1String("%1")) ? test.message.arg(name)
                                                                          : test.message);
            EXPECT_EQ(document.Delay(), 200) << "nothing of a failed read is kept";
            EXPECT_EQ(Cells[7][8], 0);
        }
    }
}

}  // namespace
}  // namespace hexlife
