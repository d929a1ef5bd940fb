// One automation document on the bus: the 22 methods of
// org.orvane.Orvane.IOrvane and org.orvane.Orvane.Document. The generated
// adaptors call these slots; each slot first makes sure the caller is the
// connection that created the document, converts the arguments to the
// methods' types and hands the call to Methods.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "automation/frame_host.h"
#include "automation/methods.h"
#include "ui/app/child_frame.h"

namespace orvane {
class CMainFrame;
} // namespace orvane

namespace orvane::automation {

class DocumentObject : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    // `bus` is the connection the document is served on; its signals go to
    // `creator` on it.
    DocumentObject(CMainFrame& main, CChildFrame& child, int number, const QString& creator,
                   const QDBusConnection& bus, QObject* parent = nullptr);
    ~DocumentObject() override;

    int Number() const { return number_; }
    QString Path() const;
    const QString& Creator() const { return creator_; }
    CChildFrame* Child() const { return child_; }
    // Closes the window (and with it the device); the object answers no
    // further call.
    void Close();
    bool Closed() const { return closed_; }

  public slots:
    int OpenApplication(short OpenMode, const QString& DeviceName, const QString& Arg1);
    int CloseApplication(short Arg1);
    int StartOperation(short Arg1);
    int StopOperation(short Arg1);
    int GetApplicationStatus(int& Status);
    int ExportSettingFile(const QString& FilePath, int Arg1);
    int ImportSettingFile(const QString& FilePath, int Arg1);
    int SaveDataFile(const QString& FilePath, short Param1, short Param2);
    int SetDeviceName(const QString& DeviceName);
    int GetDeviceName(QString& DeviceName);
    int SetDeviceSetting(short AoChannels, double Frequency, short FrequencyType, short FrequencyUnit,
                         short Arg1);
    int GetDeviceSetting(short& AoChannels, double& Frequency, short& FrequencyType, short& FrequencyUnit,
                         short& Arg1);
    int SetOscilation(short OscilationType, short OscilationStart, double OscilationStop, short Arg1);
    int GetOscilation(short& OscilationType, short& OscilationStart, double& OscilationStop, short& Arg1);
    int SetChannelSetting(short AoChannel, double Amplitude, double Offset, short AmplitudeType,
                          short AmplitudeUnit, double Duty, double Phase, short Arg1);
    int GetChannelSetting(short AoChannel, double& Amplitude, double& Offset, short& AmplitudeType,
                          short& AmplitudeUnit, double& Duty, double& Phase, short& Arg1);
    int SetWaveType(short AoChannel, short WaveType, short Arg1);
    int GetWaveType(short AoChannel, short& WaveType, short& Arg1);
    int SetArbitraryDataFile(short AoChannel, const QString& FilePath, short Arg1);
    int GetArbitraryDataFile(short AoChannel, QString& FilePath, short& Arg1);
    int SetAoSweep(short AoChannel, short SweepType, short SweepTimes, double SweepStart, double SweepStop,
                   short Arg1);
    int GetAoSweep(short AoChannel, short& SweepType, short& SweepTimes, double& SweepStart,
                   double& SweepStop, short& Arg1);

    void Release();

    // Compares the low two status bits with the last ones sent and signals a
    // change with StatusChanged, to the creator only: no other connection
    // learns when this document's output runs.
    void CheckStatus();

  signals:
    // The window is gone (released, its creator vanished, or closed by the user).
    void Gone(DocumentObject* document);

  private:
    // False, with the error reply already sent, when the call must not run.
    bool Admit();

    QPointer<CChildFrame> child_;
    std::shared_ptr<DocumentSession> session_;
    FrameHost host_;
    Methods methods_;
    int number_;
    QString creator_;
    QDBusConnection bus_;
    int last_status_ = 0;
    bool closed_ = false;
};

} // namespace orvane::automation
