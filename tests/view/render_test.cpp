// The graph and channel-name views, the printed page and the drawing
// commands, rendered offscreen and checked from their pixels and their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "model/texts.h"
#include "synthesis/synthesis.h"
#include "ui/doc/orvane_doc.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"
#include "ui/view/channel_name_view.h"
#include "ui/view/graph_render.h"
#include "ui/view/orvane_view.h"

namespace orvane {
namespace {

// A document whose buffer holds `channels` constant traces at 6, 2 and -4 V
// (then 0), 100 rows, without running the synthesis.
void FillConstant(DocumentRecords& doc, int channels)
{
    ResizeChannelList(doc.settings, channels);
    doc.settings.channels = static_cast<int16_t>(channels);
    doc.settings.data_num = 100;
    doc.settings.frequency_hz = 1000.0f;
    doc.output.wave_count = 1.0f;
    doc.output.period_count = 1;
    const float values[] = {6.0f, 2.0f, -4.0f};
    // The buffer only grows: 3 channels need 100 * 3 = 300 values, and a later call for 1 channel
    // keeps the 300 and rewrites the first 100.
    doc.output.samples.resize(std::max(doc.output.samples.size(), static_cast<size_t>(100 * channels)));
    for (int row = 0; row < 100; ++row)
        for (int k = 0; k < channels; ++k)
            doc.output.samples[static_cast<size_t>(row * channels + k)] = k < 3 ? values[k] : 0.0f;
    doc.output.tables.fill(nullptr); // first table entries read as 0
}

QColor Pen(int k)
{
    return ColorOf(PenTable::pen(k).color);
}

// Whether `colour` is found in column x within rows y-2..y+2.
bool ColourNear(const QImage& image, int x, int y, const QColor& colour)
{
    // Two rows of slack absorb the rounding of a value to a pixel row. Rows outside the image are
    // skipped, but x is taken as valid and the colour must match exactly.
    for (int dy = -2; dy <= 2; ++dy)
        if (y + dy >= 0 && y + dy < image.height() && image.pixelColor(x, y + dy) == colour)
            return true;
    return false;
}

// Runs the external pdftotext, which must be on the search path, and reads its standard output
// ("-"). A failed start, a wait of more than 30 s or a non-zero exit comes back as text, so a test
// that prints the text on failure shows the reason.
std::string PdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-raw", path, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "pdftotext failed: " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

// Fits English pages with a channel 0 only. The time stamp is matched by its pattern, since the
// callers do not know the time that is printed; the other texts must appear literally.
void ExpectPrintedTexts(const std::string& text, const std::string& title)
{
    EXPECT_TRUE(QString::fromStdString(text).contains(
        QRegularExpression(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Print Out)")))
        << text;
    for (const char* t : {"<Generating information>", "File name", "Total number of channels", "Device name",
                          "<Channel information>", "Channel number", "Waveform type", "channel 0", "- 1 -"})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
    EXPECT_NE(text.find(title), std::string::npos) << title;
}

// Wires a document to the legend and graph views and collects message boxes in `boxes`. Members
// are destroyed in reverse order, so the views go before the document they are attached to. The
// box hook captures the fixture, which is why TearDown clears it while `boxes` still exists.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        SetLanguage(kLcidEnglish);
        SetMessageBoxHook([this](const BoxRecord& box) { boxes.push_back(box); });
        doc = std::make_unique<COrvaneDoc>();
        names = std::make_unique<ChannelNameView>();
        view = std::make_unique<COrvaneView>();
        doc->AddView(names.get());
        doc->AddView(view.get());
        view->SetChannelNameView(names.get());
        names->resize(50, 400);
        view->resize(600, 400);
        names->show();
        view->show();
        // Delivers the pending show, resize and paint events, so each test starts with views that
        // already have their 50 x 400 and 600 x 400 pixels.
        QApplication::processEvents();
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }

    std::vector<BoxRecord> boxes;
    std::unique_ptr<COrvaneDoc> doc;
    std::unique_ptr<ChannelNameView> names;
    std::unique_ptr<COrvaneView> view;
};

TEST_F(ViewTest, TracesUseThePenColoursOfTheChannelNames)
{
    FillConstant(doc->ShownRecords(), 3);
    view->RefreshGraph();
    ASSERT_FALSE(view->Surface().isNull());
    const QImage graph = view->Surface();
    ASSERT_EQ(graph.size(), QSize(600, 400));
    // Plot 55..580 x 20..350: 6 V lies at a fifth of the height, 2 V at 0.4, -4 V at 0.7.
    const int x = 300;
    // With -10 to 10 V over 330 rows, a value v lies at 20 + 330 * (10 - v) / 20: rows 86, 152 and
    // 251. Multiplying before dividing keeps the integer result exact.
    EXPECT_TRUE(ColourNear(graph, x, 20 + 330 * 4 / 20, Pen(0)));
    EXPECT_TRUE(ColourNear(graph, x, 20 + 330 * 8 / 20, Pen(1)));
    EXPECT_TRUE(ColourNear(graph, x, 20 + 330 * 14 / 20, Pen(2)));
    EXPECT_EQ(graph.pixelColor(30, 300), QColor(Qt::black));
    EXPECT_EQ(graph.pixelColor(54, 200), QColor(Qt::white)); // the plot frame

    // The legend: labels at a = 400 / 4 = 100, 200, 300, each in its trace's colour.
    const QImage legend = names->Surface().toImage();
    // Only the 20 rows from the label's position down are searched, so a label in the right colour
    // at another channel's height does not count.
    for (int k = 0; k < 3; ++k) {
        bool found = false;
        for (int y = 100 * (k + 1); y < 100 * (k + 1) + 20 && !found; ++y)
            for (int xx = 0; xx < legend.width() && !found; ++xx)
                found = legend.pixelColor(xx, y) == Pen(k);
        EXPECT_TRUE(found) << "CH:" << k;
    }
    EXPECT_TRUE(boxes.empty());
}

// A hidden window (an automation client's) skips the drawing until it is
// shown; the legend is drawn again only when its labels change, and then is.
TEST_F(ViewTest, HiddenViewsDrawWhenShownAndTheLegendFollowsTheChannels)
{
    auto legend_has = [&](int k) {
        const QImage legend = names->Surface().toImage();
        for (int y = 0; y < legend.height(); ++y)
            for (int x = 0; x < legend.width(); ++x)
                if (legend.pixelColor(x, y) == Pen(k))
                    return true;
        return false;
    };
    // Hidden before the data arrive, so the refresh below happens with nothing on screen and the
    // later show has to bring the drawing.
    view->hide();
    names->hide();
    FillConstant(doc->ShownRecords(), 3);
    view->RefreshGraph();
    view->show();
    names->show();
    // grab() renders the widget through its paint event, so the check does not depend on the
    // window system sending one.
    const QImage shown = view->grab().toImage();
    EXPECT_TRUE(ColourNear(shown, 300, 20 + 330 * 14 / 20, Pen(2)));
    names->grab();
    EXPECT_TRUE(legend_has(2));

    FillConstant(doc->ShownRecords(), 1);
    view->RefreshGraph();
    EXPECT_TRUE(legend_has(0));
    EXPECT_FALSE(legend_has(1));
    EXPECT_FALSE(legend_has(2));
}

TEST_F(ViewTest, LegendStaysBlackWhenTheFirstTableValueIsOutOfBounds)
{
    // FillConstant clears the tables, so the 60 must be put in afterwards. One channel out of
    // bounds is enough to leave the whole legend black, although channel 1 has no table and reads
    // as 0.
    FillConstant(doc->ShownRecords(), 2);
    auto table = std::make_shared<PeriodTable>();
    (*table)[0] = 60.0f;
    doc->ShownRecords().output.tables[0] = table;
    view->RefreshGraph();
    const QImage legend = names->Surface().toImage();
    for (int y = 0; y < legend.height(); y += 3)
        for (int x = 0; x < legend.width(); ++x)
            ASSERT_EQ(legend.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

TEST_F(ViewTest, UnknownRangeWarnsAndPutsTracesOnTheTopEdge)
{
    FillConstant(doc->ShownRecords(), 1);
    doc->ShownRecords().settings.channel_list[0].range = 33;
    view->RefreshGraph();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Range for analog output");
    EXPECT_EQ(boxes[0].caption, AppTitle());
    // With an unknown range the axis maximum is 0, and the 6 V trace above it ends up on the
    // plot's first row, 20.
    EXPECT_FLOAT_EQ(view->Renderer().Axis().y_max, 0.0f);
    EXPECT_TRUE(ColourNear(view->Surface(), 300, 20, Pen(0)));
}

// The window shows the panel of the mode the session has switched to, once,
// after the session is done; the views only follow.
TEST_F(ViewTest, AModeChangeOfTheSessionShowsItsPanelOnce)
{
    // A minimal window that only logs the panels asked for. It stores mode_shown as CChildFrame
    // does, since that field tells which panel is on screen.
    struct Frame : CDocFrame {
        COrvaneDoc* doc = nullptr;
        std::vector<int> shown;
        int ShowModePanel(int mode) override
        {
            shown.push_back(mode);
            doc->mode_shown = static_cast<int16_t>(mode);
            return mode;
        }
        void RefreshGraph() override {}
        void ShowRunState() override {}
        void ShowNotice(const Notice&) override {}
        QWidget* FrameWidget() override { return nullptr; }
    } frame;
    frame.doc = doc.get();
    doc->frame = &frame;
    doc->Session().SwitchMode(1);
    doc->Session().SwitchMode(1);
    EXPECT_EQ(frame.shown, std::vector<int>{1});
    EXPECT_EQ(doc->mode, 1);
    EXPECT_EQ(doc->Session().SwitchMode(5).accepted, false); // not a mode: nothing
    EXPECT_EQ(frame.shown, std::vector<int>{1});
    doc->Session().SwitchMode(0);
    EXPECT_EQ(frame.shown, (std::vector<int>{1, 0}));
    // `frame` is a local, while the document lives until the fixture ends, so the pointer must be
    // cleared before returning.
    doc->frame = nullptr;
}

TEST_F(ViewTest, PaintZeroesRowsBeyondResolutionSquared)
{
    FillConstant(doc->ShownRecords(), 1);
    // With 100 rows across 525 pixels, column 55 + 262 = 317 shows about row 50, in the middle of
    // the rows 40 to 59 raised to 1000 V.
    for (int row = 40; row < 60; ++row)
        doc->ShownRecords().output.samples[static_cast<size_t>(row)] = 1000.0f;
    view->RefreshGraph();
    // The feed plots the rows as they are: clamped to the top edge.
    EXPECT_TRUE(ColourNear(view->Surface(), 55 + 525 / 2, 20, Pen(0)));
    // A later paint of the window applies the zeroing rule: the rows sit on 0 V.
    QApplication::processEvents();
    view->repaint();
    const QImage painted = view->Surface();
    // 0 V is half way down, 20 + 330 / 2 = 185. The second check looks at rows 19 to 23, where the
    // trace lay before the repaint.
    EXPECT_TRUE(ColourNear(painted, 55 + 525 / 2, 20 + 165, Pen(0)));
    EXPECT_FALSE(ColourNear(painted, 55 + 525 / 2, 21, Pen(0)));
}

TEST_F(ViewTest, PrintingToPdfWritesTheOnePageReport)
{
    FillConstant(doc->ShownRecords(), 2);
    doc->ShownRecords().settings.devname = "SIM-DA16";
    doc->ShownRecords().settings.devname_name = "DAC000";
    doc->SetTitle("report.ini");
    view->RefreshGraph();
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    view->PrintTo(printer);
    const std::string text = PdfText(path);
    ExpectPrintedTexts(text, "report.ini");
    EXPECT_NE(text.find("DAC000 SIM-DA16"), std::string::npos);
    EXPECT_NE(text.find("channel 1"), std::string::npos);
}

TEST_F(ViewTest, PrintCommandPrintsOnlyWhenTheDialogIsAccepted)
{
    FillConstant(doc->ShownRecords(), 1);
    doc->SetTitle("command.ini");
    QTemporaryDir dir;
    const QString path = dir.filePath("command.pdf");
    // FilePrint and FilePrintDirect take no printer, so their output is directed to a file through
    // the shared one. It outlives this test, hence the file name is reset at the end.
    QPrinter& printer = SharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);

    int dialogs = 0;
    SetModalHook([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    view->FilePrint();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(path));

    SetModalHook([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    view->FilePrint();
    EXPECT_EQ(dialogs, 2);
    ExpectPrintedTexts(PdfText(path), "command.ini");

    // The file of the accepted print is removed first, otherwise its presence would prove nothing
    // about the direct print.
    QFile::remove(path);
    view->FilePrintDirect(); // no dialog
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(QFile::exists(path));
    // The hook holds a reference to the local `dialogs`, so it must not outlast this function.
    SetModalHook(nullptr);
    printer.setOutputFileName(QString());
}

TEST(PagePdf, JapanesePageAndTimeStamp)
{
    SetLanguage(kLcidJapanese);
    auto doc = std::make_unique<DocumentRecords>();
    FillConstant(*doc, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("ja.pdf");
    ASSERT_TRUE(WritePagePdf(*doc, "sine.ini", path, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
    const std::string text = PdfText(path);
    // The language is a global setting, so it goes back to English before the checks and the later
    // tests.
    SetLanguage(kLcidEnglish);
    EXPECT_NE(text.find("2026/01/02 03:04:05 Print Out"), std::string::npos) << text;
    EXPECT_NE(text.find("<ジェネレーティング情報>"), std::string::npos) << text;
    EXPECT_NE(text.find("総チャネル数"), std::string::npos) << text;
    EXPECT_NE(text.find("- 1 -"), std::string::npos) << text;

    EXPECT_FALSE(WritePagePdf(*doc, "x", dir.filePath("missing/folder/x.pdf"), QDateTime::currentDateTime()));
}

// A word of a PDF page and its box, in points.
struct PdfWord {
    std::string text;
    double x_min, x_max, y_min, y_max;
    double x() const { return (x_min + x_max) / 2; }
    double y() const { return (y_min + y_max) / 2; }
};

// Holds only when strtod uses up the whole word: "-4" passes, "2026/01/02" stops at the first
// slash, and an empty word fails.
bool IsNumber(const std::string& text)
{
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Reads the XHTML that pdftotext -bbox writes and keeps the words in its order. An empty result
// stands for a failed run, and malformed XML just ends the loop, as atEnd() is then true.
std::vector<PdfWord> PdfWords(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    std::vector<PdfWord> words;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return words;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("word"))
            continue;
        // Taken before readElementText(), which moves the reader on to the closing tag, where no
        // attributes are left.
        const auto a = xml.attributes();
        PdfWord w;
        w.x_min = a.value("xMin").toDouble();
        w.x_max = a.value("xMax").toDouble();
        w.y_min = a.value("yMin").toDouble();
        w.y_max = a.value("yMax").toDouble();
        w.text = xml.readElementText().toStdString();
        words.push_back(w);
    }
    return words;
}

// The rows of a page, rendered at 144 dpi, that a horizontal line crosses:
// dark (frames) or grey (grid), in points from the top.
std::vector<double> LineRows(const QString& pdf, bool grey)
{
    const QString stem = pdf + "-lines";
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "144", "-singlefile", pdf, stem});
    std::vector<double> rows;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return rows;
    const QImage image(stem + ".png");
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Coloured traces are kept out by asking for nearly equal red, green and blue; a grey
            // then counts from 91 to 214 and a dark pixel below 90.
            const bool neutral = std::abs(c.red() - c.green()) < 10 && std::abs(c.red() - c.blue()) < 10;
            count += neutral && (grey ? c.red() > 90 && c.red() < 215 : c.red() < 90);
        }
        // The pixels are counted, not required to touch, so a line with gaps can still pass. On a
        // page 1190 pixels wide it takes more than 238 grey or 396 dark ones. At 144 dpi two
        // pixels make a point, hence y / 2.
        if (count > image.width() / (grey ? 5 : 3))
            rows.push_back(y / 2.0);
    }
    return rows;
}

// Whether `y` is within `tolerance` of one of `rows`.
bool NearRow(const std::vector<double>& rows, double y, double tolerance)
{
    for (double r : rows)
        if (std::fabs(r - y) <= tolerance)
            return true;
    return false;
}

// `periods` periods of 0.1 s: a square whose duty sweep spans them all, and a
// sine that runs through them, 10000 points a block; both small, near +9 and
// -9 V, so that the grid lines between them stay clear.
std::unique_ptr<DocumentRecords> PeriodsDoc(int periods)
{
    auto doc = std::make_unique<DocumentRecords>();
    GenerationSettings& s = doc->settings;
    ResizeChannelList(s, 2);
    s.channels = 2;
    s.frequency = 10.0f;
    s.flag_data_num = 1;
    s.data_num = 10000;
    s.channel_list[0].amplitude = 0.05f;
    s.channel_list[0].offset = -9.0f;
    ChannelSetting& square = s.channel_list[1];
    square.waveform = kSquare;
    square.amplitude = 0.05f;
    square.offset = 9.0f;
    square.sweep = 1;
    // The sweep time counts periods and so sets the length of the output; with both ends at 50 the
    // duty itself does not change. As an int16_t it holds the 900 periods used below.
    square.sweep_time = static_cast<int16_t>(periods);
    square.sweep_item1 = 50.0f;
    square.sweep_item2 = 50.0f;
    // EXPECT, because ASSERT can only be used in a function returning void. The timing is solved
    // first, as BuildOutput works from the same settings.
    EXPECT_TRUE(SolveTiming(s, SweepPeriodCount(s)).ok) << periods;
    EXPECT_TRUE(BuildOutput(s, doc->output)) << periods;
    return doc;
}

// The printed page's axes as a reader sees them in the PDF: every value
// label at the height its value has between the top and bottom labels, every
// time label where its time lies between "0" and the end, the end there.
TEST(PagePdf, AxisLabelsStandWhereTheirValuesAre)
{
    SetLanguage(kLcidEnglish);
    QTemporaryDir dir;
    for (const int periods : {1, 30, 60, 300, 900}) {
        const std::unique_ptr<DocumentRecords> doc = PeriodsDoc(periods);
        const QString path = dir.filePath(QString("p%1.pdf").arg(periods));
        ASSERT_TRUE(WritePagePdf(*doc, "periods.ini", path, QDateTime::currentDateTime()));
        const std::vector<PdfWord> words = PdfWords(path);
        ASSERT_FALSE(words.empty()) << periods;

        // Value labels: right-aligned where "10" ends.
        const auto top =
            std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "10"; });
        ASSERT_NE(top, words.end());
        // Picks the column of numbers that end within 0.3 points of where "10" ends, at its height
        // or below, so numbers elsewhere on the page stay out.
        std::vector<PdfWord> values;
        for (const PdfWord& w : words)
            if (std::fabs(w.x_max - top->x_max) < 0.3 && w.y() >= top->y() && IsNumber(w.text))
                values.push_back(w);
        // 10 to -10 V in steps of 2 gives 11 labels and 10 gaps between them, which is what `step`
        // divides by.
        ASSERT_EQ(values.size(), 11u) << periods;
        const double step = (values.back().y() - values.front().y()) / 10;
        EXPECT_GT(step, 20.0);
        // Each on its line: the plot's top and bottom edges, the grid between.
        const std::vector<double> frames = LineRows(path, false);
        const std::vector<double> grid = LineRows(path, true);
        ASSERT_FALSE(grid.empty()) << periods;
        for (int i = 0; i <= 10; ++i) {
            const PdfWord& label = values[static_cast<size_t>(i)];
            EXPECT_EQ(label.text, std::to_string(10 - 2 * i)) << periods;
            EXPECT_NEAR(label.y(), values.front().y() + step * i, 0.8) << periods << ": " << label.text;
            EXPECT_TRUE(NearRow(i == 0 || i == 10 ? frames : grid, label.y(), 1.5))
                << periods << ": " << label.text << " at " << label.y() << " stands off its line";
        }

        // Time labels: on the line of the end label, below the plot.
        const std::string end = QString::number(periods * 0.1, 'f', 3).toStdString();
        const auto last = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
            return w.text == end && w.y() > values.back().y();
        });
        ASSERT_NE(last, words.end()) << periods << ": no end label " << end;
        std::vector<PdfWord> times;
        for (const PdfWord& w : words)
            if (std::fabs(w.y_min - last->y_min) < 0.3)
                times.push_back(w);
        std::sort(times.begin(), times.end(),
                  [](const PdfWord& a, const PdfWord& b) { return a.x() < b.x(); });
        // One period needs at least its two ends, longer outputs five labels: min(1 + 1, 5) = 2
        // and min(30 + 1, 5) = 5.
        ASSERT_GE(times.size(), std::min<size_t>(static_cast<size_t>(periods) + 1, 5u)) << periods;
        EXPECT_EQ(times.front().text, "0") << periods;
        EXPECT_EQ(times.back().text, end) << periods;
        const double total = periods * 0.1;
        const double span = times.back().x() - times.front().x();
        EXPECT_GT(span, 300.0) << periods; // across the plot, not squeezed into a part of it
        for (size_t i = 1; i < times.size(); ++i) {
            // The expected place follows from the label's own number: 1.5 s of 3 s would stand at
            // half the span. A label may not touch its left neighbour either.
            const double t = std::stod(times[i].text);
            EXPECT_NEAR(times[i].x(), times.front().x() + span * t / total, 0.8)
                << periods << ": " << times[i].text;
            EXPECT_GT(times[i].x_min, times[i - 1].x_max) << periods << ": " << times[i].text;
        }
    }
}

TEST(PagePdf, FidelityNoticesArePrinted)
{
    SetLanguage(kLcidEnglish);
    auto doc = std::make_unique<DocumentRecords>();
    GenerationSettings& s = doc->settings;
    ResizeChannelList(s, 2);
    s.channels = 2;
    s.frequency = 10000.0f;
    s.channel_list[0].freqrate = 4;  // 2 points a period
    s.channel_list[1].offset = 5.0f; // 15 V on +-10 V
    ASSERT_TRUE(SolveTiming(s, 1).ok);
    ASSERT_TRUE(BuildOutput(s, doc->output));
    QTemporaryDir dir;
    const QString path = dir.filePath("notices.pdf");
    ASSERT_TRUE(WritePagePdf(*doc, "notices.ini", path, QDateTime::currentDateTime()));
    const std::string text = PdfText(path);
    // Found only if the notice is printed on one line, as pdftotext keeps line breaks. For channel
    // 1 just the two ends are checked, leaving the voltages between them open.
    EXPECT_NE(text.find("CH 0: fewer than 4 points per period (2): the waveform is not reproduced."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CH 1: the output reaches"), std::string::npos) << text;
    EXPECT_NE(text.find("beyond the range of -10 to 10 V: the board clips it."), std::string::npos) << text;
}

// The drawing commands of orvane-cli on an example set-up.
class CliRender : public ::testing::Test {
  protected:
    // Returns the exit code, or -1 for a program that did not start, ran longer than 60 s or
    // crashed, so that none of these passes for an exit code of 0, 1 or 2. `err` is left alone
    // when the wait fails.
    int Run(const QStringList& args, QString* err = nullptr)
    {
        QProcess p;
        p.start(ORVANE_CLI, args);
        if (!p.waitForFinished(60000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
    const QString sine = QString(ORVANE_EXAMPLES) + "/sine.ini";
};

TEST_F(CliRender, PngHasTheSizeAndAPlot)
{
    const QString out = dir.filePath("sine.png");
    ASSERT_EQ(Run({"png", "--size", "640x360", sine, out}), 0);
    QImage image(out);
    ASSERT_EQ(image.size(), QSize(640, 360));
    int trace = 0;
    // With the margins of the 600 x 400 view (55 left, 20 right, 20 top, 50 bottom), 640 x 360
    // leaves columns 55 to 620 and rows 20 to 310. The 300 pixels asked for are just over half of
    // the 564 columns searched.
    for (int y = 20; y < 310; ++y)
        for (int x = 56; x < 620; ++x)
            trace += image.pixelColor(x, y) == Pen(0);
    EXPECT_GT(trace, 300);

    ASSERT_EQ(Run({"png", sine, out}), 0);
    EXPECT_EQ(QImage(out).size(), QSize(800, 500));
}

TEST_F(CliRender, PdfCarriesThePrintedTexts)
{
    const QString out = dir.filePath("sine.pdf");
    ASSERT_EQ(Run({"pdf", sine, out}), 0);
    ExpectPrintedTexts(PdfText(out), "sine.ini");

    ASSERT_EQ(Run({"pdf", "--lang", "ja", sine, out}), 0);
    const std::string ja = PdfText(out);
    EXPECT_NE(ja.find("<チャネル情報>"), std::string::npos) << ja;
    EXPECT_EQ(Run({"pdf", "--lang", "de", sine, out}), 2);
}

TEST_F(CliRender, BadUsageAndUnreadableFiles)
{
    const QString out = dir.filePath("x.png");
    QString err;
    // Exit code 2 stands for a refused command line: a size without a height, one of 50x50, a
    // missing output name, an unknown option. Code 1 stands for files that cannot be read or
    // written.
    EXPECT_EQ(Run({"png", "--size", "64x", sine, out}, &err), 2);
    EXPECT_TRUE(err.contains("--size")) << err.toStdString();
    EXPECT_EQ(Run({"png", "--size", "50x50", sine, out}), 2);
    EXPECT_EQ(Run({"png", sine}), 2);
    EXPECT_EQ(Run({"pdf", "--bogus", sine, out}), 2);
    EXPECT_EQ(Run({"png", dir.filePath("none.ini"), out}, &err), 1);
    EXPECT_TRUE(err.contains("10002")) << err.toStdString();
    EXPECT_EQ(Run({"pdf", sine, dir.filePath("no/such/dir/x.pdf")}), 1);
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
} // namespace orvane

int main(int argc, char** argv)
{
    // Set before the application object is built, as Qt chooses its platform plugin then. A value
    // already given from outside is kept, so the tests can also run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before a test builds a widget, and stays alive until the last test is done. It
    // also takes Qt's own options out of argv before gtest parses the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
