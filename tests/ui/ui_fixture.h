// The common set-up of the widget tests: a main frame with one document on the
// simulated board, the message boxes and file dialogs taken over by the test,
// and the offscreen application the tests run in.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFocusEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/dacdrv.h"
#include "model/settings.h"
#include "model/texts.h"
#include "ui/app/child_frame.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/doc/ui_hooks.h"

namespace orvane::test {

// Sends the focus away from `w` as the window system does when the user
// clicks elsewhere.
inline void LoseFocus(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &out);
}

// The folder ORVANE_SCREENSHOTS names for pictures of the windows, made when
// missing; empty when the variable is not set.
inline QString ScreenshotFolder()
{
    const QByteArray dir = qgetenv("ORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return {};
    const QString out = QString::fromLocal8Bit(dir);
    QDir().mkpath(out);
    return out;
}

// Board descriptions of the simulated driver, read again when the device list
// is queried while no device is open.
inline void UseBoard(const QString& path)
{
    if (path.isEmpty())
        ::unsetenv("DACDRV_CONFIG");
    else
        ::setenv("DACDRV_CONFIG", path.toLocal8Bit().constData(), 1);
    char name[kDriverTextCapacity];
    char type[kDriverTextCapacity];
    DacQueryDeviceName(0, name, type);
}

class UiFixture {
  protected:
    std::unique_ptr<CMainFrame> frame_;
    CChildFrame* child_ = nullptr;
    QTemporaryDir dir_;
    std::vector<BoxRecord> boxes_;
    std::optional<QString> next_file_; // the file dialog's answer
    // What the file dialog answers once a replace question got No (the
    // dialog opens again): by default the user cancels it.
    std::optional<QString> file_after_no_;
    std::vector<FileRequest> file_requests_; // how each file dialog was opened
    std::vector<QuestionRecord> questions_;
    bool next_answer_ = true; // the questions' answer: OK or Yes

    const GenerationSettings& Settings() const { return child_->Doc().settings; }
    // A set-up no panel edit reaches in one step, arriving as a settings file
    // opened in the document's mode would; true when adopted.
    bool Arrange(const std::function<void(GenerationSettings&)>& change) const
    {
        GenerationSettings d = Settings();
        change(d);
        return child_->Doc().Session().Adopt(d, child_->Doc().mode, AdoptAs::kOpen).accepted;
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void WriteFile(const QString& path, const std::string& text) const
    {
        std::ofstream(path.toStdString(), std::ios::binary) << text;
    }

    // Message boxes are recorded in boxes_, the file dialog answers
    // next_file_, questions are recorded in questions_ and answered
    // next_answer_, and every other modal dialog answers `modal_answer`.
    void InstallHooks(int modal_answer)
    {
        SetMessageBoxHook([this](const BoxRecord& b) { boxes_.push_back(b); });
        SetQuestionHook([this](const QuestionRecord& q) {
            questions_.push_back(q);
            if (!next_answer_ && q.buttons == QuestionButtons::kYesNo)
                next_file_ = file_after_no_;
            return next_answer_;
        });
        SetFileDialogHook([this](const FileRequest& r) {
            file_requests_.push_back(r);
            return next_file_;
        });
        SetModalHook([modal_answer](QDialog&) { return modal_answer; });
    }

    void ForgetDialogs()
    {
        boxes_.clear();
        next_file_.reset();
        file_after_no_.reset();
        file_requests_.clear();
        questions_.clear();
        next_answer_ = true;
    }

    // A new main frame in language `lcid` with one document window, shown;
    // true once it is exposed.
    bool OpenFrame(int lcid)
    {
        frame_ = std::make_unique<CMainFrame>(lcid, 216);
        child_ = frame_->NewDocument();
        frame_->show();
        return QTest::qWaitForWindowExposed(frame_.get());
    }

    // A new English window on the board `config` describes.
    bool ReopenOnBoard(const std::string& config)
    {
        CloseFrame();
        const QString path = Path("board.ini");
        WriteFile(path, config);
        UseBoard(path);
        ForgetDialogs();
        return OpenFrame(kLcidEnglish);
    }

    void CloseFrame()
    {
        frame_.reset();
        child_ = nullptr;
    }

    // The start of each test of the window suites: English, 96 dpi, no
    // dialogs recorded, a new window; true once it is exposed.
    bool OpenEnglishFrame()
    {
        SetLanguage(kLcidEnglish);
        SetDensityOverride(96);
        ForgetDialogs();
        return OpenFrame(kLcidEnglish);
    }
};

// Runs the test object `Test` offscreen, with a private profile: the program
// writes its language setting.
template <typename Test> int RunUiTest(int argc, char** argv)
{
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace orvane::test
