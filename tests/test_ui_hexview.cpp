/*
 * Tests the hex view by what its table shows, not by its inner state. Bytes go in through
 * LoadData; the cells are read back from the model of the table named lvHex and joined into one
 * line per row, which is compared with lines built by the same pattern. Copying and going to an
 * offset are driven by key presses on the table, so their shortcuts are tested as well. Only the
 * offset test swaps the global user interface, and it has to put it back before its first
 * comparison.
 */
#include "TestSupport.h"
#include "ui/HexDumpModel.h"
#include "ui/frmHexView.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

class HexViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

    // Found by its object name, since the view offers no accessor here. If the name changes, this
    // returns null and the tests crash instead of failing.
    static QTableView* List(frmHexView& view) { return view.findChild<QTableView*>(QStringLiteral("lvHex")); }

    // A row as "offset|b00|...|b15|text"; the hidden first column must stay empty.
    static QString RowLine(const QAbstractItemModel* model, int row)
    {
        // The sentence takes the place of the row's line, so the comparison fails and its output
        // says why.
        if (!model->index(row, 0).data().toString().isEmpty())
            return QStringLiteral("first column not empty");
        QStringList cells;
        // Starting at 1 leaves 18 cells: the offset, sixteen bytes and the text.
        for (int column = 1; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        return cells.join(QLatin1Char('|'));
    }

    // Takes all the model's rows, so a row too many fails the comparison as surely as a wrong
    // cell.
    static QStringList Lines(const QAbstractItemModel* model)
    {
        QStringList lines;
        for (int row = 0; row < model->rowCount(); ++row)
            lines << RowLine(model, row);
        return lines;
    }

    // The expected line of a row holding the given byte cells.
    static QString Line(const QString& offset, QStringList bytes, const QString& text)
    {
        // A short row still has sixteen byte cells in the model, the unused ones empty. {"41"}
        // gets fifteen empty cells, so that the text lands in the last column as it does in
        // RowLine.
        while (bytes.size() < 16)
            bytes << QString();
        return QStringList{offset, bytes.join(QLatin1Char('|')), text}.join(QLatin1Char('|'));
    }

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    // The lengths 1, 16 and 17 stand around the end of a row: 16 bytes must not start an empty
    // second row, and the 17th begins one at offset 10, which is hexadecimal. The last entry
    // passes its length, 11, because its second byte is zero and would otherwise end the text
    // there. Its 80 and 9F show as the characters Windows-1252 gives them.
    void dumpLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one byte") << QByteArray("A") << QStringList{Line("0", {"41"}, "A")};
        QTest::newRow("one full row") << QByteArray("0123456789:;<=>?")
                                      << QStringList{Line("0",
                                                          {"30", "31", "32", "33", "34", "35", "36", "37",
                                                           "38", "39", "3A", "3B", "3C", "3D", "3E", "3F"},
                                                          "0123456789:;<=>?")};
        QTest::newRow("seventeen bytes") << QByteArray("ABCDEFGHIJKLMNOPQ")
                                         << QStringList{Line("0",
                                                             {"41", "42", "43", "44", "45", "46", "47", "48",
                                                              "49", "4A", "4B", "4C", "4D", "4E", "4F", "50"},
                                                             "ABCDEFGHIJKLMNOP"),
                                                        Line("10", {"51"}, "Q")};
        // Bytes without a visible character (control codes, the undefined 81,
        // the soft hyphen AD) show the stand-in every font has.
        QTest::newRow("control codes and the upper half")
            << QByteArray("\x0A\x00\x7F\x80\x81\xE9\x20\xAD\xA0\x2E\x9F", 11)
            << QStringList{Line("0", {"0A", "00", "7F", "80", "81", "E9", "20", "AD", "A0", "2E", "9F"},
                                QStringLiteral(u"...\u20AC.\u00E9 .\u00A0.\u0178"))};
    }

    void dumpLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        frmHexView view;
        view.LoadData(bytes, QStringLiteral("Gumps block 1F4"));
        QCOMPARE(view.windowTitle(), QStringLiteral("Gumps block 1F4"));
        QCOMPARE(Lines(List(view)->model()), lines);
    }

    // Rows count from 0 here and from 1 in the names. An offset is the row times 16 in
    // hexadecimal: 10 * 16 = 160 = A0, 256 * 16 = 4096 = 1000, and 524287 * 16 = 8388592 = 7FFFF0.
    void offsetsOfLaterRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("offset");
        QTest::newRow("row 11") << 10 << QStringLiteral("A0");
        QTest::newRow("row 257") << 256 << QStringLiteral("1000");
        QTest::newRow("last row of 8 MB") << 524287 << QStringLiteral("7FFFF0");
    }

    void offsetsOfLaterRows()
    {
        QFETCH(int, row);
        QFETCH(QString, offset);
        frmHexView view;
        // 8 << 20 is 8388608 bytes, which divided by 16 gives the 524288 rows checked below.
        view.LoadData(QByteArray(8 << 20, '\xFF'), QString());
        const QAbstractItemModel* model = List(view)->model();
        QCOMPARE(model->rowCount(), 524288);
        QCOMPARE(model->index(row, HexDumpModel::kOffsetColumn).data().toString(), offset);
    }

    void columnsAndHeadings()
    {
        frmHexView view;
        view.LoadData(QByteArray("A"), QString());
        const QTableView* list = List(view);
        const QAbstractItemModel* model = list->model();
        QStringList headings;
        for (int column = 0; column < model->columnCount(); ++column)
            headings << model->headerData(column, Qt::Horizontal).toString();
        // The byte headings count in decimal, 00 to 15, while the offsets and the bytes are
        // hexadecimal. The hidden column and the offset column have no heading.
        QCOMPARE(headings, (QStringList{"", "", "00", "01", "02", "03", "04", "05", "06", "07", "08", "09",
                                        "10", "11", "12", "13", "14", "15", "Text"}));
        QVERIFY(list->isColumnHidden(0));
        // Only the order of the widths is compared, because their pixels depend on the font.
        QVERIFY(list->columnWidth(HexDumpModel::kTextColumn) >
                list->columnWidth(HexDumpModel::kOffsetColumn));
        QVERIFY(list->columnWidth(HexDumpModel::kOffsetColumn) >
                list->columnWidth(HexDumpModel::kFirstByteColumn));
    }

    // The copy lines up as the view does, a short last row padded, and
    // takes the rows selected, not the ones between them.
    void copyTakesTheSelectedRowsAsHexAndText()
    {
        frmHexView view;
        // 36 bytes make three rows: sixteen characters, then 01 with fifteen x, then the last x
        // with END. The middle row is the one that must not be copied.
        view.LoadData(QByteArray("0123456789abcdef\x01" + QByteArray(16, 'x') + "END"), QString());
        QTableView* list = List(view);
        for (int row : {0, 2})
            list->selectionModel()->select(list->model()->index(row, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Emptied first, so that text left from before cannot pass for the copy.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(list, QKeySequence::Copy);
        // The copy writes offsets with eight digits, where the table shows them without leading
        // zeros.
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral("00000000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n"
                           "00000020  78 45 4E 44                                      xEND\n"));
    }

    // The block has 1024 bytes. 25 is 37 in decimal and lies in row 37 / 16 = 2; 3ff is byte 1023,
    // the last one, in row 63; 400 is the first offset past the end.
    void goToOffset_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("inside a row") << "25" << 2 << QStringList();
        QTest::newRow("the last byte") << "3ff" << 63 << QStringList();
        QTest::newRow("past the end")
            << "400" << 0 << QStringList{"The block ends before offset 400: its last byte is at 3FF."};
        QTest::newRow("no number") << "-5" << 0
                                   << QStringList{"\"-5\" is no hexadecimal number, such as 1F4."};
    }

    void goToOffset()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(QStringList, messages);
        RecordingInterface ui;
        InstallUserInterface(&ui);
        frmHexView view;
        view.LoadData(QByteArray(1024, 'x'), QString());
        QTableView* list = List(view);
        // The view starts in row 0, so row 0 in the two failing cases means that the current row
        // did not move.
        list->setCurrentIndex(list->model()->index(0, 1));
        // Queued before the key press, since the prompt is answered while the key is being
        // handled.
        ui.textAnswers << typed;
        QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
        // Comes before the comparisons: a failing one returns at once, and the global pointer
        // would be left on the destroyed local object.
        InstallUserInterface(nullptr);
        QCOMPARE(ui.prompts, QStringList{"Offset (hexadecimal):"});
        QCOMPARE(list->currentIndex().row(), row);
        QCOMPARE(ui.messages, messages);
    }

    void secondBlockReplacesTheFirst()
    {
        frmHexView view;
        // Attached before the first load, it watches how the model announces both changes: from no
        // data to three rows for 40 bytes, and from three rows down to one.
        QAbstractItemModelTester tester(List(view)->model());
        view.LoadData(QByteArray(40, 'x'), QStringLiteral("Art block 1"));
        view.LoadData(QByteArray("A"), QStringLiteral("Art block 2"));
        QCOMPARE(Lines(List(view)->model()), QStringList{Line("0", {"41"}, "A")});
        // Column 0 has to stay hidden when the rows are replaced, not just after the first load.
        QVERIFY(List(view)->isColumnHidden(0));
    }
};

QTEST_MAIN(HexViewTest)
#include "test_ui_hexview.moc"
