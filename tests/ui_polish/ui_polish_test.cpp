// The desktop program as a new user meets it: no file lost or overwritten
// unasked, no refusal without a word, and the main window's polish; through
// the real widgets, offscreen on the simulated board.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <cstdlib>
#include <limits>

#include "device/cdac.h"
#include "files/settings_file.h"
#include "model/texts.h"
#include "synthesis/synthesis.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"
#include "ui/doc/ui_hooks.h"
#include "ui/view/graph_render.h"
#include "ui/view/orvane_view.h"

#include "tests/ui/ui_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsGrid(QRgb c)
{
    return c == ColorOf(kGridMinor).rgb() || c == ColorOf(kGridMajor).rgb();
}

// Topmost row of colour `c` in column x, -1 when none.
int TopOf(const QImage& image, int x, QRgb c)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == c)
            return y;
    return -1;
}

QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            texts << a->text();
    return texts;
}

} // namespace

class UiPolishTest : public QObject, public UiFixture {
    Q_OBJECT

  private:
    template <typename T> T* Find(int id) const { return child_->findChild<T*>(QString::number(id)); }
    QMenu* FileMenu() const { return frame_->menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu")); }
    // A copy of an example in the test's folder (Save must not touch the tree).
    QString Example(const char* name) const
    {
        const QString copy = Path(name);
        QFile::remove(copy);
        QFile::copy(QStringLiteral(ORVANE_EXAMPLES "/") + QLatin1String(name), copy);
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    // Reopens the main window on the board described by `config`.
  private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InstallHooks(1);
    }

    void init() { QVERIFY(OpenEnglishFrame()); }

    void cleanup()
    {
        CloseFrame();
        UseBoard(QString());
        SetDensityOverride(0);
    }

    // ---- files: nothing lost -----------------------------------------------

    void openTakesThePathAndTheTitle()
    {
        next_file_ = Path("a.ini");
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(child_->Doc().Title(), QStringLiteral("a.ini"));
        const QByteArray saved = Contents(Path("a.ini"));

        const QString multi = Example("multichannel.ini");
        next_file_ = multi;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QVERIFY(boxes_.empty());
        QCOMPARE(child_->Doc().PathName(), multi);
        QCOMPARE(child_->Doc().Title(), QStringLiteral("multichannel.ini"));
        QVERIFY(frame_->windowTitle().startsWith(QStringLiteral("multichannel.ini")));

        // Save writes the opened file, never the one saved before.
        next_file_.reset();
        child_->Doc().Session().SetTriggers(Settings().clock_type, Settings().start_trigger,
                                            Settings().stop_trigger, 7);
        QVERIFY(frame_->RunCommand(cmd::kSave));
        QCOMPARE(Contents(Path("a.ini")), saved);
        GenerationSettings read;
        int16_t mode = -1;
        QCOMPARE(ReadSettingsFile(multi.toStdString(), read, mode), 0);
        QCOMPARE(read.repeat_times, 7);

        // A failed open leaves the document as it was.
        WriteFile(Path("junk.ini"), "no settings\n");
        next_file_ = Path("junk.ini");
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QCOMPARE(child_->Doc().PathName(), multi);
    }

    void saveAsAsksBeforeReplacing()
    {
        const QString path = Path("keep.ini");
        WriteFile(path, "precious\n");
        next_file_ = path;
        next_answer_ = false; // No: nothing is written
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(questions_.size(), size_t(1));
        QCOMPARE(questions_[0].buttons, QuestionButtons::kYesNo);
        QVERIFY(questions_[0].text.contains(QStringLiteral("keep.ini already exists")));
        QCOMPARE(Contents(path), QByteArray("precious\n"));
        QVERIFY(child_->Doc().PathName().isEmpty());

        next_answer_ = true; // Yes: replaced
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(questions_.size(), size_t(2));
        QVERIFY(Contents(path).startsWith("[Settings]") || Contents(path) != "precious\n");
        QCOMPARE(child_->Doc().PathName(), path);

        // A new name is not asked about; data files are asked about as well.
        next_file_ = Path("new.ini");
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(questions_.size(), size_t(2));
        next_file_ = Path("new.ini");
        next_answer_ = false;
        QVERIFY(frame_->RunCommand(cmd::kSaveAllChannels));
        QCOMPARE(questions_.size(), size_t(3));
        QVERIFY(Contents(Path("new.ini")).contains("frequency"));
        QVERIFY(boxes_.empty());
    }

    // A name without extension gets ".ini" (as the automation export does),
    // the dialog starts in the document's folder with its name, and No to
    // the replace question opens the dialog again.
    void saveAsCompletesTheNameAndStartsAtTheDocument()
    {
        struct Case {
            const char* typed;
            const char* written;
        } cases[] = {{"plain", "plain.ini"},
                     {"dotted.v2", "dotted.v2.ini"},
                     {"kept.ini", "kept.ini"},
                     {"upper.INI", "upper.INI.ini"}};
        for (const Case& c : cases) {
            next_file_ = Path(c.typed);
            QVERIFY(frame_->RunCommand(cmd::kSaveAs));
            QVERIFY2(Contents(Path(c.written)).startsWith("Generator Waveform"), c.written);
            QCOMPARE(child_->Doc().PathName(), Path(c.written));
            QVERIFY(!QFile::exists(Path(c.typed)) || QString::fromLatin1(c.typed) == c.written);
        }
        QVERIFY(boxes_.empty());

        // The next Save As starts at the file the document now is.
        file_requests_.clear();
        next_file_.reset(); // cancelled
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(file_requests_.size(), size_t(1));
        QCOMPARE(file_requests_[0].start, Path("upper.INI.ini"));
        // An opened file is where its Save As starts; a new document starts
        // with its title as the name.
        const QString opened = Path("opened.ini");
        QFile::copy(QStringLiteral(ORVANE_EXAMPLES "/sine.ini"), opened);
        QFile(opened).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        next_file_ = opened;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        file_requests_.clear();
        next_file_.reset();
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(file_requests_.back().start, opened);
        CloseFrame();
        QVERIFY(OpenFrame(kLcidEnglish));
        file_requests_.clear();
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(QFileInfo(file_requests_.back().start).fileName(),
                 child_->Doc().Title() + QStringLiteral(".ini"));

        // "keep" is "keep.ini", which exists: asked; No opens the dialog again
        // at that name, where the user picks another.
        const QString keep = Path("keep.ini");
        WriteFile(keep, "precious\n");
        questions_.clear();
        file_requests_.clear();
        next_file_ = Path("keep");
        next_answer_ = false;
        file_after_no_ = Path("other");
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(questions_.size(), size_t(1));
        QVERIFY(questions_[0].text.contains(QStringLiteral("keep.ini already exists")));
        QCOMPARE(file_requests_.size(), size_t(2));
        QCOMPARE(file_requests_[1].start, keep);
        QCOMPARE(Contents(keep), QByteArray("precious\n"));
        QVERIFY(Contents(Path("other.ini")).startsWith("Generator Waveform"));
        QCOMPARE(child_->Doc().PathName(), Path("other.ini"));
        next_answer_ = true;
    }

    void theCapacityBoxSaysWhy()
    {
        // A board too small for the set-up: its timing check fails on Save As.
        QVERIFY(ReopenOnBoard("[DAC000]\nmemory = 8\n"));
        ForgetDialogs();
        next_file_ = Path("small.ini");
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QVERIFY(!boxes_.empty());
        for (const BoxRecord& b : boxes_) {
            QCOMPARE(b.caption, QStringLiteral("Error"));
            QCOMPARE(b.text, QString::fromStdString(LoadText(51015)));
        }
    }

    // ---- refusals in words ---------------------------------------------------

    void saveDataOfAnUnbuildableSetupSaysWhy()
    {
        // A board whose memory holds more than the output buffer: the set-up
        // passes the timing, the buffer cannot take its samples: one box, no
        // file.
        QVERIFY(ReopenOnBoard("[DAC000]\nmemory = 1000000\n"));
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(Arrange([](GenerationSettings& s) {
            s.channels = 16;
            ResizeChannelList(s, 16);
            s.flag_data_num = 1;
            s.data_num = 2000;
            s.oscillation_type = kAutoBurst;
            s.oscillation_wave_num = 10;
            s.oscillation_stop_wave_num = 6;
        }));
        QVERIFY(!child_->Doc().output.built);
        for (int command : {cmd::kSaveChannel, cmd::kSaveAllChannels}) {
            ForgetDialogs();
            next_file_ = Path("samples.csv");
            QVERIFY(frame_->RunCommand(command));
            QVERIFY(!QFile::exists(Path("samples.csv")));
            QCOMPARE(boxes_.size(), size_t(1));
            QCOMPARE(boxes_[0].text, QString::fromStdString(LoadText(51015)));
        }
        // A set-up the panel itself refuses (16 channels of 1000 samples in a
        // memory of 4000) has said so once already.
        QVERIFY(ReopenOnBoard("[DAC000]\nmemory = 4000\n"));
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(Arrange([](GenerationSettings& s) {
            s.channels = 16;
            ResizeChannelList(s, 16);
        }));
        ForgetDialogs();
        next_file_ = Path("samples.csv");
        QVERIFY(frame_->RunCommand(cmd::kSaveAllChannels));
        QCOMPARE(boxes_.size(), size_t(1));
    }

    void clockErrorShowsTheStoppedStateFirst()
    {
        QVERIFY(ReopenOnBoard("[DAC000]\nclock_error_after_ms = 30\n"));
        QString status_at_box;
        int running_at_box = -1;
        uint32_t face_at_box = 0;
        SetMessageBoxHook([&](const BoxRecord& b) {
            boxes_.push_back(b);
            status_at_box = frame_->StatusText();
            running_at_box = child_->Doc().running;
            face_at_box = Find<SetColorButton>(1025)->face_colour;
        });
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        QTRY_COMPARE_WITH_TIMEOUT(boxes_.size(), size_t(1), 10000);
        InstallHooks(1);
        QVERIFY(boxes_[0].text.startsWith(QStringLiteral("Stop logging")));
        QCOMPARE(status_at_box, QStringLiteral("Stopped"));
        QCOMPARE(running_at_box, 0);
        QCOMPARE(face_at_box, 0xF0F0F0u);
        QVERIFY(frame_->Action(cmd::kStart)->isEnabled());
    }

    void advancedToBasicAsksFirst()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QCOMPARE(child_->Doc().mode, int16_t(1));
        QVERIFY(questions_.empty()); // nothing to lose that way
        const GenerationSettings& s = Settings();

        // Nothing Basic would drop: no question.
        QVERIFY(frame_->RunCommand(cmd::kModeBasic));
        QVERIFY(questions_.empty());
        QCOMPARE(child_->Doc().mode, int16_t(0));

        // A duty of 30 on channel 0: Cancel keeps Advanced and the set-up.
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(Arrange([](GenerationSettings& d) { d.channel_list[0].duty = 30.0f; }));
        next_answer_ = false;
        QVERIFY(frame_->RunCommand(cmd::kModeBasic));
        QCOMPARE(questions_.size(), size_t(1));
        QCOMPARE(questions_[0].buttons, QuestionButtons::kOkCancel);
        QCOMPARE(questions_[0].caption, QStringLiteral("Confirmation"));
        QVERIFY(questions_[0].text.contains(QStringLiteral("discarded")));
        QCOMPARE(child_->Doc().mode, int16_t(1));
        QCOMPARE(s.channel_list[0].duty, 30.0f);
        QVERIFY(frame_->Action(cmd::kModeAdvanced)->isChecked());

        // OK switches as before.
        next_answer_ = true;
        QVERIFY(frame_->RunCommand(cmd::kModeBasic));
        QCOMPARE(child_->Doc().mode, int16_t(0));
        QCOMPARE(s.channel_list[0].duty, 50.0f);

        // An automation switch never asks.
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(Arrange([](GenerationSettings& d) { d.channel_list[0].duty = 30.0f; }));
        questions_.clear();
        QCOMPARE(child_->Doc().Session().SetModeChecked(0), 27000);
        QVERIFY(questions_.empty());
        QCOMPARE(child_->Doc().mode_shown, int16_t(0));
    }

    void dutySweepUnitIsAPercentSign()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(frame_->RunCommand(1061)); // square
        auto* sweep = Find<QComboBox>(1032);
        QVERIFY(sweep);
        sweep->setCurrentIndex(1);
        emit sweep->activated(1);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("%"));
        QCOMPARE(Find<QLabel>(1094)->text(), QStringLiteral("%"));
    }

    // ---- the main window -------------------------------------------------------

    void recentFiles()
    {
        Profile().remove(QStringLiteral("Recent File List"));
        CloseFrame();
        QVERIFY(OpenFrame(kLcidEnglish));
        QMenu* file = FileMenu();
        QVERIFY(file);
        QVERIFY(frame_->RecentActions().empty());
        QVERIFY(MenuTexts(file).contains(QStringLiteral("Recent")));

        // Opened and saved files, newest first, four at most, each once.
        const QString names[] = {QStringLiteral("r1.ini"), QStringLiteral("r2.ini"), QStringLiteral("r3.ini"),
                                 QStringLiteral("r4.ini"), QStringLiteral("r5.ini")};
        for (const QString& n : names) {
            next_file_ = dir_.filePath(n);
            QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        }
        next_file_ = dir_.filePath(names[2]);
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        const QStringList expected = {dir_.filePath(names[2]), dir_.filePath(names[4]),
                                      dir_.filePath(names[3]), dir_.filePath(names[1])};
        QCOMPARE(frame_->RecentFiles(), expected);
        QCOMPARE(frame_->RecentActions().size(), size_t(4));
        file = FileMenu();
        const QStringList texts = MenuTexts(file);
        QVERIFY(!texts.contains(QStringLiteral("Recent")));
        QVERIFY(texts.contains(QStringLiteral("&1 r3.ini")));
        QVERIFY(texts.contains(QStringLiteral("&4 r2.ini")));

        // Kept in the per-user settings: a new window lists them too.
        CloseFrame();
        QVERIFY(OpenFrame(kLcidEnglish));
        QCOMPARE(frame_->RecentFiles(), expected);

        // Choosing an entry opens that file.
        frame_->RecentActions()[3]->trigger();
        QCOMPARE(child_->Doc().PathName(), dir_.filePath(names[1]));
        QCOMPARE(frame_->RecentFiles().front(), dir_.filePath(names[1]));
    }

    void windowFitsTheScreen()
    {
        const QRect area = frame_->screen()->availableGeometry();
        for (const double dpi : {96.0, 192.0}) {
            CloseFrame();
            SetDensityOverride(dpi);
            QVERIFY(OpenFrame(kLcidEnglish));
            const QRect g = frame_->frameGeometry();
            QVERIFY2(area.contains(g), qPrintable(QStringLiteral("%1 dpi: %2x%3 at %4,%5 in %6x%7")
                                                      .arg(dpi)
                                                      .arg(g.width())
                                                      .arg(g.height())
                                                      .arg(g.x())
                                                      .arg(g.y())
                                                      .arg(area.width())
                                                      .arg(area.height())));
            QVERIFY(
                area.contains(frame_->statusBar()->mapToGlobal(frame_->statusBar()->rect().bottomRight())));
            // No smaller than the Advanced panel beside a readable graph.
            QVERIFY(frame_->minimumWidth() >=
                    qMin(ToWidgetPixels(frame_.get(), 480 * dpi / 96), area.width() - 16));
            QVERIFY(frame_->minimumHeight() > 0);
        }
    }

    void lockPanesShowTheRealStateOrNothing()
    {
        // The offscreen platform reports no lock state: the panes are hidden
        // rather than showing texts that never change.
        for (int id : {59137, 59138, 59139}) {
            auto* pane = frame_->findChild<QLabel*>(QString::number(id));
            QVERIFY(pane);
            QVERIFY(!pane->isVisible());
        }
    }

    // A lock that is off is greyed in every look: its text stands out less
    // from the bar than a lock that is on.
    void lockPanesGreyWhenOffInEveryLook_data()
    {
        QTest::addColumn<int>("look");
        for (int look : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219, 300})
            QTest::newRow(qPrintable(QString::number(look))) << look;
    }
    void lockPanesGreyWhenOffInEveryLook()
    {
        QFETCH(int, look);
        CloseFrame();
        frame_ = std::make_unique<CMainFrame>(kLcidEnglish, look);
        child_ = frame_->NewDocument();
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        auto* pane = frame_->findChild<QLabel*>(QStringLiteral("59137"));
        QVERIFY(pane);
        pane->show(); // the offscreen platform has no lock states: shown by hand
        QTest::qWait(10);
        // How far the text's most distinct pixel is from the bar behind it.
        auto contrast = [&](bool on) {
            pane->setEnabled(on);
            const QImage image = pane->parentWidget()->grab(pane->geometry()).toImage();
            const QColor back = image.pixelColor(1, 1);
            int best = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    best =
                        std::max(best, std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                                           std::abs(c.blue() - back.blue()));
                }
            return best;
        };
        const int on = contrast(true);
        const int off = contrast(false);
        QVERIFY2(on > 150, qPrintable(QStringLiteral("on %1").arg(on)));
        QVERIFY2(off < on - 100, qPrintable(QStringLiteral("on %1, off %2").arg(on).arg(off)));
        QVERIFY2(off > 40, qPrintable(QStringLiteral("off %1: still readable").arg(off)));
    }

    // ---- the graph ---------------------------------------------------------

    void manyPeriodsKeepTheGridOpen_data()
    {
        QTest::addColumn<int>("periods");
        for (int n : {300, 900, 1002, 5000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void manyPeriodsKeepTheGridOpen()
    {
        QFETCH(int, periods);
        auto* view = qobject_cast<COrvaneView*>(child_->GraphView());
        QVERIFY(view);
        child_->Doc().ShownRecords().output.period_count = periods;
        view->RefreshGraph();
        const QImage& image = view->Surface();
        const int w = image.width();
        QVERIFY(w > 200);
        // Just below the plot's top edge: grid lines only, no trace. Major
        // lines (2 px, solid) never closer than 24 px: no hatch.
        const int y = 22;
        const QRgb major = ColorOf(kGridMajor).rgb();
        int last = -100;
        int last_major = -100;
        int lines = 0;
        for (int x = 56; x < w - 21; ++x) {
            if (!IsGrid(image.pixel(x, y)))
                continue;
            if (x - last > 1) { // a 2-pixel major line is one line
                QVERIFY2(x - last >= 5, qPrintable(QStringLiteral("lines at %1 and %2").arg(last).arg(x)));
                ++lines;
                if (image.pixel(x, y) == major) {
                    QVERIFY2(x - last_major >= 23,
                             qPrintable(QStringLiteral("major lines at %1 and %2").arg(last_major).arg(x)));
                    last_major = x;
                }
            }
            last = x;
        }
        QVERIFY(lines > 0);
        QVERIFY(lines <= (w - 75) / 6);
    }

    // What the board will not play as set is said in the status bar and on
    // the printout; the set-up stays as it is.
    void fidelityNoticesInTheStatusBarAndThePrintout()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(Arrange([](GenerationSettings& s) {
            s.channels = 3;
            ResizeChannelList(s, 3);
            s.frequency = 1000.0f;
            s.channel_list[0].sweep = 1;
            s.channel_list[0].sweep_time = 10;
            s.channel_list[0].sweep_item1 = 1000.0f;
            s.channel_list[0].sweep_item2 = 2000.0f;
            s.channel_list[1].waveform = kSquare;
            s.channel_list[2].waveform = kTriangle;
        }));
        const GenerationSettings& s = Settings();
        QLabel* pane = frame_->MessagePane();
        QVERIFY(pane->isVisible());
        const QString shown = pane->text().split(QLatin1Char('\n')).join(QLatin1Char(' '));
        QVERIFY2(shown.contains(QStringLiteral("Fewer than 4 points per period on CH 0, CH 1, CH 2")),
                 qPrintable(shown));
        QVERIFY2(pane->toolTip().contains(QStringLiteral("CH 1: fewer than 4 points per period (1)")),
                 qPrintable(pane->toolTip()));
        QVERIFY(boxes_.empty());
        QCOMPARE(s.channels, int16_t(3)); // nothing refused
        QCOMPARE(s.channel_list[0].sweep, int16_t(1));

        // The printout (and its preview) carries a row per notice.
        auto* view = qobject_cast<COrvaneView*>(child_->GraphView());
        GraphRenderer::PageDevice a4; // at 1200 dpi
        a4.page_px = QSize(9921, 14031);
        const PageGeometry page =
            view->Renderer().PageFor(a4, child_->Doc().Records(), QString(), QDateTime(), 20, 10);
        QStringList rows;
        for (const PageInfoRow& r : page.info)
            if (r.wide)
                rows << QString::fromStdString(r.label);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[0].startsWith(QStringLiteral("CH 0: fewer than 4 points per period (0.5)")),
                 qPrintable(rows[0]));

        // A refusal and the notices side by side; a click ends the refusal only.
        frame_->ShowStatusMessage(QStringLiteral("refused"));
        QVERIFY(pane->text().startsWith(QStringLiteral("refused\n")));
        QTest::mouseClick(child_->GraphView(), Qt::LeftButton);
        QVERIFY(!pane->text().contains(QStringLiteral("refused")));
        QVERIFY(pane->isVisible());

        // Set right, the notices go.
        QVERIFY(Arrange([](GenerationSettings& d) {
            d.channel_list[0].sweep = 0;
            d.frequency = 10.0f;
        }));
        QVERIFY(!pane->isVisible());
    }

    // With ORVANE_SCREENSHOTS: the window, the print preview and the status
    // bar's notices over 1 ... 900 periods, in English and Japanese.
    void timeAxisPictures()
    {
        const QString out = ScreenshotFolder();
        if (out.isEmpty())
            QSKIP("ORVANE_SCREENSHOTS not set");
        for (int lcid : {kLcidEnglish, kLcidJapanese}) {
            const QString lang = lcid == kLcidEnglish ? QStringLiteral("en") : QStringLiteral("ja");
            CloseFrame();
            SetLanguage(lcid);
            InstallQtTranslations(lcid);
            ForgetDialogs();
            QVERIFY(OpenFrame(lcid));
            QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
            for (int periods : {1, 30, 60, 300, 900}) {
                // A sine through them all and a square whose duty sweep spans them.
                QVERIFY(Arrange([periods](GenerationSettings& s) {
                    s.channels = 2;
                    ResizeChannelList(s, 2);
                    s.frequency = 10.0f;
                    s.flag_data_num = 1;
                    s.data_num = 10000;
                    s.channel_list[0].amplitude = 5.0f;
                    s.channel_list[1].waveform = kSquare;
                    s.channel_list[1].amplitude = 3.0f;
                    s.channel_list[1].sweep = 1;
                    s.channel_list[1].sweep_time = static_cast<int16_t>(periods);
                    s.channel_list[1].sweep_item1 = 50.0f;
                    s.channel_list[1].sweep_item2 = 50.0f;
                }));
                QTest::qWait(50);
                const QString name = QStringLiteral("/periods%1_%2").arg(periods).arg(lang);
                frame_->grab().save(out + name + QStringLiteral("_window.png"));
                SetModalHook([&](QDialog& preview) {
                    preview.resize(900, 1100);
                    preview.show();
                    QTest::qWait(300);
                    preview.grab().save(out + name + QStringLiteral("_preview.png"));
                    return int(QDialog::Accepted);
                });
                QVERIFY(frame_->RunCommand(cmd::kPrintPreview));
                InstallHooks(1);
            }
            // The users' set-up: notices in the status bar.
            QVERIFY(Arrange([](GenerationSettings& s) {
                s.channels = 3;
                ResizeChannelList(s, 3);
                s.frequency = 1000.0f;
                s.flag_data_num = 0;
                s.channel_list[1].sweep = 0;
                s.channel_list[0].sweep = 1;
                s.channel_list[0].sweep_time = 10;
                s.channel_list[0].sweep_item1 = 1000.0f;
                s.channel_list[0].sweep_item2 = 2000.0f;
                s.channel_list[1].waveform = kSquare;
                s.channel_list[2].waveform = kTriangle;
            }));
            QTest::qWait(50);
            frame_->grab().save(out + QStringLiteral("/notices_%1.png").arg(lang));
        }
        SetLanguage(kLcidEnglish);
        InstallQtTranslations(kLcidEnglish);
    }

    void dacStepsView()
    {
        QVERIFY(ReopenOnBoard("[DAC000]\nresolution = 12\n"));
        auto* view = qobject_cast<COrvaneView*>(child_->GraphView());
        QAction* steps = frame_->Action(cmd::kDacSteps);
        QVERIFY(steps && steps->isCheckable());
        QVERIFY(!steps->isChecked()); // off by default
        QVERIFY(!view->Renderer().DacSteps());

        // 10 mV on +-10 V: a flat line, unless drawn as the board's codes.
        QVERIFY(Arrange([](GenerationSettings& s) { s.channel_list[0].amplitude = 0.01f; }));
        QVERIFY(child_->Doc().output.built);
        child_->RefreshGraph();
        const QRgb pen = ColorOf(PenTable::pen(0).color).rgb();
        auto extent = [&] {
            const QImage& image = view->Surface();
            int low = image.height(), high = -1;
            for (int x = 60; x < image.width() - 25; x += 3) {
                const int top = TopOf(image, x, pen);
                if (top >= 0) {
                    low = std::min(low, top);
                    high = std::max(high, top);
                }
            }
            return high - low;
        };
        QVERIFY(extent() <= 3);
        const PageGeometry plain =
            view->Renderer().PageFor({}, child_->Doc().Records(), QString(), QDateTime(), 20, 10);

        frame_->Action(cmd::kDacSteps)->trigger(); // as the menu item
        QVERIFY(view->Renderer().DacSteps());
        // A staircase of the 12-bit codes (4.9 mV each) across the zoomed axis.
        QVERIFY2(extent() > view->height() / 3, qPrintable(QString::number(extent())));
        // The printout follows: its axis is the zoomed one.
        const PageGeometry page =
            view->Renderer().PageFor({}, child_->Doc().Records(), QString(), QDateTime(), 20, 10);
        QVERIFY(page.y_labels.front().text != plain.y_labels.front().text);

        // Kept for the user: the next window draws steps too.
        QCOMPARE(Profile().value(QStringLiteral("View/DacSteps")).toBool(), true);
        CloseFrame();
        QVERIFY(OpenFrame(kLcidEnglish));
        QVERIFY(frame_->Action(cmd::kDacSteps)->isChecked());
        QVERIFY(qobject_cast<COrvaneView*>(child_->GraphView())->Renderer().DacSteps());
        frame_->Action(cmd::kDacSteps)->trigger(); // as the menu item
        QCOMPARE(Profile().value(QStringLiteral("View/DacSteps")).toBool(), false);
    }

    void fastTracesDrawWhatThePainterDraws()
    {
        // The screen's own pixel writer against QPainter's stroker, on the
        // same 16-channel document.
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(Arrange([](GenerationSettings& s) {
            s.channels = 16;
            ResizeChannelList(s, 16);
            for (int c = 0; c < 16; ++c) {
                s.channel_list[static_cast<size_t>(c)].waveform = static_cast<int16_t>(c % 6);
                s.channel_list[static_cast<size_t>(c)].amplitude = 1.0f + 0.5f * static_cast<float>(c % 8);
            }
        }));
        QVERIFY(child_->Doc().output.built);
        const QSize size(900, 500);
        const QImage fast = RenderGraphImage(child_->Doc().Records(), size);
        QPixmap slow_surface(size);
        {
            GraphRenderer r;
            r.Configure(child_->Doc().Records());
            QPainter p(&slow_surface);
            r.PaintScreen(p, size, child_->Doc().Records(), false);
        }
        const QImage slow = slow_surface.toImage().convertToFormat(QImage::Format_RGB32);
        for (int k : {0, 3, 5, 15}) {
            const QRgb pen = ColorOf(PenTable::pen(k).color).rgb();
            int columns = 0, close = 0;
            for (int x = 56; x < size.width() - 21; ++x) {
                const int a = TopOf(fast, x, pen);
                const int b = TopOf(slow, x, pen);
                if (b < 0)
                    continue;
                ++columns;
                close += a >= 0 && std::abs(a - b) <= 2;
            }
            QVERIFY(columns > 0);
            QVERIFY2(close * 10 >= columns * 9,
                     qPrintable(QStringLiteral("channel %1: %2 of %3").arg(k).arg(close).arg(columns)));
        }
    }

    void qtDialogsSpeakTheChosenLanguage()
    {
        Profile().setValue(QStringLiteral("Language/LCID"), kLcidJapanese);
        CloseFrame();
        {
            COrvaneApp app(*qApp);
            int code = 0;
            QVERIFY(app.InitInstance({QStringLiteral("orvane")}, code));
            QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
            // The replace question of the save dialogs too.
            QVERIFY(
                !QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                     .startsWith(QStringLiteral("%1 already")));
        }
        Profile().setValue(QStringLiteral("Language/LCID"), kLcidEnglish);
        QVERIFY(InstallQtTranslations(kLcidEnglish));
        SetLanguage(kLcidEnglish);
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
};

int main(int argc, char** argv)
{
    return RunUiTest<UiPolishTest>(argc, argv);
}

#include "ui_polish_test.moc"
