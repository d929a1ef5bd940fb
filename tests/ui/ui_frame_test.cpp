// The main frame's commands, languages, files and about box, through the
// real widgets on the simulated board.
#include "tests/ui/basic_window.h"

// Drives the program's main frame largely by command id through RunCommand, then checks what the
// command left behind in the widgets, the document's settings, the profile and the files on disk.
// The slots expect the inherited frame_ and child_ to be open and the dialog records to be empty
// when they start. Dialogs never wait for a user: a slot puts the file dialog's answer in
// next_file_ before the command and reads the recorded message boxes from boxes_ after it. Slots
// that switch the process-wide language set English again as their last step.
class UiFrameTest : public BasicWindowTest {
    Q_OBJECT

  private slots:
    // ---- commands --------------------------------------------------------

    void newDoesNothingWithADocumentOpen()
    {
        // RunCommand returns true although nothing is created, so the sub-window count is the
        // check that matters.
        QVERIFY(frame_->RunCommand(cmd::kNew));
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 1);
    }

    void languageCommandRecordsTheChoice()
    {
        QVERIFY(frame_->RunCommand(cmd::kJapanese));
        QCOMPARE(Profile().value(QStringLiteral("Language/LCID")).toInt(), kLcidJapanese);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text,
                 QStringLiteral("The settings will be reflected after the application is restarted."));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Confirmation"));
        // Takes effect at the next start only.
        QVERIFY(frame_->Action(cmd::kEnglish)->isChecked());
        QVERIFY(!frame_->Action(cmd::kJapanese)->isChecked());
        // Choosing English again overwrites the stored Japanese, so the profile does not carry it
        // into whatever reads it next.
        QVERIFY(frame_->RunCommand(cmd::kEnglish));
        QCOMPARE(Profile().value(QStringLiteral("Language/LCID")).toInt(), kLcidEnglish);
    }

    // A stored 0 means that no choice was made, and the system's language decides. A stored 1033
    // or 1041 wins over the system, while another value, such as 1031, is passed over and the
    // system's 1033 is chosen.
    void startLanguage_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("chosen");
        QTest::newRow("none, Japanese system") << 0 << 1041 << 1041;
        QTest::newRow("none, other system") << 0 << 1033 << 1033;
        QTest::newRow("English forced") << 1033 << 1041 << 1033;
        QTest::newRow("Japanese") << 1041 << 1033 << 1041;
        QTest::newRow("unknown value") << 1031 << 1033 << 1033;
    }
    // Qt Test calls this once for each row of startLanguage_data. QTEST looks up the expected
    // value by column name and needs the result's type to match the column's, which is int.
    void startLanguage()
    {
        QFETCH(int, stored);
        QFETCH(int, system);
        QTEST(ChooseLanguage(stored, system), "chosen");
    }

    void commandLine()
    {
        // The program name is put in front because the parser gets the list in the form of argv,
        // so the words under test begin at index 1.
        const auto parse = [](std::initializer_list<const char*> args) {
            QStringList list{QStringLiteral("orvane")};
            for (const char* a : args)
                list << QString::fromLatin1(a);
            return ParseCommandLine(list);
        };
        // The switches are known with one dash, two dashes or a slash, and in upper or lower case.
        QCOMPARE(parse({"-Embedding"}).mode, StartMode::kAutomation);
        QCOMPARE(parse({"/Automation"}).mode, StartMode::kAutomation);
        QCOMPARE(parse({"--unregserver"}).mode, StartMode::kUnregister);
        QCOMPARE(parse({"/RegServer"}).mode, StartMode::kRegister);
        const CommandLine file = parse({"setup.ini"});
        QCOMPARE(file.mode, StartMode::kInteractive);
        QCOMPARE(file.file, QStringLiteral("setup.ini"));
        // A leading slash alone does not make a switch: a word that matches none of them is the
        // settings file, or absolute paths could not be opened.
        QCOMPARE(parse({"/tmp/a.ini"}).file, QStringLiteral("/tmp/a.ini"));

        // The network instrument's switches take their value, joined or next,
        // and that value names no settings file.
        const CommandLine scpi = parse({"--automation", "--scpi", "5025", "--scpi-allow=10.0.0.0/8"});
        QCOMPARE(scpi.mode, StartMode::kAutomation);
        QCOMPARE(scpi.scpi, QStringLiteral("5025"));
        QCOMPARE(scpi.scpi_allow, QStringLiteral("10.0.0.0/8"));
        QVERIFY(scpi.file.isEmpty() && scpi.error.isEmpty());
        // The joined value keeps its brackets and colons as they stand. Being complete, it leaves
        // the next word, a.ini, free to be the settings file.
        QCOMPARE(parse({"--SCPI=[::1]:5025", "a.ini"}).scpi, QStringLiteral("[::1]:5025"));
        QCOMPARE(parse({"--SCPI=[::1]:5025", "a.ini"}).file, QStringLiteral("a.ini"));
        // A switch at the end of the line and one with nothing after its equals sign both lack a
        // value, and both are reported through error.
        QVERIFY(!parse({"--scpi"}).error.isEmpty());
        QVERIFY(!parse({"--scpi-allow="}).error.isEmpty());
    }

    void japaneseMenus()
    {
        // Both the process-wide language and the frame's own lcid are given, the language first,
        // so that the widgets are created with Japanese already selected.
        SetLanguage(kLcidJapanese);
        CMainFrame jp(kLcidJapanese, 216);
        jp.NewDocument();
        const QList<QAction*> menus = jp.menuBar()->actions();
        QVERIFY(menus.size() >= 4);
        QCOMPARE(menus[0]->text(), QStringLiteral("ファイル(&F)"));
        // Device stands at index 2 only while a document is open, which is why NewDocument comes
        // before the menus are read.
        QCOMPARE(menus[2]->text(), QStringLiteral("デバイス(&D)"));
        QVERIFY(jp.Action(cmd::kJapanese)->isChecked());
        QCOMPARE(jp.StatusText(), QStringLiteral("停止中"));
        // Controls carry their number as object name. The title is read as a property, so the test
        // need not know the widget's class.
        auto* group = jp.findChild<QWidget*>(QStringLiteral("1089"));
        QVERIFY(group);
        QCOMPARE(group->property("title").toString(), QStringLiteral("チャネル設定"));
        SetLanguage(kLcidEnglish);
    }

    void menusFollowTheDocument()
    {
        QCOMPARE(frame_->menuBar()->actions().size(), 4); // File, View, Device, Help
        QVERIFY(frame_->RunCommand(cmd::kClose));
        // The window may still exist when RunCommand returns, so the list is polled while events
        // run, and the menus are counted only afterwards. From here on child_ points to a window
        // that is gone and must not be used.
        QTRY_VERIFY(frame_->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(frame_->menuBar()->actions().size(), 3); // File, View, Help
        // With no document left, New does create one, unlike in newDoesNothingWithADocumentOpen.
        QVERIFY(frame_->RunCommand(cmd::kNew));
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 1);
    }

    // The look styles the chrome only: a style sheet over the document windows
    // would bring its style to every widget in them, and that style keeps a
    // cache entry for some of them (combo box pop-ups, scroll area viewports)
    // until the program ends, however often windows come and go: a server
    // that many clients came and went through grew without end.
    void documentWindowsAreNotUnderAStyleSheet()
    {
        // The second round looks at the window NewDocument returned at the end of the first, so
        // one obtained after the start is held to the same rule.
        for (int round = 0; round < 2; ++round) {
            const auto widgets = child_->findChildren<QWidget*>();
            // Without a minimum, a nearly empty list would let the loop below pass having checked
            // next to nothing.
            QVERIFY(widgets.size() > 10);
            for (const QWidget* w : widgets)
                QVERIFY2(!w->style()->inherits("QStyleSheetStyle"), qPrintable(w->objectName()));
            // findChildren leaves out the window itself, so it is checked separately.
            QVERIFY(!child_->style()->inherits("QStyleSheetStyle"));
            child_ = frame_->NewDocument();
        }
        // The counterpart: the menu bar must have the style sheet, or dropping the look altogether
        // would pass unnoticed.
        QVERIFY(frame_->menuBar()->style()->inherits("QStyleSheetStyle"));
        QCOMPARE(frame_->MdiArea()->background().color(), QColor(QStringLiteral("#6b6b6b")));
    }

    // InitInstance takes the whole argument list, program name first, and returns whether the
    // program goes on running; when it returns false, `code` is the exit code. Each COrvaneApp has
    // its own block, so it is destroyed before the next one starts on the same QApplication.
    void startModes()
    {
        // A settings file named on the command line is opened as Open does.
        GenerationSettings s;
        // Both frequency fields get the same value, so that the set-up does not contradict itself
        // when it is written.
        s.frequency = 40.0f;
        s.frequency_hz = 40.0f;
        const QString path = Path("start.ini");
        QCOMPARE(WriteSettingsFile(path.toStdString(), s, 0), 0);
        {
            COrvaneApp app(*qApp);
            int code = -1;
            QVERIFY(app.InitInstance({QStringLiteral("orvane"), path}, code));
            COrvaneDoc* doc = app.MainFrame()->ActiveDocument();
            QVERIFY(doc);
            QCOMPARE(doc->settings.frequency, 40.0f);
            QVERIFY(app.MainFrame()->isVisible());
        }
        {
            // Started for automation: hidden, no document until a client asks.
            COrvaneApp app(*qApp);
            int code = -1;
            QVERIFY(app.InitInstance({QStringLiteral("orvane"), QStringLiteral("-Embedding")}, code));
            QVERIFY(!app.MainFrame()->isVisible());
            QVERIFY(!app.MainFrame()->ActiveDocument());
        }
        {
            COrvaneApp app(*qApp);
            // Starting from -1 shows that the 0 checked below was set by InitInstance and is no
            // leftover.
            int code = -1;
            QVERIFY(!app.InitInstance({QStringLiteral("orvane"), QStringLiteral("/Unregserver")}, code));
            QCOMPARE(code, 0);
        }
        SetLanguage(kLcidEnglish);
    }

    // ---- files -----------------------------------------------------------

    void saveAsThenSave()
    {
        // The value goes in through the widget, so reading 250 back from the file at the end
        // proves the whole way from the box to the disk.
        Type(Find<QLineEdit>(1003), QStringLiteral("250"));
        const QString path = Path("first.ini");
        QVERIFY(frame_->RunCommand(cmd::kSave)); // no path yet: asks (cancelled here)
        QVERIFY(!QFile::exists(path));
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QVERIFY(QFile::exists(path));
        QCOMPARE(child_->Doc().PathName(), path);
        QCOMPARE(child_->Doc().Title(), QStringLiteral("first.ini"));

        // A data CSV in between keeps the document's path.
        next_file_ = Path("data.csv");
        QVERIFY(frame_->RunCommand(cmd::kSaveAllChannels));
        QVERIFY(QFile::exists(Path("data.csv")));
        QCOMPARE(child_->Doc().PathName(), path);

        // With the file removed and the dialog's answer cleared, Save has only the remembered path
        // to work with. If it asked again, it would get a cancel and no file would appear.
        QFile::remove(path);
        next_file_.reset();
        QVERIFY(frame_->RunCommand(cmd::kSave));
        QVERIFY(QFile::exists(path));

        GenerationSettings read;
        // Not a mode the file can be expected to hold, so the 0 compared below must have been
        // read.
        int16_t mode = -1;
        QCOMPARE(ReadSettingsFile(path.toStdString(), read, mode), 0);
        QCOMPARE(read.frequency, 250.0f);
        QCOMPARE(mode, int16_t(0));
    }

    void openLoadsIntoTheDocument()
    {
        GenerationSettings s;
        s.frequency = 20.0f;
        s.frequency_hz = 20.0f;
        s.channel_list[0].amplitude = 3.5f;
        s.channel_list[0].waveform = kTriangle;
        const QString path = Path("load.ini");
        QCOMPARE(WriteSettingsFile(path.toStdString(), s, 0), 0);
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        // RunCommand also returns true for a refused file, so it is the absence of a box that
        // shows the load succeeded.
        QVERIFY(boxes_.empty());
        QCOMPARE(Find<QLineEdit>(1003)->text().trimmed(), QStringLiteral("20.0"));
        QCOMPARE(Find<QLineEdit>(1020)->text().trimmed(), QStringLiteral("3.500"));
        // The waveform is held by the settings and shown by the button bar, and a load has to
        // bring both up to date.
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(kTriangle));
        QCOMPARE(child_->ButtonBar()->SelectedWaveform(), int(kTriangle));
        QCOMPARE(child_->Doc().PathName(), path); // Save now writes the opened file
    }

    void openFailures()
    {
        const float before = Settings().frequency;
        // An empty path is not a cancel: the optional holds a value, so the command goes on to
        // open it and reports the failure.
        next_file_ = QString();
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QStringLiteral("Failed to open file"));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Error"));

        const QString junk = Path("junk.ini");
        WriteFile(junk, "not a settings file\n");
        next_file_ = junk;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        // Boxes add up over the whole slot, so this second failure is at index 1.
        QCOMPARE(boxes_.size(), size_t(2));
        QCOMPARE(boxes_[1].text, QStringLiteral("Failed to load file"));
        QCOMPARE(boxes_[1].detail, QStringLiteral("not a settings file"));
        QCOMPARE(Settings().frequency, before);

        // A FIFO or a device is refused at once, not waited on or read
        // forever by the user-interface thread.
        const QString fifo = Path("fifo.ini");
        // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test
        // instead of failing it.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        for (const QString& special : {fifo, QStringLiteral("/dev/zero")}) {
            next_file_ = special;
            QVERIFY(frame_->RunCommand(cmd::kOpen));
            QCOMPARE(boxes_.back().text, QStringLiteral("Failed to load file"));
            QCOMPARE(boxes_.back().detail, QStringLiteral("not a regular file"));
        }
        QCOMPARE(Settings().frequency, before);
    }

    // A data path too long for its line loads nothing, and the user is told;
    // a failed save says so, with the system's reason.
    void longDataPathsAndFailedSavesAreReported()
    {
        GenerationSettings s;
        s.channel_list[0].waveform = kArbitrary;
        std::string text = SettingsText(s, 0); // ends with "data_filepath," and its line end
        // Inserting before the two bytes of the line end turns the empty value into a path of 600
        // letters on channel 0's line.
        text.insert(text.size() - 2, std::string(600, 'p'));
        const QString path = Path("long.ini");
        WriteFile(path, text);
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QStringLiteral("Failed to load file"));
        QVERIFY2(boxes_[0].detail.startsWith(QStringLiteral("CH 0: the data file path is longer")),
                 qPrintable(boxes_[0].detail));
        // Not even a shortened piece of the path may stay behind, as it would name a different
        // file.
        QCOMPARE(Settings().channel_list[0].path(), std::string_view());

        const QString kept = Path("kept.ini");
        WriteFile(kept, "mine\r\n");
        // Taking away the owner's write permission makes the save fail with EACCES. This needs an
        // ordinary user, since permission bits do not hold back root.
        QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        next_file_ = kept;
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(boxes_.size(), size_t(2));
        QCOMPARE(boxes_[1].text, QStringLiteral("The setting file path is invalid"));
        QCOMPARE(boxes_[1].detail, QString::fromLocal8Bit(std::strerror(EACCES)));
        // The document takes over a path only after a successful save; otherwise a later Save
        // would aim at the file that refused it.
        QVERIFY(child_->Doc().PathName() != kept);
    }

    // ---- about box and screenshots ---------------------------------------

    void aboutBox()
    {
        // Built without being shown, so that its contents can be looked at directly; the command
        // at the end goes through the menu's own way.
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Orvane"));
        QVERIFY(about.findChild<QLabel*>(QStringLiteral("99002")));
        QVERIFY(frame_->RunCommand(cmd::kAbout));
    }

    // With ORVANE_SCREENSHOTS set, pictures of the windows go to that folder.
    void screenshots()
    {
        const QString out = ScreenshotFolder();
        // QSKIP returns from the slot and reports it as skipped, so an ordinary run neither fails
        // here nor writes pictures.
        if (out.isEmpty())
            QSKIP("ORVANE_SCREENSHOTS not set");
        for (int lcid : {kLcidEnglish, kLcidJapanese}) {
            SetLanguage(lcid);
            CMainFrame f(lcid, 216);
            f.NewDocument();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            // Exposure only says that the window is on the screen; the extra 50 ms of event
            // handling let pending layout and painting finish before the grab.
            QTest::qWait(50);
            f.grab().save(out + (lcid == kLcidEnglish ? "/main_en.png" : "/main_ja.png"));
            // The dialog is a child of the frame but lives on the stack. Declared after the frame,
            // it is destroyed first and leaves the frame's child list before the frame deletes its
            // children.
            CAboutDlg about(&f);
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            about.grab().save(out + (lcid == kLcidEnglish ? "/about_en.png" : "/about_ja.png"));
        }
        SetLanguage(kLcidEnglish);
    }
};

// RunUiTest sets the private profile and the platform before it creates the QApplication, so no
// widget or application object may be made ahead of this call.
int main(int argc, char** argv)
{
    return RunUiTest<UiFrameTest>(argc, argv);
}

#include "ui_frame_test.moc"
