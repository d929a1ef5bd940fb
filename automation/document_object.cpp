/*
 * Serves one client's document over D-Bus. A slot first lets Admit refuse a closed document or a
 * foreign caller, then narrows the arguments, calls Methods and widens the results into the output
 * arguments. Messages from the driver take another way in: the session's poster wraps them in an
 * event, which reaches the session through this object's event loop. Both ways, and the session's
 * own change reports, can lead to CheckStatus, which signals a changed run state to the creator.
 * Close ends all of this once, and closed_ turns away whatever is still queued behind it.
 */
#include "automation/document_object.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QThread>

#include "device/cdac.h"
#include "files/path_rules.h"

namespace orvane::automation {
namespace {

// Carries one driver message word through Qt's event queue to the document's thread. It is made on
// the heap because postEvent takes ownership and deletes it after delivery.
class DriverEvent : public QEvent {
  public:
    explicit DriverEvent(uint32_t m) : QEvent(Type()), message(m) {}
    static QEvent::Type Type()
    {
        // Registered once, on first use. The initialization of a local static is thread-safe,
        // which matters because the first use may come from the poster on another thread.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    const uint32_t message;
};

// A text argument is converted no further than one character past the
// longest value its method can use: an over-long value stays over-long (a
// UTF-8 text has at least as many bytes as UTF-16 units) and is refused by the
// method's own rule, at the cost of one that fits.
std::string Text(const QString& s, size_t longest)
{
    // With longest 3, a text of 10 units is cut to 4 and gives at least 4 bytes, still more than
    // 3; a text of 4 units or fewer passes uncut.
    const auto most = static_cast<qsizetype>(longest) + 1;
    return (s.size() > most ? s.first(most) : s).toStdString();
}
std::string PathText(const QString& s)
{
    return Text(s, kMaxPathBytes);
}
std::string NameText(const QString& s)
{
    // Up to kDriverTextCapacity units come through, one more than the longest name that can be
    // used, so a name that is too long is still seen as such.
    return Text(s, kDriverTextCapacity - 1);
}

} // namespace

// methods_ is built from *session_ and the address of host_, so both must stay declared before it
// in the class. The session argument has been moved from by then, which is why the member is used.
DocumentObject::DocumentObject(int number, const QString& creator, const QDBusConnection& bus,
                               std::shared_ptr<DocumentSession> session, DocumentWindow* window)
    : sink_(std::make_shared<EventSink>()), session_(std::move(session)), window_(window), host_(window),
      methods_(*session_, &host_), number_(number), creator_(creator), bus_(bus)
{
    // Set before the poster is installed, so that the first message already finds its receiver.
    sink_->receiver = this;
    // The driver's messages are handled on the document's thread, between
    // two calls, as the calls themselves are.
    session_->SetPoster([sink = sink_](uint32_t message) {
        // The poster holds its own share of the sink, so the mutex outlives this object if a
        // message comes late. The lock spans the test and the post; otherwise Close could clear
        // the receiver between the two.
        std::lock_guard lock(sink->mutex);
        if (sink->receiver)
            QCoreApplication::postEvent(sink->receiver, new DriverEvent(message));
    });
    session_->AddObserver(this);
}

DocumentObject::~DocumentObject()
{
    // After an earlier Close this returns at once.
    Close();
}

QString DocumentObject::Path() const
{
    return QStringLiteral("/org/orvane/Orvane/Document/%1").arg(number_);
}

void DocumentObject::Begin()
{
    // A document closed before its set-up ran gets neither session nor window work.
    if (closed_)
        return;
    // Must come before Make is posted, because the window is made for the session as it then
    // stands.
    session_->Initialize();
    QMetaObject::invokeMethod(window_, &DocumentWindow::Make, Qt::QueuedConnection);
}

void DocumentObject::Close()
{
    if (closed_)
        return;
    // Set first, so that a nested Close returns and calls or driver events already queued find the
    // document closed.
    closed_ = true;
    {
        // Waits for a post that is under way; after this block no new driver event can be posted
        // to the object.
        std::lock_guard lock(sink_->mutex);
        sink_->receiver = nullptr;
    }
    // Taken off before Shutdown, so that changes made by the shutdown are not reported back to a
    // closing document.
    session_->RemoveObserver(this);
    session_->SetPoster(nullptr);
    session_->Shutdown();
    // The last request the window gets: it goes when it has run.
    window_->Abandon();
    QMetaObject::invokeMethod(window_, &DocumentWindow::Close, Qt::QueuedConnection);
    emit Gone(this);
}

bool DocumentObject::event(QEvent* e)
{
    if (e->type() == DriverEvent::Type()) {
        // An event posted just before Close may still arrive after it; it is then swallowed
        // without touching the session.
        if (!closed_)
            session_->HandleDriverMessage(static_cast<DriverEvent*>(e)->message);
        return true;
    }
    return QObject::event(e);
}

void DocumentObject::SessionChanged(const SessionUpdate& update)
{
    if (!(update.changed & change::kRun))
        return;
    // The change may be reported on another thread. CheckStatus uses last_status_ and closed_
    // without a lock, so it must run on the document's own thread and is queued there if need be.
    if (QThread::currentThread() == thread())
        CheckStatus();
    else
        QMetaObject::invokeMethod(this, &DocumentObject::CheckStatus, Qt::QueuedConnection);
}

bool DocumentObject::Admit()
{
    // A direct C++ call has no message to answer and no sender to compare, so only closed_ counts.
    if (!calledFromDBus())
        return !closed_;
    if (closed_) {
        // An error reply sent here takes the place of the normal one, so the 0 a refused slot
        // returns does not reach the client as a success.
        sendErrorReply(QDBusError::UnknownObject, QStringLiteral("The document is closed"));
        return false;
    }
    // The bus stamps a message with its sender's unique connection name, so creator_ has to hold
    // that form of name to match.
    if (message().service() != creator_) {
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("Only the connection that created the document may call it"));
        return false;
    }
    return true;
}

void DocumentObject::CheckStatus()
{
    if (closed_)
        return;
    const int32_t word = session_->DeviceStatus();
    // A negative word is a failed query and counts as 0. Of the others only bits 0 and 1 stay: 7
    // gives 3, and 4 gives 0.
    const int status = word < 0 ? 0 : (word & 3);
    if (status == last_status_)
        return;
    // Remembered before sending, so that a slot and the session's observer reporting the same
    // change produce one signal.
    last_status_ = status;
    if (creator_.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        creator_, Path(), QStringLiteral("org.orvane.Orvane.Document"), QStringLiteral("StatusChanged"));
    signal << status;
    bus_.send(signal);
}

// The slots: refuse foreign callers first, convert, call, write the outputs
// (every output Arg1 is 0).

int DocumentObject::OpenApplication(short OpenMode, const QString& DeviceName, const QString&)
{
    if (!Admit())
        return 0;
    const int32_t r = methods_.OpenApplication(OpenMode, NameText(DeviceName));
    // Runs before the slot returns, so a status signal is sent ahead of the reply to the call that
    // caused it.
    CheckStatus();
    return r;
}

int DocumentObject::CloseApplication(short)
{
    if (!Admit())
        return 0;
    const int32_t r = methods_.CloseApplication();
    CheckStatus();
    return r;
}

int DocumentObject::StartOperation(short)
{
    if (!Admit())
        return 0;
    const int32_t r = methods_.StartOperation();
    CheckStatus();
    return r;
}

int DocumentObject::StopOperation(short)
{
    if (!Admit())
        return 0;
    const int32_t r = methods_.StopOperation();
    CheckStatus();
    return r;
}

int DocumentObject::GetApplicationStatus(int& Status)
{
    // Outputs are cleared before Admit, so a refused call leaves defined values too.
    Status = 0;
    if (!Admit())
        return 0;
    int32_t status = 0;
    const int32_t r = methods_.GetApplicationStatus(status);
    Status = status;
    return r;
}

int DocumentObject::ExportSettingFile(const QString& FilePath, int)
{
    if (!Admit())
        return 0;
    return methods_.ExportSettingFile(PathText(FilePath));
}

int DocumentObject::ImportSettingFile(const QString& FilePath, int)
{
    if (!Admit())
        return 0;
    const int32_t r = methods_.ImportSettingFile(PathText(FilePath));
    CheckStatus();
    return r;
}

int DocumentObject::SaveDataFile(const QString& FilePath, short Param1, short Param2)
{
    if (!Admit())
        return 0;
    return methods_.SaveDataFile(PathText(FilePath), Param1, Param2);
}

int DocumentObject::SetDeviceName(const QString& DeviceName)
{
    if (!Admit())
        return 0;
    const int32_t r = methods_.SetDeviceName(NameText(DeviceName));
    CheckStatus();
    return r;
}

int DocumentObject::GetDeviceName(QString& DeviceName)
{
    DeviceName.clear();
    if (!Admit())
        return 0;
    std::string name;
    const int32_t r = methods_.GetDeviceName(name);
    DeviceName = QString::fromStdString(name);
    return r;
}

int DocumentObject::SetDeviceSetting(short AoChannels, double Frequency, short FrequencyType,
                                     short FrequencyUnit, short)
{
    if (!Admit())
        return 0;
    // The bus side uses double and the methods use float, so digits beyond float precision are
    // lost here.
    const int32_t r =
        methods_.SetDeviceSetting(AoChannels, static_cast<float>(Frequency), FrequencyType, FrequencyUnit);
    CheckStatus();
    return r;
}

int DocumentObject::GetDeviceSetting(short& AoChannels, double& Frequency, short& FrequencyType,
                                     short& FrequencyUnit, short& Arg1)
{
    AoChannels = FrequencyType = FrequencyUnit = Arg1 = 0;
    Frequency = 0;
    if (!Admit())
        return 0;
    int16_t channels = 0, type = 0, unit = 0;
    float frequency = 0;
    const int32_t r = methods_.GetDeviceSetting(channels, frequency, type, unit);
    AoChannels = channels;
    // Widening keeps the float's exact value: a stored 0.1 goes out as about 0.10000000149.
    Frequency = frequency;
    FrequencyType = type;
    FrequencyUnit = unit;
    return r;
}

int DocumentObject::SetOscilation(short OscilationType, short OscilationStart, double OscilationStop, short)
{
    if (!Admit())
        return 0;
    return methods_.SetOscilation(OscilationType, OscilationStart, static_cast<float>(OscilationStop));
}

int DocumentObject::GetOscilation(short& OscilationType, short& OscilationStart, double& OscilationStop,
                                  short& Arg1)
{
    OscilationType = OscilationStart = Arg1 = 0;
    OscilationStop = 0;
    if (!Admit())
        return 0;
    int16_t type = 0, start = 0;
    float stop = 0;
    const int32_t r = methods_.GetOscilation(type, start, stop);
    // Copied whatever r is, since the method can fill type and start and still answer with an
    // error code.
    OscilationType = type;
    OscilationStart = start;
    OscilationStop = stop;
    return r;
}

int DocumentObject::SetChannelSetting(short AoChannel, double Amplitude, double Offset, short AmplitudeType,
                                      short AmplitudeUnit, double Duty, double Phase, short)
{
    if (!Admit())
        return 0;
    return methods_.SetChannelSetting(AoChannel, static_cast<float>(Amplitude), static_cast<float>(Offset),
                                      AmplitudeType, AmplitudeUnit, static_cast<float>(Duty),
                                      static_cast<float>(Phase));
}

int DocumentObject::GetChannelSetting(short AoChannel, double& Amplitude, double& Offset,
                                      short& AmplitudeType, short& AmplitudeUnit, double& Duty, double& Phase,
                                      short& Arg1)
{
    Amplitude = Offset = Duty = Phase = 0;
    AmplitudeType = AmplitudeUnit = Arg1 = 0;
    if (!Admit())
        return 0;
    float amplitude = 0, offset = 0, duty = 0, phase = 0;
    int16_t type = 0, unit = 0;
    const int32_t r = methods_.GetChannelSetting(AoChannel, amplitude, offset, type, unit, duty, phase);
    Amplitude = amplitude;
    Offset = offset;
    AmplitudeType = type;
    AmplitudeUnit = unit;
    Duty = duty;
    Phase = phase;
    return r;
}

int DocumentObject::SetWaveType(short AoChannel, short WaveType, short)
{
    if (!Admit())
        return 0;
    return methods_.SetWaveType(AoChannel, WaveType);
}

int DocumentObject::GetWaveType(short AoChannel, short& WaveType, short& Arg1)
{
    WaveType = Arg1 = 0;
    if (!Admit())
        return 0;
    int16_t wave = 0;
    const int32_t r = methods_.GetWaveType(AoChannel, wave);
    WaveType = wave;
    return r;
}

int DocumentObject::SetArbitraryDataFile(short AoChannel, const QString& FilePath, short)
{
    if (!Admit())
        return 0;
    return methods_.SetArbitraryDataFile(AoChannel, PathText(FilePath));
}

int DocumentObject::GetArbitraryDataFile(short AoChannel, QString& FilePath, short& Arg1)
{
    FilePath.clear();
    Arg1 = 0;
    if (!Admit())
        return 0;
    std::string path;
    const int32_t r = methods_.GetArbitraryDataFile(AoChannel, path);
    FilePath = QString::fromStdString(path);
    return r;
}

int DocumentObject::SetAoSweep(short AoChannel, short SweepType, short SweepTimes, double SweepStart,
                               double SweepStop, short)
{
    if (!Admit())
        return 0;
    return methods_.SetAoSweep(AoChannel, SweepType, SweepTimes, static_cast<float>(SweepStart),
                               static_cast<float>(SweepStop));
}

int DocumentObject::GetAoSweep(short AoChannel, short& SweepType, short& SweepTimes, double& SweepStart,
                               double& SweepStop, short& Arg1)
{
    SweepType = SweepTimes = Arg1 = 0;
    SweepStart = SweepStop = 0;
    if (!Admit())
        return 0;
    int16_t type = 0, times = 0;
    float start = 0, stop = 0;
    const int32_t r = methods_.GetAoSweep(AoChannel, type, times, start, stop);
    SweepType = type;
    SweepTimes = times;
    SweepStart = start;
    SweepStop = stop;
    return r;
}

void DocumentObject::Release()
{
    // Two calls may both pass before the queued Close runs; the second Close then finds closed_
    // set and does nothing.
    if (!Admit())
        return;
    // After the reply is on its way: closing the last document ends an
    // activated server, which must not go before it has answered.
    QMetaObject::invokeMethod(this, &DocumentObject::Close, Qt::QueuedConnection);
}

} // namespace orvane::automation
