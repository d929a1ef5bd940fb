// The application object: language, looks, the main frame and the start modes.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QStringList>

namespace orvane {

class CMainFrame;

// The persistent per-user settings of the program.
inline constexpr const char* kCompanyKey = "KORVEL";
inline constexpr const char* kAppKey = "Orvane";
QSettings& Profile();

// The language at start-up: "LCID" of section "Language" when 1041 or 1033,
// otherwise the system's (1041 for a Japanese system, else 1033).
int ChooseLanguage(int stored_lcid, int system_lcid);
int SystemLcid();

// Qt's own texts (file dialogs, print preview, standard buttons) in the
// language `lcid`: Qt's translations for Japanese, its built-in English
// otherwise. True when the language's translations were found.
bool InstallQtTranslations(int lcid);

// How the program was started.
enum class StartMode { kInteractive, kAutomation, kUnregister, kRegister };
struct CommandLine {
    StartMode mode = StartMode::kInteractive;
    QString file; // a settings file to open
    // --scpi [ADDRESS:]PORT and --scpi-allow NETWORKS, as given (empty: not given).
    QString scpi;
    QString scpi_allow;
    // What is wrong with the line (a switch without its value); empty when nothing.
    QString error;
};
// Switches take "/", "-" or "--": Embedding, Automation, Unregserver,
// Unregister, Regserver, Register (any case); "--scpi VALUE" and
// "--scpi-allow VALUE" (also "--scpi=VALUE") take the next argument.
CommandLine ParseCommandLine(const QStringList& arguments);

class COrvaneApp {
  public:
    COrvaneApp(QApplication& app);
    ~COrvaneApp();

    // The start-up steps; false when the application is to end at once
    // (`exit_code` then holds its exit status). `hidden`: the main frame
    // stays hidden without a document, as for automation.
    bool InitInstance(const QStringList& arguments, int& exit_code, bool hidden = false);
    CMainFrame* MainFrame() const { return frame_; }

  private:
    QApplication& app_;
    CMainFrame* frame_ = nullptr;
};

} // namespace orvane
