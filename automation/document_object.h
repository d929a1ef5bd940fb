// One automation document on the bus: the 22 methods of
// org.orvane.Orvane.IOrvane and org.orvane.Orvane.Document. The generated
// adaptors call these slots; each slot first makes sure the caller is the
// connection that created the document, converts the arguments to the
// methods' types and hands the call to Methods. The object lives on a thread
// of its own (the server moves it there): its calls, and the driver's
// messages for its session, are served there, beside every other client's.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

#include "automation/document_window.h"
#include "automation/methods.h"
#include "session/document_session.h"

namespace orvane::automation {

class DocumentObject : public QObject, public SessionObserver, protected QDBusContext {
    Q_OBJECT
  public:
    // `bus` is the connection the document is served on; its signals go to
    // `creator` on it. `window` shows `session` (posted to, never touched).
    DocumentObject(int number, const QString& creator, const QDBusConnection& bus,
                   std::shared_ptr<DocumentSession> session, DocumentWindow* window);
    ~DocumentObject() override;

    int Number() const { return number_; }
    QString Path() const;
    const QString& Creator() const { return creator_; }

    // On the document's thread, first: the new document's set-up, then its
    // window.
    void Begin();
    // Stops the output, closes the device and the window; the object answers
    // no further call and tells Gone. On the document's thread.
    void Close();

    // SessionObserver: a change of the run tells the creator.
    void SessionChanged(const SessionUpdate& update) override;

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
    // The document is closed (released, its creator vanished, or its window
    // closed by the user).
    void Gone(DocumentObject* document);

  protected:
    bool event(QEvent* event) override;

  private:
    // False, with the error reply already sent, when the call must not run.
    bool Admit();

    // The driver's thread posts here; the object forgets itself before it goes.
    struct EventSink {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };

    std::shared_ptr<EventSink> sink_;
    std::shared_ptr<DocumentSession> session_;
    DocumentWindow* window_;
    PostedWindowHost host_;
    Methods methods_;
    int number_;
    QString creator_;
    QDBusConnection bus_;
    int last_status_ = 0;
    bool closed_ = false;
};

} // namespace orvane::automation
