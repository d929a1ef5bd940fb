// The table of method cases over the bus: each case on a document of its own
// in one server, started by activation on a private bus, with the simulated
// board the case describes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

#include "tests/automation/bus_client.h"
#include "tests/automation/method_cases.h"
#include "tests/support/private_bus.h"

namespace orvane::testing {
namespace {

// The 22 methods as a client on the bus calls them: every Arg1 sent as 0,
// floats as doubles, the result first among the outputs.
class BusMethodClient final : public MethodClient {
  public:
    // Holds the client by reference, so the Client has to outlive this object; the test body
    // declares it first and so destroys it last.
    BusMethodClient(Client& client, QString path) : c_(client), path_(std::move(path)) {}

    int32_t OpenApplication(int16_t mode, const std::string& name) override
    {
        return Result(Call("OpenApplication", {N(mode), S(name), QString()}));
    }
    int32_t CloseApplication() override { return Result(Call("CloseApplication", {N(0)})); }
    int32_t StartOperation() override { return Result(Call("StartOperation", {N(0)})); }
    int32_t StopOperation() override { return Result(Call("StopOperation", {N(0)})); }
    int32_t GetApplicationStatus(int32_t& status) override
    {
        // Output 0 is the result, so the status sits at index 1. A refused call leaves a
        // one-element list, and value(1) past its end reads as 0: the caller then gets -1 with
        // status 0.
        const QVariantList out = Call("GetApplicationStatus", {});
        status = out.value(1).toInt();
        return Result(out);
    }
    int32_t ExportSettingFile(const std::string& path) override
    {
        // The plain 0 is an int and travels as a 32-bit integer, unlike N(0), which travels as 16
        // bits. D-Bus messages carry the argument types in their signature, so the two are not
        // interchangeable.
        return Result(Call("ExportSettingFile", {S(path), 0}));
    }
    int32_t ImportSettingFile(const std::string& path) override
    {
        return Result(Call("ImportSettingFile", {S(path), 0}));
    }
    int32_t SaveDataFile(const std::string& path, int16_t p1, int16_t p2) override
    {
        return Result(Call("SaveDataFile", {S(path), N(p1), N(p2)}));
    }
    int32_t SetDeviceName(const std::string& name) override
    {
        return Result(Call("SetDeviceName", {S(name)}));
    }
    int32_t GetDeviceName(std::string& name) override
    {
        const QVariantList out = Call("GetDeviceName", {});
        name = out.value(1).toString().toStdString();
        return Result(out);
    }
    int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t type, int16_t unit) override
    {
        return Result(Call("SetDeviceSetting", {N(channels), D(frequency), N(type), N(unit), N(0)}));
    }
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit) override
    {
        const QVariantList out = Call("GetDeviceSetting", {});
        channels = I2(out, 1);
        frequency = R4(out, 2);
        type = I2(out, 3);
        unit = I2(out, 4);
        return Result(out);
    }
    int32_t SetOscilation(int16_t type, int16_t start, float stop) override
    {
        return Result(Call("SetOscilation", {N(type), N(start), D(stop), N(0)}));
    }
    int32_t GetOscilation(int16_t& type, int16_t& start, float& stop) override
    {
        const QVariantList out = Call("GetOscilation", {});
        type = I2(out, 1);
        start = I2(out, 2);
        stop = R4(out, 3);
        return Result(out);
    }
    int32_t SetChannelSetting(int16_t ch, float a, float o, int16_t type, int16_t unit, float d,
                              float p) override
    {
        return Result(Call("SetChannelSetting", {N(ch), D(a), D(o), N(type), N(unit), D(d), D(p), N(0)}));
    }
    int32_t GetChannelSetting(int16_t ch, float& a, float& o, int16_t& type, int16_t& unit, float& d,
                              float& p) override
    {
        // The six settings follow the result at indexes 1 to 6, in the order of the reference
        // parameters. After a refused call they are overwritten with 0, not left as the caller had
        // them.
        const QVariantList out = Call("GetChannelSetting", {N(ch)});
        a = R4(out, 1);
        o = R4(out, 2);
        type = I2(out, 3);
        unit = I2(out, 4);
        d = R4(out, 5);
        p = R4(out, 6);
        return Result(out);
    }
    int32_t SetWaveType(int16_t ch, int16_t wave) override
    {
        return Result(Call("SetWaveType", {N(ch), N(wave), N(0)}));
    }
    int32_t GetWaveType(int16_t ch, int16_t& wave) override
    {
        const QVariantList out = Call("GetWaveType", {N(ch)});
        wave = I2(out, 1);
        return Result(out);
    }
    int32_t SetArbitraryDataFile(int16_t ch, const std::string& path) override
    {
        return Result(Call("SetArbitraryDataFile", {N(ch), S(path), N(0)}));
    }
    int32_t GetArbitraryDataFile(int16_t ch, std::string& path) override
    {
        const QVariantList out = Call("GetArbitraryDataFile", {N(ch)});
        path = out.value(1).toString().toStdString();
        return Result(out);
    }
    int32_t SetAoSweep(int16_t ch, int16_t type, int16_t times, float start, float stop) override
    {
        return Result(Call("SetAoSweep", {N(ch), N(type), N(times), D(start), D(stop), N(0)}));
    }
    int32_t GetAoSweep(int16_t ch, int16_t& type, int16_t& times, float& start, float& stop) override
    {
        const QVariantList out = Call("GetAoSweep", {N(ch)});
        type = I2(out, 1);
        times = I2(out, 2);
        start = R4(out, 3);
        stop = R4(out, 4);
        return Result(out);
    }

  private:
    // fromValue<qint16> keeps the 16-bit type inside the variant. Handing an int16_t straight to
    // QVariant would promote it to int, and the message would carry a 32-bit argument.
    static QVariant N(int16_t v) { return QVariant::fromValue<qint16>(v); }
    // D-Bus has no single-precision type. A float converts to double exactly, so R4 gets the same
    // float back when the value returns unchanged.
    static QVariant D(float v) { return QVariant::fromValue<double>(v); }
    static QVariant S(const std::string& v) { return QString::fromStdString(v); }
    static int16_t I2(const QVariantList& out, int i) { return static_cast<int16_t>(out.value(i).toInt()); }
    static float R4(const QVariantList& out, int i) { return static_cast<float>(out.value(i).toDouble()); }

    // The outputs of a reply; a refused call (a D-Bus error) answers -1.
    QVariantList Call(const char* method, const QVariantList& args)
    {
        const QDBusMessage reply = c_.Method(path_, QString::fromLatin1(method), args);
        // An error reply becomes the list {-1}, so Result answers -1, which differs from 0 and
        // from the constants in namespace code.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {QVariant(-1)};
        return reply.arguments();
    }
    static int32_t Result(const QVariantList& out) { return out.value(0).toInt(); }

    Client& c_;
    QString path_;
};

// One server for the whole table; the board file it reads is rewritten for
// each case (the driver reads it again when a new document lists the devices
// with no device open).
class BusCases : public ::testing::TestWithParam<size_t> {
  protected:
    static void SetUpTestSuite()
    {
        boards_ = std::make_unique<QTemporaryDir>();
        board_path_ = boards_->filePath(QStringLiteral("board.ini")).toStdString();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next step. The variable is set before the bus is created because a process inherits
        // its environment when it is launched.
        std::ofstream(board_path_) << kTwoDevices;
        ::setenv("DACDRV_CONFIG", board_path_.c_str(), 1);
        bus_ = std::make_unique<PrivateBus>();
        if (bus_->Ok())
            bus_->Export();
    }
    static void TearDownTestSuite()
    {
        // The bus goes first, while the board file still exists; resetting boards_ then removes
        // the folder with the file in it.
        bus_.reset();
        ::unsetenv("DACDRV_CONFIG");
        boards_.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> boards_;
    static inline std::string board_path_;
    static inline std::unique_ptr<PrivateBus> bus_;
};

TEST_P(BusCases, AnswerAsListed)
{
    ASSERT_TRUE(bus_->Ok()) << bus_->Error();
    const MethodCase& c = MethodCases()[GetParam()];
    SCOPED_TRACE(c.name);
    // Truncating drops the previous case's board. The write has to come before CreateDocument
    // below, as the device list is read for the new document.
    std::ofstream(board_path_, std::ios::trunc) << c.board;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    for (const auto& [name, text] : c.files)
        std::ofstream(folder + "/" + name, std::ios::binary) << text;

    Client client(bus_->Address());
    const QString path = client.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    BusMethodClient methods(client, path);
    // RunCase gets no before_call, as the server process hands on its driver messages itself.
    // ADD_FAILURE does not leave the test, so the mismatches are listed together and the document
    // is still released after a failed case.
    for (const std::string& fault : RunCase(methods, c, folder))
        ADD_FAILURE() << fault;
    // The next case's board is read only once no device is open.
    const QDBusMessage released = client.Release(path);
    ASSERT_EQ(released.type(), QDBusMessage::ReplyMessage) << released.errorMessage().toStdString();
    // An activated server ends with its last document: wait for that, so that
    // the next case does not reach a server on its way out.
    ASSERT_TRUE(WaitFor([&] { return !client.ServerRunning(); }));
}

// Range leaves out its end: a table of 3 cases gives the indexes 0, 1 and 2. The test names carry
// just the index, which is why the body traces the case's name.
INSTANTIATE_TEST_SUITE_P(Cases, BusCases, ::testing::Range<size_t>(0, MethodCases().size()));

} // namespace
} // namespace orvane::testing

// The Qt bus client needs a QCoreApplication alive before the tests run, hence a main here. Suite
// teardown happens inside RUN_ALL_TESTS, so app also outlives the bus.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
