// Polyset: drives Orvane over D-Bus for a multi-channel set-up, one call per button.
#include "polyset_dlg.h"
#include "sample_app.h"

class CPolysetApp : public QApplication {
  public:
    using QApplication::QApplication;
    int Run() { return sample::RunSample<CPolysetDlg>(*this, "Polyset"); }
};

int main(int argc, char** argv)
{
    CPolysetApp app(argc, argv);
    return app.Run();
}
