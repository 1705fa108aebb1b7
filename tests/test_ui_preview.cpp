// The preview of blocks in the windows: the main window's pane beside the
// lists, its exports from the popup, the hex view's tab, and the controls
// of animations and sounds.
#include "BlockEncoders.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "pictures/mArtPicture.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mSoundWave.h"
#include "ui/frmHexView.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uBlockPreview.h"
#include "ui/uScrollPicture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace BlockEncoders;

namespace
{

// The reason expected for the block "cut", whose three letters are the 3 bytes named at the end.
const QString kCutStaticReason = QStringLiteral("the header of static art needs 8 bytes; the block has 3");

// The stretch changes the pattern, so Tile(3), Tile(4) and Tile(5) stand for different pictures
// and a mix-up of blocks shows.
QByteArray Tile(int stretch)
{
    return LandTile(Pattern(44, 44, stretch));
}

void Store(Patch& patch, int fileId, qint32 block, const QByteArray& data)
{
    patch.StoreBlock(fileId, block, 0, data.constData(), qint32(data.size()));
    patch.Recount(fileId, fileId);
}

// A frame of 3 x 4 pixels, hence the 12 entries, all with the same palette index. Frames with
// different indexes give pictures that can be told apart.
AnimFrame Frame(int index)
{
    return {{0, -4}, 3, 4, std::vector<int>(12, index)};
}

std::array<quint16, 256> Palette()
{
    std::array<quint16, 256> palette{};
    // 0x0421 has the lowest bit of each of three 5-bit groups set, so index 1 gives 0x0421, 2
    // gives 0x0842 and 3 gives 0x0C63: different values for the frames used below. The mask keeps
    // the result within 15 bits once larger indexes carry over.
    for (int i = 0; i < 256; ++i)
        palette[i] = quint16(i * 0x0421 & 0x7FFF);
    return palette;
}

} // namespace

// The settings are isolated once and not cleared between tests, so a test that changes one has to
// put it back. The test of the hidden pane does so by switching the preview on again before it
// ends.
class PreviewWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    // The current row's picture beside the list, the decoder's reason for a
    // block it cannot draw, and a replaced block drawn anew.
    void paneFollowsTheCurrentRow()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Art, 0, Tile(3));
        // Three bytes under the number of a static tile: too few for the header, so the decoder
        // returns a reason and no picture.
        Store(patch.store, FileId::Art, 0x4001, "cut");
        mMenu::Pages_Update(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ShowKind(window, FileId::Art);
        QTableView* list = window.ListOf(FileId::Art);
        QVERIFY(!window.pagePreview->isHidden());
        QVERIFY(list->geometry().right() < window.pagePreview->geometry().left());

        list->setCurrentIndex(list->model()->index(0, 1));
        // The pane is given time to catch up: QTRY_COMPARE keeps running the event loop and
        // comparing until the picture matches or the time is up.
        QTRY_COMPARE(window.pagePreview->ShownPicture(), mArtPicture::DecodeLand(Tile(3)).image);
        QVERIFY(window.pagePreview->lblReason->isHidden());

        list->setCurrentIndex(list->model()->index(1, 1));
        QTRY_VERIFY(!window.pagePreview->lblReason->isHidden());
        QVERIFY(window.pagePreview->lblReason->text().contains(kCutStaticReason));
        QVERIFY(window.pagePreview->ShownPicture().isNull());

        list->setCurrentIndex(list->model()->index(0, 1));
        QTRY_COMPARE(window.pagePreview->ShownPicture(), mArtPicture::DecodeLand(Tile(3)).image);
        // The current row stays the same here, so the new picture can come only from the pane
        // noticing the change to the patch.
        Store(patch.store, FileId::Art, 0, Tile(5));
        QTRY_COMPARE(window.pagePreview->ShownPicture(), mArtPicture::DecodeLand(Tile(5)).image);

        // Animdata blocks have no picture, so the pane hides itself although the menu entry is
        // still checked.
        ShowKind(window, FileId::Animdata);
        QVERIFY(window.pagePreview->isHidden());
    }

    // Three windows follow one another on the same patch, the first two ending with their blocks,
    // so each later one starts from the stored setting. The second also checks that the list takes
    // the full width while the pane is hidden, and then turns the pane on for the third.
    void hiddenPaneStaysHiddenAfterARestart()
    {
        TestPatch patch;
        {
            frmStart window(patch.store);
            QVERIFY(window.mnuPreview->isChecked());
            window.mnuPreview->trigger();
        }
        {
            frmStart window(patch.store);
            QVERIFY(!window.mnuPreview->isChecked());
            mMenu::Pages_Update(window);
            ShowKind(window, FileId::Gumps);
            QVERIFY(window.pagePreview->isHidden());
            QCOMPARE(window.ListOf(FileId::Gumps)->width(), window.pageMap->width());
            window.mnuPreview->trigger();
            QVERIFY(!window.pagePreview->isHidden());
        }
        frmStart window(patch.store);
        QVERIFY(window.mnuPreview->isChecked());
    }

    // The selected blocks go to export/ under their .dat names; the user is
    // told which block could not be drawn and why.
    void popupExportsPicturesAndSounds()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // The export name joins the number of the kind and the block number in hex, so Art block
        // 0x1F4 becomes 4_1F4.png.
        Store(patch.store, FileId::Art, 0x1F4, Tile(3));
        Store(patch.store, FileId::Art, 0x4001, "cut");
        Store(patch.store, FileId::Art, 0x4002, Tile(4));
        const QByteArray sound = Sound(QStringLiteral("bell.wav"), {5, -5, 9});
        Store(patch.store, FileId::Sound, 2, sound);
        mMenu::Pages_Update(window);
        // Rows 0 and 1 are blocks 0x1F4 and 0x4001. Block 0x4002 could be drawn but is not
        // selected, so no file may appear for it.
        SelectRows(window.ListOf(FileId::Art), {0, 1});
        mMenu::PopupMenu_Run(window, QStringLiteral("PNG 4"));
        // QImage counts images of different formats as unequal, and a PNG need not load in the
        // format the decoder produces, so it is converted before the comparison.
        QCOMPARE(QImage(patch.Path("export/4_1F4.png")).convertToFormat(QImage::Format_ARGB32),
                 mArtPicture::DecodeLand(Tile(3)).image);
        QVERIFY(!QFileInfo::exists(patch.Path("export/4_4002.png")));
        QCOMPARE(patch.ui.messages,
                 QStringList{"1 of 2 blocks could not be exported:\nArt block 0x4001: " + kCutStaticReason});
        QCOMPARE(patch.ui.kinds.last(), UserInterface::MessageKind::Warning);
        QVERIFY(patch.ui.waits.contains(QStringLiteral("Exporting Art. Please wait.")));
        const QString exportFolder = patch.Folder() + "export" + QDir::separator();
        QCOMPARE(window.sbStart->currentMessage(),
                 "Exported 1 block as PNG files to " + exportFolder + "; 1 skipped");

        SelectRows(window.ListOf(FileId::Sound), {0});
        mMenu::PopupMenu_Run(window, QStringLiteral("wav 8"));
        QCOMPARE(patch.ReadFile("export/8_2.wav"), mSoundWave::ToWav(sound).bytes);
        // Still the one message from the Art export: a run without skipped blocks reports in the
        // status bar alone.
        QCOMPARE(patch.ui.messages.size(), 1);
        QCOMPARE(window.sbStart->currentMessage(), "Exported 1 block as WAV files to " + exportFolder);
    }

    void hexViewShowsThePreviewTab()
    {
        TestPatch patch;
        frmHexView view;
        const QByteArray gump = Gump(Pattern(12, 9));
        view.LoadData(gump, QStringLiteral("Gumps block 1"));
        view.LoadPreview(FileId::Gumps, 1, GumpExtra(12, 9), gump);
        auto* tabs = view.findChild<QTabWidget*>(QStringLiteral("tabBlock"));
        auto* preview = view.findChild<uBlockPreview*>(QStringLiteral("picBlock"));
        QVERIFY(tabs->isTabVisible(1));
        QCOMPARE(preview->ShownPicture(), mGumpPicture::Decode(gump, GumpExtra(12, 9)).image);
        // The bytes are the same as before; only the size passed beside them differs. A gump's
        // width and height come from that value, and one past the limit gives a reason in place of
        // a picture.
        view.LoadPreview(FileId::Gumps, 1, GumpExtra(0xFFFF, 0xFFFF), gump);
        QVERIFY(preview->lblReason->text().contains(QStringLiteral("larger than the 4096 x 4096")));
        view.LoadPreview(FileId::Animdata, 1, 0, gump);
        QVERIFY(!tabs->isTabVisible(1));
    }

    void animationPlaysItsFrames()
    {
        TestPatch patch;
        uBlockPreview preview;
        preview.ShowBytes(FileId::Anim, 0, 0, Anim(Palette(), {Frame(1), Frame(2), Frame(3)}));
        const std::vector<QImage> frames = preview.Shown().pictures;
        QCOMPARE(int(frames.size()), 3);
        // The preview itself is not shown in this test, so isVisible() would be false for each of
        // its controls. isHidden() tells whether a control was hidden on purpose.
        QVERIFY(!preview.cmdPlay->isHidden());
        QCOMPARE(preview.sldFrame->maximum(), 2);
        QCOMPARE(preview.ShownPicture(), frames[0]);
        preview.cmdPlay->click();
        QVERIFY(preview.tmrPlay->isActive());
        // Calls the timer's method directly, so the test neither waits nor depends on the playing
        // speed. With three frames the calls lead from frame 0 to 1, then 2, then back to 0.
        preview.tmrPlay_Timer();
        QCOMPARE(preview.ShownPicture(), frames[1]);
        QCOMPARE(preview.lblFrame->text(), QStringLiteral("2 of 3"));
        preview.tmrPlay_Timer();
        preview.tmrPlay_Timer();
        QCOMPARE(preview.ShownPicture(), frames[0]);
        preview.cmdPlay->click();
        QVERIFY(!preview.tmrPlay->isActive());
        preview.ShowBytes(FileId::Art, 0, 0, Tile(3));
        QVERIFY(preview.cmdPlay->isHidden());
    }

    // The picture's size and the zoom it is drawn at; the box and the keys
    // on the picture choose the zoom, and a zoomed picture larger than the
    // pane scrolls.
    void zoomFitsOrMagnifies_data()
    {
        QTest::addColumn<bool>("wide"); // a 300 x 120 gump, else a land tile
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("zoomIndex");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("fit: whole steps up to four") << false << QList<int>{} << 0 << "44 × 44 pixels at 4×" << false;
        // The pane is 420 x 400. The tile would fit even at 8 times, 352 pixels, but fitting stops
        // at 4. The gump would be 600 pixels wide at twice its size, so it stays at 1.
        QTest::newRow("fit: what fits") << true << QList<int>{} << 0 << "300 × 120 pixels at 1×" << false;
        QTest::newRow("1 key") << false << QList<int>{Qt::Key_1} << 1 << "44 × 44 pixels at 1×" << false;
        QTest::newRow("4 key, past the pane") << true << QList<int>{Qt::Key_4} << 3 << "300 × 120 pixels at 4×"
                                              << true;
        // From 4 the minus key goes to 2, the next entry of the box, not to 3. At 600 pixels the
        // gump is still wider than the pane and scrolls.
        QTest::newRow("minus steps down") << true << QList<int>{Qt::Key_4, Qt::Key_Minus} << 2
                                          << "300 × 120 pixels at 2×" << true;
        QTest::newRow("F fits again") << true << QList<int>{Qt::Key_2, Qt::Key_F} << 0 << "300 × 120 pixels at 1×"
                                      << false;
    }

    void zoomFitsOrMagnifies()
    {
        QFETCH(bool, wide);
        QFETCH(QList<int>, keys);
        QFETCH(int, zoomIndex);
        QFETCH(QString, size);
        QFETCH(bool, scrolls);
        uBlockPreview preview;
        preview.resize(420, 400);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        if (wide)
            preview.ShowBytes(FileId::Gumps, 0, GumpExtra(300, 120), Gump(Pattern(300, 120, 7)));
        else
            preview.ShowBytes(FileId::Art, 0, 0, Tile(3));
        QVERIFY(preview.cboZoom->isVisible());
        for (int key : keys)
            QTest::keyClick(preview.picPreview, Qt::Key(key));
        QCOMPARE(preview.cboZoom->currentIndex(), zoomIndex);
        // The size and the scroll bars may settle only after the layout has run, so both are
        // polled.
        QTRY_COMPARE(preview.lblSize->text(), size);
        QTRY_COMPARE(preview.scrPreview->horizontalScrollBar()->maximum() > 0, scrolls);
        // The length is given because the text ends in a zero byte: 1 count byte, 6 letters and
        // the zero make 8. Without it the array would stop before the zero.
        preview.ShowBytes(FileId::Skills, 0, 0, QByteArray("\x01Hiding\0", 8));
        QVERIFY(preview.cboZoom->isHidden());
    }

    void saveOffersTheExportName()
    {
        TestPatch patch;
        uBlockPreview preview;
        const QByteArray sound = Sound(QStringLiteral("bell.wav"), {1, 2, 3, 4});
        preview.ShowBytes(FileId::Sound, 0x10, 0, sound);
        QCOMPARE(preview.cmdSave->text(), QStringLiteral("Save as WAV"));
        // Four samples last far less than half a millisecond at common sampling rates, so the time
        // rounds to 0.000.
        QVERIFY(preview.lblSound->text().startsWith(QStringLiteral("bell.wav: 0.000 s, 4 samples")));
        patch.ui.fileAnswers << patch.Path("bell.wav");
        preview.cmdSave_Click();
        QCOMPARE(patch.ReadFile("bell.wav"), mSoundWave::ToWav(sound).bytes);
        // The third entry recorded for the dialog is the proposed path. Block 0x10 is offered as
        // 8_10.wav, in hex like the popup's exports, while the file goes where the user chose.
        QCOMPARE(patch.ui.fileDialogs.last().value(2), QDir(patch.Path("export")).filePath("8_10.wav"));

        // The same preview now shows another kind, so the button's text and the format it saves
        // have to change with the block.
        preview.ShowBytes(FileId::Art, 2, 0, Tile(3));
        QCOMPARE(preview.cmdSave->text(), QStringLiteral("Save as PNG"));
        patch.ui.fileAnswers << patch.Path("tile.png");
        preview.cmdSave_Click();
        QCOMPARE(QImage(patch.Path("tile.png")).convertToFormat(QImage::Format_ARGB32),
                 mArtPicture::DecodeLand(Tile(3)).image);
        QCOMPARE(patch.ui.messages, QStringList());
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file, so moc's output is included after it.
QTEST_MAIN(PreviewWindowTest)
#include "test_ui_preview.moc"
