// Replays every input a fuzz target once failed on (tests/fuzz/corpus-regressions/<target>/)
// through the same entry function, built normally: the fix must hold without sanitizers.
#include "FuzzEntries.h"
#include "TestRunner.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <stdexcept>

namespace {

QDir regressions()
{
    // The macro is pasted as a string literal, so the corpus is read from the source tree.
    return QDir(QStringLiteral(LUMBREL_SOURCE_DIR "/tests/fuzz/corpus-regressions"));
}

// Thrown by the installed failure handler, so a breached expectation fails one test row instead of
// aborting the whole run.
struct Breach : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

class TestFuzzRegressions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed before any row runs. cleanupTestCase installs an empty handler, so fail()
        // aborts again afterwards.
        fuzz::setFailureHandler([](const std::string &what) { throw Breach(what); });
    }
    void cleanupTestCase() { fuzz::setFailureHandler({}); }

    void everyFolderNamesATarget()
    {
        const QStringList folders = regressions().entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // An empty folder list fails, so a missing or moved corpus directory cannot pass silently.
        QVERIFY(!folders.isEmpty());
        for (const QString &folder : folders)
            QVERIFY2(fuzz::findEntry(folder.toStdString()), qPrintable(folder));
    }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        // Rows follow the order of targets() and, within a target, file names sorted by name. A
        // target without a folder adds no rows.
        for (const fuzz::Target &target : fuzz::targets()) {
            const QDir folder(regressions().filePath(QString::fromLatin1(target.name)));
            for (const QString &file : folder.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(target.name, file)))
                    << QString::fromLatin1(target.name) << folder.filePath(file);
        }
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        const fuzz::Entry entry = fuzz::findEntry(target.toStdString());
        QVERIFY(entry);
        // A Breach from inside the entry becomes QFAIL carrying the failure message.
        try {
            QCOMPARE(entry(reinterpret_cast<const std::uint8_t *>(input.constData()),
                           std::size_t(input.size())),
                     0);
        } catch (const Breach &breach) {
            QFAIL(breach.what());
        }
    }
};
LUMBREL_TEST(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
