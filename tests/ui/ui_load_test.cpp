// A settings file loaded by orvane-cli (its loading path, LoadSetup) and opened
// by the desktop window's Open gives the same records: the set-up, the mode
// and the output buffer. Every example, and a file with more channels than the
// board offers.
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/support_load.h"
#include "synthesis/synthesis.h"
#include "tests/ui/basic_window.h"

namespace {

// Loads each settings file twice, through the command-line loader and through Open in a real
// window, and requires the same result from both. Describe turns each set-up into lines of text,
// with numbers formatted by Number, and Differences picks out the lines to print when the lists
// disagree. Once the lists agree, the output buffers are compared sample by sample. The window is
// reopened for each file on a simulated board that has to match the channel limit given to the
// command-line loader.
std::string Number(double v)
{
    // Nine significant digits are enough to tell any two different float values apart, and even a
    // long result with sign and exponent stays far below 64 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Every field of a set-up, one line each, so that a difference shows by name.
std::vector<std::string> Describe(const GenerationSettings& s, int16_t mode)
{
    // A field added to GenerationSettings has to be added here too, or a difference in it goes
    // unseen. The last line gives the number of channel records, which is stored apart from
    // `channels`.
    std::vector<std::string> lines = {
        "mode " + std::to_string(mode),
        "devname " + s.devname,
        "devname_name " + s.devname_name,
        "channels " + std::to_string(s.channels),
        "clock_type " + std::to_string(s.clock_type),
        "sampling_clock " + Number(s.sampling_clock),
        "min_sampling_clock " + Number(s.min_sampling_clock),
        "max_samples " + Number(s.max_samples),
        "repeat_times " + std::to_string(s.repeat_times),
        "start_trigger " + std::to_string(s.start_trigger),
        "stop_trigger " + std::to_string(s.stop_trigger),
        "data_num " + std::to_string(s.data_num),
        "flag_data_num " + std::to_string(s.flag_data_num),
        "frequency " + Number(s.frequency),
        "frequency_type " + std::to_string(s.frequency_type),
        "frequency_unit " + std::to_string(s.frequency_unit),
        "frequency_hz " + Number(s.frequency_hz),
        "resolution " + std::to_string(s.resolution),
        "oscillation_type " + std::to_string(s.oscillation_type),
        "oscillation_wave_num " + std::to_string(s.oscillation_wave_num),
        "oscillation_stop_wave_num " + std::to_string(s.oscillation_stop_wave_num),
        "oscillation_stop_time " + Number(s.oscillation_stop_time),
        "records " + std::to_string(s.channel_list.size()),
    };
    for (const ChannelSetting& ch : s.channel_list) {
        // The prefix is the record's own channel number, not its place in the list, so a wrongly
        // numbered record shows as a difference.
        const std::string at = "CH " + std::to_string(ch.channel) + " ";
        // "none" keeps missing data apart from data that adds up to 0. A sum does not notice
        // values that changed places; the order of what is played is left to the comparison of the
        // output buffers.
        std::string data = "none";
        if (ch.arbitrary) {
            double sum = 0;
            for (float v : *ch.arbitrary)
                sum += v;
            data = "sum " + Number(sum);
        }
        // The strings of the braced list live until the loop ends, so the reference stays valid.
        for (const std::string& field :
             {"range " + std::to_string(ch.range), "waveform " + std::to_string(ch.waveform),
              "amplitude " + Number(ch.amplitude), "amplitude_type " + std::to_string(ch.amplitude_type),
              "amplitude_unit " + std::to_string(ch.amplitude_unit), "offset " + Number(ch.offset),
              "duty " + Number(ch.duty), "phase " + Number(ch.phase),
              "freqrate " + std::to_string(ch.freqrate), "sweep " + std::to_string(ch.sweep),
              "sweep_time " + std::to_string(ch.sweep_time), "sweep_item1 " + Number(ch.sweep_item1),
              "sweep_item2 " + Number(ch.sweep_item2), "sweep_unit " + std::to_string(ch.sweep_unit),
              "data_filepath " + std::string(ch.path()), "arbitrary " + data})
            lines.push_back(at + field);
    }
    return lines;
}

// The lines that differ, at most a few.
QString Differences(const std::vector<std::string>& cli, const std::vector<std::string>& window)
{
    QStringList out;
    // Runs to the end of the longer list and shows "-" for a line the other side lacks. With 23
    // lines for the set-up and 16 for each channel, four channels give 87 lines and eight give
    // 151, so the cap of six keeps the message readable.
    for (size_t i = 0; i < std::max(cli.size(), window.size()) && out.size() < 6; ++i) {
        const std::string a = i < cli.size() ? cli[i] : "-";
        const std::string b = i < window.size() ? window[i] : "-";
        if (a != b)
            out << QString::fromStdString("orvane-cli [" + a + "], window [" + b + "]");
    }
    return out.join("; ");
}

} // namespace

class UiLoadTest : public BasicWindowTest {
    Q_OBJECT

  private slots:
    void cliAndWindowLoadTheSameRecords()
    {
        // Eight channels on a board of four: both keep what the board offers.
        GenerationSettings wide;
        // The list is resized before it is indexed below; `channels` is a separate field and has
        // to be set to the same count.
        ResizeChannelList(wide, 8);
        wide.channels = 8;
        wide.devname = "AO-1616-SIM";
        // Both board texts below have a section of this name, so the file asks for a device the
        // window can find.
        wide.devname_name = "DAC000";
        wide.frequency = wide.frequency_hz = 20.0f;
        for (int c = 0; c < 8; ++c) {
            ChannelSetting& ch = wide.channel_list[static_cast<size_t>(c)];
            // The waveforms run 0, 1, 2, 3, 4, 0, 1, 2, the amplitudes 1 to 8 and the phases 0 to
            // 105, so a record taken from the wrong channel shows up.
            ch.waveform = static_cast<int16_t>(c % 5);
            ch.amplitude = 1.0f + static_cast<float>(c);
            ch.phase = 15.0f * static_cast<float>(c);
        }
        const QString wide_path = Path("wide.ini");
        QCOMPARE(WriteSettingsFile(wide_path.toStdString(), wide, 1), 0);

        // The two loaders learn the channel limit in different ways, one from the board text and
        // one from the number. Both must state the same limit, or the loaders would cut the list
        // differently.
        struct Row {
            QString file;
            std::string board; // the simulated board of the window
            int max_channels;  // what orvane-cli is told of it
        };
        std::vector<Row> rows;
        const QDir examples(QStringLiteral(ORVANE_EXAMPLES));
        for (const QString& name : examples.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
            rows.push_back({examples.filePath(name), "[DAC000]\n[DAC001]\n", kMaxChannels});
        // Guards against a wrong or empty examples folder, which would leave only the wide file to
        // compare.
        QVERIFY(rows.size() >= 8);
        rows.push_back({wide_path, "[DAC000]\nchannels = 4\n", 4});

        // A failed check returns from the slot, so the first file that differs ends the run; most
        // messages below therefore name the file.
        for (const Row& row : rows) {
            const std::string path = row.file.toStdString();
            cli::DeviceCaps caps;
            caps.max_channels = row.max_channels;
            auto loaded = cli::NewLoadedSetup();
            QVERIFY(loaded);
            QCOMPARE(cli::LoadSetup(path, caps, *loaded), 0);

            QVERIFY(ReopenOnBoard(row.board));
            // Set after ReopenOnBoard, which clears the dialog answers; in the other order Open
            // would be cancelled.
            next_file_ = row.file;
            QVERIFY(frame_->RunCommand(cmd::kOpen));
            if (!boxes_.empty())
                QFAIL(qPrintable(row.file + ": " + boxes_.front().text + " " + boxes_.front().detail));
            const DocumentRecords window = child_->Doc().Session().Records(true);

            const auto cli_lines = Describe(loaded->settings, loaded->mode);
            const auto window_lines = Describe(window.settings, window.mode);
            // Checked before the samples, because the loop below applies the window's channel
            // count and waveforms to both buffers.
            QVERIFY2(cli_lines == window_lines,
                     qPrintable(row.file + ": " + Differences(cli_lines, window_lines)));

            const OutputBuffer& a = loaded->output;
            const OutputBuffer& b = window.output;
            // Two buffers that were never built could also compare as equal.
            QVERIFY2(a.built && b.built, qPrintable(row.file));
            QCOMPARE(a.period_count, b.period_count);
            QCOMPARE(a.wave_count, b.wave_count);
            // Noise channels draw the next numbers of the process's one noise
            // sequence at every build, so two loads in one process differ
            // there; every other sample is the same.
            const int channels = window.settings.channels;
            int compared = 0;
            for (size_t i = 0; i < a.samples.size(); ++i) {
                // The samples of the channels are interleaved: with four channels, sample 6
                // belongs to channel 2, since 6 % 4 is 2.
                const size_t c = i % static_cast<size_t>(channels);
                if (window.settings.channel_list[c].waveform == kNoise)
                    continue;
                ++compared;
                // Compared exactly, with no tolerance, so even a rounding difference between the
                // two ways counts as a failure.
                if (a.samples[i] != b.samples[i])
                    QFAIL(qPrintable(row.file + ": sample " + QString::number(i) + " is " +
                                     QString::number(a.samples[i]) + " from orvane-cli, " +
                                     QString::number(b.samples[i]) + " in the window"));
            }
            // Zero comparisons are accepted only for a file named as the noise example; for
            // another file they would mean that nothing was tested.
            QVERIFY(compared > 0 || row.file.endsWith(QStringLiteral("noise.ini")));
        }
        // An empty path removes DACDRV_CONFIG, so the driver no longer refers to a board file in
        // this test's temporary folder.
        UseBoard({});
    }
};

// The exit code is the result of qExec, which is 0 only when no test failed.
int main(int argc, char** argv)
{
    return RunUiTest<UiLoadTest>(argc, argv);
}

#include "ui_load_test.moc"
