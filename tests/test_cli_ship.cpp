// What an administrator ships: the manifest of a client folder, for
// launchers that compare file hashes.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace
{

ProcessRun Cli(const QStringList& arguments, const QString& folder)
{
    return RunProcess(QStringLiteral(MENDKIT_CLI), arguments, folder, 60000);
}

// The files of a manifest by name: size and SHA-256.
QMap<QString, QPair<qint64, QString>> FilesOf(const QJsonObject& manifest)
{
    QMap<QString, QPair<qint64, QString>> files;
    for (const QJsonValue& value : manifest.value("files").toArray()) {
        const QJsonObject file = value.toObject();
        files.insert(file.value("name").toString(),
                     {qint64(file.value("size").toDouble()), file.value("sha256").toString()});
    }
    return files;
}

QJsonObject Parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class ShipTest : public QObject
{
    Q_OBJECT

  private slots:
    void manifestHashesAgreeWithSha256sum()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game/sub");
        test.WriteFile("game/art.mul", QByteArray(300000, 'a'));
        test.WriteFile("game/sub/map0LegacyMUL.uop", "MYP");
        test.WriteFile("game/empty.mul", QByteArray());

        const ProcessRun run = Cli({"manifest", "game"}, test.Folder());
        QCOMPARE(run.code, 0);
        const QJsonObject manifest = Parse(run.out);
        QCOMPARE(manifest.value("manifest").toInt(), 1);
        QVERIFY(manifest.value("generator").toString().startsWith("mendkit-cli "));
        QVERIFY(QDateTime::fromString(manifest.value("created").toString(), Qt::ISODate).isValid());

        QProcess sha;
        sha.setWorkingDirectory(test.Path("game"));
        sha.start("sha256sum", {"art.mul", "empty.mul", "sub/map0LegacyMUL.uop"});
        QVERIFY(sha.waitForFinished());
        QMap<QString, QPair<qint64, QString>> expected;
        for (const QByteArray& line : sha.readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) continue;
            const QString name = QString::fromUtf8(line.mid(66));
            expected.insert(name, {QFileInfo(test.Path("game/" + name)).size(), QString::fromLatin1(line.left(64))});
        }
        QCOMPARE(FilesOf(manifest), expected);
        QCOMPARE(manifest.value("files").toArray().first().toObject().value("name").toString(), "art.mul");
    }

    void sinceListsOnlyWhatDiffers()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        test.WriteFile("game/art.mul", "old art");
        test.WriteFile("game/hues.mul", "hues");
        test.WriteFile("game/gone.mul", "gone");
        QCOMPARE(Cli({"manifest", "game", "--out", "old.json"}, test.Folder()).code, 0);

        test.WriteFile("game/art.mul", "new art");
        test.WriteFile("game/new.mul", "new");
        QVERIFY(QFile::remove(test.Path("game/gone.mul")));
        const ProcessRun run = Cli({"manifest", "game", "--since", "old.json"}, test.Folder());
        QCOMPARE(run.code, 0);
        const QJsonObject changes = Parse(run.out);
        QCOMPARE(FilesOf(changes).keys(), QStringList({"art.mul", "new.mul"}));
        QCOMPARE(changes.value("removed").toArray(), QJsonArray({"gone.mul"}));
    }

    void manifestRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no folder") << QStringList{"manifest", "missing"} << "missing: no such folder";
        QTest::newRow("empty out") << QStringList{"manifest", "game", "--out", " "} << "--out wants";
        QTest::newRow("since no file") << QStringList{"manifest", "game", "--since", "none.json"}
                                       << "none.json: no such file";
        QTest::newRow("since not JSON") << QStringList{"manifest", "game", "--since", "game/art.mul"}
                                        << "game/art.mul: not JSON";
    }
    void manifestRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        test.WriteFile("game/art.mul", "art");
        const ProcessRun run = Cli(arguments, test.Folder());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ShipTest)
#include "test_cli_ship.moc"
