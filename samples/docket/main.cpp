// Docket: the file-oriented calls of Orvane over D-Bus, one call per button.
#include "docket_dlg.h"
#include "sample_app.h"

class CDocketApp : public QApplication {
  public:
    using QApplication::QApplication;
    int Run() { return sample::RunSample<CDocketDlg>(*this, "Docket"); }
};

int main(int argc, char** argv)
{
    CDocketApp app(argc, argv);
    return app.Run();
}
