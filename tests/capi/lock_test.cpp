// Where orvane_api keeps its connection lock, and that a lock it cannot take
// never makes it wait. Each case loads the library in a fresh process
// (capi_peer) with the environment of the case; no bus is reached (the bus
// address leads nowhere, so an open that gets past the lock answers 100).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534; // nobody
constexpr int kAnswerWaitMs = 10000;

// capi_peer in a process of its own, as this process's environment says, as
// another user when given. An answer that does not come within kAnswerWaitMs
// kills the peer and reads "(blocked)".
class Peer {
  public:
    // The peer takes its environment at the fork, so a test has to set its variables before
    // constructing one. When the pipes or the fork fail, pid_ is -1 and Ask answers "(no peer)".
    explicit Peer(std::optional<uid_t> user = std::nullopt)
    {
        int to_child[2], from_child[2];
        // Close-on-exec keeps the parent's pipe ends out of the peer, which would otherwise hold
        // its own input open; dup2 clears the flag on descriptors 0 and 1.
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // Groups and group id go first, since after setuid the process no longer has the right
            // to change them. _exit skips the exit handlers and buffered output copied from the
            // test process.
            if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0))
                _exit(126);
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            execl(ORVANE_CAPI_PEER, ORVANE_CAPI_PEER, ORVANE_CAPI_LIBRARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's copies of the peer's ends closed, a peer that exits gives end of file
        // on out_, which Ask reports as "(no answer)".
        close(to_child[0]);
        close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
    }
    // Kills and reaps the peer, so a lock it held is gone once a temporary Peer ends with its
    // statement. Tests rely on that when they start the next one.
    ~Peer()
    {
        close(in_);
        close(out_);
        Kill();
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::string Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (pid_ <= 0 || write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return "(no peer)";
        std::string answer;
        for (;;) {
            // poll answers 1 for a hang-up too, so an exited peer reaches the read below and is
            // not taken for a blocked one. Reading single bytes leaves anything after the newline
            // in the pipe for the next Ask.
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, kAnswerWaitMs) != 1) {
                Kill();
                return "(blocked)";
            }
            char c;
            if (read(out_, &c, 1) != 1)
                return "(no answer)";
            if (c == '\n')
                return answer;
            answer += c;
        }
    }

  private:
    void Kill()
    {
        // The test on pid_ matters: kill with -1 would signal every process this user may signal.
        // Resetting pid_ makes a second call do nothing once the process is reaped.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

// Gives each test an empty temp folder, no XDG_RUNTIME_DIR and a dead bus address, and puts the
// environment back afterwards. Tests change the variables first and start their peers after that.
class CapiLockFolder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // No value and an empty value are kept apart, so TearDown can unset the first and
            // restore the second. saved_ follows the order of kVariables, as TearDown pairs them
            // by index.
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        temp_ = testing::TempDir() + "/capi-locks-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(temp_);
        fs::create_directories(temp_);
        // A shared temp folder, as /tmp is.
        chmod(temp_.c_str(), 01777);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", temp_.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + temp_ + "/no-bus").c_str(), 1);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        fs::remove_all(temp_);
    }

    std::string UserFolder(uid_t uid = geteuid()) const
    {
        return temp_ + "/orvane_api-" + std::to_string(uid);
    }
    std::string MakeFolder(const std::string& name, fs::perms perms) const
    {
        const std::string path = temp_ + "/" + name;
        fs::create_directories(path);
        fs::permissions(path, perms);
        return path;
    }
    // The lock files (*.lock) right in folder.
    static std::vector<std::string> LockFiles(const std::string& folder)
    {
        std::vector<std::string> found;
        // With an error code, a folder that is missing gives an empty list instead of an
        // exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".lock")
                found.push_back(entry.path().string());
        }
        return found;
    }
    static bool IsRoot() { return geteuid() == 0; }

    std::string temp_;

  private:
    static constexpr const char* kVariables[] = {"XDG_RUNTIME_DIR", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(CapiLockFolder, WithoutAPrivateRuntimeFolderAFolderOfTheUsersOwn)
{
    const struct {
        const char* name;
        const char* runtime; // a folder below temp_ of that mode, or "-" for none
        fs::perms perms;
        bool runtime_used;
    } cases[] = {
        {"no XDG_RUNTIME_DIR", "-", fs::perms::none, false},
        {"a relative XDG_RUNTIME_DIR", "relative", fs::perms::owner_all, false},
        {"a runtime folder others may enter", "loose",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec,
         false},
        {"a private runtime folder", "private", fs::perms::owner_all, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous round's folder, so lock files found there below come from this
        // round's peer.
        fs::remove_all(UserFolder());
        std::string runtime;
        if (std::string(c.runtime) == "relative") {
            setenv("XDG_RUNTIME_DIR", "relative", 1);
        } else if (std::string(c.runtime) != "-") {
            runtime = MakeFolder(c.runtime, c.perms);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        EXPECT_EQ(Peer().Ask("open DAC000"), "100");
        EXPECT_TRUE(LockFiles(temp_).empty()) << "a lock file in the shared temp folder";
        const std::string folder = c.runtime_used ? runtime : UserFolder();
        if (!c.runtime_used) {
            // lstat does not follow links, so a link to a suitable folder would fail the directory
            // check.
            struct stat st {};
            ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, geteuid());
        } else {
            EXPECT_FALSE(fs::exists(UserFolder()));
        }
        const auto locks = LockFiles(folder);
        ASSERT_FALSE(locks.empty()) << "no lock file in " << folder;
        for (const std::string& lock : locks) {
            EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << lock;
        }
    }
}

TEST_F(CapiLockFolder, RefusesAFolderItCannotTrust)
{
    // Private and owned by this user, so that in the link case being a link is the sole reason for
    // a refusal.
    const std::string target = MakeFolder("target", fs::perms::owner_all);
    enum Kind { kLoose, kLink, kFile, kOtherOwner };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"others may enter it", kLoose},
        {"a link to a private folder", kLink},
        {"a file", kFile},
        {"another user's", kOtherOwner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = UserFolder();
        // Removes a link itself and not the folder it points to, so target outlives the link case.
        fs::remove_all(folder);
        switch (c.kind) {
        case kLoose:
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms::all);
            break;
        case kLink:
            fs::create_directory_symlink(target, folder);
            break;
        case kFile:
            std::ofstream(folder) << "x";
            break;
        case kOtherOwner:
            if (!IsRoot())
                continue; // only root can make a folder of another user's
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms::owner_all);
            ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
            break;
        }
        Peer peer;
        // The refusal comes even before the null check: the same question gets 10100 in
        // AnotherUserIsNotLockedOut, where the folder is accepted.
        EXPECT_EQ(peer.Ask("open-null"), "1");
        EXPECT_EQ(peer.Ask("open DAC000"), "1");
        EXPECT_TRUE(LockFiles(temp_).empty());
        EXPECT_TRUE(LockFiles(target).empty());
        // A file has no entries to list, and a link leads to target, checked just above.
        if (c.kind != kFile && c.kind != kLink) {
            EXPECT_TRUE(LockFiles(folder).empty());
        }
    }
}

TEST_F(CapiLockFolder, AnotherUserIsNotLockedOut)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to act as another user";
    // Leaves this user's folder and lock file in the shared folder first, so the other user meets
    // them.
    EXPECT_EQ(Peer().Ask("open DAC000"), "100");
    Peer other(kOtherUser);
    // Its own null-argument check first, then the open that gets as far as the bus.
    EXPECT_EQ(other.Ask("open-null"), "10100");
    EXPECT_EQ(other.Ask("open DAC000"), "100");
    struct stat st {};
    ASSERT_EQ(lstat(UserFolder(kOtherUser).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(CapiLockFolder, AHeldLockAnswers102AtOnce)
{
    const std::string runtime = MakeFolder("runtime", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_EQ(Peer().Ask("open DAC000"), "100");
    // Another process (this one) holds every lock file the library made.
    std::vector<int> held;
    for (const std::string& lock : LockFiles(runtime)) {
        // A flock lock belongs to the open file, so these last until the descriptors are closed.
        // Close-on-exec keeps a peer from carrying copies along.
        int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        held.push_back(fd);
    }
    ASSERT_FALSE(held.empty());
    // A peer that waited for the lock would give "(blocked)" after 10 seconds instead of 102.
    EXPECT_EQ(Peer().Ask("open DAC000"), "102");
    for (int fd : held)
        close(fd);
    EXPECT_EQ(Peer().Ask("open DAC000"), "100");
}

} // namespace
